// The machine's floors, against which the other benchmarks are read: the
// rate of a plain copy (bytes copied per second, one core and every core)
// and of float multiply-adds (one core and every core).
#include <cstring>
#include <vector>

#include <immintrin.h>
#include <omp.h>

#include <benchmark/benchmark.h>

namespace {

// 512 MiB per buffer; the two buffers together take 1 GiB.
constexpr std::size_t kCopyBytes = std::size_t(512) << 20;   // far beyond every cache

void copy(benchmark::State& state, bool all_cores)
{
    // Both filled so every page is faulted in before the timed copies.
    std::vector<unsigned char> from(kCopyBytes, 1), to(kCopyBytes, 2);
    const int threads = all_cores ? omp_get_max_threads() : 1;
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int t = 0; t < threads; ++t) {
            // Bounds from products, not from a fixed chunk, so no remainder is lost: with 3
            // threads they are 0, 178956970, 357913941 and 536870912.
            const std::size_t begin = kCopyBytes * std::size_t(t) / std::size_t(threads);
            const std::size_t end = kCopyBytes * std::size_t(t + 1) / std::size_t(threads);
            std::memcpy(to.data() + begin, from.data() + begin, end - begin);
        }
        benchmark::ClobberMemory();
    }
    // Counts the bytes copied once per iteration, not the bytes read plus written.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCopyBytes));
}

void BM_CopyOneCore(benchmark::State& state) { copy(state, false); }
void BM_CopyAllCores(benchmark::State& state) { copy(state, true); }

constexpr int kChains = 12;                 // independent accumulators hide the FMA latency
constexpr long kRounds = 1L << 22;

// Only this function is built for AVX2 and FMA; fma() checks the processor before any call reaches
// it.
__attribute__((target("avx2,fma"))) float fma_chains(float seed)
{
    __m256 acc[kChains];
    for (int i = 0; i < kChains; ++i)
        acc[i] = _mm256_set1_ps(seed + float(i));
    // Each lane tends to the fixed point a / (1 - m) = 1e-7 / 1e-6 = 0.1, so the values stay
    // finite and normal for all 2^22 rounds.
    const __m256 m = _mm256_set1_ps(0.999999f), a = _mm256_set1_ps(1e-7f);
    for (long r = 0; r < kRounds; ++r)
        for (int i = 0; i < kChains; ++i)
            acc[i] = _mm256_fmadd_ps(acc[i], m, a);
    // Every chain feeds the returned lane, so the compiler cannot drop any chain's work.
    __m256 sum = acc[0];
    for (int i = 1; i < kChains; ++i)
        sum = _mm256_add_ps(sum, acc[i]);
    float out[8];
    _mm256_storeu_ps(out, sum);
    return out[0];
}

void fma(benchmark::State& state, bool all_cores)
{
    // Skips before the timed loop, so no unsupported instruction runs.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        state.SkipWithError("no AVX2 and FMA");
        return;
    }
    const int threads = all_cores ? omp_get_max_threads() : 1;
    float sink = 0;
    for (auto _ : state) {
#pragma omp parallel for num_threads(threads) reduction(+ : sink)
        for (int t = 0; t < threads; ++t)
            sink += fma_chains(float(t));
    }
    benchmark::DoNotOptimize(sink);
    // Per thread and iteration 2^22 rounds of 12 chains of 8 lanes, 402,653,184 multiply-adds;
    // kIsRate divides the count by the time.
    state.counters["FMA_per_s"] = benchmark::Counter(double(state.iterations()) * threads * kRounds * kChains * 8,
                                                     benchmark::Counter::kIsRate);
}

void BM_FmaOneCore(benchmark::State& state) { fma(state, false); }
void BM_FmaAllCores(benchmark::State& state) { fma(state, true); }

} // namespace

// Five repetitions of each floor; the library reports every run besides their aggregates.
BENCHMARK(BM_CopyOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_CopyAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_FmaOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_FmaAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

BENCHMARK_MAIN();
