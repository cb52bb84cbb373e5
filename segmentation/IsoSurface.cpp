#include "IsoSurface.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <tuple>

#include <omp.h>

#include "AppendList.h"
#include "CoreHooks.h"
#include "Parallel.h"

namespace {

// Corner offsets (a, b, c) and the corners joined by each edge, in the
// numbering the case tables use.
constexpr int corner_offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int edge_corner[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The standard triangle table, each case's row of edge numbers written as
// hexadecimal digits: up to five triangles of three edges each.
constexpr const char* tri_rows[256] = {
    "", "083", "019", "183981", "12a", "08312a", "92a029", "2832a8a98", "3b2", "0b28b0", "19023b", "1b219b98b",
    "3a1ba3", "0a108a8ba", "3903b9ba9", "98aa8b", "478", "430734", "019847", "419471731", "12a847", "34730412a",
    "92a902847", "2a9297273794", "8473b2", "b47b24204", "90184723b", "47b94b9b2921", "3a13ba784", "1ba14b1047b4",
    "47890b9bab03", "47b4b99ba", "954", "954083", "054150", "854835315", "12a954", "30812a495", "52a542402",
    "2a5325354348", "95423b", "0b208b495", "05401523b", "21525828b485", "a3ba13954", "4950818a18ba", "54050b5bab03",
    "54858aa8b", "978579", "930953573", "078017157", "153357", "978957a12", "a12950530573", "802825857a52",
    "2a5253357", "7957893b2", "95797292027b", "23b018178157", "b21b17715", "958857a13a3b", "5705097b010aba0",
    "ba0b03a50807570", "ba57b5", "a65", "0835a6", "9015a6", "1831985a6", "165261", "165126308", "965906026",
    "598582526328", "23ba65", "b08b20a65", "01923b5a6", "5a61929b298b", "63b653513", "08b0b50515b6", "3b6036065059",
    "65969bb98", "5a6478", "43047365a", "1905a6847", "a65197173794", "612651478", "125526304347", "847905065026",
    "739794329596269", "3b2784a65", "5a647242027b", "01947823b5a6", "9219b294b7b45a6", "8473b53515b6",
    "51b5b610b7b404b", "059065036b63847", "65969b4797b9", "a4964a", "4a649a083", "a01a60640", "83181686461a",
    "149124264", "308129249264", "024426", "832824426", "a49a64b23", "08228b49a4a6", "3b201606461a",
    "64161a48121b8b1", "964936913b63", "8b1810b61914641", "3b6360064", "648b68", "7a678a89a", "0730a709a67a",
    "a671a7178180", "a67a71173", "126168189867", "269291679093739", "780706602", "732672", "23ba68a89867",
    "20727b09767a9a7", "1801781a767a23b", "b21b17a61671", "896867916b63136", "091b67", "7807063b0b60", "7b6", "76b",
    "308b76", "019b76", "819831b76", "a126b7", "12a3086b7", "2902a96b7", "6b72a3a83a98", "723627", "708760620",
    "276237019", "162186198876", "a76a17137", "a7617a187108", "03707a0a96a7", "76a7a88a9", "684b86", "36b306046",
    "86b846901", "946963931b36", "6846b82a1", "12a30b06b046", "4b846b0292a9", "a93a32943b36463", "823842462",
    "042462", "190234246438", "194142246", "8138618466a1", "a10a06604", "4634386a3039a93", "a946a4", "49576b",
    "083495b76", "50154076b", "b76834354315", "954a1276b", "6b712a083495", "76b54a42a402", "348354325a52b76",
    "723762549", "954086062687", "362376150540", "628687218485158", "954a16176137", "16a176107870954",
    "40a4a503a6a737a", "76a7a854a48a", "6956b9b89", "36b063056095", "0b805b01556b", "6b3635531", "12a95b9b8b56",
    "0b306b09656912a", "b85b56805a52025", "6b36352a3a53", "589528562382", "956960062", "158180568382628", "156216",
    "13616a386569896", "a10a06950560", "03856a", "a56", "b5a75b", "b5ab75830", "5b75ab190", "a75ab7981831",
    "b12b71751", "08312717572b", "9759279022b7", "75272b592328982", "25a235375", "820852875a25", "9015a35373a2",
    "982921872a25752", "135375", "087071175", "903935537", "987597", "5845a8ab8", "5045b05abb30", "01984a8aba45",
    "ab4a45b34941314", "2512852b8458", "04b0b345b2b151b", "0250592b5458b85", "9452b3", "25a352345384", "5a2524420",
    "3a235a385458019", "5a2524192942", "845853351", "045105", "845853905035", "945", "4b749b9ab", "0834979b79ab",
    "1ab1b414074b", "3143481a474bab4", "4b79b492b912", "9749b791b2b1083", "b74b42240", "b74b42834324", "29a279237749",
    "9a7974a27870207", "37a3a274a1a040a", "1a2874", "491417713", "491417081871", "403743", "487", "9a8ab8",
    "30939bb9a", "01a0a88ab", "31ab3a", "12b1b99b8", "30939b1292b9", "02b80b", "32b", "23828aa89", "9a2092",
    "23828a0181a8", "1a2", "138918", "091", "038", "",
};
struct TriTable {
    signed char edge[256][16];   // -1 ends a row
    constexpr TriTable() : edge()
    {
        for (int cube = 0; cube < 256; ++cube) {
            int t = 0;
            for (const char* d = tri_rows[cube]; *d; ++d, ++t)
                edge[cube][t] = static_cast<signed char>(*d <= '9' ? *d - '0' : *d - 'a' + 10);
            edge[cube][t] = -1;
        }
    }
};
constexpr TriTable tri_table;

// Each edge's axis (0: a, 1: b, 2: c) and the offsets of its low end.
struct EdgePlace {
    int axis;
    int low[3];
};
struct EdgePlaces {
    EdgePlace edge[12];
    constexpr EdgePlaces() : edge()
    {
        for (int e = 0; e < 12; ++e) {
            const int* o0 = corner_offset[edge_corner[e][0]];
            const int* o1 = corner_offset[edge_corner[e][1]];
            edge[e] = {o0[0] != o1[0] ? 0 : o0[1] != o1[1] ? 1 : 2,
                       {std::min(o0[0], o1[0]), std::min(o0[1], o1[1]), std::min(o0[2], o1[2])}};
        }
    }
};
constexpr EdgePlaces edge_places;

// Whether the cells around a lattice edge along axis walk it both ways.
constexpr bool walked_both_ways(int axis)
{
    bool up = false, down = false;
    for (int e = 0; e < 12; ++e)
        if (edge_places.edge[e].axis == axis)
            (corner_offset[edge_corner[e][0]][axis] == 0 ? up : down) = true;
    return up && down;
}
static_assert(walked_both_ways(0) && walked_both_ways(1) && !walked_both_ways(2), "the edge numbering");

// The cube faces holding edge e: bit 2q + o for the face at offset o on axis q.
constexpr int edge_faces(int e)
{
    int faces = 0;
    for (int q = 0; q < 3; ++q)
        if (corner_offset[edge_corner[e][0]][q] == corner_offset[edge_corner[e][1]][q])
            faces |= 1 << (2 * q + corner_offset[edge_corner[e][0]][q]);
    return faces;
}

// No triangle names three edges of one cube face, and no case names the
// same three edges twice in the same order. So a triangle whose vertices
// each belong to one lattice edge only (none lies within rounding of a
// lattice corner) is made by one cell, once: a neighbour shares at most one
// face with it.
constexpr bool triangles_made_once()
{
    for (int cube = 0; cube < 256; ++cube)
        for (int t = 0; tri_table.edge[cube][t] >= 0; t += 3) {
            const signed char* e = &tri_table.edge[cube][t];
            if (edge_faces(e[0]) & edge_faces(e[1]) & edge_faces(e[2]))
                return false;
            for (int u = 0; u < t; u += 3)
                if (tri_table.edge[cube][u] == e[0] && tri_table.edge[cube][u + 1] == e[1]
                    && tri_table.edge[cube][u + 2] == e[2])
                    return false;
        }
    return true;
}
static_assert(triangles_made_once(), "a face away from lattice corners needs no look-up");

constexpr double one_third = 0.3333333333333333;
// A rounding step (1e-5) and a half, two and a half: rounded coordinates
// closer than these lie within one, two steps.
constexpr float kOneStep = 1.5e-5f, kTwoSteps = 2.5e-5f;

// The voxel coordinate that cell position p gives on an axis of side
// voxels: trunc((n - 1) * p / n * factor), factor side - 1 for a sample and
// side for a crossed cell, kept inside the volume.
int voxel_coordinate(float p, int n, int factor, int side)
{
    const double v = double(n - 1) * double(p) / double(n) * double(factor);
    return v > 0.0 ? int(std::min(v, double(side - 1))) : 0;
}

// Where the level crosses an edge from a corner sampled s0 to one sampled s1.
double crossing(double s0, double s1, float level)
{
    return s1 == s0 ? 0.5 : (double(level) - s0) / (s1 - s0);
}

// On axis q, the point t of the way along edge e of the cell whose first
// corner lies at base and whose side is h, from the edge's first corner.
float edge_coordinate(int q, float base, float h, int e, double t)
{
    const int o0 = corner_offset[edge_corner[e][0]][q], o1 = corner_offset[edge_corner[e][1]][q];
    return float(base + double(h) * (o0 + t * (o1 - o0)));
}

// The voxels along cell axis q (0: a, 1: b, 2: c: the volume's x, z, y).
int axis_side(const Volume& v, int q)
{
    return q == 0 ? v.texwidth : q == 1 ? v.texdepth : v.texheight;
}

// The bytes from the volume's first voxel along axis q to the voxels that
// a normal at cell position p samples a cell below, at and a cell above.
void normal_offsets(const IsoSurface& iso, int q, float p, std::size_t* offset)
{
    const Volume& v = *iso.volume;
    const std::size_t stride = 4 * (q == 0 ? 1 : std::size_t(v.texwidth) * std::size_t(q == 1 ? v.texheight : 1));
    const float around[3] = {p - iso.cell_size, p, p + iso.cell_size};
    for (int o = 0; o < 3; ++o)
        offset[o] = stride * std::size_t(voxel_coordinate(around[o], iso.cells, axis_side(v, q) - 1, axis_side(v, q)));
}

// The normal whose voxels lie offset[q][o] bytes along each axis q (see
// normal_offsets): the sample a cell below less the sample a cell above.
Vector normal_at(const unsigned char* voxels, const std::size_t (*offset)[3])
{
    const unsigned char* centre = voxels + offset[0][1] + offset[1][1] + offset[2][1];
    float normal[3];
    for (int q = 0; q < 3; ++q) {
        const unsigned char* below = centre - offset[q][1] + offset[q][0];
        const unsigned char* above = centre - offset[q][1] + offset[q][2];
        normal[q] = float(double(below[0] + below[1] + below[2]) * one_third
                          - double(above[0] + above[1] + above[2]) * one_third);
    }
    return Vector(normal[0], normal[1], normal[2]);
}

// Walks the triangles of case cube in the table's order: each edge's vertex
// index is asked of vertex_of once, where a triangle first names the edge;
// each triangle with three different vertices is offered to add.
template <class VertexOf, class AddFace>
void for_each_triangle(int cube, VertexOf vertex_of, AddFace add)
{
    int index[12];
    std::fill(index, index + 12, -1);
    for (const signed char* e = tri_table.edge[cube]; *e >= 0; e += 3) {
        for (int m = 0; m < 3; ++m)
            if (index[e[m]] < 0)
                index[e[m]] = vertex_of(e[m]);
        const int corner[3] = {index[e[0]], index[e[1]], index[e[2]]};
        if (corner[0] != corner[1] && corner[1] != corner[2] && corner[0] != corner[2])
            add(corner);
    }
}

} // namespace

float iso_rounded(float v)
{
    // v * 1e5 is exact in double. For counts up to a million (a point in
    // the unit cube gives at most 100000) the product by 1e-5 and the
    // quotient by 1e5 give the same float (a test checks every one), and
    // the product does not wait on a division.
    const std::int64_t count = std::int64_t(double(v) * 100000.0 + 0.5);
    return count >= 0 && count <= 1000000 ? float(double(count) * 1e-5) : float(double(count) / 100000.0);
}

double iso_interpolate(float p1, float p2, float v)
{
    if (p2 == p1)
        return 0.5;
    return (double(v) - p1) / (double(p2) - p1);
}

void IsoSurface::clear()
{
    mesh.clear();
    face_keys.clear();
    vertex_keys.clear();
    cells = 0;
    cell_size = 0;
    iso = 0;
}

double IsoSurface::sample(float a, float b, float c) const
{
    const Volume& v = *volume;
    const int x = voxel_coordinate(a, cells, v.texwidth - 1, v.texwidth);
    const int y = voxel_coordinate(c, cells, v.texheight - 1, v.texheight);
    const int z = voxel_coordinate(b, cells, v.texdepth - 1, v.texdepth);
    const unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
    return double(p[0] + p[1] + p[2]) * one_third;
}

void IsoSurface::gradient(Vector& out, float a, float b, float c) const
{
    const float d = cell_size;
    out.x = float(sample(a + d, b, c) - sample(a - d, b, c));
    out.y = float(sample(a, b + d, c) - sample(a, b - d, c));
    out.z = float(sample(a, b, c + d) - sample(a, b, c - d));
}

void IsoSurface::polygonise_cell(float a, float b, float c, float h, std::vector<int>* list)
{
    if (!volume || !volume->has_voxels() || cells <= 0)
        return;
    double s[8];
    int cube = 0;
    for (int q = 0; q < 8; ++q) {
        s[q] = sample(a + h * float(corner_offset[q][0]), b + h * float(corner_offset[q][1]),
                      c + h * float(corner_offset[q][2]));
        cube |= int(s[q] <= double(iso)) << q;
    }
    if (cube == 0 || cube == 255)
        return;   // no edge crossed
    const Volume& v = *volume;
    if (list)
        list->push_back(int(v.index64(voxel_coordinate(a, cells, v.texwidth, v.texwidth),
                                      voxel_coordinate(c, cells, v.texheight, v.texheight),
                                      voxel_coordinate(b, cells, v.texdepth, v.texdepth))));
    const auto vertex_of = [&](int e) {
        const double t = crossing(s[edge_corner[e][0]], s[edge_corner[e][1]], iso);
        const Vector p(edge_coordinate(0, a, h, e, t), edge_coordinate(1, b, h, e, t), edge_coordinate(2, c, h, e, t));
        const Vector key(iso_rounded(p.x), iso_rounded(p.y), iso_rounded(p.z), float(mesh.vertices.size()));
        const auto found = vertex_keys.insert(key);
        if (found.second) {
            mesh.vertices.push_back(key);
            const float at[3] = {p.x, p.y, p.z};
            std::size_t offset[3][3];
            for (int q = 0; q < 3; ++q)
                normal_offsets(*this, q, at[q], offset[q]);
            mesh.normals.push_back(normal_at(volume->voxels, offset));
            mesh.colours.emplace_back(0.5f, 0.5f, 0.7f, 1.0f);
        }
        return int(found.first->w);
    };
    for_each_triangle(cube, vertex_of, [&](const int* corner) {
        if (face_keys.insert({corner[0], corner[1], corner[2]}).second)
            mesh.faces.emplace_back(nullptr, nullptr, nullptr, corner[0], corner[1], corner[2]);
    });
}

namespace {

// What one extraction's lattice samples along one cell axis. Place 2p is
// the plane float(p) * h, where cell p starts; place 2p + 1 is cell p's far
// side, float(p) * h + h, which can lie a float step from place 2p + 2.
struct LatticeAxis {
    std::vector<float> place;      // per place (2n + 1): its coordinate
    std::vector<float> rounded;    // per place, rounded as the vertices are
    std::vector<int> voxels;       // the voxel coordinates the corners sample, ascending
    std::vector<int> sampled;      // per place (2n): its voxel's position in voxels
    std::vector<int> cell_voxel;   // per cell: the voxel a crossed cell lists
    // Per lattice point (n + 1): the cells on either side of it sample and
    // round it alike (place 2p - 1 as place 2p), or it has one side.
    std::vector<unsigned char> one_point;
    std::vector<std::array<std::size_t, 3>> around;   // per place: its normal_offsets

    // The position in voxels of cell p's low (high 0) or high (1) corner.
    std::size_t corner(int p, int high) const { return std::size_t(sampled[2 * std::size_t(p) + std::size_t(high)]); }

    // Cell axis q of iso's lattice.
    LatticeAxis(const IsoSurface& iso, int q)
        : place(2 * std::size_t(iso.cells) + 1), rounded(place.size()), sampled(2 * std::size_t(iso.cells)),
          cell_voxel(std::size_t(iso.cells)), one_point(std::size_t(iso.cells) + 1, 1), around(place.size())
    {
        const int n = iso.cells, side = axis_side(*iso.volume, q);
        const float h = iso.cell_size;
        std::vector<int> voxel(sampled.size());
        for (std::size_t at = 0; at < place.size(); ++at) {
            place[at] = at % 2 ? float(at / 2) * h + h : float(at / 2) * h;
            rounded[at] = iso_rounded(place[at]);
            normal_offsets(iso, q, place[at], around[at].data());
            if (at < voxel.size())
                voxel[at] = voxel_coordinate(place[at], n, side - 1, side);
            if (at % 2 == 0 && at / 2 < cell_voxel.size())
                cell_voxel[at / 2] = voxel_coordinate(place[at], n, side, side);
        }
        voxels = voxel;
        std::sort(voxels.begin(), voxels.end());
        voxels.erase(std::unique(voxels.begin(), voxels.end()), voxels.end());
        for (std::size_t at = 0; at < voxel.size(); ++at)
            sampled[at] = int(std::lower_bound(voxels.begin(), voxels.end(), voxel[at]) - voxels.begin());
        for (std::size_t p = 1; p < std::size_t(n); ++p)
            one_point[p] = sampled[2 * p - 1] == sampled[2 * p] && rounded[2 * p - 1] == rounded[2 * p];
    }
};

// The lattice of one extraction, shared by the slabs: its axes, and for
// each (x, b) column of lattice points, the bits of the cells whose low c
// corner, and whose high c corner, lies at or below the level (its voxel's
// R + G + B at most below). Word w of a column's low (high) bits lies at
// bits[((zb * words + w) * 2 + high) * nx + u], in a row over all x
// positions u, so that each plane of voxel rows sets them in long runs.
struct Lattice {
    const IsoSurface& iso;
    const Volume& volume;
    int n;
    float h;
    LatticeAxis axis[3];   // a, b, c: the volume's x, z, y
    int below = -1;
    std::size_t nx, nb, nc, words;
    std::unique_ptr<std::uint64_t[]> bits;

    explicit Lattice(const IsoSurface& surface)
        : iso(surface), volume(*surface.volume), n(surface.cells), h(surface.cell_size),
          axis{LatticeAxis(surface, 0), LatticeAxis(surface, 1), LatticeAxis(surface, 2)},
          nx(axis[0].voxels.size()), nb(axis[1].voxels.size()), nc(axis[2].voxels.size()),
          words((std::size_t(n) + 63) / 64), bits(new std::uint64_t[nb * words * 2 * nx])
    {
        while (below < 765 && double(below + 1) * one_third <= double(iso.iso))
            ++below;
    }
    // Sets the bits of the b positions zb_begin .. zb_end - 1: a plane's
    // voxel rows give a byte per point, 1 at or below the level, which are
    // then gathered eight cells at a time into bytes and those into words.
    void fill(std::size_t zb_begin, std::size_t zb_end)
    {
        // Locals: the compiler vectorises the byte loops only when no byte
        // written can be one of their bounds.
        const std::size_t width = nx, height = nc, cells = std::size_t(n), stride = 2 * words;
        const int level = below;
        const std::vector<int>& x = axis[0].voxels;
        const bool run = std::size_t(x.back() - x.front()) == width - 1;   // every voxel of the run
        std::vector<unsigned char> flags(height * width), eight(width);
        unsigned char* const acc = eight.data();
        for (std::size_t zb = zb_begin; zb < zb_end; ++zb) {
            for (std::size_t yc = 0; yc < height; ++yc) {
                const unsigned char* row
                    = volume.voxels + 4 * volume.index64(x.front(), axis[2].voxels[yc], axis[1].voxels[zb]);
                unsigned char* const flag = &flags[yc * width];
                if (run)
                    for (std::size_t u = 0; u < width; ++u)
                        flag[u] = row[4 * u] + row[4 * u + 1] + row[4 * u + 2] <= level;
                else
                    for (std::size_t u = 0; u < width; ++u) {
                        const unsigned char* v = row + 4 * std::size_t(x[u] - x.front());
                        flag[u] = v[0] + v[1] + v[2] <= level;
                    }
            }
            for (std::size_t at = 0; at < stride; ++at) {
                std::uint64_t* const word = &bits[(zb * stride + at) * width];
                std::fill(word, word + width, 0);
                for (std::size_t k0 = at / 2 * 64; k0 < std::min(cells, at / 2 * 64 + 64); k0 += 8) {
                    std::fill(acc, acc + width, 0);
                    for (std::size_t k = std::min(cells, k0 + 8); k-- > k0;) {
                        const unsigned char* const flag = &flags[std::size_t(axis[2].sampled[2 * k + at % 2]) * width];
                        for (std::size_t u = 0; u < width; ++u)
                            acc[u] = (unsigned char)(acc[u] << 1 | flag[u]);
                    }
                    for (std::size_t u = 0; u < width; ++u)
                        word[u] |= std::uint64_t(acc[u]) << (k0 % 64);
                }
            }
        }
    }
};

// The first of the vertices made on a lattice edge, or near a lattice
// corner (the others follow it through SlabPart::next), and for an edge the
// vertex that every cell on it takes, when they all round it alike. It
// holds while its stamp is the one its plane is marched with.
struct EdgeSlot {
    int stamp;
    int first;
    int known;
};

// A thread's slots, seven planes of side * side, each slot at [b * side + c]
// of its lattice position: the edges along a of the plane being marched;
// the edges along b, along c, and the corners of each of its two x
// positions (by parity). Stamps tell planes and slabs apart, so the slots
// serve all of a thread's slabs unemptied. Taken zeroed from the system
// (stamp 0: never set), so that only the pages of slots the surface meets
// are ever touched.
struct EdgeSlots {
    std::size_t side;
    std::unique_ptr<EdgeSlot[], decltype(&std::free)> all;

    explicit EdgeSlots(int n)
        : side(std::size_t(n) + 1),
          all(static_cast<EdgeSlot*>(std::calloc(7 * side * side, sizeof(EdgeSlot))), std::free)
    {
        if (!all)
            throw std::bad_alloc();
    }
    // The slots of the edges along axis (3: the corners) at x position x.
    EdgeSlot* plane(int axis, int x) { return &all[std::size_t(axis == 0 ? 0 : 2 * axis - 1 + (x & 1)) * side * side]; }
};

// A point in cell coordinates, as the slabs keep them.
struct Point {
    float x, y, z;
    bool operator==(const Point& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator<(const Point& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
};

// One slab's share of the surface, in its own numbering, and what joining
// it to the slab before needs.
struct SlabPart {
    AppendList<Point> vertices, normals;   // rounded points; normals
    // Per vertex: the next one of its edge's or corner's slot; the first of
    // the faces it comes first in that can repeat (see face_made); whether
    // it lies within rounding of a lattice corner.
    struct Links {
        int next, faces;
        bool near;
    };
    AppendList<Links> links;
    AppendList<int> faces;                       // three vertex indices each
    AppendList<int> list;                        // crossed cells
    AppendList<std::array<int, 2>> near_faces;   // (face, the next one of its first vertex)
    // Vertices within rounding of the slab's first and last plane (made by
    // its first and last plane of cells), and the faces with all three
    // there, ascending.
    std::vector<int> low_seam, high_seam, low_faces, high_faces;
    std::vector<std::array<int, 2>> joined;   // (vertex, the slab before's equal one), ascending
    std::vector<int> dropped;                 // faces the slab before made too, ascending
    std::size_t vertex_offset = 0, face_offset = 0, list_offset = 0;
    std::ptrdiff_t before_offset = 0;   // the mesh index of the slab before's vertex 0, for its high seam
};

// Lists the part's vertices from first[0] to end[0] within two rounding
// steps of plane (rounded as the vertices are), where the neighbouring
// slab's can equal them, and the faces from first[1] to end[1] with all
// three listed.
void list_seam(const SlabPart& part, float plane, const std::size_t* first, const std::size_t* end,
               std::vector<int>& vertices, std::vector<int>& faces)
{
    std::vector<unsigned char> on(end[0] - first[0]);
    for (std::size_t v = first[0]; v < end[0]; ++v)
        if (std::abs(part.vertices[v].x - plane) < kTwoSteps) {
            on[v - first[0]] = 1;
            vertices.push_back(int(v));
        }
    const auto listed = [&](int v) {
        return std::size_t(v) >= first[0] && std::size_t(v) < end[0] && on[std::size_t(v) - first[0]];
    };
    for (std::size_t f = first[1]; f < end[1]; ++f)
        if (listed(part.faces[3 * f]) && listed(part.faces[3 * f + 1]) && listed(part.faces[3 * f + 2]))
            faces.push_back(int(f));
}

// Marches the cells of a slab of planes into its part. Rows of cells are
// ruled out 64 at a time from the lattice's bits; a crossed cell reads its
// corners' voxels.
class SlabMarch {
public:
    SlabMarch(const Lattice& lattice, EdgeSlots& edge_slots, SlabPart& part, int stamp_base)
        : l_(lattice), edge_slots_(edge_slots), part_(part), stamp_base_(stamp_base)
    {
    }
    void march(int i_begin, int i_end, bool listing);

private:
    const Lattice& l_;
    EdgeSlots& edge_slots_;
    SlabPart& part_;
    int stamp_base_;
    int cell_[3] = {};      // (i, j, k): the cell being marched
    EdgeSlot* slot_[12];    // of its row: edge e's slot of the cell at c position k is slot_[e][k]
    int stamp_[12];         // the stamp of edge e's slot when set
    // The vertices whose normals are still to be taken: each with the axis
    // of its edge, its lattice places across it and its coordinate along.
    struct Unfinished {
        int vertex, axis;
        std::size_t place[3];
        float along;
    };
    std::vector<Unfinished> unfinished_;

    void march_row(bool listing);
    void march_cell(int cube, const int* sum);
    int edge_vertex(int e, const int* sum);
    bool one_point(int e, const int* sum, float along) const;
    bool face_made(const int* corner);
    void finish_normals(std::size_t count);
    std::array<std::size_t, 2> counts() const { return {part_.vertices.size(), part_.faces.size() / 3}; }
};

void SlabMarch::march(int i_begin, int i_end, bool listing)
{
    // Where the first plane's vertices and faces end and the last's begin.
    std::array<std::size_t, 2> first_end{}, last_begin{};
    for (int i = i_begin; i < i_end; ++i) {
        if (i == i_end - 1)
            last_begin = counts();
        for (int j = 0; j < l_.n; ++j) {
            cell_[0] = i;
            cell_[1] = j;
            // The normals of the rows before this one, once it has read the
            // voxels a cell beyond them.
            const std::size_t before = unfinished_.size();
            march_row(listing);
            finish_normals(before);
        }
        if (i == i_begin)
            first_end = counts();
    }
    finish_normals(unfinished_.size());
    const std::vector<float>& plane = l_.axis[0].rounded;
    const std::array<std::size_t, 2> none{}, all = counts();
    if (i_begin > 0)
        list_seam(part_, plane[2 * std::size_t(i_begin)], none.data(), first_end.data(), part_.low_seam,
                  part_.low_faces);
    if (i_end < l_.n)
        list_seam(part_, plane[2 * std::size_t(i_end)], last_begin.data(), all.data(), part_.high_seam,
                  part_.high_faces);
}

// Marches the crossed cells of the row of cells at (i, j).
void SlabMarch::march_row(bool listing)
{
    const std::size_t nx = l_.nx, words = l_.words;
    const LatticeAxis &ax = l_.axis[0], &bz = l_.axis[1], &cy = l_.axis[2];
    const int i = cell_[0], j = cell_[1];
    // Corners 0 to 3 (and 4 to 7 on the far c side) at (a, b) offsets
    // (0, 0), (1, 0), (1, 1), (0, 1): their columns' x and b positions.
    const std::size_t u[4] = {ax.corner(i, 0), ax.corner(i, 1), ax.corner(i, 1), ax.corner(i, 0)};
    const std::size_t zb[4] = {bz.corner(j, 0), bz.corner(j, 0), bz.corner(j, 1), bz.corner(j, 1)};
    const Volume& v = l_.volume;
    const std::size_t width = std::size_t(v.texwidth);
    // The voxel index a crossed cell lists, less its y times the width.
    const std::size_t listed = v.index64(ax.cell_voxel[std::size_t(i)], 0, bz.cell_voxel[std::size_t(j)]);
    const unsigned char* column[4];   // corner q's voxel at y = 0
    for (int q = 0; q < 4; ++q)
        column[q] = v.voxels + 4 * v.index64(ax.voxels[u[q]], 0, bz.voxels[zb[q]]);
    bool slots_set = false;
    for (std::size_t w = 0; w < words; ++w) {
        // Corner q's bits: q < 4 at its column's low c side, else the high.
        std::uint64_t all = ~std::uint64_t(0), any = 0;
        for (int q = 0; q < 8; ++q) {
            const std::uint64_t bit = l_.bits[((zb[q & 3] * words + w) * 2 + std::size_t(q >= 4)) * nx + u[q & 3]];
            all &= bit;
            any |= bit;
        }
        const int here = std::min(64, l_.n - int(64 * w));   // cells in this word
        std::uint64_t crossed = any & ~all & (here == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << here) - 1);
        for (; crossed; crossed &= crossed - 1) {
            for (int e = 0; e < 12 && !slots_set; ++e) {
                const EdgePlace& at = edge_places.edge[e];
                const int x = i + at.low[0];
                slot_[e] = edge_slots_.plane(at.axis, x) + std::size_t(j + at.low[1]) * edge_slots_.side + std::size_t(at.low[2]);
                stamp_[e] = stamp_base_ + x;
            }
            slots_set = true;
            const int k = cell_[2] = int(64 * w) + __builtin_ctzll(crossed);
            const std::size_t y[2] = {std::size_t(cy.voxels[cy.corner(k, 0)]), std::size_t(cy.voxels[cy.corner(k, 1)])};
            int sum[8], cube = 0;
            for (int q = 0; q < 8; ++q) {
                const unsigned char* voxel = column[q & 3] + 4 * width * y[q >= 4];
                sum[q] = voxel[0] + voxel[1] + voxel[2];
                cube |= int(sum[q] <= l_.below) << q;
            }
            if (listing)
                part_.list.push_back(int(listed + width * std::size_t(cy.cell_voxel[std::size_t(k)])));
            march_cell(cube, sum);
        }
    }
}

void SlabMarch::march_cell(int cube, const int* sum)
{
    for_each_triangle(cube, [&](int e) { return edge_vertex(e, sum); }, [&](const int* corner) {
        if (!face_made(corner))
            std::copy(corner, corner + 3, part_.faces.append(3));
    });
}

// Whether the slab made the face already: only one with a vertex near a
// corner can be made twice (see triangles_made_once), and it is looked for
// among those with the same first vertex.
bool SlabMarch::face_made(const int* corner)
{
    const auto near = [&](int m) { return part_.links[std::size_t(corner[m])].near; };
    if (!near(0) && !near(1) && !near(2))
        return false;
    int& chain = part_.links[std::size_t(corner[0])].faces;
    for (int at = chain; at >= 0; at = part_.near_faces[std::size_t(at)][1]) {
        const int* made = &part_.faces[3 * std::size_t(part_.near_faces[std::size_t(at)][0])];
        if (made[1] == corner[1] && made[2] == corner[2])
            return true;
    }
    part_.near_faces.push_back({int(part_.faces.size() / 3), chain});
    chain = int(part_.near_faces.size() - 1);
    return false;
}

// The vertex at edge e's point. A point away from the edge's ends can
// equal only points of the same edge (the cells around it can round it
// apart); one within rounding of an end only points near the same lattice
// corner. Each is looked for among the vertices of its edge's or corner's
// slot. When every cell on the edge rounds it alike, all take the first
// one's vertex.
int SlabMarch::edge_vertex(int e, const int* sum)
{
    const int* const cell = cell_;
    EdgeSlot& edge = slot_[e][cell[2]];
    const bool first = edge.stamp != stamp_[e];
    if (first)
        edge = EdgeSlot{stamp_[e], -1, -1};
    else if (edge.known >= 0)
        return edge.known;
    // Across the edge the point lies on lattice places, rounded already.
    const EdgePlace& at = edge_places.edge[e];
    std::size_t place[3];
    float p[3], r[3];
    for (int q = 0; q < 3; ++q) {
        place[q] = 2 * std::size_t(cell[q]) + std::size_t(at.low[q]);
        p[q] = l_.axis[q].place[place[q]];
        r[q] = l_.axis[q].rounded[place[q]];
    }
    const int axis = at.axis;
    const double t = crossing(sum[edge_corner[e][0]] * one_third, sum[edge_corner[e][1]] * one_third, l_.iso.iso);
    p[axis] = edge_coordinate(axis, float(cell[axis]) * l_.h, l_.h, e, t);
    const float along = r[axis] = iso_rounded(p[axis]);
    const float* ends = &l_.axis[axis].rounded[2 * std::size_t(cell[axis])];
    const int end = std::abs(along - ends[0]) < kOneStep ? 0 : std::abs(along - ends[1]) < kOneStep ? 1 : -1;
    EdgeSlot* slot = &edge;
    if (end >= 0) {
        int corner[3] = {cell[0] + at.low[0], cell[1] + at.low[1], cell[2] + at.low[2]};
        corner[axis] += end;
        slot = edge_slots_.plane(3, corner[0]) + std::size_t(corner[1]) * edge_slots_.side + std::size_t(corner[2]);
        if (slot->stamp != stamp_base_ + corner[0])
            *slot = EdgeSlot{stamp_base_ + corner[0], -1, -1};
    }
    const Point point{r[0], r[1], r[2]};
    int made = slot->first;
    while (made >= 0 && !(part_.vertices[std::size_t(made)] == point))
        made = part_.links[std::size_t(made)].next;
    if (made < 0) {
        made = int(part_.vertices.size());
        unfinished_.push_back({made, axis, {place[0], place[1], place[2]}, p[axis]});
        part_.vertices.push_back(point);
        part_.normals.append(1);
        part_.links.push_back({slot->first, -1, end >= 0});
        slot->first = made;
    }
    if (first && one_point(e, sum, along))
        edge.known = made;
    return made;
}

// Takes the normals of the first count unfinished vertices, one after
// another, so that their voxel reads overlap.
void SlabMarch::finish_normals(std::size_t count)
{
    for (std::size_t u = 0; u < count; ++u) {
        const Unfinished& at = unfinished_[u];
        std::size_t offset[3][3];
        for (int q = 0; q < 3; ++q)
            std::copy_n(l_.axis[q].around[at.place[q]].data(), 3, offset[q]);
        normal_offsets(l_.iso, at.axis, at.along, offset[at.axis]);
        const Vector normal = normal_at(l_.volume.voxels, offset);
        part_.normals[std::size_t(at.vertex)] = {normal.x, normal.y, normal.z};
    }
    unfinished_.erase(unfinished_.begin(), unfinished_.begin() + std::ptrdiff_t(count));
}

// Whether every cell on edge e rounds its point to the one this cell's
// along coordinate rounds to: the cells across it sample and round the
// lattice places alike, and those that walk the edge the other way meet
// the level at the same rounded place.
bool SlabMarch::one_point(int e, const int* sum, float along) const
{
    const EdgePlace& at = edge_places.edge[e];
    for (int q = 0; q < 3; ++q)
        if (q != at.axis && !l_.axis[q].one_point[std::size_t(cell_[q] + at.low[q])])
            return false;
    if (!walked_both_ways(at.axis))
        return true;
    const int c0 = edge_corner[e][0], c1 = edge_corner[e][1];
    const int o0 = corner_offset[c0][at.axis], o1 = corner_offset[c1][at.axis];
    const double back = crossing(sum[c1] * one_third, sum[c0] * one_third, l_.iso.iso);
    return iso_rounded(float(float(cell_[at.axis]) * l_.h + double(l_.h) * (o1 + back * (o0 - o1)))) == along;
}

// Finds the part's vertices on its first plane that the slab before made
// too, and the faces it made too, in both slabs' own numbering.
void join_to_before(SlabPart& part, const SlabPart& before)
{
    std::vector<std::pair<Point, int>> high;   // the slab before's high seam, by point
    for (const int v : before.high_seam)
        high.emplace_back(before.vertices[std::size_t(v)], v);
    using Entry = std::pair<Point, int>;
    const auto by_point = [](const Entry& p, const Entry& q) { return p.first < q.first; };
    std::sort(high.begin(), high.end(), by_point);
    for (const int v : part.low_seam) {
        const std::pair<Point, int> key(part.vertices[std::size_t(v)], 0);
        const auto at = std::lower_bound(high.begin(), high.end(), key, by_point);
        if (at != high.end() && at->first == key.first)
            part.joined.push_back({v, at->second});
    }
    std::vector<std::array<int, 3>> faces;
    for (const int f : before.high_faces)
        faces.push_back({before.faces[3 * std::size_t(f)], before.faces[3 * std::size_t(f) + 1],
                         before.faces[3 * std::size_t(f) + 2]});
    std::sort(faces.begin(), faces.end());
    for (const int f : part.low_faces) {
        std::array<int, 3> c;
        for (int m = 0; m < 3; ++m) {
            const int v = part.faces[3 * std::size_t(f) + std::size_t(m)];
            const auto at = std::lower_bound(part.joined.begin(), part.joined.end(), std::array<int, 2>{v, -1});
            c[std::size_t(m)] = at != part.joined.end() && (*at)[0] == v ? (*at)[1] : -1;
        }
        if (c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && std::binary_search(faces.begin(), faces.end(), c))
            part.dropped.push_back(f);
    }
}

// Copies a placed part into mesh and list; with link set, the faces point
// at their vertices and are listed in face_refs.
void copy_part(const SlabPart& part, Mesh& mesh, std::vector<int>* list, bool link)
{
    std::vector<int> global(part.vertices.size());
    std::size_t joined = 0, at = part.vertex_offset;
    for (std::size_t v = 0; v < global.size(); ++v) {
        if (joined < part.joined.size() && part.joined[joined][0] == int(v)) {
            global[v] = int(part.before_offset + part.joined[joined++][1]);
            continue;
        }
        const Point &p = part.vertices[v], &n = part.normals[v];
        mesh.vertices[at] = Vector(p.x, p.y, p.z, float(at));
        mesh.normals[at] = Vector(n.x, n.y, n.z);
        mesh.colours[at] = Vector(0.5f, 0.5f, 0.7f, 1.0f);
        global[v] = int(at++);
    }
    std::size_t dropped = 0, out = part.face_offset;
    for (std::size_t f = 0; f < part.faces.size() / 3; ++f) {
        if (dropped < part.dropped.size() && part.dropped[dropped] == int(f)) {
            ++dropped;
            continue;
        }
        Face& face = mesh.faces[out];
        for (int c = 0; c < 3; ++c) {
            face.index[c] = global[std::size_t(part.faces[3 * f + std::size_t(c)])];
            if (link)
                face.vertex[c] = &mesh.vertices[std::size_t(face.index[c])];
        }
        if (link)
            mesh.face_refs[out] = &face;
        ++out;
    }
    if (list)
        std::copy(part.list.begin(), part.list.end(), list->begin() + std::ptrdiff_t(part.list_offset));
}

// A thread's edge slots, made on its first slab.
using ThreadSlots = std::optional<EdgeSlots>;
// A list of count items and the work for each, work(item, edge slots).
using Phase = std::pair<int, std::function<void(int, ThreadSlots&)>>;

// Runs the phases in turn, each item taken by the next thread free, on the
// calling thread alone (not entering OpenMP) when threads is 1. The team
// always has every thread, as a smaller one makes OpenMP end the others to
// start them again later. Running out of memory throws once all are done.
void share_out(int threads, std::initializer_list<Phase> phases)
{
    std::atomic<bool> out_of_memory{false};
    const auto run = [&](const Phase& phase, int item, ThreadSlots& edges) {
        try {
            phase.second(item, edges);
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        }
    };
    if (threads <= 1) {
        ThreadSlots edges;
        for (const Phase& phase : phases)
            for (int item = 0; item < phase.first; ++item)
                run(phase, item, edges);
    } else {
#pragma omp parallel
        {
            ThreadSlots edges;
            for (const Phase& phase : phases) {
#pragma omp for schedule(dynamic, 1)
                for (int item = 0; item < phase.first; ++item)
                    run(phase, item, edges);
            }
        }
    }
    if (out_of_memory)
        throw std::bad_alloc();
}

// Marches the lattice in slabs of planes, on every core for a large one,
// and joins the slabs into mesh and list.
void march_slabs(IsoSurface& iso, std::vector<int>* list)
{
    Lattice lattice(iso);
    if (lattice.below < 0 || lattice.below >= 765)
        return;   // every corner on one side
    const int n = iso.cells;
    const std::size_t grid = std::size_t(n) * std::size_t(n) * std::size_t(n);
    const int threads = grid >= kShareFromVoxels / 2 ? omp_get_max_threads() : 1;
    // Slabs of four planes or more: a vertex lies near one side at most.
    const int slabs = threads > 1 ? std::min(std::max(1, n / 4), 4 * threads) : 1;
    const int chunks = std::min(int(lattice.nb), 4 * threads);
    std::vector<SlabPart> parts(static_cast<std::size_t>(slabs));
    const auto fill = [&](int c, ThreadSlots&) {
        const auto begin = [&](int at) { return lattice.nb * std::size_t(at) / std::size_t(chunks); };
        lattice.fill(begin(c), begin(c + 1));
    };
    const auto march = [&](int s, ThreadSlots& edges) {
        if (!edges)
            edges.emplace(n);
        // Stamps from 1 on, n + 2 a slab (its planes' x positions).
        SlabMarch(lattice, *edges, parts[std::size_t(s)], 1 + s * (n + 2))
            .march(int(std::int64_t(n) * s / slabs), int(std::int64_t(n) * (s + 1) / slabs), list != nullptr);
    };
    share_out(threads, {{chunks, fill}, {slabs, march}});

    Mesh& mesh = iso.mesh;
    const bool link = mesh.faces.empty();
    std::array<std::size_t, 3> total{mesh.vertices.size(), mesh.faces.size(), list ? list->size() : 0};
    const auto join = [&](int s, ThreadSlots&) { join_to_before(parts[std::size_t(s) + 1], parts[std::size_t(s)]); };
    // The parts one after another, as one sweep over all the cells has them.
    const auto place = [&](int, ThreadSlots&) {
        for (std::size_t s = 0; s < parts.size(); ++s) {
            SlabPart& part = parts[s];
            part.vertex_offset = total[0];
            part.face_offset = total[1];
            part.list_offset = total[2];
            if (s > 0) {   // the slab before's joined vertices all come before its high seam
                const SlabPart& before = parts[s - 1];
                part.before_offset = std::ptrdiff_t(before.vertex_offset) - std::ptrdiff_t(before.joined.size());
            }
            total[0] += part.vertices.size() - part.joined.size();
            total[1] += part.faces.size() / 3 - part.dropped.size();
            total[2] += part.list.size();
        }
        if (list)
            list->resize(total[2]);
    };
    // Mesh list l (0 to 4) and its new length, given to work.
    const auto with_list = [&](int l, auto work) {
        std::vector<Vector>* const vectors[3] = {&mesh.vertices, &mesh.normals, &mesh.colours};
        if (l < 3)
            work(*vectors[l], total[0]);
        else if (l == 3)
            work(mesh.faces, total[1]);
        else if (link)
            work(mesh.face_refs, total[1]);
    };
    const auto size = [&](int l, ThreadSlots&) { with_list(l, [](auto& v, std::size_t n) { v.resize(n); }); };
    const auto copy = [&](int s, ThreadSlots&) { copy_part(parts[std::size_t(s)], mesh, list, link); };
    // Worth the threads only for a large surface. Then the lists' fresh
    // blocks are faulted in on every core, and filled with default values
    // side by side (a fresh list's values are written one by one, hundreds
    // of MiB for a large surface).
    std::size_t made = 0;
    for (const SlabPart& part : parts)
        made += part.faces.size() / 3;
    const int merging = made >= 4 * kShareFromVoxels ? threads : 1;
    share_out(merging, {{slabs - 1, join}, {1, place}});
    for (int l = 0; l < 5; ++l)
        with_list(l, [&](auto& v, std::size_t n) { reserve_fresh(v, n, merging > 1); });
    share_out(merging, {{5, size}, {slabs, copy}});
    if (!link)
        mesh.link_faces();   // added to a mesh with faces, whose lists have moved
}

} // namespace

bool IsoSurface::extract(std::vector<int>* list)
{
    const std::size_t vertices_before = mesh.vertices.size(), faces_before = mesh.faces.size();
    const std::size_t list_before = list ? list->size() : 0;
    bool ok = true;
    try {
        if (volume && volume->has_voxels() && cells > 0) {
            // Lone cells marched before share their vertices and faces with
            // this extraction, and cells under eight rounding steps a side
            // make points that meet across the lattice: then each cell is
            // marched as a lone one.
            if (!vertex_keys.empty() || !face_keys.empty() || double(cell_size) * 100000.0 < 8.0) {
                const float h = cell_size;
                for (int i = 0; i < cells; ++i)
                    for (int j = 0; j < cells; ++j)
                        for (int k = 0; k < cells; ++k)
                            polygonise_cell(float(i) * h, float(j) * h, float(k) * h, h, list);
                mesh.link_faces();
            } else {
                march_slabs(*this, list);
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        mesh.vertices.resize(vertices_before);
        mesh.normals.resize(vertices_before);
        mesh.colours.resize(vertices_before);
        mesh.faces.resize(faces_before);
        if (list)
            list->resize(list_before);
        std::printf("ERROR: out of memory building the iso-surface (%d cells a side)\n", cells);
        show_warning_box(QStringLiteral("WARNING"), QStringLiteral("Not enough memory for the iso-surface.\n"));
    }
    face_keys.clear();
    vertex_keys.clear();
    mesh.vertex_count = int(mesh.vertices.size());
    mesh.face_count = int(mesh.faces.size());
    if (!ok) {
        try {
            mesh.link_faces();
        } catch (const std::bad_alloc&) {
            mesh.clear();
        }
    }
    return ok;
}
