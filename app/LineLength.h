#pragma once

#include <vector>

#include "Vector.h"

// Length in voxels of a polyline whose points lie in the 256-unit cube
// (-128..128 on each axis): each axis step is scaled by that axis' texture
// side / 256 before the Euclidean sum, so a grid that is not 256 a side, or
// not a cube, still measures voxels. 0 for fewer than two points.
float polyline_voxels(const std::vector<Vector>& points, int texwidth, int texheight, int texdepth);
