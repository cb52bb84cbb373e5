#pragma once

#include <vector>

// Normalised Gaussian weights in one, two or three dimensions.
class GaussianKernel {
public:
    int size = 0;          // weights per axis (set_radius)
    double sigma = 0.0;    // standard deviation in voxels
    double fwhm = 0.0;     // full width at half maximum, when computed

    using Kernel1D = std::vector<double>;
    using Kernel2D = std::vector<Kernel1D>;
    using Kernel3D = std::vector<Kernel2D>;

    // g(r^2) for the stored sigma.
    double value1D(double x) const;
    double value2D(double x, double y) const;
    double value3D(double x, double y, double z) const;

    void compute_fwhm();
    // size := 2r + 1, sigma := size / 4.9.
    int set_radius(int r);

    // The kernels have an odd number of weights, 2a + 1 with a = (size - 1) / 2:
    // the window the filters read, so that an even size stays centred.
    // A sigma of 0 or less gives a single 1 at the centre.
    Kernel1D kernel1D(double sigma_ignored, double size) const;   // uses the stored sigma
    Kernel2D kernel2D(double sigma, double size);
    Kernel3D kernel3D(double sigma, double size);

    // Weights per axis for a requested size: 2a + 1, at least 1.
    static int odd_size(double size);

    // Immediate-mode OpenGL drawings of g over -3 sigma..3 sigma (units of
    // the current modelview), with a green axis (1D) or a green square of
    // side 6 sigma in z = 0 (2D, 3D). Defined in render/, which links
    // OpenGL; nothing here does.
    void plot1D() const;   // (x, g(x^2), 0), x in steps of 0.1
    void plot2D() const;   // (x, y, g(x^2 + y^2)), steps of 0.1
    void plot3D() const;   // points at steps of 0.25, grey 10 g(x^2 + y^2 + z^2)
};
