/*
 * Checks grey type codes, reads a pixel as a double, and converts doubles and pixels between types
 * without out-of-range conversions. wlz_convert_pixel goes through wlz_pixel_as_double and then
 * clamp_to for the target type.
 */
#include "WlzTypes.h"

#include <cmath>
#include <limits>

bool wlz_grey_type_known(int type)
{
    // Checked on the integer: a byte from the file such as 9 is no
    // WlzGreyType value, and loading it as one is undefined.
    switch (type) {
    case WLZ_GREY_INT:
    case WLZ_GREY_SHORT:
    case WLZ_GREY_UBYTE:
    case WLZ_GREY_FLOAT:
    case WLZ_GREY_DOUBLE:
    case WLZ_GREY_RGBA: return true;
    default: return false;
    }
}

// An unknown type reads as 0.0.
double wlz_pixel_as_double(const WlzPixelV& p)
{
    switch (p.type) {
    case WLZ_GREY_INT: return p.v.inv;
    case WLZ_GREY_SHORT: return p.v.shv;
    case WLZ_GREY_UBYTE: return p.v.ubv;
    case WLZ_GREY_FLOAT: return p.v.flv;
    case WLZ_GREY_DOUBLE: return p.v.dbv;
    case WLZ_GREY_RGBA: return p.v.rgbv;
    default: return 0.0;
    }
}

// Values in range, and NaN, pass through the cast; only values beyond the float range become
// infinities.
float wlz_to_float(double d)
{
    if (d > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (d < double(std::numeric_limits<float>::lowest()))
        return -std::numeric_limits<float>::infinity();
    return float(d);
}

namespace {

// Clamps into [lo, hi] before converting, so that no conversion overflows.
template <class T>
T clamp_to(double d)
{
    // NaN gives 0. Otherwise, for example, 300.0 as unsigned char gives 255 and -5.0 gives 0,
    // while a value in range is truncated toward zero by the cast.
    if (std::isnan(d))
        return T(0);
    const double lo = double(std::numeric_limits<T>::lowest());
    const double hi = double(std::numeric_limits<T>::max());
    if (d <= lo)
        return std::numeric_limits<T>::lowest();
    if (d >= hi)
        return std::numeric_limits<T>::max();
    return T(d);
}

} // namespace

WlzPixelV wlz_convert_pixel(const WlzPixelV& p, WlzGreyType to)
{
    // The same type comes back unchanged. A double target takes d with no clamping, and an unknown
    // target keeps the source type and value.
    if (p.type == to)
        return p;
    const double d = wlz_pixel_as_double(p);
    WlzPixelV out;
    out.type = to;
    switch (to) {
    case WLZ_GREY_INT: out.v.inv = clamp_to<int>(d); break;
    case WLZ_GREY_SHORT: out.v.shv = clamp_to<short>(d); break;
    case WLZ_GREY_UBYTE: out.v.ubv = clamp_to<unsigned char>(d); break;
    case WLZ_GREY_FLOAT: out.v.flv = clamp_to<float>(d); break;
    case WLZ_GREY_DOUBLE: out.v.dbv = d; break;
    case WLZ_GREY_RGBA: out.v.rgbv = clamp_to<std::uint32_t>(d); break;
    default: out.type = p.type; out.v = p.v; break;
    }
    return out;
}
