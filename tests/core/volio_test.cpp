/*
 * These tests check VolIO's loading and saving of RAW volumes: each pair is a text header (.dat)
 * plus a data file (.raw). Each fixture test gets a fresh temporary folder, a CoreHookCapture for
 * warnings, progress, cancel and texture limit, and a Volume already bound to io. Test data is
 * written with the SyntheticVolumes helpers, loaded with load_RAW in a channel mode, and read back
 * voxel by voxel as four RGBA bytes. The checks cover where data lands in its grid, how each mode
 * fills a voxel, and float conversion. They also cover how saves name and commit their files, and
 * the reasons a load gives when it refuses.
 */
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CoreHookCapture.h"
#include "FileSizeLimit.h"
#include "SyntheticVolumes.h"
#include "VolIO.h"

namespace {

// Channels are ints rather than bytes so that -1 can mark "no volume" in the channel-mode cases,
// and failures print numbers instead of characters.
struct Rgba {
    int r, g, b, a;
};

// A voxel is four bytes, so the byte offset is four times the index that index64 gives for the
// grid position.
Rgba voxel(const Volume& v, int x, int y, int z)
{
    const unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
    return {p[0], p[1], p[2], p[3]};
}

void set_voxel(Volume& v, int x, int y, int z, Rgba c)
{
    unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
    p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
}

bool operator==(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::ostream& operator<<(std::ostream& os, Rgba c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Builds the float's bit pattern as four little-endian bytes by shifting the 32-bit copy, so the
// file bytes are the same on any host byte order.
std::vector<unsigned char> float_bytes(float f)
{
    std::vector<unsigned char> b(4);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i)
        b[i] = (u >> (8 * i)) & 255;
    return b;
}

// Returns "<missing>" when the file can't be opened, so a missing file never compares equal to
// expected content, not even to an empty string.
std::string read_all(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// The grid sizes and the presence of voxels are asserted before the memcmp, so a mismatch stops
// the check before memcmp could read past the smaller block.
void expect_same_volume(const Volume& a, const Volume& b)
{
    EXPECT_EQ(a.file_name, b.file_name);
    EXPECT_EQ(a.file_type, b.file_type);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.depth, b.depth);
    ASSERT_EQ(a.texwidth, b.texwidth);
    ASSERT_EQ(a.texheight, b.texheight);
    ASSERT_EQ(a.texdepth, b.texdepth);
    ASSERT_EQ(a.voxels == nullptr, b.voxels == nullptr);
    if (a.voxels) {
        EXPECT_EQ(std::memcmp(a.voxels, b.voxels, a.byte_count()), 0);
    }
}

class VolIOTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    CoreHookCapture hooks;
    Volume volume;
    VolIO io;

    // SetUp binds io to the fixture's volume; cases that want a fresh volume point io at a local
    // one instead.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        io.volume = &volume;
    }
    QString qpath(const QString& name) const { return dir.filePath(name); }
    // Gives the name in the local 8-bit file-name encoding, for the helpers that take std::string
    // paths; this matters for the UTF-8 names in FindsFilesByUtf8NameAndEitherCase.
    std::string path(const QString& name) const { return QFile::encodeName(qpath(name)).toStdString(); }

    void write_pair(const QString& dat, SyntheticKind kind, int w, int h, int d, int channels, float scale = 1.0f)
    {
        ASSERT_TRUE(write_raw_pair(path(dat), w, h, d, channels, make_synthetic_data(kind, w, h, d, channels), scale));
    }
};

// Where the data of a file lands in its grid: centred, the odd voxel high.
TEST_F(VolIOTest, DataIsCentredInTheRoundedGrid)
{
    // A side rounds up to a power of two, at least 32; 600 is kept as is. The offset is (grid -
    // data) / 2, rounded down, so an odd leftover puts the extra voxel after the data. Examples:
    // 100 in 128 gives 14; 33 in 64 gives 15, with 16 after; 31 in 32 gives 0; 1 in 32 gives 15.
    struct Case {
        int w, h, d;
        int tw, th, td;
        int xoff, yoff, zoff;
    } cases[] = {
        {100, 60, 40, 128, 64, 64, 14, 2, 12},
        {33, 31, 1, 64, 32, 32, 15, 0, 15},
        {600, 3, 2, 600, 32, 32, 0, 14, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d);
        write_pair("c.dat", SyntheticKind::Coordinate, c.w, c.h, c.d, 1);
        Volume v;
        io.volume = &v;
        ASSERT_TRUE(io.load_RAW(qpath("c.dat"), CHANNEL_RGBA));
        EXPECT_EQ(v.width, c.w); EXPECT_EQ(v.height, c.h); EXPECT_EQ(v.depth, c.d);
        ASSERT_EQ(v.texwidth, c.tw); ASSERT_EQ(v.texheight, c.th); ASSERT_EQ(v.texdepth, c.td);
        EXPECT_EQ(v.file_name, qpath("c.dat"));
        EXPECT_FLOAT_EQ(io.scale, 1.0f);
        // Counts every wrong voxel, but only the first five get their own failure line, so a
        // misplaced block doesn't flood the output.
        int wrong = 0;
        for (int z = 0; z < c.td; ++z)
            for (int y = 0; y < c.th; ++y)
                for (int x = 0; x < c.tw; ++x) {
                    const int dx = x - c.xoff, dy = y - c.yoff, dz = z - c.zoff;
                    const bool inside = dx >= 0 && dx < c.w && dy >= 0 && dy < c.h && dz >= 0 && dz < c.d;
                    // Inside the data, all four bytes are expected to equal coordinate_code of the
                    // data position, since one byte per voxel in full colour fills every channel;
                    // the padding must be zero in all four.
                    const int e = inside ? coordinate_code(dx, dy, dz) : 0;
                    if (!(voxel(v, x, y, z) == Rgba{e, e, e, e}) && wrong++ < 5)
                        ADD_FAILURE() << "voxel " << x << "," << y << "," << z << " is " << voxel(v, x, y, z);
                }
        EXPECT_EQ(wrong, 0);
    }
}

// One voxel of each channel count in each mode, over an existing grid or none.
TEST_F(VolIOTest, ChannelModesFillTheVoxel)
{
    // Marks a case where the volume has no voxels before the load.
    const Rgba none{-1, -1, -1, -1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int channels;
        std::vector<unsigned char> file;
        Rgba before;   // none: the volume has no voxels yet
        int mode;
        // Modes 1 to 5 here are red, green, blue, full colour and grey, going by the case names.
        // Red clears green and blue and sets alpha to the value, even a lower one. Green and blue
        // change only their channel, and alpha becomes the larger of the old alpha and the value.
        // From four-channel data, a single-channel mode takes the file's alpha byte.
        Rgba after;
    } cases[] = {
        {"byte red", 1, {200}, {7, 7, 7, 7}, 1, {200, 0, 0, 200}},
        {"byte green over red", 1, {200}, {200, 0, 0, 200}, 2, {200, 200, 0, 200}},
        {"byte blue over yellow", 1, {10}, {200, 200, 0, 200}, 3, {200, 200, 10, 200}},
        {"byte green raises alpha", 1, {50}, {1, 2, 3, 40}, 2, {1, 50, 3, 50}},
        {"byte blue keeps a higher alpha", 1, {50}, {1, 2, 3, 90}, 3, {1, 2, 50, 90}},
        {"byte full colour", 1, {50}, {1, 2, 3, 4}, 4, {50, 50, 50, 50}},
        {"byte grey stores nothing", 1, {50}, {1, 2, 3, 4}, 5, {1, 2, 3, 4}},
        {"byte unknown mode stores nothing", 1, {50}, {1, 2, 3, 4}, 9, {1, 2, 3, 4}},
        {"byte green on no volume", 1, {50}, none, 2, {0, 50, 0, 50}},
        {"byte grey on no volume", 1, {50}, none, 5, {0, 0, 0, 0}},
        {"rgba full colour", 4, {1, 2, 3, 4}, {9, 9, 9, 9}, 4, {1, 2, 3, 4}},
        {"rgba red takes alpha", 4, {1, 2, 3, 4}, {9, 9, 9, 9}, 1, {4, 0, 0, 4}},
        {"rgba green takes alpha", 4, {1, 2, 3, 4}, {9, 9, 9, 1}, 2, {9, 4, 9, 4}},
        {"rgba blue takes alpha", 4, {1, 2, 3, 4}, {9, 9, 9, 1}, 3, {9, 9, 4, 4}},
        {"rgba blue keeps a higher alpha", 4, {1, 2, 3, 4}, {9, 9, 9, 90}, 3, {9, 9, 4, 90}},
        {"rgba grey stores nothing", 4, {1, 2, 3, 4}, {9, 9, 9, 9}, 5, {9, 9, 9, 9}},
        {"rgba unknown mode stores nothing", 4, {1, 2, 3, 4}, {9, 9, 9, 9}, 0, {9, 9, 9, 9}},
        {"float 1", 6, float_bytes(1.0f), none, 4, {255, 255, 255, 255}},
        {"float 0.5", 6, float_bytes(0.5f), none, 4, {128, 128, 128, 128}},
        {"float 0", 6, float_bytes(0.0f), none, 4, {0, 0, 0, 0}},
        {"float 1.5 wraps", 6, float_bytes(1.5f), none, 4, {127, 127, 127, 127}},
        {"float -0.5 wraps", 6, float_bytes(-0.5f), none, 4, {129, 129, 129, 129}},
        {"float NaN", 6, float_bytes(nan), {5, 5, 5, 5}, 4, {0, 0, 0, 0}},
        {"float infinity", 6, float_bytes(inf), {5, 5, 5, 5}, 4, {0, 0, 0, 0}},
        {"float -infinity", 6, float_bytes(-inf), {5, 5, 5, 5}, 4, {0, 0, 0, 0}},
        {"float red", 6, float_bytes(0.5f), {5, 5, 5, 5}, 1, {128, 0, 0, 128}},
        {"float green", 6, float_bytes(0.5f), {5, 5, 5, 5}, 2, {5, 128, 5, 128}},
        {"float blue wraps", 6, float_bytes(1.5f), {5, 5, 5, 200}, 3, {5, 5, 127, 200}},
        {"float grey stores nothing", 6, float_bytes(0.5f), {5, 5, 5, 5}, 5, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_raw_pair(path("m.dat"), 1, 1, 1, c.channels, c.file));
        Volume v;
        if (!(c.before == none)) {
            // An existing 32^3 block for the overlay cases: 1x1x1 data lands at 15 on each axis,
            // (32 - 1) / 2, and the 9s at the origin show whether the block was kept or replaced.
            v.texwidth = v.texheight = v.texdepth = 32;
            ASSERT_TRUE(v.allocate_zeroed());
            set_voxel(v, 15, 15, 15, c.before);
            set_voxel(v, 0, 0, 0, {9, 9, 9, 9});
        }
        io.volume = &v;
        ASSERT_TRUE(io.load_RAW(qpath("m.dat"), c.mode));
        // One voxel of data fits the existing 32 grid, so no case may resize it.
        ASSERT_EQ(v.texwidth, 32);
        EXPECT_EQ(voxel(v, 15, 15, 15), c.after);
        // A new block is zero outside the data; an overlay keeps the rest.
        const bool overlay = !(c.before == none) && (c.mode == 0 || c.mode == 2 || c.mode == 3 || c.mode == 5 || c.mode == 9);
        EXPECT_EQ(voxel(v, 0, 0, 0), (overlay ? Rgba{9, 9, 9, 9} : Rgba{0, 0, 0, 0}));
    }
}

// Whole rows of floats are converted several at a time: every value must
// give the byte the one-voxel rule gives (the low byte of f * 255 + 0.5
// truncated toward zero; 0 for NaN and infinities), also beside values the
// fast path cannot take.
TEST_F(VolIOTest, FloatRowsConvertAsEachValueAlone)
{
    // Values around the fast path's limits, placed among ordinary ones: signed zero, tiny and huge
    // magnitudes, NaN and both infinities, and values above 1 that wrap.
    const float specials[] = {0.0f,   1.0f,  0.5f,    1.5f,  -0.5f,        -0.0f,     0.998f, 2.0f / 255,
                              1e-30f, 17.3f, -17.3f,  8.4e6f, 8421504.0f, 1e10f,    -1e10f, 1e30f,
                              std::numeric_limits<float>::quiet_NaN(),    std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),    0.25f, 0.75f, 3.0f / 255};
    const int n = int(sizeof specials / sizeof specials[0]);
    const int w = 45, h = 3;   // rows of 45: several at a time and a tail
    // Works in double so f * 255 + 0.5 isn't rounded in float. fmod of the truncated value, plus
    // 256 when negative, gives the low byte as two's complement would: -127 becomes 129.
    auto rule = [](float f) {
        const double d = double(f) * 255.0 + 0.5;
        if (!std::isfinite(d))
            return 0;
        double m = std::fmod(std::trunc(d), 256.0);
        return int(m < 0 ? m + 256.0 : m);
    };
    // A special value every 7th leaves no run of eight ordinary ones, every
    // 19th leaves runs the widest fast path takes whole.
    for (const int every : {7, 19}) {
        SCOPED_TRACE(every);
        std::vector<unsigned char> file;
        std::vector<float> values;
        for (int i = 0; i < w * h; ++i) {
            // Runs of ordinary values, broken now and then by a special one.
            const float f = i % every == 3 ? specials[(i / every) % n] : float((i * 37) % 300) / 256.0f;
            values.push_back(f);
            const auto b = float_bytes(f);
            file.insert(file.end(), b.begin(), b.end());
        }
        ASSERT_TRUE(write_raw_pair(path("f.dat"), w, h, 1, 6, file));
        Volume v;
        io.volume = &v;
        ASSERT_TRUE(io.load_RAW(qpath("f.dat"), CHANNEL_RGBA));
        // The same centring as DataIsCentredInTheRoundedGrid: 45 in a grid of 64 gives x0 9, 3 in
        // 32 gives y0 14, and a depth of 1 gives z0 15.
        const int x0 = (v.texwidth - w) / 2, y0 = (v.texheight - h) / 2, z0 = (v.texdepth - 1) / 2;
        for (int i = 0; i < w * h; ++i) {
            const int e = rule(values[i]);
            EXPECT_EQ(voxel(v, x0 + i % w, y0 + i / w, z0), (Rgba{e, e, e, e})) << "value " << values[i];
        }
    }
}

TEST_F(VolIOTest, SaveThenLoadIsByteIdentical)
{
    for (int channels : {1, 4, 6}) {
        SCOPED_TRACE(channels);
        // The source is 100x60x40 with scale 0.25 and 1, 4 or 6 channels; loaded in full colour it
        // always holds four bytes a voxel in a 128x64x64 grid.
        write_pair("src.dat", SyntheticKind::Coordinate, 100, 60, 40, channels, 0.25f);
        ASSERT_TRUE(io.load_RAW(qpath("src.dat"), CHANNEL_RGBA));
        EXPECT_FLOAT_EQ(io.scale, 0.25f);
        ASSERT_TRUE(io.save_RAW(qpath("out")));

        // The save writes the whole grid, not the data size, as four UCHAR channels with the
        // scale, and the data file is the block in memory order. A reload therefore reports a
        // width of 128, and its bytes match the saved block exactly.
        EXPECT_EQ(read_all(qpath("out.dat")), "Resolution: 128 64 64\nChannels: 4\nFormat: UCHAR\nScale: 0.25\n\n");
        const std::string data = read_all(qpath("out.raw"));
        ASSERT_EQ(data.size(), std::size_t(128) * 64 * 64 * 4);
        EXPECT_EQ(std::memcmp(data.data(), volume.voxels, data.size()), 0);

        Volume back;
        VolIO io2;
        io2.volume = &back;
        ASSERT_TRUE(io2.load_RAW(qpath("out.dat"), CHANNEL_RGBA));
        EXPECT_EQ(back.width, 128); EXPECT_EQ(back.height, 64); EXPECT_EQ(back.depth, 64);
        EXPECT_FLOAT_EQ(io2.scale, 0.25f);
        ASSERT_EQ(back.byte_count(), volume.byte_count());
        EXPECT_EQ(std::memcmp(back.voxels, volume.voxels, back.byte_count()), 0);
    }
}

TEST_F(VolIOTest, SaveNamesTheHeaderAndDataFiles)
{
    write_pair("src.dat", SyntheticKind::Gradient, 5, 5, 5, 1);
    ASSERT_TRUE(io.load_RAW(qpath("src.dat"), CHANNEL_RGBA));
    struct Case {
        const char* given;
        const char* header;
        const char* data;
    } cases[] = {
        {"out", "out.dat", "out.raw"},
        {"out.dat", "out.dat", "out.raw"},
        {"a.xyz", "a.xyz", "a.raw"},
        {"b.raw", "b.dat", "b.raw"},     // never the header over the data
        {"c.RAW", "c.dat", "c.raw"},
        {"ab", "ab.dat", "ab.raw"},
        {"p.q", "p.q.dat", "p.q.raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Each case saves into its own temporary folder, so entryList shows exactly the two files
        // that one save made.
        QTemporaryDir sub;
        ASSERT_TRUE(sub.isValid());
        // The cases expect that a given .dat name or another extension names the header, and that
        // .raw in either case is replaced by .dat. "p.q" is treated like a name without an
        // extension.
        ASSERT_TRUE(io.save_RAW(sub.filePath(c.given)));
        QStringList expected{c.header, c.data};
        expected.sort();
        const QStringList written = QDir(sub.path()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written, expected) << written.join(" ").toStdString();
        // The 5^3 source sits in a 32^3 grid, so the header starts with the grid's resolution and
        // the data file holds 32 * 32 * 32 * 4 bytes.
        EXPECT_EQ(read_all(sub.filePath(c.header)).substr(0, 22), "Resolution: 32 32 32\nC");
        EXPECT_EQ(QFileInfo(sub.filePath(c.data)).size(), 32 * 32 * 32 * 4);
    }
}

TEST_F(VolIOTest, SaveWithoutAVolumeWritesNothing)
{
    // With no voxels the save fails; an allocated block whose texdepth was never set by a load
    // fails too, and neither save leaves a file.
    EXPECT_FALSE(io.save_RAW(qpath("none")));   // no voxels
    volume.texwidth = volume.texheight = 4;     // a grid never loaded
    ASSERT_TRUE(volume.allocate_zeroed());
    EXPECT_FALSE(io.save_RAW(qpath("flat")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A save that fails reports it and leaves the previous pair as it was.
TEST_F(VolIOTest, FailedSaveKeepsThePreviousPair)
{
    write_pair("src.dat", SyntheticKind::Noise, 8, 8, 8, 4, 3.0f);
    ASSERT_TRUE(io.load_RAW(qpath("src.dat"), CHANNEL_RGBA));
    ASSERT_TRUE(io.save_RAW(qpath("keep.dat")));
    const std::string header = read_all(qpath("keep.dat"));
    const std::string data = read_all(qpath("keep.raw"));

    // The first voxel byte and the scale are changed, so a pair written by a failed save would
    // differ from the one kept.
    volume.voxels[0] ^= 0xff;
    io.scale = 7.0f;
    // The data file's place is taken by a directory: the header must survive.
    ASSERT_TRUE(QFile::remove(qpath("keep.raw")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("keep.raw"));
    EXPECT_FALSE(io.save_RAW(qpath("keep.dat")));
    EXPECT_EQ(read_all(qpath("keep.dat")), header);

    // The header's place is taken by a directory: the data must survive.
    ASSERT_TRUE(QDir(dir.path()).rmdir("keep.raw"));
    // keep.raw is put back from the saved bytes; a folder at keep.dat now blocks the header, and
    // the data file must stay as it was.
    ASSERT_TRUE(write_file(path("keep.raw"), data));
    ASSERT_TRUE(QFile::remove(qpath("keep.dat")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("keep.dat"));
    EXPECT_FALSE(io.save_RAW(qpath("keep.dat")));
    EXPECT_EQ(read_all(qpath("keep.raw")), data);

    EXPECT_FALSE(io.save_RAW(qpath("no/such/dir/x.dat")));

    // A save over an existing pair leaves no file aside.
    ASSERT_TRUE(QDir(dir.path()).rmdir("keep.dat"));
    // Two successful saves in a row over an existing pair leave only the two pairs' four names: no
    // temporary or backup file remains beside them.
    ASSERT_TRUE(io.save_RAW(qpath("keep.dat")));
    ASSERT_TRUE(io.save_RAW(qpath("keep.dat")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"keep.dat", "keep.raw", "src.dat", "src.raw"}));
}

// The header cannot be written out: a 2 x 2 x 2 volume's 32 data bytes fit
// under the file-size limit, its header of some 50 bytes does not. The save
// fails (it once committed a cut header over the old one and reported
// success) and the old pair is whole, byte for byte, with nothing beside it.
// The header's rename failing after the data's is in savefile_commit_test.
TEST_F(VolIOTest, AHeaderThatCannotBeWrittenKeepsTheOldPairWhole)
{
    // A 2x2x2 grid gives 2 * 2 * 2 * 4 = 32 data bytes, under the 40-byte limit, while the header,
    // checked to be over 40 bytes, is not.
    volume.texwidth = volume.texheight = volume.texdepth = 2;
    volume.width = volume.height = volume.depth = 2;
    ASSERT_TRUE(volume.allocate_zeroed());
    for (std::size_t i = 0; i < volume.byte_count(); ++i)
        volume.voxels[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(io.save_RAW(qpath("pair.dat")));
    const std::string header = read_all(qpath("pair.dat"));
    const std::string data = read_all(qpath("pair.raw"));
    ASSERT_EQ(data.size(), 32u);
    ASSERT_GT(header.size(), 40u);

    // Every new byte is 255 - i against the old i, and the scale changes too, so any new byte or
    // header line that got through would show.
    for (std::size_t i = 0; i < volume.byte_count(); ++i)
        volume.voxels[i] = static_cast<unsigned char>(255 - i);
    io.scale = 7.0f;
    {
        // The limit applies only inside this block, so the reads after it see the files whole.
        FileSizeLimit limit(40);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(io.save_RAW(qpath("pair.dat")));
    }
    EXPECT_EQ(read_all(qpath("pair.dat")), header);
    EXPECT_EQ(read_all(qpath("pair.raw")), data);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"pair.dat", "pair.raw"}));
}

// Every failed load returns false and leaves the volume and the scale alone.
TEST_F(VolIOTest, MalformedFilesLeaveTheVolumeUnchanged)
{
    enum Data { NONE, EXACT, SHORT, EMPTY, DIRECTORY, TINY };
    // header_size 0 means the header is measured with strlen; the binary header gives its length
    // because it holds NUL bytes. channels_bytes is the bytes per voxel for the EXACT and SHORT
    // sizes: 1, 3, or 4 for both RGBA and float data.
    struct Case {
        const char* name;
        const char* header;   // nullptr: no header file; "/": a directory
        std::size_t header_size; // 0: strlen
        Data data;
        int channels_bytes;   // bytes a voxel for EXACT and SHORT data
        const char* reason;   // why it fails; %1 is the pair's base name
        int mode = CHANNEL_RGBA;
        int limit = 2048;
    } cases[] = {
        {"no header", nullptr, 0, EXACT, 1, "%1.dat does not exist"},
        {"header is a directory", "/", 0, EXACT, 1, "%1.dat is a folder, not a .dat header"},
        {"empty header", "", 0, EXACT, 1, "%1.dat is empty"},
        {"binary header", "R\0\xff\x80\nC\x01\x02\nS\xfe\n\0\0\0\n", 16, EXACT, 1,
          "%1.dat has no \"Resolution:\" line of three non-zero sizes"},
        {"incomplete resolution", "Resolution: 4 4\n", 0, EXACT, 1,
          "%1.dat has no \"Resolution:\" line of three non-zero sizes"},
        {"resolution without a line break", "Resolution: 4 4 4", 0, EXACT, 1,
          "%1.dat has no \"Resolution:\" line of three non-zero sizes"},
        {"zero side", "Resolution: 0 4 4\n", 0, EXACT, 1,
          "%1.dat has no \"Resolution:\" line of three non-zero sizes"},
        {"negative side", "Resolution: 4 -4 4\n", 0, EXACT, 1, "RAW resolution 4 -4 4 in %1.dat is outside 1..2048"},
        {"side above the limit", "Resolution: 4 4 3000\n", 0, TINY, 1,
          "RAW resolution 4 4 3000 in %1.dat is outside 1..2048"},
        {"side above a hooked limit", "Resolution: 600 1 1\n", 0, EXACT, 1,
          "RAW resolution 600 1 1 in %1.dat is outside 1..512", CHANNEL_RGBA, 512},
        {"overflowing side", "Resolution: 99999999999999999999 4 4\n", 0, TINY, 1,
          "RAW resolution 99999999999999999999 4 4 in %1.dat is outside 1..2048"},
        {"three channels", "Resolution: 4 4 4\nChannels: 3\n", 0, EXACT, 3,
          "RAW header %1.dat gives 3 channels; 1, 4 or 6 are read"},
        {"zero channels", "Resolution: 4 4 4\nChannels: 0\n", 0, EXACT, 1,
          "RAW header %1.dat gives 0 channels; 1, 4 or 6 are read"},
        {"no data file", "Resolution: 4 4 4\n", 0, NONE, 1, "%1.raw does not exist"},
        {"empty data file", "Resolution: 4 4 4\n", 0, EMPTY, 1, "%1.raw holds 0 bytes; the header needs 64"},
        {"byte data one short", "Resolution: 4 4 4\n", 0, SHORT, 1, "%1.raw holds 63 bytes; the header needs 64"},
        {"rgba data one short", "Resolution: 4 4 4\nChannels: 4\n", 0, SHORT, 4,
          "%1.raw holds 255 bytes; the header needs 256"},
        {"float data one short", "Resolution: 4 4 4\nChannels: 6\n", 0, SHORT, 4,
          "%1.raw holds 255 bytes; the header needs 256"},
        {"data file is a directory", "Resolution: 4 4 4\n", 0, DIRECTORY, 1, "%1.raw is a folder, not a data file"},
        {"huge grid, tiny data", "Resolution: 2048 2048 2048\n", 0, TINY, 1,
          "%1.raw holds 10 bytes; the header needs 8589934592"},
        {"overlay of another grid", "Resolution: 40 40 40\n", 0, EXACT, 1,
          "a 64x64x64 grid cannot be laid over the 32x32x32 volume", CHANNEL_GREEN},
    };

    // A good four-channel load with scale 2.5 is the state every failed load must leave untouched;
    // its file_type is set by hand before the copy.
    write_pair("good.dat", SyntheticKind::Coordinate, 4, 4, 4, 4, 2.5f);
    ASSERT_TRUE(io.load_RAW(qpath("good.dat"), CHANNEL_RGBA));
    volume.file_type = VOLUME_RAW;
    const Volume before = volume;

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.warnings.clear();
        hooks.texture_limit = c.limit;
        // Each case gets its own base name, bad0, bad1 and so on, so files left by one case can't
        // satisfy the next.
        const QString base = QString("bad%1").arg(n++);
        const QString dat = qpath(base + ".dat");
        if (c.header && std::string(c.header) == "/") {
            ASSERT_TRUE(QDir(dir.path()).mkdir(base + ".dat"));
        } else if (c.header) {
            ASSERT_TRUE(write_file(path(base + ".dat"),
                                   std::string(c.header, c.header_size ? c.header_size : std::strlen(c.header))));
        }
        // The header is parsed here only to size the data file. With no header, or a folder in its
        // place, h keeps its defaults, and the max(..., 1) terms keep the count positive for zero
        // or negative sides.
        RawHeader h;
        if (c.header && std::string(c.header) != "/") {
            h.read(path(base + ".dat"));
        }
        const std::size_t exact = std::size_t(std::max(h.resx, 1)) * std::max(h.resy, 1) * std::max(h.resz, 1)
                                  * c.channels_bytes;
        switch (c.data) {
        case NONE: break;
        case EXACT: ASSERT_TRUE(write_file(path(base + ".raw"), std::string(exact, '\x40'))); break;
        case SHORT: ASSERT_TRUE(write_file(path(base + ".raw"), std::string(exact - 1, '\x40'))); break;
        case EMPTY: ASSERT_TRUE(write_file(path(base + ".raw"), std::string())); break;
        case DIRECTORY: ASSERT_TRUE(QDir(dir.path()).mkdir(base + ".raw")); break;
        case TINY: ASSERT_TRUE(write_file(path(base + ".raw"), std::string(10, '\x40'))); break;
        }

        EXPECT_FALSE(io.load_RAW(dat, c.mode));
        EXPECT_EQ(io.last_error, QString(c.reason).arg(base));
        expect_same_volume(volume, before);
        EXPECT_FLOAT_EQ(io.scale, 2.5f);
        // Only the missing data file raises a warning through the hooks, with the same reason
        // after "No volume loaded."; the other refusals report through last_error alone.
        if (c.data == NONE) {
            ASSERT_EQ(hooks.warnings.size(), 1u);
            EXPECT_EQ(hooks.warnings[0].first, "WARNING");
            EXPECT_EQ(hooks.warnings[0].second, "No volume loaded. \n" + io.last_error);
        } else {
            EXPECT_TRUE(hooks.warnings.empty());
        }
    }

    // The data file named in place of its header; a good load clears the reason.
    EXPECT_FALSE(io.load_RAW(qpath("good.raw"), CHANNEL_RGBA));
    EXPECT_EQ(io.last_error, "good.raw is a data file, not a .dat header");
    EXPECT_TRUE(io.load_RAW(qpath("good.dat"), CHANNEL_RGBA));
    EXPECT_TRUE(io.last_error.isEmpty());
}

// A refusal shows each number as the header writes it: the values are
// clamped to int for the check, and the clamped value is not in the file.
TEST_F(VolIOTest, RefusalsShowTheHeaderNumbersAsWritten)
{
    const struct Case {
        const char* header;
        const char* reason;
    } cases[] = {
        {"Resolution: 4294967296 1 1\n", "RAW resolution 4294967296 1 1 in h.dat is outside 1..2048"},
        {"Resolution: 1 123456789012345678901234567890 1\n",
         "RAW resolution 1 123456789012345678901234567890 1 in h.dat is outside 1..2048"},
        {"Resolution: 1 1 -9223372036854775809\n", "RAW resolution 1 1 -9223372036854775809 in h.dat is outside 1..2048"},
        {"Resolution:\t0x1000 +7 010\n", "RAW resolution 0x1000 +7 010 in h.dat is outside 1..2048"},
        {"Resolution: 2147483647 1 1\n", "RAW resolution 2147483647 1 1 in h.dat is outside 1..2048"},
        {"Resolution: 4 1 3000\nResolution: 5\n", "RAW resolution 5 1 3000 in h.dat is outside 1..2048"},
        {"Resolution: 4 4 4\nChannels: 4294967296\n", "RAW header h.dat gives 4294967296 channels; 1, 4 or 6 are read"},
        {"Resolution: 4 4 4\nChannels: -4294967296\n", "RAW header h.dat gives -4294967296 channels; 1, 4 or 6 are read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        ASSERT_TRUE(write_file(path("h.dat"), c.header));
        ASSERT_TRUE(write_file(path("h.raw"), std::string(64, '\x40')));
        EXPECT_FALSE(io.load_RAW(qpath("h.dat"), CHANNEL_RGBA));
        EXPECT_EQ(io.last_error, c.reason);
    }
}

TEST_F(VolIOTest, CancelKeepsTheSlicesReadSoFar)
{
    // 10^3 data in a 32^3 grid sits at (32 - 10) / 2 = 11 on each axis; with cancel_after 3, only
    // z 11, 12 and 13 get alpha 255.
    ASSERT_TRUE(write_raw_pair(path("c.dat"), 10, 10, 10, 1, std::vector<unsigned char>(1000, 255)));
    hooks.cancel_after = 3;
    EXPECT_TRUE(io.load_RAW(qpath("c.dat"), CHANNEL_RGBA));
    // The load opens one progress dialog with this title and a maximum of 10, one step per data
    // slice.
    ASSERT_EQ(hooks.progress_opened.size(), 1u);
    EXPECT_EQ(hooks.progress_opened[0].first, "Loading RAW Volume...");
    EXPECT_EQ(hooks.progress_opened[0].second, 10);
    ASSERT_EQ(volume.texdepth, 32);
    for (int z = 11; z < 21; ++z)   // the data's slices sit at z 11..20
        EXPECT_EQ(voxel(volume, 15, 15, z).a, z < 14 ? 255 : 0) << "slice " << z;
}

// Blocks of 8 MB and more are kept for the next volume of that size: a
// load into one that held another volume still leaves zeros in the padding,
// in the slices a cancel left unread, and in the channels a mode does not
// write.
TEST_F(VolIOTest, LoadIntoAReusedBlockZeroesWhatItDidNotWrite)
{
    // full.dat fills a 128^3 grid with 255s. part.dat, 100^3 of 200, also rounds to 128 and sits
    // at (128 - 100) / 2 = 14, so any 255 left in padding, unread slices or unwritten channels
    // would show.
    ASSERT_TRUE(write_raw_pair(path("full.dat"), 128, 128, 128, 1, std::vector<unsigned char>(128 * 128 * 128, 255)));
    ASSERT_TRUE(write_raw_pair(path("part.dat"), 100, 100, 100, 1, std::vector<unsigned char>(100 * 100 * 100, 200)));
    const struct {
        const char* what;
        int mode;
        int cancel_after;   // -1: read whole
        Rgba inside;        // a voxel of the slices read
    } rows[] = {
        {"full colour, cancelled after 3 slices", CHANNEL_RGBA, 3, {200, 200, 200, 200}},
        {"red, cancelled after 3 slices", CHANNEL_RED, 3, {200, 0, 0, 200}},
        {"green into an empty volume", CHANNEL_GREEN, -1, {0, 200, 0, 200}},
        {"blue into an empty volume, cancelled after 3 slices", CHANNEL_BLUE, 3, {0, 0, 200, 200}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Two full loads followed by release leave a 128^3 block from the earlier volume in place
        // for the next load; the cancel is switched off for these, and set per row only for
        // part.dat.
        hooks.cancel_after = -1;
        ASSERT_TRUE(io.load_RAW(qpath("full.dat"), CHANNEL_RGBA));
        ASSERT_TRUE(io.load_RAW(qpath("full.dat"), CHANNEL_RGBA));   // gives the first block back
        volume.release();   // the working block is kept in its place: a load in any mode takes it
        hooks.cancel_after = row.cancel_after;
        ASSERT_TRUE(io.load_RAW(qpath("part.dat"), row.mode));
        ASSERT_EQ(volume.texdepth, 128);
        // 14 + 100 = 114 when read whole; with a cancel after 3 slices only z 14, 15 and 16 hold
        // data.
        const int read_to = row.cancel_after < 0 ? 114 : 14 + row.cancel_after;
        for (int z = 0; z < 128; ++z) {   // the data's slices sit at z 14..113
            const bool read = z >= 14 && z < read_to;
            EXPECT_EQ(voxel(volume, 64, 64, z), (read ? row.inside : Rgba{0, 0, 0, 0})) << "slice " << z;
            // x = 2 lies in the padding (below 14) on every slice, so it checks that the old 255s
            // were cleared there.
            EXPECT_EQ(voxel(volume, 2, 64, z), (Rgba{0, 0, 0, 0})) << "slice " << z;
        }
    }
}

TEST_F(VolIOTest, FindsFilesByUtf8NameAndEitherCase)
{
    struct Case {
        const char* header;
        const char* data;
    } cases[] = {
        {"vol\u00fcme \u00f1\u4f53.dat", "vol\u00fcme \u00f1\u4f53.raw"},
        {"upper.DAT", "upper.RAW"},
        {"mixed.dat", "mixed.RAW"},
        {"other.DAT", "other.raw"},
    };
    // 27 bytes of 77 fill 3^3 data; at offset (32 - 3) / 2 = 14, voxel 15 is the middle data
    // voxel.
    const std::vector<unsigned char> data(27, 77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const QString header = QString::fromUtf8(c.header), raw = QString::fromUtf8(c.data);
        ASSERT_TRUE(write_file(path(header), raw_header_text(3, 3, 3, 1)));
        ASSERT_TRUE(write_file(path(raw), data));
        Volume v;
        VolIO reader;
        reader.volume = &v;
        ASSERT_TRUE(reader.load_RAW(qpath(header), CHANNEL_RGBA));
        EXPECT_EQ(voxel(v, 15, 15, 15).r, 77);
        // The first case's volume, loaded from a UTF-8 name, becomes the fixture's volume so the
        // save below has voxels to write under a UTF-8 name too.
        if (&c == &cases[0])
            volume = v;
    }
    const QString saved = QString::fromUtf8("s\u00e4ved.dat");
    ASSERT_TRUE(io.save_RAW(qpath(saved)));
    // The data file's name is built from the header's and keeps the non-ASCII letter.
    EXPECT_TRUE(QFile::exists(qpath(QString::fromUtf8("s\u00e4ved.raw"))));
}

TEST_F(VolIOTest, ReloadReadsTheFileAgainInFullColour)
{
    write_pair("r.dat", SyntheticKind::Coordinate, 4, 4, 4, 4);
    ASSERT_TRUE(io.load_RAW(qpath("r.dat"), CHANNEL_RED));
    const Volume red = volume;
    // With file_type VOLUME_NONE, reload leaves the red-mode volume as it was.
    volume.file_type = VOLUME_NONE;
    io.reload();
    expect_same_volume(volume, red);   // no file type: nothing happens
    volume.file_type = VOLUME_RAW;
    io.reload();
    // With VOLUME_RAW, reload reads the file in full colour: 4^3 data at offset 14 puts data voxel
    // (1, 0, 0) at (15, 14, 14), now with all four file bytes rather than the single byte red mode
    // stored.
    EXPECT_EQ(voxel(volume, 15, 14, 14), (Rgba{1, 0, 0, coordinate_code(1, 0, 0)}));
}

TEST(VolIOSizes, FitSideRoundsUpAndClampsToTheLimit)
{
    struct Case {
        int side, limit, fitted;
    } cases[] = {
        {-5, 2048, 32}, {0, 2048, 32}, {1, 2048, 32}, {32, 2048, 32}, {33, 2048, 64}, {64, 2048, 64},
        {65, 2048, 128}, {200, 2048, 256}, {257, 2048, 512}, {512, 2048, 512}, {600, 2048, 600},
        {600, 512, 512}, {3000, 2048, 2048},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolIO::fit_side(c.side, c.limit), c.fitted) << c.side << " limit " << c.limit;

    CoreHookCapture hooks;
    hooks.texture_limit = 512;
    Volume v;
    v.texwidth = 600; v.texheight = 33; v.texdepth = 1;
    VolIO io;
    io.volume = &v;
    // fit_texture_size applies fit_side to each side with the hooked limit 512: 600 becomes 512,
    // 33 becomes 64 and 1 becomes 32.
    io.fit_texture_size();
    EXPECT_EQ(v.texwidth, 512); EXPECT_EQ(v.texheight, 64); EXPECT_EQ(v.texdepth, 32);
}

TEST(VolIOSizes, FloorPowerOfTwo)
{
    // Gives the largest power of two not above n, 0 for 0; the largest int gives 2^30, so the
    // result never overflows.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000, 512}, {1024, 1024}, {2147483647, 1073741824}};
    for (const auto& c : cases)
        EXPECT_EQ(floor_power_of_two(c[0]), c[1]) << c[0];
}

} // namespace
