#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <QTemporaryFile>
#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include "BmpBytes.h"
#include "BmpPixelCheck.h"

namespace {

using Stop = BmpPixels::Stop;

BmpPixels check(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return check_bmp_pixels(buffer);
}

QByteArray cut(const QByteArray& bytes, int dropped) { return bytes.left(bytes.size() - dropped); }

// A w x h picture of indices x + w * y (mod 256), top row first.
QImage indices(int w, int h)
{
    QImage p(w, h, QImage::Format_Indexed8);
    p.setColorCount(256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.scanLine(y)[x] = uchar((x + w * y) % 256);
    return p;
}

BmpFields eight_bit(int w, int h)
{
    BmpFields f;
    f.width = w;
    f.height = h;
    f.bits = 8;
    f.tables = grey_palette(256);
    f.pixels = bmp_rows(indices(w, h), 8, false);
    return f;
}

// Each file in its whole form and cut, with where the decoder, reading it,
// finds that it stops: counted from the later of the pixel offset and the
// end of the header, masks and palette.
TEST(BmpPixelCheck, WhereAFileStopsIsTold)
{
    const QByteArray whole = bmp_24(64, 48, QColor(255, 120, 0));
    ASSERT_EQ(whole.size(), 54 + 64 * 3 * 48);   // the toolkit writes 24 bits a pixel
    const QByteArray odd = bmp_24(63, 48, QColor(255, 120, 0));   // rows of 189 bytes, padded to 192
    const QByteArray rle = bmp_rle(64, 48, false, rle8_fill(64, 48, 200));
    // RLE4: one row of 5 pixels written out (3 bytes, padded to 4), then the end.
    const QByteArray rle4 = bmp_rle(5, 1, true, QByteArray("\x00\x05\x12\x34\x50\x00\x00\x01", 8));

    const QByteArray eight = bmp_file(eight_bit(5, 3));   // rows of 5 bytes, padded to 8
    BmpFields at_zero = eight_bit(5, 3);
    at_zero.offset = 0;   // read from the palette's end
    BmpFields in_palette = eight_bit(5, 3);
    in_palette.offset = 54 + 40;
    // A writer's 5-6-5 file: bit fields in a 40-byte header, offset 54 and no
    // masks. The decoder takes the first 12 pixel bytes as the masks.
    BmpFields no_masks;
    no_masks.width = 6;
    no_masks.height = 4;
    no_masks.bits = 16;
    no_masks.compression = 3;
    no_masks.pixels = bmp_rows(indices(6, 4), 16, false, true);
    BmpFields masks = no_masks;
    masks.tables = QByteArray("\x00\xf8\x00\x00\xe0\x07\x00\x00\x1f\x00\x00\x00", 12);
    // A header size the decoder reads with the old layout, 16-bit sides.
    BmpFields sixteen;
    sixteen.info = 16;
    sixteen.width = 6;
    sixteen.height = 4;
    sixteen.pixels = bmp_rows(indices(6, 4), 24, false);
    BmpFields far = sixteen;   // read as negative, so not followed
    far.info = 40;
    far.offset = 0x80000000u + 54;
    BmpFields top_down = sixteen;
    top_down.info = 40;
    top_down.height = -4;

    const struct Case {
        const char* what;
        QByteArray bytes;
        Stop stops_in;
    } cases[] = {
        {"24-bit, whole", whole, Stop::Nowhere},
        {"24-bit, cut to half", whole.left(whole.size() / 2), Stop::Pixels},
        {"24-bit, whole, rows padded", odd, Stop::Nowhere},
        // 24-bit rows are decoded only when all their bytes are there.
        {"24-bit, without the last row's padding", cut(odd, 3), Stop::Pixels},
        // 8-bit rows are read straight into the picture.
        {"8-bit, without the last row's padding", cut(eight, 3), Stop::Nowhere},
        {"8-bit, cut inside the last row's pixels", cut(eight, 4), Stop::Pixels},
        {"8-bit, cut inside its palette", eight.left(54 + 100), Stop::Palette},
        {"8-bit, offset 0, whole", bmp_file(at_zero), Stop::Nowhere},
        {"8-bit, offset 0, cut", cut(bmp_file(at_zero), 8), Stop::Pixels},
        {"8-bit, offset inside the palette, whole", bmp_file(in_palette), Stop::Nowhere},
        {"8-bit, offset inside the palette, cut", cut(bmp_file(in_palette), 8), Stop::Pixels},
        {"bit fields without their masks", bmp_file(no_masks), Stop::Pixels},
        {"bit fields with their masks", bmp_file(masks), Stop::Nowhere},
        {"bit fields, cut inside the masks", bmp_file(masks).left(60), Stop::Masks},
        {"16-byte header, whole", bmp_file(sixteen), Stop::Nowhere},
        {"16-byte header, cut", cut(bmp_file(sixteen), 1), Stop::Pixels},
        {"16-byte header, cut inside it", bmp_file(sixteen).left(28), Stop::Header},
        {"offset of 2^31 and more", bmp_file(far), Stop::Nowhere},
        {"top-down, whole", bmp_file(top_down), Stop::Nowhere},
        {"top-down, cut", cut(bmp_file(top_down), 1), Stop::Pixels},
        {"RLE8, whole", rle, Stop::Nowhere},
        {"RLE8, cut inside its stream", cut(rle, 97), Stop::Pixels},
        {"RLE8, cut inside its palette", rle.left(rle.size() / 2), Stop::Palette},
        {"RLE8, every pixel given, the last row's end and the end marker cut", cut(rle, 4), Stop::Nowhere},
        // The last pixels written out, without the pad byte or an end.
        {"RLE8, ends on a run written out", bmp_rle(3, 1, false, QByteArray("\x00\x03\x05\x06\x07", 5)),
         Stop::Nowhere},
        {"RLE8, cut inside a run written out", bmp_rle(4, 1, false, QByteArray("\x00\x04\x05\x06\x07", 5)),
         Stop::Pixels},
        {"RLE8, cut after a run's count", bmp_rle(4, 1, false, QByteArray("\x04", 1)), Stop::Pixels},
        {"RLE4, whole", rle4, Stop::Nowhere},
        {"RLE4, cut inside a run written out", cut(rle4, 4), Stop::Pixels},
        {"not a BMP", QByteArray("\x89PNG\r\n\x1a\n and so on, well past the header's bytes"), Stop::Nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BmpPixels p = check(c.bytes);
        EXPECT_EQ(int(p.stops_in), int(c.stops_in));
        EXPECT_EQ(p.held, c.bytes.size());
        EXPECT_TRUE(p.skipped.empty());
    }
}

// A run-length stream may skip pixels: a delta, a row ended early, the end
// marker before the last row, or a run written out past its row's end (the
// decoder reads only what fits and goes on from there).
TEST(BmpPixelCheck, PixelsARunLengthStreamSkipsAreTold)
{
    const struct Case {
        const char* what;
        int w, h;
        bool rle4;
        QByteArray stream;
        std::string given;   // top row first, '#' given
    } cases[] = {
        // Two pixels and the row's end; a step of one pixel right, three
        // pixels; the end of the picture.
        {"delta and early ends", 4, 3, false, QByteArray("\x02\x09\x00\x00\x00\x02\x01\x00\x03\x09\x00\x01", 12),
         "...."
         ".###"
         "##.."},
        {"the same, rows top first", 4, -3, false,
         QByteArray("\x02\x09\x00\x00\x00\x02\x01\x00\x03\x09\x00\x01", 12),
         "##.."
         ".###"
         "...."},
        // Six values written out in a row of four: four are read, then "00 01"
        // inside the run ends the picture.
        {"RLE8 run past its row", 4, 2, false,
         QByteArray("\x00\x06\x05\x05\x05\x05\x00\x01\x00\x00\x04\x09\x00\x01", 14),
         "...."
         "####"},
        {"RLE4 run past its row", 4, 2, true, QByteArray("\x00\x07\x12\x34\x00\x01\x00\x00\x04\x89\x00\x01", 12),
         "...."
         "####"},
        // A run in an upper row goes on into the row given before it.
        {"run into the row below", 4, 3, false, QByteArray("\x02\x01\x00\x00\x06\x05\x00\x01", 8),
         "...."
         "####"
         "##.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BmpPixels p = check(bmp_rle(c.w, c.h, c.rle4, c.stream));
        EXPECT_EQ(int(p.stops_in), int(Stop::Nowhere));
        std::string given(c.given.size(), '#');
        for (const auto& [first, end] : p.skipped)
            for (auto i = first; i < end; ++i)
                given.at(std::size_t(i)) = '.';
        EXPECT_EQ(given, c.given);
    }
}

// --- the check against the decoder itself, on random files ---

struct Decoded {
    bool ok = false;
    QImage image;
};

// Decodes the file into a picture filled with `fill` beforehand, as the
// loader does. (A file, not a buffer: a buffer refuses a seek past its end.)
Decoded decode(QFile& file, int fill)
{
    file.seek(0);
    QImageReader reader(&file, "BMP");
    QSize size = reader.size();
    size.setHeight(std::abs(size.height()));
    Decoded d;
    QImage image(size, reader.imageFormat());
    if (image.isNull())
        return d;
    std::memset(image.bits(), fill, std::size_t(image.sizeInBytes()));
    const uchar* bits = image.constBits();
    d.ok = reader.read(&image) && image.constBits() == bits;
    d.image = image;
    return d;
}

// The pixels that differ between two decodes into pictures filled
// differently: those the decoder never set.
std::vector<char> unset(const QImage& a, const QImage& b)
{
    std::vector<char> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool differs;
            if (a.format() == QImage::Format_Indexed8)
                differs = a.constScanLine(y)[x] != b.constScanLine(y)[x];
            else if (a.format() == QImage::Format_Mono)
                differs = ((a.constScanLine(y)[x >> 3] ^ b.constScanLine(y)[x >> 3]) >> (7 - (x & 7))) & 1;
            else
                differs = a.pixel(x, y) != b.pixel(x, y);
            out.push_back(differs);
        }
    return out;
}

// Small files of every kind the decoder takes, with odd header sizes,
// offsets, palettes, masks and streams, some of them cut.
class RandomBmp {
public:
    explicit RandomBmp(unsigned seed) : rng_(seed) {}
    int pick(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

    // *rle: a run-length stream; *bits: bits a pixel.
    QByteArray next(bool* rle, int* bits)
    {
        static const std::uint32_t infos[] = {12, 16, 40, 40, 40, 64, 108, 124, 0, 11, 30};
        static const int depths[] = {1, 4, 8, 16, 24, 32, 4, 8};
        BmpFields f;
        f.info = infos[pick(0, 10)];
        f.bits = depths[pick(0, 7)];
        const bool full = f.info == 40 || f.info == 64 || f.info >= 108;
        if (full && f.bits <= 8 && f.bits >= 4 && pick(0, 2))
            f.compression = f.bits == 8 ? 1 : 2;
        if (full && f.bits >= 16 && f.bits != 24 && pick(0, 1))
            f.compression = 3;
        f.width = pick(1, 9);
        f.height = pick(1, 6) * (pick(0, 3) ? 1 : -1);
        if (full && pick(0, 3) == 0)
            f.colours = std::uint32_t(pick(1, 256));
        if (f.info >= 108)
            f.masks[0] = 0xff0000, f.masks[1] = 0xff00, f.masks[2] = 0xff;
        if (f.compression == 3 && f.info < 108 && pick(0, 4))
            f.tables = QByteArray("\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00", 12);
        if (f.bits <= 8)
            f.tables = noise((f.colours ? int(f.colours) : 1 << f.bits) * (f.info == 12 ? 3 : 4) + pick(-2, 1) * 4);
        *rle = f.compression == 1 || f.compression == 2;
        *bits = f.bits;
        f.pixels = *rle ? stream(f.compression == 2) : noise(pixel_bytes(f) - (pick(0, 2) ? 0 : pick(1, 8)));
        const std::int64_t natural = 14 + std::max<std::int64_t>(f.info, 12) + f.tables.size();
        switch (pick(0, 5)) {
        case 0: f.offset = 0; break;
        case 1: f.offset = pick(0, int(natural)); break;
        case 2: f.offset = std::int64_t(0x80000000u) + pick(0, 99); break;
        default: break;
        }
        return bmp_file(f);
    }

private:
    static std::int64_t pixel_bytes(const BmpFields& f)
    {
        return (std::int64_t(f.width) * f.bits + 31) / 32 * 4 * std::abs(f.height);
    }
    QByteArray noise(std::int64_t n)
    {
        QByteArray b;
        for (std::int64_t i = 0; i < n; ++i)
            b.append(char(pick(0, 255)));
        return b;
    }
    QByteArray stream(bool rle4)
    {
        QByteArray s;
        for (int c = pick(0, 30); c > 0; --c) {
            const int t = pick(0, 10);
            if (t <= 4) {   // a repeated value
                s.append(char(pick(1, 12)));
                s.append(char(pick(0, 255)));
            } else if (t <= 6) {   // values written out, padded mostly
                const int k = pick(3, 14);
                const int bytes = rle4 ? (k + 1) / 2 : k;
                s.append(char(0));
                s.append(char(k));
                s += noise(bytes + ((bytes & 1) && pick(0, 6) ? 1 : 0));
            } else if (t <= 8) {   // end of row
                s.append(2, char(0));
            } else if (t == 9) {   // delta
                s.append(char(0));
                s.append(char(2));
                s.append(char(pick(0, 10)));
                s.append(char(pick(0, 3)));
            } else {   // end of picture
                s.append(char(0));
                s.append(char(1));
            }
        }
        if (pick(0, 3) == 0)
            s.truncate(pick(0, int(s.size())));
        return s;
    }
    std::mt19937 rng_;
};

// Where the check finds nothing missing, the decoder sets every pixel but
// those the check says a stream skips; where it finds an uncompressed file
// stops early, the decoder leaves pixels unset. (A 4-bit picture the
// decoder clears itself; a run-length stream may stop inside a run, which
// the decoder fills from values the file does not hold.)
TEST(BmpPixelCheck, ReadsEachFileAsTheDecoderDoes)
{
    // The toolkit warns of palette entries past a 1-bit picture's two.
    const QtMessageHandler saved = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    RandomBmp files(20261217);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    int compared = 0, skipping = 0, stopping = 0;
    for (int n = 0; n < 4000; ++n) {
        bool rle = false;
        int bits = 0;
        const QByteArray bytes = files.next(&rle, &bits);
        ASSERT_TRUE(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size() && file.flush());
        const Decoded a = decode(file, 0x00), b = decode(file, 0xff);
        if (!a.ok || !b.ok)
            continue;
        const BmpPixels p = check(bytes);
        const std::vector<char> decoder = unset(a.image, b.image);
        const bool any_unset = std::find(decoder.begin(), decoder.end(), 1) != decoder.end();
        if (p.stops_in != Stop::Nowhere) {
            if (!rle && bits != 4) {
                EXPECT_TRUE(any_unset) << bytes.toHex(' ').toStdString();
                ++stopping;
            }
            continue;
        }
        std::vector<char> told(decoder.size(), 0);
        for (const auto& [first, end] : p.skipped)
            for (auto i = first; i < end; ++i)
                told.at(std::size_t(i)) = 1;
        EXPECT_EQ(told, decoder) << bytes.toHex(' ').toStdString();
        ++compared;
        skipping += any_unset;
    }
    qInstallMessageHandler(saved);
    // The files cover the cases compared.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(skipping, 100);
    EXPECT_GT(stopping, 100);
}

} // namespace
