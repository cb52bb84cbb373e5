#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Volume;

// The volume filters: alpha equalisation and contrast stretch, 3D Gaussian
// smoothing, unsharp mask and Sobel gradient magnitude, all in place on the
// RGBA bytes of `volume` (set by the caller around each call). Every output
// voxel depends only on the values before the call; the filters keep the
// originals of the few planes they still need instead of a whole copy. The
// voxel loops run on every core; the bytes do not depend on the thread count.
class Filter3D {
public:
    Volume* volume = nullptr;
    int width = 0, height = 0, depth = 0;   // texture dimensions at the last call

    // Whole-volume buffers for callers that ask for them; no filter fills
    // them, and they stay empty until asked for. copy and blur hold
    // width x height x depth RGBA voxels, gradient one value per voxel.
    std::vector<unsigned char> copy;
    std::vector<unsigned char> blur;
    std::vector<std::int16_t> gradient;

    // Takes the dimensions from `volume` and copies all its bytes into copy.
    void copy_volume();
    // Replace a buffer with a zeroed one of the current dimensions; null
    // (the buffer left empty) when memory runs out.
    unsigned char* alloc_copy();
    unsigned char* alloc_blur();
    std::int16_t* alloc_gradient();
    // blur into copy when both exist (the shorter length).
    void blur_to_copy();
    // blur (all its bytes) or gradient (all its values) to destination.
    void blur_to(unsigned char* destination) const;
    void gradient_to(std::int16_t* destination) const;

    void histogram_equalise();
    void contrast_stretch();
    void gaussian(int size, double sigma);
    // The two ints are not used.
    void unsharp(int, int, float sigma, int size);
    // Type 4: gradient magnitude of red into R, G and B. Other types change nothing.
    void sobel(int type);

private:
    bool take_dimensions();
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

// Every byte at least a = weights.size() / 2 voxels from each face becomes
// the rounded 3D convolution of the volume with weights x weights x weights
// (an odd count, symmetric); the border keeps its values. wide: use AVX2
// vectors, or AVX-512 ones unless avx512 is false, where the processor has
// them (both with fused multiply-adds, giving the same bytes); false keeps to
// the SSE2 baseline. strip_rows: rows of a plane a thread sweeps at once (0:
// chosen to fit the caches); the bytes do not depend on it.
void smooth_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights,
                     bool wide = true, int strip_rows = 0, bool avx512 = true);

// Unsharp mask: every byte o becomes min(255, o + max(0, o - b)), with b the
// smoothed byte as above (b = o on the border).
void unsharp_interior(unsigned char* rgba, int w, int h, int d, const std::vector<double>& weights,
                      bool wide = true, int strip_rows = 0, bool avx512 = true);

// R, G and B of every voxel off the faces become the Sobel gradient
// magnitude of the red channel; alpha and the faces keep their values.
void sobel_magnitude(unsigned char* rgba, int w, int h, int d);
