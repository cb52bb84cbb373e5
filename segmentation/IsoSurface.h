#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Mesh.h"
#include "Vector.h"
#include "Volume.h"

// A vertex position rounded to 5 decimals, as the integers round_to_decimals
// produces before dividing: equal keys are equal rounded coordinates.
struct IsoVertexKey {
    int x, y, z;
    bool operator==(const IsoVertexKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Three vertex indices in the order the triangle was made.
struct IsoFaceKey {
    int i0, i1, i2;
    bool operator==(const IsoFaceKey& o) const { return i0 == o.i0 && i1 == o.i1 && i2 == o.i2; }
};

struct IsoKeyHash {
    std::size_t operator()(const IsoVertexKey& k) const { return mix(k.x, k.y, k.z); }
    std::size_t operator()(const IsoFaceKey& k) const { return mix(k.i0, k.i1, k.i2); }
    static std::size_t mix(int a, int b, int c)
    {
        std::uint64_t h = std::uint32_t(a) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint32_t(b) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= std::uint32_t(c) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return std::size_t(h ^ (h >> 29));
    }
};

// Marching cubes over a volume's R, G, B mean. Cell coordinates (a, b, c)
// run over [0, 1] along the volume's x, z and y. The mesh's vertices are in
// these coordinates, rounded to 5 decimals and shared between cells.
class IsoSurface {
public:
    Volume* volume = nullptr;                  // not owned
    Mesh mesh;
    std::unordered_set<IsoFaceKey, IsoKeyHash> face_keys;
    std::unordered_map<IsoVertexKey, int, IsoKeyHash> vertex_keys;   // rounded point -> vertex index
    int cells = 0;                             // n
    float cell_size = 0;                       // 1/n
    float iso = 0;                             // 0..255 scale of the sample

    IsoSurface() = default;

    void clear();
    double sample(float a, float b, float c) const;
    // Marches one cell with first corner (a, b, c) and side h; appends the
    // voxel index of a crossed cell to list.
    void polygonise_cell(float a, float b, float c, float h, std::vector<int>* list);
    // Marches all cells into mesh and appends the crossed cells' voxel
    // indices to list. Returns false (mesh and list as before the call)
    // when memory runs out.
    bool extract(std::vector<int>* list);
    void gradient(Vector& out, float a, float b, float c) const;
    // Draws mesh as triangles; defined with the renderer (needs GL).
    void draw(int unused) const;

private:
    void march_cell(float a, float b, float c, float h, const double* s, int cube, int voxel_index,
                    std::vector<int>* list);
    int vertex_index(const Vector& point);
    void march_all(std::vector<int>* list);
};

// (v - p1) / (p2 - p1), or 0.5 when p2 equals p1.
double iso_interpolate(float p1, float p2, float v);
