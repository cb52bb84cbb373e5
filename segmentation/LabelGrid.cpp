#include "LabelGrid.h"
#include "Parallel.h"

#include <algorithm>
#include <cstring>

#include <omp.h>

void LabelGrid::reset(int w, int h, int d)
{
    width = w;
    height = h;
    depth = d;
    const std::size_t row = row_stride(), plane = plane_stride();
    // Sized without a first fill: every cell is written below, plane by
    // plane on every core.
    if (cells.size() != plane * (std::size_t(d) + 2)) {
        std::vector<unsigned char>().swap(cells);
        cells.resize(plane * (std::size_t(d) + 2));
    }
    unsigned char* c = cells.data();
    std::memset(c, OUTSIDE, plane);
    std::memset(c + plane * (std::size_t(d) + 1), OUTSIDE, plane);
#pragma omp parallel for schedule(static) if (worth_sharing(cells.size()))
    for (int z = 0; z < d; ++z) {
        unsigned char* p = c + plane * std::size_t(z + 1);
        std::memset(p, OUTSIDE, row);
        std::memset(p + row, FREE, row * std::size_t(h));
        std::memset(p + row * (std::size_t(h) + 1), OUTSIDE, row);
        for (int y = 0; y < h; ++y) {
            unsigned char* r = p + row * std::size_t(y + 1);
            r[0] = OUTSIDE;
            r[w + 1] = OUTSIDE;
        }
    }
}

namespace {

// Written without branches so that the counting loop vectorises.
inline bool taken_cell(unsigned char label)
{
    return (label == LabelGrid::TAKEN) | (label >= LabelGrid::FIRST_STEP);
}

} // namespace

std::vector<int32_t> LabelGrid::settle(bool collect, std::size_t)
{
    // After a fill: TAKEN, step codes and PENDING become SET, REJECTED becomes FREE.
    unsigned char after[256];
    for (int i = 0; i < 256; ++i)
        after[i] = (unsigned char)(i >= FIRST_STEP ? int(SET) : i);
    after[TAKEN] = after[PENDING] = SET;
    after[REJECTED] = FREE;

    // Planes are shared out over the threads: each counts its planes' taken
    // cells, then writes their indices, ascending, at its planes' offset.
    std::vector<std::size_t> per_plane(std::size_t(depth) + 1, 0);
    std::vector<int32_t> taken;
    if (collect) {
#pragma omp parallel for schedule(static) if (worth_sharing(cells.size()))
        for (int z = 0; z < depth; ++z) {
            std::size_t k = 0;
            for (int y = 0; y < height; ++y) {
                const unsigned char* r = cells.data() + cell(0, y, z);
                for (int x = 0; x < width; ++x)
                    k += taken_cell(r[x]);
            }
            per_plane[std::size_t(z) + 1] = k;
        }
        for (int z = 0; z < depth; ++z)
            per_plane[std::size_t(z) + 1] += per_plane[std::size_t(z)];
        resize_for_parallel_writes(taken, per_plane[std::size_t(depth)]);
    }
#pragma omp parallel for schedule(static) if (worth_sharing(cells.size()))
    for (int z = 0; z < depth; ++z) {
        std::size_t k = per_plane[std::size_t(z)];
        // volume index of the plane's first voxel
        std::int64_t base = std::int64_t(z) * std::int64_t(height) * std::int64_t(width);
        for (int y = 0; y < height; ++y, base += width) {
            unsigned char* r = cells.data() + cell(0, y, z);
            if (collect) {
                int32_t* out = taken.data();
                for (int x = 0; x < width; ++x)
                    if (taken_cell(r[x]))
                        out[k++] = int32_t(base + x);
            }
            for (int x = 0; x < width; ++x)
                r[x] = after[r[x]];
        }
    }
    return taken;
}
