// Filter3D's whole-volume buffers: empty until asked for, sized by the
// dimensions of the last call, and copied out whole.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Filter3D.h"
#include "TestVolume.h"
#include "Volume.h"

namespace {

TEST(FilterBuffers, StayEmptyUntilAskedForAndCopyWhole)
{
    Volume v = make_volume(6, 5, 4);
    for (std::size_t i = 0; i < v.byte_count(); ++i)
        v.voxels[i] = static_cast<unsigned char>(i * 7 + 3);
    Filter3D f;
    f.volume = &v;

    // The filters keep no whole-volume copies.
    f.gaussian(3, 1.0);
    f.unsharp(0, 0, 1.0f, 3);
    f.sobel(4);
    EXPECT_TRUE(f.copy.empty());
    EXPECT_TRUE(f.blur.empty());
    EXPECT_TRUE(f.gradient.empty());

    f.copy_volume();
    EXPECT_EQ(f.width * f.height * f.depth, 6 * 5 * 4);
    EXPECT_EQ(f.copy, std::vector<unsigned char>(v.voxels, v.voxels + v.byte_count()));

    unsigned char* blur = f.alloc_blur();
    ASSERT_NE(blur, nullptr);
    ASSERT_EQ(f.blur.size(), v.byte_count());
    EXPECT_EQ(f.blur, std::vector<unsigned char>(v.byte_count(), 0));
    blur[5] = 200;
    std::vector<unsigned char> out(v.byte_count(), 1);
    f.blur_to(out.data());
    EXPECT_EQ(out, f.blur);
    f.blur_to_copy();
    EXPECT_EQ(f.copy, f.blur);

    std::int16_t* gradient = f.alloc_gradient();
    ASSERT_NE(gradient, nullptr);
    ASSERT_EQ(f.gradient.size(), v.voxel_count());
    gradient[3] = -9;
    std::vector<std::int16_t> g(v.voxel_count(), 1);
    f.gradient_to(g.data());
    EXPECT_EQ(g, f.gradient);

    // A fresh copy buffer replaces the old one, zeroed.
    ASSERT_NE(f.alloc_copy(), nullptr);
    EXPECT_EQ(f.copy, std::vector<unsigned char>(v.byte_count(), 0));
}

} // namespace
