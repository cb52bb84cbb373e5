/*
 * Cuts the volume's RGBA texture grid into n^3 bricks and orders them for drawing. cut_bricks
 * walks the brick numbers, copies each brick's voxels with copy_brick, releases the storage of
 * fully transparent bricks and records every brick's centre. bricks_back_to_front sorts brick
 * positions by their rotated z.
 */
#include "BrickCut.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>

#include "Volume.h"

int brick_side(int side, int n)
{
    if (n < 1 || side < 1)
        return 0;
    // Ceiling division. Example: side 100 and n 3 give 34, so three bricks span 102 voxels, and
    // voxels 100 and 101 of the last brick stay transparent.
    return (side + n - 1) / n;
}

namespace {

// Copies brick (i, j, k) out of the volume; false when every alpha is 0.
bool copy_brick(const Volume& v, const int size[3], int i, int j, int k, std::vector<unsigned char>& out)
{
    const std::size_t bw = std::size_t(size[0]), bh = std::size_t(size[1]), bd = std::size_t(size[2]);
    out.assign(bw * bh * bd * 4, 0);
    const int x0 = i * size[0], y0 = j * size[1], z0 = k * size[2];
    // Voxels past the grid stay transparent.
    const int xs = std::max(0, std::min(size[0], v.texwidth - x0));
    const int ys = std::max(0, std::min(size[1], v.texheight - y0));
    const int zs = std::max(0, std::min(size[2], v.texdepth - z0));
    bool opaque = false;
    for (int z = 0; z < zs; ++z)
        for (int y = 0; y < ys; ++y) {
            // Each row copy reads xs voxels starting at (x0, y0 + y, z0 + z); index64 gives the
            // voxel number, which is scaled by 4 bytes per voxel.
            const unsigned char* src = v.voxels + v.index64(x0, y0 + y, z0 + z) * 4;
            unsigned char* dst = out.data() + ((std::size_t(z) * bh + std::size_t(y)) * bw) * 4;
            std::memcpy(dst, src, std::size_t(xs) * 4);
            // The alpha scan stops at the first non-zero alpha; after that, rows are only copied.
            for (int x = 0; x < xs && !opaque; ++x)
                opaque = src[std::size_t(x) * 4 + 3] != 0;
        }
    return opaque;
}

} // namespace

BrickCut cut_bricks(const Volume& v, int n)
{
    BrickCut cut;
    if (n < 1 || !v.has_voxels())
        return cut;
    const int sides[3] = {v.texwidth, v.texheight, v.texdepth};
    cut.per_axis = n;
    for (int a = 0; a < 3; ++a) {
        cut.size[a] = brick_side(sides[a], n);
        // Example: texwidth 100 and n 3 give 34 / 100 x 256 = 87.04 units, slightly more than 256
        // / 3.
        cut.world_size[a] = float(cut.size[a]) / float(sides[a]) * 256.0f;
    }
    const std::size_t total = std::size_t(n) * std::size_t(n) * std::size_t(n);
    cut.voxels.resize(total);
    cut.centres.resize(total);
    cut.empty.assign(total, 0);

    for (long long b = 0; b < static_cast<long long>(total); ++b) {
        // Decodes b = (i n + j) n + k, with k running fastest. Example: n 4 and b 27 give i 1, j
        // 2, k 3.
        const int i = int(b / (n * n)), j = int(b / n % n), k = int(b % n);
        std::vector<unsigned char>& block = cut.voxels[std::size_t(b)];
        if (!copy_brick(v, cut.size, i, j, k, block)) {
            // Swapping with an empty vector releases the memory, which clear alone would keep.
            std::vector<unsigned char>().swap(block);
            cut.empty[std::size_t(b)] = 1;
        }
        const int index[3] = {i, j, k};
        float c[3];
        for (int a = 0; a < 3; ++a)
            c[a] = ((float(index[a] * cut.size[a]) + float(cut.size[a]) / 2) / float(sides[a]) - 0.5f) * 256.0f;
        // w carries the brick number alongside the centre.
        cut.centres[std::size_t(b)] = Vector(c[0], c[1], c[2], float(b));
    }
    cut.non_empty = int(std::count(cut.empty.begin(), cut.empty.end(), 0));
    return cut;
}

std::vector<int> bricks_back_to_front(const std::vector<Vector>& rotated)
{
    std::vector<int> order(rotated.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions by ascending rotated z; stable_sort keeps equal depths in list order.
    std::stable_sort(order.begin(), order.end(),
                     [&rotated](int a, int b) { return rotated[std::size_t(a)].z < rotated[std::size_t(b)].z; });
    return order;
}
