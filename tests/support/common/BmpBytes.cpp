#include "BmpBytes.h"

#include <algorithm>
#include <cstdint>

#include <QBuffer>
#include <QImage>

namespace {

void put(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

} // namespace

QByteArray bmp_declaring(int w, int h)
{
    QByteArray b("BM");
    put(b, 54 + 12, 4); put(b, 0, 4); put(b, 54, 4);                  // file header
    put(b, 40, 4); put(b, std::uint32_t(w), 4); put(b, std::uint32_t(h), 4);
    put(b, 1, 2); put(b, 24, 2); put(b, 0, 4); put(b, 0, 4);          // planes, bits, no compression
    put(b, 2835, 4); put(b, 2835, 4); put(b, 0, 4); put(b, 0, 4);
    b.append(12, char(0xff));
    return b;
}

QByteArray bmp_rle(int w, int h, bool rle4, const QByteArray& stream)
{
    const int colours = rle4 ? 16 : 256;
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    QByteArray b("BM");
    put(b, offset + std::uint32_t(stream.size()), 4);
    put(b, 0, 4);
    put(b, offset, 4);
    put(b, 40, 4);
    put(b, std::uint32_t(w), 4);
    put(b, std::uint32_t(h), 4);
    put(b, 1, 2);
    put(b, rle4 ? 4 : 8, 2);
    put(b, rle4 ? 2 : 1, 4);
    put(b, std::uint32_t(stream.size()), 4);
    put(b, 2835, 4);
    put(b, 2835, 4);
    put(b, std::uint32_t(colours), 4);
    put(b, 0, 4);
    for (int i = 0; i < colours; ++i)
        put(b, std::uint32_t(i) * 0x010101u, 4);
    return b + stream;
}

QByteArray rle8_fill(int w, int h, int index)
{
    QByteArray s;
    for (int y = 0; y < h; ++y) {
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
