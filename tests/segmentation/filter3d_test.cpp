/*
 * Tests the 3D volume filters against reference results computed here, on small RGBA volumes with
 * four bytes per voxel. Gaussian smoothing is compared with a brute-force size^3 convolution, then
 * checked on uniform, mirrored, impulse and too-small volumes. The lower-level smooth_interior and
 * unsharp_interior calls are compared across strips, thread counts and vector widths. Unsharp,
 * Sobel, histogram equalisation, contrast stretch and orientation_degrees are checked against
 * expected bytes worked out by hand. The helpers below build seeded volumes and read or write a
 * single channel by (x, y, z, c).
 */
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Filter3D.h"
#include "GaussianKernel.h"
#include "SobelKernel.h"
#include "TestVolume.h"
#include "ThreadCount.h"
#include "Volume.h"

namespace {

// Fills every byte, alpha included, from the low 8 bits of a seeded mt19937, so each run of a test
// sees the same volume.
Volume random_volume(int w, int h, int d, unsigned seed)
{
    Volume v = make_volume(w, h, d);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < v.byte_count(); ++i)
        v.voxels[i] = static_cast<unsigned char>(rng() & 0xff);
    return v;
}

// Writing through a const Volume compiles because voxels is a pointer, so the bytes themselves are
// not const; c picks one of the voxel's four bytes.
unsigned char& at(const Volume& v, int x, int y, int z, int c) { return v.voxels[4 * v.index64(x, y, z) + c]; }

std::vector<unsigned char> bytes(const Volume& v) { return {v.voxels, v.voxels + v.byte_count()}; }

// True within a voxels of any face; for example, with a = 1 on an axis 9 wide, only x = 0 and x =
// 8 count as border.
bool on_border(const Volume& v, int x, int y, int z, int a)
{
    return x < a || y < a || z < a || x >= v.texwidth - a || y >= v.texheight - a || z >= v.texdepth - a;
}

// The filter's definition: the full size^3 kernel summed at every interior
// voxel. Returns the unrounded sums; NaN on the border.
std::vector<double> direct_gaussian(const Volume& v, int size, double sigma)
{
    GaussianKernel g;
    const auto k = g.kernel3D(sigma, size);
    // a is the kernel radius: size 5 gives 2, while sizes 1 and 2 both give 0, so only the voxel
    // itself is summed.
    const int a = (size - 1) / 2;
    // Border entries stay NaN so that callers can tell them from real sums, as the unsharp test
    // does with isnan.
    std::vector<double> out(v.byte_count(), std::nan(""));
    for (int z = a; z < v.texdepth - a; ++z)
        for (int y = a; y < v.texheight - a; ++y)
            for (int x = a; x < v.texwidth - a; ++x)
                for (int c = 0; c < 4; ++c) {
                    double s = 0.0;
                    for (int dz = -a; dz <= a; ++dz)
                        for (int dy = -a; dy <= a; ++dy)
                            for (int dx = -a; dx <= a; ++dx)
                                s += k[dz + a][dy + a][dx + a] * v.voxels[4 * v.index64(x + dx, y + dy, z + dz) + c];
                    out[4 * v.index64(x, y, z) + c] = s;
                }
    return out;
}

// Rounded as the filter rounds; -1 where the sum sits on a .5 boundary and
// either neighbour is right.
int rounded(double s)
{
    // Sums within 1e-9 of .5, such as 127.5, are skipped because the filter's own arithmetic may
    // land on either side of the tie; 127.4 gives 127.
    if (std::fabs(s - std::floor(s) - 0.5) < 1e-9)
        return -1;
    // Adding 0.5 and truncating rounds half up, which is correct here only because every sum is
    // non-negative.
    return static_cast<int>(s + 0.5);
}

// Points a fresh Filter3D at v for one gaussian pass, then nulls the pointer so f holds no
// reference to v once the call returns.
void apply_gaussian(Volume& v, int size, double sigma)
{
    Filter3D f;
    f.volume = &v;
    f.gaussian(size, sigma);
    f.volume = nullptr;
}

struct SmoothCase {
    int size;
    double sigma;
};

class GaussianFilter : public testing::TestWithParam<SmoothCase> {};

// Through the filter (the widest vectors the processor has) and through the
// SSE2 baseline.
TEST_P(GaussianFilter, EqualsDirectConvolutionAndKeepsBorder)
{
    const SmoothCase p = GetParam();
    // The three extents differ, so mixing up two axes changes which voxels are border or which
    // neighbours are summed.
    const Volume before = random_volume(24, 23, 22, 7);
    const std::vector<double> sums = direct_gaussian(before, p.size, p.sigma);
    const int a = (p.size - 1) / 2;
    // The same expectations must hold for the full filter and for a direct smooth_interior call,
    // where false selects the non-wide baseline.
    for (bool baseline : {false, true}) {
        SCOPED_TRACE(baseline ? "SSE2 baseline" : "filter");
        Volume v = before;
        if (baseline) {
            GaussianKernel g;
            g.sigma = p.sigma;
            // The separable 1D kernel, applied along each axis, must round to the same bytes as
            // the 3D sum, except on ties.
            smooth_interior(v.voxels, v.texwidth, v.texheight, v.texdepth, g.kernel1D(0, p.size), false);
        } else {
            apply_gaussian(v, p.size, p.sigma);
        }
        int changed = 0;
        for (int z = 0; z < v.texdepth; ++z)
            for (int y = 0; y < v.texheight; ++y)
                for (int x = 0; x < v.texwidth; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const std::size_t i = 4 * v.index64(x, y, z) + c;
                        // Voxels within the radius of a face are never written.
                        if (on_border(v, x, y, z, a)) {
                            ASSERT_EQ(v.voxels[i], before.voxels[i]) << x << "," << y << "," << z << " c" << c;
                            continue;
                        }
                        const int want = rounded(sums[i]);
                        // want is -1 on a .5 tie, and that byte is not checked.
                        if (want >= 0) {
                            ASSERT_EQ(v.voxels[i], want) << x << "," << y << "," << z << " c" << c;
                        }
                        changed += v.voxels[i] != before.voxels[i];
                    }
        // Sizes 1 and 2 give radius 0, and sigma 0 is the identity, so those cases must leave
        // every byte as it was.
        if (a > 0 && p.sigma > 0)
            EXPECT_GT(changed, 0);
        else
            EXPECT_EQ(changed, 0);
    }
}

TEST_P(GaussianFilter, KeepsUniformVolumeAndMirrorsMirroredInput)
{
    const SmoothCase p = GetParam();
    Volume uniform = make_volume(23, 22, 21);
    for (std::size_t i = 0; i < uniform.voxel_count(); ++i) {
        // Constant channels, including the extremes 0 and 255, must come back unchanged after
        // rounding.
        const unsigned char rgba[4] = {200, 17, 255, 0};
        std::memcpy(uniform.voxels + 4 * i, rgba, 4);
    }
    const std::vector<unsigned char> flat = bytes(uniform);
    apply_gaussian(uniform, p.size, p.sigma);
    EXPECT_EQ(bytes(uniform), flat);

    Volume v = random_volume(23, 22, 21, 3);
    Volume m = v;
    const int w = v.texwidth, h = v.texheight, d = v.texdepth;
    // m is v reversed on all three axes, so filtering both must give results that are reverses of
    // each other, voxel for voxel.
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    at(m, w - 1 - x, h - 1 - y, d - 1 - z, c) = at(v, x, y, z, c);
    apply_gaussian(v, p.size, p.sigma);
    apply_gaussian(m, p.size, p.sigma);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(at(m, w - 1 - x, h - 1 - y, d - 1 - z, c), at(v, x, y, z, c))
                        << x << "," << y << "," << z << " c" << c;
}

// The cases cover even sizes, sigma 0, a wide sigma of 10 and size 21, whose radius of 10 leaves
// only two interior planes along the 22-deep axis.
INSTANTIATE_TEST_SUITE_P(Sizes, GaussianFilter,
                         testing::Values(SmoothCase{1, 1.0}, SmoothCase{2, 0.8}, SmoothCase{3, 1.0},
                                         SmoothCase{4, 1.5}, SmoothCase{5, 0.7}, SmoothCase{21, 3.0},
                                         SmoothCase{3, 0.0}, SmoothCase{7, 10.0}));

TEST(GaussianFilterEdges, ImpulseGivesTheKernel)
{
    Volume v = make_volume(7, 7, 7);
    const int amplitude[4] = {255, 100, 0, 37};
    for (int c = 0; c < 4; ++c)
        at(v, 3, 3, 3, c) = static_cast<unsigned char>(amplitude[c]);
    // A 3-tap kernel on a lone impulse at the centre spreads into the 3x3x3 block around (3,3,3);
    // every other voxel stays 0.
    apply_gaussian(v, 3, 0.9);
    GaussianKernel g;
    const auto k = g.kernel3D(0.9, 3);
    for (int z = 0; z < 7; ++z)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                for (int c = 0; c < 4; ++c) {
                    const bool near = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 && std::abs(z - 3) <= 1;
                    // z - 2 maps voxels 2..4 onto kernel indices 0..2, and the amplitude-0 channel
                    // must stay 0 everywhere.
                    const int want = near ? rounded(amplitude[c] * k[z - 2][y - 2][x - 2]) : 0;
                    ASSERT_EQ(at(v, x, y, z, c), want) << x << "," << y << "," << z << " c" << c;
                }
}

TEST(GaussianFilterEdges, VolumeSmallerThanKernelIsUnchanged)
{
    // A width of 6 with radius 3 leaves no x with 3 <= x < 3, so the interior is empty.
    Volume v = random_volume(6, 30, 30, 5);
    const std::vector<unsigned char> before = bytes(v);
    apply_gaussian(v, 7, 2.0);
    EXPECT_EQ(bytes(v), before);
}

// The smoothing sweeps each thread's planes in strips of rows and picks its
// vectors from the processor: none of this may change a byte. AVX2 and
// AVX-512 both fuse their multiply-adds and must agree with each other; the
// SSE2 baseline rounds each product and is compared only with itself.
TEST(GaussianFilterPaths, StripsThreadsAndVectorWidthsGiveTheSameBytes)
{
    // 75 rows are not a multiple of the 16-row strips, leaving a partial last strip, and 33 planes
    // split unevenly over 3 or 8 threads.
    const Volume original = random_volume(40, 75, 33, 19);
    struct Path {
        const char* name;
        bool wide, avx512;
        int strip_rows, threads;
    };
    // Within each group the first path gives the reference bytes, and every path must match them
    // exactly.
    const Path fused[] = {{"widest", true, true, 0, 1},        {"widest, strips", true, true, 16, 8},
                          {"widest, 8 threads", true, true, 0, 8}, {"AVX2", true, false, 0, 1},
                          {"AVX2, strips", true, false, 16, 3}};
    const Path baseline[] = {{"SSE2", false, false, 0, 1}, {"SSE2, strips", false, false, 16, 8}};
    for (const int size : {3, 7, 11})
        for (const bool unsharp : {false, true}) {
            GaussianKernel g;
            // sigma grows with size: 3 gives about 0.61 and 11 about 2.24.
            g.sigma = size / 4.9;
            const std::vector<double> k = g.kernel1D(0, size);
            auto run = [&](const Path& p) {
                return with_threads(p.threads, [&] {
                    Volume v = original;
                    (unsharp ? unsharp_interior : smooth_interior)(v.voxels, v.texwidth, v.texheight, v.texdepth, k,
                                                                   p.wide, p.strip_rows, p.avx512);
                    return bytes(v);
                });
            };
            for (const auto& paths : {std::vector<Path>(std::begin(fused), std::end(fused)),
                                      std::vector<Path>(std::begin(baseline), std::end(baseline))}) {
                const std::vector<unsigned char> first = run(paths[0]);
                // The reference must differ from the input, so a path that returned the volume
                // untouched could not pass by matching an equally untouched reference.
                EXPECT_NE(first, bytes(original));
                for (const Path& p : paths)
                    EXPECT_EQ(run(p), first) << p.name << ", size " << size << (unsharp ? ", unsharp" : "");
            }
        }
}

TEST(Unsharp, AddsOnlyBrighterDetailAndKeepsBorder)
{
    Volume v = random_volume(12, 11, 10, 11);
    const Volume before = v;
    const int size = 5;
    const float sigma = 1.2f;
    const std::vector<double> sums = direct_gaussian(v, size, sigma);
    Filter3D f;
    f.volume = &v;
    f.unsharp(-3, -4, sigma, size);
    for (std::size_t i = 0; i < v.byte_count(); ++i) {
        const int o = before.voxels[i];
        // Border bytes have no sum, so b equals o there and the expected byte is unchanged.
        const int b = std::isnan(sums[i]) ? o : rounded(sums[i]);
        if (b < 0)
            continue;
        // Only detail brighter than the blur is added, clamped at 255: o = 100 with b = 90 gives
        // 110, while o = 90 with b = 100 stays 90. The expected bytes do not depend on unsharp's
        // first two arguments.
        ASSERT_EQ(v.voxels[i], std::min(255, o + std::max(0, o - b))) << "byte " << i;
    }

    // A bright voxel saturates; its darker neighbours are not darkened.
    Volume spot = make_volume(9, 9, 9);
    std::memset(spot.voxels, 50, spot.byte_count());
    for (int c = 0; c < 4; ++c)
        at(spot, 4, 4, 4, c) = 200;
    Volume expected = spot;
    for (int c = 0; c < 4; ++c)
        at(expected, 4, 4, 4, c) = 255;
    f.volume = &spot;
    f.unsharp(0, 0, 1.0f, 3);
    EXPECT_EQ(bytes(spot), bytes(expected));

    Volume uniform = make_volume(8, 8, 8);
    std::memset(uniform.voxels, 90, uniform.byte_count());
    f.volume = &uniform;
    f.unsharp(0, 0, 2.0f, 5);
    // A uniform volume blurs to itself, so b equals o and nothing is added.
    EXPECT_EQ(bytes(uniform), std::vector<unsigned char>(uniform.byte_count(), 90));
}

// The Sobel filter's definition with the kernel arrays and the double factor.
int direct_sobel(const Volume& v, int x, int y, int z)
{
    // Only channel 0 feeds the gradient, and the three products are accumulated in double.
    const SobelKernel k;
    double gx = 0, gy = 0, gz = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int r = at(v, x + dx, y + dy, z + dz, 0);
                gx += r * k.Kx[dz + 1][dy + 1][dx + 1];
                gy += r * k.Ky[dz + 1][dy + 1][dx + 1];
                gz += r * k.Kz[dz + 1][dy + 1][dx + 1];
            }
    const double f = 0.019230769230769232;
    gx *= f; gy *= f; gz *= f;
    // The magnitude is truncated, not rounded.
    return static_cast<int>(std::sqrt(gx * gx + gy * gy + gz * gz));
}

void apply_sobel(Volume& v)
{
    Filter3D f;
    f.volume = &v;
    // Type 4 is the only one exercised here; types 0 to 3 are expected to leave the volume
    // unchanged.
    f.sobel(4);
}

TEST(Sobel, EqualsDefinitionOnRandomVolume)
{
    Volume v = random_volume(9, 8, 7, 21);
    Volume ref = v;
    apply_sobel(v);
    for (int z = 0; z < v.texdepth; ++z)
        for (int y = 0; y < v.texheight; ++y)
            for (int x = 0; x < v.texwidth; ++x) {
                if (on_border(v, x, y, z, 1)) {
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(at(v, x, y, z, c), at(ref, x, y, z, c));
                    continue;
                }
                const int g = direct_sobel(ref, x, y, z);
                // The gradient is written to channels 0 to 2, and alpha keeps its input value.
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(at(v, x, y, z, c), g) << x << "," << y << "," << z;
                ASSERT_EQ(at(v, x, y, z, 3), at(ref, x, y, z, 3));
            }
}

TEST(Sobel, RampGivesSlopeAndStepGivesHalfItsHeightOnEachAxis)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (bool step : {false, true}) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << (step ? " step" : " ramp"));
            // Random G, B and alpha bytes show that the gradient reads channel 0 only.
            Volume v = random_volume(20, 19, 18, 100 + axis);   // random G, B and alpha
            for (int z = 0; z < v.texdepth; ++z)
                for (int y = 0; y < v.texheight; ++y)
                    for (int x = 0; x < v.texwidth; ++x) {
                        const int s = axis == 0 ? x : axis == 1 ? y : z;
                        // The ramp tops out at 13 * 19 = 247, which fits in a byte; the step rises
                        // from 0 to 255 between s = 7 and s = 8.
                        at(v, x, y, z, 0) = step ? (s >= 8 ? 255 : 0) : 13 * s;
                    }
            const Volume before = v;
            apply_sobel(v);
            for (int z = 0; z < v.texdepth; ++z)
                for (int y = 0; y < v.texheight; ++y)
                    for (int x = 0; x < v.texwidth; ++x) {
                        const int s = axis == 0 ? x : axis == 1 ? y : z;
                        if (on_border(v, x, y, z, 1)) {
                            for (int c = 0; c < 4; ++c)
                                ASSERT_EQ(at(v, x, y, z, c), at(before, x, y, z, c));
                            continue;
                        }
                        // Only the two voxels straddling the step see the edge and get 127; the
                        // ramp gives its slope, 13, at every interior voxel.
                        const int want = step ? (s == 7 || s == 8 ? 127 : 0) : 13;
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(at(v, x, y, z, c), want) << x << "," << y << "," << z;
                        ASSERT_EQ(at(v, x, y, z, 3), at(before, x, y, z, 3));
                    }
        }
    }
}

TEST(Sobel, ThinVolumeAndOtherTypesChangeNothing)
{
    // A depth of 2 leaves no interior z, because 1 <= z < 1 is empty.
    Volume thin = random_volume(8, 8, 2, 4);
    std::vector<unsigned char> before = bytes(thin);
    apply_sobel(thin);
    EXPECT_EQ(bytes(thin), before);

    Volume v = random_volume(6, 6, 6, 9);
    before = bytes(v);
    Filter3D f;
    f.volume = &v;
    // Types 0 to 3 are all run on the same volume and must leave every byte as it was.
    for (int type : {0, 1, 2, 3})
        f.sobel(type);
    EXPECT_EQ(bytes(v), before);
}

// Fills alpha with the given values in runs of the given counts; RGB 7.
Volume alpha_volume(std::vector<std::pair<int, int>> runs)
{
    int n = 0;
    for (auto& r : runs)
        n += r.second;
    Volume v = make_volume(n, 1, 1);
    int i = 0;
    for (auto& r : runs)
        for (int k = 0; k < r.second; ++k, ++i) {
            const unsigned char rgba[4] = {7, 7, 7, static_cast<unsigned char>(r.first)};
            std::memcpy(v.voxels + 4 * i, rgba, 4);
        }
    return v;
}

// Each value is written to all four channels, the form in which the filters below write their
// mapped alpha.
std::vector<unsigned char> grey_run(std::vector<std::pair<int, int>> runs)
{
    std::vector<unsigned char> out;
    for (auto& r : runs)
        for (int k = 0; k < r.second; ++k)
            for (int c = 0; c < 4; ++c)
                out.push_back(static_cast<unsigned char>(r.first));
    return out;
}

TEST(HistogramEqualise, MapsAlphaByItsCumulativeCount)
{
    struct Case {
        std::vector<std::pair<int, int>> in, out;
    };
    // Case 1 maps 15 of 30 voxels to 15/30 * 255 = 127.5, which rounds up to 128. In case 2, 5 of
    // the 20 non-zero voxels give 63.75, which becomes 64, and alpha-0 voxels become 0 in every
    // channel.
    const Case cases[] = {
        {{{10, 15}, {20, 15}}, {{128, 15}, {255, 15}}},               // 127.5 rounds up
        {{{0, 10}, {10, 5}, {20, 15}}, {{0, 10}, {64, 5}, {255, 15}}},   // alpha 0 counts for nothing
        {{{0, 12}}, {{0, 12}}},                                        // no non-zero alpha
    };
    for (const Case& c : cases) {
        Volume v = alpha_volume(c.in);
        Filter3D f;
        f.volume = &v;
        f.histogram_equalise();
        EXPECT_EQ(bytes(v), grey_run(c.out));
    }
}

TEST(ContrastStretch, StretchesBetweenFiveAndNinetyFivePercent)
{
    // Alpha 0 and 200 in halves: low 0, high 199.
    Volume v = alpha_volume({{0, 10}, {200, 10}});
    Filter3D f;
    f.volume = &v;
    f.contrast_stretch();
    // Alpha-0 voxels are kept as they are, RGB 7 included, while alpha 200 lies above high and
    // becomes 255 in all channels.
    std::vector<unsigned char> want = bytes(alpha_volume({{0, 10}}));
    const std::vector<unsigned char> top = grey_run({{255, 10}});
    want.insert(want.end(), top.begin(), top.end());
    EXPECT_EQ(bytes(v), want);

    // Every alpha once: low 12, high 242, and high maps to exactly 255.
    std::vector<std::pair<int, int>> all;
    for (int a = 0; a < 256; ++a)
        all.push_back({a, 1});
    Volume spread = alpha_volume(all);
    f.volume = &spread;
    f.contrast_stretch();
    // The voxel checked varies from assert to assert, but since every channel carries the mapped
    // value, any channel shows it.
    EXPECT_EQ(at(spread, 0, 0, 0, 3), 0);   // alpha 0 kept
    EXPECT_EQ(at(spread, 0, 0, 0, 0), 7);
    EXPECT_EQ(at(spread, 12, 0, 0, 0), 0);
    EXPECT_EQ(at(spread, 127, 0, 0, 3), 127);
    EXPECT_EQ(at(spread, 242, 0, 0, 2), 255);
    EXPECT_EQ(at(spread, 241, 0, 0, 1), 253);
    EXPECT_EQ(at(spread, 255, 0, 0, 3), 255);
}

TEST(ContrastStretch, EqualBoundsSplitAndUndefinedOrReversedBoundsChangeNothing)
{
    // low = high = 1: alpha above it becomes 255, the rest 0.
    Volume equal = alpha_volume({{1, 2}, {2, 18}});
    Filter3D f;
    f.volume = &equal;
    f.contrast_stretch();
    EXPECT_EQ(bytes(equal), grey_run({{0, 2}, {255, 18}}));

    // Bin 0 holds 95%: no high. One alpha only: high below low.
    for (auto runs : {std::vector<std::pair<int, int>>{{0, 19}, {50, 1}},
                      std::vector<std::pair<int, int>>{{100, 20}}}) {
        Volume v = alpha_volume(runs);
        const std::vector<unsigned char> before = bytes(v);
        f.volume = &v;
        f.contrast_stretch();
        EXPECT_EQ(bytes(v), before);
    }
}

TEST(OrientationDegrees, FoldsDirectionIntoHalfTurn)
{
    struct Case { double a, b, deg; };
    // The angle of (a, b), with a as the x component, is folded into [0, 180): (0, -5) gives 90
    // rather than 270, and (-1, -1) gives 45. The zero vector gives 0.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 5, 90}, Case{0, -5, 90}, Case{1, 1, 45}, Case{-1, -1, 45},
                          Case{1, -1, 135}, Case{-1, 1, 135}, Case{2, 0, 0}, Case{1, std::sqrt(3.0), 60}})
        EXPECT_NEAR(orientation_degrees(c.a, c.b), c.deg, 1e-5) << c.a << "," << c.b;
}

}  // namespace
