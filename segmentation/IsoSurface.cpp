#include "IsoSurface.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "CoreHooks.h"

namespace {

// Corner offsets (a, b, c) and the corners joined by each edge, in the
// numbering the case tables use.
constexpr int corner_offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int edge_corner[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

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

// The triangle table: up to five triangles of edge numbers per cube index.
const signed char tri_table[256][16] = {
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

constexpr double one_third = 0.3333333333333333;

// Voxel coordinate sampled at cell position p on an axis of `side` voxels.
int sample_coordinate(float p, int n, int side)
{
    const double v = double(n - 1) * double(p) / double(n) * double(side - 1);
    const int i = v > 0.0 ? int(v) : 0;
    return std::min(i, side - 1);
}

// Voxel coordinate of a crossed cell whose first corner is at p.
int cell_coordinate(float p, int n, int side)
{
    const double v = double(n - 1) * double(p) / double(n) * double(side);
    const int i = v > 0.0 ? int(v) : 0;
    return std::min(i, side - 1);
}

// Integer form of round_to_decimals(v, 5): float * 1e5 is exact in double.
int rounded_5(float v)
{
    return int(double(v) * 100000.0 + 0.5);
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
        for (int i = 0; i < n; ++i) {
            const float a = float(i) * h;
            lo[i] = sample_coordinate(a, n, side);
            hi[i] = sample_coordinate(a + h, n, side);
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

double iso_interpolate(float p1, float p2, float v)
{
    if (p2 == p1)
        return 0.5;
    return (double(v) - p1) / (double(p2) - p1);
}

void IsoSurface::clear()
{
    mesh.clear();
    decltype(face_keys)().swap(face_keys);
    decltype(vertex_keys)().swap(vertex_keys);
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
}

int IsoSurface::vertex_index(const Vector& point)
{
    const IsoVertexKey key{rounded_5(point.x), rounded_5(point.y), rounded_5(point.z)};
    const int next = int(mesh.vertices.size());
    const auto found = vertex_keys.try_emplace(key, next);
    if (!found.second)
        return found.first->second;

    // New vertex: the normal is needed only now, from the unrounded point.
    const float d = cell_size;
    const Vector normal(float(sample(point.x - d, point.y, point.z) - sample(point.x + d, point.y, point.z)),
                        float(sample(point.x, point.y - d, point.z) - sample(point.x, point.y + d, point.z)),
                        float(sample(point.x, point.y, point.z - d) - sample(point.x, point.y, point.z + d)));
    mesh.vertices.emplace_back(round_to_decimals(point.x, 5), round_to_decimals(point.y, 5),
                               round_to_decimals(point.z, 5), float(next));
    mesh.normals.push_back(normal);
    mesh.colours.emplace_back(0.5f, 0.5f, 0.7f, 1.0f);
    return next;
}

void IsoSurface::march_cell(float a, float b, float c, float h, const double* s, int cube, int voxel_index,
                            std::vector<int>* list)
{
    const int mask = edge_table.mask[cube];
    if (list)
        list->push_back(voxel_index);

    Vector point[12];
    int index[12];
    for (int e = 0; e < 12; ++e) {
        index[e] = -1;
        if (!(mask & (1 << e)))
            continue;
        const int c0 = edge_corner[e][0], c1 = edge_corner[e][1];
        const double t = s[c1] == s[c0] ? 0.5 : (double(iso) - s[c0]) / (s[c1] - s[c0]);
        const int* o0 = corner_offset[c0];
        const int* o1 = corner_offset[c1];
        point[e] = Vector(float(a + double(h) * (o0[0] + t * (o1[0] - o0[0]))),
                          float(b + double(h) * (o0[1] + t * (o1[1] - o0[1]))),
                          float(c + double(h) * (o0[2] + t * (o1[2] - o0[2]))));
    }

    const signed char* row = tri_table[cube];
    for (int t = 0; t < 15 && row[t] >= 0; t += 3) {
        int v[3];
        for (int corner = 0; corner < 3; ++corner) {
            const int e = row[t + corner];
            if (index[e] < 0)
                index[e] = vertex_index(point[e]);
            v[corner] = index[e];
        }
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        if (face_keys.insert(IsoFaceKey{v[0], v[1], v[2]}).second) {
            mesh.faces.emplace_back();
            Face& f = mesh.faces.back();
            f.index[0] = v[0];
            f.index[1] = v[1];
            f.index[2] = v[2];
        }
    }
}

void IsoSurface::march_all(std::vector<int>* list)
{
    const int n = cells;
    if (!volume || !volume->has_voxels() || n <= 0)
        return;
    const float h = cell_size;
    const Volume& vol = *volume;
    const AxisSamples ax(n, h, vol.texwidth);    // a: the volume's x
    const AxisSamples bz(n, h, vol.texdepth);    // b: the volume's z
    const AxisSamples cy(n, h, vol.texheight);   // c: the volume's y

    // Sample planes at fixed x, indexed [b position][c position]. Each
    // lattice point is sampled once; a cell reads its corners from the
    // planes of its low and high x.
    const int nb = bz.size(), nc = cy.size();
    const std::size_t plane_size = std::size_t(nb) * std::size_t(nc);
    std::vector<double> plane_store(2 * plane_size);
    int plane_x[2] = {-1, -1};
    auto plane_for = [&](int xi, int avoid) -> const double* {
        for (int p = 0; p < 2; ++p)
            if (plane_x[p] == xi)
                return &plane_store[std::size_t(p) * plane_size];
        const int p = plane_x[0] == avoid ? 1 : 0;
        double* plane = &plane_store[std::size_t(p) * plane_size];
        const int x = ax.coordinate[std::size_t(xi)];
        for (int zb = 0; zb < nb; ++zb)
            for (int yc = 0; yc < nc; ++yc) {
                const unsigned char* v = vol.voxels + 4 * vol.index64(x, cy.coordinate[yc], bz.coordinate[zb]);
                plane[std::size_t(zb) * nc + yc] = double(v[0] + v[1] + v[2]) * one_third;
            }
        plane_x[p] = xi;
        return plane;
    };

    const double level = double(iso);
    double s[8];
    for (int i = 0; i < n; ++i) {
        const double* p0 = plane_for(ax.low[i], -1);
        const double* p1 = plane_for(ax.high[i], ax.low[i]);
        const float a = float(i) * h;
        for (int j = 0; j < n; ++j) {
            const std::size_t z0 = std::size_t(bz.low[j]) * nc, z1 = std::size_t(bz.high[j]) * nc;
            const float b = float(j) * h;
            for (int k = 0; k < n; ++k) {
                const int y0 = cy.low[k], y1 = cy.high[k];
                s[0] = p0[z0 + y0];
                s[1] = p1[z0 + y0];
                s[2] = p1[z1 + y0];
                s[3] = p0[z1 + y0];
                s[4] = p0[z0 + y1];
                s[5] = p1[z0 + y1];
                s[6] = p1[z1 + y1];
                s[7] = p0[z1 + y1];
                int cube = 0;
                for (int q = 0; q < 8; ++q)
                    cube |= int(s[q] <= level) << q;
                if (cube == 0 || cube == 255)
                    continue;
                const int voxel = int(vol.index64(ax.cell_voxel[i], cy.cell_voxel[k], bz.cell_voxel[j]));
                march_cell(a, b, float(k) * h, h, s, cube, voxel, list);
            }
        }
    }
}

bool IsoSurface::extract(std::vector<int>* list)
{
    const std::size_t vertices_before = mesh.vertices.size(), normals_before = mesh.normals.size(),
                      colours_before = mesh.colours.size(), faces_before = mesh.faces.size();
    const std::size_t list_before = list ? list->size() : 0;
    bool ok = true;
    try {
        march_all(list);
        mesh.vertex_count = int(mesh.vertices.size());
        mesh.face_count = int(mesh.faces.size());
        // The vertex list is complete: the faces can point into it now.
        mesh.link_faces();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    decltype(face_keys)().swap(face_keys);
    decltype(vertex_keys)().swap(vertex_keys);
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
