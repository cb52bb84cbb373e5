#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <array>
#include <vector>

#include "AppendList.h"
#include "Mesh.h"
#include "Parallel.h"
#include "Vector.h"
#include "Volume.h"

// An open-addressing hash set of indices into a list that holds the keys
// themselves (the mesh's vertices or faces): no allocation per entry.
class IsoIndexTable {
public:
    std::vector<int> entries;   // -1: empty; size a power of two
    std::size_t used = 0;

    void clear()
    {
        std::vector<int>().swap(entries);
        used = 0;
    }
    // Empty, keeping the table's memory.
    void empty()
    {
        std::fill(entries.begin(), entries.end(), -1);
        used = 0;
    }

    // The stored index whose key `same` accepts, or else `fresh`, stored.
    // hash_of(index) gives the hash of a stored index's key (for growing).
    template <class Same, class HashOf>
    int find_or_add(std::size_t hash, int fresh, Same same, HashOf hash_of)
    {
        if (2 * (used + 1) > entries.size())
            grow(hash_of);
        const std::size_t mask = entries.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const int stored = entries[i];
            if (stored < 0) {
                entries[i] = fresh;
                ++used;
                return fresh;
            }
            if (same(stored))
                return stored;
        }
    }

private:
    template <class HashOf>
    void grow(HashOf hash_of)
    {
        const std::size_t size = std::max<std::size_t>(64, 2 * entries.size());
        std::vector<int> old;
        old.reserve(size);
        prefer_huge_pages(old.data(), size * sizeof(int));
        old.assign(size, -1);
        old.swap(entries);
        const std::size_t mask = entries.size() - 1;
        for (int stored : old)
            if (stored >= 0) {
                std::size_t i = hash_of(stored) & mask;
                while (entries[i] >= 0)
                    i = (i + 1) & mask;
                entries[i] = stored;
            }
    }
};

// An open-addressing hash map from rounded vertex coordinates to vertex
// indices, keys held in the table so that a lookup touches one place.
class IsoVertexTable {
public:
    struct Entry {
        float x, y, z;
        int index;   // -1: empty
    };
    std::vector<Entry> entries;   // size a power of two
    std::size_t used = 0;

    void clear()
    {
        std::vector<Entry>().swap(entries);
        used = 0;
    }
    // Empty, keeping the table's memory.
    void empty()
    {
        for (Entry& e : entries)
            e.index = -1;
        used = 0;
    }
    // Empty, with room for `expected` keys before it grows: sized to them
    // (16 places or more) rather than to what it held before.
    void reset(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < 2 * (expected + 1))
            size *= 2;
        entries.assign(size, Entry{0, 0, 0, -1});
        used = 0;
    }

    // The index stored under (x, y, z), or else `fresh`, stored.
    int find_or_add(float x, float y, float z, std::size_t hash, int fresh)
    {
        if (2 * (used + 1) > entries.size())
            grow();
        const std::size_t mask = entries.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Entry& e = entries[i];
            if (e.index < 0) {
                e = Entry{x, y, z, fresh};
                ++used;
                return fresh;
            }
            if (e.x == x && e.y == y && e.z == z)
                return e.index;
        }
    }

    // The index stored under (x, y, z), or -1.
    int find(float x, float y, float z, std::size_t hash) const
    {
        if (entries.empty())
            return -1;
        const std::size_t mask = entries.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Entry& e = entries[i];
            if (e.index < 0)
                return -1;
            if (e.x == x && e.y == y && e.z == z)
                return e.index;
        }
    }

    static std::size_t hash(float x, float y, float z);

private:
    void grow();
};

// Marching cubes over a volume's R, G, B mean. Cell coordinates (a, b, c)
// run over [0, 1] along the volume's x, z and y. The mesh's vertices are in
// these coordinates, rounded to 5 decimals and shared between cells.
class IsoSurface {
public:
    Volume* volume = nullptr;                  // not owned
    Mesh mesh;
    IsoIndexTable face_keys;     // faces by their three indices, in order
    IsoVertexTable vertex_keys;  // by rounded coordinates: vertices no edge slot answers for
    int cells = 0;                             // n
    float cell_size = 0;                       // 1/n
    float iso = 0;                             // 0..255 scale of the sample
    // The most memory (bytes) the corner masks of the whole lattice may take
    // when slabs are marched on several cores (a lattice of 512 cells a side
    // takes 34 MB); beyond it each slab sets its own.
    std::size_t whole_mask_limit = std::size_t(64) << 20;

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
    // The vertex made first on one lattice edge, valid while the stamp
    // matches. A point on a lattice edge can equal, after rounding, only a
    // vertex of the same edge or one within rounding of a lattice corner;
    // so the key table holds only the latter and the edges' further
    // vertices (float rounding can give each of an edge's four cells its
    // own point), and stays small.
    // A slot marked kOnePoint is one whose every cell rounds to the same
    // point (their samples and float positions agree): the cells after the
    // first take its vertex and its kNearLow / kNearHigh marks (the point
    // within rounding of the edge's low or high end) without working the
    // point out again.
    struct EdgeSlot {
        int stamp;
        int index;
        int marks;
    };
    enum : int { kOnePoint = 1, kNearLow = 2, kNearHigh = 4 };
    struct Lattice;
    // Marches a lone cell (polygonise_cell): its vertices are found by
    // their rounded coordinates alone.
    void march_cell(float a, float b, float c, float h, const double* s, int cube, int voxel_index,
                    std::vector<int>* list);
    struct RowPlace;
    // Adds a lattice cell's triangles of its case, given its edges'
    // vertices and their kNearLow / kNearHigh marks, each looked up where
    // another cell could make it too. Kept out of the march's common path.
    [[gnu::noinline]] void add_cell_faces(int cube, const int* index, const int* near, bool touches_all);
    void march_lattice_cell(const RowPlace& row, const int* sum, int cube);
    // A crossed cell of a row: its c position, its case and its corners'
    // R + G + B.
    struct RowCell {
        int k, cube;
        int sum[8];
    };
    // Marches a row's crossed cells, count of them, in order.
    [[gnu::noinline]] void march_lattice_row(RowPlace& row, const RowCell* cells_crossed, int count);
    // An unrounded point (cell coordinates) of a vertex to be made. A point
    // on a lattice edge says which: along is the edge's axis (0: a, 1: b,
    // 2: c) and place[q], on the other two axes, the lattice place it lies
    // on (see Lattice::place); a lone cell's point has along -1.
    struct UnroundedPoint {
        float a, b, c;
        int along;
        int place[3];
    };
    // The index of the vertex at point, rounded (x, y, z: a, b, c rounded
    // to 5 decimals), made when new.
    int vertex_index(const UnroundedPoint& point, const float* rounded, bool near_corner, EdgeSlot* slot = nullptr,
                     int stamp = 0, int marks = 0);
    // Appends a new vertex at point, rounded (near_corner as for
    // vertex_index); returns its index.
    int make_vertex(const UnroundedPoint& point, const float* rounded, bool near_corner);
    // The same for a point on a lattice edge along axis, at along on it
    // and on lattice places place1 and place2 of the other axes, in order.
    int make_edge_vertex(int axis, float along, int place1, int place2, const float* rounded, bool near_corner);
    // Appends the vertex alone, for the two above.
    int make_vertex(const float* rounded, bool near_corner);
    // Adds a face unless it is made already. shared: whether another cell
    // can make it too; made lists the cell's own faces that could repeat.
    bool add_face(int i0, int i1, int i2, bool shared, int* made, int& made_count);
    // Appends a face that needs no check.
    void push_face(int i0, int i1, int i2);
    // Whether vertex i lies within rounding of a lattice corner (those
    // from before this extraction's key sets are taken to).
    bool vertex_near_corner(int i) const
    {
        return std::size_t(i) >= near_corner_.size() || near_corner_[std::size_t(i)];
    }
    // The edge slots of the lattice edges: along a, one per (b, c) lattice
    // point, for the plane being marched; along b and along c, one per
    // edge of an x plane, for two planes. A slot is valid while its stamp
    // is the one its plane is marched with, so one set serves a thread's
    // slabs, and its next extractions, without being cleared.
    struct EdgeSlots {
        std::vector<EdgeSlot> along_a, along_b[2], along_c[2];
        int next_stamp = 0;   // no slot holds this stamp or a later one

        // Sizes the slots for a lattice of n cells a side and returns the
        // first of `count` stamps that no slot holds.
        int fresh_stamps(int n, int count);
        std::size_t bytes() const;
    };
    // This thread's edge slots, kept between extractions while small.
    static EdgeSlots& thread_edge_slots();
    // Frees them when they are too large to keep.
    static void trim_thread_edge_slots();
    // The lattice iso marches, kept by the thread for its next extraction
    // of the same lattice and volume size: its tables cost as much to set
    // up as a small lattice takes to march. Only the level is set anew.
    static const Lattice& thread_lattice(const IsoSurface& iso);
    // Marches the cells of planes i_begin <= i < i_end (along a), stamping
    // edge slots with stamp_base plus the plane's number. A shared lattice
    // (with the masks of all x positions, when they fit) spares each slab
    // its own.
    void march_all(std::vector<int>* list, int i_begin, int i_end, EdgeSlots& edge_sets, int stamp_base,
                   const Lattice* shared = nullptr);
    // Marches slabs of planes on every core, each into its own extractor,
    // and merges them in order into mesh and list: the vertices, faces and
    // list entries come out as one sweep over all cells makes them.
    void march_slabs(std::vector<int>* list);

    // Per vertex of the running extraction: whether it lies within rounding
    // of a lattice corner, the only place where points from different
    // edges can meet, and so the only way a face can repeat.
    AppendList<unsigned char> near_corner_;
    // Keys in vertex_keys that no edge slot lists.
    std::size_t unlisted_keys_ = 0;
    // Faces made since the key sets were last emptied, three indices each;
    // face_keys numbers them. Those before flushed_faces_ are in mesh.
    AppendList<int> pending_faces_;
    std::size_t flushed_faces_ = 0;
    // Works out the pending normals and makes the pending faces into the
    // mesh's Face records. With link set, into a mesh without faces, it
    // points them at their vertices too (the vertex list must be complete)
    // and lists them in face_refs; returns whether it did.
    bool flush_pending(bool link = false);
    // What the normals need of the vertices made since they were last
    // worked out: a lone cell's point, or a lattice edge's (one list per
    // axis) as its coordinate along the edge and its lattice places on the
    // two other axes, in axis order; with the vertex's index.
    struct LonePoint {
        float a, b, c;
        int vertex;
    };
    struct EdgePoint {
        float along;
        int across[2];
        int vertex;
    };
    AppendList<LonePoint> lone_points_;
    AppendList<EdgePoint> edge_points_[3];
    // Appends those vertices' normals to mesh.normals. The lattice the
    // points were marched on, when given, holds the voxel coordinates of
    // their lattice places.
    void finish_normals(const Lattice* lattice = nullptr);
    // Whether march_slabs pointed the faces at their vertices and listed
    // them in face_refs already, while copying into an empty mesh.
    bool faces_linked_ = false;
    void forget_keys();
    // Empties the mesh, keys and pending lists for another slab, keeping
    // their memory; the bytes they hold.
    void empty_keeping_memory();
    std::size_t bytes_held() const;
};

// v rounded to 5 decimals, as the mesh's vertices are (halves up).
float iso_rounded(float v);

// The voxel coordinate (0 .. side - 1) that cell position p samples on an
// axis of side voxels and n cells, trunc((n - 1) * p / n * (side - 1)) and
// 0 below zero, as the normals find it.
int iso_sample_coordinate(float p, int n, int side);
// The voxel coordinates a normal taken at cell position p reads on such an
// axis: those of p - d, p and p + d (d: one cell, 1/n), each as above.
std::array<int, 3> iso_normal_coordinates(float p, float d, int n, int side);

// (v - p1) / (p2 - p1), or 0.5 when p2 equals p1.
double iso_interpolate(float p1, float p2, float v);
