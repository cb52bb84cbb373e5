// The Gaussian smoothing and the unsharp mask: three 1D passes (z, then y,
// then x) with double sums, rounded once at the end.
#include "Filter3D.h"
#include "Parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <immintrin.h>
#include <omp.h>

namespace {

#define LUMIGRAIN_INLINE inline __attribute__((always_inline))

// One row of each pass. rows point at the middle row of the 2a + 1 the sum
// reads (rows[-a] .. rows[a]); count values are written.
struct RowKernels {
    void (*z_row)(double* out, const unsigned char* const* rows, const double* k, int a, std::size_t count);
    void (*sum_row)(double* out, const double* const* rows, const double* k, int a, std::size_t count);
    void (*store_row)(unsigned char* out, const double* sums, std::size_t count, bool unsharp);
};

// The SSE2 baseline of every x86-64: no FMA, each product rounded before
// it is added.
namespace sse2 {
constexpr std::size_t kLanes = 2;
typedef double vd __attribute__((vector_size(16)));
typedef int vi __attribute__((vector_size(8)));
LUMIGRAIN_INLINE vd splat(double k)
{
    return reinterpret_cast<vd>(_mm_set1_pd(k));
}
LUMIGRAIN_INLINE vi widen(const unsigned char* p)
{
    return vi{p[0], p[1]};
}
LUMIGRAIN_INLINE vd to_double(vi v)
{
    return __builtin_convertvector(v, vd);
}
LUMIGRAIN_INLINE vi to_int(vd v)
{
    return __builtin_convertvector(v, vi);
}
LUMIGRAIN_INLINE void narrow_store(unsigned char* p, vi v)
{
    p[0] = static_cast<unsigned char>(v[0]);
    p[1] = static_cast<unsigned char>(v[1]);
}
LUMIGRAIN_INLINE vd vfmadd(vd a, vd b, vd c)
{
    return a * b + c;
}
LUMIGRAIN_INLINE double sfmadd(double a, double b, double c)
{
    return a * b + c;
}
#include "SmoothRows.inc"
}  // namespace sse2

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIGRAIN_WIDE_DISPATCH 1

// With AVX2 or AVX-512 every multiply-add is fused (rounded once), as the
// filter has always summed on processors with FMA: the two widths give the
// same bytes, which may differ from the baseline's where a sum falls within
// a rounding error of a half.
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2 {
constexpr std::size_t kLanes = 4;
typedef double vd __attribute__((vector_size(32)));
typedef int vi __attribute__((vector_size(16)));
LUMIGRAIN_INLINE vd splat(double k)
{
    return reinterpret_cast<vd>(_mm256_set1_pd(k));
}
LUMIGRAIN_INLINE vi widen(const unsigned char* p)
{
    std::int32_t four;
    std::memcpy(&four, p, sizeof four);
    return reinterpret_cast<vi>(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
}
LUMIGRAIN_INLINE vd to_double(vi v)
{
    return reinterpret_cast<vd>(_mm256_cvtepi32_pd(reinterpret_cast<__m128i>(v)));
}
LUMIGRAIN_INLINE vi to_int(vd v)
{
    return reinterpret_cast<vi>(_mm256_cvttpd_epi32(reinterpret_cast<__m256d>(v)));
}
LUMIGRAIN_INLINE void narrow_store(unsigned char* p, vi v)
{
    const __m128i bytes = _mm_shuffle_epi8(reinterpret_cast<__m128i>(v), _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1,
                                                                                      -1, -1, -1, -1, -1, -1, -1, -1));
    const std::int32_t four = _mm_cvtsi128_si32(bytes);
    std::memcpy(p, &four, sizeof four);
}
LUMIGRAIN_INLINE vd vfmadd(vd a, vd b, vd c)
{
    return reinterpret_cast<vd>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b),
                                                reinterpret_cast<__m256d>(c)));
}
LUMIGRAIN_INLINE double sfmadd(double a, double b, double c)
{
    return __builtin_fma(a, b, c);
}
#include "SmoothRows.inc"
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512bw,avx512dq,avx2,fma")
namespace avx512 {
constexpr std::size_t kLanes = 8;
typedef double vd __attribute__((vector_size(64)));
typedef int vi __attribute__((vector_size(32)));
LUMIGRAIN_INLINE vd splat(double k)
{
    return reinterpret_cast<vd>(_mm512_set1_pd(k));
}
LUMIGRAIN_INLINE vi widen(const unsigned char* p)
{
    return reinterpret_cast<vi>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
LUMIGRAIN_INLINE vd to_double(vi v)
{
    return reinterpret_cast<vd>(_mm512_maskz_cvtepi32_pd(0xff, reinterpret_cast<__m256i>(v)));
}
LUMIGRAIN_INLINE vi to_int(vd v)
{
    return reinterpret_cast<vi>(_mm512_maskz_cvttpd_epi32(0xff, reinterpret_cast<__m512d>(v)));
}
LUMIGRAIN_INLINE void narrow_store(unsigned char* p, vi v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_maskz_cvtepi32_epi8(0xff, reinterpret_cast<__m256i>(v)));
}
LUMIGRAIN_INLINE vd vfmadd(vd a, vd b, vd c)
{
    return reinterpret_cast<vd>(_mm512_fmadd_pd(reinterpret_cast<__m512d>(a), reinterpret_cast<__m512d>(b),
                                                reinterpret_cast<__m512d>(c)));
}
LUMIGRAIN_INLINE double sfmadd(double a, double b, double c)
{
    return __builtin_fma(a, b, c);
}
#include "SmoothRows.inc"
}  // namespace avx512
#pragma GCC pop_options
#endif

const RowKernels& pick_kernels(bool wide, bool avx512)
{
#ifdef LUMIGRAIN_WIDE_DISPATCH
    if (wide && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        if (avx512 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
            return avx512::kernels;
        return avx2::kernels;
    }
#endif
    (void)wide;
    (void)avx512;
    return sse2::kernels;
}

// Rows of originals a strip sweep reads, in bytes: the 2a + 1 planes of the
// z-pass over the strip and its a rows above and below. Sized to stay in the
// processor's caches while the sweep walks down the planes.
constexpr std::size_t kStripBytes = std::size_t(2) << 20;

// The planes to write (a <= z < d - a) are shared out in runs, one per
// thread, each swept as one thread would sweep them all; the originals a
// run needs from its neighbours' planes are copied before any run writes,
// so the threads meet only once. A run sweeps its planes strip by strip
// (rows ys0 <= y < ys1), writing a strip of a plane as soon as its sums are
// done; the originals it has overwritten are kept: the strip's rows of the
// last a + 1 planes (ring), and the last a rows of the previous strip in
// every plane of the run (halo). Every sum is computed as on one thread in
// one strip: the bytes depend neither on the thread count nor on the strips.
void smooth(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights, bool wide, bool avx512,
            bool unsharp, int strip_rows)
{
    const int n = static_cast<int>(weights.size());
    if (n % 2 == 0 || w < n || h < n || d < n)
        return;
    const RowKernels& kern = pick_kernels(wide, avx512);
    const int a = n / 2;
    const double* k = weights.data() + a;   // k[-a..a], symmetric
    const std::size_t row = std::size_t(w) * 4;
    const std::size_t plane = row * std::size_t(h);
    const std::size_t x0 = std::size_t(a) * 4, xcount = row - 2 * x0;
    const int first = a, last = d - a;    // planes written: first <= z < last
    const int top = a, bottom = h - a;    // rows written: top <= y < bottom
    const int runs = worth_sharing(plane / 4 * std::size_t(d)) ? std::min(last - first, omp_get_max_threads()) : 1;
    auto run_start = [&](int r) { return first + int(std::int64_t(last - first) * r / runs); };

    // Strips of at least a rows (so that a halo lies within one strip),
    // split evenly.
    int strip = strip_rows;
    if (strip <= 0)
        strip = int(std::min<std::size_t>(std::size_t(h), kStripBytes / (std::size_t(n) * row))) - 2 * a;
    strip = std::max({strip, a, 16});
    const int strips = std::max(1, (bottom - top) / strip);
    auto strip_start = [&](int s) { return top + int(std::int64_t(bottom - top) * s / strips); };
    const std::size_t tallest = std::size_t(strip_start(1) - strip_start(0)) + 1;

    // Per run: the originals of the a planes before it and the a after it
    // that another run writes (planes outside first..last are never written).
    // Left uninitialised: each run's thread writes (and so first touches) its own.
    const std::unique_ptr<unsigned char[]> edges(runs > 1 ? new unsigned char[2 * std::size_t(a) * std::size_t(runs) * plane]
                                                          : nullptr);
    auto edge = [&](int r, int p, int z0, int z1) -> unsigned char* {
        const std::size_t slot = p < z0 ? std::size_t(p - (z0 - a)) : std::size_t(a) + std::size_t(p - z1);
        return edges.get() + (2 * std::size_t(a) * std::size_t(r) + slot) * plane;
    };

    // The whole team, not `runs` threads: a smaller team would make OpenMP
    // end the spare threads and start them again for the next full loop.
#pragma omp parallel if (runs > 1)
    {
#pragma omp for schedule(static)
        for (int r = 0; r < runs; ++r) {
            const int z0 = run_start(r), z1 = run_start(r + 1);
            if (runs == 1)
                continue;
            for (int p = z0 - a; p < z1 + a; ++p)
                if ((p < z0 || p >= z1) && p >= first && p < last)
                    std::memcpy(edge(r, p, z0, z1), rgba + std::size_t(p) * plane, plane);
        }
        // implicit barrier: every run has its neighbours' originals
#pragma omp for schedule(static)
        for (int r = 0; r < runs; ++r) {
            const int z0 = run_start(r), z1 = run_start(r + 1);
            const std::size_t ring_slot = tallest * row;
            // Every value is written before it is read.
            const std::unique_ptr<unsigned char[]> ring(new unsigned char[std::size_t(a + 1) * ring_slot]);
            const std::unique_ptr<unsigned char[]> halos(
                strips > 1 ? new unsigned char[2 * std::size_t(z1 - z0) * std::size_t(a) * row] : nullptr);
            const std::unique_ptr<double[]> sums(new double[std::size_t(n + 2) * row]);
            double* const zsums = sums.get();
            double* const ysum = zsums + std::size_t(n) * row;
            double* const xsum = ysum + row;
            std::vector<const unsigned char*> byte_rows(n);
            std::vector<const double*> zrows(n), xrows(n);
            for (int i = -a; i <= a; ++i)
                xrows[i + a] = ysum + x0 + i * 4;
            for (int s = 0; s < strips; ++s) {
                const int ys0 = strip_start(s), ys1 = strip_start(s + 1);
                const std::size_t halo_size = std::size_t(z1 - z0) * std::size_t(a) * row;
                const unsigned char* halo_before = strips > 1 ? halos.get() + std::size_t(s & 1) * halo_size : nullptr;
                unsigned char* halo_after = strips > 1 ? halos.get() + std::size_t((s + 1) & 1) * halo_size : nullptr;
                for (int z = z0; z < z1; ++z) {
                    unsigned char* volume_plane = rgba + std::size_t(z) * plane;
                    unsigned char* kept = ring.get() + std::size_t(z % (a + 1)) * ring_slot;
                    std::memcpy(kept, volume_plane + std::size_t(ys0) * row, std::size_t(ys1 - ys0) * row);
                    if (s + 1 < strips)
                        std::memcpy(halo_after + std::size_t(z - z0) * std::size_t(a) * row,
                                    volume_plane + std::size_t(ys1 - a) * row, std::size_t(a) * row);
                    // The original row y of plane p.
                    auto original = [&](int p, int y) -> const unsigned char* {
                        if (p < first || p >= last || y < top || y >= bottom)
                            return rgba + std::size_t(p) * plane + std::size_t(y) * row;   // never written
                        if (p < z0 || p >= z1)
                            return edge(r, p, z0, z1) + std::size_t(y) * row;
                        if (y < ys0)
                            return halo_before + (std::size_t(p - z0) * std::size_t(a) + std::size_t(y - (ys0 - a))) * row;
                        if (y >= ys1 || p > z)
                            return rgba + std::size_t(p) * plane + std::size_t(y) * row;   // not written yet
                        return ring.get() + std::size_t(p % (a + 1)) * ring_slot + std::size_t(y - ys0) * row;
                    };
                    auto z_sum = [&](int y) {
                        for (int i = -a; i <= a; ++i)
                            byte_rows[i + a] = original(z + i, y);
                        kern.z_row(zsums + std::size_t(y % n) * row, byte_rows.data() + a, k, a, row);
                    };
                    for (int y = ys0 - a; y < ys0 + a; ++y)
                        z_sum(y);
                    for (int y = ys0; y < ys1; ++y) {
                        z_sum(y + a);
                        for (int i = -a; i <= a; ++i)
                            zrows[i + a] = zsums + std::size_t((y + i) % n) * row;
                        kern.sum_row(ysum, zrows.data() + a, k, a, row);
                        kern.sum_row(xsum, xrows.data() + a, k, a, xcount);
                        kern.store_row(volume_plane + std::size_t(y) * row + x0, xsum, xcount, unsharp);
                    }
                }
            }
        }
    }
}

}  // namespace

void smooth_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights, bool wide,
                     int strip_rows, bool avx512)
{
    smooth(rgba, w, h, d, weights, wide, avx512, false, strip_rows);
}

void unsharp_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights, bool wide,
                      int strip_rows, bool avx512)
{
    smooth(rgba, w, h, d, weights, wide, avx512, true, strip_rows);
}
