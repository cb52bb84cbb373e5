// Times every flood-fill mode on n^3 volumes (n = 128, 256). Each iteration
// is what the view does for one fill: reset, fill, free the domain; the
// preview is timed on its own. The seed-band case uses the same volume, seed
// and band as bench/floodfill_vs_skimage.py.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include "Floodfill.h"
#include "Platform.h"
#include "VolDomain.h"
#include "Volume.h"

namespace {

enum class Pattern { Noise, Ball };

// Noise: grey 96..159 from a hash of the coordinates (the script computes the
// same). Ball: non-zero inside a ball that nearly fills the cube, zero outside.
Volume& volume(Pattern pattern, int n)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Volume>> cache;
    auto& slot = cache[{int(pattern), n}];
    if (slot)
        return *slot;
    slot = std::make_unique<Volume>();
    Volume& v = *slot;
    v.width = v.texwidth = v.height = v.texheight = v.depth = v.texdepth = n;
    v.allocate_zeroed();
    const double c = n / 2.0, r = n / 2.0 - 2;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                unsigned char value;
                if (pattern == Pattern::Noise) {
                    const std::uint32_t h = (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u)
                                            ^ (std::uint32_t(z) * 83492791u);
                    value = (unsigned char)(96 + (h >> 7) % 64);
                } else {
                    const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
                    value = d < r ? (unsigned char)(40 + (x + 3 * y + 5 * z) % 200) : 0;
                }
                unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
                p[0] = p[1] = p[2] = value;
                p[3] = 255;
            }
    return v;
}

template <class Fill>
void run_fill(benchmark::State& state, Pattern pattern, Fill fill)
{
    const int n = int(state.range(0));
    Volume& v = volume(pattern, n);
    Floodfill f;
    f.set_channel_mode(Floodfill::CHANNEL_RED);
    Vector colour(255, 0, 0, 255);
    const Vector seed(float(n / 2), float(n / 2), float(n / 2));
    std::size_t voxels = 0;
    std::uint64_t index_sum = 0;
    for (auto _ : state) {
        f.source = &v;
        f.reset();
        std::unique_ptr<VolDomain> d(fill(f, seed, &colour));
        voxels = d->size();
        benchmark::DoNotOptimize(d->voxels.data());
        state.PauseTiming();
        index_sum = 0;
        for (const std::int32_t i : d->voxels)
            index_sum += std::uint64_t(i);
        state.ResumeTiming();
        f.source = nullptr;
    }
    state.counters["voxels"] = double(voxels);
    // Which voxels, for the comparison script (kept below 2^40, exact in a double).
    state.counters["index_sum"] = double(index_sum % (std::uint64_t(1) << 40));
    state.SetItemsProcessed(state.iterations() * std::int64_t(voxels));
}

void BM_Depth(benchmark::State& state)
{
    run_fill(state, Pattern::Ball, [](Floodfill& f, Vector seed, Vector* colour) {
        f.mode = FILL_NONZERO;
        return f.fill_depth(seed, 500, "default", colour);
    });
}

// Band 24 takes |v - s| < 24, skimage's tolerance 23.
void BM_SeedBand(benchmark::State& state)
{
    run_fill(state, Pattern::Noise, [](Floodfill& f, Vector seed, Vector* colour) {
        f.mode = FILL_SEED_BAND;
        return f.fill_seeded(seed, 24, "default", colour);
    });
}

void BM_Region(benchmark::State& state)
{
    run_fill(state, Pattern::Noise, [](Floodfill& f, Vector seed, Vector* colour) {
        f.k = 1.5;
        f.mode = FILL_REGION;
        f.capacity = 50;
        return f.fill_seeded(seed, 50, "default", colour);
    });
}

void BM_GainSeeded(benchmark::State& state)
{
    run_fill(state, Pattern::Noise, [](Floodfill& f, Vector seed, Vector* colour) {
        f.mode = FILL_GAIN;
        return f.fill_gain_seeded(seed, 150, 120, -0.2, "default", colour);
    });
}

void BM_Gain(benchmark::State& state)
{
    run_fill(state, Pattern::Noise, [](Floodfill& f, Vector, Vector* colour) {
        return f.fill_gain(150, 120, -0.2, "default", colour);
    });
}

void BM_Preview(benchmark::State& state)
{
    const int n = int(state.range(0));
    Volume& source = volume(Pattern::Ball, n);
    Volume output = source;
    Floodfill f;
    f.source = &source;
    f.output = &output;
    f.reset();
    f.mode = FILL_NONZERO;
    Vector colour(255, 0, 0, 255);
    std::unique_ptr<VolDomain> d(f.fill_depth(Vector(float(n / 2), float(n / 2), float(n / 2)), 500, "default",
                                              &colour));
    for (auto _ : state) {
        f.apply_preview(d.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(source.voxel_count()));
}

} // namespace

BENCHMARK(BM_Depth)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeedBand)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Region)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GainSeeded)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gain)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Preview)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// Starts as the program does: with the allocator's thresholds set, and with
// huge pages when started by bench/run.sh (fresh pages cost a fault each on
// a virtual machine).
int main(int argc, char** argv)
{
    tune_allocator_for_large_buffers();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::fprintf(stderr, "GLIBC_TUNABLES=%s\n", std::getenv("GLIBC_TUNABLES") ? std::getenv("GLIBC_TUNABLES") : "");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
