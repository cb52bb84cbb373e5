#pragma once

#include <cstdio>

#include "WlzObject.h"
#include "WlzTypes.h"

// Writes a 3D domain object with interval-domain planes and grey values in
// the ".wlz" form the reader reads. Other objects give WLZ_ERR_OBJECT_TYPE;
// a failed write gives WLZ_ERR_PARAM_DATA.
WlzErrorNum WlzWriteObj(std::FILE* fp, WlzObject* obj);
