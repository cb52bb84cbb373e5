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

void release(std::vector<unsigned char>& v)
{
    std::vector<unsigned char>().swap(v);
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

void Filter3D::release_scratch()
{
    release(copy);
    release(blur);
}

void Filter3D::copy_volume()
{
    if (!take_dimensions())
        return;
    copy.assign(volume->voxels, volume->voxels + volume->byte_count());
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
    copy_volume();
    if (copy.empty())
        return;
    GaussianKernel kernel;
    kernel.sigma = sigma;
    smooth_interior(copy.data(), volume->voxels, width, height, depth, kernel.kernel1D(sigma, size));
    release_scratch();
}

void Filter3D::unsharp(int, int, float sigma, int size)
{
    if (!take_dimensions())
        return;
    std::printf("Applying Gaussian Smoothing: (sigma: %.2f, size: %d)\n", sigma, size);
    GaussianKernel kernel;
    kernel.sigma = sigma;
    const std::size_t n = volume->byte_count();
    unsigned char* v = volume->voxels;
    // The volume is not written until the blur is done, so it serves as the copy.
    blur.assign(v, v + n);
    smooth_interior(v, blur.data(), width, height, depth, kernel.kernel1D(sigma, size));
    for (std::size_t i = 0; i < n; ++i) {
        const int detail = std::max(0, v[i] - blur[i]);
        v[i] = static_cast<unsigned char>(std::min(255, v[i] + detail));
    }
    release_scratch();
}

void Filter3D::sobel(int type)
{
    if (type != 4)
        return;
    copy_volume();
    if (copy.empty())
        return;
    sobel_magnitude(copy.data(), volume->voxels, width, height, depth);
    release_scratch();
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

// Three 1D passes (z, then y, then x) with double intermediates, rounded once
// at the end: the same sums as the direct size^3 convolution at a fraction of
// the work. One z-plane of sums is kept, so memory stays at one plane.
void smooth_interior(const unsigned char* src, unsigned char* dst, int w, int h, int d,
                     const std::vector<double>& weights)
{
    const int n = static_cast<int>(weights.size());
    const int a = n / 2;
    if (n == 0 || w < n || h < n || d < n)
        return;
    const double* k = weights.data() + a;   // k[-a..a], symmetric
    const std::size_t row = std::size_t(w) * 4;
    const std::size_t plane = row * std::size_t(h);
    std::vector<double> zsum(plane), ysum(row), xsum(row);

    for (int z = a; z < d - a; ++z) {
        const unsigned char* centre = src + std::size_t(z) * plane;
        for (std::size_t b0 = 0; b0 < plane; b0 += block) {
            const std::size_t b1 = std::min(plane, b0 + block);
            for (std::size_t j = b0; j < b1; ++j)
                zsum[j] = k[0] * centre[j];
            for (int i = 1; i <= a; ++i) {
                const unsigned char* up = centre + std::size_t(i) * plane;
                const unsigned char* down = centre - std::size_t(i) * plane;
                const double ki = k[i];
                for (std::size_t j = b0; j < b1; ++j)
                    zsum[j] += ki * static_cast<double>(up[j] + down[j]);
            }
        }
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
            unsigned char* out = dst + std::size_t(z) * plane + std::size_t(y) * row;
            for (std::size_t j = j0; j < j1; ++j)
                out[j] = static_cast<unsigned char>(xsum[j] + 0.5);
        }
    }
}

void sobel_magnitude(const unsigned char* src, unsigned char* dst, int w, int h, int d)
{
    if (w <= 2 || h <= 2 || d <= 2)
        return;
    const auto& W = SobelKernel::W;
    const std::ptrdiff_t sx = 4, sy = std::ptrdiff_t(w) * 4, sz = sy * h;
    for (int z = 1; z < d - 1; ++z)
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                const std::size_t at = (std::size_t(x) + (std::size_t(y) + std::size_t(z) * h) * w) * 4;
                const unsigned char* r = src + at;   // red of the centre voxel
                // The kernels are integers and the middle layers are 0, so
                // the sums are exact in ints: the face differences, weighted.
                int gx = 0, gy = 0, gz = 0;
                for (int p = -1; p <= 1; ++p)
                    for (int q = -1; q <= 1; ++q) {
                        const int wt = W[p + 1][q + 1];
                        gx += wt * (r[p * sz + q * sy + sx] - r[p * sz + q * sy - sx]);
                        gy += wt * (r[p * sz + sy + q * sx] - r[p * sz - sy + q * sx]);
                        gz += wt * (r[sz + p * sy + q * sx] - r[-sz + p * sy + q * sx]);
                    }
                const double fx = sobel_factor * gx, fy = sobel_factor * gy, fz = sobel_factor * gz;
                const int g = static_cast<int>(std::sqrt(fx * fx + fy * fy + fz * fz));
                const unsigned char v = static_cast<unsigned char>(std::min(g, 255));
                unsigned char* o = dst + at;
                o[0] = o[1] = o[2] = v;
                o[3] = r[3];
            }
}
