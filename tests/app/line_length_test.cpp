// Measured lengths in voxels of the working grid.
#include <gtest/gtest.h>

#include "LineLength.h"

// Checks polyline_voxels against lengths worked by hand: each axis is scaled by its grid size over
// 256 world units, so a 256 cube counts world units, and fewer than two points give zero.
TEST(LineLength, CountsVoxelsOfEachAxis)
{
    // Segments of 5 (a 3-4-5 triangle) and 12, so 17 world units in all.
    const std::vector<Vector> diagonal{Vector(0, 0, 0), Vector(3, 4, 0), Vector(3, 4, 12)};
    const std::vector<Vector> along_x{Vector(-128, 0, 0), Vector(128, 0, 0)};
    // Spans 256 world units along z alone, so only d counts: 256 × 64 / 256 = 64 voxels.
    const std::vector<Vector> along_z{Vector(0, 0, -128), Vector(0, 0, 128)};
    struct Case {
        const char* what;
        std::vector<Vector> points;
        int w, h, d;
        float voxels;
    } cases[] = {
        {"256 cube: world units", diagonal, 256, 256, 256, 5 + 12},
        {"512 cube: twice", diagonal, 512, 512, 512, 2 * (5 + 12)},
        {"x across 128 x 256 x 64", along_x, 128, 256, 64, 128},
        {"z across 128 x 256 x 64", along_z, 128, 256, 64, 64},
        {"one point", std::vector<Vector>{Vector(1, 2, 3)}, 256, 256, 256, 0},
        {"none", std::vector<Vector>{}, 256, 256, 256, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(polyline_voxels(c.points, c.w, c.h, c.d), c.voxels) << c.what;
}
