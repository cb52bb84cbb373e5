// Texture building and the histogram.
#include "VolumeRenderer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <cstring>

#include <GL/gl.h>
#include <GL/glu.h>

#include "CoreHooks.h"
#include "TextureStacks.h"
#include "Volume.h"

int VolumeRenderer::next_power_of_two(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

void VolumeRenderer::load_textures()
{
    if (!has_volume())
        return;
    if (render_mode == RENDER_BRICKS)
        init_3dTexture_bricks();
    else if (render_mode == RENDER_2D_TEXTURES)
        build_2d_stacks();
    else if (render_mode == 2 || render_mode == 3)
        build_3d_texture();
}

// Lossless RGBA8. Only when that does not fit (the proxy refuses it, or
// the upload runs out of memory) the compressed format is used: lossy, and
// far slower to build and to sample.
void VolumeRenderer::build_3d_texture()
{
    if (!tex_image_3d)
        return;
    const int W = volume->texwidth, H = volume->texheight, D = volume->texdepth;
    glBindTexture(GL_TEXTURE_3D, 0);
    set_3d_texture_parameters();
    while (glGetError() != GL_NO_ERROR) {
    }

    bool fits = true;
    tex_image_3d(GL_PROXY_TEXTURE_3D, 0, GL_RGBA8, W, H, D, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint proxy_width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &proxy_width);
    if (proxy_width == 0)
        fits = false;
    if (fits) {
        tex_image_3d(GL_TEXTURE_3D, 0, GL_RGBA8, W, H, D, 0, GL_RGBA, GL_UNSIGNED_BYTE, volume->voxels);
        fits = glGetError() != GL_OUT_OF_MEMORY;
    }
    if (!fits) {
        std::printf("3D texture %d x %d x %d does not fit uncompressed: using a compressed texture\n", W, H, D);
        std::fflush(stdout);
        tex_image_3d(GL_TEXTURE_3D, 0, GL_COMPRESSED_RGBA_ARB, W, H, D, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     volume->voxels);
    }
    texture_3d_format = fits ? GL_RGBA8 : GL_COMPRESSED_RGBA_ARB;
}

void VolumeRenderer::set_3d_texture_parameters()
{
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void VolumeRenderer::delete_2d_stacks()
{
    for (std::vector<GLuint>* names : {&xy_names, &xz_names, &yz_names}) {
        for (GLuint name : *names)
            if (name != 0)
                glDeleteTextures(1, &name);
        names->clear();
    }
}

void VolumeRenderer::build_2d_stacks()
{
    const int W = volume->texwidth, H = volume->texheight, D = volume->texdepth;
    const int P = next_power_of_two(D);
    depth_power = P;
    const std::size_t w = std::size_t(W), h = std::size_t(H), d = std::size_t(D), p = std::size_t(P);

    // Not zero-filled (that alone costs as much as the copy): the copy
    // writes every texel it reaches, and the rows it does not reach (a
    // cancelled copy, rows D..P-1) are cleared, so they stay transparent.
    // The XY slices are the volume's own bytes: only those copied count.
    std::unique_ptr<unsigned char[]> xz(new unsigned char[h * w * p * 4]);
    std::unique_ptr<unsigned char[]> yz(new unsigned char[w * h * p * 4]);

    delete_2d_stacks();
    // The new stacks are drawn only once complete: a frame painted while the
    // progress dialog lets events through finds no stack (not half of one).
    std::vector<GLuint> new_xy(d, 0u), new_xz(h, 0u), new_yz(w, 0u);

    half_extents[0] = float(W - 1) / 2;
    half_extents[1] = float(H - 1) / 2;
    half_extents[2] = float(D - 1) / 2;
    half_extents[3] = -half_extents[0];
    half_extents[4] = -half_extents[1];
    half_extents[5] = -half_extents[2];

    const unsigned char* voxels = volume->voxels;
    int copied = 0;
    {
        // Slices go in runs of 64 (few parallel passes); the dialog still
        // steps, and may stop the copy, at every slice.
        auto progress = open_progress_dialog(QStringLiteral("Creating 2D Texture maps..."), D);
        bool cancelled = false;
        for (int z0 = 0; z0 < D && !cancelled; z0 += 64) {
            int z1 = std::min(D, z0 + 64);
            for (int z = z0; z < z1; ++z)
                if (progress->step(z)) {
                    z1 = z;
                    cancelled = true;
                    break;
                }
            copy_xz_yz_slices(voxels, W, H, P, z0, z1, xz.get(), yz.get());
            copied = z1;
        }
    }
    clear_xz_yz_slices(W, H, P, copied, P, xz.get(), yz.get());

    glGenTextures(GLsizei(D), new_xy.data());
    glGenTextures(GLsizei(H), new_xz.data());
    glGenTextures(GLsizei(W), new_yz.data());

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);

    // The dialog labels do not name the stack each pass uploads.
    upload_stack(QStringLiteral("Loading XY 2D Texture maps..."), new_yz, yz.get(), P, H);
    yz.reset();
    upload_stack(QStringLiteral("Loading XZ 2D Texture maps..."), new_xz, xz.get(), W, P);
    xz.reset();

    // XY slices straight from the volume; the ones the copy pass did not
    // reach are uploaded empty.
    if (copied < D) {
        const std::size_t slice_bytes = w * h * 4;
        std::unique_ptr<unsigned char[]> xy(new unsigned char[slice_bytes * d]);
        std::memcpy(xy.get(), voxels, slice_bytes * std::size_t(copied));
        std::memset(xy.get() + slice_bytes * std::size_t(copied), 0, slice_bytes * (d - std::size_t(copied)));
        upload_stack(QStringLiteral("Loading YZ 2D Texture maps..."), new_xy, xy.get(), W, H);
    } else {
        upload_stack(QStringLiteral("Loading YZ 2D Texture maps..."), new_xy, voxels, W, H);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    xy_names = std::move(new_xy);
    xz_names = std::move(new_xz);
    yz_names = std::move(new_yz);
    compute_histogram();
}

// One stack of `count` slices, `buffer` holding them one after another:
// level 0 and every mipmap level, all uncompressed (a compressed level 0
// over uncompressed mipmaps is incomplete and samples white). The mipmaps
// are made on every core first, with the texels gluBuild2DMipmaps makes.
// Slices that a cancel leaves without image lose their names, and the
// drawers skip them.
void VolumeRenderer::upload_stack(const QString& label, std::vector<GLuint>& names, const unsigned char* buffer,
                                  int width, int height)
{
    const int count = int(names.size());
    const std::size_t slice_bytes = std::size_t(width) * std::size_t(height) * 4;
    const std::vector<MipLevel> levels = mipmap_levels(width, height);
    const std::size_t chain_bytes = mipmap_chain_bytes(width, height);
    std::unique_ptr<unsigned char[]> chains(new unsigned char[std::max<std::size_t>(1, chain_bytes * std::size_t(count))]);
    build_mipmap_chains(buffer, slice_bytes, count, width, height, chains.get());

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    auto progress = open_progress_dialog(label, count);
    for (int k = 0; k < count; ++k) {
        if (progress->step(k)) {
            glDeleteTextures(GLsizei(count - k), names.data() + k);
            std::fill(names.begin() + std::ptrdiff_t(k), names.end(), 0u);
            break;
        }
        glBindTexture(GL_TEXTURE_2D, names[std::size_t(k)]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     buffer + std::size_t(k) * slice_bytes);
        const unsigned char* chain = chains.get() + std::size_t(k) * chain_bytes;
        for (std::size_t l = 0; l < levels.size(); ++l)
            glTexImage2D(GL_TEXTURE_2D, GLint(l + 1), GL_RGBA8, levels[l].width, levels[l].height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, chain + levels[l].offset);
    }
}

int histogram_value(const unsigned char* v, int channel)
{
    switch (channel) {
    case 1: return int((v[0] + v[1] + v[2]) * 0.3333333333333333 + 0.5);
    case 2: return int((v[0] + v[1] + v[2] + v[3]) * 0.25 + 0.5);
    case 3: return v[0];
    case 4: return v[1];
    case 5: return v[2];
    case 6: return v[3];
    default: return -1;
    }
}

void VolumeRenderer::compute_histogram()
{
    int* bins = histogram_owner.bins;
    if (!bins)
        return;
    std::fill(bins, bins + 256, 0);
    const int channel = histogram_owner.channel ? histogram_owner.channel() : 0;
    if (has_volume() && histogram_value(volume->voxels, channel) >= 0) {
        const unsigned char* voxels = volume->voxels;
        const std::int64_t n = std::int64_t(volume->voxel_count());
        // Per-thread counts, added up at the end: the same bins on any number of threads.
#pragma omp parallel
        {
            std::int64_t own[256] = {};
#pragma omp for schedule(static)
            for (std::int64_t i = 0; i < n; ++i)
                ++own[histogram_value(voxels + i * 4, channel)];
#pragma omp critical
            for (int b = 0; b < 256; ++b)
                bins[b] += int(own[b]);
        }
    }
    if (histogram_owner.redraw)
        histogram_owner.redraw();
}
