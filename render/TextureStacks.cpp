#include "TextureStacks.h"

#include <cstdint>
#include <cstring>

std::vector<MipLevel> mipmap_levels(int w, int h)
{
    std::vector<MipLevel> levels;
    std::size_t offset = 0;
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

void copy_xz_yz_slices(const unsigned char* voxels, int W, int H, int P, int z0, int z1, unsigned char* xz,
                       unsigned char* yz)
{
    const std::size_t w = std::size_t(W), h = std::size_t(H), p = std::size_t(P);
    auto* xz32 = reinterpret_cast<std::uint32_t*>(xz);
    auto* yz32 = reinterpret_cast<std::uint32_t*>(yz);
    // By rows y: each thread writes its own XZ slices, and in the YZ stack
    // its own runs of z, 16 slices (a cache line) at a time.
#pragma omp parallel for schedule(static)
    for (int yi = 0; yi < H; ++yi) {
        const std::size_t y = std::size_t(yi);
        for (int za = z0; za < z1; za += 16) {
            const int zb = za + 16 < z1 ? za + 16 : z1;
            for (int zi = za; zi < zb; ++zi) {
                const std::size_t z = std::size_t(zi);
                const unsigned char* row = voxels + ((y + z * h) * w) * 4;
                std::memcpy(xz32 + (y * p + z) * w, row, w * 4);
                for (std::size_t x = 0; x < w; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, row + x * 4, 4);
                    yz32[x * h * p + y * p + z] = v;
                }
            }
        }
    }
}

void clear_xz_yz_slices(int W, int H, int P, int z0, int z1, unsigned char* xz, unsigned char* yz)
{
    if (z1 <= z0)
        return;
    const std::size_t w = std::size_t(W), h = std::size_t(H), p = std::size_t(P);
    const std::size_t n = std::size_t(z1 - z0);
#pragma omp parallel for schedule(static)
    for (int yi = 0; yi < H; ++yi) {
        const std::size_t y = std::size_t(yi);
        std::memset(xz + ((y * p + std::size_t(z0)) * w) * 4, 0, n * w * 4);
        for (std::size_t x = 0; x < w; ++x)
            std::memset(yz + (x * h * p + y * p + std::size_t(z0)) * 4, 0, n * 4);
    }
}
