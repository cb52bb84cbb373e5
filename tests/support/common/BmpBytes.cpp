/*
 * Builds BMP files and their parts as raw little-endian bytes. bmp_file joins a 14-byte file
 * header, an info header zero-padded to its declared size, the tables and the pixels. The helpers
 * make palettes, row data and RLE streams, or fill a BmpFields for common cases. Only bmp_24 goes
 * through Qt's own BMP writer.
 */
#include "BmpBytes.h"

#include <algorithm>

#include <QBuffer>

namespace {

// Appends the low `bytes` bytes of v, least significant first: put(b, 0x1234, 2) adds 0x34 then
// 0x12.
void put(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

} // namespace

QByteArray bmp_file(const BmpFields& f)
{
    QByteArray info;
    put(info, f.info, 4);
    // These four sizes share the 40-byte layout; any other size gets the 12-byte layout, whose
    // sides keep only their low 16 bits.
    if (f.info == 40 || f.info == 64 || f.info == 108 || f.info == 124) {
        put(info, std::uint32_t(f.width), 4);
        put(info, std::uint32_t(f.height), 4);
        put(info, 1, 2);
        put(info, std::uint32_t(f.bits), 2);
        put(info, f.compression, 4);
        put(info, std::uint32_t(f.pixels.size()), 4);
        put(info, 2835, 4);
        put(info, 2835, 4);
        put(info, f.colours, 4);
        put(info, 0, 4);
        if (f.info >= 108)
            for (std::uint32_t m : f.masks)
                put(info, m, 4);
    } else {
        put(info, std::uint32_t(f.width), 2);
        put(info, std::uint32_t(f.height), 2);
        put(info, 1, 2);
        put(info, std::uint32_t(f.bits), 2);
    }
    // Zero-fills up to the declared size, e.g. 24 bytes after the 40 written for info 64; a header
    // already longer than `info` is left as it is.
    if (info.size() < int(f.info))
        info.append(int(f.info) - info.size(), char(0));
    // Pixels follow the 14-byte file header, the info header and the tables: 54 for a 40-byte
    // header with no tables.
    const std::int64_t start = 14 + info.size() + f.tables.size();
    QByteArray b("BM");
    put(b, std::uint32_t(start + f.pixels.size()), 4);
    put(b, 0, 4);
    put(b, std::uint32_t(f.offset < 0 ? start : f.offset), 4);
    return b + info + f.tables + f.pixels;
}

QByteArray grey_palette(int n)
{
    QByteArray p;
    for (int i = 0; i < n; ++i)
        put(p, std::uint32_t(i) * 0x010101u, 4);
    return p;
}

QByteArray bmp_rows(const QImage& picture, int bits, bool top_down, bool rgb565)
{
    const int w = picture.width(), h = picture.height();
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    for (int i = 0; i < h; ++i) {
        // Bottom-up by default: with h = 3, i = 0 writes row 2.
        const int y = top_down ? i : h - 1 - i;
        QByteArray row;
        if (bits <= 8) {
            const uchar* index = picture.constScanLine(y);
            std::uint32_t acc = 0;
            int held = 0;
            for (int x = 0; x < w; ++x) {
                // Indices are packed first pixel in the high bits: at 4 bits, indices 1 then 2
                // give 0x12.
                acc = (acc << bits) | index[x];
                held += bits;
                if (held == 8) {
                    row.append(char(acc));
                    acc = 0;
                    held = 0;
                }
            }
            // A partial last byte is left-aligned: a third 4-bit index 5 becomes 0x50.
            if (held > 0)
                row.append(char(acc << (8 - held)));
        } else {
            for (int x = 0; x < w; ++x) {
                const QRgb c = rgb.pixel(x, y);
                if (bits == 16)
                    put(row,
                        rgb565 ? (qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3
                               : (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3,
                        2);
                else
                    put(row, std::uint32_t(qBlue(c) | qGreen(c) << 8 | qRed(c) << 16), bits / 8);
            }
        }
        // Pads each row to a multiple of four bytes: 3 bytes get one zero, 4 get none.
        row.append((4 - row.size() % 4) % 4, char(0));
        out += row;
    }
    return out;
}

QByteArray bmp_declaring(int w, int h)
{
    BmpFields f;
    f.width = w;
    f.height = h;
    // Twelve 0xff bytes, which the image-size field also reports, whatever w and h declare.
    f.pixels = QByteArray(12, char(0xff));
    return bmp_file(f);
}

QByteArray bmp_rle(int w, int h, bool rle4, const QByteArray& stream)
{
    BmpFields f;
    f.width = w;
    f.height = h;
    f.bits = rle4 ? 4 : 8;
    f.compression = rle4 ? 2 : 1;
    f.colours = rle4 ? 16 : 256;
    f.tables = grey_palette(int(f.colours));
    f.pixels = stream;
    return bmp_file(f);
}

QByteArray rle8_fill(int w, int h, int index)
{
    QByteArray s;
    for (int y = 0; y < h; ++y) {
        // A run count is one byte, so long rows are split: w = 300 gives runs of 255 and 45.
        for (int x = 0; x < w; x += 255) {
            s.append(char(std::min(255, w - x)));
            s.append(char(index));
        }
        s.append(2, char(0));   // end of row
    }
    s.append(char(0));
    s.append(char(1));   // end of picture
    return s;
}

QByteArray bmp_24(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}
