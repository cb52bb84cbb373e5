// The region fill keeps the statistics of accept_region_value bit for bit:
// the same voxels, the same history, mean, sum and standard deviation as a
// fill driven through push_neighbours, which applies that rule to every
// candidate in the fixed order.
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Floodfill.h"
#include "TestVolume.h"
#include "VolDomain.h"
#include "Volume.h"

namespace {

struct RegionResult {
    std::vector<int32_t> voxels;
    std::vector<int> history;
    double mean, std_dev, sum;
};

// A region fill on the red channel of v, ready to run.
void set_up_region_fill(Floodfill& f, Volume& v, double k, std::uint32_t capacity)
{
    f.set_channel_mode(Floodfill::CHANNEL_RED);
    f.source = &v;
    f.reset();
    f.k = k;
    f.capacity = capacity;
    f.mode = FILL_REGION;
}

RegionResult fill(Volume& v, Vector seed, double k, std::uint32_t capacity)
{
    Floodfill f;
    set_up_region_fill(f, v, k, capacity);
    Vector colour(255, 0, 0, 255);
    std::unique_ptr<VolDomain> d(f.fill_seeded(seed, int(capacity), "r", &colour));
    return {d->voxels, f.history, f.mean, f.std_dev, f.sum};
}

// The same fill, one accept_region_value per candidate through push_neighbours.
RegionResult replay(Volume& v, Vector seed, double k, std::uint32_t capacity)
{
    Floodfill f;
    set_up_region_fill(f, v, k, capacity);
    const int sx = int(seed.x), sy = int(seed.y), sz = int(seed.z);
    const unsigned char alpha = v.voxels[4 * v.index64(sx, sy, sz) + 3];
    f.history = {alpha};
    f.sum = f.mean = alpha;
    f.std_dev = 100;
    std::vector<VoxelTriple> stack{{sx, sy, sz}};
    std::vector<int32_t> taken;
    while (!stack.empty()) {
        const VoxelTriple t = stack.back();
        stack.pop_back();
        // Taken off the stack, a voxel is labelled (the seed was never pushed).
        f.labels.cells[f.labels.cell(t.x, t.y, t.z)] = LabelGrid::SET;
        taken.push_back(v.index(t.x, t.y, t.z));
        f.push_neighbours(t.x, t.y, t.z, stack);
    }
    std::sort(taken.begin(), taken.end());
    return {taken, f.history, f.mean, f.std_dev, f.sum};
}

TEST(RegionFill, KeepsTheStatisticsOfEveryAcceptanceExactly)
{
    // Values spread about a mean, so that the window's edges are met often.
    Volume v = make_volume(40, 36, 30);
    std::mt19937 rng(5);
    std::normal_distribution<double> spread(128, 30);
    for (std::size_t i = 0; i < v.voxel_count(); ++i) {
        const double s = std::clamp(spread(rng), 0.0, 255.0);
        v.voxels[4 * i] = (unsigned char)s;
        v.voxels[4 * i + 3] = (unsigned char)(255 - s);
    }
    struct Case {
        double k;
        std::uint32_t capacity;
    };
    for (const Case c : {Case{1.0, 30}, Case{1.5, 50}, Case{0.6, 400}, Case{2.0, 26}, Case{1.2, 0}, Case{0.9, 1000}}) {
        const RegionResult got = fill(v, Vector(20, 18, 15), c.k, c.capacity);
        const RegionResult want = replay(v, Vector(20, 18, 15), c.k, c.capacity);
        SCOPED_TRACE(testing::Message() << "k " << c.k << " capacity " << c.capacity);
        EXPECT_GT(got.voxels.size(), 100u);
        EXPECT_EQ(got.voxels, want.voxels);
        EXPECT_EQ(got.history, want.history);
        EXPECT_EQ(got.mean, want.mean);
        EXPECT_EQ(got.std_dev, want.std_dev);
        EXPECT_EQ(got.sum, want.sum);
    }
}

} // namespace
