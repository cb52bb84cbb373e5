#pragma once

#include <cstddef>
#include <vector>

// Pure voxel work behind the renderer's 2D texture stacks: the slice copies
// of the XZ and YZ stacks and the mipmap chains of their slices. Sizes are
// in texels, offsets in bytes; every texel is four RGBA bytes. The loops run
// on every core; results do not depend on the thread count.

// One mipmap level below level 0 and where it starts in a chain buffer.
struct MipLevel {
    int width = 0;
    int height = 0;
    std::size_t offset = 0;
};

// Levels 1.. of a w x h image down to 1 x 1, each side halved until it is 1
// (power-of-two sides), packed one after another from offset 0.
std::vector<MipLevel> mipmap_levels(int w, int h);
// Bytes of all levels of mipmap_levels(w, h).
std::size_t mipmap_chain_bytes(int w, int h);

// One box-filtered level from a w x h image (sides powers of two, not both
// 1), rounding as GLU's gluBuild2DMipmaps does, so that the texels equal
// the ones it makes: 2 x 2 blocks (a + b + c + d + 2) / 4; along a side of
// 1, pairs (a + b) / 2.
void halve_rgba(const unsigned char* src, int w, int h, unsigned char* dst);

// The levels of `count` slices of w x h texels that lie `slice_bytes`
// apart from `slices` on, into `chains` (mipmap_chain_bytes(w, h) bytes a
// slice), in parallel.
void build_mipmap_chains(const unsigned char* slices, std::size_t slice_bytes, int count, int w, int h,
                         unsigned char* chains);

// XZ slices y0..y1-1 of the W x H x D grid `voxels` (D >= copied), one
// after another into `out`: W x P texels each, texel (x, z) of slice y the
// voxel (x, y, z). Rows z from `copied` on are 0: the ones a cancelled copy
// did not reach, and D..P-1. In parallel.
void copy_xz_slices(const unsigned char* voxels, int W, int H, int P, int copied, int y0, int y1,
                    unsigned char* out);

// YZ slices x0..x1-1 likewise: P x H texels each, texel (z, y) of slice x
// the voxel (x, y, z); texels z from `copied` on are 0. In parallel.
void copy_yz_slices(const unsigned char* voxels, int W, int H, int P, int copied, int x0, int x1,
                    unsigned char* out);
