#pragma once

#include <cstddef>
#include <vector>

class Volume;

// The volume filters: alpha equalisation and contrast stretch, 3D Gaussian
// smoothing, unsharp mask and Sobel gradient magnitude, all in place on the
// RGBA bytes of `volume` (set by the caller around each call).
class Filter3D {
public:
    Volume* volume = nullptr;
    int width = 0, height = 0, depth = 0;   // texture dimensions at the last call

    // Scratch for one call: the unchanged input and the unsharp mask's
    // blurred volume. Released at the end of every call.
    std::vector<unsigned char> copy;
    std::vector<unsigned char> blur;

    // Takes the dimensions from `volume` and copies all of its bytes into `copy`.
    void copy_volume();

    void histogram_equalise();
    void contrast_stretch();
    void gaussian(int size, double sigma);
    // The two ints are not used.
    void unsharp(int, int, float sigma, int size);
    // Type 4: gradient magnitude of red into R, G and B. Other types change nothing.
    void sobel(int type);

private:
    bool take_dimensions();
    void release_scratch();
};

// Direction of (a, b) in degrees, folded into [0, 180).
double orientation_degrees(double a, double b);

// Plain voxel work on RGBA bytes, x fastest, then y, then z.

// R = G = B = A = the equalised alpha; all zeros when no alpha is non-zero.
void equalise_alpha(unsigned char* rgba, std::size_t voxels);

// Stretches alpha between its 5% and 95% bins into R, G, B and A of every
// voxel with non-zero alpha. Returns false, changing nothing, when the
// bounds are undefined or reversed.
bool stretch_alpha(unsigned char* rgba, std::size_t voxels);

// dst at every voxel at least a = weights.size() / 2 from each face becomes
// the rounded 3D convolution of src with weights x weights x weights (odd
// count, symmetric); the rest of dst is left alone. src and dst must differ.
void smooth_interior(const unsigned char* src, unsigned char* dst, int w, int h, int d,
                     const std::vector<double>& weights);

// R, G and B of dst at every voxel off the faces become the Sobel gradient
// magnitude of the red of src; alpha is taken from src.
void sobel_magnitude(const unsigned char* src, unsigned char* dst, int w, int h, int d);
