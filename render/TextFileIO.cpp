#include "TextFileIO.h"

#include <QFile>
#include <QSaveFile>

#include "SaveFileCommit.h"

bool write_file_replacing(const QString& name, const QByteArray& bytes)
{
    QSaveFile file(name);
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size()
        && flush_and_commit(file);
}

bool read_file_lines(const QString& name, std::vector<QByteArray>* lines)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd())
        lines->push_back(file.readLine());
    return file.error() == QFileDevice::NoError;
}
