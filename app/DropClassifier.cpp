/*
 * Maps a dropped path to what is loaded from it, then checks that the needed files exist;
 * classify_drop picks the kind and path, and drop_refusal, given its result, turns that into a
 * refusal text or an empty string.
 */
#include "DropClassifier.h"

#include <QFileInfo>

DropTarget classify_drop(const QString& name)
{
    if (name.contains(".dat") || name.contains(".DAT"))
        return {DropKind::Raw, name};
    if (name.contains(".raw") || name.contains(".RAW")) {
        QString header = name;
        header.replace(".raw", ".dat");
        header.replace(".RAW", ".dat");
        return {DropKind::Raw, header};
    }
    if (name.contains(".wlz") || name.contains(".WLZ"))
        return {DropKind::Woolz, name};
    return {};
}

namespace {

// Why `path` is not a file to read; empty when it is one.
QString not_a_file(const QString& path)
{
    const QFileInfo f(path);
    if (f.isFile())
        return QString();
    return f.fileName() + (f.exists() ? " is not a file" : " does not exist");
}

} // namespace

QString drop_refusal(const QString& name, const DropTarget& target)
{
    switch (target.kind) {
    case DropKind::Woolz:
        return not_a_file(target.path);
    case DropKind::Raw: {
        const QString header = not_a_file(target.path);
        if (!header.isEmpty())
            return header;
        // Drops the extension's three letters and keeps the dot: "vol.dat" gives "vol.", then
        // "vol.RAW" is tried and, failing that, "vol.raw", whose reason is returned.
        const QString stem = target.path.left(target.path.size() >= 3 ? target.path.size() - 3 : 0);
        return not_a_file(stem + "RAW").isEmpty() ? QString() : not_a_file(stem + "raw");
    }
    case DropKind::None:
        break;
    }
    return QFileInfo(name).fileName() + " is not a RAW or Woolz volume";
}
