// Every parallel voxel loop gives the same bytes on one thread and on eight.
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include "Filter3D.h"
#include "Floodfill.h"
#include "IsoSurface.h"
#include "TestVolume.h"
#include "ThreadCount.h"
#include "VolDomain.h"
#include "Volume.h"

namespace {

// Smooth random structure: noise, blurred by a few box passes so that fills
// and surfaces meet large connected regions and long boundaries.
Volume textured_volume(int w, int h, int d, unsigned seed)
{
    Volume v = make_volume(w, h, d);
    std::mt19937 rng(seed);
    std::vector<float> f(v.voxel_count());
    for (float& x : f)
        x = float(rng() % 256);
    for (int pass = 0; pass < 2; ++pass)
        for (int z = 1; z < d - 1; ++z)
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x) {
                    const std::size_t i = v.index64(x, y, z);
                    f[i] = (f[i] * 2 + f[i - 1] + f[i + 1] + f[i - std::size_t(w)] + f[i + std::size_t(w)]
                            + f[i - std::size_t(w) * h] + f[i + std::size_t(w) * h]) / 8;
                }
    for (std::size_t i = 0; i < v.voxel_count(); ++i) {
        const unsigned char g = (unsigned char)(f[i]);
        v.voxels[4 * i] = g;
        v.voxels[4 * i + 1] = (unsigned char)(g ^ (i & 7));
        v.voxels[4 * i + 2] = (unsigned char)(255 - g);
        v.voxels[4 * i + 3] = (unsigned char)(rng() % 3 == 0 ? 0 : g);
    }
    return v;
}

std::vector<unsigned char> bytes(const Volume& v) { return {v.voxels, v.voxels + v.byte_count()}; }

struct FilterCase {
    const char* name;
    std::function<void(Filter3D&)> run;
};

TEST(ThreadCount, FiltersGiveTheSameBytesOnOneAndEightThreads)
{
    const FilterCase cases[] = {
        {"gaussian 5", [](Filter3D& f) { f.gaussian(5, 5 / 4.9); }},
        {"gaussian 9", [](Filter3D& f) { f.gaussian(9, 2.5); }},
        {"unsharp 7", [](Filter3D& f) { f.unsharp(0, 0, 7 / 4.9f, 7); }},
        {"sobel", [](Filter3D& f) { f.sobel(4); }},
        {"equalise", [](Filter3D& f) { f.histogram_equalise(); }},
        {"stretch", [](Filter3D& f) { f.contrast_stretch(); }},
    };
    // An odd, non-cubic grid: planes and runs split unevenly.
    const Volume original = textured_volume(45, 38, 41, 7);
    for (const FilterCase& c : cases) {
        auto filtered = [&](int threads) {
            return with_threads(threads, [&] {
                Volume v = original;
                Filter3D f;
                f.volume = &v;
                c.run(f);
                return bytes(v);
            });
        };
        const std::vector<unsigned char> one = filtered(1);
        EXPECT_NE(one, bytes(original)) << c.name << " changed nothing: the case tests nothing";
        EXPECT_EQ(one, filtered(8)) << c.name;
    }
}

struct FillResult {
    std::vector<int32_t> voxels;
    int count = 0, current_label = 0;
    std::vector<unsigned char> labels;
    bool operator==(const FillResult& o) const
    {
        return voxels == o.voxels && count == o.count && current_label == o.current_label && labels == o.labels;
    }
};

struct FillCase {
    const char* name;
    std::size_t least;   // voxels the fill must take for the case to mean something
    bool wide;           // on the wide volume, whose fronts are wide enough to share out
    std::function<VolDomain*(Floodfill&, Vector, Vector*)> run;
};

TEST(ThreadCount, FillsTakeTheSameVoxelsOnOneAndEightThreads)
{
    const FillCase cases[] = {
        {"depth 500", 20000, true, [](Floodfill& f, Vector s, Vector* c) { f.mode = FILL_NONZERO; return f.fill_depth(s, 500, "d", c); }},
        {"depth 9", 1000, true, [](Floodfill& f, Vector s, Vector* c) { f.mode = FILL_NONZERO; return f.fill_depth(s, 9, "d", c); }},
        {"seed band", 20000, false, [](Floodfill& f, Vector s, Vector* c) { f.mode = FILL_SEED_BAND; return f.fill_seeded(s, 60, "d", c); }},
        {"gain seeded", 20000, false, [](Floodfill& f, Vector s, Vector* c) { return f.fill_gain_seeded(s, 140, 90, -0.3, "d", c); }},
        {"gain", 20000, false, [](Floodfill& f, Vector, Vector* c) { return f.fill_gain(150, 100, -0.3, "d", c); }},
        {"region", 100, false, [](Floodfill& f, Vector s, Vector* c) {
             f.k = 1.2;
             f.capacity = 40;
             f.mode = FILL_REGION;
             return f.fill_seeded(s, 40, "d", c);
         }},
    };
    Volume small = textured_volume(64, 60, 56, 3);
    // Depth fills grow layer by layer; layers share out from 16384 cells.
    Volume wide = make_volume(120, 120, 40);
    for (std::size_t i = 0; i < wide.voxel_count(); ++i)
        wide.voxels[4 * i] = wide.voxels[4 * i + 3] = (unsigned char)(i % 7 == 0 ? 0 : 1 + i % 13);
    for (const FillCase& c : cases) {
        Volume& source = c.wide ? wide : small;
        auto filled = [&](int threads) {
            return with_threads(threads, [&] {
                Floodfill f;
                f.set_channel_mode(Floodfill::CHANNEL_RED);
                f.source = &source;
                f.reset();
                Vector colour(255, 0, 0, 255);
                std::unique_ptr<VolDomain> d(c.run(f, c.wide ? Vector(60, 60, 20) : Vector(30, 31, 27), &colour));
                return FillResult{d->voxels, f.count, f.current_label, f.labels.cells};
            });
        };
        const FillResult one = filled(1);
        EXPECT_GE(one.voxels.size(), c.least) << c.name << ": too small a fill to test anything";
        EXPECT_TRUE(one == filled(8)) << c.name;
    }
}

struct Surface {
    std::vector<float> vertices, normals;   // x, y, z, w / x, y, z
    std::vector<int> faces, list;
    int vertex_count = 0, face_count = 0;
    bool operator==(const Surface& o) const
    {
        return vertices == o.vertices && normals == o.normals && faces == o.faces && list == o.list
               && vertex_count == o.vertex_count && face_count == o.face_count;
    }
};

Surface extract(Volume& v, int cells, float iso)
{
    IsoSurface s;
    s.volume = &v;
    s.cells = cells;
    s.cell_size = 1.0f / float(cells);
    s.iso = iso;
    Surface out;
    s.extract(&out.list);
    for (const Vector& p : s.mesh.vertices)
        out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z, p.w});
    for (const Vector& p : s.mesh.normals)
        out.normals.insert(out.normals.end(), {p.x, p.y, p.z});
    for (const Face& f : s.mesh.faces)
        out.faces.insert(out.faces.end(), {f.index[0], f.index[1], f.index[2]});
    out.vertex_count = s.mesh.vertex_count;
    out.face_count = s.mesh.face_count;
    return out;
}

TEST(ThreadCount, IsoSurfacesAreTheSameMeshOnOneAndEightThreads)
{
    Volume v = textured_volume(48, 44, 52, 11);
    struct Case {
        int cells;
        float iso;
    };
    // Cells finer than, equal to and coarser than the voxels; slabs of one
    // cell and of several; grids marched in one sweep and in slabs.
    for (const Case c : {Case{48, 128}, Case{23, 100}, Case{61, 140}, Case{8, 128}}) {
        const Surface one = with_threads(1, [&] { return extract(v, c.cells, c.iso); });
        EXPECT_GT(one.face_count, 50) << c.cells;
        EXPECT_TRUE(one == with_threads(8, [&] { return extract(v, c.cells, c.iso); })) << c.cells;
        EXPECT_TRUE(one == with_threads(3, [&] { return extract(v, c.cells, c.iso); })) << c.cells;
    }
}

// The kernel thread ids of a full OpenMP team.
std::set<long> team_thread_ids()
{
    std::set<long> ids;
#pragma omp parallel
    {
        const long id = long(syscall(SYS_gettid));
#pragma omp critical(team_thread_ids)
        ids.insert(id);
    }
    return ids;
}

// Work with fewer pieces than threads still runs on the whole team: a team
// smaller than the last one makes OpenMP end the threads left out, and the
// next full team starts new ones, half a millisecond or more each time.
TEST(ThreadCount, WorkWithFewPiecesKeepsTheThreads)
{
    // Eight planes: a size-5 filter writes four, fewer than the threads.
    Volume thin = textured_volume(128, 128, 8, 5);
    // A surface of 4 to 8 blocks of 65,536 faces, linked on the threads.
    Volume wide = textured_volume(64, 64, 64, 13);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"gaussian over four planes",
         [&] {
             Filter3D f;
             f.volume = &thin;
             f.gaussian(5, 5 / 4.9);
         }},
        {"iso-surface of four to eight blocks of faces",
         [&] {
             const Surface s = extract(wide, 60, 128);
             EXPECT_GE(s.face_count, 4 << 16);
             EXPECT_LT(s.face_count, 8 << 16);
         }},
    };
    with_threads(8, [&] {
        for (const Case& c : cases) {
            const std::set<long> before = team_thread_ids();
            ASSERT_EQ(before.size(), 8u);
            c.run();
            EXPECT_EQ(before, team_thread_ids()) << c.name;
        }
    });
}

} // namespace
