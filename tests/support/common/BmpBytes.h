#pragma once

#include <QByteArray>
#include <QColor>

// BMP files built byte by byte, for what the toolkit's writer never makes.

// A run-length BMP (8 bits a pixel with RLE8, 4 with RLE4), w x h pixels,
// whose palette entry i is the grey (i, i, i), holding `stream` as its
// run-length data; the header's image size is the stream's length.
QByteArray bmp_rle(int w, int h, bool rle4, const QByteArray& stream);

// An RLE8 stream giving every pixel of a w x h picture the index `index`,
// row by row, closed with the end-of-picture marker.
QByteArray rle8_fill(int w, int h, int index);

// A 24-bit BMP header declaring w x h pixels, followed by only a few.
QByteArray bmp_declaring(int w, int h);

// A 24-bit BMP of w x h pixels, all of colour c, as the toolkit writes it.
QByteArray bmp_24(int w, int h, QColor c);
