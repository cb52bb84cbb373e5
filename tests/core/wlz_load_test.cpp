/*
 * Checks that Woolz objects load into the working volume through VolIO, and that the alpha channel
 * saves back out as one. The WlzLoad fixture owns a temporary directory, a Volume and a VolIO
 * pointed at that volume. Each test builds file bytes with WlzWriter, writes them with write(),
 * calls load_WLZ and reads voxels back with at(). Successful loads here yield a 256-cube grid,
 * with the object centred at offset (256 - side) / 2 on each axis and scaled down when a side
 * exceeds 256. Several tests capture stdout to match the loader's printed lines.
 */
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "VolIO.h"
#include "WlzGreyValue.h"
#include "WlzReadObj.h"
#include "WlzTransform.h"
#include "WlzWriter.h"

namespace {

// Channels are ints so expected values compare directly and gtest prints them as numbers, not
// characters.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const Rgba& v)
{
    return os << "(" << v.r << ", " << v.g << ", " << v.b << ", " << v.a << ")";
}

class WlzLoad : public testing::Test {
protected:
    QTemporaryDir dir;
    Volume vol;
    VolIO io;

    // Every load writes into the fixture's vol and at() reads from it, so state carries over
    // between loads within one test.
    WlzLoad() { io.volume = &vol; }

    // EXPECT rather than ASSERT, since gtest's ASSERT works only in void functions; a failed save
    // still hands back the path.
    QString write(const WlzWriter& w, const QString& name = "v.wlz")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(w.save(path));
        return path;
    }

    Rgba at(int x, int y, int z) const
    {
        const unsigned char* p = vol.voxels + vol.index64(x, y, z) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Loads a single voxel of the given grey type and value; it lands in the
    // middle of the grid at (127, 127, 127).
    Rgba load_one(int grey, int packing, double v, int mode = CHANNEL_RGBA)
    {
        WlzWriter w;
        w.object_3d(0, 0, 0, 1, 1, 1, grey, packing, [v](int, int, int) { return v; });
        EXPECT_TRUE(io.load_WLZ(write(w), mode));
        // In integer division (256 - 1) / 2 is 127 on every axis.
        return at(127, 127, 127);
    }
};

// Values spread over 0..255, many below 50, so the cut to 0 is exercised.
double ramp(int x, int y, int z)
{
    return (x * 7 + y * 3 + z * 11) % 256;
}

TEST_F(WlzLoad, SmallObjectKeepsItsSizeAndIsCentred)
{
    WlzWriter w;
    w.object_3d(0, 0, 0, 100, 200, 50, WLZ_GREY_UBYTE, 3, ramp);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(io.load_WLZ(write(w), CHANNEL_RGBA));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WLZ size: 100 , 200 , 50 \n"), std::string::npos);
    EXPECT_NE(out.find("WLZ Scale factor: 1.000000\n"), std::string::npos);
    EXPECT_EQ(out.find("ERROR"), std::string::npos);

    EXPECT_EQ(io.scale, 1.0f);
    EXPECT_EQ(vol.width, 100);
    EXPECT_EQ(vol.height, 200);
    EXPECT_EQ(vol.depth, 50);
    EXPECT_EQ(vol.texwidth, 256);
    EXPECT_EQ(vol.texheight, 256);
    EXPECT_EQ(vol.texdepth, 256);
    EXPECT_EQ(vol.file_name, dir.filePath("v.wlz"));
    // Offsets 78, 28, 103; values below 50 become 0.
    for (int z = 0; z < 50; z += 7)
        for (int y = 0; y < 200; y += 13)
            for (int x = 0; x < 100; x += 9) {
                // The offsets are (256 - 100) / 2 = 78, (256 - 200) / 2 = 28 and (256 - 50) / 2 =
                // 103.
                const int v = int(ramp(x, y, z)) < 50 ? 0 : int(ramp(x, y, z));
                ASSERT_EQ(at(x + 78, y + 28, z + 103), (Rgba{v, v, v, v})) << x << " " << y << " " << z;
            }
    // One voxel before the start in x, and the first voxel past the end on all three axes (78 +
    // 100, 28 + 200, 103 + 50), must stay empty.
    EXPECT_EQ(at(77, 28, 103), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(at(178, 228, 153), (Rgba{0, 0, 0, 0}));
}

// The below-50 cut tests the whole value before the low byte is kept: 300 passes and becomes 300 -
// 256 = 44 even though 44 < 50, and 1000.5 becomes 1000 mod 256 = 232.
TEST_F(WlzLoad, GreyValuesBecomeBytes)
{
    struct Case {
        const char* name;
        int grey, packing;
        double v;
        int expect;
    };
    const std::vector<Case> cases = {
        {"INT 300 keeps its low byte", WLZ_GREY_INT, 1, 300, 44},
        {"INT 256", WLZ_GREY_INT, 1, 256, 0},
        {"INT below 50", WLZ_GREY_INT, 2, 49, 0},
        {"negative INT", WLZ_GREY_INT, 1, -300, 0},
        {"SHORT 255", WLZ_GREY_SHORT, 2, 255, 255},
        {"UBYTE 50 stays", WLZ_GREY_UBYTE, 3, 50, 50},
        {"FLOAT 49.9", WLZ_GREY_FLOAT, 1, 49.9, 0},
        {"FLOAT 50.9 truncates", WLZ_GREY_FLOAT, 1, 50.9, 50},
        {"DOUBLE 1000.5", WLZ_GREY_DOUBLE, 1, 1000.5, 1000 % 256},
        {"DOUBLE beyond float range", WLZ_GREY_DOUBLE, 1, 1e300, 0},
        {"RGBA has no intensity", WLZ_GREY_RGBA, 1, 0xFFFFFFFF, 0},
    };
    // One plane per case, each plane with its own grey type.
    const int n = int(cases.size());
    WlzWriter w;
    // One 3D object with planes 0 to n - 1, each a single pixel at (0, 0), so each case's grey
    // type fills its own plane.
    w.byte(2).plane_domain_header(1, 0, n - 1, 0, 0, 0, 0);
    for (int p = 0; p < n; ++p)
        w.rect_domain(0, 0, 0, 0);
    w.byte(1).word(0);
    for (const Case& c : cases)
        w.grey_header(c.grey, c.packing).pixel(c.grey, c.packing, c.v);
    w.byte(0);
    ASSERT_TRUE(io.load_WLZ(write(w), CHANNEL_RGBA));
    // With 11 cases the planes start at z = (256 - 11) / 2 = 122; x and y are 127.
    const int oz = (256 - n) / 2;
    for (int p = 0; p < n; ++p) {
        const Case& c = cases[std::size_t(p)];
        EXPECT_EQ(at(127, 127, oz + p), (Rgba{c.expect, c.expect, c.expect, c.expect})) << c.name;
    }
}

// All loads share the fixture's volume, so each expectation depends on the ones before it and
// their order matters.
TEST_F(WlzLoad, ChannelModes)
{
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 80, CHANNEL_RED), (Rgba{80, 0, 0, 80}));
    // Overlays keep the larger alpha.
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 60, CHANNEL_GREEN), (Rgba{80, 60, 0, 80}));
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 120, CHANNEL_GREEN), (Rgba{80, 120, 0, 120}));
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 70, CHANNEL_BLUE), (Rgba{80, 120, 70, 120}));
    // Grey replaces all four bytes, dropping the red 80 and green 120 before it.
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 90, CHANNEL_GREY), (Rgba{90, 90, 90, 90}));
    // Mode 9 names no channel: the load still succeeds and the voxel keeps the grey 90.
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 100, 9), (Rgba{90, 90, 90, 90}));
    // Red and full colour start from a new block.
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 200, CHANNEL_RED), (Rgba{200, 0, 0, 200}));
}

// The volume starts as a 32-cube of 7s; overlaying green on it must give a zeroed 256-cube, so red
// and untouched voxels read 0 rather than 7.
TEST_F(WlzLoad, OverlayOnAnotherGridStartsAfresh)
{
    vol.texwidth = vol.texheight = vol.texdepth = 32;
    ASSERT_TRUE(vol.allocate_zeroed());
    std::memset(vol.voxels, 7, vol.byte_count());
    EXPECT_EQ(load_one(WLZ_GREY_UBYTE, 3, 60, CHANNEL_GREEN), (Rgba{0, 60, 0, 60}));
    EXPECT_EQ(vol.texwidth, 256);
    EXPECT_EQ(at(0, 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST_F(WlzLoad, LongObjectIsScaledAndTheScaleReachesTheRawHeader)
{
    WlzWriter w;
    w.object_3d(0, 0, 0, 512, 4, 2, WLZ_GREY_UBYTE, 3, [](int x, int, int) { return 50 + x % 200; });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(io.load_WLZ(write(w), CHANNEL_RGBA));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WLZ Scale factor: 0.500000\n"), std::string::npos);
    EXPECT_EQ(io.scale, 0.5f);
    EXPECT_EQ(vol.width, 256);
    EXPECT_EQ(vol.height, 2);
    EXPECT_EQ(vol.depth, 1);
    // Each target voxel takes the source voxel nearest its centre: 2i + 1.
    for (int i : {0, 1, 99, 255}) {
        // Target i = 99 reads x = 199, value 50 + 199 = 249; i = 255 reads x = 511, value 50 + 511
        // % 200 = 161. Height 4 and depth 2 halve to 2 and 1, both centred at 127.
        const int v = 50 + (2 * i + 1) % 200;
        EXPECT_EQ(at(i, 127, 127), (Rgba{v, v, v, v})) << i;
    }

    // The header goes to the given name plus .dat, and the load's scale must appear in it.
    ASSERT_TRUE(io.save_RAW(dir.filePath("out")));
    QFile header(dir.filePath("out.dat"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    EXPECT_NE(header.readAll().indexOf("Scale: 0.5\n"), -1);
}

TEST_F(WlzLoad, SidesAroundTheGridSize)
{
    struct Case {
        int side;
        int width;
        float factor;
    };
    // A side of 255 keeps its size at offset 0; just above 256 it is scaled
    // to the full grid and never past it.
    const std::vector<Case> cases = {
        {255, 255, 1.0f},
        {257, 256, 1.0f / (257 * 0.00390625f)},
        {300, 256, 1.0f / (300 * 0.00390625f)},
    };
    // The factors equal 256 / side computed in float and are compared exactly. The offset is (256
    // - 255) / 2 = 0, and 0 for scaled sides, so x = 0 holds 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        WlzWriter w;
        w.object_3d(0, 0, 0, c.side, 1, 1, WLZ_GREY_UBYTE, 3, [](int x, int, int) { return 100 + x % 100; });
        ASSERT_TRUE(io.load_WLZ(write(w), CHANNEL_RGBA));
        EXPECT_EQ(vol.width, c.width);
        EXPECT_EQ(io.scale, c.factor);
        EXPECT_EQ(at(0, 127, 127).a, 100);
        // All values are at least 100, above the cut, so the last column must be filled.
        EXPECT_NE(at(c.width - 1, 127, 127).a, 0);
        if (c.width < 256) {
            EXPECT_EQ(at(c.width, 127, 127).a, 0);
        }
    }
}

TEST_F(WlzLoad, BoundingBoxIsThePlaneDomainsDeclaredBox)
{
    // The header declares 10 x 10 x 10; only plane 5 holds values, in lines
    // 2..3 and columns 4..6. The declared box decides size and offsets.
    WlzWriter w;
    w.byte(2).plane_domain_header(1, 0, 9, 0, 9, 0, 9);
    for (int p = 0; p < 10; ++p) {
        if (p == 5)
            w.intvl_domain(2, 3, 4, 6, {{{0, 0}, {2, 2}}, {{0, 2}}});
        else
            w.byte(0);
    }
    w.byte(1).word(0);
    for (int p = 0; p < 10; ++p) {
        if (p != 5) {
            w.byte(0);
            continue;
        }
        w.grey_header(WLZ_GREY_UBYTE, 3);
        for (int v : {101, 102, 103, 104, 105})
            w.byte(v);
    }
    w.byte(0);
    ASSERT_TRUE(io.load_WLZ(write(w), CHANNEL_RGBA));
    EXPECT_EQ(vol.width, 10);
    EXPECT_EQ(vol.height, 10);
    EXPECT_EQ(vol.depth, 10);
    // (256 - 10) / 2 = 123 on each axis, taken from the declared 10-cube rather than the filled
    // pixels.
    const int o = (256 - 10) / 2;
    EXPECT_EQ(at(4 + o, 2 + o, 5 + o), (Rgba{101, 101, 101, 101}));
    EXPECT_EQ(at(5 + o, 2 + o, 5 + o), (Rgba{0, 0, 0, 0}));   // between intervals
    EXPECT_EQ(at(6 + o, 2 + o, 5 + o), (Rgba{102, 102, 102, 102}));
    EXPECT_EQ(at(6 + o, 3 + o, 5 + o), (Rgba{105, 105, 105, 105}));
}

TEST_F(WlzLoad, PartlyReadObjectLoadsWhatItHas)
{
    WlzWriter w;
    w.object_3d(0, 0, 0, 2, 2, 3, WLZ_GREY_UBYTE, 3, [](int, int, int z) { return 60 + z; });
    std::vector<unsigned char> cut = w.bytes();
    // The load returns true while printing the error; planes 0 and 1 keep their values and plane 2
    // is left empty.
    cut.resize(cut.size() - 3);   // inside the last plane's pixels
    WlzWriter damaged;
    damaged.raw(cut);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(io.load_WLZ(write(damaged), CHANNEL_RGBA));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WLZ ERROR!!  [VOLIOload_WLZ()]\n"), std::string::npos);
    // The offsets are (256 - 2) / 2 = 127 in x and y and (256 - 3) / 2 = 126 in z.
    const int ox = 127, oz = (256 - 3) / 2;
    EXPECT_EQ(at(ox, ox, oz), (Rgba{60, 60, 60, 60}));
    EXPECT_EQ(at(ox, ox, oz + 1), (Rgba{61, 61, 61, 61}));
    EXPECT_EQ(at(ox, ox, oz + 2), (Rgba{0, 0, 0, 0}));
}

TEST_F(WlzLoad, UnusableObjectsLeaveTheVolumeAsItWas)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool create;
        const char* message;
    };
    WlzWriter flat, no_values, polygons, unknown;
    flat.byte(1).rect_domain(0, 0, 0, 0).grey_header(3, 3).byte(90).byte(0);
    no_values.byte(2).plane_domain_header(1, 0, 0, 0, 0, 0, 0).rect_domain(0, 0, 0, 0).byte(0).byte(0);
    polygons.byte(2).plane_domain_header(10, 0, 0, 0, 0, 0, 0).byte(1).word(0).byte(1).word(0).byte(0);
    unknown.byte(99);
    const std::vector<Case> cases = {
        {"missing file", {}, false, "ERROR: Loading WLZ volume...  [VOLIOload_WLZ()]\n"},
        {"empty file", {}, true, "WLZ ERROR!!  [VOLIOload_WLZ()]\n"},
        {"2D object", flat.bytes(), true, "WLZ ERROR!!  [VOLIOload_WLZ()]\n"},
        {"3D object without values", no_values.bytes(), true, "WLZ ERROR!!  [VOLIOload_WLZ()]\n"},
        {"polygon planes", polygons.bytes(), true, "WLZ ERROR!!  [VOLIOload_WLZ()]\n"},
        {"unknown object type", unknown.bytes(), true, "WLZ ERROR!!  [VOLIOload_WLZ()]\n"},
    };
    vol.file_name = "before";
    vol.texwidth = vol.texheight = vol.texdepth = 32;
    vol.width = 20;
    ASSERT_TRUE(vol.allocate_zeroed());
    for (std::size_t i = 0; i < vol.byte_count(); ++i)
        vol.voxels[i] = static_cast<unsigned char>(i * 13);
    const Volume before = vol;
    // A scale no case should produce, so a failed load that changed it would show.
    io.scale = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = dir.filePath("missing.wlz");
        if (c.create) {
            WlzWriter w;
            w.raw(c.bytes);
            path = write(w, QString("%1.wlz").arg(c.name));
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(io.load_WLZ(path, CHANNEL_RGBA));
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos);
        EXPECT_EQ(io.scale, 2.0f);
        EXPECT_EQ(vol.file_name, before.file_name);
        EXPECT_EQ(vol.width, 20);
        EXPECT_EQ(vol.texwidth, 32);
        ASSERT_EQ(vol.byte_count(), before.byte_count());
        EXPECT_EQ(std::memcmp(vol.voxels, before.voxels, vol.byte_count()), 0);
    }
}

TEST_F(WlzLoad, SaveWritesTheAlphaChannelAsAWoolzObject)
{
    vol.texwidth = 8;
    vol.texheight = 4;
    vol.texdepth = 2;
    ASSERT_TRUE(vol.allocate_zeroed());
    auto alpha = [](int x, int y, int z) { return (x * 31 + y * 7 + z * 101) & 255; };
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                unsigned char* p = vol.voxels + vol.index64(x, y, z) * 4;
                // Red is non-zero so that only alpha, not red, can match the values read back.
                p[0] = 1;
                p[3] = static_cast<unsigned char>(alpha(x, y, z));
            }
    // The save always writes "test.wlz" in the working directory.
    const QString old = QDir::currentPath();
    // The old directory is restored before any ASSERT can return, so a failed check cannot leave
    // later tests in the temporary one.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool saved = io.save_WLZ("ignored.wlz");
    std::FILE* fp = std::fopen("test.wlz", "rb");
    QDir::setCurrent(old);
    ASSERT_TRUE(saved);
    ASSERT_NE(fp, nullptr);
    WlzErrorNum err = WLZ_ERR_NONE;
    WlzObject* obj = WlzAssignObject(WlzReadObj(fp, &err), nullptr);
    std::fclose(fp);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(err, WLZ_ERR_NONE);
    // Placed with its first voxel at half of each size.
    const WlzIBox3 box = WlzBoundingBox3D(obj, nullptr);
    // The minimums are half of each size (8 / 2, 4 / 2, 2 / 2); the maximums are min + size - 1,
    // so 4 + 8 - 1 = 11 and 1 + 2 - 1 = 2.
    EXPECT_EQ(box.xMin, 4);
    EXPECT_EQ(box.yMin, 2);
    EXPECT_EQ(box.zMin, 1);
    EXPECT_EQ(box.xMax, 11);
    EXPECT_EQ(box.zMax, 2);
    WlzGreyValueWSpace* wsp = WlzGreyValueMakeWSp(obj, nullptr);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // Coordinates go plane, line, column, so z comes first, each shifted by the box's
                // minimum.
                WlzGreyValueGet(wsp, 1 + z, 2 + y, 4 + x);
                EXPECT_EQ(wsp->gType, WLZ_GREY_UBYTE);
                EXPECT_EQ(wsp->gVal[0].ubv, alpha(x, y, z)) << x << " " << y << " " << z;
            }
    WlzGreyValueFreeWSp(wsp);
    WlzFreeObj(obj);
}

} // namespace
