#pragma once

#include <vector>

#include "Vector.h"

class Volume;

// The byte edits of the working volume, in place over the whole texture
// grid (voxels outside the data included). They run on every core; each
// output byte depends only on its own voxel, so the result never depends on
// the thread count. A volume without voxels is left alone.

// Every byte (alpha included) below min or above max becomes 0.
void threshold_volume(Volume& volume, int min, int max);

// The byte value that transfer sample y gives with this margin (both in the
// histogram view's pixel space): (255 - (y - (margin - 0.5))) + 0.5,
// truncated and clamped to 0..255; a non-finite result gives 0.
unsigned char transfer_value(float y, float margin);

// Each byte that `channel` (TransferChannel: 1 R, G, B; 2 R, G, B, A; 3 R;
// 4 G; 5 B; 6 A; other: none) selects becomes transfer_value of the y of
// sample [byte]. Byte values without a sample keep their value.
void transfer_function_volume(Volume& volume, const std::vector<Vector>& samples, float margin, int channel);

// For every voxel whose alpha a lies in min..max: mode 1 sets R, G, B to
// a / 256 times colour's x, y, z (0..255); mode 2 sets them to the fully
// saturated, full-value colour of hue (max - a) / (max - min) x hue degrees
// (fraction 0 when min = max). Alpha is kept; other modes change nothing.
void colour_remap_volume(Volume& volume, int mode, const Vector& colour, float hue, float min, float max);

// R = G = B = (R + G + B) / 3, truncated; alpha kept.
void intensity_volume(Volume& volume);

// R, G, B become 255 minus their value; alpha kept.
void rgb_invert_volume(Volume& volume);

// The hue of every voxel turned to 360 - hue degrees (hue 0 stays 0), its
// saturation and value kept; greys stay grey; alpha kept.
void hsv_invert_volume(Volume& volume);

// Brightness and contrast in percent (100: unchanged): every non-zero byte v
// becomes pow(v * brightness / 100, contrast / 100), clamped to 0..255 and
// truncated; a result that is not a number gives 0. Zero bytes stay 0.
void brightness_contrast_volume(Volume& volume, int brightness, int contrast);

// One clipping plane: its normal and a point on it, in the 256-unit cube
// (-128..128 on each axis, whatever the grid).
struct ClipPlaneEquation {
    Vector normal;
    Vector centre;
};

// Voxel (x, y, z) lies at ((x / W) * 256 - 128, ...) in the cube; s = n . (p - c)
// per plane. clip_set 0: voxels with s < 0 for any plane become all zeros
// (outside removed); 1: voxels with s > 0 for every plane (inside removed);
// other values, or no planes: nothing.
void clip_volume(Volume& volume, const std::vector<ClipPlaneEquation>& planes, int clip_set);
