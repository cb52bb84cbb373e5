/*
 * Checks the helpers that turn a volume into slice images. Each plane has a size and a slice count
 * from the volume's sides. Extraction copies the matching voxels into a row-major RGBA buffer and
 * refuses out-of-range indices or empty volumes without touching the buffer. The helpers also pad
 * number labels, map frame clicks to image pixels by truncating and clamping, and count the alpha
 * values of every voxel into 256 bins.
 */
#include <gtest/gtest.h>

#include "SliceImages.h"
#include "TestVolume.h"
#include "Volume.h"

namespace {

// Every voxel holds its own coordinates: R = x, G = y, B = z, A = x + y + z.
// The sides differ so that any swapped axis shows.
Volume coordinate_volume(int w, int h, int d)
{
    // index64 gives the voxel index, and times 4 that is the byte offset of its RGBA. With sides
    // of at most 6, x + y + z stays within a byte.
    Volume v = make_volume(w, h, d);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = v.voxels + v.index64(x, y, z) * 4;
                p[0] = (unsigned char)x;
                p[1] = (unsigned char)y;
                p[2] = (unsigned char)z;
                p[3] = (unsigned char)(x + y + z);
            }
    return v;
}

struct Voxel {
    int x, y, z;
};

// The voxel that pixel (column, row) of a slice should show.
Voxel expected_voxel(int orientation, int index, int column, int row)
{
    // The default covers SLICE_YZ: columns run along y and rows along z.
    switch (orientation) {
    case SLICE_XY: return {column, row, index};
    case SLICE_XZ: return {column, index, row};
    default: return {index, column, row};
    }
}

} // namespace

TEST(SliceImages, EachPlaneShowsItsAxesWithTheSecondDownwards)
{
    const Volume v = coordinate_volume(6, 4, 5);
    const struct {
        int orientation, width, height, count;
    } planes[] = {{SLICE_XY, 6, 4, 5}, {SLICE_XZ, 6, 5, 4}, {SLICE_YZ, 4, 5, 6}};
    for (const auto& plane : planes) {
        SCOPED_TRACE(plane.orientation);
        EXPECT_EQ(slice_size(v, plane.orientation).width, plane.width);
        EXPECT_EQ(slice_size(v, plane.orientation).height, plane.height);
        ASSERT_EQ(slice_count(v, plane.orientation), plane.count);
        // Checks the first, middle and last slice; for a count of 5 these are 0, 2 and 4.
        for (int index : {0, plane.count / 2, plane.count - 1}) {
            std::vector<unsigned char> out;
            ASSERT_TRUE(extract_slice(v, plane.orientation, index, out));
            ASSERT_EQ(out.size(), std::size_t(plane.width * plane.height * 4));
            for (int row = 0; row < plane.height; ++row)
                for (int column = 0; column < plane.width; ++column) {
                    // For XY, pixel (2, 1) starts at byte (2 + 1 * 6) * 4 = 32.
                    const unsigned char* p = out.data() + (column + row * plane.width) * 4;
                    const Voxel e = expected_voxel(plane.orientation, index, column, row);
                    ASSERT_EQ(p[0], e.x) << "index " << index << " pixel " << column << "," << row;
                    ASSERT_EQ(p[1], e.y) << "index " << index << " pixel " << column << "," << row;
                    ASSERT_EQ(p[2], e.z) << "index " << index << " pixel " << column << "," << row;
                    ASSERT_EQ(p[3], e.x + e.y + e.z);
                }
        }
    }
}

TEST(SliceImages, NoSliceOutsideTheGridOrWithoutVoxels)
{
    const Volume v = coordinate_volume(4, 4, 2);
    // Prefilling three 7s shows that a refused call neither resizes out nor writes into it.
    std::vector<unsigned char> out(3, 7);
    // The depth is 2, so index 2 is one past the last XY slice. Likewise 4 is one past the last YZ
    // slice, since the width is 4.
    EXPECT_FALSE(extract_slice(v, SLICE_XY, 2, out));
    EXPECT_FALSE(extract_slice(v, SLICE_XZ, -1, out));
    EXPECT_FALSE(extract_slice(v, SLICE_YZ, 4, out));
    EXPECT_FALSE(extract_slice(Volume(), SLICE_XY, 0, out));
    EXPECT_EQ(out, std::vector<unsigned char>(3, 7));
}

TEST(SliceImages, NumberLabelPadding)
{
    const struct {
        int n;
        const char* text;
    } cases[] = {{0, "    0"}, {8, "    8"}, {9, "  9"}, {42, "  42"}, {98, "  98"}, {99, "99"}, {255, "255"}};
    for (const auto& c : cases)
        EXPECT_EQ(slice_number_text(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(SliceImages, ClickMapsFramePixelsToImagePixels)
{
    // Columns map as px * iw / fw, truncated. For example, 101 * 100 / 200 = 50.5 gives 50, and
    // 127 * 64 / 256 = 31.75 gives 31. Points outside the frame clamp, so 300 becomes 99 and -5
    // becomes 0.
    const struct {
        int px, py, fw, fh, iw, ih, x, y;
    } cases[] = {
        {0, 0, 200, 100, 100, 100, 0, 0},
        {199, 99, 200, 100, 100, 100, 99, 99},   // frame twice as wide: last column
        {100, 50, 200, 100, 100, 100, 50, 50},
        {101, 51, 200, 100, 100, 100, 50, 51},   // truncated, not rounded
        {127, 0, 256, 256, 64, 32, 31, 0},       // image narrower than tall frame
        {300, -5, 200, 100, 100, 100, 99, 0},    // kept inside the image
    };
    for (const auto& c : cases)
        EXPECT_EQ(image_pixel_at(c.px, c.py, c.fw, c.fh, c.iw, c.ih), QPoint(c.x, c.y))
            << c.px << "," << c.py << " in " << c.fw << "x" << c.fh;
}

TEST(SliceImages, AlphaHistogramCountsEveryVoxelOfTheGrid)
{
    const Volume v = coordinate_volume(3, 2, 2);
    int bins[256];
    // Seeding bin 255 with 99 shows that bins no voxel falls into are cleared, not left as they
    // were.
    bins[255] = 99;
    alpha_histogram(v, bins);
    // Alpha x + y + z over 3 x 2 x 2: 0 once, 1 three times, 2 four, 3 three, 4 once.
    const int expected[] = {1, 3, 4, 3, 1};
    for (int a = 0; a < 5; ++a)
        EXPECT_EQ(bins[a], expected[a]) << a;
    EXPECT_EQ(bins[255], 0);
}
