/*
 * Reads and writes whole files through QFile; an unopenable file reads as empty, and a short write
 * counts as failure.
 */
#include "FileBytes.h"

#include <QFile>

QByteArray read_file_bytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_file_bytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
