// Clicks in the slice views pick the grid voxel under the mouse, also when
// the data is centred in a larger grid, and place the 3D cursor over it.
#include <gtest/gtest.h>

#include "Volume.h"
#include "VoxelPick.h"

namespace {

// A 100 x 60 x 40 volume centred in its 128 x 64 x 64 grid.
Volume grid()
{
    Volume v;
    v.width = 100; v.height = 60; v.depth = 40;
    v.texwidth = 128; v.texheight = 64; v.texdepth = 64;
    return v;
}

struct Case {
    const char* what;
    int orientation, x, y, z, cx, cy, w, h;
    float vx, vy, vz;      // picked voxel
    float ux, uy, uz;      // cursor, world units
};

TEST(VoxelPick, PicksTheGridVoxelUnderTheClick)
{
    const Case cases[] = {
        // The grid voxel under the mouse, not the click rescaled onto the
        // 100-wide data (which would give voxel 50 in the middle).
        {"XY middle", 0, 5, 6, 32, 100, 50, 200, 100, 64, 32, 32, 0, 0, 0},
        {"XY corner", 0, 5, 6, 10, 0, 0, 200, 100, 0, 0, 10, -128, -128, 10.0f / 64 * 256 - 128},
        // The far edge stays inside the grid; the cursor rounds to the side.
        {"XY far edge", 0, 5, 6, 0, 200, 100, 200, 100, 127, 63, 0, 128, 128, -128},
        {"XY just left of a boundary", 0, 5, 6, 0, 99, 49, 200, 100, 63, 31, 0, -2, -4, -128},
        {"XZ keeps y", 1, 5, 20, 16, 50, 25, 100, 100, 64, 20, 16, 0, 20.0f / 64 * 256 - 128, -64},
        {"YZ keeps x", 2, 7, 63, 32, 100, 50, 100, 100, 7, 63, 32, 7.0f / 128 * 256 - 128, 128, 0},
        {"empty label", 0, 5, 6, 3, 5, 5, 0, 0, 0, 0, 3, -128, -128, 3.0f / 64 * 256 - 128},
    };
    const Volume v = grid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VoxelPick p = pick_voxel(c.orientation, c.x, c.y, c.z, c.cx, c.cy, c.w, c.h, v);
        EXPECT_FLOAT_EQ(p.voxel.x, c.vx);
        EXPECT_FLOAT_EQ(p.voxel.y, c.vy);
        EXPECT_FLOAT_EQ(p.voxel.z, c.vz);
        EXPECT_NEAR(p.cursor.x, c.ux, 1e-4);
        EXPECT_NEAR(p.cursor.y, c.uy, 1e-4);
        EXPECT_NEAR(p.cursor.z, c.uz, 1e-4);
    }
}

} // namespace
