#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

// Shared by the fuzz targets: every target defines LLVMFuzzerTestOneInput,
// which libFuzzer drives in the fuzz build and FuzzRegressionMain.cpp drives
// over the stored inputs in the normal build.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A directory of this process's own that lives until exit.
QString fuzz_dir();
// Writes the bytes to `name` in fuzz_dir() (replacing it); its path.
QString fuzz_file(const QString& name, const QByteArray& bytes);
// Removes every file in fuzz_dir()/sub and returns that directory's path
// with a trailing separator.
QString fuzz_empty_subdir(const QString& sub);

// The input split at each occurrence of `marker`, at most `max_parts` parts
// (the last keeps the rest).
std::vector<QByteArray> split_input(const std::uint8_t* data, std::size_t size, const QByteArray& marker,
                                    int max_parts);
