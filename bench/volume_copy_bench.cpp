// Whole-volume copies, as a load makes two of them (for Reload and Undo) and
// every edit one (for Undo): Volume's own copy into fresh memory and into a
// block of the same size it already has, against one memcpy on one thread
// into fresh memory (what the copy did before). Fresh memory is the case of
// a first load: every page is faulted in and cleared by the kernel first.
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "Volume.h"

namespace {

Volume filled(int side)
{
    Volume v;
    v.texwidth = v.texheight = v.texdepth = side;
    if (v.allocate_uninitialised())
        for (std::size_t i = 0; i < v.byte_count(); i += 4096)
            v.voxels[i] = static_cast<unsigned char>(i >> 12);
    return v;
}

// A volume gives its block up to be reused by the next of its size: taking
// a block of another size first makes the next copy's block fresh.
void forget_kept_block()
{
    Volume other;
    other.texwidth = 256;
    other.texheight = 128;
    other.texdepth = 64;
    other.allocate_uninitialised();
}

bool same(const Volume& a, const Volume& b)
{
    return a.voxels && b.voxels && std::memcmp(a.voxels, b.voxels, a.byte_count()) == 0;
}

void BM_VolumeCopyIntoFreshMemory(benchmark::State& state)
{
    const Volume source = filled(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        forget_kept_block();
        Volume copy;
        state.ResumeTiming();
        copy = source;
        state.PauseTiming();
        if (!same(copy, source))
            state.SkipWithError("the copy differs");
        copy.release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.byte_count()));
}

void BM_VolumeCopyOverItsOwnBlock(benchmark::State& state)
{
    const Volume source = filled(int(state.range(0)));
    Volume copy = source;
    for (auto _ : state)
        copy = source;
    if (!same(copy, source))
        state.SkipWithError("the copy differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.byte_count()));
}

// The reference: one thread, fresh memory.
void BM_MemcpyOneThreadIntoFreshMemory(benchmark::State& state)
{
    const Volume source = filled(int(state.range(0)));
    const std::size_t n = source.byte_count();
    for (auto _ : state) {
        auto* to = static_cast<unsigned char*>(std::malloc(n));
        std::memcpy(to, source.voxels, n);
        benchmark::DoNotOptimize(to);
        state.PauseTiming();
        std::free(to);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

BENCHMARK(BM_VolumeCopyIntoFreshMemory)->ArgName("side")->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VolumeCopyOverItsOwnBlock)->ArgName("side")->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyOneThreadIntoFreshMemory)->ArgName("side")->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
