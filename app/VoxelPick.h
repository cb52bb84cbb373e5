#pragma once

#include "Vector.h"

class Volume;

// Where a click in a slice view lands: the grid voxel under the mouse and
// the 3D cursor in world units (-128..128).
struct VoxelPick {
    Vector voxel;
    Vector cursor;
};

// orientation: 0 XY, 1 XZ, 2 YZ. x, y, z are the slice view's voxel (the
// out-of-plane coordinate is the view's slice); cx, cy the click in the
// label of w x h pixels.
VoxelPick pick_voxel(int orientation, int x, int y, int z, int cx, int cy, int w, int h,
                     const Volume& volume);
