#include <vector>

#include <QBuffer>
#include <gtest/gtest.h>

#include "BmpBytes.h"
#include "BmpPixelCheck.h"

namespace {

BmpPixels check(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return check_bmp_pixels(buffer, 2048 * 2048);
}

QByteArray cut(const QByteArray& bytes, int dropped) { return bytes.left(bytes.size() - dropped); }

// What a file holds of the pixels it declares, whatever memory the decoder
// would fill the rest from.
TEST(BmpPixelCheck, FilesThatEndInsideTheirPixelsAreFound)
{
    const QByteArray whole = bmp_24(64, 48, QColor(255, 120, 0));
    ASSERT_EQ(whole.size(), 54 + 64 * 3 * 48);   // the toolkit writes 24 bits a pixel
    const QByteArray odd = bmp_24(63, 48, QColor(255, 120, 0));   // rows of 189 bytes, padded to 192
    const QByteArray rle = bmp_rle(64, 48, false, rle8_fill(64, 48, 200));
    // RLE4: one row of 5 pixels written out (3 bytes, padded to 4), then the end.
    const QByteArray rle4 = bmp_rle(5, 1, true, QByteArray("\x00\x05\x12\x34\x50\x00\x00\x01", 8));
    const struct Case {
        const char* what;
        QByteArray bytes;
        bool ends_early;
    } cases[] = {
        {"24-bit, whole", whole, false},
        {"24-bit, cut to half", whole.left(whole.size() / 2), true},
        {"24-bit, whole, rows padded", odd, false},
        // The decoder reads whole rows: without its padding the last is not read.
        {"24-bit, without the last row's padding", cut(odd, 3), true},
        {"RLE8, whole", rle, false},
        {"RLE8, cut inside its stream", rle.left(rle.size() / 2), true},
        {"RLE8, every pixel given, the last row's end and the end marker cut", cut(rle, 4), false},
        {"RLE4, whole", rle4, false},
        {"RLE4, cut inside a run written out", cut(rle4, 4), true},
        {"not a BMP", QByteArray("\x89PNG\r\n\x1a\n and so on, well past the header's bytes"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BmpPixels p = check(c.bytes);
        EXPECT_EQ(p.ends_early, c.ends_early);
        EXPECT_EQ(p.held, c.bytes.size());
        EXPECT_TRUE(p.given.empty());
    }
}

// A run-length stream may skip pixels (a delta, a row ended early, the end
// marker before the last row); those are told pixel by pixel.
TEST(BmpPixelCheck, PixelsARunLengthStreamSkipsAreTold)
{
    // 4 x 3, bottom row first: two pixels and the row's end; a step of one
    // pixel right, three pixels; the end of the picture.
    const QByteArray stream("\x02\x09\x00\x00"
                            "\x00\x02\x01\x00\x03\x09"
                            "\x00\x01",
                            12);
    const BmpPixels p = check(bmp_rle(4, 3, false, stream));
    EXPECT_FALSE(p.ends_early);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 3);
    EXPECT_EQ(p.given, (std::vector<unsigned char>{0, 0, 0, 0,    // top row: after the end
                                                   0, 1, 1, 1,    // after the step
                                                   1, 1, 0, 0})); // ended after two
}

} // namespace
