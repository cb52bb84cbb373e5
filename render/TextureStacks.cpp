/*
 * Mipmap-chain and slice-copy routines for the 2D texture stacks. mipmap_levels lays out levels 1
 * and below in one buffer per slice. build_mipmap_chains fills each level with halve_rgba from the
 * level just written before it. copy_xz_slices and copy_yz_slices rearrange the x-fastest voxel
 * grid into XZ or YZ slices that are padded with zeros up to P along z.
 */
#include "TextureStacks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

std::vector<MipLevel> mipmap_levels(int w, int h)
{
    std::vector<MipLevel> levels;
    std::size_t offset = 0;
    // Each side above 1 is halved until both sides are 1. For example, 8 x 2 gives 4 x 1 at offset
    // 0, 2 x 1 at 16 and 1 x 1 at 24. A 1 x 1 image yields no levels.
    while (w > 1 || h > 1) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        levels.push_back({w, h, offset});
        offset += std::size_t(w) * std::size_t(h) * 4;
    }
    return levels;
}

std::size_t mipmap_chain_bytes(int w, int h)
{
    const std::vector<MipLevel> levels = mipmap_levels(w, h);
    // A 1 x 1 image has an empty chain and takes no bytes; otherwise the chain ends where the last
    // level ends.
    if (levels.empty())
        return 0;
    const MipLevel& last = levels.back();
    return last.offset + std::size_t(last.width) * std::size_t(last.height) * 4;
}

void halve_rgba(const unsigned char* src, int w, int h, unsigned char* dst)
{
    if (w > 1 && h > 1) {
        const int hw = w / 2, hh = h / 2;
        const std::size_t row = std::size_t(w) * 4;
        for (int y = 0; y < hh; ++y) {
            const unsigned char* a = src + std::size_t(2 * y) * row;
            const unsigned char* c = a + row;
            unsigned char* out = dst + std::size_t(y) * std::size_t(hw) * 4;
            for (int x = 0; x < hw; ++x, a += 8, c += 8, out += 4)
                for (int k = 0; k < 4; ++k)
                    out[k] = (unsigned char)((a[k] + a[k + 4] + c[k] + c[k + 4] + 2) / 4);
        }
        return;
    }
    // For an image one texel wide or high, pairs are averaged along its longer side, and the
    // result is truncated rather than rounded.
    const int n = (w > 1 ? w : h) / 2;
    for (int i = 0; i < n; ++i, src += 8, dst += 4)
        for (int k = 0; k < 4; ++k)
            dst[k] = (unsigned char)((src[k] + src[k + 4]) / 2);
}

void build_mipmap_chains(const unsigned char* slices, std::size_t slice_bytes, int count, int w, int h,
                         unsigned char* chains)
{
    const std::vector<MipLevel> levels = mipmap_levels(w, h);
    const std::size_t chain = mipmap_chain_bytes(w, h);
#pragma omp parallel for schedule(dynamic, 4)
    // Slices are independent and run in parallel, but within one slice the levels must run in
    // order, since each level reads the one before it.
    for (int k = 0; k < count; ++k) {
        const unsigned char* src = slices + std::size_t(k) * slice_bytes;
        unsigned char* out = chains + std::size_t(k) * chain;
        int sw = w, sh = h;
        for (const MipLevel& level : levels) {
            halve_rgba(src, sw, sh, out + level.offset);
            src = out + level.offset;
            sw = level.width;
            sh = level.height;
        }
    }
}

void copy_xz_slices(const unsigned char* voxels, int W, int H, int P, int copied, int y0, int y1,
                    unsigned char* out)
{
    const std::size_t w = std::size_t(W), h = std::size_t(H), p = std::size_t(P);
    const std::int64_t rows = std::int64_t(y1 - y0) * std::int64_t(P);
    // One row (x = 0..W-1 at one y and z) a step: every thread has work even
    // when the batch holds fewer slices than there are threads.
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < rows; ++i) {
        // Step i is row z of output slice k. It reads voxel row (0, y0 + k, z), because the grid
        // holds H rows for each z.
        const std::size_t k = std::size_t(i) / p, z = std::size_t(i) % p;
        unsigned char* row = out + (k * p + z) * w * 4;
        if (z < std::size_t(copied))
            std::memcpy(row, voxels + ((std::size_t(y0) + k + z * h) * w) * 4, w * 4);
        else
            std::memset(row, 0, w * 4);
    }
}

void copy_yz_slices(const unsigned char* voxels, int W, int H, int P, int copied, int x0, int x1,
                    unsigned char* out)
{
    const std::size_t w = std::size_t(W), h = std::size_t(H), p = std::size_t(P);
    const std::size_t n = std::size_t(x1 - x0), slice = h * p;
    const std::size_t c = std::size_t(copied);
    auto* out32 = reinterpret_cast<std::uint32_t*>(out);
    // By rows y: each thread writes its own rows of every slice, 16 texels
    // along z (a cache line) of each slice at a time, reading runs of x.
#pragma omp parallel for schedule(static)
    for (int yi = 0; yi < H; ++yi) {
        const std::size_t y = std::size_t(yi);
        // Output texel (z, y) of slice k lies at k * slice + y * p + z, so 16 consecutive z of one
        // row share a cache line. Only z below copied is read from the volume.
        for (std::size_t za = 0; za < c; za += 16) {
            const std::size_t zb = std::min(za + 16, c);
            for (std::size_t z = za; z < zb; ++z) {
                const unsigned char* row = voxels + ((y + z * h) * w + std::size_t(x0)) * 4;
                for (std::size_t k = 0; k < n; ++k) {
                    std::uint32_t v;
                    std::memcpy(&v, row + k * 4, 4);
                    out32[k * slice + y * p + z] = v;
                }
            }
        }
        // Zeroes texels z = copied through P - 1 of row y in every slice of the batch.
        for (std::size_t k = 0; k < n; ++k)
            std::fill(out32 + k * slice + y * p + c, out32 + k * slice + (y + 1) * p, 0u);
    }
}
