#pragma once

#include <cstdint>

// Our own small stand-in for the Woolz imaging kit: the names, codes and
// structures that the ".wlz" reader and the Woolz volume loader use.

enum WlzErrorNum {
    WLZ_ERR_NONE = 0,
    WLZ_ERR_EOO = 1,
    WLZ_ERR_OBJECT_NULL = 2,
    WLZ_ERR_OBJECT_TYPE = 3,
    WLZ_ERR_DOMAIN_NULL = 5,
    WLZ_ERR_DOMAIN_TYPE = 6,
    WLZ_ERR_VALUES_NULL = 8,
    WLZ_ERR_VALUES_TYPE = 9,
    WLZ_ERR_PROPERTY_LIST_TYPE = 12,   // the kit leaves this code unnamed
    WLZ_ERR_PARAM_NULL = 16,
    WLZ_ERR_PARAM_DATA = 18,
    WLZ_ERR_GREY_TYPE = 24,
    WLZ_ERR_TRANSFORM_TYPE = 37,
    WLZ_ERR_VOXELVALUES_TYPE = 38,
    WLZ_ERR_MEM_ALLOC = 49,
    WLZ_ERR_READ_EOF = 51,
    WLZ_ERR_READ_INCOMPLETE = 52
};

enum WlzObjectType {
    WLZ_NULL = 0,
    WLZ_2D_DOMAINOBJ = 1,
    WLZ_3D_DOMAINOBJ = 2,
    WLZ_TRANS_OBJ = 3,
    WLZ_3D_WARP_TRANS = 4,
    WLZ_2D_POLYGON = 10,
    WLZ_BOUNDLIST = 11,
    WLZ_CONV_HULL = 12,
    WLZ_HISTOGRAM = 13,
    WLZ_CONTOUR = 15,
    WLZ_RECTANGLE = 20,
    WLZ_AFFINE_TRANS = 63,
    WLZ_WARP_TRANS = 64,
    WLZ_FMATCHOBJ = 65,
    WLZ_COMPOUND_ARR_1 = 80,
    WLZ_COMPOUND_ARR_2 = 81,
    WLZ_PROPERTY_OBJ = 110,
    WLZ_EMPTY_OBJ = 127,
    WLZ_MESH_TRANS = 128
};

enum WlzGreyType {
    WLZ_GREY_ERROR = 0,
    WLZ_GREY_INT = 1,
    WLZ_GREY_SHORT = 2,
    WLZ_GREY_UBYTE = 3,
    WLZ_GREY_FLOAT = 4,
    WLZ_GREY_DOUBLE = 5,
    WLZ_GREY_RGBA = 7
};

enum {
    WLZ_INTERVALDOMAIN_INTVL = 1,
    WLZ_INTERVALDOMAIN_RECT = 2,
    WLZ_PLANEDOMAIN_DOMAIN = 1,
    WLZ_PLANEDOMAIN_POLYGON = 10,
    WLZ_PLANEDOMAIN_BOUNDLIST = 11,
    WLZ_PLANEDOMAIN_HISTOGRAM = 13,
    WLZ_PLANEDOMAIN_AFFINE = 63,
    WLZ_PLANEDOMAIN_WARP = 64,
    WLZ_VOXELVALUETABLE_GREY = 1,
    WLZ_POLYGON_INT = 1,
    WLZ_POLYGON_FLOAT = 2,
    WLZ_POLYGON_DOUBLE = 3,
    WLZ_BOUNDLIST_PIECE = 0,
    WLZ_BOUNDLIST_HOLE = 1,
    WLZ_HISTOGRAMDOMAIN_INT = 3,
    WLZ_HISTOGRAMDOMAIN_FLOAT = 4,
    WLZ_RECTANGLE_DOMAIN_INT = 1,
    WLZ_RECTANGLE_DOMAIN_FLOAT = 2,
    WLZ_GMMOD_2I = 1,
    WLZ_GMMOD_2D = 2,
    WLZ_GMMOD_3I = 3,
    WLZ_GMMOD_3D = 4,
    WLZ_GMMOD_2N = 5,
    WLZ_GMMOD_3N = 6,
    WLZ_TRANSFORM_2D_AFFINE = 1,
    WLZ_TRANSFORM_3D_AFFINE = 5,
    WLZ_PROPERTY_SIMPLE = 180,
    WLZ_PROPERTY_EMAP = 181,
    WLZ_PROPERTY_NAME = 182,
    WLZ_PROPERTY_GREY = 183
};

enum WlzInterpolationType { WLZ_INTERPOLATION_NEAREST = 0 };

// Limits on what a file may declare: longer sides, larger boxes and deeper
// nesting are refused before anything is allocated for them.
constexpr std::int64_t kWlzMaxSide = 65536;
constexpr std::int64_t kWlzMaxVoxels = std::int64_t(1) << 34;
constexpr int kWlzMaxNesting = 256;
// What a stream of unknown length (a pipe) may make the reader allocate.
constexpr std::uint64_t kWlzUnknownStreamBudget = std::uint64_t(1) << 30;

union WlzGreyV {
    int inv;
    short shv;
    unsigned char ubv;
    float flv;
    double dbv;
    std::uint32_t rgbv;
};

struct WlzPixelV {
    WlzGreyType type = WLZ_GREY_INT;
    WlzGreyV v{};
};

// Bytes one value of the type takes in a value table; 0 for an unknown type.
inline int wlz_grey_size(WlzGreyType type)
{
    switch (type) {
    case WLZ_GREY_INT: return 4;
    case WLZ_GREY_SHORT: return 2;
    case WLZ_GREY_UBYTE: return 1;
    case WLZ_GREY_FLOAT: return 4;
    case WLZ_GREY_DOUBLE: return 8;
    case WLZ_GREY_RGBA: return 4;
    default: return 0;
    }
}
// True for the grey types a file may name; test a byte read from a file
// with this before it becomes a WlzGreyType.
bool wlz_grey_type_known(int type);
// The value as a double (RGBA as its 32-bit number).
double wlz_pixel_as_double(const WlzPixelV& p);
// A double as a float; out of range gives an infinity, never undefined behaviour.
float wlz_to_float(double d);
// The value converted to another grey type, clamped to its range.
WlzPixelV wlz_convert_pixel(const WlzPixelV& p, WlzGreyType to);
