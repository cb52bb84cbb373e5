#include "Filter3D.h"
#include "Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <omp.h>

#include "GaussianKernel.h"
#include "SobelKernel.h"
#include "Volume.h"

namespace {

constexpr double degrees_per_radian = 57.29577791868205;
constexpr double sobel_factor = 0.019230769230769232;   // 1/52: a 0..255 step gives 127.5

// Counts of each alpha value, summed from per-thread counts (exact).
void alpha_histogram(const unsigned char* rgba, std::size_t voxels, std::uint64_t* hist)
{
    std::fill(hist, hist + 256, 0);
    const std::int64_t n = std::int64_t(voxels);
#pragma omp parallel if (worth_sharing(voxels))
    {
        std::uint64_t own[256] = {};
#pragma omp for schedule(static) nowait
        for (std::int64_t i = 0; i < n; ++i)
            ++own[rgba[4 * i + 3]];
#pragma omp critical(lumigrain_alpha_histogram)
        for (int b = 0; b < 256; ++b)
            hist[b] += own[b];
    }
}

}  // namespace

bool Filter3D::take_dimensions()
{
    if (!volume || !volume->voxels)
        return false;
    width = volume->texwidth;
    height = volume->texheight;
    depth = volume->texdepth;
    return true;
}

namespace {

// Replaces a buffer with `count` zeroed elements; null when memory runs out.
template <typename T>
T* replace_buffer(std::vector<T>& buffer, std::size_t count)
{
    std::vector<T>().swap(buffer);
    try {
        buffer.assign(count, T(0));
    } catch (const std::bad_alloc&) {
        std::printf("ERROR: out of memory for a filter buffer of %zu values\n", count);
        return nullptr;
    }
    return buffer.data();
}

}  // namespace

void Filter3D::copy_volume()
{
    if (!take_dimensions())
        return;
    if (alloc_copy())
        std::memcpy(copy.data(), volume->voxels, copy.size());
}

unsigned char* Filter3D::alloc_copy()
{
    return replace_buffer(copy, std::size_t(width) * std::size_t(height) * std::size_t(depth) * 4);
}

unsigned char* Filter3D::alloc_blur()
{
    return replace_buffer(blur, std::size_t(width) * std::size_t(height) * std::size_t(depth) * 4);
}

std::int16_t* Filter3D::alloc_gradient()
{
    return replace_buffer(gradient, std::size_t(width) * std::size_t(height) * std::size_t(depth));
}

void Filter3D::blur_to_copy()
{
    if (!blur.empty() && !copy.empty())
        std::copy_n(blur.begin(), std::min(blur.size(), copy.size()), copy.begin());
}

void Filter3D::blur_to(unsigned char* destination) const
{
    if (destination && !blur.empty())
        std::memcpy(destination, blur.data(), blur.size());
}

void Filter3D::gradient_to(std::int16_t* destination) const
{
    if (destination && !gradient.empty())
        std::memcpy(destination, gradient.data(), gradient.size() * sizeof(std::int16_t));
}

void Filter3D::histogram_equalise()
{
    if (!take_dimensions())
        return;
    equalise_alpha(volume->voxels, volume->voxel_count());
}

void Filter3D::contrast_stretch()
{
    if (!take_dimensions())
        return;
    if (!stretch_alpha(volume->voxels, volume->voxel_count()))
        std::printf("Contrast Stretching: no alpha range to stretch, volume unchanged\n");
}

void Filter3D::gaussian(int size, double sigma)
{
    std::printf("Gaussian Smoothing: (sigma %f size %d)\n\n", sigma, size);
    if (!take_dimensions())
        return;
    GaussianKernel kernel;
    kernel.sigma = sigma;
    smooth_interior(volume->voxels, width, height, depth, kernel.kernel1D(sigma, size));
}

void Filter3D::unsharp(int, int, float sigma, int size)
{
    if (!take_dimensions())
        return;
    std::printf("Applying Gaussian Smoothing: (sigma: %.2f, size: %d)\n", sigma, size);
    GaussianKernel kernel;
    kernel.sigma = sigma;
    unsharp_interior(volume->voxels, width, height, depth, kernel.kernel1D(sigma, size));
}

void Filter3D::sobel(int type)
{
    if (type != 4 || !take_dimensions())
        return;
    sobel_magnitude(volume->voxels, width, height, depth);
}

double orientation_degrees(double a, double b)
{
    if (a == 0.0)
        return b == 0.0 ? 0.0 : 90.0;
    if ((a < 0.0) != (b < 0.0) && b != 0.0)
        return 180.0 - std::atan(-b / a) * degrees_per_radian;
    return std::atan(b / a) * degrees_per_radian;
}

void equalise_alpha(unsigned char* rgba, std::size_t voxels)
{
    std::uint64_t hist[256];
    alpha_histogram(rgba, voxels, hist);
    hist[0] = 0;
    std::uint64_t e = 0;
    for (std::uint64_t h : hist)
        e += h;
    unsigned char lut[256] = {};   // no non-zero alpha: everything becomes 0
    if (e > 0) {
        std::uint64_t cdf = 0;
        for (int i = 0; i < 256; ++i) {
            cdf += hist[i];
            // trunc(255 / e * cdf + 0.5) in integers, so that an exact .5 rounds up.
            lut[i] = static_cast<unsigned char>((510 * cdf + e) / (2 * e));
        }
    }
    const std::int64_t n = std::int64_t(voxels);
#pragma omp parallel for schedule(static) if (worth_sharing(voxels))
    for (std::int64_t i = 0; i < n; ++i) {
        unsigned char* p = rgba + 4 * i;
        std::memset(p, lut[p[3]], 4);
    }
}

bool stretch_alpha(unsigned char* rgba, std::size_t voxels)
{
    std::uint64_t hist[256];
    alpha_histogram(rgba, voxels, hist);
    const double n = static_cast<double>(voxels);
    int low = -1, high = -1;
    std::uint64_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        if (low < 0 && sum > 0.05 * n)
            low = i;
        if (sum < 0.95 * n)
            high = i;
    }
    if (low < 0 || high < low)
        return false;
    unsigned char lut[256];
    for (int a = 0; a < 256; ++a) {
        if (high == low) {
            lut[a] = a > low ? 255 : 0;
            continue;
        }
        // Scaled before dividing, so that a == high gives exactly 255.
        const double v = 255.0 * (a - low) / (high - low);
        lut[a] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
    }
    const std::int64_t count = std::int64_t(voxels);
#pragma omp parallel for schedule(static) if (worth_sharing(voxels))
    for (std::int64_t i = 0; i < count; ++i) {
        unsigned char* p = rgba + 4 * i;
        if (p[3] != 0)
            std::memset(p, lut[p[3]], 4);
    }
    return true;
}

namespace {

// Vectors of doubles: two fill an SSE2 register (every x86-64), four an AVX
// one. The smoothing is built for both and picks the wider where the
// processor has AVX2 and FMA.
typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef int v4i __attribute__((vector_size(16)));
typedef unsigned char v16u8 __attribute__((vector_size(16)));
typedef short v16i16 __attribute__((vector_size(32)));
typedef short v4i16 __attribute__((vector_size(8)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIGRAIN_AVX2_DISPATCH 1
#endif

#define LUMIGRAIN_INLINE inline __attribute__((always_inline))

template <typename V>
LUMIGRAIN_INLINE void load(V& r, const double* p)
{
    std::memcpy(&r, p, sizeof r);
}

LUMIGRAIN_INLINE void load(v2d& r, const unsigned char* p)
{
    r = v2d{static_cast<double>(p[0]), static_cast<double>(p[1])};
}

template <typename V>
LUMIGRAIN_INLINE void load_pair(V& r, const double* up, const double* down)
{
    V d;
    load(r, up);
    load(d, down);
    r += d;
}

// Byte pairs add up exactly in ints before the one conversion.
LUMIGRAIN_INLINE void load_pair(v2d& r, const unsigned char* up, const unsigned char* down)
{
    r = v2d{static_cast<double>(up[0] + down[0]), static_cast<double>(up[1] + down[1])};
}

// acc += k x elements 4q .. 4q + 3 of s.
template <int q>
LUMIGRAIN_INLINE void add_quarter(v4d& acc, double k, const v16i16& s)
{
    const v4i16 part = __builtin_shufflevector(s, s, 4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3);
    acc += k * __builtin_convertvector(__builtin_convertvector(part, v4i), v4d);
}

LUMIGRAIN_INLINE void add_sixteen(v4d* acc, double k, const v16i16& s)
{
    add_quarter<0>(acc[0], k, s);
    add_quarter<1>(acc[1], k, s);
    add_quarter<2>(acc[2], k, s);
    add_quarter<3>(acc[3], k, s);
}

// out[j] = k[0] rows[0][j] + sum over i = 1..a of k[i] (rows[i][j] + rows[-i][j])
// for j < count. Sixteen sums at a time stay in registers across the taps.
template <typename V, typename T>
LUMIGRAIN_INLINE void symmetric_pass(double* out, const T* const* rows, const double* k, int a,
                                     std::size_t count)
{
    std::size_t j = 0;
    if constexpr (sizeof(V) == sizeof(v4d) && sizeof(T) == 1) {
        // Sixteen bytes a side per tap, widened and paired in 16 bits.
        for (; j + 16 <= count; j += 16) {
            v4d acc[4] = {};
            v16u8 u, d;
            std::memcpy(&u, rows[0] + j, sizeof u);
            add_sixteen(acc, k[0], __builtin_convertvector(u, v16i16));
            for (int i = 1; i <= a; ++i) {
                std::memcpy(&u, rows[i] + j, sizeof u);
                std::memcpy(&d, rows[-i] + j, sizeof d);
                add_sixteen(acc, k[i], __builtin_convertvector(u, v16i16) + __builtin_convertvector(d, v16i16));
            }
            std::memcpy(out + j, acc, sizeof acc);
        }
    } else {
        constexpr std::size_t width = sizeof(V) / sizeof(double);
        constexpr std::size_t groups = 16 / width;
        for (; j + 16 <= count; j += 16) {
            V acc[groups], v;
            for (std::size_t g = 0; g < groups; ++g) {
                load(v, rows[0] + j + width * g);
                acc[g] = k[0] * v;
            }
            for (int i = 1; i <= a; ++i) {
                const T* up = rows[i] + j;
                const T* down = rows[-i] + j;
                const double ki = k[i];
                for (std::size_t g = 0; g < groups; ++g) {
                    load_pair(v, up + width * g, down + width * g);
                    acc[g] += ki * v;
                }
            }
            std::memcpy(out + j, acc, sizeof acc);
        }
    }
    for (; j < count; ++j) {
        double acc = k[0] * rows[0][j];
        for (int i = 1; i <= a; ++i)
            acc += k[i] * static_cast<double>(rows[i][j] + rows[-i][j]);
        out[j] = acc;
    }
}

// One 1D pass over bytes or over double sums, built for the SSE2 baseline
// and for AVX2; the two give the same sums (no contraction into FMA, the
// same order of additions).
using BytePass = void (*)(double*, const unsigned char* const*, const double*, int, std::size_t);
using SumPass = void (*)(double*, const double* const*, const double*, int, std::size_t);

template <typename T>
void pass_sse2(double* out, const T* const* rows, const double* k, int a, std::size_t count)
{
    symmetric_pass<v2d>(out, rows, k, a, count);
}

#ifdef LUMIGRAIN_AVX2_DISPATCH
template <typename T>
__attribute__((target("avx2,fma"))) void pass_avx2(double* out, const T* const* rows, const double* k, int a,
                                                   std::size_t count)
{
    symmetric_pass<v4d>(out, rows, k, a, count);
}
#endif

// Three 1D passes (z, then y, then x) with double intermediates, rounded once
// at the end: the same sums as the direct size^3 convolution at a fraction of
// the work. The planes to write are shared out in runs, one per thread, each
// swept as one thread would sweep them all: a plane is written once its
// z-pass is done, the originals of the last a planes it wrote kept for the
// planes after it. The originals a run needs from its neighbours' planes are
// copied before any run writes, so the threads meet only once. Every sum is
// computed as on one thread: the bytes do not depend on the thread count.
template <typename Store>
void smooth(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights, bool wide, Store store)
{
    const int n = static_cast<int>(weights.size());
    if (n % 2 == 0 || w < n || h < n || d < n)
        return;
    BytePass byte_pass = pass_sse2<unsigned char>;
    SumPass sum_pass = pass_sse2<double>;
#ifdef LUMIGRAIN_AVX2_DISPATCH
    if (wide && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        byte_pass = pass_avx2<unsigned char>;
        sum_pass = pass_avx2<double>;
    }
#endif
    (void)wide;
    const int a = n / 2;
    const double* k = weights.data() + a;   // k[-a..a], symmetric
    const std::size_t row = std::size_t(w) * 4;
    const std::size_t plane = row * std::size_t(h);
    const std::size_t x0 = std::size_t(a) * 4, xcount = row - 2 * x0;
    const int first = a, last = d - a;   // planes written: first <= z < last
    const int runs = worth_sharing(plane / 4 * std::size_t(d)) ? std::min(last - first, omp_get_max_threads()) : 1;
    auto run_start = [&](int r) { return first + int(std::int64_t(last - first) * r / runs); };
    // Per run: the originals of the a planes before it and the a after it
    // that another run writes (planes outside first..last are never written).
    std::vector<unsigned char> edges(runs > 1 ? 2 * std::size_t(a) * std::size_t(runs) * plane : 0);
    auto edge = [&](int r, int p, int z0, int z1) -> unsigned char* {
        const std::size_t slot = p < z0 ? std::size_t(p - (z0 - a)) : std::size_t(a) + std::size_t(p - z1);
        return edges.data() + (2 * std::size_t(a) * std::size_t(r) + slot) * plane;
    };

#pragma omp parallel num_threads(runs)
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
        std::vector<unsigned char> saved(std::size_t(a) * plane);
        std::vector<const unsigned char*> planes(n);
        std::vector<const double*> zrows(n), yrows(n);
        std::vector<double> zsum(plane), ysum(row), xsum(row);
        for (int i = -a; i <= a; ++i)
            yrows[i + a] = ysum.data() + x0 + i * 4;
#pragma omp for schedule(static)
        for (int r = 0; r < runs; ++r) {
            const int z0 = run_start(r), z1 = run_start(r + 1);
            for (int z = z0; z < z1; ++z) {
                for (int i = -a; i <= a; ++i) {
                    const int p = z + i;
                    if (p >= z0 && p < z)   // written by this run: its original was kept
                        planes[i + a] = saved.data() + std::size_t(p % a) * plane;
                    else if ((p < z0 || p >= z1) && p >= first && p < last)
                        planes[i + a] = edge(r, p, z0, z1);
                    else
                        planes[i + a] = rgba + std::size_t(p) * plane;
                }
                byte_pass(zsum.data(), planes.data() + a, k, a, plane);
                if (a > 0)
                    std::memcpy(saved.data() + std::size_t(z % a) * plane, planes[a], plane);
                for (int y = a; y < h - a; ++y) {
                    for (int i = -a; i <= a; ++i)
                        zrows[i + a] = zsum.data() + std::size_t(y + i) * row;
                    sum_pass(ysum.data(), zrows.data() + a, k, a, row);
                    sum_pass(xsum.data(), yrows.data() + a, k, a, xcount);
                    unsigned char* out = rgba + std::size_t(z) * plane + std::size_t(y) * row + x0;
                    for (std::size_t j = 0; j < xcount; ++j)
                        out[j] = store(out[j], static_cast<int>(xsum[j] + 0.5));
                }
            }
        }
    }
}

}  // namespace

void smooth_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights, bool wide)
{
    smooth(rgba, w, h, d, weights, wide, [](int, int blurred) { return static_cast<unsigned char>(blurred); });
}

void unsharp_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights, bool wide)
{
    smooth(rgba, w, h, d, weights, wide, [](int o, int blurred) {
        return static_cast<unsigned char>(std::min(255, o + std::max(0, o - blurred)));
    });
}

// The kernels are integers whose middle layers are 0, so each sum is the
// weighted difference of two faces, exact in ints; only then scaled by 1/52.
// The interior planes are shared out in runs; each run works row by row on
// the red of three planes, kept as they were before the sweep wrote them.
// The originals of the two planes just outside every run are taken before
// any run writes.
void sobel_magnitude(unsigned char* rgba, int w, int h, int d)
{
    if (w <= 2 || h <= 2 || d <= 2)
        return;
    const auto& W = SobelKernel::W;
    const std::size_t plane = std::size_t(w) * std::size_t(h);
    const int interior = d - 2;
    const int runs = worth_sharing(plane * std::size_t(d)) ? std::min(interior, 2 * omp_get_max_threads()) : 1;
    auto run_start = [&](int r) { return 1 + int(std::int64_t(interior) * r / runs); };
    auto take_red = [&](int z, std::int16_t* r) {
        const unsigned char* v = rgba + std::size_t(z) * plane * 4;
        for (std::size_t i = 0; i < plane; ++i)
            r[i] = v[4 * i];
    };
    std::vector<std::int16_t> edges(2 * std::size_t(runs) * plane);

#pragma omp parallel if (worth_sharing(plane * std::size_t(d)))
    {
#pragma omp for schedule(static)
        for (int r = 0; r < runs; ++r) {
            take_red(run_start(r) - 1, edges.data() + 2 * std::size_t(r) * plane);
            take_red(run_start(r + 1), edges.data() + (2 * std::size_t(r) + 1) * plane);
        }
        std::vector<std::int16_t> red(3 * plane);
        std::vector<int> gx(w), gy(w), gz(w);
#pragma omp for schedule(dynamic, 1)
        for (int r = 0; r < runs; ++r) {
            const int z0 = run_start(r), z1 = run_start(r + 1);
            auto red_of = [&](int p) -> const std::int16_t* {
                if (p == z0 - 1)
                    return edges.data() + 2 * std::size_t(r) * plane;
                if (p == z1)
                    return edges.data() + (2 * std::size_t(r) + 1) * plane;
                return red.data() + std::size_t(p % 3) * plane;
            };
            take_red(z0, red.data() + std::size_t(z0 % 3) * plane);
            for (int z = z0; z < z1; ++z) {
                if (z + 1 < z1)
                    take_red(z + 1, red.data() + std::size_t((z + 1) % 3) * plane);
                const std::int16_t* layer[3] = {red_of(z - 1), red_of(z), red_of(z + 1)};
                for (int y = 1; y < h - 1; ++y) {
                    std::fill(gx.begin(), gx.end(), 0);
                    std::fill(gy.begin(), gy.end(), 0);
                    std::fill(gz.begin(), gz.end(), 0);
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q) {
                            const int wt = W[p][q];
                            // gx: faces x +- 1 of row (z + p - 1, y + q - 1)
                            const std::int16_t* rx = layer[p] + std::size_t(y + q - 1) * w;
                            // gy: faces y +- 1 of layer z + p - 1, column x + q - 1
                            const std::int16_t* ry0 = layer[p] + std::size_t(y - 1) * w;
                            const std::int16_t* ry1 = layer[p] + std::size_t(y + 1) * w;
                            // gz: faces z +- 1 at row y + p - 1, column x + q - 1
                            const std::int16_t* rz0 = layer[0] + std::size_t(y + p - 1) * w;
                            const std::int16_t* rz1 = layer[2] + std::size_t(y + p - 1) * w;
                            const int dx = q - 1;
                            for (int x = 1; x < w - 1; ++x) {
                                gx[x] += wt * (rx[x + 1] - rx[x - 1]);
                                gy[x] += wt * (ry1[x + dx] - ry0[x + dx]);
                                gz[x] += wt * (rz1[x + dx] - rz0[x + dx]);
                            }
                        }
                    unsigned char* out = rgba + (std::size_t(z) * plane + std::size_t(y) * w) * 4;
                    for (int x = 1; x < w - 1; ++x) {
                        const double fx = sobel_factor * gx[x], fy = sobel_factor * gy[x], fz = sobel_factor * gz[x];
                        const int g = static_cast<int>(std::sqrt(fx * fx + fy * fy + fz * fz));
                        const unsigned char v = static_cast<unsigned char>(std::min(g, 255));
                        out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
                    }
                }
            }
        }
    }
}
