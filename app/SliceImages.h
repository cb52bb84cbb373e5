#pragma once

#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>

class Volume;

// A slice view's plane: the image axes are (x, y), (x, z) and (y, z), the
// second one pointing down.
enum SliceOrientation { SLICE_XY = 0, SLICE_XZ = 1, SLICE_YZ = 2 };

struct SliceSize {
    int width = 0;
    int height = 0;
};

// Image size of a slice over the texture grid: XY W x H, XZ W x D, YZ H x D.
SliceSize slice_size(const Volume& volume, int orientation);

// Slices along the plane's normal: D for XY, H for XZ, W for YZ.
int slice_count(const Volume& volume, int orientation);

// Copies slice `index` of the plane into `out` as RGBA rows of
// slice_size(); false (out untouched) without voxels or with an index
// outside the grid.
bool extract_slice(const Volume& volume, int orientation, int index, std::vector<unsigned char>& out);

// The slice number as its label shows it: four spaces before 0..8, two
// before 9..98, none from 99 on.
QString slice_number_text(int n);

// The image pixel under frame position (px, py) of a frame fw x fh showing
// an image iw x ih scaled to fill it; kept inside the image.
QPoint image_pixel_at(int px, int py, int fw, int fh, int iw, int ih);

// Where a frame fw x fh shows an image iw x ih: as large as fits with the
// image's aspect, centred; the rest of the frame is the letterbox.
QRect shown_image_rect(int fw, int fh, int iw, int ih);

// Counts the alpha bytes of every voxel of the texture grid into bins[256].
void alpha_histogram(const Volume& volume, int bins[256]);
