#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BmpBytes.h"
#include "CoreHookCapture.h"
#include "FileBytes.h"
#include "VolIO.h"
#include "VoxelRgba.h"

namespace {

// A folder of slice images; the path handed to the loader ends with '/'.
class SliceFolder {
public:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/"; }

    void write(const QString& name, int w, int h, QColor fill, const char* format = nullptr)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(fill);
        ASSERT_TRUE(image.save(dir.path() + "/" + name, format));
    }
    void write_image(const QString& name, const QImage& image, const char* format = nullptr)
    {
        ASSERT_TRUE(image.save(dir.path() + "/" + name, format));
    }
};

bool slice_is_zero(const Volume& v, int z)
{
    const unsigned char* slice = v.voxels + 4 * v.index64(0, 0, z);
    const std::size_t bytes = std::size_t(4) * v.texwidth * v.texheight;
    return std::count(slice, slice + bytes, 0) == std::ptrdiff_t(bytes);
}

bool slices_equal(const Volume& v, int z1, int z2)
{
    const std::size_t bytes = std::size_t(4) * v.texwidth * v.texheight;
    return std::memcmp(v.voxels + 4 * v.index64(0, 0, z1), v.voxels + 4 * v.index64(0, 0, z2), bytes) == 0;
}

class ImageStack : public ::testing::Test {
protected:
    CoreHookCapture hooks;
    Volume volume;
    VolIO io;
    SliceFolder folder;
    void SetUp() override { io.volume = &volume; }
};

TEST_F(ImageStack, LastFileByNameIsSliceZeroAndGridIsRoundedUp)
{
    folder.write("b.png", 100, 50, QColor(0, 255, 0));
    folder.write("a.png", 100, 50, QColor(255, 0, 0));
    folder.write("c.png", 100, 50, QColor(0, 0, 255));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_GREY));

    EXPECT_EQ(volume.width, 100);
    EXPECT_EQ(volume.height, 50);
    EXPECT_EQ(volume.depth, 3);
    EXPECT_EQ(volume.texwidth, 128);
    EXPECT_EQ(volume.texheight, 64);
    EXPECT_EQ(volume.texdepth, 32);
    EXPECT_EQ(volume.file_name, folder.path());

    EXPECT_EQ(voxel(volume, 0, 0, 0), (Rgba{39, 39, 39, 39}));     // c.png, blue
    EXPECT_EQ(voxel(volume, 99, 49, 1), (Rgba{127, 127, 127, 127}));  // b.png, green
    EXPECT_EQ(voxel(volume, 50, 20, 2), (Rgba{87, 87, 87, 87}));   // a.png, red
    // Not centred: outside the image and above the last slice stay zero.
    EXPECT_EQ(voxel(volume, 100, 0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(voxel(volume, 0, 50, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(voxel(volume, 0, 0, 3), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(voxel(volume, 0, 0, 31), (Rgba{0, 0, 0, 0}));
    ASSERT_EQ(hooks.progress_opened.size(), 1u);
    EXPECT_EQ(hooks.progress_opened[0], std::make_pair(QString("Loading PNG/BMP Volume..."), 3));
}

TEST_F(ImageStack, ChannelModesFollowTheGreyRule)
{
    folder.write("s.png", 4, 4, QColor(10, 20, 30));
    const int v = (5 * 30 + 16 * 20 + 11 * 10) >> 5;   // 18
    struct Case {
        int mode;
        Rgba expected;
    } cases[] = {
        {CHANNEL_RED, {v, 0, 0, v}},
        {CHANNEL_GREEN, {0, v, 0, v}},
        {CHANNEL_BLUE, {0, 0, v, v}},
        {CHANNEL_RGBA, {10, 20, 30, 18}},
        {CHANNEL_GREY, {v, v, v, v}},
    };
    for (const Case& c : cases) {
        Volume fresh;
        io.volume = &fresh;
        ASSERT_TRUE(io.load_image_stack(folder.path(), c.mode)) << c.mode;
        EXPECT_EQ(voxel(fresh, 3, 3, 0), c.expected) << "mode " << c.mode;
    }
    // White gives 255.
    folder.write("s.png", 4, 4, QColor(255, 255, 255));
    io.volume = &volume;
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_EQ(voxel(volume, 0, 0, 0), (Rgba{255, 255, 255, 255}));
}

TEST_F(ImageStack, GreenOverRedBuildsOneTwoColourVolume)
{
    folder.write("s.png", 4, 4, QColor(255, 0, 0));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RED));
    folder.write("s.png", 4, 4, QColor(0, 255, 0));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_GREEN));
    EXPECT_EQ(voxel(volume, 1, 1, 0), (Rgba{87, 127, 0, 127}));
}

TEST_F(ImageStack, FirstFileDecidesTheFormatForAll)
{
    // X.BMP sorts before a.png (upper case first) and makes every file BMP.
    folder.write("X.BMP", 8, 8, QColor(255, 255, 255), "BMP");
    folder.write("a.png", 8, 8, QColor(255, 255, 255), "BMP");   // BMP bytes under a .png name
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_EQ(volume.depth, 2);
    EXPECT_EQ(voxel(volume, 0, 0, 0), (Rgba{255, 255, 255, 255}));   // a.png
    EXPECT_EQ(voxel(volume, 0, 0, 1), (Rgba{255, 255, 255, 255}));   // X.BMP
}

TEST_F(ImageStack, ImagesOfOtherSizesAreReadOnlyInsideThemselves)
{
    // The first file by name (the top slice) decides the grid; a later,
    // larger slice is cut at the grid and a smaller one fills its corner.
    folder.write("a.png", 20, 20, QColor(0, 0, 0));         // slice 2
    folder.write("b.png", 2, 2, QColor(255, 255, 255));     // slice 1
    folder.write("c.png", 40, 40, QColor(255, 255, 255));   // slice 0, wider than the 32 grid
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_EQ(volume.texwidth, 32);
    EXPECT_EQ(volume.width, 20);
    EXPECT_EQ(voxel(volume, 31, 31, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(voxel(volume, 1, 1, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(voxel(volume, 2, 0, 1), (Rgba{0, 0, 0, 0}));
}

// A slice is decoded only when it declares at most the pixels of the
// largest slice a texture holds (limit x limit); a larger one that fits
// under that is cut at the grid as before.
TEST_F(ImageStack, ImagesDeclaringMorePixelsThanASliceHoldsAreNotDecoded)
{
    hooks.texture_limit = 64;
    folder.write("a.png", 20, 20, QColor(255, 255, 255));    // slice 3: the grid, 32 x 32
    folder.write("b.png", 65, 64, QColor(255, 255, 255));    // slice 2: one pixel row too many
    folder.write("c.png", 128, 32, QColor(255, 255, 255));   // slice 1: 4096 pixels, cut at the grid
    QImage grey(64, 64, QImage::Format_Grayscale8);          // slice 0: converted after the cut
    grey.fill(200);
    folder.write_image("d.png", grey);
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    ASSERT_EQ(volume.texwidth, 32);
    EXPECT_EQ(voxel(volume, 31, 31, 0), (Rgba{200, 200, 200, 200}));
    EXPECT_EQ(voxel(volume, 31, 31, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(voxel(volume, 0, 0, 2), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(voxel(volume, 19, 19, 3), (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(hooks.warnings.empty());

    // A few hundred bytes declaring 7,501,155 x 2 pixels: as a later slice
    // it is left empty, as the first file by name the load is refused.
    hooks.texture_limit = 2048;
    QTemporaryDir forged;
    const auto put = [&forged](const QString& name, const QByteArray& bytes) {
        QFile f(forged.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    ASSERT_TRUE(small.save(forged.path() + "/a.bmp", "BMP"));
    put("b.bmp", bmp_declaring(7501155, 2));
    ASSERT_TRUE(io.load_image_stack(forged.path() + "/", CHANNEL_RGBA));
    EXPECT_EQ(voxel(volume, 0, 0, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(voxel(volume, 0, 0, 0), (Rgba{0, 0, 0, 0}));

    const Volume before = volume;
    ASSERT_TRUE(QFile::remove(forged.path() + "/a.bmp"));
    EXPECT_FALSE(io.load_image_stack(forged.path() + "/", CHANNEL_RGBA));
    ASSERT_EQ(hooks.warnings.size(), 1u);
    EXPECT_EQ(hooks.warnings[0].second, "Could not open a file. \n" + io.last_error);
    ASSERT_EQ(volume.byte_count(), before.byte_count());
    EXPECT_EQ(0, std::memcmp(volume.voxels, before.voxels, before.byte_count()));

    // Under a texture limit that allows it, a 16000 x 16000 picture still
    // passes what the image reader allows a picture's memory: it is not
    // read, nor its run-length stream followed.
    hooks.texture_limit = 16384;
    QTemporaryDir large;
    ASSERT_TRUE(write_file_bytes(large.path() + "/a.bmp", bmp_rle(16000, 16000, false, rle8_fill(16, 16, 9))));
    EXPECT_FALSE(io.load_image_stack(large.path() + "/", CHANNEL_RGBA));
    EXPECT_EQ(io.last_error.toStdString(),
              QString("a.bmp declares 16000x16000 pixels, more than the image reader's %1 MB allow")
                  .arg(QImageReader::allocationLimit())
                  .toStdString());
}

TEST_F(ImageStack, UnreadableLaterSliceIsSkipped)
{
    folder.write("a.png", 4, 4, QColor(255, 255, 255));
    {
        QFile bad(folder.dir.path() + "/b.png");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not an image");
    }
    folder.write("c.png", 4, 4, QColor(255, 255, 255));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_EQ(voxel(volume, 0, 0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(voxel(volume, 0, 0, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(voxel(volume, 0, 0, 2), (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(hooks.warnings.empty());
}

// A later file that cannot be read leaves its slice empty and the load goes
// on; the load then says which file, at which slice of the volume (the last
// file by name is slice 0), and how many in all. The slice named is the
// first one the load came to, the lowest.
TEST_F(ImageStack, UnreadableLaterSlicesAreNamedWithTheirSliceAndCount)
{
    const struct Case {
        const char* what;
        std::vector<int> bad;   // file numbers that are not PNG images
        QString warning;
    } cases[] = {
        {"one", {50}, "slice_050.png (slice 49) could not be read and is left empty."},
        {"three", {20, 50, 70}, "3 slices could not be read and are left empty; the first is slice_070.png (slice 29)."},
    };
    const auto colour = [](int file) { return QColor(file, 255 - file, 7); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SliceFolder slices;
        for (int file = 0; file < 100; ++file) {
            const QString name = QString("slice_%1.png").arg(file, 3, 10, QChar('0'));
            if (std::find(c.bad.begin(), c.bad.end(), file) == c.bad.end()) {
                slices.write(name, 4, 4, colour(file));
                continue;
            }
            QFile bad(slices.dir.path() + "/" + name);
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            if (file != 20)   // slice_020.png stays empty
                bad.write("not a PNG image");
        }
        ASSERT_TRUE(io.load_image_stack(slices.path(), CHANNEL_RGBA));   // a new block: zero where unread
        EXPECT_TRUE(io.last_error.isEmpty());
        EXPECT_EQ(io.last_warning, c.warning);
        EXPECT_TRUE(hooks.warnings.empty());   // the window shows it, once the load is over
        ASSERT_EQ(volume.depth, 100);
        for (int z = 0; z < 100; ++z) {
            const int file = 99 - z;
            if (std::find(c.bad.begin(), c.bad.end(), file) == c.bad.end()) {
                const QColor f = colour(file);
                const int grey = (5 * f.blue() + 16 * f.green() + 11 * f.red()) >> 5;
                EXPECT_EQ(voxel(volume, 3, 3, z), (Rgba{f.red(), f.green(), f.blue(), grey})) << "slice " << z;
                continue;
            }
            EXPECT_TRUE(slice_is_zero(volume, z)) << "slice " << z;
        }
    }

    // The next load that reads every slice has nothing to say.
    folder.write("a.png", 4, 4, QColor(1, 2, 3));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_TRUE(io.last_warning.isEmpty());
}

// The decoder gives a BMP that ends inside its pixels as a whole picture,
// the rest from memory: such a file is a slice that cannot be read.
TEST_F(ImageStack, BmpThatEndsEarlyLeavesItsSliceEmpty)
{
    const QByteArray whole = bmp_24(64, 48, QColor(255, 120, 0));
    const QByteArray rle = bmp_rle(64, 48, false, rle8_fill(64, 48, 200));
    const struct Case {
        const char* what;
        QByteArray slice_007;
    } cases[] = {
        {"24-bit, cut to half its bytes", whole.left(whole.size() / 2)},
        {"RLE8, cut inside its stream", rle.left(rle.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SliceFolder slices;
        for (int file = 0; file < 20; ++file) {
            const QString name = QString("slice_%1.bmp").arg(file, 3, 10, QChar('0'));
            ASSERT_TRUE(write_file_bytes(slices.dir.path() + "/" + name, file == 7 ? c.slice_007 : whole));
        }
        ASSERT_TRUE(io.load_image_stack(slices.path(), CHANNEL_RGBA));
        EXPECT_EQ(io.last_warning, "slice_007.bmp (slice 12) could not be read and is left empty.");
        EXPECT_TRUE(slice_is_zero(volume, 12));
        for (int z : {11, 13})
            for (int y : {0, 47})
                EXPECT_EQ(voxel(volume, 63, y, z), (Rgba{255, 120, 0, 147})) << "slice " << z << ", row " << y;
    }
}

// Pixels a run-length stream skips are not the file's: they read as black.
TEST_F(ImageStack, PixelsARunLengthBmpSkipsReadAsBlack)
{
    // 4 x 3, bottom row first: two pixels of grey 9 and the row's end; a step
    // of one pixel right, three pixels; the end of the picture.
    const QByteArray stream("\x02\x09\x00\x00"
                            "\x00\x02\x01\x00\x03\x09"
                            "\x00\x01",
                            12);
    ASSERT_TRUE(write_file_bytes(folder.path() + "s.bmp", bmp_rle(4, 3, false, stream)));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_TRUE(io.last_warning.isEmpty());
    const char* rows[] = {"....", ".###", "##.."};   // top row first; # grey 9
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int v = rows[y][x] == '#' ? 9 : 0;
            EXPECT_EQ(voxel(volume, x, y, 0), (Rgba{v, v, v, v})) << x << ", " << y;
        }
}

// --- BMP files the decoder reads otherwise than a plain writer's ---

// Palette entry i of n, a colour of its own.
QByteArray colour_palette(int n)
{
    QByteArray p;
    for (int i = 0; i < n; ++i) {
        p.append(char(i * 113 % 256));   // B, G, R, 0
        p.append(char(i * 71 % 256));
        p.append(char(255 - i * 37 % 256));
        p.append(char(0));
    }
    return p;
}

// 6 x 4 pixels: palette indices for 1, 4 and 8 bits, colours for more.
BmpFields picture_bmp(int bits, bool top_down = false, bool bit_fields = false)
{
    const int w = 6, h = 4;
    QImage picture(w, h, bits <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (bits <= 8)
        picture.setColorCount(256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bits <= 8)
                picture.scanLine(y)[x] = uchar((x + w * y) % (1 << bits));
            else
                picture.setPixel(x, y, qRgb(x * 40, y * 60 + 20, 200 - x * 30));
        }
    BmpFields f;
    f.width = w;
    f.height = top_down ? -h : h;
    f.bits = bits;
    if (bits <= 8)
        f.tables = colour_palette(1 << bits);
    if (bit_fields) {
        f.compression = 3;
        f.tables = bits == 16 ? QByteArray("\x00\xf8\x00\x00\xe0\x07\x00\x00\x1f\x00\x00\x00", 12)
                              : QByteArray("\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00", 12);
    }
    f.pixels = bmp_rows(picture, bits, top_down, bit_fields && bits == 16);
    return f;
}

// An uncompressed 8-bit grey BMP of the grey levels given, top row first.
QByteArray grey_bmp(int w, const std::vector<int>& greys)
{
    const int h = int(greys.size()) / w;
    QImage picture(w, h, QImage::Format_Indexed8);
    for (int i = 0; i < w * h; ++i)
        picture.scanLine(i / w)[i % w] = uchar(greys[std::size_t(i)]);
    BmpFields f;
    f.width = w;
    f.height = h;
    f.bits = 8;
    f.tables = grey_palette(256);
    f.pixels = bmp_rows(picture, 8, false);
    return bmp_file(f);
}

// Files whose pixels the decoder reads from elsewhere than a plain writer
// puts them, each loaded as a later slice and as the first file by name.
// Each either reads as its twin, a plain file of the same picture (black
// where a run-length stream skips pixels), or stops before its pixels end
// and is told. No voxel takes memory: this runs twice, on a heap filled
// with two different bytes, and each time a voxel equals its twin's.
TEST_F(ImageStack, OddBmpFilesReadAsTheirTwinsOrAreTold)
{
    const auto cut = [](const QByteArray& b, int dropped) { return b.left(b.size() - dropped); };
    const QByteArray plain24 = bmp_file(picture_bmp(24));
    const QByteArray plain8 = bmp_file(picture_bmp(8));
    BmpFields at_zero = picture_bmp(24);
    at_zero.offset = 0;
    BmpFields in_palette = picture_bmp(8);
    in_palette.offset = 54 + 40;
    BmpFields sixteen = picture_bmp(24);   // a header size read with the old 16-bit sides
    sixteen.info = 16;
    // A writer's 5-6-5 file: bit fields in a 40-byte header, offset 54, no
    // masks. The decoder takes the first 12 pixel bytes as the masks.
    BmpFields no_masks = picture_bmp(16, false, true);
    no_masks.tables.clear();
    BmpFields far = picture_bmp(24);
    far.offset = std::int64_t(0x80000000u) + 54;   // read as negative: not followed
    // Six values written out in a row of four: the decoder reads four, then
    // takes the "00 01" inside the run as the end of the picture.
    const QByteArray past_row("\x00\x06\x05\x05\x05\x05\x00\x01\x00\x00\x04\x09\x00\x01", 14);
    // The same in RLE4, with all 256 palette entries: any index memory could
    // hold has a colour of its own.
    BmpFields rle4_past_row;
    rle4_past_row.width = 4;
    rle4_past_row.height = 2;
    rle4_past_row.bits = 4;
    rle4_past_row.compression = 2;
    rle4_past_row.colours = 256;
    rle4_past_row.tables = grey_palette(256);
    rle4_past_row.pixels = QByteArray("\x00\x07\x12\x34\x00\x01\x00\x00\x04\x89\x00\x01", 12);

    const std::string pixels = "the 6x4 pixels it declares";
    const struct Case {
        std::string what;
        QByteArray odd, twin;
        std::string stops;   // where the reason says the file stops; empty: read as the twin
    } cases[] = {
        {"bit fields without their masks", bmp_file(no_masks), bmp_file(picture_bmp(16)), pixels},
        {"24-bit, offset 0", bmp_file(at_zero), plain24, ""},
        {"24-bit, offset 0, cut", cut(bmp_file(at_zero), 1), plain24, pixels},
        {"8-bit, offset inside the palette", bmp_file(in_palette), plain8, ""},
        {"8-bit, offset inside the palette, cut", cut(bmp_file(in_palette), 8), plain8, pixels},
        {"8-bit, cut inside its palette", plain8.left(300), plain8, "its palette"},
        {"16-byte header", bmp_file(sixteen), plain24, ""},
        {"16-byte header, cut", cut(bmp_file(sixteen), 1), plain24, pixels},
        {"16-byte header, cut inside it", bmp_file(sixteen).left(28), plain24, "its header"},
        {"RLE8 run past its row's end", bmp_rle(4, 2, false, past_row), grey_bmp(4, {0, 0, 0, 0, 5, 5, 5, 5}), ""},
        {"RLE8 run past its row's end, cut", bmp_rle(4, 2, false, past_row.left(6)),
         grey_bmp(4, {0, 0, 0, 0, 5, 5, 5, 5}), "the 4x2 pixels it declares"},
        {"RLE4 run past its row's end", bmp_file(rle4_past_row), grey_bmp(4, {0, 0, 0, 0, 1, 2, 3, 4}), ""},
        // Read whole by the decoder.
        {"offset of 2^31 and more", bmp_file(far), plain24, ""},
        {"RLE8 ending on a run written out, without pad or end", bmp_rle(3, 1, false, QByteArray("\x00\x03\x05\x06\x07", 5)),
         grey_bmp(3, {5, 6, 7}), ""},
        // Rows top first, against the same picture bottom row first.
        {"top-down, 1 bit", bmp_file(picture_bmp(1, true)), bmp_file(picture_bmp(1)), ""},
        {"top-down, 4 bits", bmp_file(picture_bmp(4, true)), bmp_file(picture_bmp(4)), ""},
        {"top-down, 8 bits", bmp_file(picture_bmp(8, true)), plain8, ""},
        {"top-down, 16 bits", bmp_file(picture_bmp(16, true)), bmp_file(picture_bmp(16)), ""},
        {"top-down, 24 bits", bmp_file(picture_bmp(24, true)), plain24, ""},
        {"top-down, 32 bits", bmp_file(picture_bmp(32, true)), bmp_file(picture_bmp(32)), ""},
        {"top-down, 16-bit fields", bmp_file(picture_bmp(16, true, true)), bmp_file(picture_bmp(16, false, true)), ""},
        {"top-down, 32-bit fields", bmp_file(picture_bmp(32, true, true)), bmp_file(picture_bmp(32, false, true)), ""},
        // Two pixels and the row's end; a step right, three pixels; the end.
        {"top-down RLE8 that skips pixels", bmp_rle(4, -3, false, QByteArray("\x02\x09\x00\x00\x00\x02\x01\x00\x03\x09\x00\x01", 12)),
         grey_bmp(4, {9, 9, 0, 0, 0, 9, 9, 9, 0, 0, 0, 0}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A later slice, between two twins: slice 1 of c.bmp, b.bmp, a.bmp.
        SliceFolder later;
        for (const char* name : {"a.bmp", "c.bmp"})
            ASSERT_TRUE(write_file_bytes(later.path() + name, c.twin));
        ASSERT_TRUE(write_file_bytes(later.path() + "b.bmp", c.odd));
        ASSERT_TRUE(io.load_image_stack(later.path(), CHANNEL_RGBA));
        EXPECT_FALSE(slice_is_zero(volume, 0));
        if (c.stops.empty()) {
            EXPECT_TRUE(io.last_warning.isEmpty()) << io.last_warning.toStdString();
            EXPECT_TRUE(slices_equal(volume, 1, 0));
        } else {
            EXPECT_EQ(io.last_warning, "b.bmp (slice 1) could not be read and is left empty.");
            EXPECT_TRUE(slice_is_zero(volume, 1));
        }

        // The first file by name, which sets the grid: slice 1 of b.bmp, a.bmp.
        SliceFolder first;
        ASSERT_TRUE(write_file_bytes(first.path() + "a.bmp", c.odd));
        ASSERT_TRUE(write_file_bytes(first.path() + "b.bmp", c.twin));
        hooks.warnings.clear();
        if (c.stops.empty()) {
            EXPECT_TRUE(io.load_image_stack(first.path(), CHANNEL_RGBA)) << io.last_error.toStdString();
            EXPECT_TRUE(io.last_warning.isEmpty());
            EXPECT_TRUE(slices_equal(volume, 1, 0));
            EXPECT_FALSE(slice_is_zero(volume, 1));
        } else {
            EXPECT_FALSE(io.load_image_stack(first.path(), CHANNEL_RGBA));
            EXPECT_EQ(io.last_error.toStdString(),
                      "a.bmp ends early: its " + std::to_string(c.odd.size()) + " bytes stop inside " + c.stops);
            EXPECT_EQ(hooks.warnings.size(), 1u);
            if (!hooks.warnings.empty()) {
                EXPECT_EQ(hooks.warnings.back().second, "Could not open a file. \n" + io.last_error);
            }
        }
    }
}

// An overlay load starts from the volume shown: a slice it cannot read gets
// 0 in the channel it writes, by that channel's rule, not the old value.
TEST_F(ImageStack, UnreadSliceOfAnOverlayClearsTheChannelItWrites)
{
    const auto make_folder = [](SliceFolder& f, QColor c, int bad) {
        for (int file = 0; file < 20; ++file) {
            const QString name = QString("slice_%1.png").arg(file, 3, 10, QChar('0'));
            if (file == bad)
                ASSERT_TRUE(write_file_bytes(f.dir.path() + "/" + name, "not a PNG image"));
            else
                f.write(name, 8, 8, c);
        }
    };
    SliceFolder colour, overlay;
    make_folder(colour, QColor(255, 120, 0), -1);      // grey 147
    make_folder(overlay, QColor(10, 200, 30), 10);     // grey 108; slice 9 unreadable
    const struct Case {
        int mode;
        Rgba unread, read;
    } cases[] = {
        {CHANNEL_GREEN, {255, 0, 0, 147}, {255, 108, 0, 147}},
        {CHANNEL_BLUE, {255, 120, 0, 147}, {255, 120, 108, 147}},
        {CHANNEL_GREY, {0, 0, 0, 0}, {108, 108, 108, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(io.load_image_stack(colour.path(), CHANNEL_RGBA));
        ASSERT_TRUE(io.load_image_stack(overlay.path(), c.mode));
        EXPECT_EQ(io.last_warning, "slice_010.png (slice 9) could not be read and is left empty.");
        for (int y : {0, 7})
            EXPECT_EQ(voxel(volume, y, y, 9), c.unread) << "row " << y;
        EXPECT_EQ(voxel(volume, 3, 3, 8), c.read);
        EXPECT_EQ(voxel(volume, 3, 3, 10), c.read);
    }
}

TEST_F(ImageStack, SlicesBeyondTheTextureDepthAreIgnored)
{
    // With a 512 limit, 513 slices round to a depth of 512: the first file
    // by name would be slice 512 and is not read.
    hooks.texture_limit = 512;
    for (int i = 0; i <= 512; ++i)
        folder.write(QString("s%1.bmp").arg(i, 3, 10, QChar('0')), 1, 1,
                     i == 0 ? QColor(255, 255, 255) : QColor(0, 0, 100), "BMP");
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_EQ(volume.texdepth, 512);
    EXPECT_EQ(volume.depth, 512);
    EXPECT_EQ(volume.byte_count(), std::size_t(32) * 32 * 512 * 4);
    for (int z = 0; z < 512; ++z)
        ASSERT_EQ(voxel(volume, 0, 0, z), (Rgba{0, 0, 100, 15})) << z;
}

TEST_F(ImageStack, CancelKeepsTheSlicesReadSoFar)
{
    hooks.cancel_after = 1;
    for (int i = 0; i < 3; ++i)
        folder.write(QString("s%1.png").arg(i), 2, 2, QColor(255, 255, 255));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    EXPECT_EQ(voxel(volume, 0, 0, 0).a, 255);
    EXPECT_EQ(voxel(volume, 0, 0, 1).a, 0);
}

// Every failure warns (where it should) and leaves the volume as it was.
TEST_F(ImageStack, FailuresLeaveTheVolumeUntouched)
{
    folder.write("keep.png", 4, 4, QColor(10, 20, 30));
    ASSERT_TRUE(io.load_image_stack(folder.path(), CHANNEL_RGBA));
    const Volume before = volume;

    QTemporaryDir empty, unreadable, other_size;
    QFile junk(unreadable.path() + "/a.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    QImage big(40, 4, QImage::Format_RGB32);
    big.fill(Qt::white);
    ASSERT_TRUE(big.save(other_size.path() + "/a.png"));
    // The first file by name, the one that sets the grid, ends halfway.
    QTemporaryDir cut_first;
    const QByteArray whole = bmp_24(64, 48, QColor(255, 120, 0));
    for (int file = 0; file < 20; ++file)
        ASSERT_TRUE(write_file_bytes(QString("%1/slice_%2.bmp").arg(cut_first.path()).arg(file, 3, 10, QChar('0')),
                                     file == 0 ? whole.left(4635) : whole));

    struct Case {
        QString dir;
        int mode;
        QString warning;   // followed by the reason; empty: printed only
        QString reason;
    } cases[] = {
        {empty.path() + "/", CHANNEL_RGBA, "No files found in directory. \n",
         "the folder " + QDir(empty.path()).dirName() + " holds no .png or .bmp files"},
        {folder.path() + "missing/", CHANNEL_RGBA, "No files found in directory. \n",
         "the folder missing does not exist"},
        {unreadable.path() + "/", CHANNEL_RGBA, "Could not open a file. \n", "a.png cannot be read as PNG"},
        {cut_first.path() + "/", CHANNEL_RGBA, "Could not open a file. \n",
         "slice_000.bmp ends early: its 4635 bytes stop inside the 64x48 pixels it declares"},
        // A 64-wide grid cannot overlay the 32-wide one.
        {other_size.path() + "/", CHANNEL_GREEN, "", "a 64x32x32 grid cannot be laid over the 32x32x32 volume"},
    };
    for (const Case& c : cases) {
        hooks.warnings.clear();
        EXPECT_FALSE(io.load_image_stack(c.dir, c.mode)) << c.dir.toStdString();
        EXPECT_EQ(io.last_error, c.reason);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(hooks.warnings.empty());
        } else {
            ASSERT_EQ(hooks.warnings.size(), 1u);
            EXPECT_EQ(hooks.warnings[0].first, "WARNING");
            EXPECT_EQ(hooks.warnings[0].second, c.warning + c.reason);
        }
        EXPECT_EQ(volume.file_name, before.file_name);
        EXPECT_EQ(volume.texwidth, before.texwidth);
        ASSERT_EQ(volume.byte_count(), before.byte_count());
        EXPECT_EQ(0, std::memcmp(volume.voxels, before.voxels, before.byte_count()));
    }
}

} // namespace
