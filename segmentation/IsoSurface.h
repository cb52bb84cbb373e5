#pragma once

#include <array>
#include <set>
#include <vector>

#include "Mesh.h"
#include "Vector.h"
#include "Volume.h"

// Marching cubes over a volume's R, G, B mean. Cell coordinates (a, b, c)
// run over [0, 1] along the volume's x, z and y. The mesh's vertices are in
// these coordinates, rounded to 5 decimals and shared between cells.
class IsoSurface {
public:
    Volume* volume = nullptr;   // not owned
    Mesh mesh;
    // The faces, by (i0, i1, i2), and the vertices, by their rounded point
    // (w: the vertex's index), made by lone cells since the last extract.
    std::set<std::array<int, 3>> face_keys;
    std::set<Vector> vertex_keys;
    int cells = 0;              // n
    float cell_size = 0;        // 1/n
    float iso = 0;              // 0..255 scale of the sample

    IsoSurface() = default;

    void clear();
    double sample(float a, float b, float c) const;
    // Marches one cell with first corner (a, b, c) and side h into mesh,
    // sharing vertices and faces with the cells marched before it; appends
    // the voxel index of a crossed cell to list.
    void polygonise_cell(float a, float b, float c, float h, std::vector<int>* list);
    // Marches all cells into mesh, its faces pointing at its vertices, and
    // appends the crossed cells' voxel indices to list. Returns false (mesh
    // and list as before the call) when memory runs out.
    bool extract(std::vector<int>* list);
    void gradient(Vector& out, float a, float b, float c) const;
    // Draws mesh as triangles; defined with the renderer (needs GL).
    void draw(int unused) const;
};

// v rounded to 5 decimals, halves up, as the mesh's vertices are
// (Vector::round).
float iso_rounded(float v);

// (v - p1) / (p2 - p1), or 0.5 when p2 equals p1.
double iso_interpolate(float p1, float p2, float v);
