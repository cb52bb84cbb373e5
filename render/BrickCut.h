#pragma once

#include <vector>

#include "Vector.h"

class Volume;

// The bricks of render mode 4: a volume cut into n x n x n equal blocks.
// Pure voxel work, no OpenGL.
struct BrickCut {
    int per_axis = 0;              // n
    int size[3] = {0, 0, 0};       // brick side in voxels along x, y, z
    // Brick side in world units (the volume spans the 256-unit cube) along
    // x, y, z: 256 / n when n divides the texture side.
    float world_size[3] = {0, 0, 0};
    std::vector<std::vector<unsigned char>> voxels;   // RGBA, x fastest; empty for a transparent brick
    std::vector<Vector> centres;   // world units, w = brick number, in brick-number order
    std::vector<int> empty;        // 1 for a brick whose every alpha is 0
    int non_empty = 0;
};

// Voxels along one axis of a brick: side / n rounded up, so n bricks cover
// a side that n does not divide (the voxels past the side are transparent).
int brick_side(int side, int n);

// Cuts the volume's texture grid into n^3 bricks. Brick b = (i n + j) n + k
// starts at voxel (i bw, j bh, k bd); its centre is
// ((i bw + bw / 2) / W - 0.5) x 256 (likewise y, z). Nothing for n < 1 or a
// volume without voxels.
BrickCut cut_bricks(const Volume& volume, int n);

// Drawing order of rotated brick centres (eye space, the view looking
// along -z): positions in `rotated`, farthest first, so every brick blends
// over the ones behind it. Ties keep list order.
std::vector<int> bricks_back_to_front(const std::vector<Vector>& rotated);
