/*
 * Gives tests one voxel of a four-byte-per-voxel volume as an Rgba that compares with == and
 * prints in failure messages.
 */
#pragma once

#include <ostream>

#include "Volume.h"

// One voxel's four bytes, comparable and printable in test expectations.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, Rgba c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline Rgba voxel(const Volume& v, int x, int y, int z)
{
    // Each voxel takes four bytes, so the byte offset is 4 times index64.
    const unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
    return {p[0], p[1], p[2], p[3]};
}
