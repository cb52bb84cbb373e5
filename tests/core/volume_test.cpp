#include <algorithm>

#include <gtest/gtest.h>

#include "Volume.h"

namespace {

Volume make_volume(int w, int h, int d)
{
    Volume v;
    v.texwidth = w;
    v.texheight = h;
    v.texdepth = d;
    EXPECT_TRUE(v.allocate_zeroed());
    return v;
}

TEST(Volume, NewVolumeIsEmpty)
{
    Volume v;
    EXPECT_EQ(v.file_name, QString());
    EXPECT_EQ(v.file_type, -1);
    EXPECT_EQ(v.width, 1); EXPECT_EQ(v.height, 1); EXPECT_EQ(v.depth, 1);
    EXPECT_EQ(v.texwidth, 1); EXPECT_EQ(v.texheight, 1); EXPECT_EQ(v.texdepth, 1);
    EXPECT_EQ(v.voxels, nullptr);
}

TEST(Volume, IndexUsesTextureDimensions)
{
    Volume v;
    v.width = 3; v.height = 5; v.depth = 7;
    v.texwidth = 32; v.texheight = 64; v.texdepth = 128;
    EXPECT_EQ(v.index(0, 0, 1), 32 * 64);
    EXPECT_EQ(v.index(1, 0, 0), 1);
    EXPECT_EQ(v.index(0, 1, 0), 32);
    EXPECT_EQ(v.index64(31, 63, 127), std::size_t(32) * 64 * 128 - 1);
}

TEST(Volume, AssignmentCopiesDeeply)
{
    Volume b = make_volume(4, 4, 4);
    b.file_name = "x.dat";
    b.file_type = 1;
    b.width = 3; b.height = 2; b.depth = 1;
    b.voxels[5] = 77;

    Volume a;
    a = b;
    EXPECT_NE(a.voxels, b.voxels);
    EXPECT_EQ(a.voxels[5], 77);
    a.voxels[5] = 1;
    EXPECT_EQ(b.voxels[5], 77);
    EXPECT_EQ(a.file_name, "x.dat");
    EXPECT_EQ(a.file_type, 1);
    EXPECT_EQ(a.width, 3); EXPECT_EQ(a.height, 2); EXPECT_EQ(a.depth, 1);
    EXPECT_EQ(a.texwidth, 4); EXPECT_EQ(a.texheight, 4); EXPECT_EQ(a.texdepth, 4);
}

TEST(Volume, AssigningEmptyAndSelf)
{
    Volume a = make_volume(2, 2, 2);
    Volume empty;
    empty.texwidth = 8;
    a = empty;
    EXPECT_EQ(a.voxels, nullptr);
    EXPECT_EQ(a.texwidth, 8);

    Volume s = make_volume(2, 2, 2);
    s.voxels[3] = 9;
    unsigned char* before = s.voxels;
    Volume& alias = s;
    s = alias;
    EXPECT_EQ(s.voxels, before);
    EXPECT_EQ(s.voxels[3], 9);
}

TEST(Volume, SwapExchangesBlocks)
{
    Volume a = make_volume(2, 2, 2);
    Volume b = make_volume(4, 2, 2);
    unsigned char* pa = a.voxels;
    a.swap(b);
    EXPECT_EQ(b.voxels, pa);
    EXPECT_EQ(a.texwidth, 4);
    EXPECT_EQ(b.texwidth, 2);
}

// A large block given up is handed to the next volume of its size: it must
// come back zero-filled when asked for zeros and whole through a copy, and
// a block of another size must never be taken for it. 256 x 128 x 64
// voxels are 8 MiB, the smallest block that is kept.
TEST(Volume, KeptBlocksComeBackAsAskedFor)
{
    auto filled = [](int w, int h, int d, unsigned char value) {
        Volume v;
        v.texwidth = w;
        v.texheight = h;
        v.texdepth = d;
        EXPECT_TRUE(v.allocate_uninitialised());
        std::fill(v.voxels, v.voxels + v.byte_count(), value);
        return v;
    };
    auto all_are = [](const Volume& v, unsigned char value) {
        return std::all_of(v.voxels, v.voxels + v.byte_count(), [&](unsigned char b) { return b == value; });
    };
    {
        Volume dirty = filled(256, 128, 64, 0xab);
    }   // given back
    Volume zeroed = make_volume(256, 128, 64);
    EXPECT_TRUE(all_are(zeroed, 0));

    // Its block given up while it is copied: the copy is whole.
    Volume source = filled(256, 128, 64, 7);
    Volume copy = filled(256, 128, 64, 9);
    copy = source;
    EXPECT_TRUE(all_are(copy, 7));
    EXPECT_TRUE(all_are(source, 7));

    // Another size after a kept one: a block of its own size, writable to its end.
    copy.release();
    Volume bigger = filled(256, 128, 65, 3);
    EXPECT_TRUE(all_are(bigger, 3));
    Volume smaller = filled(256, 128, 63, 4);
    EXPECT_TRUE(all_are(smaller, 4));
    EXPECT_TRUE(all_are(bigger, 3));
}

} // namespace
