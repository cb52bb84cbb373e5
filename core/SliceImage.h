#pragma once

#include <QImage>
#include <QString>

// Decodes one slice file of a slice folder in `format` ("PNG" or "BMP"), or
// gives a null image and, in *why, the reason. A file declaring more pixels
// than the largest slice a texture holds (limit x limit) is not decoded.
// A BMP is decoded into a picture cleared beforehand, so a pixel its file
// does not give is 0, never memory; one whose file stops before its pixels
// end is not read, and the pixels a run-length stream skips are black.
QImage read_slice(const QString& path, const char* format, int limit, QString* why = nullptr);
