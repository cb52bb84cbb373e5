// The renderer's work that needs no OpenGL: the histogram, the
// frame-rate figures and the view rotations.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "Matrix4x4.h"
#include "Volume.h"
#include "VolumeRenderer.h"

namespace {

// Three voxels whose values differ under every selector.
const unsigned char voxels[3][4] = {{1, 1, 0, 9}, {255, 255, 255, 255}, {10, 20, 30, 40}};

struct HistogramCase {
    int channel;
    std::vector<std::pair<int, int>> bins;   // bin, count; every other bin 0
};

} // namespace

TEST(RendererHistogram, CountsEveryVoxelUnderEachSelector)
{
    Volume volume;
    volume.texwidth = 3;
    ASSERT_TRUE(volume.allocate_zeroed());
    std::copy(&voxels[0][0], &voxels[0][0] + 12, volume.voxels);

    const HistogramCase cases[] = {
        {1, {{1, 1}, {255, 1}, {20, 1}}},      // (1 + 1 + 0) / 3 + 0.5 = 1.17
        {2, {{3, 1}, {255, 1}, {25, 1}}},      // (1 + 1 + 0 + 9) / 4 + 0.5 = 3.25
        {3, {{1, 1}, {255, 1}, {10, 1}}},
        {4, {{1, 1}, {255, 1}, {20, 1}}},
        {5, {{0, 1}, {255, 1}, {30, 1}}},
        {6, {{9, 1}, {255, 1}, {40, 1}}},
        {7, {}},
        {0, {}},
    };
    VolumeRenderer r;
    r.volume = &volume;
    int bins[256];
    int redraws = 0;
    int channel = 0;
    r.histogram_owner.bins = bins;
    r.histogram_owner.channel = [&] { return channel; };
    r.histogram_owner.redraw = [&] { ++redraws; };
    for (const HistogramCase& c : cases) {
        SCOPED_TRACE(c.channel);
        std::fill(bins, bins + 256, 77);   // the owner's previous counts go
        channel = c.channel;
        r.compute_histogram();
        std::vector<int> expected(256, 0);
        for (auto [bin, count] : c.bins)
            expected[std::size_t(bin)] += count;
        EXPECT_EQ(std::vector<int>(bins, bins + 256), expected);
    }
    EXPECT_EQ(redraws, int(std::size(cases)));
}

TEST(RendererHistogram, NoOwnerOrNoVoxelsIsHarmless)
{
    VolumeRenderer r;
    Volume empty;
    r.volume = &empty;
    r.compute_histogram();   // no owner: nothing to fill
    int bins[256];
    std::fill(bins, bins + 256, 5);
    r.histogram_owner.bins = bins;
    r.histogram_owner.channel = [] { return 3; };
    r.compute_histogram();
    EXPECT_EQ(std::count(bins, bins + 256, 0), 256);
}

TEST(RendererFrameRate, TextAndRate)
{
    EXPECT_EQ(frame_rate_text(7.5f), QStringLiteral("7.5fps"));
    EXPECT_EQ(frame_rate_text(42.3f), QStringLiteral("42fps"));
    EXPECT_FLOAT_EQ(frame_rate(5, 2000), 2.5f);
    // Five frames within one millisecond: a finite rate, not a division by zero.
    EXPECT_TRUE(std::isfinite(frame_rate(5, 0)));
    EXPECT_EQ(VolumeRenderer::next_power_of_two(0), 1);
    EXPECT_EQ(VolumeRenderer::next_power_of_two(33), 64);
    EXPECT_EQ(VolumeRenderer::next_power_of_two(64), 64);
}

namespace {

// Upper-left 3 x 3 of the rotation from three angles, column-major.
std::array<float, 9> rotation3(float a, float b, float c)
{
    Matrix4x4 m;
    m.set_rotation_euler(a, b, c);
    std::array<float, 9> r{};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            r[std::size_t(3 * col + row)] = m.m[4 * col + row];
    return r;
}

std::array<float, 9> product3(const std::array<float, 9>& a, const std::array<float, 9>& b)
{
    std::array<float, 9> p{};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k)
                p[std::size_t(3 * col + row)] += a[std::size_t(3 * k + row)] * b[std::size_t(3 * col + k)];
    return p;
}

} // namespace

// Absolute presets replace the whole trackball rotation; relative turns
// start from the trackball's current rotation every time (they do not add
// up) and keep the transform's scale.
TEST(RendererView, PresetsAreAbsoluteAndTurnsStartFromTheTrackball)
{
    VolumeRenderer r;
    r.set_view_angles(20, 30, 40);
    r.set_view_angles(0, 0, 0);   // "Bottom"
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(r.arcball.transform[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

    r.set_view_angles(90, 0, 0);   // "Left"
    const std::array<float, 9> left = rotation3(90, 0, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(r.arcball.current_rotation[i], left[std::size_t(i)]) << i;

    for (int i = 0; i < 12; ++i)
        r.arcball.transform[i] *= 2;   // a zoomed trackball
    r.rotate_view(0, 0, 10);
    r.rotate_view(0, 0, 30);
    const std::array<float, 9> expected = product3(rotation3(0, 0, 30), left);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(r.arcball.transform[4 * col + row], 2 * expected[std::size_t(3 * col + row)], 1e-5f)
                << row << "," << col;
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(r.arcball.current_rotation[i], left[std::size_t(i)]) << i;
}
