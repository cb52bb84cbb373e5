/*
 * Filters the RGBA bytes of the attached Volume in place and keeps optional whole-volume buffers
 * beside them. Each Filter3D entry point first refreshes width, height and depth from the volume,
 * then hands the raw bytes to a free function. The alpha filters build a histogram from per-thread
 * counts, turn it into a 256-entry table and rewrite voxels through it. Smoothing passes a 1D
 * Gaussian from GaussianKernel to the shared smoothing code, and sobel computes the gradient
 * magnitude plane by plane.
 */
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
        // Each thread counts into its own array, so the parallel loop never writes shared memory.
        std::uint64_t own[256] = {};
#pragma omp for schedule(static) nowait
        for (std::int64_t i = 0; i < n; ++i)
            ++own[rgba[4 * i + 3]];
#pragma omp critical(lumigrain_alpha_histogram)
        // Each thread adds its counts once, under a named critical section; integer sums give the
        // same totals in any order.
        for (int b = 0; b < 256; ++b)
            hist[b] += own[b];
    }
}

}  // namespace

// Every filter returns without touching anything when this is false, so a missing volume or voxel
// array is never read.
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
    // Swapping with an empty vector frees the old storage first, so the old and new buffers are
    // never both held; after bad_alloc the buffer stays empty.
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
    // The copy is made only when the allocation succeeded, and it takes width x height x depth x 4
    // bytes.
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
    // destination must hold blur.size() bytes; nothing is written while blur is empty.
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
    // The message is printed before the volume is checked, so it appears even when nothing is
    // filtered.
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
    // Any type other than 4, or a missing volume, leaves the voxels as they were.
    if (type != 4 || !take_dimensions())
        return;
    sobel_magnitude(volume->voxels, width, height, depth);
}

double orientation_degrees(double a, double b)
{
    // On the b axis: 0 only for (0, 0), otherwise 90.
    if (a == 0.0)
        return b == 0.0 ? 0.0 : 90.0;
    // Opposite signs land in the upper half: a = 1, b = -1 gives 180 - 45 = 135, while a = 1, b =
    // 1 gives 45.
    if ((a < 0.0) != (b < 0.0) && b != 0.0)
        return 180.0 - std::atan(-b / a) * degrees_per_radian;
    return std::atan(b / a) * degrees_per_radian;
}

void equalise_alpha(unsigned char* rgba, std::size_t voxels)
{
    std::uint64_t hist[256];
    alpha_histogram(rgba, voxels, hist);
    // Zero alpha is left out of the counts, so lut[0] stays 0 and those voxels stay 0.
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
        // All four bytes take the equalised alpha, so the colour is replaced by grey.
        std::memset(p, lut[p[3]], 4);
    }
}

bool stretch_alpha(unsigned char* rgba, std::size_t voxels)
{
    std::uint64_t hist[256];
    alpha_histogram(rgba, voxels, hist);
    const double n = static_cast<double>(voxels);
    // low is the first bin where the running count passes 5% of the voxels; high is the last bin
    // where it is still under 95%.
    int low = -1, high = -1;
    std::uint64_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        if (low < 0 && sum > 0.05 * n)
            low = i;
        if (sum < 0.95 * n)
            high = i;
    }
    // If all 100 voxels have alpha 10, low = 10 and high = 9, so nothing is stretched.
    if (low < 0 || high < low)
        return false;
    unsigned char lut[256];
    for (int a = 0; a < 256; ++a) {
        if (high == low) {
            // A single bin becomes a step: alphas above it give 255, the rest give 0.
            lut[a] = a > low ? 255 : 0;
            continue;
        }
        // Scaled before dividing, so that a == high gives exactly 255.
        const double v = 255.0 * (a - low) / (high - low);
        // With low = 50 and high = 150, alpha 100 gives 127.5, truncated to 127; values outside
        // the range clamp to 0 or 255.
        lut[a] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
    }
    const std::int64_t count = std::int64_t(voxels);
#pragma omp parallel for schedule(static) if (worth_sharing(voxels))
    for (std::int64_t i = 0; i < count; ++i) {
        unsigned char* p = rgba + 4 * i;
        // Voxels with zero alpha keep all four bytes.
        if (p[3] != 0)
            std::memset(p, lut[p[3]], 4);
    }
    return true;
}

// The kernels are integers whose middle layers are 0, so each sum is the
// weighted difference of two faces, exact in ints; only then scaled by 1/52.
// The interior planes are shared out in runs; each run works row by row on
// the red of three planes, kept as they were before the sweep wrote them.
// The originals of the two planes just outside every run are taken before
// any run writes.
void sobel_magnitude(unsigned char* rgba, int w, int h, int d)
{
    // The 3x3x3 stencil needs an interior voxel, so every dimension must be at least 3.
    if (w <= 2 || h <= 2 || d <= 2)
        return;
    const auto& W = SobelKernel::W;
    const std::size_t plane = std::size_t(w) * std::size_t(h);
    const int interior = d - 2;
    // Up to twice the thread count, so the dynamic loop can balance runs of unequal cost.
    const int runs = worth_sharing(plane * std::size_t(d)) ? std::min(interior, 2 * omp_get_max_threads()) : 1;
    // Splits the interior evenly: interior 10 with 4 runs starts at 1, 3, 6, 8 and ends at 11.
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
            // These copies finish at the loop's implicit barrier, before any run writes, so
            // neighbouring runs' planes are still original here.
            take_red(run_start(r) - 1, edges.data() + 2 * std::size_t(r) * plane);
            take_red(run_start(r + 1), edges.data() + (2 * std::size_t(r) + 1) * plane);
        }
        // A per-thread ring of three planes indexed by z % 3; slot (z + 1) % 3 held plane z - 2,
        // which is no longer read.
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
            // Planes are copied before they are written, so the copy of plane z - 1 taken earlier
            // is still its original.
            take_red(z0, red.data() + std::size_t(z0 % 3) * plane);
            for (int z = z0; z < z1; ++z) {
                // The last plane of the run is read from the edge copy instead.
                if (z + 1 < z1)
                    take_red(z + 1, red.data() + std::size_t((z + 1) % 3) * plane);
                const std::int16_t* layer[3] = {red_of(z - 1), red_of(z), red_of(z + 1)};
                for (int y = 1; y < h - 1; ++y) {
                    // The accumulators are per row, so they are reset before each y.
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
                        // Only R, G and B of the voxels off the faces are written; alpha and the
                        // border columns keep their bytes.
                        const double fx = sobel_factor * gx[x], fy = sobel_factor * gy[x], fz = sobel_factor * gz[x];
                        const int g = static_cast<int>(std::sqrt(fx * fx + fy * fy + fz * fz));
                        // Magnitudes above 255, such as a step on all three axes, saturate.
                        const unsigned char v = static_cast<unsigned char>(std::min(g, 255));
                        out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
                    }
                }
            }
        }
    }
}
