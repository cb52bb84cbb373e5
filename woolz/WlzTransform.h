#pragma once

#include "WlzObject.h"
#include "WlzTypes.h"

// Inclusive integer box: columns (x), lines (y), planes (z).
struct WlzIBox3 {
    int xMin = 0, yMin = 0, zMin = 0, xMax = 0, yMax = 0, zMax = 0;
};

// The box of a domain object: for a 3D object the bounds its plane domain
// declares, for a 2D object its interval domain's bounds on plane 0.
WlzIBox3 WlzBoundingBox3D(WlzObject* obj, WlzErrorNum* dstErr);

// A transform of the given type whose matrix is the identity.
WlzAffineTransform* WlzMakeAffineTransform(int type, WlzErrorNum* dstErr);
WlzErrorNum WlzFreeAffineTransform(WlzAffineTransform* trans);

// A new 3D domain object: obj scaled about the origin by the transform's
// diagonal, with grey values sampled from obj's nearest voxel. Only
// positive diagonal scalings of 3D objects with interval-domain planes and
// grey values are supported.
WlzObject* WlzAffineTransformObj(WlzObject* obj, WlzAffineTransform* trans, WlzInterpolationType interp,
                                 WlzErrorNum* dstErr);
