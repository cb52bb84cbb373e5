/*
 * Tests Floodfill's fills through a small Engine wrapper that points a fresh Floodfill at a source
 * volume, resets it, picks a mode and takes ownership of the returned VolDomain. Results are
 * compared against hand-traced index lists or against plain reference fills written here:
 * breadth-first or stack-based walks over 26 neighbours that return sorted voxel indices. Fills on
 * one engine share its label grid, so a second fill skips voxels the first took until reset is
 * called. The last two tests run the depth, band and gain fills under with_threads and also check
 * which cells are left SET in the label grid.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Floodfill.h"
#include "VolDomain.h"
#include "TestVolume.h"
#include "ThreadCount.h"
#include "Volume.h"

namespace {

// Each voxel holds four bytes, R G B A, so the byte offset is four times the voxel's index64. Ints
// are cast to unsigned char, so a value above 255 wraps.
void set_voxel(Volume& v, int x, int y, int z, int r, int g, int b, int a)
{
    unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = (unsigned char)a;
}

void set_grey(Volume& v, int x, int y, int z, int value)
{
    // Red, green and blue are equal and alpha is 255, so the red, green and blue channels and
    // their mean all read value; alpha reads 255.
    set_voxel(v, x, y, z, value, value, value, 255);
}

// A 1 x 1 line of voxels along x with the given red values and alpha.
Volume make_line(const std::vector<int>& red, int alpha = 255)
{
    // With one row and one slice, the voxel index of x is x itself, which is why the line tests
    // can write expected domains as plain x lists.
    Volume v = make_volume(int(red.size()), 1, 1);
    for (int x = 0; x < int(red.size()); ++x)
        set_voxel(v, x, 0, 0, red[x], 0, 0, alpha);
    return v;
}

// Scans with z outermost and x innermost, so indices come out ascending in the volume's layout.
// The tests compare these lists directly with a domain's voxels.
std::vector<int32_t> indices_where(const Volume& v, const std::function<bool(int, int, int)>& inside)
{
    std::vector<int32_t> out;
    for (int z = 0; z < v.texdepth; ++z)
        for (int y = 0; y < v.texheight; ++y)
            for (int x = 0; x < v.texwidth; ++x)
                if (inside(x, y, z))
                    out.push_back(v.index(x, y, z));
    return out;
}

// An engine pointed at a volume and reset, as the view prepares one.
struct Engine {
    // The engine under test. Each method below sets the mode the fill reads, then wraps the
    // returned domain in a unique_ptr so the test owns it.
    Floodfill f;
    // Passed by address to every fill as the domain colour; the box test checks that colour.x and
    // colour.w come back as 255.
    Vector red{255, 0, 0, 255};

    explicit Engine(Volume& source, Volume* output = nullptr)
    {
        f.source = &source;
        f.output = output;
        // Called after source and output are set. Tests that reuse one engine call reset again
        // between fills, because labels otherwise carry over from fill to fill.
        f.reset();
    }
    std::unique_ptr<VolDomain> depth(Vector seed, int depth)
    {
        // Depth fills walk non-zero voxels, so FILL_NONZERO is set before every fill_depth call.
        f.mode = FILL_NONZERO;
        return std::unique_ptr<VolDomain>(f.fill_depth(seed, depth, "default", &red));
    }
    std::unique_ptr<VolDomain> band(Vector seed, int band)
    {
        // The band width goes in as fill_seeded's second argument.
        f.mode = FILL_SEED_BAND;
        return std::unique_ptr<VolDomain>(f.fill_seeded(seed, band, "default", &red));
    }
    std::unique_ptr<VolDomain> region(Vector seed, int history, double k)
    {
        // k and capacity must be in place before the fill, since the region rule reads them at
        // every test. The history length is passed as the fill's second argument, and
        // RegionFillFollowsItsRunningStatistics checks that it ends up in f.band.
        f.k = k;
        f.mode = FILL_REGION;
        f.capacity = std::uint32_t(history);
        return std::unique_ptr<VolDomain>(f.fill_seeded(seed, history, "default", &red));
    }
    std::unique_ptr<VolDomain> gain_seeded(Vector seed, int upper, int lower, double threshold)
    {
        f.mode = FILL_GAIN;
        return std::unique_ptr<VolDomain>(f.fill_gain_seeded(seed, upper, lower, threshold, "default", &red));
    }
    std::unique_ptr<VolDomain> gain(int upper, int lower, double threshold)
    {
        // Sets no mode: fill_gain is called with whatever mode the engine already has.
        return std::unique_ptr<VolDomain>(f.fill_gain(upper, lower, threshold, "default", &red));
    }
};

TEST(Floodfill, ChannelValues)
{
    Volume v = make_volume(2, 1, 1);
    set_voxel(v, 0, 0, 0, 255, 255, 255, 255);
    set_voxel(v, 1, 0, 0, 10, 20, 31, 40);
    Floodfill f;
    f.source = &v;
    // From these values: channel 0 is the truncated mean of red, green and blue ((10 + 20 + 31) /
    // 3 = 20.33, giving 20). Channel 1 is the truncated mean of all four bytes ((10 + 20 + 31 +
    // 40) / 4 = 25.25, giving 25). Channels 2 to 5 read red, green, blue and alpha.
    const std::array<std::array<int, 2>, 6> expected = {{{255, 20}, {255, 25}, {255, 10}, {255, 20}, {255, 31},
                                                         {255, 40}}};
    for (int ch = 0; ch < 6; ++ch) {
        // set_channel_mode returns the id it is given and stores it in channel.
        EXPECT_EQ(f.set_channel_mode(ch), ch);
        EXPECT_EQ(f.channel, ch);
        EXPECT_EQ(f.channel_value(0, 0, 0), expected[ch][0]) << "channel " << ch;
        EXPECT_EQ(f.channel_value(1, 0, 0), expected[ch][1]) << "channel " << ch;
    }
}

TEST(FloodfillDeathTest, InvalidChannelEndsTheProgramWithCodeOne)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test binary,
    // which a multithreaded engine needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Volume v = make_volume(1, 1, 1);
    // The message goes to standard output; send it where the death test looks.
    auto to_stderr = [] {
        // Flushes first so stdout's buffered text is not written twice. dup2 then points
        // descriptor 1 at stderr, where EXPECT_EXIT reads the message.
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        std::freopen("/dev/null", "r", stdin);
    };
    Floodfill f;
    f.source = &v;
    // The parentheses are escaped because the matcher reads the pattern as a regular expression.
    // Ids 6 and -1 lie on either side of the valid 0 to 5.
    EXPECT_EXIT((to_stderr(), f.set_channel_mode(6)), testing::ExitedWithCode(1),
                "ERROR: INCORRECT CHANNELS SET!! Floodfill::set_channel_mode\\(int id\\)");
    EXPECT_EXIT((to_stderr(), f.set_channel_mode(-1)), testing::ExitedWithCode(1), "INCORRECT CHANNELS SET");
    // Setting channel directly, past set_channel_mode, shows that channel_value checks the id on
    // its own.
    f.channel = 9;
    EXPECT_EXIT((to_stderr(), f.channel_value(0, 0, 0)), testing::ExitedWithCode(1), "INCORRECT CHANNELS SET");
}

TEST(Floodfill, DepthFillTakesExactlyANonZeroBox)
{
    struct Box {
        int x0, y0, z0, x1, y1, z1;   // inclusive
    };
    // Two boxes apart; the second touches the far corner of the grid.
    const Box boxes[2] = {{2, 3, 1, 5, 6, 4}, {8, 8, 7, 11, 9, 8}};
    Volume v = make_volume(12, 10, 9);
    for (const Box& b : boxes)
        for (int z = b.z0; z <= b.z1; ++z)
            for (int y = b.y0; y <= b.y1; ++y)
                for (int x = b.x0; x <= b.x1; ++x)
                    set_voxel(v, x, y, z, 0, 0, 1 + (x * 7 + y) % 200, 255);

    for (const Box& b : boxes) {
        Engine e(v);
        // The seed is a box corner, and depth 500 far exceeds any path in a 4 by 4 by 4 box, so
        // the limit never binds. The result is the seed's whole 26-connected component, which is
        // the box alone: the boxes are at least two voxels apart in x.
        auto d = e.depth(Vector(float(b.x0), float(b.y1), float(b.z0)), 500);
        const auto expected = indices_where(v, [&](int x, int y, int z) {
            return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && z >= b.z0 && z <= b.z1;
        });
        // The fill's domain must come back sorted in scan order to equal indices_where's list.
        EXPECT_EQ(d->voxels, expected);
        EXPECT_EQ(e.f.count, int(expected.size()));
        EXPECT_EQ(d->name, "default");
        EXPECT_EQ(d->colour.x, 255);
        EXPECT_EQ(d->colour.w, 255);
    }
}

TEST(Floodfill, DepthFillGrowsOneLayerPerStep)
{
    Volume v = make_volume(16, 16, 16);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                set_grey(v, x, y, z, 90);
    // The seed's own value is never tested, so a fill still starts from a zero seed.
    set_grey(v, 8, 8, 8, 0);   // a seed of value 0 is still taken
    for (int depth = 0; depth <= 5; ++depth) {
        Engine e(v);
        // Fractional coordinates truncate to (8, 8, 8).
        auto d = e.depth(Vector(8.9f, 8.2f, 8.99f), depth);
        // A fill of depth d takes every voxel within d - 1 steps of the seed, and with 26
        // neighbours that is a cube of side 2d - 1. For depth 3 that is 5 cubed = 125 voxels.
        // Depth 0 takes nothing.
        const int side = depth == 0 ? 0 : 2 * depth - 1;
        // The Chebyshev radius of the taken cube, used when depth is above zero.
        const int r = depth - 1;
        EXPECT_EQ(int(d->size()), side * side * side) << "depth " << depth;
        EXPECT_EQ(e.f.count, side * side * side);
        if (depth > 0) {
            EXPECT_EQ(d->voxels, indices_where(v, [&](int x, int y, int z) {
                          return std::abs(x - 8) <= r && std::abs(y - 8) <= r && std::abs(z - 8) <= r;
                      }));
        }
    }
}

TEST(Floodfill, SeedBandTakesTheStrictBandOfARamp)
{
    Volume v = make_volume(32, 3, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 32; ++x)
                set_voxel(v, x, y, z, 8 * x, 255 - x, 7, 255);
    // Seed value 128 (x = 16) in red; a band of b takes |8x - 128| < b.
    const struct {
        int band, x0, x1;
    } cases[] = {{0, 16, 16}, {1, 16, 16}, {8, 16, 16}, {9, 15, 17}, {17, 14, 18}, {200, 0, 31}};
    for (const auto& c : cases) {
        Engine e(v);
        e.f.set_channel_mode(Floodfill::CHANNEL_RED);
        auto d = e.band(Vector(16.5f, 1, 2), c.band);
        // Band 0 admits nothing, not even the seed value, yet the seed is still taken, so only its
        // single voxel comes back. Wider bands take whole y, z planes, because red does not change
        // with y or z.
        const auto expected = c.band == 0
            ? std::vector<int32_t>{v.index(16, 1, 2)}
            : indices_where(v, [&](int x, int, int) { return x >= c.x0 && x <= c.x1; });
        EXPECT_EQ(d->voxels, expected) << "band " << c.band;
        EXPECT_EQ(e.f.count, int(expected.size()));
    }
}

TEST(Floodfill, RegionFillFollowsItsRunningStatistics)
{
    // The history starts from the seed's alpha (100), not its red value.
    const struct {
        const char* what;
        std::vector<int> red;
        int seed, capacity;
        std::vector<int32_t> expected;
    } cases[] = {
        // +x is tested before -x: 104 moves the mean to 102, which shuts out 96.
        {"neighbour order", {96, 0, 104}, 1, 10, {1, 2}},
        // Below 25 samples the window is the running mean +- 100 k.
        {"running mean", {0, 104, 108, 112, 120}, 0, 10, {0, 1}},
        // With no capacity the single sample is replaced by each accepted voxel.
        {"capacity 0", {0, 104, 108, 112, 120}, 0, 0, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        Volume v = make_line(c.red, 100);
        Engine e(v);
        e.f.set_channel_mode(Floodfill::CHANNEL_RED);
        // k = 0.05 times the starting deviation of 100 gives a strict window of mean ± 5. In the
        // running mean case, the window starts at (95, 105) and takes 104, moving the mean to 102.
        // 108 then falls outside (97, 107), leaving {0, 1}. With capacity 0 the mean follows each
        // accepted value: 104, 108, 112. 120 then misses (107, 117).
        auto d = e.region(Vector(float(c.seed), 0, 0), c.capacity, 0.05);
        EXPECT_EQ(d->voxels, c.expected) << c.what;
        EXPECT_EQ(e.f.count, int(c.expected.size())) << c.what;
        EXPECT_EQ(e.f.band, c.capacity);
    }
}

TEST(Floodfill, HistoryStatistics)
{
    Floodfill f;
    f.history = {1, 2, 3};
    // Below 25 samples history_std returns 100 whatever the values.
    EXPECT_EQ(f.history_std(), 100);
    f.history.clear();
    for (int i = 0; i < 25; ++i)
        f.history.push_back(i);
    // history_std reads the stored mean rather than working one out, so it is set by hand here.
    // For 0 to 24 the population variance is (25 * 25 - 1) / 12 = 52.
    f.mean = 12;
    EXPECT_NEAR(f.history_std(), std::sqrt(52.0), 1e-12);   // population (n^2 - 1) / 12

    // Once full, only the newest slot changes.
    f.history = {10, 20};
    f.sum = 30;
    f.mean = 15;
    f.std_dev = 100;
    f.k = 1;
    f.capacity = 2;
    // The window is 15 ± 100, so 50 is accepted. Because the history is at capacity 2, 50 replaces
    // the last entry, 20: the sum becomes 10 + 50 = 60 and the mean 30.
    EXPECT_TRUE(f.accept_region_value(50));
    EXPECT_EQ(f.history, (std::vector<int>{10, 50}));
    EXPECT_EQ(f.sum, 60);
    EXPECT_EQ(f.mean, 30);
    // With two samples the deviation stays 100, so the window is (-70, 130), and 130 on its open
    // edge is turned down without touching the history.
    EXPECT_FALSE(f.accept_region_value(130));   // on the window's edge: strict
    EXPECT_EQ(f.history, (std::vector<int>{10, 50}));
}

TEST(Floodfill, GainMeasure)
{
    // A corner voxel has 7 neighbours; the measure needs no neighbour kind set.
    Volume v = make_volume(4, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                set_grey(v, x, y, z, 200);
    // The corner voxel is 100 and its seven neighbours are 200, equal to upper. The expected value
    // below is built from the fractions 1/8 and 7/8 of those eight voxels.
    set_grey(v, 0, 0, 0, 100);
    Floodfill f;
    f.source = &v;
    f.upper = 200;
    // kind starts at 0 on a new engine.
    ASSERT_EQ(f.kind, 0);
    const double expected = std::log(1 / 8.0) / 8 - 7 / 8.0 * std::log(7 / 8.0) + std::log(1 / 8.0) / 64;
    EXPECT_NEAR(f.gain_measure(0, 0, 0), expected, 1e-9);
    // A uniform neighbourhood at or above upper measures about 0.
    EXPECT_NEAR(f.gain_measure(2, 2, 2), 0, 1e-9);

    // With kind 26, neighbour_list returns the seven in-grid neighbours of a corner and all 26 of
    // an interior voxel. Kind 6 gives an empty list here.
    EXPECT_EQ(neighbour_list(0, 0, 0, 4, 4, 4, 26).size(), 7u);
    EXPECT_EQ(neighbour_list(1, 1, 1, 4, 4, 4, 26).size(), 26u);
    EXPECT_TRUE(neighbour_list(1, 1, 1, 4, 4, 4, 6).empty());
}

// 0 100 200 100 200 200 100 with upper 200, lower 50, threshold -0.1:
// x = 1 (between 0 and 200) measures -0.026 and is taken; x = 3 (between two
// 200s) measures -0.218 and is not; x = 6 (one 200 beside it) measures 0.
const std::vector<int> kGainLine = {0, 100, 200, 100, 200, 200, 100};

TEST(Floodfill, GainFillsOnAHandTracedLine)
{
    Volume v = make_line(kGainLine);
    Floodfill probe;
    probe.source = &v;
    probe.upper = 200;
    probe.set_channel_mode(Floodfill::CHANNEL_RED);
    EXPECT_NEAR(probe.gain_measure(1, 0, 0), -0.026174007923, 1e-9);
    EXPECT_NEAR(probe.gain_measure(3, 0, 0), -0.217962056226, 1e-9);

    // The seed itself is never tested: a seed of 0 still grows.
    const struct {
        int seed;
        std::vector<int32_t> expected;
    } seeded[] = {{2, {1, 2}}, {4, {4, 5, 6}}, {0, {0, 1, 2}}};
    // Collects the seeded regions whose seed reaches upper. The seed-0 region is left out, because
    // a non-seeded fill has no voxel of 0 to start from.
    std::set<int32_t> from_seeds;
    for (const auto& c : seeded) {
        Engine e(v);
        e.f.set_channel_mode(Floodfill::CHANNEL_RED);
        // Seed 2 takes x = 1, but x = 3 measures -0.218, below -0.1, and is turned down. From seed
        // 4, x = 5 and x = 6 are taken. From seed 0 the seed is kept untested and the fill grows
        // through 1 and 2.
        auto d = e.gain_seeded(Vector(float(c.seed), 0, 0), 200, 50, -0.1);
        EXPECT_EQ(d->voxels, c.expected) << "seed " << c.seed;
        EXPECT_EQ(e.f.count, int(c.expected.size()));
        // A gain-seeded fill leaves the neighbour kind at 26.
        EXPECT_EQ(e.f.kind, 26);
        if (c.seed != 0)
            from_seeds.insert(d->voxels.begin(), d->voxels.end());
    }

    // The non-seeded fill is the union of the regions that reach upper.
    Engine e(v);
    e.f.set_channel_mode(Floodfill::CHANNEL_RED);
    // count is set to a marker so the check below shows that fill_gain leaves it alone.
    e.f.count = 42;
    auto all = e.gain(200, 50, -0.1);
    EXPECT_EQ(all->voxels, std::vector<int32_t>(from_seeds.begin(), from_seeds.end()));
    // current_label ends at 3 after the two regions that start at x = 2 and x = 4.
    EXPECT_EQ(e.f.current_label, 3);   // two regions
    EXPECT_EQ(e.f.count, 42);

    // Nothing at or above upper: an empty domain.
    Engine none(v);
    // No red value reaches 201, so no region starts.
    EXPECT_TRUE(none.gain(201, 50, -0.1)->voxels.empty());
}

TEST(Floodfill, LabelsCarryOverUntilReset)
{
    Volume v = make_line(kGainLine);
    Engine e(v);
    e.f.set_channel_mode(Floodfill::CHANNEL_RED);
    // Voxels 1 and 2 stay labelled after this fill. Voxel 3 was tested and turned down, and is not
    // labelled.
    EXPECT_EQ(e.gain_seeded(Vector(2, 0, 0), 200, 50, -0.1)->voxels, (std::vector<int32_t>{1, 2}));
    // Taken voxels stay out; voxels the gain rule turned down are free again.
    EXPECT_EQ(e.depth(Vector(4, 0, 0), 50)->voxels, (std::vector<int32_t>{3, 4, 5, 6}));
    e.f.reset();
    // After reset the labels are clear, and only the zero at x = 0 stops the fill.
    EXPECT_EQ(e.depth(Vector(4, 0, 0), 50)->voxels, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

// The 26 neighbour offsets in the order in which a fill tests them.
constexpr int kTestOrder[26][3] = {
    {+1, 0, 0},   {-1, 0, 0},   {0, +1, 0},   {0, -1, 0},   {0, 0, +1},   {0, 0, -1},  {-1, +1, 0},
    {-1, -1, 0},  {+1, +1, 0},  {+1, -1, 0},  {0, +1, +1},  {0, -1, +1},  {+1, 0, +1}, {-1, 0, +1},
    {-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}, {0, +1, -1},  {0, -1, -1}, {-1, 0, -1},
    {+1, 0, -1},  {-1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}};

TEST(Floodfill, PushNeighboursTestsInTheFixedOrderAndLabelsWhatItPushes)
{
    Volume v = make_volume(3, 3, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                set_grey(v, x, y, z, x == 2 && y == 1 && z == 1 ? 0 : 50);
    Floodfill f;
    f.source = &v;
    f.reset();
    std::vector<VoxelTriple> stack;
    f.push_neighbours(1, 1, 1, stack);
    // Every neighbour but that zero is pushed, so the stack holds offsets 1 to 25 of kTestOrder in
    // order.
    ASSERT_EQ(stack.size(), 25u);
    for (int i = 1; i < 26; ++i) {
        EXPECT_EQ(stack[i - 1].x, 1 + kTestOrder[i][0]);
        EXPECT_EQ(stack[i - 1].y, 1 + kTestOrder[i][1]);
        EXPECT_EQ(stack[i - 1].z, 1 + kTestOrder[i][2]);
    }
    // Everything pushed is labelled: of the corner's neighbours only the
    // centre, which was expanded but never pushed, is still free.
    stack.clear();
    // The first call labelled every in-grid neighbour of the centre it pushed. Of the corner's
    // seven neighbours, only the centre (1, 1, 1), whose coordinates sum to 3, is still free.
    f.push_neighbours(0, 0, 0, stack);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].x + stack[0].y + stack[0].z, 3);
}

TEST(Floodfill, LabelRegionsCountsEveryRegion)
{
    // Every free voxel starts a region untested: {0, 1}, then {2, 3}.
    Volume v = make_line({5, 5, 0, 5});
    Floodfill f;
    f.source = &v;
    f.reset();
    f.set_channel_mode(Floodfill::CHANNEL_RED);
    testing::internal::CaptureStdout();
    // The zero at x = 2 is not tested when it starts the second region, so it groups with x = 3.
    // The printed line reports the two regions.
    EXPECT_EQ(f.label_regions(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Regions Found: 2 \n");
    EXPECT_EQ(f.current_label, 2);
}

TEST(Floodfill, SeedOutsideTheVolumeGivesAnEmptyDomain)
{
    Volume v = make_volume(4, 5, 6);
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x)
                set_grey(v, x, y, z, 50);
    // Indices past the last plane count as outside, and so does 5.5 on an axis of 5, which
    // truncates to 5. The far-negative z and the NaN are outside too.
    const Vector outside[] = {Vector(-1, 0, 0), Vector(4, 0, 0), Vector(0, 5.5f, 0), Vector(0, 0, 6),
                              Vector(0, 0, -3e9f), Vector(std::nanf(""), 0, 0)};
    for (const Vector& s : outside) {
        for (int fill = 0; fill < 3; ++fill) {
            Engine e(v);
            testing::internal::CaptureStdout();
            // Fill 0 is the depth fill, 1 the band fill and 2 the gain-seeded fill. Each must
            // print the outside message, return an empty domain and leave count at 0.
            std::unique_ptr<VolDomain> d = fill == 0 ? e.depth(s, 3) : fill == 1 ? e.band(s, 10)
                                                                                : e.gain_seeded(s, 40, 0, 0);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(d->voxels.empty()) << fill;
            EXPECT_NE(out.find("outside the volume"), std::string::npos) << fill;
            EXPECT_EQ(e.f.count, 0);
        }
    }
    // -0.5 truncates to 0: inside.
    Engine e(v);
    // Depth 1 takes the seed alone.
    EXPECT_EQ(e.depth(Vector(-0.5f, 0, 0), 1)->voxels, std::vector<int32_t>{0});
}

TEST(Floodfill, PreviewDimsTheSourceAndPaintsTheDomain)
{
    Volume source = make_volume(3, 2, 1);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            set_voxel(source, x, y, 0, 10 * x, 20 * y, 7, x == 0 ? 255 : 199);
    Volume output = make_volume(3, 2, 1);
    Floodfill f;
    f.source = &source;
    f.output = &output;

    // With no domain, nothing is written and the zero output stays zero.
    f.apply_preview(nullptr);
    EXPECT_TRUE(std::all_of(output.voxels, output.voxels + output.byte_count(), [](unsigned char b) { return b == 0; }));

    // The index past the grid belongs to a larger volume and is not painted.
    VolDomain domain({1, 4, 6}, "default", Vector(255, 0, 0, 255));
    f.apply_preview(&domain);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const unsigned char* p = output.voxels + 4 * output.index64(x, y, 0);
            const int i = output.index(x, y, 0);
            if (i == 1 || i == 4)
                EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 0, 0, 255}));
            else
                EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{10 * x, 20 * y, 7, x == 0 ? 25 : 19}));
        }
}

TEST(Floodfill, FillsAVolumeWiderThan256)
{
    Volume v = make_volume(512, 64, 64);
    for (std::size_t i = 0; i < v.voxel_count(); ++i)
        v.voxels[4 * i] = v.voxels[4 * i + 3] = 77;
    set_voxel(v, 511, 63, 63, 200, 0, 0, 255);   // out of band, far corner
    Volume output = make_volume(512, 64, 64);
    Engine e(v, &output);
    e.f.set_channel_mode(Floodfill::CHANNEL_RED);
    // Band 3 around 77 admits every voxel but the far corner, whose red is 200. The last taken
    // index is therefore (510, 63, 63), one before the corner.
    auto d = e.band(Vector(300, 10, 5), 3);
    ASSERT_EQ(d->size(), v.voxel_count() - 1);
    EXPECT_EQ(d->voxels.back(), v.index(510, 63, 63));
    e.f.apply_preview(d.get());
    const unsigned char* corner = output.voxels + 4 * output.index64(511, 63, 63);
    // The untaken corner keeps its RGB, and its alpha of 255 is dimmed to 25.
    EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{200, 0, 0, 25}));
    // A voxel with x above 255 is painted with the domain's red.
    EXPECT_EQ(output.voxels[4 * output.index64(511, 0, 0)], 255);

    // The other fills on a thin volume of the same width, out to its far edge.
    Volume thin = make_volume(512, 3, 4);
    for (std::size_t i = 0; i < thin.voxel_count(); ++i)
        thin.voxels[4 * i] = thin.voxels[4 * i + 3] = 77;
    set_voxel(thin, 511, 2, 3, 200, 0, 0, 255);
    Engine t(thin);
    t.f.set_channel_mode(Floodfill::CHANNEL_RED);
    // At x = 511 and y = 2 (both last), with z = 2 in 0 to 3, the seed's cube of radius 1 holds 2
    // * 2 * 3 = 12 voxels, all non-zero.
    EXPECT_EQ(t.depth(Vector(511, 2, 2), 2)->size(), 12u);
    t.f.reset();
    // The history starts from alpha 77, so the window is 77 ± 100 strictly. Every 77 is inside and
    // only the red 200 corner is shut out.
    EXPECT_EQ(t.region(Vector(511, 0, 0), 10, 1.0)->size(), thin.voxel_count() - 1);
    t.f.reset();
    EXPECT_EQ(t.gain_seeded(Vector(510, 2, 3), 78, 200, 0)->voxels,
              (std::vector<int32_t>{thin.index(510, 2, 3), thin.index(511, 2, 3)}));
    t.f.reset();
    // With upper 77 every voxel reaches upper, and the non-seeded gain fill takes the whole
    // volume.
    EXPECT_EQ(t.gain(77, 0, 0)->size(), thin.voxel_count());
}

// Breadth-first 26-connected fill from the seed through voxels the predicate accepts.
std::vector<int32_t> reference_fill(const Volume& v, int sx, int sy, int sz,
                                    const std::function<bool(int, int, int)>& accepts)
{
    // Voxels are marked when pushed, not when popped, so none is queued twice. The seed is marked
    // and taken without calling the predicate.
    std::vector<char> seen(v.voxel_count(), 0);
    std::queue<std::array<int, 3>> queue;
    queue.push({sx, sy, sz});
    seen[v.index(sx, sy, sz)] = 1;
    std::vector<int32_t> out;
    while (!queue.empty()) {
        const auto [x, y, z] = queue.front();
        queue.pop();
        out.push_back(v.index(x, y, z));
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy, nz = z + dz;
                    if (!voxel_in_bounds(nx, ny, nz, v.texwidth, v.texheight, v.texdepth))
                        continue;
                    char& s = seen[v.index(nx, ny, nz)];
                    if (s || !accepts(nx, ny, nz))
                        continue;
                    s = 1;
                    queue.push({nx, ny, nz});
                }
    }
    // Sorted so it compares directly with a domain's scan-ordered voxels.
    std::sort(out.begin(), out.end());
    return out;
}

int reference_value(const Volume& v, int x, int y, int z, int channel)
{
    const unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
    // Channel 0 multiplies the RGB sum by a third and truncates. Any other id reads byte channel -
    // 2, so 2 is red. The tests use only 0 and 2.
    if (channel == 0)
        return int((p[0] + p[1] + p[2]) * 0.3333333333333333);
    return p[channel - 2];
}

TEST(Floodfill, SeedBandAndGainFillsMatchAReferenceOnRandomVolumes)
{
    std::mt19937 rng(1234);
    const std::array<int, 3> sizes[] = {{7, 5, 6}, {16, 16, 16}, {33, 9, 4}, {1, 1, 1}};
    for (const auto& size : sizes) {
        Volume v = make_volume(size[0], size[1], size[2]);
        for (int round = 0; round < 6; ++round) {
            const int base = int(rng() % 200);
            for (std::size_t i = 0; i < v.byte_count(); ++i)
                v.voxels[i] = (unsigned char)(base + rng() % 48);
            const int channel = round % 2 == 0 ? 0 : 2;
            const int sx = int(rng() % size[0]), sy = int(rng() % size[1]), sz = int(rng() % size[2]);
            const int band = int(rng() % 24);

            Engine e(v);
            e.f.set_channel_mode(channel);
            auto d = e.band(Vector(float(sx), float(sy), float(sz)), band);
            const int s = reference_value(v, sx, sy, sz, channel);
            // The band is strict: a voxel is accepted when it differs from the seed's value by
            // less than band.
            EXPECT_EQ(d->voxels, reference_fill(v, sx, sy, sz, [&](int x, int y, int z) {
                          return std::abs(reference_value(v, x, y, z, channel) - s) < band;
                      }));
            EXPECT_EQ(e.f.count, int(d->size()));

            // The gain fill against the engine's own uncached test of one voxel.
            const int upper = base + 40, lower = base + 10;
            Engine g(v);
            g.f.set_channel_mode(channel);
            auto gd = g.gain_seeded(Vector(float(sx), float(sy), float(sz)), upper, lower, -0.05);
            // accept_gain is called on the same engine after its fill. The reference gathers the
            // component of voxels that this test accepts one at a time.
            EXPECT_EQ(gd->voxels, reference_fill(v, sx, sy, sz, [&](int x, int y, int z) {
                          return g.f.accept_gain(x, y, z);
                      }));
        }
    }
}

// The region fill written out plainly: one stack, last in first out,
// neighbours labelled as they are pushed and tested in the fixed order, the
// running statistics moved by every acceptance. Sets count to the voxels taken.
std::vector<int32_t> reference_region(const Volume& v, int sx, int sy, int sz, int channel, double k,
                                      std::uint32_t capacity, int& count)
{
    // The history starts from the seed's alpha byte, not from its channel value.
    std::vector<int> history{v.voxels[4 * v.index64(sx, sy, sz) + 3]};
    double sum = history[0], mean = sum, sd = 100;
    auto accept = [&](double value) {
        // Both edges are excluded. sd stays 100 until 25 samples are held.
        if (value <= mean - k * sd || value >= mean + k * sd)
            return false;
        // Below capacity a sample is appended; at or above it the last slot is overwritten. With
        // capacity 0 the history therefore stays at one entry.
        if (history.size() < capacity) {
            history.push_back(int(value));
            sum += value;
        } else {
            sum -= history.back();
            history.back() = int(value);
            sum += value;
        }
        mean = sum / double(history.size());
        sd = 100;
        if (history.size() >= 25) {
            double sq = 0;
            for (const int e : history)
                sq += (e - mean) * (e - mean);
            sd = std::sqrt(sq / double(history.size()));
        }
        return true;
    };
    std::vector<char> labelled(v.voxel_count(), 0);
    std::vector<std::array<int, 3>> stack{{sx, sy, sz}};
    std::vector<int32_t> out;
    count = 0;
    while (!stack.empty()) {
        // count rises once per popped voxel, the seed included, which is what the engine's count
        // is checked against.
        ++count;
        const auto [x, y, z] = stack.back();
        stack.pop_back();
        labelled[v.index(x, y, z)] = 1;
        out.push_back(v.index(x, y, z));
        for (const auto& o : kTestOrder) {
            const int nx = x + o[0], ny = y + o[1], nz = z + o[2];
            if (!voxel_in_bounds(nx, ny, nz, v.texwidth, v.texheight, v.texdepth))
                continue;
            char& l = labelled[v.index(nx, ny, nz)];
            // Only accepted neighbours are labelled. A rejected one stays free and is tested
            // again, under later statistics, when another voxel next to it is expanded.
            if (!l && accept(reference_value(v, nx, ny, nz, channel))) {
                l = 1;
                stack.push_back({nx, ny, nz});
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Voxels joined to the seed through non-zero values by at most depth - 1 steps.
std::vector<int32_t> reference_depth(const Volume& v, int sx, int sy, int sz, int channel, int depth)
{
    std::vector<int> steps(v.voxel_count(), -1);
    std::queue<std::array<int, 3>> queue;
    queue.push({sx, sy, sz});
    steps[v.index(sx, sy, sz)] = 0;
    std::vector<int32_t> out;
    while (!queue.empty()) {
        const auto [x, y, z] = queue.front();
        queue.pop();
        const int here = steps[v.index(x, y, z)];
        out.push_back(v.index(x, y, z));
        // A voxel at here steps is taken, but its neighbours would sit at here + 1, so it is
        // expanded only while here + 1 < depth. Depth 1 therefore takes the seed alone.
        if (here + 1 >= depth)
            continue;
        for (const auto& o : kTestOrder) {
            const int nx = x + o[0], ny = y + o[1], nz = z + o[2];
            if (!voxel_in_bounds(nx, ny, nz, v.texwidth, v.texheight, v.texdepth))
                continue;
            int& s = steps[v.index(nx, ny, nz)];
            // The seed's own value is not checked; a neighbour must read non-zero under the
            // channel.
            if (s < 0 && reference_value(v, nx, ny, nz, channel) != 0) {
                s = here + 1;
                queue.push({nx, ny, nz});
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// In 3D the region fill's result hangs on the exact test order and on the
// statistics at each test; the depth fill on the layer that first reaches a voxel.
TEST(Floodfill, RegionAndDepthFillsMatchAReferenceOnRandomVolumes)
{
    std::mt19937 rng(77);
    const std::array<int, 3> sizes[] = {{7, 5, 6}, {12, 11, 10}, {33, 9, 4}};
    const double tolerances[] = {0.1, 0.25, 1.0, 2.5};
    const std::uint32_t capacities[] = {0, 10, 30, 400};
    for (const auto& size : sizes) {
        Volume v = make_volume(size[0], size[1], size[2]);
        for (int round = 0; round < 8; ++round) {
            const int base = int(rng() % 180);
            for (std::size_t i = 0; i < v.byte_count(); ++i)
                v.voxels[i] = (unsigned char)(base + rng() % 64);
            const int channel = round % 2 == 0 ? 0 : 2;
            const int sx = int(rng() % size[0]), sy = int(rng() % size[1]), sz = int(rng() % size[2]);
            // k cycles every round and capacity every two, so the 8 rounds pair them as (0.1, 0),
            // (0.25, 0), (1.0, 10), (2.5, 10), (0.1, 30), (0.25, 30), (1.0, 400) and (2.5, 400).
            const double k = tolerances[round % 4];
            const std::uint32_t capacity = capacities[(round / 2) % 4];
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << "x" << size[2] << " round " << round
                                            << " k " << k << " capacity " << capacity);

            Engine e(v);
            e.f.set_channel_mode(channel);
            auto d = e.region(Vector(float(sx), float(sy), float(sz)), int(capacity), k);
            int count = 0;
            EXPECT_EQ(d->voxels, reference_region(v, sx, sy, sz, channel, k, capacity, count));
            EXPECT_EQ(e.f.count, count);

            // About a third of the voxels read 0 under the channel.
            for (std::size_t i = 0; i < v.voxel_count(); ++i)
                if (rng() % 3 == 0)
                    std::memset(v.voxels + 4 * i, 0, 3);
            for (const int depth : {1, 2, 3, 6, 100}) {
                Engine de(v);
                de.f.set_channel_mode(channel);
                auto dd = de.depth(Vector(float(sx), float(sy), float(sz)), depth);
                const auto want = reference_depth(v, sx, sy, sz, channel, depth);
                EXPECT_EQ(dd->voxels, want) << "depth " << depth;
                EXPECT_EQ(de.f.count, int(want.size())) << "depth " << depth;
            }
        }
    }
}


// Steps from the seed through non-zero red values (the seed itself counts
// whatever its value), -1 where the seed cannot reach.
std::vector<int> reference_steps(const Volume& v, int sx, int sy, int sz)
{
    // Reads the red byte directly, matching the CHANNEL_RED mode the threaded test sets.
    std::vector<int> steps(v.voxel_count(), -1);
    std::queue<std::array<int, 3>> queue;
    queue.push({sx, sy, sz});
    steps[v.index(sx, sy, sz)] = 0;
    while (!queue.empty()) {
        const auto [x, y, z] = queue.front();
        queue.pop();
        const int here = steps[v.index(x, y, z)];
        for (const auto& o : kTestOrder) {
            const int nx = x + o[0], ny = y + o[1], nz = z + o[2];
            if (!voxel_in_bounds(nx, ny, nz, v.texwidth, v.texheight, v.texdepth))
                continue;
            int& s = steps[v.index(nx, ny, nz)];
            if (s < 0 && v.voxels[4 * v.index64(nx, ny, nz)] != 0) {
                s = here + 1;
                queue.push({nx, ny, nz});
            }
        }
    }
    return steps;
}

// Wide fronts are grown on every thread, several layers between meetings,
// with each cell lowered to its fewest steps as threads find shorter ways.
// Walls with a few holes make fronts that meet from many sides; seeds on
// the grid's faces and corners send fronts into its edges. Afterwards the
// taken voxels are those fewer than depth steps away and every voxel
// reached in at most depth steps is left claimed (SET), the rest free.
TEST(Floodfill, DepthFillOnManyThreadsMatchesAReferenceOnWideVolumes)
{
    struct Case {
        const char* name;
        std::array<int, 3> size, seed;
        // With walls of 12, planes with x % 12 == 11 are zero except about one voxel in 64.
        int walls;   // a wall of zeros every `walls` planes across x (0: none), with holes
        int zeros;   // one voxel in `zeros` is 0 elsewhere (0: none)
    };
    const Case cases[] = {
        {"walls with holes", {150, 120, 64}, {75, 60, 32}, 12, 0},
        {"scattered zeros, seed on a face", {140, 180, 80}, {0, 90, 40}, 0, 4},
        {"full, seed in a corner", {170, 150, 100}, {169, 0, 99}, 0, 0},
    };
    std::mt19937 rng(2024);
    for (const Case& c : cases) {
        Volume v = make_volume(c.size[0], c.size[1], c.size[2]);
        for (int z = 0; z < c.size[2]; ++z)
            for (int y = 0; y < c.size[1]; ++y)
                for (int x = 0; x < c.size[0]; ++x) {
                    bool zero = c.zeros && rng() % unsigned(c.zeros) == 0;
                    if (c.walls && x % c.walls == c.walls - 1)
                        zero = rng() % 64 != 0;
                    set_voxel(v, x, y, z, zero ? 0 : 1 + int(rng() % 250), 7, 7, 255);
                }
        // The seed gets a non-zero red value of its own.
        set_voxel(v, c.seed[0], c.seed[1], c.seed[2], 9, 7, 7, 255);
        const std::vector<int> steps = reference_steps(v, c.seed[0], c.seed[1], c.seed[2]);
        // The largest step count to any reachable voxel; unreachable ones hold -1 and never win.
        const int farthest = *std::max_element(steps.begin(), steps.end());
        // The depths range from halfway out to one past the farthest voxel. Depth farthest + 1
        // takes every reachable voxel.
        for (const int depth : {farthest / 2 + 3, farthest - 6, farthest - 4, farthest - 1, farthest, farthest + 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", depth " << depth << " of " << farthest);
            Engine e(v);
            e.f.set_channel_mode(Floodfill::CHANNEL_RED);
            auto d = with_threads(8, [&] {
                return e.depth(Vector(float(c.seed[0]), float(c.seed[1]), float(c.seed[2])), depth);
            });
            std::vector<int32_t> taken;
            std::size_t wrong_labels = 0;
            for (int z = 0; z < v.texdepth; ++z)
                for (int y = 0; y < v.texheight; ++y)
                    for (int x = 0; x < v.texwidth; ++x) {
                        const int s = steps[v.index(x, y, z)];
                        // Taken means fewer than depth steps away.
                        if (s >= 0 && s < depth)
                            taken.push_back(v.index(x, y, z));
                        // Voxels exactly depth steps away are left SET without being taken;
                        // everything else must be FREE.
                        const unsigned char label = s >= 0 && s <= depth ? LabelGrid::SET : LabelGrid::FREE;
                        wrong_labels += e.f.labels.cells[e.f.labels.cell(x, y, z)] != label;
                    }
            // Guards that the fronts are wide enough for the threads to share the work.
            ASSERT_GT(taken.size(), 1000u);
            EXPECT_EQ(d->voxels, taken);
            EXPECT_EQ(e.f.count, int(taken.size()));
            EXPECT_EQ(wrong_labels, 0u);
        }
    }
}

// The seeded fills grow wide fronts on every thread too. On a noisy cube
// the band fill must take the reference's component, and the gain fill
// (whose rule remembers rejections) must take on eight threads what it takes
// on one; both leave exactly their voxels claimed.
TEST(Floodfill, SeededFillsOnManyThreadsMatchOnAWideNoisyVolume)
{
    const int n = 136;
    Volume v = make_volume(n, n, n);
    std::mt19937 rng(99);
    for (std::size_t i = 0; i < v.voxel_count(); ++i)
        std::memset(v.voxels + 4 * i, 96 + int(rng() % 64), 4);
    const int c = n / 2;
    // Gathers SET cells in scan order to compare with a domain's voxels.
    auto labels_left = [&](const Engine& e) {
        std::vector<int32_t> set;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (e.f.labels.cells[e.f.labels.cell(x, y, z)] == LabelGrid::SET)
                        set.push_back(v.index(x, y, z));
        return set;
    };

    Engine band(v);
    band.f.set_channel_mode(Floodfill::CHANNEL_RED);
    auto d = with_threads(8, [&] { return band.band(Vector(float(c), float(c), float(c)), 24); });
    const int s = v.voxels[4 * v.index64(c, c, c)];
    const auto want = reference_fill(v, c, c, c, [&](int x, int y, int z) {
        return std::abs(int(v.voxels[4 * v.index64(x, y, z)]) - s) < 24;
    });
    // Makes sure the band component spans most of the cube, so the threads do meet.
    ASSERT_GT(want.size(), v.voxel_count() / 2);
    EXPECT_EQ(d->voxels, want);
    EXPECT_EQ(band.f.count, int(want.size()));
    EXPECT_EQ(labels_left(band), want);

    auto gain_fill = [&](int threads) {
        Engine g(v);
        g.f.set_channel_mode(Floodfill::CHANNEL_RED);
        // The gain rule remembers rejections, so no simple reference is used; instead the 8-thread
        // result must equal the single-thread one.
        auto gd = with_threads(threads, [&] { return g.gain_seeded(Vector(float(c), float(c), float(c)), 120, 100, -0.3); });
        EXPECT_EQ(labels_left(g), gd->voxels) << threads << " threads";
        EXPECT_EQ(g.f.count, int(gd->size())) << threads << " threads";
        return gd->voxels;
    };
    const std::vector<int32_t> one = gain_fill(1);
    // Guards that the single-thread gain region is large enough to be worth comparing.
    ASSERT_GT(one.size(), v.voxel_count() / 4);
    EXPECT_EQ(gain_fill(8), one);
}

} // namespace
