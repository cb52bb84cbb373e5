#include "Filter3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "GaussianKernel.h"
#include "SobelKernel.h"
#include "Volume.h"

namespace {

constexpr double degrees_per_radian = 57.29577791868205;
constexpr double sobel_factor = 0.019230769230769232;   // 1/52: a 0..255 step gives 127.5

// Elements of the z-pass summed per block, so that the block stays in L1.
constexpr std::size_t block = 2048;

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
    std::uint64_t hist[256] = {};
    for (std::size_t i = 0; i < voxels; ++i)
        ++hist[rgba[4 * i + 3]];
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
    for (std::size_t i = 0; i < voxels; ++i) {
        unsigned char* p = rgba + 4 * i;
        std::memset(p, lut[p[3]], 4);
    }
}

bool stretch_alpha(unsigned char* rgba, std::size_t voxels)
{
    std::uint64_t hist[256] = {};
    for (std::size_t i = 0; i < voxels; ++i)
        ++hist[rgba[4 * i + 3]];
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
    for (std::size_t i = 0; i < voxels; ++i) {
        unsigned char* p = rgba + 4 * i;
        if (p[3] != 0)
            std::memset(p, lut[p[3]], 4);
    }
    return true;
}

namespace {

// Three 1D passes (z, then y, then x) with double intermediates, rounded once
// at the end: the same sums as the direct size^3 convolution at a fraction of
// the work. Plane z is written once its z-pass is done; the originals of the
// last a written planes are kept for the planes after it.
template <typename Store>
void smooth_planes(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights, Store store)
{
    const int n = static_cast<int>(weights.size());
    const int a = n / 2;
    if (n == 0 || w < n || h < n || d < n)
        return;
    const double* k = weights.data() + a;   // k[-a..a], symmetric
    const std::size_t row = std::size_t(w) * 4;
    const std::size_t plane = row * std::size_t(h);
    std::vector<unsigned char> saved(std::size_t(a) * plane);
    std::vector<const unsigned char*> src(n);
    std::vector<double> zsum(plane), ysum(row), xsum(row);

    for (int z = a; z < d - a; ++z) {
        for (int i = -a; i <= a; ++i) {
            const int p = z + i;
            src[i + a] = p < z && p >= a ? saved.data() + std::size_t(p % a) * plane
                                         : rgba + std::size_t(p) * plane;
        }
        const unsigned char* centre = src[a];
        for (std::size_t b0 = 0; b0 < plane; b0 += block) {
            const std::size_t b1 = std::min(plane, b0 + block);
            for (std::size_t j = b0; j < b1; ++j)
                zsum[j] = k[0] * centre[j];
            for (int i = 1; i <= a; ++i) {
                const unsigned char* up = src[a + i];
                const unsigned char* down = src[a - i];
                const double ki = k[i];
                for (std::size_t j = b0; j < b1; ++j)
                    zsum[j] += ki * static_cast<double>(up[j] + down[j]);
            }
        }
        if (a > 0)
            std::memcpy(saved.data() + std::size_t(z % a) * plane, centre, plane);

        for (int y = a; y < h - a; ++y) {
            const double* c = zsum.data() + std::size_t(y) * row;
            for (std::size_t j = 0; j < row; ++j)
                ysum[j] = k[0] * c[j];
            for (int i = 1; i <= a; ++i) {
                const double* up = c + std::size_t(i) * row;
                const double* down = c - std::size_t(i) * row;
                const double ki = k[i];
                for (std::size_t j = 0; j < row; ++j)
                    ysum[j] += ki * (up[j] + down[j]);
            }
            const std::size_t j0 = std::size_t(a) * 4, j1 = row - j0;
            for (std::size_t j = j0; j < j1; ++j)
                xsum[j] = k[0] * ysum[j];
            for (int i = 1; i <= a; ++i) {
                const std::size_t off = std::size_t(i) * 4;
                const double ki = k[i];
                for (std::size_t j = j0; j < j1; ++j)
                    xsum[j] += ki * (ysum[j + off] + ysum[j - off]);
            }
            unsigned char* out = rgba + std::size_t(z) * plane + std::size_t(y) * row;
            for (std::size_t j = j0; j < j1; ++j)
                out[j] = store(out[j], static_cast<int>(xsum[j] + 0.5));
        }
    }
}

}  // namespace

void smooth_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights)
{
    smooth_planes(rgba, w, h, d, weights, [](int, int blurred) { return static_cast<unsigned char>(blurred); });
}

void unsharp_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights)
{
    smooth_planes(rgba, w, h, d, weights, [](int o, int blurred) {
        return static_cast<unsigned char>(std::min(255, o + std::max(0, o - blurred)));
    });
}

// The kernels are integers whose middle layers are 0, so each sum is the
// weighted difference of two faces, exact in ints; only then scaled by 1/52.
// Works row by row on the red of three planes, kept as they were before the
// sweep wrote them.
void sobel_magnitude(unsigned char* rgba, int w, int h, int d)
{
    if (w <= 2 || h <= 2 || d <= 2)
        return;
    const auto& W = SobelKernel::W;
    const std::size_t plane = std::size_t(w) * std::size_t(h);
    std::vector<std::int16_t> red(3 * plane);
    auto take_red = [&](int z) {
        std::int16_t* r = red.data() + std::size_t(z % 3) * plane;
        const unsigned char* v = rgba + std::size_t(z) * plane * 4;
        for (std::size_t i = 0; i < plane; ++i)
            r[i] = v[4 * i];
    };
    take_red(0);
    take_red(1);
    std::vector<int> gx(w), gy(w), gz(w);
    for (int z = 1; z < d - 1; ++z) {
        take_red(z + 1);
        const std::int16_t* layer[3];
        for (int p = 0; p < 3; ++p)
            layer[p] = red.data() + std::size_t((z - 1 + p) % 3) * plane;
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
