#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes for test fixtures.

// The file's bytes; empty when it cannot be read.
QByteArray read_file_bytes(const QString& name);

// Replaces the file with `bytes`; false when it cannot be written.
bool write_file_bytes(const QString& name, const QByteArray& bytes);
