#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "IsoSurface.h"
#include "LiteralIsoSurface.h"
#include "Mesh.h"
#include "TestVolume.h"
#include "ThreadCount.h"

namespace {

// A grey volume (R = G = B = A = f(x, y, z)) of the given grid.
Volume grey_volume(int w, int h, int d, const std::function<double(int, int, int)>& f)
{
    Volume v = make_volume(w, h, d);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double value = std::floor(std::min(255.0, std::max(0.0, f(x, y, z))) + 0.5);
                unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
                p[0] = p[1] = p[2] = p[3] = static_cast<unsigned char>(value);
            }
    return v;
}

// With n cells over a side of n + 3 voxels, lattice point i samples voxel i
// exactly, so voxel coordinates are cell coordinates times n.
constexpr int kCells = 40;
constexpr int kSide = kCells + 3;

// A smooth bright blob: 128 on the surface, rising 24 a voxel inwards.
double blob(double signed_distance_inside) { return 128.0 + 24.0 * signed_distance_inside; }

std::vector<int> extract(IsoSurface& iso, Volume& v, int n, float level)
{
    iso.volume = &v;
    iso.cells = n;
    iso.cell_size = 1.0f / float(n);
    iso.iso = level;
    std::vector<int> list;
    EXPECT_TRUE(iso.extract(&list));
    iso.volume = nullptr;
    return list;
}

struct Topology {
    int vertices = 0, edges = 0, faces = 0;
    int edges_not_in_two_faces = 0;
    int repeated_directed_edges = 0;
    int euler() const { return vertices - edges + faces; }
};

Topology topology(const Mesh& m)
{
    Topology t;
    std::map<std::pair<int, int>, int> undirected;
    std::set<std::pair<int, int>> directed;
    std::set<int> used;
    for (int k = 0; k < m.face_count; ++k) {
        const int* i = m.faces[k].index;
        for (int c = 0; c < 3; ++c) {
            const int a = i[c], b = i[(c + 1) % 3];
            used.insert(a);
            ++undirected[{std::min(a, b), std::max(a, b)}];
            if (!directed.insert({a, b}).second)
                ++t.repeated_directed_edges;
        }
    }
    for (const auto& e : undirected)
        if (e.second != 2)
            ++t.edges_not_in_two_faces;
    t.vertices = int(used.size());
    t.edges = int(undirected.size());
    t.faces = m.face_count;
    return t;
}

// Area and signed enclosed volume in voxel units (cell units times n).
std::pair<double, double> area_and_volume(const Mesh& m, double scale)
{
    double area = 0, volume = 0;
    for (int k = 0; k < m.face_count; ++k) {
        double p[3][3];
        for (int c = 0; c < 3; ++c) {
            const Vector& v = m.vertices[std::size_t(m.faces[k].index[c])];
            p[c][0] = v.x * scale; p[c][1] = v.y * scale; p[c][2] = v.z * scale;
        }
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        volume += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1])
                   - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0])
                   + p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) / 6.0;
    }
    return {area, volume};
}

double distance(double x, double y, double z, double cx, double cy, double cz)
{
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz));
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
        words.push_back(line.substr(start, space - start));
    words.push_back(line.substr(start));
    return words;
}

int significant_digits(std::string number)
{
    number = number.substr(0, number.find_first_of("eE"));
    number.erase(std::remove_if(number.begin(), number.end(), [](char c) { return !std::isdigit(c); }),
                 number.end());
    const std::size_t first = number.find_first_not_of('0');
    return first == std::string::npos ? 1 : int(number.size() - first);
}

} // namespace

TEST(IsoSurfaceTopology, SmoothShapesGiveClosedOrientedSurfaces)
{
    const double c = kSide / 2.0;
    struct Case {
        const char* name;
        std::function<double(int, int, int)> f;
        int euler;
    } cases[] = {
        {"sphere", [c](int x, int y, int z) { return blob(14.0 - distance(x, y, z, c, c, c)); }, 2},
        {"two spheres",
         [c](int x, int y, int z) {
             return blob(std::max(8.0 - distance(x, y, z, 11, c, c), 8.0 - distance(x, y, z, 31, c, c)));
         },
         4},
        {"torus",
         [c](int x, int y, int z) {
             const double ring = std::sqrt((x - c) * (x - c) + (z - c) * (z - c)) - 12.0;
             return blob(5.0 - std::sqrt(ring * ring + (y - c) * (y - c)));
         },
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Volume v = grey_volume(kSide, kSide, kSide, k.f);
        IsoSurface iso;
        extract(iso, v, kCells, 128);
        const Topology t = topology(iso.mesh);
        EXPECT_GT(t.faces, 100);
        EXPECT_EQ(t.vertices, iso.mesh.vertex_count);
        EXPECT_EQ(t.edges_not_in_two_faces, 0);
        EXPECT_EQ(t.repeated_directed_edges, 0);
        EXPECT_EQ(t.euler(), k.euler);
    }
}

TEST(IsoSurfaceGeometry, SphereAreaAndVolumeMatchAnalyticValues)
{
    const double r = 15.0, c = kSide / 2.0;
    Volume v = grey_volume(kSide, kSide, kSide, [&](int x, int y, int z) { return blob(r - distance(x, y, z, c, c, c)); });
    IsoSurface iso;
    extract(iso, v, kCells, 128);
    const auto [area, volume] = area_and_volume(iso.mesh, kCells);
    const double pi = std::acos(-1.0);
    EXPECT_NEAR(area, 4 * pi * r * r, 0.02 * 4 * pi * r * r);
    EXPECT_NEAR(std::fabs(volume), 4.0 / 3.0 * pi * r * r * r, 0.02 * 4.0 / 3.0 * pi * r * r * r);
}

// Every table case on its own: the triangles of one cell are consistently
// wound, facing away from the corners at or below the iso value.
TEST(IsoSurfaceTables, EveryCaseIsConsistentlyWound)
{
    static const int offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    int facing_low = 0, facing_high = 0;
    for (int cube = 1; cube < 255; ++cube) {
        // Cell (0, 0, 0) of n = 2 over 5 voxels samples voxels 0 and 1.
        Volume v = grey_volume(5, 5, 5, [&](int x, int y, int z) {
            const int a = std::min(x, 1), b = std::min(z, 1), cc = std::min(y, 1);
            for (int q = 0; q < 8; ++q)
                if (offset[q][0] == a && offset[q][1] == b && offset[q][2] == cc)
                    return (cube >> q) & 1 ? 0.0 : 200.0;
            return 0.0;
        });
        IsoSurface iso;
        iso.volume = &v;
        iso.cells = 2;
        iso.cell_size = 0.5f;
        iso.iso = 100;
        std::vector<int> list;
        iso.polygonise_cell(0, 0, 0, 0.5f, &list);
        ASSERT_EQ(list.size(), 1u) << cube;
        ASSERT_GT(iso.mesh.faces.size(), 0u) << cube;
        std::set<std::pair<int, int>> directed;
        for (const Face& f : iso.mesh.faces) {
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(directed.insert({f.index[c], f.index[(c + 1) % 3]}).second) << "case " << cube;
            // Winding normal against the trilinear gradient of the corner
            // states (1 inside) at the triangle's centre.
            Vector p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = iso.mesh.vertices[std::size_t(f.index[c])] * 2.0f;   // cell units
            const Vector n = (p[1] - p[0]).crossed(p[2] - p[0]);
            const Vector m = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
            double g[3] = {0, 0, 0};
            for (int q = 0; q < 8; ++q) {
                const double s = (cube >> q) & 1;
                const double w[3] = {offset[q][0] ? m.x : 1 - m.x, offset[q][1] ? m.y : 1 - m.y,
                                     offset[q][2] ? m.z : 1 - m.z};
                g[0] += s * (offset[q][0] ? 1 : -1) * w[1] * w[2];
                g[1] += s * (offset[q][1] ? 1 : -1) * w[0] * w[2];
                g[2] += s * (offset[q][2] ? 1 : -1) * w[0] * w[1];
            }
            const double dot = n.x * g[0] + n.y * g[1] + n.z * g[2];
            (dot > 0 ? facing_low : facing_high)++;
        }
    }
    // All triangles of all cases face the same way.
    EXPECT_TRUE(facing_low == 0 || facing_high == 0) << facing_low << " vs " << facing_high;
}

namespace {

// The mesh is usable at once: each face points into its vertex list and
// face_refs lists the faces in order.
void expect_linked(const Mesh& mesh)
{
    ASSERT_EQ(mesh.face_refs.size(), mesh.faces.size());
    ASSERT_EQ(mesh.face_count, int(mesh.faces.size()));
    long wrong = 0;
    for (std::size_t k = 0; k < mesh.faces.size(); ++k) {
        wrong += mesh.face_refs[k] != &mesh.faces[k];
        for (int c = 0; c < 3; ++c)
            wrong += mesh.faces[k].vertex[c] != &mesh.vertices[std::size_t(mesh.faces[k].index[c])];
    }
    EXPECT_EQ(wrong, 0);
}

// The same bits: crossed cells, vertices (with their numbers in w),
// normals, colours, counts and faces.
void expect_same_surface(const Mesh& expected, const std::vector<int>& expected_list, const Mesh& got,
                         const std::vector<int>& got_list)
{
    EXPECT_EQ(expected_list, got_list);
    EXPECT_EQ(expected.vertex_count, got.vertex_count);
    EXPECT_EQ(expected.face_count, got.face_count);
    const auto same = [](const std::vector<Vector>& a, const std::vector<Vector>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i].x, &b[i].x, 4 * sizeof(float)) != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(same(expected.vertices, got.vertices));
    EXPECT_TRUE(same(expected.normals, got.normals));
    EXPECT_TRUE(same(expected.colours, got.colours));
    ASSERT_EQ(expected.faces.size(), got.faces.size());
    long wrong = 0;
    for (std::size_t k = 0; k < got.faces.size(); ++k)
        wrong += !std::equal(got.faces[k].index, got.faces[k].index + 3, expected.faces[k].index);
    EXPECT_EQ(wrong, 0);
}

// The literal march of v (see LiteralIsoSurface.h).
LiteralIsoSurface literal_march(const Volume& v, int n, float level)
{
    LiteralIsoSurface literal;
    literal.volume = &v;
    literal.cells = n;
    literal.cell_size = 1.0f / float(n);
    literal.iso = level;
    literal.extract();
    return literal;
}

// Expects the extraction (iso, list) of v to be the literal march's, bit for
// bit, with its faces pointing into its vertices; and polygonise_cell, called
// for every cell in sweep order, to give the same. Returns the literal march.
LiteralIsoSurface expect_as_literal_march(Volume& v, int n, float level, const IsoSurface& iso,
                                          const std::vector<int>& list)
{
    LiteralIsoSurface literal = literal_march(v, n, level);
    expect_same_surface(literal.mesh, literal.list, iso.mesh, list);
    expect_linked(iso.mesh);

    const float hs = 1.0f / float(n);
    IsoSurface by_cell;
    by_cell.volume = &v;
    by_cell.cells = n;
    by_cell.cell_size = hs;
    by_cell.iso = level;
    std::vector<int> by_cell_list;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                by_cell.polygonise_cell(float(i) * hs, float(j) * hs, float(k) * hs, hs, &by_cell_list);
    by_cell.mesh.vertex_count = int(by_cell.mesh.vertices.size());
    by_cell.mesh.face_count = int(by_cell.mesh.faces.size());
    expect_same_surface(literal.mesh, literal.list, by_cell.mesh, by_cell_list);
    return literal;
}

} // namespace

// Extractions one after another on one thread, as a user moving the level
// makes them: each must march at its own level and on its own volume, not
// at those of the extraction before, whose lattice may be kept.
TEST(IsoSurfaceExtraction, EachOfSeveralInTurnMarchesItsOwnLevelAndVolume)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    Volume first = grey_volume(18, 15, 11, [&](int, int, int) { return byte(random) * 0.5 + 40; });
    Volume second = grey_volume(18, 15, 11, [&](int, int, int) { return byte(random) * 0.3 + 80; });
    Volume smaller = grey_volume(17, 15, 11, [&](int, int, int) { return byte(random) * 0.5 + 40; });
    const struct {
        Volume* volume;
        int n;
        float level;
    } turns[] = {{&first, 9, 100}, {&first, 9, 140.5f}, {&first, 9, 100}, {&second, 9, 120},
                 {&smaller, 9, 120}, {&first, 8, 120}, {&first, 9, 0}, {&first, 9, 255}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(testing::Message() << turn.volume->texwidth << " " << turn.n << " " << turn.level);
        IsoSurface iso;
        const std::vector<int> list = extract(iso, *turn.volume, turn.n, turn.level);
        expect_as_literal_march(*turn.volume, turn.n, turn.level, iso, list);
    }
}

// The crossed-cell list and the mesh against a straightforward march that
// samples every corner of every cell, on an unevenly sized noisy volume.
TEST(IsoSurfaceExtraction, MatchesIndependentScanAndLiteralMarch)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const int w = 20, h = 24, d = 13;
    Volume v = grey_volume(w, h, d, [&](int, int, int) { return byte(random) * 0.4 + 60; });
    for (int n : {1, 7, 13, 19}) {
        SCOPED_TRACE(n);
        IsoSurface iso;
        const std::vector<int> list = extract(iso, v, n, 110);

        // Independent scan: voxel of each lattice point by the sampling rule.
        auto coord = [n](float p, int side, bool full) {
            const double f = double(n - 1) * double(p) / double(n) * double(full ? side : side - 1);
            return std::max(0, int(f));
        };
        auto mean = [&](int x, int y, int z) {
            const unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
            return (p[0] + p[1] + p[2]) * 0.3333333333333333;
        };
        const float hs = 1.0f / float(n);
        std::vector<int> expected;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const float a = float(i) * hs, b = float(j) * hs, c = float(k) * hs;
                    int below = 0;
                    for (int q = 0; q < 8; ++q) {
                        const float pa = a + hs * float((q == 1 || q == 2 || q == 5 || q == 6) ? 1 : 0);
                        const float pb = b + hs * float((q == 2 || q == 3 || q == 6 || q == 7) ? 1 : 0);
                        const float pc = c + hs * float(q >= 4 ? 1 : 0);
                        below += mean(coord(pa, w, false), coord(pc, h, false), coord(pb, d, false)) <= 110.0;
                    }
                    if (below != 0 && below != 8)
                        expected.push_back(coord(a, w, true) + (coord(c, h, true) + coord(b, d, true) * h) * w);
                }
        EXPECT_EQ(list, expected);

        expect_as_literal_march(v, n, 110, iso, list);
        EXPECT_EQ(iso.mesh.vertex_count, int(iso.mesh.vertices.size()));
        EXPECT_EQ(iso.mesh.face_count, int(iso.mesh.faces.size()));
        EXPECT_EQ(iso.mesh.normals.size(), iso.mesh.vertices.size());
        EXPECT_EQ(iso.mesh.colours.size(), iso.mesh.vertices.size());
        for (const Vector& colour : iso.mesh.colours)
            EXPECT_TRUE(colour == Vector(0.5f, 0.5f, 0.7f) && colour.w == 1.0f);
        // Stored positions are rounded to 5 decimals (Vector::round).
        for (const Vector& p : iso.mesh.vertices) {
            Vector r = p;
            r.round(5);
            EXPECT_TRUE(r == p) << p.x << " " << p.y << " " << p.z;
        }
        // No two vertices share rounded coordinates, and no face repeats.
        std::set<std::tuple<float, float, float>> points;
        for (const Vector& p : iso.mesh.vertices)
            EXPECT_TRUE(points.insert({p.x, p.y, p.z}).second);
        std::set<std::tuple<int, int, int>> faces;
        for (const Face& f : iso.mesh.faces) {
            EXPECT_TRUE(faces.insert({f.index[0], f.index[1], f.index[2]}).second);
            EXPECT_TRUE(f.index[0] != f.index[1] && f.index[1] != f.index[2] && f.index[0] != f.index[2]);
        }
        if (n == 1) {
            EXPECT_TRUE(list.empty());
        }
    }
}

// Cells on either side of an edge interpolate along it in opposite
// directions, which can round the same point apart: at these levels, an edge
// between samples of 0 and 1/3 (a red value of 1) gets a vertex near
// 0.249875 of the volume's side, which one direction rounds down and the
// other up. Each cell's own rounding decides its vertices.
TEST(IsoSurfaceExtraction, EdgesRoundedApartBothWaysMatchLiteralMarch)
{
    const struct {
        int cells;
        float level;
    } cases[] = {{2, 0.166703328f}, {4, 0.166753337f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        std::mt19937 random(unsigned(c.cells));
        std::bernoulli_distribution red(0.5);
        Volume v = grey_volume(9, 9, 9, [](int, int, int) { return 0.0; });
        for (std::size_t i = 0; i < v.voxel_count(); ++i)
            v.voxels[4 * i] = red(random) ? 1 : 0;
        IsoSurface iso;
        const std::vector<int> list = extract(iso, v, c.cells, c.level);
        EXPECT_GT(iso.mesh.face_count, 20);
        expect_as_literal_march(v, c.cells, c.level, iso, list);
    }
}

// Lattices of one to nine cells a side on volumes from one voxel to a few
// a side, fewer voxels than cells included: each runs inside its arrays
// (under the address sanitizer) and agrees with the literal march.
TEST(IsoSurfaceExtraction, SmallLatticesOnSmallVolumesMatchLiteralMarch)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int side : {1, 2, 3, 5, 8})
        for (const int depth : {1, 2, 4, 7}) {
            Volume v = grey_volume(side, side + 1, depth, [&](int, int, int) { return double(byte(random)); });
            for (int n = 1; n <= 9; ++n) {
                SCOPED_TRACE(testing::Message() << side << "x" << side + 1 << "x" << depth << ", " << n << " cells");
                IsoSurface iso;
                const std::vector<int> list = extract(iso, v, n, 127.5f);
                expect_as_literal_march(v, n, 127.5f, iso, list);
            }
        }
}

// Rows of more than 64 cells, x positions that skip voxels or repeat them,
// and rows whose every cell lies inside or outside: the sweep rules cells
// out by whole rows and words, and must keep each crossed one, up to the
// grid's last cell. Corners exactly at the level pull vertices of several
// edges together into one: no face may then repeat or go missing.
TEST(IsoSurfaceExtraction, LongRowsAndCornersAtTheLevelMatchLiteralMarch)
{
    struct Case {
        const char* name;
        int w, h, d, cells;
        bool three_levels;   // voxels only at, just below and just above the level
    } cases[] = {
        {"x positions skip voxels; two words a row, the second partly used", 97, 80, 23, 70, false},
        {"x positions repeat voxels; rows of exactly two words", 31, 128, 17, 128, false},
        {"one word and one bit", 20, 66, 66, 65, false},
        {"corners at, below and above the level", 21, 21, 21, 20, true},
        {"corners at, below and above the level; two words a row", 9, 70, 9, 69, true},
        // float(63) / 107 rounds to 0.58879 and float(62) / 107 + 1 / 107
        // to 0.58878: vertices on that plane round apart in the cells on
        // its two sides.
        {"a lattice plane that the cells on either side round apart", 40, 36, 30, 107, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(unsigned(c.cells));
        std::uniform_int_distribution<int> noise(-6, 6), level(-1, 1);
        // A bright ball reaching the grid's far faces, with noise around the
        // level and a band of voxels exactly at it.
        auto ball = [&](int x, int y, int z) {
            const double r = distance(x / double(c.w), y / double(c.h), z / double(c.d), 0.7, 0.75, 0.7);
            const double value = 128.0 + 400.0 * (0.45 - r);
            return std::abs(value - 128.0) < 3 ? 128.0 : value + noise(random);
        };
        Volume v = grey_volume(c.w, c.h, c.d, [&](int x, int y, int z) {
            return c.three_levels ? 128.0 + 20.0 * level(random) : ball(x, y, z);
        });
        IsoSurface iso;
        const std::vector<int> list = extract(iso, v, c.cells, 128);
        EXPECT_GT(iso.mesh.face_count, 200);
        expect_as_literal_march(v, c.cells, 128, iso, list);
        std::set<std::tuple<int, int, int>> faces;
        for (const Face& f : iso.mesh.faces)
            EXPECT_TRUE(faces.insert({f.index[0], f.index[1], f.index[2]}).second);
    }
}

namespace {

// A random volume of w x h x d whose R + G + B is exactly three times
// `level` at about `at_level` of the voxels (grey or not), and else near
// it or anywhere.
Volume volume_at_level(std::mt19937& random, int w, int h, int d, int level, double at_level)
{
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_int_distribution<int> near(-2, 2), any(0, 255);
    Volume v = make_volume(w, h, d);
    for (std::size_t i = 0; i < v.voxel_count(); ++i) {
        unsigned char* p = v.voxels + 4 * i;
        const int sum = chance(random) < at_level ? 3 * level
                        : chance(random) < 0.5   ? 3 * std::clamp(level + near(random), 0, 255)
                                                 : 3 * any(random);
        // R and G anywhere that leaves B in 0..255.
        const int r = std::uniform_int_distribution<int>(std::max(0, sum - 510), std::min(255, sum))(random);
        const int g = std::uniform_int_distribution<int>(std::max(0, sum - r - 255), std::min(255, sum - r))(random);
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)(sum - r - g);
        p[3] = 255;
    }
    return v;
}

} // namespace

// Small random volumes whose lattice points often lie exactly at the level:
// edge points then fall on corners, where the vertices of several edges and
// cells meet and triangles collapse or repeat. Each extraction is the
// literal march's.
TEST(IsoSurfaceLiteral, RandomSmallVolumesWithPointsAtTheLevel)
{
    std::mt19937 random(44);
    std::uniform_int_distribution<int> side(1, 10), cells(1, 12), level(1, 254);
    long degenerate = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int w = side(random), h = side(random), d = side(random), n = cells(random), l = level(random);
        const double at_level = 0.2 + 0.6 * std::uniform_real_distribution<double>(0, 1)(random);
        Volume v = volume_at_level(random, w, h, d, l, at_level);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << w << "x" << h << "x" << d << ", " << n
                                        << " cells, level " << l);
        IsoSurface iso;
        const std::vector<int> list = extract(iso, v, n, float(l));
        const LiteralIsoSurface literal = expect_as_literal_march(v, n, float(l), iso, list);
        degenerate += literal.degenerate_triangles;
    }
    // The volumes reach the vertices that several edges share.
    EXPECT_GT(degenerate, 0);
}

// The same on a grid large enough to be marched in slabs on several
// threads: vertices and triangles meeting at the planes between slabs.
TEST(IsoSurfaceLiteral, SlabsWithPointsAtTheLevelOnOneThreeAndEightThreads)
{
    std::mt19937 random(45);
    Volume v = volume_at_level(random, 41, 37, 43, 100, 0.5);
    for (const int n : {40, 45}) {
        SCOPED_TRACE(testing::Message() << n << " cells");
        IsoSurface one;
        const std::vector<int> one_list = with_threads(1, [&] { return extract(one, v, n, 100); });
        const LiteralIsoSurface literal = expect_as_literal_march(v, n, 100, one, one_list);
        EXPECT_GT(literal.degenerate_triangles, 0);
        for (const int threads : {3, 8}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            IsoSurface iso;
            const std::vector<int> list = with_threads(threads, [&] { return extract(iso, v, n, 100); });
            expect_same_surface(literal.mesh, literal.list, iso.mesh, list);
            expect_linked(iso.mesh);
        }
    }
}

// Lone cells marched twice over: the second sweep finds every vertex and
// every triangle stored already and adds nothing. (An extraction repeats a
// triangle only where points within rounding of corners meet from both
// sides of the level, which needs lattices of several hundred cells a side.)
TEST(IsoSurfaceLiteral, LoneCellsMarchedAgainAddNoTriangle)
{
    std::mt19937 random(46);
    Volume v = volume_at_level(random, 9, 7, 8, 90, 0.4);
    const int n = 7;
    const float hs = 1.0f / float(n);
    IsoSurface iso;
    iso.volume = &v;
    iso.cells = n;
    iso.cell_size = hs;
    iso.iso = 90;
    LiteralIsoSurface literal;
    literal.volume = &v;
    literal.cells = n;
    literal.cell_size = hs;
    literal.iso = 90;
    std::vector<int> list;
    for (int sweep = 0; sweep < 2; ++sweep)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    iso.polygonise_cell(float(i) * hs, float(j) * hs, float(k) * hs, hs, &list);
                    literal.polygonise_cell(float(i) * hs, float(j) * hs, float(k) * hs, hs);
                }
    iso.mesh.vertex_count = literal.mesh.vertex_count = int(literal.mesh.vertices.size());
    iso.mesh.face_count = literal.mesh.face_count = int(literal.mesh.faces.size());
    expect_same_surface(literal.mesh, literal.list, iso.mesh, list);
    EXPECT_EQ(literal.repeated_triangles, literal.mesh.face_count);
    EXPECT_GT(literal.mesh.face_count, 20);
}

TEST(IsoSurfaceExtraction, EdgeCasesGiveNoSurface)
{
    Volume black = grey_volume(8, 8, 8, [](int, int, int) { return 0.0; });
    Volume bright_middle = grey_volume(8, 8, 8, [](int x, int y, int z) { return x == 4 && y == 4 && z == 4 ? 250 : 10; });
    struct Case {
        const char* name;
        Volume* volume;
        int cells;
        float iso;
    } cases[] = {
        {"all black, iso 1: every cube index is 255", &black, 8, 1},
        {"quality 0: no cells", &bright_middle, 0, 100},
        {"one cell: every corner samples voxel (0, 0, 0)", &bright_middle, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsoSurface iso;
        iso.volume = c.volume;
        iso.cells = c.cells;
        iso.cell_size = c.cells ? 1.0f / float(c.cells) : 0.0f;
        iso.iso = c.iso;
        std::vector<int> list;
        EXPECT_TRUE(iso.extract(&list));
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(iso.mesh.vertex_count, 0);
        EXPECT_EQ(iso.mesh.face_count, 0);
    }
}

TEST(IsoSurfaceExtraction, SingleBrightVoxelGivesSharedOctahedron)
{
    // n = 5 over 8 voxels: lattice point i samples voxel i.
    Volume v = grey_volume(8, 8, 8, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2 ? 200 : 0; });
    IsoSurface iso;
    const std::vector<int> list = extract(iso, v, 5, 100);
    EXPECT_EQ(iso.mesh.vertex_count, 6);
    EXPECT_EQ(iso.mesh.face_count, 8);
    const Topology t = topology(iso.mesh);
    EXPECT_EQ(t.edges_not_in_two_faces, 0);
    EXPECT_EQ(t.euler(), 2);
    // The eight cells around the voxel are crossed; each names its voxel
    // by the full-side rule, trunc(4/5 * i/5 * 8).
    EXPECT_EQ(list.size(), 8u);
    expect_linked(iso.mesh);
    // A second extraction adds to the mesh, linked again as a whole, on
    // one core and in slabs on several; clear empties it.
    extract(iso, v, 5, 100);
    EXPECT_EQ(iso.mesh.vertex_count, 12);
    expect_linked(iso.mesh);
    extract(iso, v, 40, 100);
    EXPECT_GT(iso.mesh.vertex_count, 12);
    expect_linked(iso.mesh);
    iso.clear();
    EXPECT_EQ(iso.mesh.vertex_count, 0);
    EXPECT_TRUE(iso.mesh.vertices.empty() && iso.mesh.faces.empty());
    EXPECT_EQ(iso.cells, 0);
    EXPECT_EQ(iso.iso, 0.0f);
}

// The view hands the extracted mesh to the renderer's list by a move: the
// list holds the very vertex list the faces were linked to, and they stay
// linked as the list grows; the extractor is left empty.
TEST(IsoSurfaceExtraction, MeshMovedOutKeepsItsFacesLinked)
{
    Volume v = grey_volume(8, 8, 8, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2 ? 200 : 0; });
    IsoSurface iso;
    extract(iso, v, 5, 100);
    const Vector* vertices = iso.mesh.vertices.data();
    std::vector<Mesh> shown;
    shown.push_back(std::move(iso.mesh));
    EXPECT_EQ(shown[0].vertices.data(), vertices);
    EXPECT_EQ(shown[0].vertex_count, 6);
    EXPECT_EQ(shown[0].face_count, 8);
    expect_linked(shown[0]);
    EXPECT_EQ(iso.mesh.vertex_count, 0);
    EXPECT_TRUE(iso.mesh.vertices.empty() && iso.mesh.faces.empty());
    shown.resize(5);   // moves the first mesh again
    expect_linked(shown[0]);
    iso.clear();
    extract(iso, v, 5, 100);
    EXPECT_EQ(iso.mesh.vertex_count, 6);
}

TEST(IsoSurfaceSampling, MeanOfRedGreenBlueAndInterpolation)
{
    Volume v = grey_volume(4, 4, 4, [](int, int, int) { return 0.0; });
    unsigned char* p = v.voxels + 4 * v.index64(2, 1, 2);
    p[0] = 1; p[1] = 2; p[2] = 4; p[3] = 255;
    IsoSurface iso;
    iso.volume = &v;
    iso.cells = 1000;
    // x = trunc(999/1000 * 1 * 3) = 2, y (from c) = trunc(999/1000 * 0.5 * 3) = 1.
    EXPECT_DOUBLE_EQ(iso.sample(1.0f, 1.0f, 0.5f), 7 * 0.3333333333333333);
    EXPECT_EQ(iso_interpolate(5, 5, 9), 0.5);
    EXPECT_DOUBLE_EQ(iso_interpolate(10, 20, 12), 0.2);
}

// Vertices are rounded to 5 decimals, halves up, to the float nearest the
// decimal, as Vector::round does: for every count of 1e-5 a coordinate can
// reach (and far beyond), from the float nearest the decimal and from its
// neighbours on either side.
TEST(IsoSurfaceSampling, RoundingToFiveDecimals)
{
    long wrong = 0;
    for (int r = 0; r <= 2000000; ++r) {
        const float at = float(r / 100000.0);
        for (const float v : {std::nextafter(at, -1.0f), at, std::nextafter(at, 100.0f)}) {
            Vector expected(v, v, v);
            expected.round(5);
            wrong += iso_rounded(v) != expected.x;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(iso_rounded(0.123455f), 0.12346f);
    EXPECT_EQ(iso_rounded(1.0f), 1.0f);
}

// The OBJ text of an extracted surface, read back by a parser written here.
TEST(IsoSurfaceObj, WrittenLinesFollowTheFormat)
{
    const double c = kSide / 2.0;
    Volume v = grey_volume(kSide, kSide, kSide, [c](int x, int y, int z) { return blob(6.0 - distance(x, y, z, c, c, c)); });
    IsoSurface iso;
    extract(iso, v, kCells, 128);
    Mesh shown = iso.mesh;
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("surface.obj"));
    ASSERT_TRUE(shown.save_OBJ(path.constData()));

    QFile file(dir.filePath("surface.obj"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::istringstream text(file.readAll().toStdString());
    std::string line;
    int vertex_lines = 0, face_lines = 0;
    while (std::getline(text, line)) {
        const std::vector<std::string> words = split(line);
        ASSERT_EQ(words.size(), 4u) << line;
        if (vertex_lines < shown.vertex_count) {
            ASSERT_EQ(words[0], "v") << line;
            const Vector& p = shown.vertices[std::size_t(vertex_lines)];
            const double expected[3] = {p.x, p.z, p.y};   // y and z exchanged
            for (int c = 0; c < 3; ++c) {
                std::size_t used = 0;
                const double written = std::stod(words[c + 1], &used);
                EXPECT_EQ(used, words[c + 1].size()) << line;
                EXPECT_NEAR(written, expected[c], 1e-9 * std::max(1.0, std::fabs(expected[c]))) << line;
                EXPECT_LE(significant_digits(words[c + 1]), 10) << line;
            }
            ++vertex_lines;
        } else {
            ASSERT_EQ(words[0], "f") << line;
            ASSERT_LT(face_lines, shown.face_count);
            const int* i = shown.faces[std::size_t(face_lines)].index;
            for (int c = 0; c < 3; ++c) {
                const std::string one_based = std::to_string(i[c] + 1);
                EXPECT_EQ(words[c + 1], one_based + "/" + one_based + "/") << line;
            }
            ++face_lines;
        }
    }
    EXPECT_EQ(vertex_lines, shown.vertex_count);
    EXPECT_EQ(face_lines, shown.face_count);
}
