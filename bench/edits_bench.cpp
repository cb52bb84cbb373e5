// Times the byte edits of the working volume (threshold, transfer function,
// HSV remap, brightness/contrast) on RGBA volumes of 256^3 and 512^3, each
// beside a plain single-threaded copy of the same bytes. Every edit row also
// reports x_copy: its time over the best of three copies timed in the same
// run, just before it.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Volume.h"
#include "VolumeEdits.h"

namespace {

// Each byte, every channel included, comes from its index times a fixed constant, shifted right by
// 13 and cut to 8 bits, so the edits meet varied values rather than the zeros that allocate_zeroed
// leaves.
Volume make_volume(int n)
{
    Volume v;
    v.width = v.texwidth = n;
    v.height = v.texheight = n;
    v.depth = v.texdepth = n;
    v.allocate_zeroed();
    for (std::size_t i = 0; i < v.byte_count(); ++i)
        v.voxels[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    return v;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best of three single-threaded copies of the volume's bytes.
double copy_seconds(const Volume& v, std::vector<unsigned char>& target)
{
    // Starts far above any real time so that the first copy always replaces it; only the fastest
    // of the three copies is kept.
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        std::memcpy(target.data(), v.voxels, v.byte_count());
        // The target is never read, so without this the compiler could drop the memcpy as dead.
        benchmark::ClobberMemory();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

void BM_Copy(benchmark::State& state)
{
    const Volume v = make_volume(static_cast<int>(state.range(0)));
    // Filled with 1 so that its pages are already touched before any copy is timed.
    std::vector<unsigned char> target(v.byte_count(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), v.voxels, v.byte_count());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(v.byte_count()));
}

template <typename Edit>
void run(benchmark::State& state, Edit edit)
{
    Volume v = make_volume(static_cast<int>(state.range(0)));
    std::vector<unsigned char> target(v.byte_count(), 1);
    // Timed once per case, on the same volume and target, just before the edit loop; this is the
    // baseline of x_copy.
    const double copy = copy_seconds(v, target);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The edit works in place, so every iteration after the first edits the bytes the one
        // before left.
        edit(v);
        benchmark::ClobberMemory();
        // Own clock beside the library's, kept only to form x_copy.
        total += seconds_since(start);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(v.byte_count()));
    // Mean seconds per edit over the best copy: an edit of 30 ms against a copy of 15 ms gives
    // 2.0.
    state.counters["x_copy"] = total / state.iterations() / copy;
}

void BM_Threshold(benchmark::State& state)
{
    run(state, [](Volume& v) { threshold_volume(v, 10, 200); });
}

void BM_TransferFunction(benchmark::State& state)
{
    // Only the middle component varies: b = 0 gives 318.25, b = 1 gives 255 - 7 + 63.25 = 311.25.
    std::vector<Vector> curve(256);
    for (int b = 0; b < 256; ++b)
        curve[b] = Vector(0, 255.0f - ((b * 7) & 255) + 63.25f, 0);
    run(state, [&](Volume& v) { transfer_function_volume(v, curve, 63.75f, 1); });
}

void BM_HsvRemap(benchmark::State& state)
{
    run(state, [](Volume& v) { colour_remap_volume(v, 2, Vector(), 240.0f, 30.0f, 220.0f); });
}

void BM_BrightnessContrast(benchmark::State& state)
{
    run(state, [](Volume& v) { brightness_contrast_volume(v, 100, 100); });
}

} // namespace

// Wall time, not this thread's CPU time, so that work run on other threads is counted too.
BENCHMARK(BM_Copy)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Threshold)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferFunction)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HsvRemap)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrightnessContrast)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
