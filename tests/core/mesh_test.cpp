/*
 * Tests Mesh copying, building, file input and output, processing steps, and VolIO's OBJ export.
 * `quad` builds a small two-triangle mesh through `build`, and `read_all` and `write_all` wrap
 * QFile for checking file contents. `expect_linked` holds the invariant the copying tests depend
 * on. Each entry of `face_refs` must point at the matching face, and each face's vertex pointers
 * must point into the same mesh's `vertices` at the face's stored indices. Files are written under
 * a QTemporaryDir, which removes them when it goes out of scope.
 */
#include <cmath>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Mesh.h"
#include "Volume.h"
#include "VolIO.h"

namespace {

// Two triangles over four vertices, built through the public builder.
Mesh quad()
{
    Mesh m;
    // The x value 0.1f makes float formatting visible in the saved files. OBJ prints it as
    // 0.1000000015, while the text and node files print 0.1.
    m.build({Vector(1, 2, 3), Vector(0.1f, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0)}, {}, {}, {},
            {{0, 1, 2}, {1, 3, 2}});
    return m;
}

QByteArray read_all(const QString& path)
{
    QFile f(path);
    // An unopenable file yields an empty array, so comparisons against it fail rather than crash.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_all(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

void expect_linked(const Mesh& m)
{
    // The ASSERTs end the helper early, so the indexing below never runs past the face list.
    ASSERT_EQ(m.faces.size(), std::size_t(m.face_count));
    ASSERT_EQ(m.face_refs.size(), std::size_t(m.face_count));
    for (int k = 0; k < m.face_count; ++k) {
        EXPECT_EQ(m.face_refs[k], &m.faces[k]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.faces[k].vertex[c], &m.vertices[std::size_t(m.faces[k].index[c])]);
    }
}

} // namespace

TEST(MeshCopy, AssignmentRebuildsReferencesIntoItsOwnLists)
{
    Mesh a = quad();
    a.texcoords[0] = Vector(0.5f, 0.5f);
    a.compute_normals();
    a.colours[3] = Vector(0.2f, 0.3f, 0.4f, 0.5f);

    Mesh b;
    b = a;
    // Overwriting `a` after the copy shows that `b` holds its own data and its pointers do not
    // lead into `a`.
    a.vertices.assign(4, Vector(9, 9, 9));
    expect_linked(b);
    EXPECT_TRUE(b.vertices[0] == Vector(1, 2, 3));
    EXPECT_TRUE(*b.faces[1].vertex[1] == Vector(1, 1, 0));
    EXPECT_TRUE(b.colours[3] == Vector(0.2f, 0.3f, 0.4f) && b.colours[3].w == 0.5f);
    EXPECT_TRUE(b.normals[0] == a.normals[0]);
    EXPECT_TRUE(b.texcoords[0] == Vector());           // not carried over
    EXPECT_TRUE(b.faces[0].normal == Vector(0, 0, 0)); // not carried over
    EXPECT_EQ(b.faces[0].normal.w, 0.0f);

    // Copies in a growing list stay linked to their own vertices.
    std::vector<Mesh> list;
    // `push_back` reallocates the vector as it grows. Each stored copy must still point into its
    // own vertices, not into a moved-from or freed one.
    for (int i = 0; i < 5; ++i)
        list.push_back(b);
    for (const Mesh& m : list)
        expect_linked(m);

    b = b;   // self-assignment keeps the mesh
    EXPECT_EQ(b.vertex_count, 4);
    EXPECT_EQ(b.face_count, 2);
    expect_linked(b);
}

TEST(MeshCopy, FacesNamingMissingVerticesAreDropped)
{
    struct Case {
        const char* name;
        int bad_index;
    } cases[] = {{"negative", -1}, {"one past the end", 4}, {"far out", 1 << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh built;
        built.build({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)}, {}, {}, {},
                    {{0, 1, 2}, {0, c.bad_index, 3}, {1}, {1, 2, 3}});
        EXPECT_EQ(built.face_count, 2);
        EXPECT_EQ(built.faces[1].index[0], 1);
        expect_linked(built);

        // A mesh filled directly, as the iso-surface builder does.
        Mesh raw;
        raw.vertices = built.vertices;
        raw.normals = built.normals;
        raw.colours = built.colours;
        raw.vertex_count = 4;
        raw.faces.resize(2);
        raw.faces[0].index[0] = 0; raw.faces[0].index[1] = 1; raw.faces[0].index[2] = 2;
        raw.faces[1].index[0] = 0; raw.faces[1].index[1] = c.bad_index; raw.faces[1].index[2] = 2;
        raw.face_count = 2;
        // The copy constructor also removes the face with the bad index, leaving one face.
        Mesh copy(raw);
        EXPECT_EQ(copy.face_count, 1);
        expect_linked(copy);
    }
}

TEST(MeshObj, LinesFollowTheFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quad.obj");
    ASSERT_TRUE(quad().save_OBJ(QFile::encodeName(path).constData()));
    // Each vertex is written as x, z, y, so (1, 2, 3) becomes "v 1 3 2". Values get ten
    // significant digits. Faces are 1-based, repeat the index in the texture slot and leave the
    // normal slot empty.
    EXPECT_EQ(read_all(path).toStdString(),
              "v 1 3 2\n"
              "v 0.1000000015 0 0\n"
              "v 0 0 1\n"
              "v 1 0 1\n"
              "f 1/1/ 2/2/ 3/3/\n"
              "f 2/2/ 4/4/ 3/3/\n");
}

TEST(MeshObj, FailuresAreReportedAndLeaveExistingFilesWhole)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("kept.obj");
    ASSERT_TRUE(write_all(existing, "old\n"));

    Mesh no_faces;
    no_faces.build({Vector(1, 2, 3)}, {}, {}, {}, {});
    // A mesh without faces is refused. The existing file keeps its bytes, and the new name below
    // is never created.
    EXPECT_FALSE(no_faces.save_OBJ(QFile::encodeName(existing).constData()));
    EXPECT_EQ(read_all(existing), QByteArray("old\n"));
    EXPECT_FALSE(no_faces.save_OBJ(QFile::encodeName(dir.filePath("new.obj")).constData()));
    EXPECT_FALSE(QFile::exists(dir.filePath("new.obj")));

    // A missing parent directory makes the save fail.
    EXPECT_FALSE(quad().save_OBJ(QFile::encodeName(dir.filePath("missing/dir/quad.obj")).constData()));
    // A directory in the way cannot be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.obj"));
    EXPECT_FALSE(quad().save_OBJ(QFile::encodeName(dir.filePath("taken.obj")).constData()));
    // The text writer and the node writer fail on the directory just as the OBJ writer does.
    EXPECT_FALSE(quad().save_text(QFile::encodeName(dir.filePath("taken.obj")).constData()));
    EXPECT_FALSE(quad().save_nodes_triangles(QFile::encodeName(dir.filePath("taken.obj")).constData()));
}

TEST(MeshObj, ReaderAcceptsEveryFaceForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("forms.obj");
    // The face lines read as follows. "1 2 3" gives 0 1 2. The three slash forms keep only the
    // vertex index, and "4// 3// 1//" keeps its order as 3 2 0. The four-index line keeps its
    // first three. Index 0, the 20-digit index and letters each drop their face.
    ASSERT_TRUE(write_all(path,
                          "# comment\n"
                          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                          "vt 0.5 0.5\nvn 0 0 1\n"
                          "f 1 2 3\n"
                          "f 1/1/1 2/2/2 4/4/4\n"
                          "f 1//1 3//3 4//4\n"
                          "f 2/2/ 3/3/ 4/4/\n"
                          "f 4// 3// 1//\n"
                          "f 1 2 3 4\n"
                          "f 0 1 2\n"                     // 1-based: 0 names no vertex
                          "f 1 2 99999999999999999999\n"  // out of range
                          "f a b c\n"));
    Mesh m;
    ASSERT_TRUE(m.load_OBJ(QFile::encodeName(path).constData()));
    EXPECT_EQ(m.vertex_count, 4);
    const std::vector<std::vector<int>> expected = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}, {3, 2, 0}, {0, 1, 2}};
    ASSERT_EQ(m.face_count, int(expected.size()));
    for (int k = 0; k < m.face_count; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.faces[k].index[c], expected[k][c]) << k;
    expect_linked(m);
    // A colour not given in the file reads back as white.
    EXPECT_TRUE(m.colours[0] == Vector(1, 1, 1));
}

TEST(MeshObj, ReadingBackGivesTheFacesAndExchangedVertices)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("round.obj"));
    const Mesh original = quad();
    ASSERT_TRUE(original.save_OBJ(path.constData()));
    Mesh back;
    ASSERT_TRUE(back.load_OBJ(path.constData()));
    ASSERT_EQ(back.vertex_count, original.vertex_count);
    ASSERT_EQ(back.face_count, original.face_count);
    for (int i = 0; i < back.vertex_count; ++i) {
        EXPECT_FLOAT_EQ(back.vertices[i].x, original.vertices[i].x);
        // `load_OBJ` keeps values in file order, so the y/z exchange made by `save_OBJ` is not
        // undone.
        EXPECT_FLOAT_EQ(back.vertices[i].y, original.vertices[i].z);
        EXPECT_FLOAT_EQ(back.vertices[i].z, original.vertices[i].y);
    }
    for (int k = 0; k < back.face_count; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back.faces[k].index[c], original.faces[k].index[c]);
}

TEST(MeshObjDeathTest, MissingFileEndsTheProgram)
{
    Mesh m;
    // Both loaders end the process with code 1 when the file cannot be opened. Their messages
    // differ: only the OBJ one has a colon after "ERROR".
    EXPECT_EXIT(m.load_OBJ("/nonexistent/surface.obj"), testing::ExitedWithCode(1), "ERROR: Opening File: ");
    EXPECT_EXIT(m.load_text("/nonexistent/surface.txt"), testing::ExitedWithCode(1), "ERROR Opening File: ");
}

TEST(MeshText, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("mesh.txt"));
    Mesh a = quad();
    a.colours[1] = Vector(0.25f, 0.5f, 0.75f);
    ASSERT_TRUE(a.save_text(path.constData()));
    // Each vertex is written as four lines (position, texture coordinate, normal, colour). A built
    // vertex with no other data gets a zero texture coordinate, a zero normal and a white colour.
    EXPECT_TRUE(read_all(dir.filePath("mesh.txt")).startsWith("v 1 2 3\nt 0 0\nn 0 0 0\nc 1 1 1\nv 0.1 0 0\n"));
    Mesh b;
    ASSERT_TRUE(b.load_text(path.constData()));
    ASSERT_EQ(b.vertex_count, 4);
    ASSERT_EQ(b.face_count, 2);
    EXPECT_TRUE(b.vertices[0] == Vector(1, 2, 3));
    EXPECT_TRUE(b.colours[1] == Vector(0.25f, 0.5f, 0.75f));
    // The second quad face {1, 3, 2} reads back 0-based.
    EXPECT_EQ(b.faces[1].index[1], 3);

    // A line that does not read its numbers fails and changes nothing.
    const QString bad = dir.filePath("bad.txt");
    ASSERT_TRUE(write_all(bad, "v 1 2 3\nv 4 x 6\n"));
    EXPECT_FALSE(b.load_text(QFile::encodeName(bad).constData()));
    // The count and first vertex are still those of the earlier successful load.
    EXPECT_EQ(b.vertex_count, 4);
    EXPECT_TRUE(b.vertices[0] == Vector(1, 2, 3));
}

TEST(MeshText, NodesAndTriangles)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("nodes.txt"));
    ASSERT_TRUE(quad().save_nodes_triangles(path.constData()));
    // Nodes are numbered from 1 and written with only x and y, so z is lost. The triangle header
    // ends with a space, and the corners are 1-based.
    EXPECT_EQ(read_all(dir.filePath("nodes.txt")).toStdString(),
              "Nodes:  4\n1 1 2\n2 0.1 0\n3 0 1\n4 1 1\nTriangles:  2 \n1 2 3\n2 4 3\n");
}

TEST(MeshProcessing, StepsAndGeometryHelpers)
{
    Mesh m = quad();
    // With these arguments the vertices stay as they were.
    m.process(1, 0);
    EXPECT_TRUE(m.vertices[0] == Vector(1, 2, 3));
    m.process(0, MESH_CENTRE, 0);
    // Bounding box x 0..1, y 0..2, z 0..3: centre (0.5, 1, 1.5).
    EXPECT_TRUE(m.vertices[0] == Vector(0.5f, 1, 1.5f));
    // Vertex 2 was (0, 1, 0), so subtracting (0.5, 1, 1.5) gives (-0.5, 0, -1.5).
    EXPECT_TRUE(m.vertices[2] == Vector(-0.5f, 0, -1.5f));

    m.process(0, MESH_TEXCOORDS, 0);
    EXPECT_FLOAT_EQ(m.texcoords[0].x, 2.0f);
    EXPECT_FLOAT_EQ(m.texcoords[0].y, 2.0f);
    EXPECT_FLOAT_EQ(m.texcoords[2].x, 0.0f);

    // Face normals of a flat square, accumulated into unit vertex normals.
    Mesh flat;
    flat.build({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)}, {}, {}, {},
               {{0, 1, 2}, {0, 2, 3}});
    // Both faces lie in the plane z = 0, so every accumulated normal is along ±z with length 1.
    flat.process(0, MESH_VERTEX_NORMALS, 0);
    for (const Vector& n : flat.normals) {
        EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-6);
        EXPECT_NEAR(n.x, 0.0, 1e-6);
    }

    const Face& f = flat.faces[0];
    const Vector p(0.75f, 0.25f, 0);
    float u = 0, v = 0;
    // `barycentric` gives `u` and `v` for `p`, and `point_at` must rebuild `p` from them.
    f.barycentric(&p, &u, &v);
    Vector back;
    f.point_at(&u, &v, &back);
    EXPECT_NEAR(back.x, p.x, 1e-6);
    EXPECT_NEAR(back.y, p.y, 1e-6);

    flat.fit_to_size(2.0f);
    // After fitting to size 2, corner (1, 1, 0) of the square lands at (-2, -2, 0).
    EXPECT_TRUE(flat.vertices[2] == Vector(-2, -2, 0));
}

TEST(MeshVolIO, SaveObjWritesTheFirstSurface)
{
    QTemporaryDir dir;
    Volume volume;
    volume.texwidth = volume.texheight = volume.texdepth = 2;
    // A 2×2×2 zeroed volume gives the exporter voxels to find.
    ASSERT_TRUE(volume.allocate_zeroed());
    std::vector<Mesh> meshes;
    VolIO io;
    io.volume = &volume;
    io.meshes = &meshes;

    // With no mesh nothing is written, even though ".obj" is appended to the given name.
    EXPECT_FALSE(io.save_OBJ(dir.filePath("none")));   // no surface
    EXPECT_FALSE(QFile::exists(dir.filePath("none.obj")));

    meshes.push_back(quad());
    ASSERT_TRUE(io.save_OBJ(dir.filePath("surface")));
    EXPECT_TRUE(read_all(dir.filePath("surface.obj")).startsWith("v 1 3 2\n"));
    // A name that already ends in ".obj" is used as it is.
    ASSERT_TRUE(io.save_OBJ(dir.filePath("kept.obj")));
    EXPECT_TRUE(QFile::exists(dir.filePath("kept.obj")));
    EXPECT_FALSE(QFile::exists(dir.filePath("kept.obj.obj")));

    Volume never_loaded;   // no voxels
    io.volume = &never_loaded;
    // A volume without voxels makes the export fail even though a mesh is present.
    EXPECT_FALSE(io.save_OBJ(dir.filePath("empty")));
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.obj")));
}
