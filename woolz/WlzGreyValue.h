#pragma once

#include "WlzDomain.h"
#include "WlzObject.h"
#include "WlzTypes.h"
#include "WlzValues.h"

// Random access to the grey values of a 2D or 3D domain object. After
// WlzGreyValueGet, gType and gVal[0] hold the value at the position, or the
// object's background where the object has no value.
struct WlzGreyValueWSpace {
    WlzLink<WlzObject> obj;
    WlzGreyType gType = WLZ_GREY_INT;
    WlzGreyV gVal[1] = {};
    WlzPixelV bckgrnd;

    // The domain and table of the plane last asked for, looked up once per
    // plane rather than once per value.
    int plane = 0;
    bool plane_known = false;
    const WlzIntervalDomain* dom = nullptr;
    const WlzValueTable* tab = nullptr;
};

WlzGreyValueWSpace* WlzGreyValueMakeWSp(WlzObject* obj, WlzErrorNum* dstErr);
void WlzGreyValueGet(WlzGreyValueWSpace* wsp, double plane, double line, double kol);
void WlzGreyValueFreeWSp(WlzGreyValueWSpace* wsp);
// The value as WlzGreyValueGet leaves it in the workspace.
WlzPixelV wlz_grey_value_at(const WlzObject& obj, const WlzPixelV& bckgrnd, int plane, int line, int kol);
