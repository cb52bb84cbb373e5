/*
 * Builds normalised Gaussian weights. gauss gives an unnormalised value for a squared distance.
 * grid_weights samples it over an n^dims grid centred at n/2 and divides by the sum. kernel2D and
 * kernel3D store their sigma first, then cut the flat array into nested rows; kernel1D uses the
 * stored sigma.
 */
#include "GaussianKernel.h"

#include <cmath>

namespace {

// 2 pi as a single-precision float; it cancels in the normalised kernels.
constexpr double two_pi_float = 6.2831855;

double gauss(double sigma, double r2)
{
    return std::exp(-r2 / (2.0 * sigma * sigma)) / std::sqrt(two_pi_float * sigma);
}

// Normalised weights over an n^dims grid, last index fastest.
std::vector<double> grid_weights(double sigma, int n, int dims)
{
    // Centre index: with n = 5 from odd_size, offsets run from -2 to 2.
    const int c = n / 2;
    std::size_t count = 1;
    for (int d = 0; d < dims; ++d)
        count *= std::size_t(n);
    std::vector<double> k(count, 0.0);
    // Without a positive sigma the centre weight would be 0/0: use a unit kernel.
    if (!(sigma > 0.0)) {
        // For an odd grid this is the centre: n = 3, dims = 2 gives count 9 and index 4, point (1,
        // 1).
        k[(count - 1) / 2] = 1.0;
        return k;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double r2 = 0.0;
        // Reads i as base-n digits, first axis from the last index; n = 3, i = 5 gives offsets 1
        // then 0, so r2 = 1.
        for (std::size_t rest = i, d = 0; d < std::size_t(dims); ++d, rest /= std::size_t(n)) {
            const double offset = double(rest % std::size_t(n)) - c;
            r2 += offset * offset;
        }
        sum += k[i] = gauss(sigma, r2);
    }
    for (double& w : k)
        w /= sum;
    return k;
}

}  // namespace

double GaussianKernel::value1D(double x) const { return gauss(sigma, x * x); }

double GaussianKernel::value2D(double x, double y) const { return gauss(sigma, x * x + y * y); }

double GaussianKernel::value3D(double x, double y, double z) const
{
    return gauss(sigma, x * x + y * y + z * z);
}

void GaussianKernel::compute_fwhm()
{
    // The half-maximum width of a Gaussian, about 2.3548 sigma.
    fwhm = 2.0 * std::sqrt(2.0 * std::log(2.0)) * sigma;
}

int GaussianKernel::set_radius(int r)
{
    size = 2 * r + 1;
    // For r = 2: size 5, sigma 5 / 4.9, about 1.02.
    sigma = (2 * r + 1) * 0.2040816326530612;
    return r;
}

int GaussianKernel::odd_size(double size)
{
    // Truncates, so size 4 gives 3, size 5 gives 5, and any size up to 2 gives 1.
    const int n = static_cast<int>(size);
    const int a = n > 1 ? (n - 1) / 2 : 0;
    return 2 * a + 1;
}

GaussianKernel::Kernel1D GaussianKernel::kernel1D(double, double size) const
{
    return grid_weights(sigma, odd_size(size), 1);
}

GaussianKernel::Kernel2D GaussianKernel::kernel2D(double s, double size)
{
    sigma = s;
    const int n = odd_size(size);
    const Kernel1D flat = grid_weights(sigma, n, 2);
    Kernel2D k(n);
    for (int i = 0; i < n; ++i)
        k[i].assign(flat.begin() + i * n, flat.begin() + (i + 1) * n);
    return k;
}

GaussianKernel::Kernel3D GaussianKernel::kernel3D(double s, double size)
{
    sigma = s;
    const int n = odd_size(size);
    const Kernel1D flat = grid_weights(sigma, n, 3);
    Kernel3D k(n, Kernel2D(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            k[i][j].assign(flat.begin() + (i * n + j) * n, flat.begin() + (i * n + j + 1) * n);
    return k;
}
