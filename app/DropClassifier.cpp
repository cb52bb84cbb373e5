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

bool drop_files_exist(const DropTarget& target)
{
    auto is_file = [](const QString& p) { return QFileInfo(p).isFile(); };
    switch (target.kind) {
    case DropKind::Woolz:
        return is_file(target.path);
    case DropKind::Raw: {
        if (!is_file(target.path))
            return false;
        const QString stem = target.path.left(target.path.size() >= 3 ? target.path.size() - 3 : 0);
        return is_file(stem + "raw") || is_file(stem + "RAW");
    }
    case DropKind::None:
        break;
    }
    return false;
}
