#pragma once

#include "WlzDomain.h"
#include "WlzObject.h"
#include "WlzStream.h"
#include "WlzStructures.h"
#include "WlzValues.h"

// The per-structure readers behind WlzReadObj. Each reads one structure
// from the stream, sets *err (never null here) and returns the structure
// with link count 0, or null.

struct WlzReadContext {
    WlzStream& s;
    int depth = 0;
};

// Counts one level of nesting while it lives.
class WlzNesting {
public:
    explicit WlzNesting(WlzReadContext& c) : c_(c) { ++c_.depth; }
    ~WlzNesting() { --c_.depth; }
    bool too_deep() const { return c_.depth > kWlzMaxNesting; }
    WlzNesting(const WlzNesting&) = delete;
    WlzNesting& operator=(const WlzNesting&) = delete;

private:
    WlzReadContext& c_;
};

template <class T>
T* wlz_fail(WlzErrorNum* err, WlzErrorNum code)
{
    *err = code;
    return nullptr;
}

// A structure's leading type byte; -1 with WLZ_ERR_READ_INCOMPLETE at the
// end of the file, -1 with WLZ_ERR_EOO for a 0 (no structure).
inline int wlz_read_type(WlzStream& s, WlzErrorNum* err)
{
    const int t = s.get_byte();
    if (t <= 0)
        *err = t < 0 ? WLZ_ERR_READ_INCOMPLETE : WLZ_ERR_EOO;
    return t <= 0 ? -1 : t;
}

WlzObject* wlz_read_object(WlzReadContext& c, WlzErrorNum* err);

WlzIntervalDomain* WlzReadIntervalDomain(WlzReadContext& c, WlzErrorNum* err);
WlzPlaneDomain* WlzReadPlaneDomain(WlzReadContext& c, WlzErrorNum* err);
// The 2D grey values of a domain; null with WLZ_ERR_NONE when there are none.
WlzValueTable* WlzReadGreyValues(WlzReadContext& c, WlzLinked* domain, WlzErrorNum* err);
WlzPropertyList* WlzReadPropertyList(WlzReadContext& c, WlzErrorNum* err);

WlzAffineTransform* WlzReadAffineTransform(WlzReadContext& c, WlzErrorNum* err);
WlzPolygonDomain* WlzReadPolygon(WlzReadContext& c, WlzErrorNum* err);
WlzBoundList* WlzReadBoundList(WlzReadContext& c, WlzErrorNum* err);
WlzHistogramDomain* WlzReadHistogramDomain(WlzReadContext& c, WlzErrorNum* err);
WlzContour* WlzReadContour(WlzReadContext& c, WlzErrorNum* err);
WlzRectangle* WlzReadRectangle(WlzReadContext& c, WlzErrorNum* err);
WlzWarpTrans* WlzReadWarpTrans(WlzReadContext& c, WlzErrorNum* err);
WlzFMatchObj* WlzReadFMatchObj(WlzReadContext& c, WlzErrorNum* err);
Wlz3DWarpTrans* WlzRead3DWarpTrans(WlzReadContext& c, WlzErrorNum* err);
WlzCompoundArray* WlzReadCompoundArray(WlzReadContext& c, int type, WlzErrorNum* err);
WlzMeshTransform* WlzReadMeshTransform(WlzReadContext& c, WlzErrorNum* err);
