#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

// Small text files of the clipping-plane and line-segment kinds.

// Writes `bytes` to a temporary file beside `name` and renames it over
// `name`: a failed write leaves any old file whole. False on any failure.
bool write_file_replacing(const QString& name, const QByteArray& bytes);

// Every line of the file, whole, line ends kept. False when the file cannot
// be opened or read.
bool read_file_lines(const QString& name, std::vector<QByteArray>* lines);
