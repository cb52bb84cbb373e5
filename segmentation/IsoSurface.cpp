#include "IsoSurface.h"
#include "Parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include <omp.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "CoreHooks.h"

namespace {

// Corner offsets (a, b, c) and the corners joined by each edge, in the
// numbering the case tables use.
constexpr int corner_offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int edge_corner[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// The axis each edge runs along (0: a, 1: b, 2: c).
constexpr int edge_axis[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
// The two axes across an edge along axis `along` (0: a, 1: b, 2: c), in
// order.
constexpr std::array<int, 2> across_axes(int along)
{
    return {along == 0 ? 1 : 0, along == 2 ? 1 : 2};
}

constexpr bool edge_axes_agree()
{
    for (int e = 0; e < 12; ++e)
        for (int axis = 0; axis < 3; ++axis)
            if ((corner_offset[edge_corner[e][0]][axis] != corner_offset[edge_corner[e][1]][axis]) != (axis == edge_axis[e]))
                return false;
    return true;
}
static_assert(edge_axes_agree(), "edge_axis must name the axis along which each edge's corners differ");

// The edge table: an edge is crossed when its corners lie on different sides.
struct EdgeTable {
    int mask[256];
    constexpr EdgeTable() : mask()
    {
        for (int cube = 0; cube < 256; ++cube) {
            int m = 0;
            for (int e = 0; e < 12; ++e)
                if (((cube >> edge_corner[e][0]) & 1) != ((cube >> edge_corner[e][1]) & 1))
                    m |= 1 << e;
            mask[cube] = m;
        }
    }
};
constexpr EdgeTable edge_table;

// The cube faces (bits: a low, a high, b low, b high, c low, c high) that
// hold a corner, an edge, and each end of an edge.
constexpr int corner_faces(int q)
{
    return 1 << corner_offset[q][0] | 1 << (2 + corner_offset[q][1]) | 1 << (4 + corner_offset[q][2]);
}
struct EdgeFaces {
    int edge[12], low_end[12], high_end[12];
    constexpr EdgeFaces() : edge(), low_end(), high_end()
    {
        for (int e = 0; e < 12; ++e) {
            const int c0 = edge_corner[e][0], c1 = edge_corner[e][1];
            const bool c0_low = corner_offset[c0][0] + corner_offset[c0][1] + corner_offset[c0][2]
                                < corner_offset[c1][0] + corner_offset[c1][1] + corner_offset[c1][2];
            edge[e] = corner_faces(c0) & corner_faces(c1);
            low_end[e] = corner_faces(c0_low ? c0 : c1);
            high_end[e] = corner_faces(c0_low ? c1 : c0);
        }
    }
};
constexpr EdgeFaces edge_faces;

// Each edge's axis (0: a, 1: b, 2: c) and its low corner's offset.
struct EdgePlace {
    int axis, a, b, c;
};
struct EdgePlaces {
    EdgePlace edge[12];
    constexpr EdgePlaces() : edge()
    {
        for (int e = 0; e < 12; ++e) {
            const int* o0 = corner_offset[edge_corner[e][0]];
            const int* o1 = corner_offset[edge_corner[e][1]];
            edge[e] = EdgePlace{o0[0] != o1[0] ? 0 : o0[1] != o1[1] ? 1 : 2, o0[0] < o1[0] ? o0[0] : o1[0],
                                o0[1] < o1[1] ? o0[1] : o1[1], o0[2] < o1[2] ? o0[2] : o1[2]};
        }
    }
};
constexpr EdgePlaces edge_place;

// What a cell needs to place a vertex on each edge: its corners, its axis,
// its first corner's offset, whether that corner is the edge's high end,
// and the two axes across it.
struct EdgeMarch {
    int c0, c1, axis;
    int o0[3];
    bool backward;
    int across[2];
};
struct EdgeMarches {
    EdgeMarch edge[12];
    constexpr EdgeMarches() : edge()
    {
        for (int e = 0; e < 12; ++e) {
            const int c0 = edge_corner[e][0], c1 = edge_corner[e][1], axis = edge_axis[e];
            edge[e] = EdgeMarch{c0, c1, axis, {corner_offset[c0][0], corner_offset[c0][1], corner_offset[c0][2]},
                                corner_offset[c0][axis] > corner_offset[c1][axis],
                                {across_axes(axis)[0], across_axes(axis)[1]}};
        }
    }
};
constexpr EdgeMarches edge_march;

// Whether some cell runs an edge along each axis from its high end to its
// low end (the cells on either side of such an edge interpolate it in
// opposite directions).
struct AxisRuns {
    bool backward[3];
    constexpr AxisRuns() : backward()
    {
        for (int e = 0; e < 12; ++e)
            if (corner_offset[edge_corner[e][0]][edge_axis[e]] > corner_offset[edge_corner[e][1]][edge_axis[e]])
                backward[edge_axis[e]] = true;
    }
};
constexpr AxisRuns axis_runs;

// The triangle table: up to five triangles of edge numbers per cube index.
constexpr signed char tri_table[256][16] = {
{-1},
{0, 8, 3, -1},
{0, 1, 9, -1},
{1, 8, 3, 9, 8, 1, -1},
{1, 2, 10, -1},
{0, 8, 3, 1, 2, 10, -1},
{9, 2, 10, 0, 2, 9, -1},
{2, 8, 3, 2, 10, 8, 10, 9, 8, -1},
{3, 11, 2, -1},
{0, 11, 2, 8, 11, 0, -1},
{1, 9, 0, 2, 3, 11, -1},
{1, 11, 2, 1, 9, 11, 9, 8, 11, -1},
{3, 10, 1, 11, 10, 3, -1},
{0, 10, 1, 0, 8, 10, 8, 11, 10, -1},
{3, 9, 0, 3, 11, 9, 11, 10, 9, -1},
{9, 8, 10, 10, 8, 11, -1},
{4, 7, 8, -1},
{4, 3, 0, 7, 3, 4, -1},
{0, 1, 9, 8, 4, 7, -1},
{4, 1, 9, 4, 7, 1, 7, 3, 1, -1},
{1, 2, 10, 8, 4, 7, -1},
{3, 4, 7, 3, 0, 4, 1, 2, 10, -1},
{9, 2, 10, 9, 0, 2, 8, 4, 7, -1},
{2, 10, 9, 2, 9, 7, 2, 7, 3, 7, 9, 4, -1},
{8, 4, 7, 3, 11, 2, -1},
{11, 4, 7, 11, 2, 4, 2, 0, 4, -1},
{9, 0, 1, 8, 4, 7, 2, 3, 11, -1},
{4, 7, 11, 9, 4, 11, 9, 11, 2, 9, 2, 1, -1},
{3, 10, 1, 3, 11, 10, 7, 8, 4, -1},
{1, 11, 10, 1, 4, 11, 1, 0, 4, 7, 11, 4, -1},
{4, 7, 8, 9, 0, 11, 9, 11, 10, 11, 0, 3, -1},
{4, 7, 11, 4, 11, 9, 9, 11, 10, -1},
{9, 5, 4, -1},
{9, 5, 4, 0, 8, 3, -1},
{0, 5, 4, 1, 5, 0, -1},
{8, 5, 4, 8, 3, 5, 3, 1, 5, -1},
{1, 2, 10, 9, 5, 4, -1},
{3, 0, 8, 1, 2, 10, 4, 9, 5, -1},
{5, 2, 10, 5, 4, 2, 4, 0, 2, -1},
{2, 10, 5, 3, 2, 5, 3, 5, 4, 3, 4, 8, -1},
{9, 5, 4, 2, 3, 11, -1},
{0, 11, 2, 0, 8, 11, 4, 9, 5, -1},
{0, 5, 4, 0, 1, 5, 2, 3, 11, -1},
{2, 1, 5, 2, 5, 8, 2, 8, 11, 4, 8, 5, -1},
{10, 3, 11, 10, 1, 3, 9, 5, 4, -1},
{4, 9, 5, 0, 8, 1, 8, 10, 1, 8, 11, 10, -1},
{5, 4, 0, 5, 0, 11, 5, 11, 10, 11, 0, 3, -1},
{5, 4, 8, 5, 8, 10, 10, 8, 11, -1},
{9, 7, 8, 5, 7, 9, -1},
{9, 3, 0, 9, 5, 3, 5, 7, 3, -1},
{0, 7, 8, 0, 1, 7, 1, 5, 7, -1},
{1, 5, 3, 3, 5, 7, -1},
{9, 7, 8, 9, 5, 7, 10, 1, 2, -1},
{10, 1, 2, 9, 5, 0, 5, 3, 0, 5, 7, 3, -1},
{8, 0, 2, 8, 2, 5, 8, 5, 7, 10, 5, 2, -1},
{2, 10, 5, 2, 5, 3, 3, 5, 7, -1},
{7, 9, 5, 7, 8, 9, 3, 11, 2, -1},
{9, 5, 7, 9, 7, 2, 9, 2, 0, 2, 7, 11, -1},
{2, 3, 11, 0, 1, 8, 1, 7, 8, 1, 5, 7, -1},
{11, 2, 1, 11, 1, 7, 7, 1, 5, -1},
{9, 5, 8, 8, 5, 7, 10, 1, 3, 10, 3, 11, -1},
{5, 7, 0, 5, 0, 9, 7, 11, 0, 1, 0, 10, 11, 10, 0, -1},
{11, 10, 0, 11, 0, 3, 10, 5, 0, 8, 0, 7, 5, 7, 0, -1},
{11, 10, 5, 7, 11, 5, -1},
{10, 6, 5, -1},
{0, 8, 3, 5, 10, 6, -1},
{9, 0, 1, 5, 10, 6, -1},
{1, 8, 3, 1, 9, 8, 5, 10, 6, -1},
{1, 6, 5, 2, 6, 1, -1},
{1, 6, 5, 1, 2, 6, 3, 0, 8, -1},
{9, 6, 5, 9, 0, 6, 0, 2, 6, -1},
{5, 9, 8, 5, 8, 2, 5, 2, 6, 3, 2, 8, -1},
{2, 3, 11, 10, 6, 5, -1},
{11, 0, 8, 11, 2, 0, 10, 6, 5, -1},
{0, 1, 9, 2, 3, 11, 5, 10, 6, -1},
{5, 10, 6, 1, 9, 2, 9, 11, 2, 9, 8, 11, -1},
{6, 3, 11, 6, 5, 3, 5, 1, 3, -1},
{0, 8, 11, 0, 11, 5, 0, 5, 1, 5, 11, 6, -1},
{3, 11, 6, 0, 3, 6, 0, 6, 5, 0, 5, 9, -1},
{6, 5, 9, 6, 9, 11, 11, 9, 8, -1},
{5, 10, 6, 4, 7, 8, -1},
{4, 3, 0, 4, 7, 3, 6, 5, 10, -1},
{1, 9, 0, 5, 10, 6, 8, 4, 7, -1},
{10, 6, 5, 1, 9, 7, 1, 7, 3, 7, 9, 4, -1},
{6, 1, 2, 6, 5, 1, 4, 7, 8, -1},
{1, 2, 5, 5, 2, 6, 3, 0, 4, 3, 4, 7, -1},
{8, 4, 7, 9, 0, 5, 0, 6, 5, 0, 2, 6, -1},
{7, 3, 9, 7, 9, 4, 3, 2, 9, 5, 9, 6, 2, 6, 9, -1},
{3, 11, 2, 7, 8, 4, 10, 6, 5, -1},
{5, 10, 6, 4, 7, 2, 4, 2, 0, 2, 7, 11, -1},
{0, 1, 9, 4, 7, 8, 2, 3, 11, 5, 10, 6, -1},
{9, 2, 1, 9, 11, 2, 9, 4, 11, 7, 11, 4, 5, 10, 6, -1},
{8, 4, 7, 3, 11, 5, 3, 5, 1, 5, 11, 6, -1},
{5, 1, 11, 5, 11, 6, 1, 0, 11, 7, 11, 4, 0, 4, 11, -1},
{0, 5, 9, 0, 6, 5, 0, 3, 6, 11, 6, 3, 8, 4, 7, -1},
{6, 5, 9, 6, 9, 11, 4, 7, 9, 7, 11, 9, -1},
{10, 4, 9, 6, 4, 10, -1},
{4, 10, 6, 4, 9, 10, 0, 8, 3, -1},
{10, 0, 1, 10, 6, 0, 6, 4, 0, -1},
{8, 3, 1, 8, 1, 6, 8, 6, 4, 6, 1, 10, -1},
{1, 4, 9, 1, 2, 4, 2, 6, 4, -1},
{3, 0, 8, 1, 2, 9, 2, 4, 9, 2, 6, 4, -1},
{0, 2, 4, 4, 2, 6, -1},
{8, 3, 2, 8, 2, 4, 4, 2, 6, -1},
{10, 4, 9, 10, 6, 4, 11, 2, 3, -1},
{0, 8, 2, 2, 8, 11, 4, 9, 10, 4, 10, 6, -1},
{3, 11, 2, 0, 1, 6, 0, 6, 4, 6, 1, 10, -1},
{6, 4, 1, 6, 1, 10, 4, 8, 1, 2, 1, 11, 8, 11, 1, -1},
{9, 6, 4, 9, 3, 6, 9, 1, 3, 11, 6, 3, -1},
{8, 11, 1, 8, 1, 0, 11, 6, 1, 9, 1, 4, 6, 4, 1, -1},
{3, 11, 6, 3, 6, 0, 0, 6, 4, -1},
{6, 4, 8, 11, 6, 8, -1},
{7, 10, 6, 7, 8, 10, 8, 9, 10, -1},
{0, 7, 3, 0, 10, 7, 0, 9, 10, 6, 7, 10, -1},
{10, 6, 7, 1, 10, 7, 1, 7, 8, 1, 8, 0, -1},
{10, 6, 7, 10, 7, 1, 1, 7, 3, -1},
{1, 2, 6, 1, 6, 8, 1, 8, 9, 8, 6, 7, -1},
{2, 6, 9, 2, 9, 1, 6, 7, 9, 0, 9, 3, 7, 3, 9, -1},
{7, 8, 0, 7, 0, 6, 6, 0, 2, -1},
{7, 3, 2, 6, 7, 2, -1},
{2, 3, 11, 10, 6, 8, 10, 8, 9, 8, 6, 7, -1},
{2, 0, 7, 2, 7, 11, 0, 9, 7, 6, 7, 10, 9, 10, 7, -1},
{1, 8, 0, 1, 7, 8, 1, 10, 7, 6, 7, 10, 2, 3, 11, -1},
{11, 2, 1, 11, 1, 7, 10, 6, 1, 6, 7, 1, -1},
{8, 9, 6, 8, 6, 7, 9, 1, 6, 11, 6, 3, 1, 3, 6, -1},
{0, 9, 1, 11, 6, 7, -1},
{7, 8, 0, 7, 0, 6, 3, 11, 0, 11, 6, 0, -1},
{7, 11, 6, -1},
{7, 6, 11, -1},
{3, 0, 8, 11, 7, 6, -1},
{0, 1, 9, 11, 7, 6, -1},
{8, 1, 9, 8, 3, 1, 11, 7, 6, -1},
{10, 1, 2, 6, 11, 7, -1},
{1, 2, 10, 3, 0, 8, 6, 11, 7, -1},
{2, 9, 0, 2, 10, 9, 6, 11, 7, -1},
{6, 11, 7, 2, 10, 3, 10, 8, 3, 10, 9, 8, -1},
{7, 2, 3, 6, 2, 7, -1},
{7, 0, 8, 7, 6, 0, 6, 2, 0, -1},
{2, 7, 6, 2, 3, 7, 0, 1, 9, -1},
{1, 6, 2, 1, 8, 6, 1, 9, 8, 8, 7, 6, -1},
{10, 7, 6, 10, 1, 7, 1, 3, 7, -1},
{10, 7, 6, 1, 7, 10, 1, 8, 7, 1, 0, 8, -1},
{0, 3, 7, 0, 7, 10, 0, 10, 9, 6, 10, 7, -1},
{7, 6, 10, 7, 10, 8, 8, 10, 9, -1},
{6, 8, 4, 11, 8, 6, -1},
{3, 6, 11, 3, 0, 6, 0, 4, 6, -1},
{8, 6, 11, 8, 4, 6, 9, 0, 1, -1},
{9, 4, 6, 9, 6, 3, 9, 3, 1, 11, 3, 6, -1},
{6, 8, 4, 6, 11, 8, 2, 10, 1, -1},
{1, 2, 10, 3, 0, 11, 0, 6, 11, 0, 4, 6, -1},
{4, 11, 8, 4, 6, 11, 0, 2, 9, 2, 10, 9, -1},
{10, 9, 3, 10, 3, 2, 9, 4, 3, 11, 3, 6, 4, 6, 3, -1},
{8, 2, 3, 8, 4, 2, 4, 6, 2, -1},
{0, 4, 2, 4, 6, 2, -1},
{1, 9, 0, 2, 3, 4, 2, 4, 6, 4, 3, 8, -1},
{1, 9, 4, 1, 4, 2, 2, 4, 6, -1},
{8, 1, 3, 8, 6, 1, 8, 4, 6, 6, 10, 1, -1},
{10, 1, 0, 10, 0, 6, 6, 0, 4, -1},
{4, 6, 3, 4, 3, 8, 6, 10, 3, 0, 3, 9, 10, 9, 3, -1},
{10, 9, 4, 6, 10, 4, -1},
{4, 9, 5, 7, 6, 11, -1},
{0, 8, 3, 4, 9, 5, 11, 7, 6, -1},
{5, 0, 1, 5, 4, 0, 7, 6, 11, -1},
{11, 7, 6, 8, 3, 4, 3, 5, 4, 3, 1, 5, -1},
{9, 5, 4, 10, 1, 2, 7, 6, 11, -1},
{6, 11, 7, 1, 2, 10, 0, 8, 3, 4, 9, 5, -1},
{7, 6, 11, 5, 4, 10, 4, 2, 10, 4, 0, 2, -1},
{3, 4, 8, 3, 5, 4, 3, 2, 5, 10, 5, 2, 11, 7, 6, -1},
{7, 2, 3, 7, 6, 2, 5, 4, 9, -1},
{9, 5, 4, 0, 8, 6, 0, 6, 2, 6, 8, 7, -1},
{3, 6, 2, 3, 7, 6, 1, 5, 0, 5, 4, 0, -1},
{6, 2, 8, 6, 8, 7, 2, 1, 8, 4, 8, 5, 1, 5, 8, -1},
{9, 5, 4, 10, 1, 6, 1, 7, 6, 1, 3, 7, -1},
{1, 6, 10, 1, 7, 6, 1, 0, 7, 8, 7, 0, 9, 5, 4, -1},
{4, 0, 10, 4, 10, 5, 0, 3, 10, 6, 10, 7, 3, 7, 10, -1},
{7, 6, 10, 7, 10, 8, 5, 4, 10, 4, 8, 10, -1},
{6, 9, 5, 6, 11, 9, 11, 8, 9, -1},
{3, 6, 11, 0, 6, 3, 0, 5, 6, 0, 9, 5, -1},
{0, 11, 8, 0, 5, 11, 0, 1, 5, 5, 6, 11, -1},
{6, 11, 3, 6, 3, 5, 5, 3, 1, -1},
{1, 2, 10, 9, 5, 11, 9, 11, 8, 11, 5, 6, -1},
{0, 11, 3, 0, 6, 11, 0, 9, 6, 5, 6, 9, 1, 2, 10, -1},
{11, 8, 5, 11, 5, 6, 8, 0, 5, 10, 5, 2, 0, 2, 5, -1},
{6, 11, 3, 6, 3, 5, 2, 10, 3, 10, 5, 3, -1},
{5, 8, 9, 5, 2, 8, 5, 6, 2, 3, 8, 2, -1},
{9, 5, 6, 9, 6, 0, 0, 6, 2, -1},
{1, 5, 8, 1, 8, 0, 5, 6, 8, 3, 8, 2, 6, 2, 8, -1},
{1, 5, 6, 2, 1, 6, -1},
{1, 3, 6, 1, 6, 10, 3, 8, 6, 5, 6, 9, 8, 9, 6, -1},
{10, 1, 0, 10, 0, 6, 9, 5, 0, 5, 6, 0, -1},
{0, 3, 8, 5, 6, 10, -1},
{10, 5, 6, -1},
{11, 5, 10, 7, 5, 11, -1},
{11, 5, 10, 11, 7, 5, 8, 3, 0, -1},
{5, 11, 7, 5, 10, 11, 1, 9, 0, -1},
{10, 7, 5, 10, 11, 7, 9, 8, 1, 8, 3, 1, -1},
{11, 1, 2, 11, 7, 1, 7, 5, 1, -1},
{0, 8, 3, 1, 2, 7, 1, 7, 5, 7, 2, 11, -1},
{9, 7, 5, 9, 2, 7, 9, 0, 2, 2, 11, 7, -1},
{7, 5, 2, 7, 2, 11, 5, 9, 2, 3, 2, 8, 9, 8, 2, -1},
{2, 5, 10, 2, 3, 5, 3, 7, 5, -1},
{8, 2, 0, 8, 5, 2, 8, 7, 5, 10, 2, 5, -1},
{9, 0, 1, 5, 10, 3, 5, 3, 7, 3, 10, 2, -1},
{9, 8, 2, 9, 2, 1, 8, 7, 2, 10, 2, 5, 7, 5, 2, -1},
{1, 3, 5, 3, 7, 5, -1},
{0, 8, 7, 0, 7, 1, 1, 7, 5, -1},
{9, 0, 3, 9, 3, 5, 5, 3, 7, -1},
{9, 8, 7, 5, 9, 7, -1},
{5, 8, 4, 5, 10, 8, 10, 11, 8, -1},
{5, 0, 4, 5, 11, 0, 5, 10, 11, 11, 3, 0, -1},
{0, 1, 9, 8, 4, 10, 8, 10, 11, 10, 4, 5, -1},
{10, 11, 4, 10, 4, 5, 11, 3, 4, 9, 4, 1, 3, 1, 4, -1},
{2, 5, 1, 2, 8, 5, 2, 11, 8, 4, 5, 8, -1},
{0, 4, 11, 0, 11, 3, 4, 5, 11, 2, 11, 1, 5, 1, 11, -1},
{0, 2, 5, 0, 5, 9, 2, 11, 5, 4, 5, 8, 11, 8, 5, -1},
{9, 4, 5, 2, 11, 3, -1},
{2, 5, 10, 3, 5, 2, 3, 4, 5, 3, 8, 4, -1},
{5, 10, 2, 5, 2, 4, 4, 2, 0, -1},
{3, 10, 2, 3, 5, 10, 3, 8, 5, 4, 5, 8, 0, 1, 9, -1},
{5, 10, 2, 5, 2, 4, 1, 9, 2, 9, 4, 2, -1},
{8, 4, 5, 8, 5, 3, 3, 5, 1, -1},
{0, 4, 5, 1, 0, 5, -1},
{8, 4, 5, 8, 5, 3, 9, 0, 5, 0, 3, 5, -1},
{9, 4, 5, -1},
{4, 11, 7, 4, 9, 11, 9, 10, 11, -1},
{0, 8, 3, 4, 9, 7, 9, 11, 7, 9, 10, 11, -1},
{1, 10, 11, 1, 11, 4, 1, 4, 0, 7, 4, 11, -1},
{3, 1, 4, 3, 4, 8, 1, 10, 4, 7, 4, 11, 10, 11, 4, -1},
{4, 11, 7, 9, 11, 4, 9, 2, 11, 9, 1, 2, -1},
{9, 7, 4, 9, 11, 7, 9, 1, 11, 2, 11, 1, 0, 8, 3, -1},
{11, 7, 4, 11, 4, 2, 2, 4, 0, -1},
{11, 7, 4, 11, 4, 2, 8, 3, 4, 3, 2, 4, -1},
{2, 9, 10, 2, 7, 9, 2, 3, 7, 7, 4, 9, -1},
{9, 10, 7, 9, 7, 4, 10, 2, 7, 8, 7, 0, 2, 0, 7, -1},
{3, 7, 10, 3, 10, 2, 7, 4, 10, 1, 10, 0, 4, 0, 10, -1},
{1, 10, 2, 8, 7, 4, -1},
{4, 9, 1, 4, 1, 7, 7, 1, 3, -1},
{4, 9, 1, 4, 1, 7, 0, 8, 1, 8, 7, 1, -1},
{4, 0, 3, 7, 4, 3, -1},
{4, 8, 7, -1},
{9, 10, 8, 10, 11, 8, -1},
{3, 0, 9, 3, 9, 11, 11, 9, 10, -1},
{0, 1, 10, 0, 10, 8, 8, 10, 11, -1},
{3, 1, 10, 11, 3, 10, -1},
{1, 2, 11, 1, 11, 9, 9, 11, 8, -1},
{3, 0, 9, 3, 9, 11, 1, 2, 9, 2, 11, 9, -1},
{0, 2, 11, 8, 0, 11, -1},
{3, 2, 11, -1},
{2, 3, 8, 2, 8, 10, 10, 8, 9, -1},
{9, 10, 2, 0, 9, 2, -1},
{2, 3, 8, 2, 8, 10, 0, 1, 8, 1, 10, 8, -1},
{1, 10, 2, -1},
{1, 3, 8, 9, 1, 8, -1},
{0, 9, 1, -1},
{0, 3, 8, -1},
{-1},
};

// Per case, its crossed edges in the order its triangles first name them:
// the order in which a cell makes their vertices. -1 ends each list.
struct FirstUse {
    signed char edge[256][13];
    constexpr FirstUse() : edge()
    {
        for (int cube = 0; cube < 256; ++cube) {
            int seen = 0, count = 0;
            for (int t = 0; t < 16 && tri_table[cube][t] >= 0; ++t) {
                const int e = tri_table[cube][t];
                if (!(seen & 1 << e)) {
                    seen |= 1 << e;
                    edge[cube][count++] = static_cast<signed char>(e);
                }
            }
            edge[cube][count] = -1;
        }
    }
};
constexpr FirstUse first_use;

// Whether each case's triangles name every crossed edge and no other.
constexpr bool triangles_name_crossed_edges()
{
    for (int cube = 0; cube < 256; ++cube) {
        int named = 0;
        for (int t = 0; first_use.edge[cube][t] >= 0; ++t)
            named |= 1 << first_use.edge[cube][t];
        if (named != edge_table.mask[cube])
            return false;
    }
    return true;
}
static_assert(triangles_name_crossed_edges(), "a cell makes a vertex on each crossed edge, from its triangles");

// Per case, its crossed edges in another order for a cell inside the
// lattice: first those an earlier cell reached first (all but the three at
// the cell's far side along both axes across them: edges 5, 6 and 10),
// then -1, then the rest in the order the triangles first name them, then
// -1. The cells before have made the vertices of the first ones; the cell
// makes the others' in the same order as ever.
struct InteriorUse {
    signed char edge[256][14];
    constexpr InteriorUse() : edge()
    {
        for (int cube = 0; cube < 256; ++cube) {
            int count = 0;
            for (int t = 0; first_use.edge[cube][t] >= 0; ++t)
                if (!reached_first(first_use.edge[cube][t]))
                    edge[cube][count++] = first_use.edge[cube][t];
            edge[cube][count++] = -1;
            for (int t = 0; first_use.edge[cube][t] >= 0; ++t)
                if (reached_first(first_use.edge[cube][t]))
                    edge[cube][count++] = first_use.edge[cube][t];
            edge[cube][count] = -1;
        }
    }
    // Whether a cell inside the lattice is the first, in march order, of
    // the four around edge e: it lies at the cell's far side on both axes
    // across the edge.
    static constexpr bool reached_first(int e)
    {
        const int* o0 = corner_offset[edge_corner[e][0]];
        const int* o1 = corner_offset[edge_corner[e][1]];
        for (int axis = 0; axis < 3; ++axis)
            if (axis != edge_axis[e] && (o0[axis] == 0 || o1[axis] == 0))
                return false;
        return true;
    }
};
constexpr InteriorUse interior_use;
static_assert(InteriorUse::reached_first(5) && InteriorUse::reached_first(6) && InteriorUse::reached_first(10)
                  && !InteriorUse::reached_first(0) && !InteriorUse::reached_first(4),
              "a cell inside the lattice reaches edges 5, 6 and 10 first");

// Per case, its triangles' edges padded to five triangles with edge 12 (a
// spare place after the cell's twelve), and how many of the fifteen are
// real: a cell writes the first four triangles' and counts the real ones,
// without a branch on how many triangles (up to four) its case has.
struct TriangleRun {
    signed char edge[256][16];
    int count[256];
    constexpr TriangleRun() : edge(), count()
    {
        for (int cube = 0; cube < 256; ++cube) {
            int t = 0;
            for (; t < 15 && tri_table[cube][t] >= 0; ++t)
                edge[cube][t] = tri_table[cube][t];
            count[cube] = t;
            for (; t < 16; ++t)
                edge[cube][t] = 12;
        }
    }
};
constexpr TriangleRun triangle_run;

constexpr double one_third = 0.3333333333333333;

} // namespace

namespace {

// The growing of room_for, kept out of the marching loops.
template <class T>
[[gnu::noinline]] void grow_for(std::vector<T>& list, std::size_t count)
{
    reserve_fresh(list, std::max({std::size_t(1024), 2 * list.capacity(), list.size() + count}));
}

// Makes room for count more elements, doubling the capacity as push_back
// would, and advises huge pages for the new block.
template <class T>
inline void room_for(std::vector<T>& list, std::size_t count = 1)
{
    if (list.size() + count > list.capacity())
        grow_for(list, count);
}

// Voxel coordinate sampled at cell position p on an axis of `side` voxels.
int sample_coordinate(float p, int n, int side)
{
    const double v = double(n - 1) * double(p) / double(n) * double(side - 1);
    const int i = v > 0.0 ? int(v) : 0;
    return std::min(i, side - 1);
}

// sample_coordinate for many positions on one axis: a multiplication by a
// factor worked out once instead of the division. The product differs from
// the exact quotient by a few units in the last place, so its whole part is
// the same wherever it lies clear of a whole number; near one (and at or
// below zero) the exact form decides.
class AxisSampler {
public:
    AxisSampler(int n, int side)
        : n_(n), side_(side), factor_(double(n - 1) / double(n) * double(side - 1)), factor_single_(float(factor_)),
          margin_(float(factor_ * 2.0 * 2.5e-7))
    {
    }

    int operator()(float p) const
    {
        const double v = double(p) * factor_;
        if (v > 1e-6 && v < 1e6) {
            const int whole = int(v);
            const double fraction = v - double(whole);
            if (fraction > 1e-9 && fraction < 1.0 - 1e-9)
                return std::min(whole, side_ - 1);
        }
        return sample_coordinate(p, n_, side_);
    }

    // The coordinates of three positions at once: the same as three calls.
    std::array<int, 3> three(float p0, float p1, float p2) const
    {
#ifdef __SSE2__
        {
            // In single precision first, all three at once: its product
            // lies within 2^-23 of the exact one, relatively, so its whole
            // part is the exact one's wherever it lies clear of a whole
            // number by the margin (worked out for positions up to 2).
            const __m128 margin = _mm_set1_ps(margin_);
            const __m128 v = _mm_mul_ps(_mm_setr_ps(p0, p1, p2, p2), _mm_set1_ps(factor_single_));
            const __m128i whole = _mm_cvttps_epi32(v);
            const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
            const __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(v, margin), _mm_cmplt_ps(v, _mm_set1_ps(4194304.0f))),
                                         _mm_and_ps(_mm_cmpgt_ps(fraction, margin),
                                                    _mm_cmplt_ps(fraction, _mm_sub_ps(_mm_set1_ps(1.0f), margin))));
            if ((_mm_movemask_ps(ok) & 7) == 7) {
                const int last = side_ - 1;
                return {std::min(_mm_cvtsi128_si32(whole), last),
                        std::min(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)), last),
                        std::min(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 2)), last)};
            }
        }
        const __m128d factor = _mm_set1_pd(factor_);
        const __m128d v01 = _mm_mul_pd(_mm_setr_pd(double(p0), double(p1)), factor);
        const __m128d v2 = _mm_mul_pd(_mm_set1_pd(double(p2)), factor);
        const __m128d low = _mm_set1_pd(1e-6), high = _mm_set1_pd(1e6);
        const __m128d near_zero = _mm_set1_pd(1e-9), near_one = _mm_set1_pd(1.0 - 1e-9);
        const __m128i whole01 = _mm_cvttpd_epi32(v01), whole2 = _mm_cvttpd_epi32(v2);
        const __m128d f01 = _mm_sub_pd(v01, _mm_cvtepi32_pd(whole01)), f2 = _mm_sub_pd(v2, _mm_cvtepi32_pd(whole2));
        // Clear of a whole number and in range, in all three lanes: the
        // range test comes first, as out of range the whole part is garbage.
        const __m128d ok01 = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(v01, low), _mm_cmplt_pd(v01, high)),
                                        _mm_and_pd(_mm_cmpgt_pd(f01, near_zero), _mm_cmplt_pd(f01, near_one)));
        const __m128d ok2 = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(v2, low), _mm_cmplt_pd(v2, high)),
                                       _mm_and_pd(_mm_cmpgt_pd(f2, near_zero), _mm_cmplt_pd(f2, near_one)));
        if (_mm_movemask_pd(ok01) == 3 && (_mm_movemask_pd(ok2) & 1)) {
            const int last = side_ - 1;
            return {std::min(_mm_cvtsi128_si32(whole01), last),
                    std::min(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole01, 1)), last),
                    std::min(_mm_cvtsi128_si32(whole2), last)};
        }
#endif
        return {(*this)(p0), (*this)(p1), (*this)(p2)};
    }

private:
    int n_, side_;
    double factor_;
    float factor_single_, margin_;
};

// The samplers of the cell axes a, b and c, which run along the volume's
// x, z and y.
std::array<AxisSampler, 3> cell_axis_samplers(int n, const Volume& vol)
{
    return {AxisSampler(n, vol.texwidth), AxisSampler(n, vol.texdepth), AxisSampler(n, vol.texheight)};
}

// The voxel coordinates on one axis of a normal taken at cell position p:
// one cell (d) below, at p, and one cell above.
std::array<int, 3> normal_coordinates(const AxisSampler& axis, float p, float d)
{
    return axis.three(p - d, p, p + d);
}

// The bytes between neighbouring voxels along the cell axes a, b and c
// (the volume's x, z and y).
std::array<std::size_t, 3> voxel_strides(const Volume& vol)
{
    const std::size_t row = 4 * std::size_t(vol.texwidth);
    return {4, row * std::size_t(vol.texheight), row};
}

// Voxel coordinate of a crossed cell whose first corner is at p.
int cell_coordinate(float p, int n, int side)
{
    const double v = double(n - 1) * double(p) / double(n) * double(side);
    const int i = v > 0.0 ? int(v) : 0;
    return std::min(i, side - 1);
}

// round_to_decimals(v, 5) without long double: float * 1e5 is exact in double.
int rounded_int(float v)
{
    return int(double(v) * 100000.0 + 0.5);
}

constexpr int kExactScaledCounts = 1000000;

// The float nearest rounded_int(v) / 1e5. For the counts a point in the
// unit cube gives (and many more), multiplying by 1e-5 instead gives the
// same float, without the division's wait: the two doubles can differ in
// their last bit, never across a float's rounding boundary (a test checks
// every count up to twice kExactScaledCounts).
float rounded_value(float v)
{
    const int r = rounded_int(v);
    return r >= 0 && r <= kExactScaledCounts ? float(r * 1e-5) : float(r / 100000.0);
}

std::size_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return std::size_t(h);
}

std::size_t hash_ints(int a, int b, int c)
{
    return mix((std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b)) ^ (std::uint64_t(std::uint32_t(c)) * 0x9E3779B97F4A7C15ull));
}

std::size_t hash_floats(float x, float y, float z)
{
    std::uint32_t bits[3];
    std::memcpy(bits, &x, 4);
    std::memcpy(bits + 1, &y, 4);
    std::memcpy(bits + 2, &z, 4);
    return hash_ints(int(bits[0]), int(bits[1]), int(bits[2]));
}

// The voxel coordinates one axis samples: the distinct coordinates in
// ascending order, and for each cell the positions of its low and high
// corner among them. Neighbouring cells share a position unless float
// rounding makes them sample different voxels.
struct AxisSamples {
    std::vector<int> coordinate;
    std::vector<int> low, high;
    std::vector<int> cell_voxel;

    AxisSamples(int n, float h, int side)
    {
        std::vector<int> lo(n), hi(n);
        cell_voxel.resize(std::size_t(n));
        const AxisSampler sample(n, side);
        for (int i = 0; i < n; ++i) {
            const float a = float(i) * h;
            lo[i] = sample(a);
            hi[i] = sample(a + h);
            cell_voxel[i] = cell_coordinate(a, n, side);
        }
        coordinate = lo;
        coordinate.insert(coordinate.end(), hi.begin(), hi.end());
        std::sort(coordinate.begin(), coordinate.end());
        coordinate.erase(std::unique(coordinate.begin(), coordinate.end()), coordinate.end());
        low.resize(std::size_t(n));
        high.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            low[i] = int(std::lower_bound(coordinate.begin(), coordinate.end(), lo[i]) - coordinate.begin());
            high[i] = int(std::lower_bound(coordinate.begin(), coordinate.end(), hi[i]) - coordinate.begin());
        }
    }
    int size() const { return int(coordinate.size()); }
};

} // namespace

std::size_t IsoVertexTable::hash(float x, float y, float z)
{
    return hash_floats(x, y, z);
}

void IsoVertexTable::grow()
{
    const std::size_t size = std::max<std::size_t>(64, 2 * entries.size());
    std::vector<Entry> bigger;
    bigger.reserve(size);
    prefer_huge_pages(bigger.data(), size * sizeof(Entry));
    bigger.assign(size, Entry{0, 0, 0, -1});
    bigger.swap(entries);
    const std::size_t mask = size - 1;
    for (const Entry& e : bigger)
        if (e.index >= 0) {
            std::size_t i = hash(e.x, e.y, e.z) & mask;
            while (entries[i].index >= 0)
                i = (i + 1) & mask;
            entries[i] = e;
        }
}

float iso_rounded(float v)
{
    return rounded_value(v);
}

int iso_sample_coordinate(float p, int n, int side)
{
    return AxisSampler(n, side)(p);
}

std::array<int, 3> iso_normal_coordinates(float p, float d, int n, int side)
{
    return normal_coordinates(AxisSampler(n, side), p, d);
}

double iso_interpolate(float p1, float p2, float v)
{
    if (p2 == p1)
        return 0.5;
    return (double(v) - p1) / (double(p2) - p1);
}

void IsoSurface::clear()
{
    mesh.clear();
    forget_keys();
    cells = 0;
    cell_size = 0;
    iso = 0;
}

double IsoSurface::sample(float a, float b, float c) const
{
    const Volume& v = *volume;
    const int x = sample_coordinate(a, cells, v.texwidth);
    const int y = sample_coordinate(c, cells, v.texheight);
    const int z = sample_coordinate(b, cells, v.texdepth);
    const unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
    return double(p[0] + p[1] + p[2]) * one_third;
}

void IsoSurface::gradient(Vector& out, float a, float b, float c) const
{
    const float d = cell_size;
    out.x = float(sample(a + d, b, c) - sample(a - d, b, c));
    out.y = float(sample(a, b + d, c) - sample(a, b - d, c));
    out.z = float(sample(a, b, c + d) - sample(a, b, c - d));
}

void IsoSurface::polygonise_cell(float a, float b, float c, float h, std::vector<int>* list)
{
    if (!volume || !volume->has_voxels() || cells <= 0)
        return;
    double s[8];
    int cube = 0;
    for (int q = 0; q < 8; ++q) {
        s[q] = sample(a + h * float(corner_offset[q][0]), b + h * float(corner_offset[q][1]),
                      c + h * float(corner_offset[q][2]));
        if (s[q] <= double(iso))
            cube |= 1 << q;
    }
    if (edge_table.mask[cube] == 0)
        return;
    const int x = cell_coordinate(a, cells, volume->texwidth);
    const int y = cell_coordinate(c, cells, volume->texheight);
    const int z = cell_coordinate(b, cells, volume->texdepth);
    march_cell(a, b, c, h, s, cube, int(volume->index64(x, y, z)), list);
    flush_pending();
}

inline int IsoSurface::make_vertex(const float* rounded, bool near_corner)
{
    const int next = int(mesh.vertices.size());
    room_for(mesh.vertices);
    mesh.vertices.emplace_back(rounded[0], rounded[1], rounded[2], float(next));
    if (near_corner_.size() != std::size_t(next))
        near_corner_.resize(std::size_t(next), 1);   // vertices from earlier calls
    near_corner_.push_back(near_corner);
    return next;
}

inline int IsoSurface::make_edge_vertex(int axis, float along, int place1, int place2, const float* rounded,
                                        bool near_corner)
{
    // Its normal comes later, with those of the other new vertices (see
    // finish_normals).
    const int next = make_vertex(rounded, near_corner);
    edge_points_[axis].push_back(EdgePoint{along, {place1, place2}, next});
    return next;
}

inline int IsoSurface::make_vertex(const UnroundedPoint& point, const float* rounded, bool near_corner)
{
    if (point.along >= 0) {
        const std::array<int, 2> across = across_axes(point.along);
        const float at[3] = {point.a, point.b, point.c};
        return make_edge_vertex(point.along, at[point.along], point.place[across[0]], point.place[across[1]], rounded,
                                near_corner);
    }
    const int next = make_vertex(rounded, near_corner);
    lone_points_.push_back(LonePoint{point.a, point.b, point.c, next});
    return next;
}

int IsoSurface::vertex_index(const UnroundedPoint& point, const float* rounded, bool near_corner, EdgeSlot* slot, int stamp,
                              int marks)
{
    const float x = rounded[0], y = rounded[1], z = rounded[2];
    const int next = int(mesh.vertices.size());
    int index;
    if (slot && slot->stamp == stamp) {
        const Vector& known = mesh.vertices[std::size_t(slot->index)];
        if (known.x == x && known.y == y && known.z == z)
            return slot->index;
        // A further point on this edge: the table keeps it.
        index = vertex_keys.find_or_add(x, y, z, IsoVertexTable::hash(x, y, z), next);
        if (index == next)
            ++unlisted_keys_;
    } else if (slot) {
        // A point away from corners can only equal a vertex of its own
        // edge: it needs the table only for vertices that no slot lists.
        if (near_corner)
            index = vertex_keys.find_or_add(x, y, z, IsoVertexTable::hash(x, y, z), next);
        else if (!unlisted_keys_ || (index = vertex_keys.find(x, y, z, IsoVertexTable::hash(x, y, z))) < 0)
            index = next;
        *slot = EdgeSlot{stamp, index, marks};
    } else {
        index = vertex_keys.find_or_add(x, y, z, IsoVertexTable::hash(x, y, z), next);
        if (index == next)
            ++unlisted_keys_;
    }
    return index != next ? index : make_vertex(point, rounded, near_corner);
}

inline void IsoSurface::push_face(int i0, int i1, int i2)
{
    int* const face = pending_faces_.append(3);
    face[0] = i0;
    face[1] = i1;
    face[2] = i2;
}

bool IsoSurface::add_face(int i0, int i1, int i2, bool shared, int* made, int& made_count)
{
    const int next = int(pending_faces_.size() / 3);
    // Three vertices away from lattice corners sit on three edges of this
    // cell only, never all on one cube face, so no other cell can make
    // the same triangle and one cell makes it once.
    const bool any_near = vertex_near_corner(i0) || vertex_near_corner(i1) || vertex_near_corner(i2);
    if (any_near) {
        // Vertices meeting at a corner can make one cell repeat a triangle.
        for (int k = 0; k < made_count; ++k)
            if (made[3 * k] == i0 && made[3 * k + 1] == i1 && made[3 * k + 2] == i2)
                return false;
        made[3 * made_count] = i0;
        made[3 * made_count + 1] = i1;
        made[3 * made_count + 2] = i2;
        ++made_count;
    }
    if (shared && any_near) {
        const AppendList<int>& stored = pending_faces_;
        const int index = face_keys.find_or_add(
            hash_ints(i0, i1, i2), next,
            [&](int k) {
                const int* f = &stored[3 * std::size_t(k)];
                return f[0] == i0 && f[1] == i1 && f[2] == i2;
            },
            [&](int k) {
                const int* f = &stored[3 * std::size_t(k)];
                return hash_ints(f[0], f[1], f[2]);
            });
        if (index != next)
            return false;
    }
    push_face(i0, i1, i2);
    return true;
}

bool IsoSurface::flush_pending(bool link)
{
    finish_normals();
    // Into a mesh without faces whose vertex list is complete, each face
    // points at its vertices as it is made, instead of in a second pass.
    bool linked = link && mesh.faces.empty();
    if (linked)
        mesh.face_refs.clear();
    // Faces are made into Face records once, at their final count.
    const std::size_t count = pending_faces_.size() / 3;
    if (count > flushed_faces_) {
        const std::size_t total = mesh.faces.size() + (count - flushed_faces_);
        if (total > mesh.faces.capacity()) {
            std::vector<Face> bigger;
            bigger.reserve(std::max(total, mesh.faces.size() + mesh.faces.size() / 2));
            prefer_huge_pages(bigger.data(), bigger.capacity() * sizeof(Face));
            bigger.insert(bigger.end(), mesh.faces.begin(), mesh.faces.end());
            mesh.faces.swap(bigger);
        }
        const std::size_t added = count - flushed_faces_;
        const int* in = pending_faces_.data() + 3 * flushed_faces_;
        if (linked) {
            // Each record written once, whole.
            resize_for_parallel_writes(mesh.face_refs, total);
            Face** const ref = mesh.face_refs.data();
            Vector* const vertex = mesh.vertices.data();
            // The indices are all below the vertex count: each was given
            // to a vertex of this mesh as it was made.
            for (std::size_t k = 0; k < added; ++k, in += 3)
                ref[k] = &mesh.faces.emplace_back(vertex + in[0], vertex + in[1], vertex + in[2], in[0], in[1], in[2]);
        } else {
            for (std::size_t k = 0; k < added; ++k, in += 3)
                mesh.faces.emplace_back(nullptr, nullptr, nullptr, in[0], in[1], in[2]);
        }
        flushed_faces_ = count;
    }
    if (mesh.colours.size() < mesh.vertices.size()) {
        if (mesh.vertices.size() > mesh.colours.capacity()) {
            std::vector<Vector> bigger;
            bigger.reserve(std::max(mesh.vertices.size(), mesh.colours.capacity() + mesh.colours.capacity() / 2));
            prefer_huge_pages(bigger.data(), bigger.capacity() * sizeof(Vector));
            fault_in_parallel(bigger.data(), mesh.vertices.size() * sizeof(Vector));
            bigger.insert(bigger.end(), mesh.colours.begin(), mesh.colours.end());
            mesh.colours.swap(bigger);
        }
        mesh.colours.resize(mesh.vertices.size(), Vector(0.5f, 0.5f, 0.7f, 1.0f));
    }
    return linked;
}

void IsoSurface::forget_keys()
{
    face_keys.clear();
    vertex_keys.clear();
    unlisted_keys_ = 0;
    near_corner_.release();
    pending_faces_.release();
    lone_points_.release();
    for (AppendList<EdgePoint>& points : edge_points_)
        points.release();
    flushed_faces_ = 0;
}

namespace {

template <class List>
std::size_t bytes_of(const List& list)
{
    return list.capacity() * sizeof(typename List::value_type);
}

} // namespace

void IsoSurface::empty_keeping_memory()
{
    mesh.vertices.clear();
    mesh.normals.clear();
    mesh.colours.clear();
    mesh.faces.clear();
    mesh.face_refs.clear();
    mesh.vertex_count = mesh.face_count = 0;
    face_keys.empty();
    vertex_keys.empty();
    unlisted_keys_ = 0;
    near_corner_.clear();
    pending_faces_.clear();
    lone_points_.clear();
    for (AppendList<EdgePoint>& points : edge_points_)
        points.clear();
    flushed_faces_ = 0;
}

std::size_t IsoSurface::bytes_held() const
{
    return bytes_of(mesh.vertices) + bytes_of(mesh.normals) + bytes_of(mesh.colours) + bytes_of(mesh.faces)
           + bytes_of(mesh.face_refs) + bytes_of(face_keys.entries) + bytes_of(vertex_keys.entries)
           + bytes_of(near_corner_) + bytes_of(pending_faces_) + bytes_of(lone_points_) + bytes_of(edge_points_[0])
           + bytes_of(edge_points_[1]) + bytes_of(edge_points_[2]);
}

namespace {

#ifdef __SSE2__
// R + G + B of the voxels at p0 .. p3, one per 32-bit lane: their bytes
// widened to 16 bits, R + G and B + 0 of each by one multiply-add, the two
// then added.
inline __m128i texel_sums4(const unsigned char* p0, const unsigned char* p1, const unsigned char* p2,
                           const unsigned char* p3)
{
    int texel[4];
    std::memcpy(&texel[0], p0, 4);
    std::memcpy(&texel[1], p1, 4);
    std::memcpy(&texel[2], p2, 4);
    std::memcpy(&texel[3], p3, 4);
    const __m128i zero = _mm_setzero_si128(), rgb = _mm_setr_epi16(1, 1, 1, 0, 1, 1, 1, 0);
    const __m128i v = _mm_setr_epi32(texel[0], texel[1], texel[2], texel[3]);
    const __m128 first = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), rgb));
    const __m128 second = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(v, zero), rgb));
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))));
}
#endif

#ifdef __SSE2__
// Stores the sums of corners 0-3 (lows) and 4-7 (highs) into sum and
// returns the cell's case, bit q set when sum[q] <= below.
inline int stored_case(__m128i lows, __m128i highs, int below, int* sum)
{
    const __m128i limit = _mm_set1_epi32(below + 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), lows);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + 4), highs);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(lows, limit)))
           | _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(highs, limit))) << 4;
}
#endif

// R + G + B of the eight corners' voxels, corner[q] + low (q < 4) or
// corner[q] + high (q >= 4), into sum; returns the cell's case, bit q set
// when sum[q] <= below.
inline int corner_sums(const unsigned char* const* corner, std::size_t low, std::size_t high, int below, int* sum)
{
#ifdef __SSE2__
    return stored_case(texel_sums4(corner[0] + low, corner[1] + low, corner[2] + low, corner[3] + low),
                       texel_sums4(corner[4] + high, corner[5] + high, corner[6] + high, corner[7] + high), below, sum);
#else
    int cube = 0;
    for (int q = 0; q < 8; ++q) {
        const unsigned char* v = corner[q] + (q < 4 ? low : high);
        sum[q] = v[0] + v[1] + v[2];
        cube |= int(sum[q] <= below) << q;
    }
    return cube;
#endif
}

// corner_sums from the lattice's point sums (see Lattice::fill_point_sums):
// corner q's column of sums starts at column[q & 3], and the corner lies at
// c position k for q < 4 and k + 1 for the others.
inline int point_corner_sums(const std::uint16_t* const* column, int k, int below, int* sum)
{
#ifdef __SSE2__
    // Each column's pair (k, k + 1) in one 32-bit lane.
    std::uint32_t pair[4];
    for (int q = 0; q < 4; ++q)
        std::memcpy(&pair[q], column[q] + k, 4);
    const __m128i both = _mm_setr_epi32(int(pair[0]), int(pair[1]), int(pair[2]), int(pair[3]));
    return stored_case(_mm_and_si128(both, _mm_set1_epi32(0xffff)), _mm_srli_epi32(both, 16), below, sum);
#else
    int cube = 0;
    for (int q = 0; q < 8; ++q) {
        sum[q] = column[q & 3][k + (q >> 2)];
        cube |= int(sum[q] <= below) << q;
    }
    return cube;
#endif
}

} // namespace

// The lattice one extraction samples: the voxel coordinates along each axis,
// and for each voxel row the bits of the cells whose corners lie at or
// below the iso value. Most cells are then ruled out a word of 64 at a
// time. The masks for a block of x positions lie side by side, so that one
// voxel row sets its bit in all of them in one vectorised pass; the voxels
// are read once, row by row, for all the planes of the block.
struct IsoSurface::Lattice {
    int n;
    AxisSamples ax;   // a: the volume's x
    AxisSamples bz;   // b: the volume's z
    AxisSamples cy;   // c: the volume's y
    int below = -1;   // a sample is (R + G + B) / 3: a corner lies at or below the iso value when its sum is <= below
    // What the rest is worked out from, besides n: the cell side and the
    // volume's texture width, depth and height.
    float h;
    int sides[3];
    int words;
    std::size_t row_words;   // low masks, then high masks
    // The cells whose low (high) corner lies at each c position: a run of
    // k, as the positions never fall with k.
    std::vector<int> low_from, high_from;
    // The masks of all x positions (see fill, block = ax.size()), set once
    // for all slabs; null: each march sets its own for the positions it needs.
    std::unique_ptr<std::uint64_t[]> whole;
    // Per lattice position p along any axis, rounded as march_cell rounds
    // them: the plane float(p) * h (p <= n), and the far side of cell p,
    // float(p) * h + h (p < n).
    std::vector<int> plane_rounded, far_rounded;
    // Per axis (a, b, c) and lattice position: whether the cells on both
    // sides of the plane round it alike and sample the same voxels there
    // (true at the lattice's ends, which have one side).
    std::vector<unsigned char> one_point[3];
    bool every_one_point = true;   // one_point holds at every position of every axis
    // Per lattice place 2p + o along any axis: the plane float(p) * h
    // (o = 0) or the far side of cell p, float(p) * h + h (o = 1), as the
    // points on the lattice edges across it hold that coordinate, and the
    // coordinate rounded as the mesh's vertices are.
    std::vector<float> place, place_rounded;
    // Per axis (a, b, c) and place: the byte offsets, along that axis, of
    // the voxels of a normal taken there, one cell below, at, and one cell
    // above (see voxel_strides).
    std::vector<std::array<std::size_t, 3>> normal_offsets[3];

    // Axes of the same side sample alike: one is worked out, the others copied.
    explicit Lattice(const IsoSurface& iso)
        : n(iso.cells), ax(n, iso.cell_size, iso.volume->texwidth),
          bz(iso.volume->texdepth == iso.volume->texwidth ? ax : AxisSamples(n, iso.cell_size, iso.volume->texdepth)),
          cy(iso.volume->texheight == iso.volume->texwidth   ? ax
             : iso.volume->texheight == iso.volume->texdepth ? bz
                                                             : AxisSamples(n, iso.cell_size, iso.volume->texheight)),
          h(iso.cell_size), sides{iso.volume->texwidth, iso.volume->texdepth, iso.volume->texheight},
          words((n + 63) / 64), row_words(2 * std::size_t(words)),
          low_from(std::size_t(cy.size()) + 1, n), high_from(std::size_t(cy.size()) + 1, n)
    {
        set_level(iso.iso);
        for (int k = n - 1; k >= 0; --k) {
            low_from[std::size_t(cy.low[k])] = k;
            high_from[std::size_t(cy.high[k])] = k;
        }
        for (int yc = cy.size() - 1; yc >= 0; --yc) {
            low_from[std::size_t(yc)] = std::min(low_from[std::size_t(yc)], low_from[std::size_t(yc) + 1]);
            high_from[std::size_t(yc)] = std::min(high_from[std::size_t(yc)], high_from[std::size_t(yc) + 1]);
        }
        const float h = iso.cell_size;
        plane_rounded.resize(std::size_t(n) + 1);
        far_rounded.resize(std::size_t(n));
        place.resize(2 * (std::size_t(n) + 1));
        place_rounded.resize(place.size());
        for (int p = 0; p <= n; ++p) {
            const float plane = float(p) * h, far = float(plane + double(h));
            place[2 * std::size_t(p)] = plane;
            place[2 * std::size_t(p) + 1] = far;
            place_rounded[2 * std::size_t(p)] = rounded_value(plane);
            place_rounded[2 * std::size_t(p) + 1] = rounded_value(far);
            plane_rounded[std::size_t(p)] = rounded_int(plane);
            if (p < n)
                far_rounded[std::size_t(p)] = rounded_int(far);
        }
        const std::array<AxisSampler, 3> sampler = cell_axis_samplers(n, *iso.volume);
        const int sides[3] = {iso.volume->texwidth, iso.volume->texdepth, iso.volume->texheight};
        const std::array<std::size_t, 3> stride = voxel_strides(*iso.volume);
        std::vector<std::array<int, 3>> voxels[3];   // per axis: the coordinates the offsets come from
        for (int axis = 0; axis < 3; ++axis) {
            const int same = axis > 0 && sides[axis] == sides[0] ? 0 : axis > 1 && sides[axis] == sides[1] ? 1 : axis;
            if (same == axis) {
                voxels[axis].resize(place.size());
                for (std::size_t at = 0; at < place.size(); ++at)
                    voxels[axis][at] = normal_coordinates(sampler[std::size_t(axis)], place[at], h);
            }
            normal_offsets[axis].resize(place.size());
            for (std::size_t at = 0; at < place.size(); ++at)
                for (std::size_t q = 0; q < 3; ++q)
                    normal_offsets[axis][at][q] = std::size_t(voxels[same][at][q]) * stride[std::size_t(axis)];
        }
        const AxisSamples* const samples[3] = {&ax, &bz, &cy};
        for (int axis = 0; axis < 3; ++axis) {
            const AxisSamples& at = *samples[axis];
            one_point[axis].assign(std::size_t(n) + 1, 1);
            for (int p = 1; p < n; ++p) {
                one_point[axis][std::size_t(p)] = plane_rounded[std::size_t(p)] == far_rounded[std::size_t(p) - 1]
                                                  && at.low[std::size_t(p)] == at.high[std::size_t(p) - 1];
                every_one_point = every_one_point && one_point[axis][std::size_t(p)];
            }
        }
    }

    // Whether this lattice is the one iso marches, but for the level.
    bool fits(const IsoSurface& iso) const
    {
        return n == iso.cells && std::memcmp(&h, &iso.cell_size, sizeof h) == 0 && sides[0] == iso.volume->texwidth
               && sides[1] == iso.volume->texdepth && sides[2] == iso.volume->texheight;
    }

    // Sets below for the iso value level: the largest sum whose sample is
    // at or below it, found from a step or two under three times the
    // value, as the samples compare.
    void set_level(float iso_value)
    {
        const double level = double(iso_value);
        below = -1;
        if (level >= 0.0)
            below = level < 255.0 ? std::max(-1, int(level * 3.0) - 2) : 765;
        while (below < 765 && double(below + 1) * one_third <= level)
            ++below;
    }

    // Whether a lattice this small marches on the sums of its points
    // rather than on masks: every point's sum fits in a few tens of KiB,
    // each cell's low and high c corners are the positions k and k + 1,
    // and a (u, zb) column of c positions fits in one bit word.
    bool marches_on_point_sums() const
    {
        const int nc = cy.size();
        if (nc != n + 1 || nc > 64
            || std::size_t(ax.size()) * std::size_t(bz.size()) * std::size_t(nc) > kPointSumLimit)
            return false;
        for (int k = 0; k < n; ++k)
            if (cy.low[std::size_t(k)] != k || cy.high[std::size_t(k)] != k + 1)
                return false;
        return true;
    }
    static constexpr std::size_t kPointSumLimit = std::size_t(1) << 15;

    // Every lattice point's R + G + B, at sums[(u * nb + zb) * nc + yc] for
    // x position u, b position zb and c position yc; and per (u, zb), the
    // bits of the c positions at or below the iso value.
    void fill_point_sums(const Volume& vol, std::vector<std::uint16_t>& sums, std::vector<std::uint64_t>& at_or_below) const
    {
        const int nx = ax.size(), nb = bz.size(), nc = cy.size();
        sums.resize(std::size_t(nx) * std::size_t(nb) * std::size_t(nc));
        at_or_below.resize(std::size_t(nx) * std::size_t(nb));
        // A column's points lie in nc voxel rows: their sums are worked out
        // eight at a time and stored side by side, with their bits.
        std::size_t y_bytes[64];
        for (int yc = 0; yc < nc; ++yc)
            y_bytes[yc] = 4 * std::size_t(vol.texwidth) * std::size_t(cy.coordinate[std::size_t(yc)]);
        for (int zb = 0; zb < nb; ++zb)
            for (int u = 0; u < nx; ++u) {
                const unsigned char* const base
                    = vol.voxels + 4 * vol.index64(ax.coordinate[std::size_t(u)], 0, bz.coordinate[std::size_t(zb)]);
                const std::size_t c = std::size_t(u) * std::size_t(nb) + std::size_t(zb);
                std::uint16_t* const out = &sums[c * std::size_t(nc)];
                std::uint64_t bits = 0;
                int yc = 0;
#ifdef __SSE2__
                const __m128i limit = _mm_set1_epi16(std::int16_t(below + 1));   // sums are at most 765
                for (; yc + 8 <= nc; yc += 8) {
                    const std::size_t* const y = y_bytes + yc;
                    const __m128i eight
                        = _mm_packs_epi32(texel_sums4(base + y[0], base + y[1], base + y[2], base + y[3]),
                                          texel_sums4(base + y[4], base + y[5], base + y[6], base + y[7]));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + yc), eight);
                    const __m128i at_or_under = _mm_cmplt_epi16(eight, limit);
                    bits |= std::uint64_t(_mm_movemask_epi8(_mm_packs_epi16(at_or_under, at_or_under)) & 0xff) << yc;
                }
#endif
                for (; yc < nc; ++yc) {
                    const unsigned char* const v = base + y_bytes[yc];
                    out[yc] = std::uint16_t(int(v[0]) + int(v[1]) + int(v[2]));
                    bits |= std::uint64_t(out[yc] <= below) << yc;
                }
                at_or_below[c] = bits;
            }
    }

    // Bytes of the masks of all x positions at once.
    std::size_t whole_mask_bytes() const
    {
        return std::size_t(ax.size()) * std::size_t(bz.size()) * row_words * sizeof(std::uint64_t);
    }

    // Sets the masks of the x positions first .. first + count - 1 for the
    // b positions zb_begin .. zb_end - 1: word w of the row at x position
    // first + u and b position zb is masks[(zb * row_words + w) * block + u].
    void fill(const Volume& vol, std::uint64_t* masks, int block, int first, int count, int zb_begin, int zb_end) const
    {
        const int nc = cy.size();
        const std::size_t stride = std::size_t(block), width = std::size_t(count);
        // One byte per voxel of a plane (c position, then x position): 1 at
        // or below the iso value. Read row by row in long runs, then turned
        // into the cells' bit words eight rows at a time, byte-wise, which
        // the compiler can do sixteen x positions at once.
        std::vector<std::uint8_t> flags(std::size_t(nc) * width);
        std::vector<std::uint8_t> bits(width);
        std::vector<std::uint32_t> offsets(width);   // texels from the row's start
        const int x_first = ax.coordinate[std::size_t(first)];
        const bool contiguous = ax.coordinate[std::size_t(first + count - 1)] - x_first == count - 1;
        for (int u = 0; u < count; ++u)
            offsets[std::size_t(u)] = std::uint32_t(ax.coordinate[std::size_t(first + u)]);
        const std::uint32_t* const at = offsets.data();
        // The runs of voxel rows a few rows on are asked for early, so that
        // their cache misses overlap: the hardware fetches ahead within a
        // run but not across the jumps between runs (a narrow block's short
        // runs, rows and planes skipped by a coarse lattice), where the
        // reading would wait for memory each time.
        const std::size_t run_begin = 4 * std::size_t(x_first);
        const std::size_t run_end = 4 * (std::size_t(ax.coordinate[std::size_t(first + count - 1)]) + 1);
        constexpr int ahead = 8;
        auto row_at = [&](int yc, int zb) {
            return vol.voxels + 4 * vol.index64(0, cy.coordinate[std::size_t(yc)], bz.coordinate[std::size_t(zb)]);
        };
        auto ask_early = [&](const unsigned char* r) {
            for (std::size_t p = run_begin; p < run_end; p += 64)
                __builtin_prefetch(r + p);
            __builtin_prefetch(r + run_end - 1);
        };
        // The first rows have no rows before them to ask for them early.
        for (int yc = 0; yc < std::min(ahead, nc) && zb_begin < zb_end; ++yc)
            ask_early(row_at(yc, zb_begin));
        for (int zb = zb_begin; zb < zb_end; ++zb) {
            for (int yc = 0; yc < nc; ++yc) {
                // In the next plane when this one ends first; a plane of
                // fewer rows than that is not fetched ahead.
                const int later = yc + ahead < nc                                    ? yc + ahead
                                  : zb + 1 < zb_end && yc + ahead - nc < nc ? yc + ahead - nc
                                                                             : -1;
                if (later >= 0)
                    ask_early(row_at(later, yc + ahead < nc ? zb : zb + 1));
                if (low_from[std::size_t(yc)] == low_from[std::size_t(yc) + 1]
                    && high_from[std::size_t(yc)] == high_from[std::size_t(yc) + 1])
                    continue;   // no cell has a corner here
                const unsigned char* row = row_at(yc, zb);
                std::uint8_t* const fl = &flags[std::size_t(yc) * width];
                if (contiguous) {
                    const unsigned char* v = row + 4 * std::size_t(x_first);
                    for (int u = 0; u < count; ++u)
                        fl[u] = std::uint8_t(int(v[4 * u]) + int(v[4 * u + 1]) + int(v[4 * u + 2]) <= below);
                } else {
                    int u = 0;
#ifdef __SSE2__
                    const __m128i limit = _mm_set1_epi32(below + 1), one = _mm_set1_epi8(1);
                    for (; u + 4 <= count; u += 4) {
                        const __m128i sums = texel_sums4(row + 4 * std::size_t(at[u]), row + 4 * std::size_t(at[u + 1]),
                                                         row + 4 * std::size_t(at[u + 2]), row + 4 * std::size_t(at[u + 3]));
                        const __m128i words = _mm_packs_epi32(_mm_cmplt_epi32(sums, limit), _mm_setzero_si128());
                        const int bytes = _mm_cvtsi128_si32(_mm_and_si128(_mm_packs_epi16(words, words), one));
                        std::memcpy(fl + u, &bytes, 4);
                    }
#endif
                    for (; u < count; ++u) {
                        const unsigned char* v = row + 4 * std::size_t(at[u]);
                        fl[u] = std::uint8_t(int(v[0]) + int(v[1]) + int(v[2]) <= below);
                    }
                }
            }
            std::uint64_t* const plane = masks + std::size_t(zb) * row_words * stride;
            for (int high = 0; high < 2; ++high) {
                const std::vector<int>& corner = high ? cy.high : cy.low;
                for (int w = 0; w < words; ++w) {
                    std::uint64_t* const dst = plane + (std::size_t(high * words) + std::size_t(w)) * stride;
                    std::fill(dst, dst + width, std::uint64_t(0));
                    for (int b = 0; b < 8 && 64 * w + 8 * b < n; ++b) {
                        const int k0 = 64 * w + 8 * b, last = std::min(7, n - 1 - k0);
                        std::uint8_t* const acc = bits.data();
                        std::fill(acc, acc + width, std::uint8_t(0));
                        for (int t = last; t >= 0; --t) {
                            const std::uint8_t* const fl = &flags[std::size_t(corner[std::size_t(k0 + t)]) * width];
                            for (std::size_t u = 0; u < width; ++u)
                                acc[u] = std::uint8_t(acc[u] << 1 | fl[u]);
                        }
                        for (std::size_t u = 0; u < width; ++u)
                            dst[u] |= std::uint64_t(acc[u]) << (8 * b);
                    }
                }
            }
        }
    }
};

namespace {

// The normal a cell below less a cell above along each axis: minus[q] and
// plus[q] are the voxels a cell below and above the point along axis q
// (a, b, c: the volume's x, z, y), at the point's voxel on the others.
inline Vector normal_from(const unsigned char* const* minus, const unsigned char* const* plus)
{
#ifdef __SSE2__
    // The samples in double, as below.
    const __m128i below = texel_sums4(minus[0], minus[1], minus[2], minus[2]);
    const __m128i above = texel_sums4(plus[0], plus[1], plus[2], plus[2]);
    const __m128d third = _mm_set1_pd(one_third);
    const __m128d ab = _mm_sub_pd(_mm_mul_pd(_mm_cvtepi32_pd(below), third), _mm_mul_pd(_mm_cvtepi32_pd(above), third));
    const __m128d c = _mm_sub_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(below, below)), third),
                                 _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(above, above)), third));
    alignas(16) float n[4];
    _mm_store_ps(n, _mm_movelh_ps(_mm_cvtpd_ps(ab), _mm_cvtpd_ps(c)));
    return Vector(n[0], n[1], n[2]);
#else
    float n[3];
    for (int q = 0; q < 3; ++q)
        n[q] = float(double(minus[q][0] + minus[q][1] + minus[q][2]) * one_third
                     - double(plus[q][0] + plus[q][1] + plus[q][2]) * one_third);
    return Vector(n[0], n[1], n[2]);
#endif
}

// The normals of points on lattice edges along axis Along, each into
// out[vertex - first_vertex]. normal_offsets holds, per axis and lattice
// place, the byte offsets of the voxels a cell below, at and a cell above
// the place; points lists each point's coordinate along its edge and its
// places on the two other axes, in axis order.
template <int Along, class Points>
void edge_normals(const Points& points, const std::vector<std::array<std::size_t, 3>>* normal_offsets,
                  const unsigned char* voxels, const AxisSampler& sampler, float d, std::size_t step, Vector* out,
                  std::size_t first_vertex)
{
    constexpr int across1 = across_axes(Along)[0], across2 = across_axes(Along)[1];
    const std::array<std::size_t, 3>* const offsets1 = normal_offsets[across1].data();
    const std::array<std::size_t, 3>* const offsets2 = normal_offsets[across2].data();
    for (const auto& point : points) {
        const std::array<int, 3> w = normal_coordinates(sampler, point.along, d);
        const std::size_t* const o1 = offsets1[std::size_t(point.across[0])].data();
        const std::size_t* const o2 = offsets2[std::size_t(point.across[1])].data();
        const unsigned char* const on_edge = voxels + o1[1] + o2[1];
        const unsigned char* const centre = on_edge + std::size_t(w[1]) * step;
        const unsigned char* minus[3];
        const unsigned char* plus[3];
        minus[Along] = on_edge + std::size_t(w[0]) * step;
        plus[Along] = on_edge + std::size_t(w[2]) * step;
        minus[across1] = centre - o1[1] + o1[0];
        plus[across1] = centre - o1[1] + o1[2];
        minus[across2] = centre - o2[1] + o2[0];
        plus[across2] = centre - o2[1] + o2[2];
        out[std::size_t(point.vertex) - first_vertex] = normal_from(minus, plus);
    }
}

} // namespace

void IsoSurface::finish_normals(const Lattice* lattice)
{
    // The normals of the vertices made since the last call (the last ones
    // of the mesh), each from the voxels a cell away along each axis of
    // its unrounded point. One loop for many, so that the voxel reads of
    // different vertices overlap instead of each new vertex waiting for
    // its own.
    const std::size_t count
        = lone_points_.size() + edge_points_[0].size() + edge_points_[1].size() + edge_points_[2].size();
    if (count == 0)
        return;
    const Volume& vol = *volume;
    const std::array<AxisSampler, 3> sampler = cell_axis_samplers(cells, vol);
    const std::array<std::size_t, 3> stride = voxel_strides(vol);
    room_for(mesh.normals, count);
    const std::size_t first_normal = mesh.normals.size();
    mesh.normals.resize(first_normal + count);
    // The vertices made since are the mesh's last count.
    Vector* const out = mesh.normals.data() + first_normal;
    const std::size_t first_vertex = mesh.vertices.size() - count;
    for (const LonePoint& point : lone_points_) {
        const float at[3] = {point.a, point.b, point.c};
        std::size_t offset[3][3];
        for (int q = 0; q < 3; ++q) {
            const std::array<int, 3> w = normal_coordinates(sampler[std::size_t(q)], at[q], cell_size);
            for (int o = 0; o < 3; ++o)
                offset[q][o] = std::size_t(w[std::size_t(o)]) * stride[std::size_t(q)];
        }
        const unsigned char* const centre = vol.voxels + offset[0][1] + offset[1][1] + offset[2][1];
        const unsigned char* minus[3];
        const unsigned char* plus[3];
        for (int q = 0; q < 3; ++q) {
            minus[q] = centre - offset[q][1] + offset[q][0];
            plus[q] = centre - offset[q][1] + offset[q][2];
        }
        out[std::size_t(point.vertex) - first_vertex] = normal_from(minus, plus);
    }
    // Points on lattice edges are made only while a lattice is marched,
    // which works them out before it ends.
    if (lattice) {
        const auto* const offsets = lattice->normal_offsets;
        edge_normals<0>(edge_points_[0], offsets, vol.voxels, sampler[0], cell_size, stride[0], out, first_vertex);
        edge_normals<1>(edge_points_[1], offsets, vol.voxels, sampler[1], cell_size, stride[1], out, first_vertex);
        edge_normals<2>(edge_points_[2], offsets, vol.voxels, sampler[2], cell_size, stride[2], out, first_vertex);
    }
    lone_points_.clear();
    for (AppendList<EdgePoint>& points : edge_points_)
        points.clear();
}

// What the cells of one lattice row (one a and b position, every c) share.
struct IsoSurface::RowPlace {
    const Lattice* lattice = nullptr;
    float h = 0;   // cell side
    // The cell being marched: its first corner (a, b, c), float(i) * h and
    // so on; its lattice position (i, j, k); its sides along each axis,
    // rounded as the points are. The row sets a and b, the cell c.
    float base[3] = {};
    int cell[3] = {};
    int low[3] = {}, high[3] = {};
    bool touches_all = false;        // cells within a few rounding steps: every point near every face
    // Whether a cell whose points all lie away from corners makes its
    // triangles without looking them up: the cells are not that small,
    // and every vertex found is one of this march's.
    bool faces_alone = false;
    const unsigned char* corner[8] = {};   // corner q's voxel at c position 0 (before its row's offset)
    EdgeSlot* slot[12] = {};               // edge e's slot at c position 0 (the cell at k uses slot[e] + k)
    int stamp[12] = {};
};

void IsoSurface::march_lattice_row(RowPlace& row, const RowCell* cells_crossed, int count)
{
    const Lattice& lattice = *row.lattice;
    for (const RowCell* cell = cells_crossed; cell < cells_crossed + count; ++cell) {
        const int k = cell->k;
        row.cell[2] = k;
        row.base[2] = float(k) * row.h;
        row.low[2] = lattice.plane_rounded[std::size_t(k)];
        row.high[2] = lattice.far_rounded[std::size_t(k)];
        march_lattice_cell(row, cell->sum, cell->cube);
    }
}

// Marches the crossed cell of the sweep that row places: sum holds
// its corners' R + G + B. Edge slots let the four cells around a lattice
// edge share its vertex.
[[gnu::always_inline]] inline void IsoSurface::march_lattice_cell(const RowPlace& row, const int* sum, int cube)
{
    const Lattice& lattice = *row.lattice;
    const float h = row.h;
    const float* const base = row.base;
    const int* const cell = row.cell;
    const int* const low = row.low;
    const int* const high = row.high;
    const int k = cell[2];
    const double level = double(iso);

    // Each crossed edge, in the order the triangles first name it: the
    // vertex an earlier cell made on it, when every cell rounds it to that
    // one point; else its point, whether that lies within rounding of the
    // edge's low or high end along its axis, and its vertex, found or made.
    int index[13];   // set for the crossed edges only, and the spare place 12
    int near[12];    // kNearLow, kNearHigh: the edge's point within rounding of its low, high end
    int near_any = 0;
    index[12] = 0;
    // Edge e's vertex, when an earlier cell's stands for every cell on it.
    const auto earlier = [&](int e) {
        const EdgeSlot* const slot = row.slot[e] + k;
        if (slot->stamp != row.stamp[e] || !(slot->marks & kOnePoint))
            return false;
        index[e] = slot->index;
        near[e] = slot->marks;
        near_any |= slot->marks;
        return true;
    };
    // Inside the lattice, the edges that cells before reached first are
    // taken first, each (but at a seam of rounding) from a vertex made
    // already, and then the cell's own: the branch on which kind an edge
    // is then goes the same way for many edges in a row. At the first edge
    // that is not so, the cell starts again in the order of first use.
    const signed char* edge = first_use.edge[cube];
    if (row.cell[0] > 0 && row.cell[1] > 0 && k > 0) {
        const signed char* reached = interior_use.edge[cube];
        while (*reached >= 0 && earlier(*reached))
            ++reached;
        if (*reached < 0)
            edge = reached + 1;
        else
            near_any = 0;
    }
    for (; *edge >= 0; ++edge) {
        const int e = *edge;
        EdgeSlot* const slot = row.slot[e] + k;
        const int stamp = row.stamp[e];
        if (earlier(e))
            continue;
        const EdgeMarch& em = edge_march.edge[e];
        const int axis = em.axis;
        const double s0 = double(sum[em.c0]) * one_third, s1 = double(sum[em.c1]) * one_third;
        const double t = s1 == s0 ? 0.5 : (level - s0) / (s1 - s0);
        // Only the coordinate along the edge: off its axis the point lies
        // on lattice places (see Lattice::place). From the first corner,
        // t of the way to the second: 1 - t from the low end when the
        // first is the high one (exactly as o0 + t (o1 - o0)).
        const float along = float(base[axis] + double(h) * (em.backward ? 1.0 - t : t));
        const int at = rounded_int(along);
        const bool near_low = std::abs(at - low[axis]) <= 1;
        const bool near_high = std::abs(at - high[axis]) <= 1;
        const int near_marks = (near_low ? kNearLow : 0) | (near_high ? kNearHigh : 0);
        near[e] = near_marks;
        near_any |= near_marks;
        const int q1 = em.across[0], q2 = em.across[1];
        const int place1 = 2 * cell[q1] + em.o0[q1], place2 = 2 * cell[q2] + em.o0[q2];
        int marks = 0;   // for a slot this cell sets
        if (slot->stamp != stamp) {
            // The first cell on this edge: do the others round to the same
            // point? They sample the same voxels and place the planes
            // across the edge alike when both sides of each plane agree,
            // and then differ only in the direction they interpolate along
            // the edge.
            bool one = lattice.every_one_point
                       || (lattice.one_point[q1][std::size_t(cell[q1] + em.o0[q1])]
                           && lattice.one_point[q2][std::size_t(cell[q2] + em.o0[q2])]);
            if (one && axis_runs.backward[axis]) {
                const double back = s0 == s1 ? 0.5 : (level - s1) / (s0 - s1);
                one = rounded_int(float(base[axis] + double(h) * (em.backward ? back : 1.0 - back))) == at;
            }
            marks = (one ? kOnePoint : 0) | near_marks;
        }
        float rounded[3];
        rounded[axis] = rounded_value(along);
        rounded[q1] = lattice.place_rounded[std::size_t(place1)];
        rounded[q2] = lattice.place_rounded[std::size_t(place2)];
        if (slot->stamp != stamp && near_marks == 0 && unlisted_keys_ == 0) {
            // The first point on this edge, away from corners, when the
            // key table holds no vertex it could equal: a new vertex.
            const int next = make_edge_vertex(axis, along, place1, place2, rounded, false);
            *slot = EdgeSlot{stamp, next, marks};
            index[e] = next;
        } else {
            UnroundedPoint point{0, 0, 0, axis, {0, 0, 0}};
            float unrounded[3];
            unrounded[axis] = along;
            unrounded[q1] = lattice.place[std::size_t(place1)];
            unrounded[q2] = lattice.place[std::size_t(place2)];
            point.place[q1] = place1;
            point.place[q2] = place2;
            point.a = unrounded[0];
            point.b = unrounded[1];
            point.c = unrounded[2];
            index[e] = vertex_index(point, rounded, near_marks != 0, slot, stamp, marks);
        }
    }
    if (row.faces_alone && !(near_any & (kNearLow | kNearHigh))) {
        // No point near a corner: every triangle has three vertices of its
        // own, is made by this cell alone, and once.
        int* const out = pending_faces_.room(15);
        const signed char* const run = triangle_run.edge[cube];
        const int count = triangle_run.count[cube];
#pragma GCC unroll 12
        for (int t = 0; t < 12; ++t)
            out[t] = index[run[t]];
        if (count > 12) {   // five triangles: rare on a surface
            out[12] = index[run[12]];
            out[13] = index[run[13]];
            out[14] = index[run[14]];
        }
        pending_faces_.added(std::size_t(count));
        return;
    }
    add_cell_faces(cube, index, near, row.touches_all);
}

void IsoSurface::add_cell_faces(int cube, const int* index, const int* near, bool touches_all)
{
    // The cube faces edge e's point lies on, taking a point within rounding
    // of a corner to lie on the corner's faces too. Another cell can make
    // one of this cell's triangles only if it shares a cube face (or an
    // edge or corner of one) holding all three points: the table of faces
    // made needs no other triangles.
    const auto faces = [&](int e) {
        return touches_all ? 63
                           : edge_faces.edge[e] | (near[e] & kNearLow ? edge_faces.low_end[e] : 0)
                                 | (near[e] & kNearHigh ? edge_faces.high_end[e] : 0);
    };

    const signed char* tri = tri_table[cube];
    int made[15], made_count = 0;
    for (int t = 0; t < 15 && tri[t] >= 0; t += 3) {
        const int v[3] = {index[tri[t]], index[tri[t + 1]], index[tri[t + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        if (!vertex_near_corner(v[0]) && !vertex_near_corner(v[1]) && !vertex_near_corner(v[2])) {
            push_face(v[0], v[1], v[2]);   // made by this cell alone, and once
            continue;
        }
        const int e0 = tri[t], e1 = tri[t + 1], e2 = tri[t + 2];
        add_face(v[0], v[1], v[2], (faces(e0) & faces(e1) & faces(e2)) != 0, made, made_count);
    }
}

void IsoSurface::march_cell(float a, float b, float c, float h, const double* s, int cube, int voxel_index,
                            std::vector<int>* list)
{
    const int mask = edge_table.mask[cube];
    if (list) {
        room_for(*list);
        list->push_back(voxel_index);
    }

    Vector point[12];
    bool near[12];
    int index[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const float base[3] = {a, b, c};   // the cell's first corner
    for (int bits = mask; bits; bits &= bits - 1) {
        const int e = __builtin_ctz(unsigned(bits));
        const int axis = edge_axis[e];
        const int c0 = edge_corner[e][0], c1 = edge_corner[e][1];
        const double t = s[c1] == s[c0] ? 0.5 : (double(iso) - s[c0]) / (s[c1] - s[c0]);
        const int* o0 = corner_offset[c0];
        const int* o1 = corner_offset[c1];
        point[e] = Vector(float(a + double(h) * (o0[0] + t * (o1[0] - o0[0]))),
                          float(b + double(h) * (o0[1] + t * (o1[1] - o0[1]))),
                          float(c + double(h) * (o0[2] + t * (o1[2] - o0[2]))));
        // Within one rounding step of either end, along the edge's axis,
        // the cell's sides rounded as the points are.
        const int at = rounded_int(point[e][axis]);
        near[e] = std::abs(at - rounded_int(base[axis])) <= 1 || std::abs(at - rounded_int(float(base[axis] + double(h)))) <= 1;
    }

    // A lone cell is taken to touch every face: any of its triangles may be
    // made again by another cell, so each is looked up.
    const signed char* row = tri_table[cube];
    int made[15], made_count = 0;   // this cell's triangles with a vertex near a corner
    for (int t = 0; t < 15 && row[t] >= 0; t += 3) {
        int v[3];
        for (int corner = 0; corner < 3; ++corner) {
            const int e = row[t + corner];
            if (index[e] < 0) {
                const Vector& p = point[e];
                const float rounded[3] = {rounded_value(p.x), rounded_value(p.y), rounded_value(p.z)};
                index[e] = vertex_index(UnroundedPoint{p.x, p.y, p.z, -1, {0, 0, 0}}, rounded, near[e]);
            }
            v[corner] = index[e];
        }
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        add_face(v[0], v[1], v[2], true, made, made_count);
    }
}

int IsoSurface::EdgeSlots::fresh_stamps(int n, int count)
{
    const std::size_t side = std::size_t(n) + 1;
    if (along_a.size() != side * side || along_b[0].size() != std::size_t(n) * side || next_stamp > INT_MAX - count) {
        along_a.assign(side * side, EdgeSlot{-1, 0, 0});   // [b lattice][c lattice]
        for (int p = 0; p < 2; ++p) {
            along_b[p].assign(std::size_t(n) * side, EdgeSlot{-1, 0, 0});   // [b cell][c lattice]
            along_c[p].assign(side * std::size_t(n), EdgeSlot{-1, 0, 0});   // [b lattice][c cell]
        }
        next_stamp = 0;
    }
    const int first = next_stamp;
    next_stamp += count;
    return first;
}

std::size_t IsoSurface::EdgeSlots::bytes() const
{
    return (along_a.capacity() + along_b[0].capacity() + along_b[1].capacity() + along_c[0].capacity()
            + along_c[1].capacity())
           * sizeof(EdgeSlot);
}

namespace {

// The most memory a thread's edge slots keep between extractions (those of
// a lattice of up to about 90 cells a side): for small lattices, setting
// them up afresh costs as much as a good part of the marching.
constexpr std::size_t kKeptEdgeSlotBytes = std::size_t(512) << 10;

} // namespace

const IsoSurface::Lattice& IsoSurface::thread_lattice(const IsoSurface& iso)
{
    thread_local std::unique_ptr<Lattice> kept;
    if (kept && kept->fits(iso)) {
        kept->set_level(iso.iso);
    } else {
        kept.reset();
        kept = std::make_unique<Lattice>(iso);
    }
    return *kept;
}

IsoSurface::EdgeSlots& IsoSurface::thread_edge_slots()
{
    thread_local EdgeSlots kept;
    return kept;
}

void IsoSurface::trim_thread_edge_slots()
{
    EdgeSlots& kept = thread_edge_slots();
    if (kept.bytes() > kKeptEdgeSlotBytes)
        kept = EdgeSlots();
}

void IsoSurface::march_all(std::vector<int>* list, int i_begin, int i_end, EdgeSlots& edge_sets, int stamp_base,
                           const Lattice* shared)
{
    const int n = cells;
    if (!volume || !volume->has_voxels() || n <= 0)
        return;
    const float h = cell_size;
    const Volume& vol = *volume;
    const Lattice& lattice = shared ? *shared : thread_lattice(*this);
    const AxisSamples& ax = lattice.ax;
    const AxisSamples& bz = lattice.bz;
    const AxisSamples& cy = lattice.cy;
    const int words = lattice.words;
    const std::size_t row_words = lattice.row_words;

    const int i_first = std::max(0, i_begin), i_last = std::min(n, i_end) - 1;
    if (i_last < i_first)
        return;
    const int nx = ax.size(), nb = bz.size();
    const std::uint64_t* const whole_masks = lattice.whole.get();
    // A small lattice of its own keeps its points' sums instead of masks:
    // a row's crossed cells and a cell's corners are read from them.
    const bool point_sums = !shared && lattice.marches_on_point_sums();
    std::vector<std::uint16_t> sums;
    std::vector<std::uint64_t> at_or_below;
    int block = nx, first = 0, count = 0;
    std::vector<std::uint64_t> own_masks;
    if (point_sums) {
        lattice.fill_point_sums(vol, sums, at_or_below);
        count = nx;
    } else if (whole_masks) {
        count = nx;
    } else {
        int span = 1;
        for (int i = 0; i < n; ++i)
            span = std::max(span, ax.high[i] - ax.low[i] + 1);
        // Wide blocks read each voxel row in long runs; the masks stay
        // within a few MiB.
        const std::size_t mask_budget = std::size_t(8) << 20;
        const std::size_t per_position = std::size_t(nb) * row_words * sizeof(std::uint64_t);
        const int wide = int(std::min<std::size_t>(std::size_t(nx), mask_budget / per_position));
        // A slab needs the x positions of its own planes only: a block
        // reaching past them would read voxels no cell here uses.
        const int needed = ax.high[std::size_t(i_last)] - ax.low[std::size_t(i_first)] + 1;
        block = std::min({nx, needed, std::max({32, 2 * span, wide})});
        own_masks.resize(std::size_t(block) * nb * row_words);
    }
    const std::uint64_t* const masks = whole_masks ? whole_masks : own_masks.data();
    auto mask_words = [&](std::size_t u, int zb) { return &masks[std::size_t(zb) * row_words * std::size_t(block) + u]; };

    const std::size_t side = std::size_t(n) + 1;   // edge_sets sized by fresh_stamps
    std::vector<EdgeSlot>& along_a = edge_sets.along_a;
    std::vector<EdgeSlot>* const along_b = edge_sets.along_b;
    std::vector<EdgeSlot>* const along_c = edge_sets.along_c;
    // Per c position: the byte offsets of the corners' voxel rows (y times
    // the row's length) and the crossed cell's voxel offset.
    const std::size_t row_texels = std::size_t(vol.texwidth), plane_texels = row_texels * std::size_t(vol.texheight);
    std::vector<std::size_t> y_low(static_cast<std::size_t>(n)), y_high(static_cast<std::size_t>(n)), y_cell(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        y_low[std::size_t(k)] = 4 * row_texels * std::size_t(cy.coordinate[std::size_t(cy.low[k])]);
        y_high[std::size_t(k)] = 4 * row_texels * std::size_t(cy.coordinate[std::size_t(cy.high[k])]);
        y_cell[std::size_t(k)] = row_texels * std::size_t(cy.cell_voxel[std::size_t(k)]);
    }
    RowPlace row;
    row.lattice = &lattice;
    row.h = h;
    row.touches_all = double(h) * 100000.0 < 8.0;
    row.faces_alone = !row.touches_all && vertex_keys.used == 0;

    const std::uint64_t last_word = n % 64 ? (std::uint64_t(1) << (n % 64)) - 1 : ~std::uint64_t(0);
    std::vector<std::uint64_t> crossed_words(static_cast<std::size_t>(words));   // of the row being marched
    AppendList<int> listed;   // the crossed cells' voxel indices, added to list at the end
    std::vector<RowCell> row_cells(static_cast<std::size_t>(n));   // of the row being marched
    for (int i = std::max(0, i_begin); i < std::min(n, i_end); ++i) {
        if (count == 0 || ax.low[i] < first || ax.high[i] >= first + count) {
            first = ax.low[i];
            count = std::min(block, nx - first);
            lattice.fill(vol, own_masks.data(), block, first, count, 0, nb);
        }
        const std::size_t u0 = std::size_t(ax.low[i] - first), u1 = std::size_t(ax.high[i] - first);
        row.cell[0] = i;
        row.base[0] = float(i) * h;
        row.low[0] = lattice.plane_rounded[std::size_t(i)];
        row.high[0] = lattice.far_rounded[std::size_t(i)];
        const std::size_t x[2] = {std::size_t(ax.coordinate[std::size_t(ax.low[i])]),
                                  std::size_t(ax.coordinate[std::size_t(ax.high[i])])};
        // Each edge's slots for the plane's first row, and the step from
        // row to row: along a, one per (b, c) lattice point of the plane;
        // along b and c, those of the edge's x plane (of two kept).
        EdgeSlot* plane_slot[12];
        std::ptrdiff_t slot_step[12];
        for (int e = 0; e < 12; ++e) {
            const EdgePlace& at = edge_place.edge[e];
            const int plane = i + at.a;
            if (at.axis == 0) {
                plane_slot[e] = &along_a[std::size_t(at.b) * side + std::size_t(at.c)];
                slot_step[e] = std::ptrdiff_t(side);
                row.stamp[e] = stamp_base + i;
            } else if (at.axis == 1) {
                plane_slot[e] = &along_b[plane & 1][std::size_t(at.b) * side + std::size_t(at.c)];
                slot_step[e] = std::ptrdiff_t(side);
                row.stamp[e] = stamp_base + plane;
            } else {
                plane_slot[e] = &along_c[plane & 1][std::size_t(at.b) * std::size_t(n) + std::size_t(at.c)];
                slot_step[e] = std::ptrdiff_t(n);
                row.stamp[e] = stamp_base + plane;
            }
        }
        for (int j = 0; j < n; ++j) {
            const std::uint64_t* rows[4] = {};
            // The (u, zb) columns of the corners' points, for point sums:
            // corner q's lies at column[q & 3], k or k + 1 for q < 4 or not.
            std::size_t column[4] = {};
            if (point_sums) {
                const std::size_t ul = std::size_t(ax.low[i]), uh = std::size_t(ax.high[i]);
                const std::size_t zl = std::size_t(bz.low[j]), zh = std::size_t(bz.high[j]);
                for (int q = 0; q < 4; ++q)
                    column[q] = (corner_offset[q][0] ? uh : ul) * std::size_t(nb) + (corner_offset[q][1] ? zh : zl);
            } else {
                rows[0] = mask_words(u0, bz.low[j]);
                rows[1] = mask_words(u0, bz.high[j]);
                rows[2] = mask_words(u1, bz.low[j]);
                rows[3] = mask_words(u1, bz.high[j]);
            }
            const std::size_t stride = std::size_t(block);
            // The bits of the row's crossed cells at c positions 64 w ..
            // 64 w + 63: some corner at or below the iso value, not all.
            const auto crossed_in = [&](int w) {
                std::uint64_t all = ~std::uint64_t(0), any = 0;
                if (point_sums) {
                    // One word: cell k's corners are c positions k and k + 1.
                    for (std::size_t c : column) {
                        const std::uint64_t low = at_or_below[c], high = low >> 1;
                        all &= low & high;
                        any |= low | high;
                    }
                } else {
                    for (const std::uint64_t* r : rows) {
                        const std::uint64_t low = r[std::size_t(w) * stride], high = r[std::size_t(words + w) * stride];
                        all &= low & high;
                        any |= low | high;
                    }
                }
                return ~all & any & (w == words - 1 ? last_word : ~std::uint64_t(0));
            };
            bool any_crossed = false;
            for (int w = 0; w < words; ++w)
                any_crossed |= (crossed_words[std::size_t(w)] = crossed_in(w)) != 0;
            if (!any_crossed)
                continue;   // most rows of a smooth surface: nothing to set up
            row.cell[1] = j;
            row.base[1] = float(j) * h;
            row.low[1] = lattice.plane_rounded[std::size_t(j)];
            row.high[1] = lattice.far_rounded[std::size_t(j)];
            const std::size_t z[2] = {std::size_t(bz.coordinate[std::size_t(bz.low[j])]),
                                      std::size_t(bz.coordinate[std::size_t(bz.high[j])])};
            // Each corner's voxel in the cell at c position k lies at
            // row.corner[q] + y_low[k] (or y_high[k], for the high c side),
            // and each edge's slot at row.slot[e] + k.
            if (!point_sums)
                for (int q = 0; q < 8; ++q)
                    row.corner[q] = vol.voxels + 4 * (x[corner_offset[q][0]] + z[corner_offset[q][1]] * plane_texels);
            for (int e = 0; e < 12; ++e)
                row.slot[e] = plane_slot[e] + std::ptrdiff_t(j) * slot_step[e];
            const std::uint16_t* column_sums[4] = {};
            if (point_sums)
                for (int q = 0; q < 4; ++q)
                    column_sums[q] = sums.data() + column[q] * std::size_t(cy.size());
            const std::size_t cell_row = std::size_t(ax.cell_voxel[std::size_t(i)])
                                         + std::size_t(bz.cell_voxel[std::size_t(j)]) * plane_texels;
            // The row's crossed cells are listed first, all at once.
            if (list) {
                int* const first_listed = listed.room(std::size_t(n));
                int* at = first_listed;
                for (int w = 0; w < words; ++w)
                    for (std::uint64_t crossed = crossed_words[std::size_t(w)]; crossed; crossed &= crossed - 1)
                        *at++ = int(cell_row + y_cell[std::size_t(w * 64 + __builtin_ctzll(crossed))]);
                listed.added(std::size_t(at - first_listed));
            }
            // The row's cases first, all of them: each cell's march can
            // then start at once, where it would wait for its corners' sums.
            int count = 0;
            for (int w = 0; w < words; ++w)
                for (std::uint64_t crossed = crossed_words[std::size_t(w)]; crossed; crossed &= crossed - 1, ++count) {
                    const int k = w * 64 + __builtin_ctzll(crossed);
                    int* const sum = row_cells[std::size_t(count)].sum;
                    row_cells[std::size_t(count)].k = k;
                    row_cells[std::size_t(count)].cube
                        = point_sums ? point_corner_sums(column_sums, k, lattice.below, sum)
                                     : corner_sums(row.corner, y_low[std::size_t(k)], y_high[std::size_t(k)], lattice.below, sum);
                }
            march_lattice_row(row, row_cells.data(), count);
        }
    }
    if (list)
        list->insert(list->end(), listed.begin(), listed.end());
    finish_normals(&lattice);
}

namespace {

// Whether a rounded coordinate lies within two rounding steps of a plane:
// only there can points marched in two neighbouring slabs meet.
bool near_plane(float rounded, float plane)
{
    return std::abs(rounded_int(rounded) - rounded_int(plane)) <= 2;
}

// Within a parallel region: the team takes items 0 .. count - 1, each
// thread the next one left, making its work function on its first.
template <class MakeWork>
void take_items(int count, MakeWork work_on_thread)
{
    std::optional<decltype(work_on_thread())> work;
#pragma omp for schedule(dynamic, 1)
    for (int item = 0; item < count; ++item) {
        if (!work)
            work.emplace(work_on_thread());
        (*work)(item);
    }
}

// Runs work(item) for items 0 .. count - 1, on the calling thread alone
// when threads is 1, else on every thread, each taking the next item until
// none is left; work_on_thread() makes a thread's work function, on its
// first item only (it may set up large buffers). The program starts with
// OpenMP's idle threads spinning only briefly, so a thread that is done
// soon gives its core back. The team is never cut to the item count: a
// team smaller than the last one makes OpenMP end the spare threads, and
// the next full team starts them again (half a millisecond or more).
template <class MakeWork>
void share_items(int count, int threads, MakeWork work_on_thread)
{
    if (count <= 0)
        return;
    if (threads <= 1 || count == 1) {
        // Without entering OpenMP at all: even a region it runs on one
        // thread sets up a team.
        auto work = work_on_thread();
        for (int item = 0; item < count; ++item)
            work(item);
        return;
    }
#pragma omp parallel
    take_items(count, work_on_thread);
}

// share_items for two lists of items, the second begun when the first is
// done, in one parallel region: the threads go on from one list to the
// other instead of being let go and called up again.
template <class MakeFirst, class MakeSecond>
void share_items_in_turn(int first_count, MakeFirst first_on_thread, int second_count, MakeSecond second_on_thread,
                         int threads)
{
    if (threads <= 1) {
        share_items(first_count, 1, first_on_thread);
        share_items(second_count, 1, second_on_thread);
        return;
    }
#pragma omp parallel
    {
        take_items(first_count, first_on_thread);
        take_items(second_count, second_on_thread);
    }
}

struct FaceKey {
    int i[3];
    bool operator==(const FaceKey& o) const { return i[0] == o.i[0] && i[1] == o.i[1] && i[2] == o.i[2]; }
};

// What the merge needs of one marched slab beyond its own lists.
struct SlabSeam {
    std::vector<int> low, high;            // local vertices near the slab's low and high plane
    std::vector<std::size_t> low_hashes;   // the key hashes of the low ones (IsoVertexTable::hash)
    IsoVertexTable high_keys;              // the high ones, local indices by their coordinates
    std::vector<int> low_faces, high_faces;   // local faces with all three vertices near that plane
    std::vector<std::pair<int, int>> mapped;   // (local, global) of vertices met in the slab before
    std::vector<int> dropped;              // local faces already made by the slab before, ascending
    std::size_t vertex_offset = 0, face_offset = 0, list_offset = 0;

    // The global index of local vertex v, for a slab whose mapped list is final.
    int global(int v) const
    {
        const auto it = std::lower_bound(mapped.begin(), mapped.end(), std::make_pair(v, INT_MIN));
        if (it != mapped.end() && it->first == v)
            return it->second;
        return int(vertex_offset) + v - int(it - mapped.begin());
    }
};

// One slab's extractor, its crossed cells and its seam.
struct SlabWork {
    IsoSurface part;
    std::vector<int> list;
    SlabSeam seam;
    std::vector<unsigned char> side;   // per local vertex: bit 0 near the low plane, bit 1 near the high one

    // Empties the lists beside the extractor, keeping their memory.
    void empty_lists()
    {
        list.clear();
        for (std::vector<int>* l : {&seam.low, &seam.high, &seam.low_faces, &seam.high_faces, &seam.dropped})
            l->clear();
        seam.low_hashes.clear();
        seam.mapped.clear();
        seam.vertex_offset = seam.face_offset = seam.list_offset = 0;
        side.clear();
    }
    // The bytes the lists beside the extractor hold.
    std::size_t list_bytes() const
    {
        return bytes_of(list) + bytes_of(seam.low) + bytes_of(seam.high) + bytes_of(seam.low_hashes)
               + bytes_of(seam.high_keys.entries) + bytes_of(seam.low_faces)
               + bytes_of(seam.high_faces) + bytes_of(seam.mapped) + bytes_of(seam.dropped) + bytes_of(side);
    }
};

// The slab work a thread used, kept between extractions for its next
// slabs: their lists then reuse their memory instead of taking fresh
// blocks that the merging thread hands back afterwards, each hand-back
// waiting on the lock of the heap it came from. Only small ones are kept
// (up to 4 a thread, of 512 KiB at most each), so that little memory stays
// held: large slabs cost far more to march than to allocate.
class SpareSlabs {
public:
    // A kept one (its lists still to be emptied), or else a new one.
    std::unique_ptr<SlabWork> take()
    {
        if (spare_.empty())
            return std::make_unique<SlabWork>();
        std::unique_ptr<SlabWork> work = std::move(spare_.back());
        spare_.pop_back();
        return work;
    }

    // Keeps work holding `bytes`, or frees it. Called while the owning
    // thread is idle.
    void give_back(std::unique_ptr<SlabWork> work, std::size_t bytes) noexcept
    {
        if (spare_.size() < spare_.capacity() && bytes <= kKeptBytes)
            spare_.push_back(std::move(work));
    }

    SpareSlabs() { spare_.reserve(kKept); }

private:
    static constexpr std::size_t kKept = 4;
    static constexpr std::size_t kKeptBytes = std::size_t(512) << 10;
    std::vector<std::unique_ptr<SlabWork>> spare_;
};

thread_local SpareSlabs spare_slabs;

// Takes the cache lines of a kept list's elements back for writing, by
// writing to one element in each. The merging thread last read these lists:
// each line has to be taken back from that core before it is written
// again, and stores in a row overlap those waits where the appends of the
// march would each wait for their own. The values written are of no
// account: the list is emptied next.
template <class List>
void claim_for_writing(List& list)
{
    using T = typename List::value_type;
    static_assert(std::is_trivially_destructible<T>::value, "the list is emptied after");
    constexpr std::size_t step = sizeof(T) >= 64 ? 1 : 64 / sizeof(T);
    for (std::size_t i = 0; i < list.size(); i += step)
        *reinterpret_cast<volatile unsigned char*>(&list[i]) = 0;
}

} // namespace

void IsoSurface::march_slabs(std::vector<int>* list)
{
    const int n = cells;
    if (!volume || !volume->has_voxels() || n <= 0)
        return;
    // Small grids of cells (under 32^3) are marched in one sweep:
    // starting and joining threads would cost more than the marching, and
    // on a busy machine far more.
    const std::size_t grid = std::size_t(n) * std::size_t(n) * std::size_t(n);
    const int threads = grid >= kShareFromVoxels / 2 ? omp_get_max_threads() : 1;
    const int slabs = std::min(std::max(1, n / 4), 4 * threads);   // of four planes or more
    // A thread trims its edge slots when its part of the extraction is done.
    struct Trim {
        Trim() = default;
        Trim(Trim&&) = default;
        ~Trim() { trim_thread_edge_slots(); }
    };
    if (threads == 1 || slabs < 2) {
        const Trim trim;
        EdgeSlots& edge_sets = thread_edge_slots();
        march_all(list, 0, n, edge_sets, edge_sets.fresh_stamps(n, n + 2));
        return;
    }
    auto plane_of = [&](int s) { return int(std::int64_t(n) * s / slabs); };
    // The corner masks of the whole lattice, set on every core, spare each
    // slab from reading its planes' voxel rows in short runs of its own.
    Lattice lattice(*this);
    const int nx = lattice.ax.size(), nb = lattice.bz.size();
    int chunks = 0;   // of the whole lattice's masks, set before the slabs are marched
    if (lattice.whole_mask_bytes() <= whole_mask_limit) {
        lattice.whole.reset(new std::uint64_t[lattice.whole_mask_bytes() / sizeof(std::uint64_t)]);
        chunks = std::min(nb, 4 * threads);
    }
    auto fill_chunks = [&] {
        return [&](int c) {
            lattice.fill(*volume, lattice.whole.get(), nx, 0, nx, int(std::int64_t(nb) * c / chunks),
                         int(std::int64_t(nb) * (c + 1) / chunks));
        };
    };
    // Each slab's extractor, list and seam are taken by the thread marching
    // it, in its own memory: side by side, the threads' appends would
    // keep taking cache lines from each other. They go back to that
    // thread's spares at the end.
    std::vector<std::unique_ptr<SlabWork>> works(static_cast<std::size_t>(slabs));
    std::vector<SpareSlabs*> owners(static_cast<std::size_t>(slabs), nullptr);
    struct GiveBack {
        std::vector<std::unique_ptr<SlabWork>>& works;
        std::vector<SpareSlabs*>& owners;
        ~GiveBack()
        {
            for (std::size_t s = 0; s < works.size(); ++s)
                if (works[s]) {
                    const std::size_t bytes = works[s]->part.bytes_held() + works[s]->list_bytes();
                    owners[s]->give_back(std::move(works[s]), bytes);
                }
        }
    } give_back{works, owners};

    // Each thread marches slabs with its own edge slots, each march with
    // stamps of its own.
    std::atomic<bool> out_of_memory{false};
    share_items_in_turn(chunks, fill_chunks, slabs, [&] {
        return [&, trim = Trim()](int s) {
            try {
                std::unique_ptr<SlabWork> work = spare_slabs.take();
                owners[std::size_t(s)] = &spare_slabs;
                IsoSurface& p = work->part;
                claim_for_writing(p.mesh.vertices);
                claim_for_writing(p.mesh.normals);
                claim_for_writing(p.pending_faces_);
                claim_for_writing(work->list);
                p.empty_keeping_memory();
                work->empty_lists();
                std::vector<int>& slab_list = work->list;
                SlabSeam& seam = work->seam;
                std::vector<unsigned char>& side = work->side;
                p.volume = volume;
                p.cells = cells;
                p.cell_size = cell_size;
                p.iso = iso;
                EdgeSlots& edge_sets = thread_edge_slots();
                p.march_all(list ? &slab_list : nullptr, plane_of(s), plane_of(s + 1), edge_sets,
                            edge_sets.fresh_stamps(n, n + 2), &lattice);
                // The planes as march_all places them: float(i) * h.
                const float low = float(plane_of(s)) * cell_size, high = float(plane_of(s + 1)) * cell_size;
                side.resize(p.mesh.vertices.size());
                for (std::size_t v = 0; v < p.mesh.vertices.size(); ++v) {
                    const float a = p.mesh.vertices[v].x;
                    side[v] = (s > 0 && near_plane(a, low) ? 1 : 0) | (s + 1 < slabs && near_plane(a, high) ? 2 : 0);
                    if (side[v] & 1)
                        seam.low.push_back(int(v));
                    if (side[v] & 2)
                        seam.high.push_back(int(v));
                }
                // The merge looks the low ones up among the previous slab's
                // high ones: their keys are worked out here, on every core.
                for (const int v : seam.low) {
                    const Vector& q = p.mesh.vertices[std::size_t(v)];
                    seam.low_hashes.push_back(IsoVertexTable::hash(q.x, q.y, q.z));
                }
                seam.high_keys.reset(seam.high.size());
                for (const int v : seam.high) {
                    const Vector& q = p.mesh.vertices[std::size_t(v)];
                    seam.high_keys.find_or_add(q.x, q.y, q.z, IsoVertexTable::hash(q.x, q.y, q.z), v);
                }
                const AppendList<int>& f = p.pending_faces_;
                for (std::size_t k = 0; k < f.size() / 3; ++k) {
                    const int all = side[std::size_t(f[3 * k])] & side[std::size_t(f[3 * k + 1])] & side[std::size_t(f[3 * k + 2])];
                    if (all & 1)
                        seam.low_faces.push_back(int(k));
                    if (all & 2)
                        seam.high_faces.push_back(int(k));
                }
                works[std::size_t(s)] = std::move(work);
            } catch (const std::bad_alloc&) {
                out_of_memory = true;
            }
        };
    }, threads);
    if (out_of_memory)
        throw std::bad_alloc();

    // In slab order: the vertices each slab shares with the one before map
    // to that slab's vertices, and the faces it made again are dropped.
    std::size_t vertex_total = mesh.vertices.size(), face_total = mesh.faces.size(), list_total = list ? list->size() : 0;
    std::vector<FaceKey> before_faces;   // the previous slab's faces near the plane between them, as global indices
    for (int s = 0; s < slabs; ++s) {
        const IsoSurface& p = works[std::size_t(s)]->part;
        SlabSeam& seam = works[std::size_t(s)]->seam;
        seam.vertex_offset = vertex_total;
        seam.face_offset = face_total;
        seam.list_offset = list_total;
        if (s > 0) {
            const SlabSeam& before = works[std::size_t(s) - 1]->seam;
            for (std::size_t m = 0; m < seam.low.size(); ++m) {
                const int v = seam.low[m];
                const Vector& q = p.mesh.vertices[std::size_t(v)];
                const int local = before.high_keys.find(q.x, q.y, q.z, seam.low_hashes[m]);
                if (local >= 0)
                    seam.mapped.emplace_back(v, before.global(local));
            }
            for (const int k : seam.low_faces) {
                const int* f = &p.pending_faces_[3 * std::size_t(k)];
                const FaceKey key{{seam.global(f[0]), seam.global(f[1]), seam.global(f[2])}};
                if (std::find(before_faces.begin(), before_faces.end(), key) != before_faces.end())
                    seam.dropped.push_back(k);
            }
        }
        vertex_total += p.mesh.vertices.size() - seam.mapped.size();
        face_total += p.pending_faces_.size() / 3 - seam.dropped.size();
        list_total += works[std::size_t(s)]->list.size();
        before_faces.clear();
        for (const int k : seam.high_faces) {
            const int* f = &p.pending_faces_[3 * std::size_t(k)];
            before_faces.push_back(FaceKey{{seam.global(f[0]), seam.global(f[1]), seam.global(f[2])}});
        }
        std::sort(before_faces.begin(), before_faces.end(), [](const FaceKey& x, const FaceKey& y) {
            return std::lexicographical_compare(x.i, x.i + 3, y.i, y.i + 3);
        });
        before_faces.erase(std::unique(before_faces.begin(), before_faces.end()), before_faces.end());
    }

    // The lists are sized once and each slab is copied into its place:
    // one pass of default values and then plain stores cost less than
    // appending element by element. Copying is worth threads only for large
    // meshes, whose pages are then faulted in on every core first.
    const int copy_threads = face_total >= kShareFromVoxels * 4 ? threads : 1;
    // Copied by one thread into an empty mesh, the faces can point at their
    // vertices as they go: the vertices they name are in place by then.
    const bool link_here = copy_threads == 1 && mesh.faces.empty();
    const bool fault_in = copy_threads > 1;
    auto size = [fault_in](auto& entries, std::size_t count) {
        reserve_fresh(entries, count, fault_in);
        entries.resize(count);
    };
    size(mesh.vertices, vertex_total);
    size(mesh.normals, vertex_total);
    size(mesh.faces, face_total);
    if (link_here) {
        mesh.face_refs.clear();
        size(mesh.face_refs, face_total);
    }
    if (list)
        size(*list, list_total);
    // Local-to-global vertex indices, one list per slab, made before the
    // threads start so that nothing inside them allocates.
    std::vector<std::vector<int>> globals(static_cast<std::size_t>(slabs));
    for (int s = 0; s < slabs; ++s)
        globals[std::size_t(s)].resize(works[std::size_t(s)]->part.mesh.vertices.size());

    share_items(slabs, copy_threads, [&] {
        return [&](int s) {
            const IsoSurface& p = works[std::size_t(s)]->part;
            const SlabSeam& seam = works[std::size_t(s)]->seam;
            std::vector<int>& global = globals[std::size_t(s)];
            if (copy_threads == 1 && s + 1 < slabs) {
                // The next slab's lists lie in other cores' caches: their
                // first lines are asked for now, before the reading reaches
                // them and the hardware starts fetching ahead.
                const SlabWork& next_slab = *works[std::size_t(s) + 1];
                const void* starts[4] = {next_slab.part.mesh.vertices.data(), next_slab.part.mesh.normals.data(),
                                         next_slab.part.pending_faces_.data(), next_slab.list.data()};
                for (const void* start : starts)
                    for (int line = 0; line < 8; ++line)
                        __builtin_prefetch(static_cast<const char*>(start) + 64 * line);
            }
            std::size_t m = 0, next = seam.vertex_offset;
            for (std::size_t v = 0; v < global.size(); ++v) {
                if (m < seam.mapped.size() && seam.mapped[m].first == int(v)) {
                    global[v] = seam.mapped[m++].second;
                    continue;
                }
                const Vector& q = p.mesh.vertices[v];
                global[v] = int(next);
                mesh.vertices[next] = Vector(q.x, q.y, q.z, float(next));
                mesh.normals[next] = p.mesh.normals[v];
                ++next;
            }
            std::size_t d = 0, out = seam.face_offset;
            const AppendList<int>& f = p.pending_faces_;
            for (std::size_t k = 0; k < f.size() / 3; ++k) {
                if (d < seam.dropped.size() && seam.dropped[d] == int(k)) {
                    ++d;
                    continue;
                }
                Face& face = mesh.faces[out];
                face.index[0] = global[std::size_t(f[3 * k])];
                face.index[1] = global[std::size_t(f[3 * k + 1])];
                face.index[2] = global[std::size_t(f[3 * k + 2])];
                if (link_here) {
                    for (int c = 0; c < 3; ++c)
                        face.vertex[c] = mesh.vertices.data() + face.index[c];
                    mesh.face_refs[out] = &face;
                }
                ++out;
            }
            const std::vector<int>& cells_crossed = works[std::size_t(s)]->list;
            if (list)
                std::copy(cells_crossed.begin(), cells_crossed.end(), list->begin() + std::ptrdiff_t(seam.list_offset));
        };
    });
    // Nothing is pending: the faces are in place.
    flushed_faces_ = pending_faces_.size() / 3;
    faces_linked_ = link_here;
}

bool IsoSurface::extract(std::vector<int>* list)
{
    const std::size_t vertices_before = mesh.vertices.size(), normals_before = mesh.normals.size(),
                      colours_before = mesh.colours.size(), faces_before = mesh.faces.size();
    const std::size_t list_before = list ? list->size() : 0;
    bool ok = true;
    try {
        faces_linked_ = false;
        march_slabs(list);
        // The vertex list is complete: the faces can point into it now.
        const bool linked = flush_pending(!faces_linked_);
        mesh.vertex_count = int(mesh.vertices.size());
        mesh.face_count = int(mesh.faces.size());
        if (!faces_linked_ && !linked)
            mesh.link_faces();   // an extraction added to a mesh that had faces
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    forget_keys();
    if (!ok) {
        mesh.vertices.resize(vertices_before);
        mesh.normals.resize(normals_before);
        mesh.colours.resize(colours_before);
        mesh.faces.resize(faces_before);
        mesh.vertex_count = int(mesh.vertices.size());
        mesh.face_count = int(mesh.faces.size());
        try {
            mesh.link_faces();
        } catch (const std::bad_alloc&) {
            mesh.clear();
        }
        if (list)
            list->resize(list_before);
        std::printf("ERROR: out of memory building the iso-surface (%d cells a side)\n", cells);
        show_warning_box(QStringLiteral("WARNING"), QStringLiteral("Not enough memory for the iso-surface.\n"));
    }
    return ok;
}
