#pragma once

#include <vector>

#include "Face.h"
#include "Vector.h"

// Post-processing steps for Mesh::process.
enum MeshStep {
    MESH_CENTRE = 2,
    MESH_VERTEX_NORMALS = 3,
    MESH_FACE_NORMALS = 4,
    MESH_TEXCOORDS = 5
};

// A triangle surface. Faces point into the mesh's own vertex list, so a mesh
// is never copied bytewise: copies go through operator=, which rebuilds the
// pointers from the indices.
class Mesh {
public:
    int vertex_count = 0;
    int face_count = 0;
    std::vector<Vector> vertices;
    std::vector<Vector> normals;
    std::vector<Vector> colours;      // components 0..1
    std::vector<Vector> texcoords;    // x, y used
    std::vector<Face*> face_refs;     // face_refs[k] == &faces[k]
    std::vector<Face> faces;

    // Program-wide flags set by build() and the post-processing steps.
    static bool normals_given;
    static bool per_vertex_normals;
    static bool colours_given;
    static bool texcoords_given;
    static bool face_normals;

    Mesh() = default;
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    // A move hands the lists over whole: the faces keep pointing at the
    // same vertices, now this mesh's. The other mesh is left empty.
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh() = default;

    void clear();

    // Draws the faces with glBegin(mode); y and z of the positions are
    // exchanged, the normals' are not. Defined with the renderer (needs GL).
    void draw(int mode) const;
    void draw_normals();

    // Writes "v x z y" and "f a/a/ b/b/ c/c/" lines. False for an empty mesh
    // or when the file cannot be written; an existing file is replaced whole.
    bool save_OBJ(const char* path) const;
    bool save_text(const char* path) const;
    bool save_nodes_triangles(const char* path) const;
    bool load_OBJ(const char* path);
    bool load_text(const char* path);

    // Rebuilds the mesh from plain lists; faces are index lists of at least
    // three entries (0-based). Faces naming a missing vertex are dropped.
    void build(const std::vector<Vector>& v, const std::vector<Vector>& n,
               const std::vector<Vector>& c, const std::vector<Vector>& t,
               const std::vector<std::vector<int>>& f);
    void allocate_vertices(int n);
    void allocate_faces(int n);

    // Applies the MeshStep flags after count, up to a 0 flag.
    void process(int count, ...);
    void centre();
    void compute_normals();
    void planar_texcoords();
    void fit_to_size(float size);

    // Points the faces at this mesh's vertices and refills face_refs, dropping
    // faces whose indices are out of range. Returns the number dropped.
    int link_faces();
};
