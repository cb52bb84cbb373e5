/*
 * Appends each line of a text file to a caller's vector, returning false on an open or read error.
 */
#include "TextFileIO.h"

#include <QFile>

bool read_file_lines(const QString& name, std::vector<QByteArray>* lines)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd())
        lines->push_back(file.readLine());
    return file.error() == QFileDevice::NoError;
}
