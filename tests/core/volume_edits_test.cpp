// The byte edits of the working volume, each over a small table of voxels.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

#include "TestVolume.h"
#include "VolumeEdits.h"
#include "VoxelRgba.h"

namespace {

// A row of voxels along x, one per given colour.
Volume row_of(const std::vector<Rgba>& colours)
{
    // Voxel i takes bytes 4 * i to 4 * i + 3 in r, g, b, a order; with height and depth 1 that is
    // the whole row along x.
    Volume v = make_volume(int(colours.size()), 1, 1);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        unsigned char* p = v.voxels + 4 * i;
        p[0] = colours[i].r;
        p[1] = colours[i].g;
        p[2] = colours[i].b;
        p[3] = colours[i].a;
    }
    return v;
}

std::vector<Rgba> colours_of(const Volume& v)
{
    std::vector<Rgba> out;
    for (int x = 0; x < v.texwidth; ++x)
        out.push_back(voxel(v, x, 0, 0));
    return out;
}

Volume noise_volume(int n, unsigned seed)
{
    // Every byte, alpha included, comes from a Mersenne Twister with a fixed seed, so a given n
    // and seed give the same block on every run; the double inversion and thread-count checks
    // compare against it.
    Volume v = make_volume(n, n, n);
    std::mt19937 gen(seed);
    for (std::size_t i = 0; i < v.byte_count(); ++i)
        v.voxels[i] = static_cast<unsigned char>(gen() & 255);
    return v;
}

// A flat curve: every sample at height y.
std::vector<Vector> flat_curve(float y)
{
    // One sample per byte value, all equal, so every byte maps to the same result whichever sample
    // it reads.
    return std::vector<Vector>(256, Vector(0, y, 0));
}

} // namespace

TEST(VolumeEdits, ThresholdZeroesEveryByteOutsideTheWindow)
{
    // Each byte, alpha included, is kept only if it lies in the inclusive window min..max and is
    // set to 0 otherwise; the 128..128 case shows both ends count as inside.
    struct Case {
        int min, max;
        Rgba in, out;
    } cases[] = {
        {10, 200, {9, 10, 200, 201}, {0, 10, 200, 0}},     // alpha is a byte like the others
        {10, 200, {0, 255, 100, 150}, {0, 0, 100, 150}},
        {0, 255, {0, 1, 254, 255}, {0, 1, 254, 255}},      // the full window keeps everything
        {128, 128, {127, 128, 129, 128}, {0, 128, 0, 128}},
    };
    for (const Case& c : cases) {
        Volume v = row_of({c.in});
        threshold_volume(v, c.min, c.max);
        EXPECT_EQ(voxel(v, 0, 0, 0), c.out) << c.min << ".." << c.max << " on " << c.in;
    }
}

TEST(VolumeEdits, TransferValuesAreTruncatedAndClampedToAByte)
{
    struct Case {
        float y, margin;
        int value;
    } cases[] = {
        {200.0f, 63.75f, 118},    // 255 - (200 - 63.25) + 0.5 = 118.75
        {63.25f, 63.75f, 255},    // exactly the top of the box
        {318.25f, 63.75f, 0},     // exactly the bottom
        {-100.0f, 63.75f, 255},   // above the box: clamped, not wrapped to 162
        {400.0f, 63.75f, 0},      // below the box: clamped, not wrapped
        {std::numeric_limits<float>::quiet_NaN(), 63.75f, 0},
        {std::numeric_limits<float>::infinity(), 63.75f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transfer_value(c.y, c.margin), c.value) << "y " << c.y;
}

// The channel number picks the bytes that change: 1 is r, g and b; 2 is all four; 3 to 6 are r, g,
// b and a alone; 0 and 7 change nothing.
TEST(VolumeEdits, TransferFunctionChangesTheBytesItsChannelSelects)
{
    // Every sample at y = 200 with margin 63.75 maps any byte to 118.
    const Rgba in{100, 20, 30, 40};
    struct Case {
        int channel;
        Rgba out;
    } cases[] = {
        {1, {118, 118, 118, 40}}, {2, {118, 118, 118, 118}}, {3, {118, 20, 30, 40}},
        {4, {100, 118, 30, 40}},  {5, {100, 20, 118, 40}},   {6, {100, 20, 30, 118}},
        {0, {100, 20, 30, 40}},   {7, {100, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        Volume v = row_of({in});
        transfer_function_volume(v, flat_curve(200.0f), 63.75f, c.channel);
        EXPECT_EQ(voxel(v, 0, 0, 0), c.out) << "channel " << c.channel;
    }

    // Only sample 100 moved: the other values are read from their own samples.
    std::vector<Vector> curve(256);
    // Sample b at y = 255 - b + 63.25 maps back to b, since 255 - (y - 63.25) + 0.5 = b + 0.5
    // truncates to b.
    for (int b = 0; b < 256; ++b)
        curve[b] = Vector(0, 255.0f - b + 63.25f, 0);   // the identity with margin 63.75
    // Only bytes equal to 100 read this sample, so r and a become 118 while g = 101 and b = 99
    // keep their own identity samples.
    curve[100].y = 200.0f;
    Volume v = row_of({{100, 101, 99, 100}});
    transfer_function_volume(v, curve, 63.75f, 2);
    EXPECT_EQ(voxel(v, 0, 0, 0), (Rgba{118, 101, 99, 118}));

    // A short curve leaves the values it has no sample for alone.
    Volume s = row_of({{5, 200, 0, 0}});
    // Ten samples cover byte values 0 to 9: r = 5 and b = a = 0 become 118, while g = 200 has no
    // sample and is kept.
    transfer_function_volume(s, std::vector<Vector>(10, Vector(0, 200.0f, 0)), 63.75f, 2);
    EXPECT_EQ(voxel(s, 0, 0, 0), (Rgba{118, 200, 118, 118}));
}

// Mode 1 fits colour * alpha / 256 truncated: 255 * 128 / 256 = 127.5 gives 127. Mode 2 writes a
// saturated hue; in these cases alpha at max, including min = max, gives red, and alpha at min
// gives the given hue. Alpha outside the window and modes 0 and 3 leave the voxel as it is, and
// alpha itself is never changed.
TEST(VolumeEdits, ColourRemapsSetRgbFromAlphaInsideTheWindow)
{
    struct Case {
        const char* what;
        int mode;
        Vector colour;
        float hue, min, max;
        Rgba in, out;
    } cases[] = {
        {"rgb inside", 1, Vector(255, 0, 0), 0, 100, 200, {1, 2, 3, 128}, {127, 0, 0, 128}},
        {"rgb below", 1, Vector(255, 0, 0), 0, 100, 200, {1, 2, 3, 99}, {1, 2, 3, 99}},
        {"rgb above", 1, Vector(255, 0, 0), 0, 100, 200, {1, 2, 3, 201}, {1, 2, 3, 201}},
        {"rgb edge", 1, Vector(10, 255, 100), 0, 100, 200, {1, 2, 3, 200}, {7, 199, 78, 200}},
        {"hsv top", 2, Vector(0, 0, 0), 180, 0, 255, {1, 2, 3, 255}, {255, 0, 0, 255}},
        // Hue 180 is sector 3 plus the float error of 180 / 60: green falls just below 255.
        {"hsv bottom", 2, Vector(0, 0, 0), 180, 0, 255, {1, 2, 3, 0}, {0, 254, 255, 0}},
        {"hsv min = max", 2, Vector(0, 0, 0), 120, 50, 50, {1, 2, 3, 50}, {255, 0, 0, 50}},
        {"hsv 360 is red", 2, Vector(0, 0, 0), 360, 0, 255, {1, 2, 3, 0}, {255, 0, 0, 0}},
        {"mode 0", 0, Vector(255, 255, 255), 90, 0, 255, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"mode 3", 3, Vector(255, 255, 255), 90, 0, 255, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Volume v = row_of({c.in});
        colour_remap_volume(v, c.mode, c.colour, c.hue, c.min, c.max);
        EXPECT_EQ(voxel(v, 0, 0, 0), c.out) << c.what;
    }
}

TEST(VolumeEdits, IntensityKeepsGreysAndAlpha)
{
    // The expected greys fit both the median and the truncated mean of r, g, b: (255 + 255 + 254)
    // / 3 = 254.67 gives 254.
    Volume v = row_of({{10, 20, 30, 7}, {255, 255, 254, 0}, {1, 0, 0, 9}});
    intensity_volume(v);
    EXPECT_EQ(colours_of(v), (std::vector<Rgba>{{20, 20, 20, 7}, {254, 254, 254, 0}, {0, 0, 0, 9}}));

    std::vector<Rgba> greys;
    // Alpha runs opposite to the grey, so alpha leaking into a colour byte, or the reverse, would
    // not match.
    for (int g = 0; g < 256; ++g)
        greys.push_back({g, g, g, 255 - g});
    Volume grey = row_of(greys);
    intensity_volume(grey);
    EXPECT_EQ(colours_of(grey), greys);
}

TEST(VolumeEdits, InversionsTurnColoursAndKeepAlpha)
{
    Volume v = row_of({{0, 100, 255, 42}, {1, 2, 3, 4}});
    rgb_invert_volume(v);
    EXPECT_EQ(colours_of(v), (std::vector<Rgba>{{255, 155, 0, 42}, {254, 253, 252, 4}}));

    // Two inversions must give back every byte of a random block, alpha included.
    Volume noise = noise_volume(8, 3);
    const Volume original = noise;
    rgb_invert_volume(noise);
    rgb_invert_volume(noise);
    EXPECT_EQ(std::memcmp(noise.voxels, original.voxels, noise.byte_count()), 0);

    // Hue h becomes 360 - h: green (120) turns blue (240), yellow (60) magenta
    // (300, blue just below 255 from the float error of 300 / 60); red keeps
    // hue 0 rather than becoming the unwritten hue 360.
    Volume h = row_of({{0, 255, 0, 1}, {255, 255, 0, 2}, {255, 0, 0, 3}, {0, 0, 0, 4}, {255, 255, 255, 5}});
    hsv_invert_volume(h);
    EXPECT_EQ(colours_of(h), (std::vector<Rgba>{{0, 0, 255, 1}, {255, 0, 254, 2}, {255, 0, 0, 3}, {0, 0, 0, 4},
                                                {255, 255, 255, 5}}));
    std::vector<Rgba> greys;
    for (int g = 0; g < 256; ++g)
        greys.push_back({g, g, g, g});
    Volume grey = row_of(greys);
    hsv_invert_volume(grey);
    // Alpha still holds the original grey, so each result must be a grey again and within 1 of it.
    for (const Rgba& c : colours_of(grey))
        EXPECT_TRUE(c.r == c.g && c.g == c.b && std::abs(c.r - c.a) <= 1) << c;
}

// The cases fit (byte * brightness / 100) raised to contrast / 100, truncated and clamped to 255,
// with zero bytes left at 0. Brightness 200 takes 128 to 256, which clamps to 255; contrast 200
// squares, so 15 gives 225.
TEST(VolumeEdits, BrightnessAndContrastRaiseNonZeroBytes)
{
    struct Case {
        int brightness, contrast;
        Rgba in, out;
    } cases[] = {
        {100, 100, {0, 1, 128, 255}, {0, 1, 128, 255}},
        {200, 100, {0, 1, 100, 128}, {0, 2, 200, 255}},
        {50, 100, {0, 1, 3, 255}, {0, 0, 1, 127}},
        {100, 200, {0, 2, 15, 16}, {0, 4, 225, 255}},
        {0, 0, {0, 1, 2, 3}, {0, 1, 1, 1}},          // pow(0, 0) = 1; zeros stay 0
        {-50, 50, {0, 1, 2, 3}, {0, 0, 0, 0}},       // not a number: 0
    };
    for (const Case& c : cases) {
        Volume v = row_of({c.in});
        brightness_contrast_volume(v, c.brightness, c.contrast);
        EXPECT_EQ(voxel(v, 0, 0, 0), c.out) << c.brightness << "% " << c.contrast << "%";
    }
}

TEST(VolumeEdits, ClippingRemovesOutsideOrInsideOfThePlanes)
{
    // Voxel x of an 8-wide grid lies at x * 32 - 128.
    const ClipPlaneEquation half{Vector(1, 0, 0), Vector(0, 0, 0)};   // keeps x >= 0 (voxel 4 on)
    // Six planes, two per axis, with inward normals: side -1 gives normal +1 through -128 and side
    // 1 gives normal -1 through 128, so every voxel centre from -128 to 96 is on or inside all of
    // them.
    std::vector<ClipPlaneEquation> faces;
    for (int axis = 0; axis < 3; ++axis)
        for (int side : {-1, 1}) {
            Vector n(0, 0, 0), c(0, 0, 0);
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = float(-side);
            (axis == 0 ? c.x : axis == 1 ? c.y : c.z) = 128.0f * side;
            faces.push_back({n, c});
        }
    struct Case {
        const char* what;
        std::vector<ClipPlaneEquation> planes;
        int set;
        int kept;   // voxels left non-zero
    } cases[] = {
        {"outside of a half", {half}, 0, 4 * 64},
        {"inside of a half", {half}, 1, 5 * 64},       // s = 0 on the plane keeps voxel 4
        {"outside of the cube", faces, 0, 512},
        {"inside of the cube", faces, 1, 512 - 7 * 7 * 7},   // the low faces lie on planes
        {"switch 2", {half}, 2, 512},
        {"no planes", {}, 1, 512},
    };
    for (const Case& c : cases) {
        Volume v = make_volume(8, 8, 8);
        // Every byte starts at 9, so a kept voxel must still read 9 in r and a, and a cleared one
        // must be zero in all four bytes.
        std::memset(v.voxels, 9, v.byte_count());
        // From the cases, set 0 clears voxels behind any plane and set 1 clears those strictly in
        // front of every plane; voxels on a plane survive both.
        clip_volume(v, c.planes, c.set);
        int kept = 0;
        for (std::size_t i = 0; i < v.voxel_count(); ++i) {
            const unsigned char* p = v.voxels + 4 * i;
            const bool zero = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
            EXPECT_TRUE(zero || (p[0] == 9 && p[3] == 9));
            kept += zero ? 0 : 1;
        }
        EXPECT_EQ(kept, c.kept) << c.what;
    }
}

// A 33-cube does not divide evenly among 7 threads, so the second run has uneven shares of work,
// and its bytes must still equal the single-thread run's.
TEST(VolumeEdits, ResultsDoNotDependOnTheThreadCount)
{
    const Volume source = noise_volume(33, 11);
    auto run_all = [&](int threads) {
        omp_set_num_threads(threads);
        Volume v = source;
        hsv_invert_volume(v);
        colour_remap_volume(v, 2, Vector(), 300, 20, 230);
        brightness_contrast_volume(v, 130, 90);
        transfer_function_volume(v, flat_curve(150.0f), 10.0f, 1);
        threshold_volume(v, 3, 250);
        clip_volume(v, {{Vector(0.3f, -1, 0.5f), Vector(5, 6, 7)}}, 0);
        return v;
    };
    const Volume one = run_all(1);
    const Volume many = run_all(7);
    // The OpenMP thread count is process-wide, so it is reset here rather than left at 7 for the
    // tests that follow.
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(std::memcmp(one.voxels, many.voxels, one.byte_count()), 0);
}
