// Cutting a volume into bricks and ordering them for drawing.
#include <array>

#include <gtest/gtest.h>

#include "BrickCut.h"
#include "TestVolume.h"
#include "VoxelRgba.h"

namespace {

// Every voxel distinct enough to notice a misplaced copy; alpha never 0.
void code_voxels(Volume& v)
{
    // Red, green and blue hold x, y and z (as unsigned char, so they wrap past 255), and alpha 1 +
    // (x + 3y + 5z) mod 250 lies in 1..250, so every voxel counts as visible.
    for (int z = 0; z < v.texdepth; ++z)
        for (int y = 0; y < v.texheight; ++y)
            for (int x = 0; x < v.texwidth; ++x) {
                unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(y);
                p[2] = static_cast<unsigned char>(z);
                p[3] = static_cast<unsigned char>(1 + (x + 3 * y + 5 * z) % 250);
            }
}

// Brick voxels are stored x fastest, then y, then z, four bytes each: in 32-voxel bricks (1, 0, 0)
// starts at byte 4 and (0, 1, 0) at byte 128.
Rgba brick_voxel(const BrickCut& cut, int b, int x, int y, int z)
{
    const std::size_t i = ((std::size_t(z) * std::size_t(cut.size[1]) + std::size_t(y)) * std::size_t(cut.size[0])
                           + std::size_t(x)) * 4;
    const unsigned char* p = cut.voxels[std::size_t(b)].data() + i;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(BrickCut, TwoPerAxisOn64CubedGivesEight32CubedBricksAtPlusMinus64)
{
    Volume v = make_volume(64, 64, 64);
    code_voxels(v);
    // Each brick covers half of each 64 side, 32 voxels; world_size 128 is 256 * 32 / 64, and the
    // centres sit at ±64 in the 256-unit cube.
    const BrickCut cut = cut_bricks(v, 2);
    ASSERT_EQ(cut.voxels.size(), 8u);
    EXPECT_EQ(cut.size[0], 32);
    EXPECT_EQ(cut.size[1], 32);
    EXPECT_EQ(cut.size[2], 32);
    EXPECT_FLOAT_EQ(cut.world_size[0], 128);
    EXPECT_EQ(cut.non_empty, 8);
    for (int b = 0; b < 8; ++b) {
        // b = (i n + j) n + k: z runs fastest.
        const int i = b / 4, j = b / 2 % 2, k = b % 2;
        SCOPED_TRACE(b);
        EXPECT_EQ(cut.voxels[std::size_t(b)].size(), 32u * 32 * 32 * 4);
        EXPECT_EQ(cut.empty[std::size_t(b)], 0);
        const Vector& c = cut.centres[std::size_t(b)];
        EXPECT_FLOAT_EQ(c.x, i ? 64 : -64);
        EXPECT_FLOAT_EQ(c.y, j ? 64 : -64);
        EXPECT_FLOAT_EQ(c.z, k ? 64 : -64);
        // The fourth component of each centre carries the brick's index.
        EXPECT_EQ(c.w, float(b));
        for (auto [x, y, z] : {std::array{0, 0, 0}, std::array{31, 0, 0}, std::array{5, 17, 31}, std::array{31, 31, 31}})
            EXPECT_EQ(brick_voxel(cut, b, x, y, z), voxel(v, i * 32 + x, j * 32 + y, k * 32 + z));
    }
}

TEST(BrickCut, TransparentRightHalfLeavesFourEmptyBricksWithoutVoxels)
{
    Volume v = make_volume(64, 32, 32);
    code_voxels(v);
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 32; x < 64; ++x)
                v.voxels[4 * v.index64(x, y, z) + 3] = 0;
    // One opaque voxel in the far corner of a brick still keeps it.
    v.voxels[4 * v.index64(63, 31, 31) + 3] = 9;
    // With alpha zeroed for x ≥ 32, bricks 4..7 (i = 1) would all be empty; the one opaque voxel
    // keeps brick 7, giving 5.
    BrickCut cut = cut_bricks(v, 2);
    EXPECT_EQ(cut.non_empty, 5);
    v.voxels[4 * v.index64(63, 31, 31) + 3] = 0;
    cut = cut_bricks(v, 2);
    EXPECT_EQ(cut.non_empty, 4);
    // Empty bricks keep no voxel data at all, not a buffer of zeros.
    for (int b = 0; b < 8; ++b) {
        const bool right = b >= 4;
        EXPECT_EQ(cut.empty[std::size_t(b)], right ? 1 : 0) << b;
        EXPECT_EQ(cut.voxels[std::size_t(b)].empty(), right) << b;
    }
}

// Sides that n does not divide: bricks of side / n rounded up cover every
// voxel exactly once; what lies past the grid is transparent.
TEST(BrickCut, SidesThatNDoesNotDivideStayWholeAndCoverEveryVoxel)
{
    // Expected brick sides are side / n rounded up: 40 / 16 gives 3, 20 / 16 gives 2, 600 / 16
    // gives 38, 7 / 2 gives 4, and 3 / 4 gives 1.
    const struct {
        int w, h, d, n;
        int bw, bh, bd;
    } cases[] = {
        {40, 48, 20, 16, 3, 3, 2}, {600, 32, 32, 16, 38, 2, 2}, {5, 7, 3, 2, 3, 4, 2},
        {3, 3, 3, 4, 1, 1, 1},     {64, 64, 64, 4, 16, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d << " n " << c.n);
        Volume v = make_volume(c.w, c.h, c.d);
        code_voxels(v);
        const BrickCut cut = cut_bricks(v, c.n);
        ASSERT_EQ(cut.size[0], c.bw);
        ASSERT_EQ(cut.size[1], c.bh);
        ASSERT_EQ(cut.size[2], c.bd);
        // World size scales the brick side by 256 / side, e.g. 256 * 3 / 40 = 19.2 in the first
        // case.
        EXPECT_FLOAT_EQ(cut.world_size[0], 256.0f * float(c.bw) / float(c.w));
        EXPECT_FLOAT_EQ(cut.world_size[2], 256.0f * float(c.bd) / float(c.d));
        // wrong counts voxels inside the grid that differ from the volume; outside_opaque counts
        // padding voxels past the grid edge that are not all zero.
        int wrong = 0, outside_opaque = 0;
        for (int b = 0; b < c.n * c.n * c.n; ++b) {
            const int i = b / (c.n * c.n), j = b / c.n % c.n, k = b % c.n;
            if (cut.empty[std::size_t(b)])
                continue;
            for (int z = 0; z < c.bd; ++z)
                for (int y = 0; y < c.bh; ++y)
                    for (int x = 0; x < c.bw; ++x) {
                        const int vx = i * c.bw + x, vy = j * c.bh + y, vz = k * c.bd + z;
                        const Rgba got = brick_voxel(cut, b, x, y, z);
                        if (vx < c.w && vy < c.h && vz < c.d)
                            wrong += !(got == voxel(v, vx, vy, vz));
                        else
                            outside_opaque += !(got == Rgba{0, 0, 0, 0});
                    }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outside_opaque, 0);
        // Bricks wholly past the grid hold nothing.
        int expected_non_empty = 1;
        for (int a = 0; a < 3; ++a) {
            const int side = a == 0 ? c.w : a == 1 ? c.h : c.d, size = cut.size[a];
            // Bricks starting inside the grid number ceil(side / size) per axis, and since
            // code_voxels leaves no transparent voxel each of them is non-empty: 40 x 48 x 20 with
            // sides 3, 3, 2 gives 14 * 16 * 10 = 2240 of 4096, and 3 x 3 x 3 with n 4 gives 27 of
            // 64.
            expected_non_empty *= (side + size - 1) / size;
        }
        EXPECT_EQ(cut.non_empty, expected_non_empty);
    }
}

TEST(BrickCut, NothingWithoutVoxelsOrBricks)
{
    Volume none;
    // A volume without voxels and a brick count of 0 both give no bricks.
    EXPECT_TRUE(cut_bricks(none, 2).voxels.empty());
    Volume v = make_volume(4, 4, 4);
    EXPECT_TRUE(cut_bricks(v, 0).voxels.empty());
    EXPECT_EQ(brick_side(64, 0), 0);
}

TEST(BrickCut, DrawingOrderRunsFromFarthestToNearest)
{
    const std::vector<Vector> rotated = {Vector(0, 0, 5, 0), Vector(9, 9, -64, 1), Vector(-1, 2, 64, 2),
                                         Vector(3, 3, -64, 3), Vector(0, 0, 0, 4)};
    // The order sorts by rotated z ascending: -64 (1), -64 (3), 0 (4), 5 (0), 64 (2); here the tie
    // at -64 comes out in input order.
    EXPECT_EQ(bricks_back_to_front(rotated), (std::vector<int>{1, 3, 4, 0, 2}));
    EXPECT_TRUE(bricks_back_to_front({}).empty());
}
