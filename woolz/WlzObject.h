#pragma once

#include "WlzLink.h"
#include "WlzTypes.h"

struct WlzPropertyList;

// A kit object: a type, a link count and its parts. What domain and values
// hold depends on the type: a 3D domain object has a WlzPlaneDomain and
// WlzVoxelValues, a 2D one a WlzIntervalDomain and a WlzValueTable, a
// transformed object a WlzAffineTransform and the nested object.
struct WlzObject : WlzLinked {
    WlzObjectType type = WLZ_EMPTY_OBJ;
    WlzLink<WlzLinked> domain;
    WlzLink<WlzLinked> values;
    WlzLink<WlzPropertyList> plist;
    WlzLink<WlzObject> assoc;
};

// Makes an object with count 0; the caller assigns it.
WlzObject* WlzMakeMain(WlzObjectType type, WlzLinked* domain, WlzLinked* values, WlzErrorNum* dstErr);
// Raises the object's link count and returns it.
WlzObject* WlzAssignObject(WlzObject* obj, WlzErrorNum* dstErr);
// Lowers the link count and frees the object when no link is left.
WlzErrorNum WlzFreeObj(WlzObject* obj);

// The parts an object links to are destroyed with it, so they must be
// complete wherever an object is.
#include "WlzStructures.h"
