/*
 * Holds a triangle mesh as parallel per-vertex lists plus faces that name vertices by index, and
 * loads and saves OBJ-style and simple text formats. Loaders gather positions and index triples
 * and pass them to build(), which sizes fresh lists and calls link_faces() to drop out-of-range
 * faces and point each face at its vertices. Faces hold raw pointers into vertices, so anything
 * that reallocates that list must be followed by link_faces(). The static flags are shared by
 * every Mesh.
 */
#include "Mesh.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include <QFile>
#include <QSaveFile>

#include "Parallel.h"
#include "Platform.h"
#include "SaveFileCommit.h"

// Process-wide, not per mesh: build() sets the first four from the lists it is given, process()
// and compute_normals() set others, and each later call overwrites them.
bool Mesh::normals_given = false;
bool Mesh::per_vertex_normals = false;
bool Mesh::colours_given = false;
bool Mesh::texcoords_given = false;
bool Mesh::face_normals = false;

namespace {

// Buffered text output into a temporary file that replaces the target only
// when everything was written.
class TextFileWriter {
public:
    // ok_ stays false after a failed open; printf still fills the buffer, but flush then writes
    // nothing and finish reports failure.
    explicit TextFileWriter(const char* path) : file_(QFile::decodeName(path))
    {
        ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
        buffer_.reserve(1 << 20);
    }

    void printf(const char* format, ...)
    {
        char line[256];
        va_list args;
        va_start(args, format);
        // vsnprintf returns the untruncated length, so a 300-character line is cut to the 255
        // characters that fit in line.
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n > 0)
            buffer_.append(line, std::min<std::size_t>(std::size_t(n), sizeof line - 1));
        if (buffer_.size() >= (1u << 20))
            flush();
    }

    // Replaces the target with what was written and reports the outcome.
    bool finish()
    {
        flush();
        // With ok_ already false the commit is not attempted; the outcome is printed after the
        // '...' of the save message.
        const bool ok = ok_ && flush_and_commit(file_);
        std::printf(ok ? " done...\n" : " failed...\n");
        return ok;
    }

private:
    void flush()
    {
        if (ok_ && !buffer_.empty())
            ok_ = file_.write(buffer_.data(), qint64(buffer_.size())) == qint64(buffer_.size());
        buffer_.clear();
    }

    QSaveFile file_;
    std::string buffer_;
    bool ok_ = false;
};

std::FILE* open_for_reading(const char* path, const char* error_text)
{
    // On failure it reports the path on stderr and calls fatal_exit(1); the loaders use the result
    // without checking it.
    std::FILE* file = std::fopen(path, "r");
    if (!file) {
        std::fprintf(stderr, "%s%s\n", error_text, path);
        fatal_exit(1);
    }
    std::printf("Opening: %s\n", path);
    return file;
}

// A 1-based index read from a file as a 0-based int, or -1 when it cannot be one.
int zero_based(long long one_based)
{
    // Example: 1 gives 0, while 0 gives -1, as do negative (relative) OBJ indices and anything
    // above INT_MAX; link_faces later drops faces holding -1.
    if (one_based < 1 || one_based > (long long)INT_MAX)
        return -1;
    return int(one_based - 1);
}

int as_index(long long value)
{
    if (value < 0 || value > (long long)INT_MAX)
        return -1;
    return int(value);
}

// Counts clamped to the lists actually held.
int usable_vertices(const Mesh& m)
{
    // vertex_count and the list size can differ, so loops take the smaller and never go below 0: a
    // count of 10 with 8 vertices gives 8.
    return int(std::min<std::size_t>(std::size_t(std::max(m.vertex_count, 0)), m.vertices.size()));
}

int usable_faces(const Mesh& m)
{
    return int(std::min<std::size_t>(std::size_t(std::max(m.face_count, 0)), m.faces.size()));
}

Vector at_or_default(const std::vector<Vector>& list, int i)
{
    return std::size_t(i) < list.size() ? list[std::size_t(i)] : Vector();
}

} // namespace

Mesh::Mesh(const Mesh& other)
{
    *this = other;
}

Mesh& Mesh::operator=(const Mesh& other)
{
    if (this == &other)
        return *this;
    try {
        // Copies as many vertices as vertex_count and all three lists allow; texcoords are not
        // copied and come out default from allocate_vertices.
        const std::size_t listed = std::min({other.vertices.size(), other.normals.size(), other.colours.size()});
        const int n = int(std::min<std::size_t>(std::size_t(std::max(other.vertex_count, 0)), listed));
        allocate_vertices(n);
        for (int i = 0; i < n; ++i) {
            vertices[i] = other.vertices[i];
            colours[i] = other.colours[i];
            normals[i] = other.normals[i];
        }
        const int f = int(std::min<std::size_t>(std::size_t(std::max(other.face_count, 0)), other.faces.size()));
        allocate_faces(f);
        // Only corner indices are copied; link_faces then points the faces at this mesh's own
        // vertices and drops any face with an index at or past n.
        for (int k = 0; k < f; ++k)
            for (int c = 0; c < 3; ++c)
                faces[k].index[c] = other.faces[k].index[c];
        link_faces();
    } catch (const std::bad_alloc&) {
        // On allocation failure the target ends up empty rather than half-copied, and the error is
        // only printed.
        clear();
        std::printf("ERROR: out of memory copying a mesh of %d vertices and %d faces\n",
                    other.vertex_count, other.face_count);
    }
    return *this;
}

Mesh::Mesh(Mesh&& other) noexcept
{
    *this = std::move(other);
}

Mesh& Mesh::operator=(Mesh&& other) noexcept
{
    if (this == &other)
        return *this;
    // Each list is taken with its storage, so face vertex pointers and face_refs stay valid in
    // *this; other is left empty with zero counts.
    vertex_count = std::exchange(other.vertex_count, 0);
    face_count = std::exchange(other.face_count, 0);
    vertices = std::exchange(other.vertices, {});
    normals = std::exchange(other.normals, {});
    colours = std::exchange(other.colours, {});
    texcoords = std::exchange(other.texcoords, {});
    face_refs = std::exchange(other.face_refs, {});
    faces = std::exchange(other.faces, {});
    return *this;
}

void Mesh::clear()
{
    // Swapping with empty vectors frees the storage, which clear() would keep.
    std::vector<Vector>().swap(vertices);
    std::vector<Vector>().swap(normals);
    std::vector<Vector>().swap(colours);
    std::vector<Vector>().swap(texcoords);
    std::vector<Face*>().swap(face_refs);
    std::vector<Face>().swap(faces);
    vertex_count = 0;
    face_count = 0;
}

void Mesh::allocate_vertices(int n)
{
    n = std::max(n, 0);
    // Every list is replaced by n default Vectors; faces that still point at the old vertices must
    // be relinked with link_faces before use.
    vertices.assign(std::size_t(n), Vector());
    normals.assign(std::size_t(n), Vector());
    colours.assign(std::size_t(n), Vector());
    texcoords.assign(std::size_t(n), Vector());
    vertex_count = n;
}

void Mesh::allocate_faces(int n)
{
    n = std::max(n, 0);
    face_refs.assign(std::size_t(n), nullptr);
    faces.assign(std::size_t(n), Face());
    face_count = n;
}

int Mesh::link_faces()
{
    const int n = usable_vertices(*this);
    auto valid = [n](const Face& f) {
        return f.index[0] >= 0 && f.index[0] < n && f.index[1] >= 0 && f.index[1] < n && f.index[2] >= 0
               && f.index[2] < n;
    };
    // Large meshes are linked on every core; the rare invalid faces are
    // dropped in order on one.
    const std::ptrdiff_t count = std::ptrdiff_t(faces.size());
    // Example: with 4 usable vertices and faces {0,1,2}, {0,1,9} and {2,3,0}, one face is invalid.
    // The compaction keeps the first and third in order, face_count becomes 2 and 1 is returned.
    std::ptrdiff_t invalid = 0;
#pragma omp parallel for reduction(+ : invalid) if (worth_sharing(faces.size()))
    for (std::ptrdiff_t k = 0; k < count; ++k)
        invalid += !valid(faces[std::size_t(k)]);
    std::size_t kept = faces.size();
    if (invalid > 0) {
        kept = 0;
        for (std::size_t k = 0; k < faces.size(); ++k)
            if (valid(faces[k]))
                faces[kept++] = faces[k];
    }
    const int dropped = int(faces.size() - kept);
    faces.resize(kept);
    resize_for_parallel_writes(face_refs, kept);
#pragma omp parallel for if (worth_sharing(kept))
    for (std::ptrdiff_t k = 0; k < std::ptrdiff_t(kept); ++k) {
        // Taken after the resize, so the pointers address the faces' final storage; each face_refs
        // entry points at its own face.
        Face& f = faces[std::size_t(k)];
        for (int c = 0; c < 3; ++c)
            f.vertex[c] = &vertices[std::size_t(f.index[c])];
        face_refs[std::size_t(k)] = &f;
    }
    face_count = int(kept);
    if (dropped > 0)
        std::printf("MESH: dropped %d faces with vertex indices out of range\n", dropped);
    return dropped;
}

void Mesh::build(const std::vector<Vector>& v, const std::vector<Vector>& n,
                 const std::vector<Vector>& c, const std::vector<Vector>& t,
                 const std::vector<std::vector<int>>& f)
{
    // Only v and c are copied below; n and t only set these flags, and per_vertex_normals needs
    // exactly one normal per vertex.
    normals_given = !n.empty();
    per_vertex_normals = !n.empty() && n.size() == v.size();
    colours_given = !c.empty();
    texcoords_given = !t.empty();

    allocate_vertices(int(std::min<std::size_t>(v.size(), INT_MAX)));
    for (int i = 0; i < vertex_count; ++i) {
        vertices[i].x = v[i].x;
        vertices[i].y = v[i].y;
        vertices[i].z = v[i].z;
        // Vertices beyond the end of c, or all of them when no colours were given, get (1, 1, 1).
        const Vector colour = colours_given && std::size_t(i) < c.size() ? c[i] : Vector(1, 1, 1);
        colours[i].x = colour.x;
        colours[i].y = colour.y;
        colours[i].z = colour.z;
    }
    // Counted first so that allocate_faces sizes exactly. Lists under three indices are skipped
    // and longer ones keep their first three, so {0,1} and {0,1,2,3} give one face 0, 1, 2.
    std::size_t usable = 0;
    for (const auto& list : f)
        usable += list.size() >= 3;
    allocate_faces(int(std::min<std::size_t>(usable, INT_MAX)));
    std::size_t k = 0;
    for (const auto& list : f) {
        if (list.size() < 3 || k >= faces.size())
            continue;
        for (int corner = 0; corner < 3; ++corner)
            faces[k].index[corner] = list[std::size_t(corner)];
        ++k;
    }
    // Faces with an index outside the copied vertices, such as the -1 from a rejected OBJ index,
    // are dropped here.
    link_faces();
}

bool Mesh::save_OBJ(const char* path) const
{
    std::printf("%d, %d\n", vertex_count, face_count);
    if (vertex_count == 0 || face_count == 0)
        return false;
    std::printf("\tMESH: Saving %s...", path);

    TextFileWriter out(path);
    const int nv = usable_vertices(*this);
    for (int i = 0; i < nv; ++i) {
        const Vector& p = vertices[i];
        // y and z are swapped on output: vertex (1, 2, 3) is written as v 1 3 2.
        out.printf("v %.10g %.10g %.10g\n", double(p.x), double(p.z), double(p.y));
    }
    const int nf = usable_faces(*this);
    for (int k = 0; k < nf; ++k) {
        // Indices are made 1-based in long long, so INT_MAX cannot overflow. Each corner is
        // written as vertex/texcoord with the same number and no normal, the shape that load_OBJ's
        // v/t/ pattern reads.
        const long long a = faces[k].index[0] + 1LL, b = faces[k].index[1] + 1LL, c = faces[k].index[2] + 1LL;
        out.printf("f %lld/%lld/ %lld/%lld/ %lld/%lld/\n", a, a, b, b, c, c);
    }
    return out.finish();
}

bool Mesh::save_text(const char* path) const
{
    if (vertex_count == 0 || face_count == 0)
        return false;
    std::printf("\tMESH: Saving %s...", path);

    TextFileWriter out(path);
    const int nv = usable_vertices(*this);
    for (int i = 0; i < nv; ++i) {
        const Vector& p = vertices[i];
        // The attribute lists may be shorter than the vertices; missing entries print as default
        // Vectors.
        const Vector t = at_or_default(texcoords, i), n = at_or_default(normals, i), c = at_or_default(colours, i);
        out.printf("v %g %g %g\n", double(p.x), double(p.y), double(p.z));
        out.printf("t %g %g\n", double(t.x), double(t.y));
        out.printf("n %g %g %g\n", double(n.x), double(n.y), double(n.z));
        out.printf("c %g %g %g\n", double(c.x), double(c.y), double(c.z));
    }
    const int nf = usable_faces(*this);
    for (int k = 0; k < nf; ++k)
        out.printf("f %d %d %d\n", faces[k].index[0], faces[k].index[1], faces[k].index[2]);
    return out.finish();
}

bool Mesh::save_nodes_triangles(const char* path) const
{
    if (vertex_count == 0 || face_count == 0)
        return false;
    std::printf("%d\n%d\n\tMESH: Saving %s...", vertex_count, face_count, path);

    TextFileWriter out(path);
    const int nv = usable_vertices(*this);
    out.printf("Nodes:  %d\n", vertex_count);
    for (int i = 0; i < nv; ++i)
        out.printf("%d %g %g\n", i + 1, double(vertices[i].x), double(vertices[i].y));
    const int nf = usable_faces(*this);
    out.printf("Triangles:  %d \n", face_count);
    for (int k = 0; k < nf; ++k)
        out.printf("%lld %lld %lld\n", faces[k].index[0] + 1LL, faces[k].index[1] + 1LL, faces[k].index[2] + 1LL);
    return out.finish();
}

bool Mesh::load_OBJ(const char* path)
{
    std::FILE* file = open_for_reading(path, "ERROR: Opening File: ");
    std::vector<Vector> v;
    std::vector<std::vector<int>> f;
    char line[80];
    // fgets reads at most 79 characters at a time, so a longer line arrives in pieces, and a piece
    // beginning with v or f is parsed as a line of its own.
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == 'v') {
            float x, y, z;
            // Lines such as vt or vn fail this pattern and are skipped.
            if (std::sscanf(line, "v %f %f %f", &x, &y, &z) == 3)
                v.emplace_back(x, y, z);
        } else if (line[0] == 'f') {
            long long n[9];
            int a = -1, b = -1, c = -1;
            // Patterns are tried in turn: plain, v/t/n, v//n or v/t/, then v//. Only the first
            // three corners are read, and %lli also takes hex and leading-zero octal, so 010 reads
            // as 8.
            if (std::sscanf(line, "f %lli %lli %lli", &n[0], &n[1], &n[2]) == 3) {
                a = zero_based(n[0]); b = zero_based(n[1]); c = zero_based(n[2]);
            } else if (std::sscanf(line, "f %lli/%lli/%lli %lli/%lli/%lli %lli/%lli/%lli", &n[0], &n[1], &n[2],
                                   &n[3], &n[4], &n[5], &n[6], &n[7], &n[8]) == 9) {
                a = zero_based(n[0]); b = zero_based(n[3]); c = zero_based(n[6]);
            } else if (std::sscanf(line, "f %lli//%lli %lli//%lli %lli//%lli", &n[0], &n[1], &n[2], &n[3], &n[4],
                                   &n[5]) == 6
                       || std::sscanf(line, "f %lli/%lli/ %lli/%lli/ %lli/%lli/", &n[0], &n[1], &n[2], &n[3],
                                      &n[4], &n[5]) == 6) {
                a = zero_based(n[0]); b = zero_based(n[2]); c = zero_based(n[4]);
            } else if (std::sscanf(line, "f %lli// %lli// %lli//", &n[0], &n[1], &n[2]) == 3) {
                a = zero_based(n[0]); b = zero_based(n[1]); c = zero_based(n[2]);
            } else {
                continue;
            }
            f.push_back({a, b, c});
        }
    }
    std::fclose(file);
    // OBJ gives only positions and faces, so the normals, colours and texcoords flags all become
    // false; the result is always true.
    build(v, {}, {}, {}, f);
    return true;
}

bool Mesh::load_text(const char* path)
{
    std::FILE* file = open_for_reading(path, "ERROR Opening File: ");
    std::vector<Vector> v, n, c, t;
    std::vector<std::vector<int>> f;
    char line[80];
    bool ok = true;
    // A line with a known tag that fails to parse stops reading and returns false before build,
    // leaving the mesh as it was; unknown tags are ignored.
    while (ok && std::fgets(line, sizeof line, file)) {
        float x, y, z;
        switch (line[0]) {
        case 'v':
            ok = std::sscanf(line, "v %f %f %f", &x, &y, &z) == 3;
            if (ok) v.emplace_back(x, y, z);
            break;
        case 'n':
            ok = std::sscanf(line, "n %f %f %f", &x, &y, &z) == 3;
            if (ok) n.emplace_back(x, y, z);
            break;
        case 'c':
            ok = std::sscanf(line, "c %f %f %f", &x, &y, &z) == 3;
            if (ok) c.emplace_back(x, y, z);
            break;
        case 't':
            ok = std::sscanf(line, "t %f %f", &x, &y) == 2;
            if (ok) t.emplace_back(x, y, 0.0f);
            break;
        case 'f': {
            long long i[10];
            // Up to ten indices are read, but only the first three make the face; fewer than three
            // fails the load.
            ok = std::sscanf(line, "f %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &i[0], &i[1], &i[2],
                             &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9]) >= 3;
            if (ok) f.push_back({as_index(i[0]), as_index(i[1]), as_index(i[2])});
            break;
        }
        default:
            break;
        }
    }
    std::fclose(file);
    if (!ok)
        return false;
    build(v, n, c, t, f);
    return true;
}

// count is never read: steps are taken as ints until a 0, so every call must end its list with 0,
// and unknown steps are skipped.
void Mesh::process(int count, ...)
{
    va_list steps;
    va_start(steps, count);
    for (int step = va_arg(steps, int); step != 0; step = va_arg(steps, int)) {
        switch (step) {
        case MESH_CENTRE:
            std::printf("MESH_CENTRE\n");
            centre();
            break;
        case MESH_VERTEX_NORMALS:
            per_vertex_normals = true;
            std::printf("MESH_VERTEX_NORMALS\n");
            compute_normals();
            break;
        case MESH_FACE_NORMALS:
            // Both normal steps run compute_normals, which also sets per_vertex_normals; this step
            // sets face_normals as well.
            face_normals = true;
            std::printf("MESH_FACE_NORMALS\n");
            compute_normals();
            break;
        case MESH_TEXCOORDS:
            std::printf("MESH_TEXCOORDS\n");
            planar_texcoords();
            break;
        default:
            break;
        }
    }
    va_end(steps);
}

void Mesh::centre()
{
    const int n = usable_vertices(*this);
    if (n == 0)
        return;
    Vector lo = vertices[0], hi = vertices[0];
    for (int i = 1; i < n; ++i)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], vertices[i][a]);
            hi[a] = std::max(hi[a], vertices[i][a]);
        }
    // Moves the bounding-box centre to the origin on each axis: x in [2, 6] shifts by 4 to [-2,
    // 2].
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            vertices[i][a] -= (lo[a] + hi[a]) / 2;
}

void Mesh::compute_normals()
{
    per_vertex_normals = true;
    // A mesh filled directly (by the iso-surface builder) has no face
    // references yet.
    if (face_refs.size() != faces.size() || std::size_t(std::max(face_count, 0)) != faces.size())
        link_faces();
    if (normals.size() < vertices.size())
        normals.resize(vertices.size());
    // normals are not cleared first, so earlier values take part; each vertex normal is
    // renormalised after every face adds its unnormalised face normal.
    for (int k = 0; k < face_count; ++k) {
        Face* face = face_refs[k];
        face->compute_normal();
        for (int c = 0; c < 3; ++c) {
            Vector& n = normals[std::size_t(face->index[c])];
            n += face->normal;
            n.normalize();
        }
    }
}

void Mesh::planar_texcoords()
{
    const int n = usable_vertices(*this);
    texcoords.assign(std::size_t(std::max(vertex_count, 0)), Vector());
    if (n == 0)
        return;
    float min_x = vertices[0].x, max_x = min_x, min_y = vertices[0].y, max_y = min_y;
    for (int i = 1; i < n; ++i) {
        min_x = std::min(min_x, vertices[i].x);
        max_x = std::max(max_x, vertices[i].x);
        min_y = std::min(min_y, vertices[i].y);
        max_y = std::max(max_y, vertices[i].y);
    }
    // A flat extent maps to 0 instead of dividing by zero.
    const float sx = max_x > min_x ? 2 / (max_x - min_x) : 0.0f;
    const float sy = max_y > min_y ? 2 / (max_y - min_y) : 0.0f;
    for (int i = 0; i < n; ++i) {
        // Maps each axis into 0..2: x in [-1, 3] gives sx 0.5, so x = 1 maps to 1.
        texcoords[i].x = (vertices[i].x - min_x) * sx;
        texcoords[i].y = (vertices[i].y - min_y) * sy;
    }
}

void Mesh::fit_to_size(float size)
{
    const int n = usable_vertices(*this);
    if (n == 0)
        return;
    float m = std::max({vertices[0].x, vertices[0].y, vertices[0].z});
    for (int i = 1; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            m = std::max(m, std::fabs(vertices[i][a]));
    if (m == 0.0f)
        return;
    // The factor is negative, so coordinates also change sign: a single vertex (4, -2, 1) with
    // size 2 gives m 4, factor -0.5 and (-2, 1, -0.5).
    const float factor = -(size / m);
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            vertices[i][a] *= factor;
}
