#pragma once

#include "Vector.h"

// One triangle of a Mesh. The vertex pointers point into the owning mesh's
// vertex list; the indices are what survives a copy.
class Face {
public:
    Vector* vertex[3] = {nullptr, nullptr, nullptr};
    Vector normal{0, 0, 0, 0};
    int index[3] = {0, 0, 0};

    Face() = default;
    // On vertices v0 .. v2 of a mesh, i0 .. i2 their indices there.
    Face(Vector* v0, Vector* v1, Vector* v2, int i0, int i1, int i2) : vertex{v0, v1, v2}, index{i0, i1, i2} {}

    // Unnormalised (v0 - v1) x (v1 - v2); w is left as it is.
    void compute_normal();
    // u, v with p - A = u (B - A) + v (C - A), solved in the first
    // coordinate plane where the triangle does not degenerate.
    void barycentric(const Vector* p, float* u, float* v) const;
    void point_at(const float* u, const float* v, Vector* out) const;
    // Orders the face's own corner references by the Vector order, each index
    // staying with its vertex; the shared vertex values are not touched.
    void sort_corners();
};
