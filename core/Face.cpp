/*
 * Triangle geometry read through the three vertex pointers, which must first be linked to live
 * mesh vertices: the normal, barycentric coordinates and their inverse, and corner ordering.
 */
#include "Face.h"

#include <utility>

void Face::compute_normal()
{
    normal.set_normal(*vertex[0], *vertex[1], *vertex[2]);
}

void Face::barycentric(const Vector* p, float* u, float* v) const
{
    const Vector& a = *vertex[0];
    const Vector e1 = *vertex[1] - a;
    const Vector e2 = *vertex[2] - a;
    const Vector d = *p - a;

    // Example: A (0,0,0), B (1,0,0), C (0,1,0) and p (0.25,0.5,0) give d1 1, u 0.25 and v 0.5;
    // point_at turns those back into p.
    const float d1 = e1.x * e2.y - e1.y * e2.x;
    if (d1 != 0.0f) {
        *u = (d.x * e2.y - d.y * e2.x) / d1;
        *v = (e1.x * d.y - e1.y * d.x) / d1;
        return;
    }
    const float d2 = e1.x * e2.z - e1.z * e2.x;
    if (d2 != 0.0f) {
        *u = (d.x * e2.z - d.z * e2.x) / d2;
        *v = (e1.x * d.z - e1.z * d.x) / d2;
        return;
    }
    const float d3 = e1.y * e2.z - e1.z * e2.y;
    *u = (d.y * e2.z - d.z * e2.y) / d3;
    *v = (e1.y * d.z - e1.z * d.y) / d3;
}

void Face::point_at(const float* u, const float* v, Vector* out) const
{
    const Vector& a = *vertex[0];
    const Vector& b = *vertex[1];
    const Vector& c = *vertex[2];
    out->x = a.x + *u * (b.x - a.x) + *v * (c.x - a.x);
    out->y = a.y + *u * (b.y - a.y) + *v * (c.y - a.y);
    out->z = a.z + *u * (b.z - a.z) + *v * (c.z - a.z);
}

void Face::sort_corners()
{
    // Two bubble passes sort the three corners, and index is swapped alongside so that index[c]
    // still names vertex[c].
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (*vertex[j + 1] < *vertex[j]) {
                std::swap(vertex[j], vertex[j + 1]);
                std::swap(index[j], index[j + 1]);
            }
}
