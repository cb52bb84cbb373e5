#pragma once

#include "WlzObject.h"
#include "WlzTypes.h"

struct WlzIVertex3 {
    int vtX = 0, vtY = 0, vtZ = 0;
};

// A 3D domain object of UBYTE grey values over a full box of size voxels
// whose first voxel sits at origin. The array is indexed [x][y][z]: z
// fastest, then y, then x.
WlzObject* WlzFromUArray3D(WlzIVertex3 size, const unsigned char* array, WlzIVertex3 origin, WlzErrorNum* dstErr);
