#pragma once

#include <cstddef>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "CoreHooks.h"

// Filling a large 3D texture a piece at a time, with a progress step after
// each piece, so that events flow while it fills (one glTexImage3D call of
// a large volume holds the program for seconds: compressing it on
// llvmpipe for tens of seconds).

// The most bytes of RGBA8 voxels one piece uploads: 4 MB, one 1024 x 1024
// slice, about 40-80 ms compressed on llvmpipe. SIZE_MAX puts the whole
// volume in one piece (one call). Tests and benchmarks set it.
extern std::size_t texture_3d_piece_bytes;

// One upload's box of level 0, in texels: rows y0 .. y0 + rows - 1 of
// slices z0 .. z0 + slices - 1, every column.
struct Texture3DPiece {
    int y0 = 0;
    int rows = 0;
    int z0 = 0;
    int slices = 0;
};

// The pieces that fill a width x height x depth texture (texels), in
// voxel order: runs of whole slices of at most `budget_bytes` of RGBA8
// voxels (one slice at least), or, for a slice larger than that, bands of
// rows of one slice. A band starts on a multiple of 4 rows and is a
// multiple of 4 rows high, but for the last band of a slice (it ends at
// `height`): the compressed formats' 4 x 4 blocks are written whole. Only
// a band of 4 rows can exceed the budget. None for an empty volume.
std::vector<Texture3DPiece> texture_3d_pieces(int width, int height, int depth, std::size_t budget_bytes);

// Uploads `pieces` of `voxels` (RGBA bytes, x fastest, then y, then z;
// width x height texels a slice) into level 0 of the 3D texture bound now, whose
// storage is in place: per piece one glTexSubImage3D, then
// progress.step(number of pieces done). The step lets events through, and
// a paint may bind another texture or change the unpack state: both are
// set again before each piece.
void fill_texture_3d(PFNGLTEXSUBIMAGE3DPROC sub_image_3d, int width, int height,
                     const unsigned char* voxels, const std::vector<Texture3DPiece>& pieces, ProgressSink& progress);
