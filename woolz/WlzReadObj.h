#pragma once

#include <cstdio>

#include "WlzObject.h"
#include "WlzTypes.h"

// Reads one object of a ".wlz" file from the stream's current position and
// leaves the stream after it. *dstErr (may be null) receives the error code.
// The object comes back with link count 0; a 3D domain object can come back
// together with an error (it then holds what was read).
WlzObject* WlzReadObj(std::FILE* fp, WlzErrorNum* dstErr);
