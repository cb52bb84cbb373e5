/*
 * Helpers for the fuzz targets: fuzz_dir() makes one temporary directory per process on first call
 * and keeps it in a static until exit. fuzz_file() and fuzz_empty_subdir() create paths inside it
 * and stop the process with qFatal when writing or making a directory fails. split_input() cuts
 * raw fuzz bytes into parts at a marker.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString fuzz_dir()
{
    static QTemporaryDir dir;
    return dir.path();
}

QString fuzz_file(const QString& name, const QByteArray& bytes)
{
    const QString path = fuzz_dir() + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
    return path;
}

QString fuzz_empty_subdir(const QString& sub)
{
    QDir dir(fuzz_dir() + "/" + sub);
    if (dir.exists())
        dir.removeRecursively();
    if (!QDir().mkpath(dir.path()))
        qFatal("fuzz: cannot make %s", qPrintable(dir.path()));
    return dir.path() + "/";
}

std::vector<QByteArray> split_input(const std::uint8_t* data, std::size_t size, const QByteArray& marker,
                                    int max_parts)
{
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<QByteArray> parts;
    qsizetype from = 0;
    // Stops splitting one part early so the last part keeps the rest: "a@b@c" with marker "@" and
    // max 2 gives "a" and "b@c"; with max_parts 1 or less, or no marker found, the whole input is
    // one part.
    while (int(parts.size()) + 1 < max_parts) {
        const qsizetype at = all.indexOf(marker, from);
        if (at < 0)
            break;
        parts.push_back(all.mid(from, at - from));
        from = at + marker.size();
    }
    parts.push_back(all.mid(from));
    return parts;
}
