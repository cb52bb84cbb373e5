#pragma once

#include <cstdint>

#include <QByteArray>
#include <QColor>
#include <QImage>

// BMP files built byte by byte, for what the toolkit's writer never makes.

// A BMP's fields, written as given, nothing checked: the 14-byte file
// header, an info header of `info` bytes (the 40-byte layout for 40, 64,
// 108 and 124, with the colour masks at its bytes 40 to 55 for 108 and
// 124; for any other size the old 12-byte layout with 16-bit sides),
// `tables` (colour masks or palette), then `pixels`.
struct BmpFields {
    std::uint32_t info = 40;
    int width = 1, height = 1;   // height < 0: rows top first
    int bits = 24;
    std::uint32_t compression = 0;   // 1 RLE8, 2 RLE4, 3 bit fields
    std::uint32_t colours = 0;       // palette entries used; 0: all the depth has
    std::uint32_t masks[4] = {0, 0, 0, 0};   // red, green, blue, alpha, in a 108- or 124-byte header
    std::int64_t offset = -1;        // the pixel offset written; -1: where `pixels` start
    QByteArray tables;
    QByteArray pixels;
};
QByteArray bmp_file(const BmpFields& f);

// Four-byte palette entries i = (i, i, i) for i < n.
QByteArray grey_palette(int n);

// The rows of `picture` as a BMP of `bits` per pixel stores them
// uncompressed, each padded to 32 bits, bottom row first unless top_down.
// 1, 4 and 8 bits take the picture's Indexed8 values as palette indices;
// 16 bits is 5-5-5 (or 5-6-5 when rgb565), 24 and 32 are B, G, R(, 0).
QByteArray bmp_rows(const QImage& picture, int bits, bool top_down, bool rgb565 = false);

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
