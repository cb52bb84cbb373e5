#pragma once

#include <array>
#include <string>
#include <vector>

#include "WlzLink.h"
#include "WlzTypes.h"

struct WlzObject;

// The kit's other structures, holding what their file bodies carry.

struct WlzProperty {
    int type = WLZ_PROPERTY_SIMPLE;
    std::vector<unsigned char> simple;   // WLZ_PROPERTY_SIMPLE
    std::string name;                    // WLZ_PROPERTY_NAME and _GREY
    WlzPixelV value;                     // WLZ_PROPERTY_GREY
};

struct WlzPropertyList : WlzLinked {
    std::vector<WlzProperty> list;
};

struct WlzAffineTransform : WlzLinked {
    int type = WLZ_TRANSFORM_3D_AFFINE;
    double mat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct WlzPolygonDomain : WlzLinked {
    int type = WLZ_POLYGON_INT;
    std::vector<std::array<double, 2>> vtx;   // first and second coordinate
};

struct WlzBoundList : WlzLinked {
    int type = WLZ_BOUNDLIST_PIECE;
    WlzLink<WlzBoundList> next;
    WlzLink<WlzBoundList> down;
    int wrap = 0;
    WlzLink<WlzPolygonDomain> poly;
};

struct WlzHistogramDomain : WlzLinked {
    int type = WLZ_HISTOGRAMDOMAIN_INT;
    double origin = 0.0;
    double binsize = 1.0;
    std::vector<int> ibins;      // WLZ_HISTOGRAMDOMAIN_INT
    std::vector<double> dbins;   // WLZ_HISTOGRAMDOMAIN_FLOAT
};

// A geometric model: vertices (stride by model type) and simplices (two
// vertex numbers for the 2D types, three for the 3D ones).
struct WlzGMModel : WlzLinked {
    int type = WLZ_GMMOD_2I;
    int vertex_stride = 2;
    std::vector<double> vertices;
    int simplex_stride = 2;
    std::vector<int> simplices;
};

struct WlzContour : WlzLinked {
    int type = WLZ_CONTOUR;
    WlzLink<WlzGMModel> model;
};

struct WlzRectangle : WlzLinked {
    int type = WLZ_RECTANGLE_DOMAIN_INT;
    double first[4] = {0, 0, 0, 0};
    double second[4] = {0, 0, 0, 0};
    float rangle = 0.0f;
};

struct WlzWarpElement {
    int type = 0;
    int n = 0;
    int nodes[3] = {0, 0, 0};
    float u[3] = {0, 0, 0};
    float a[3] = {0, 0, 0};
};

struct WlzWarpTrans : WlzLinked {
    int type = WLZ_WARP_TRANS;
    float imdisp = 0.0f, maxdisp = 0.0f;
    std::vector<std::array<double, 2>> nodes;   // x, y
    std::vector<std::array<double, 2>> disps;
    std::vector<WlzWarpElement> elements;
};

struct WlzFMatchPoint {
    int type = 0;
    int node = 0;
    double ptcoords[2] = {0, 0};   // x, y
    int elements[20] = {};
};

struct WlzFMatchObj : WlzLinked {
    int type = WLZ_FMATCHOBJ;
    std::vector<WlzFMatchPoint> matchpts;
};

struct Wlz3DWarpTrans : WlzLinked {
    int type = WLZ_3D_WARP_TRANS;
    int iteration = 0;
    int currentplane = 0;
    float maxdisp = 0.0f;
    WlzLink<WlzLinked> pdom;                     // a WlzPlaneDomain
    std::vector<WlzLink<WlzFMatchObj>> intptdoms;  // one per plane
};

struct WlzCompoundArray : WlzLinked {
    int type = WLZ_COMPOUND_ARR_1;
    int otype = 0;
    std::vector<WlzLink<WlzObject>> o;
};

struct WlzMeshNode {
    double position[2] = {0, 0};       // x, y
    double displacement[2] = {0, 0};
};

struct WlzMeshElem {
    int type = 0;
    int nodes[3] = {0, 0, 0};
    int neighbours[3] = {0, 0, 0};
};

struct WlzMeshTransform : WlzLinked {
    int type = WLZ_MESH_TRANS;
    std::vector<WlzMeshNode> nodes;
    std::vector<WlzMeshElem> elements;
};

// Compound arrays destroy their objects, so WlzObject must be complete too.
#include "WlzObject.h"
