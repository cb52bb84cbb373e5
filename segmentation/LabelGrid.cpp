#include "LabelGrid.h"

#include <algorithm>
#include <cstring>

void LabelGrid::reset(int w, int h, int d)
{
    width = w;
    height = h;
    depth = d;
    const std::size_t row = row_stride(), plane = plane_stride();
    cells.assign(plane * (std::size_t(d) + 2), FREE);
    unsigned char* c = cells.data();
    std::memset(c, OUTSIDE, plane);
    std::memset(c + plane * (std::size_t(d) + 1), OUTSIDE, plane);
    for (int z = 0; z < d; ++z) {
        unsigned char* p = c + plane * std::size_t(z + 1);
        std::memset(p, OUTSIDE, row);
        std::memset(p + row * (std::size_t(h) + 1), OUTSIDE, row);
        for (int y = 0; y < h; ++y) {
            unsigned char* r = p + row * std::size_t(y + 1);
            r[0] = OUTSIDE;
            r[w + 1] = OUTSIDE;
        }
    }
}

std::vector<int32_t> LabelGrid::settle(bool collect, std::size_t expected)
{
    // After a fill: TAKEN and PENDING become SET, REJECTED becomes FREE.
    unsigned char after[256];
    for (int i = 0; i < 256; ++i)
        after[i] = (unsigned char)i;
    after[TAKEN] = after[PENDING] = SET;
    after[REJECTED] = FREE;

    std::vector<int32_t> taken(collect ? expected + std::size_t(width) : 0);
    std::size_t k = 0;
    std::int64_t base = 0;   // volume index of the row's first voxel
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y, base += width) {
            unsigned char* r = cells.data() + cell(0, y, z);
            if (collect) {
                // Room for a whole row, so that every voxel can be written
                // and only the taken ones kept.
                if (taken.size() < k + std::size_t(width))
                    taken.resize(std::max(2 * taken.size(), k + std::size_t(width)));
                int32_t* out = taken.data();
                for (int x = 0; x < width; ++x) {
                    out[k] = int32_t(base + x);
                    k += r[x] == TAKEN;
                }
            }
            for (int x = 0; x < width; ++x)
                r[x] = after[r[x]];
        }
    taken.resize(k);
    return taken;
}
