#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "SaveFileCommit.h"   // write_file_replacing

// Small text files of the clipping-plane and line-segment kinds.

// Every line of the file, whole, line ends kept. False when the file cannot
// be opened or read.
bool read_file_lines(const QString& name, std::vector<QByteArray>* lines);
