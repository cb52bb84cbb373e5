// Texture building and the histogram.
#include "VolumeRenderer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "CoreHooks.h"
#include "Texture3DFill.h"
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
    if (building) {
        build_again = true;
        return;
    }
    struct Building {
        bool& flag;
        explicit Building(bool& f) : flag(f) { flag = true; }
        ~Building() { flag = false; }
    } guard(building);
    do {
        build_again = false;
        if (!has_volume())
            return;
        if (render_mode == RENDER_BRICKS)
            init_3dTexture_bricks();
        else if (render_mode == RENDER_2D_TEXTURES)
            build_2d_stacks();
        else if (render_mode == 2 || render_mode == 3)
            build_3d_texture();
    } while (build_again);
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
    // A volume of one piece is uploaded with its storage. A larger one gets
    // its storage first, then its voxels a piece at a time, a step each.
    // The storage call cannot be split: a software renderer clears new
    // texture memory at no less than about 256 MB/s (a busy machine), a
    // second or more for a large volume. A load's progress dialog due by
    // the end of it is put on screen before it.
    const std::vector<Texture3DPiece> pieces = texture_3d_pieces(W, H, D, texture_3d_piece_bytes);
    const bool one_call = pieces.size() <= 1;
    const unsigned char* with_storage = one_call ? volume->voxels : nullptr;
    auto progress = open_progress_stage(QStringLiteral("Loading 3D Texture map..."), int(pieces.size()));
    const std::size_t storage_bytes = one_call || fits ? volume->byte_count() : volume->byte_count() / 4;
    progress->long_step_ahead(int(storage_bytes * 1000 / (std::size_t(256) << 20)));
    if (fits) {
        tex_image_3d(GL_TEXTURE_3D, 0, GL_RGBA8, W, H, D, 0, GL_RGBA, GL_UNSIGNED_BYTE, with_storage);
        fits = glGetError() != GL_OUT_OF_MEMORY;
    }
    if (!fits) {
        std::printf("3D texture %d x %d x %d does not fit uncompressed: using a compressed texture\n", W, H, D);
        std::fflush(stdout);
        tex_image_3d(GL_TEXTURE_3D, 0, GL_COMPRESSED_RGBA_ARB, W, H, D, 0, GL_RGBA, GL_UNSIGNED_BYTE, with_storage);
    }
    texture_3d_format = fits ? GL_RGBA8 : GL_COMPRESSED_RGBA_ARB;
    if (one_call)
        progress->step(1);
    else
        fill_texture_3d(tex_sub_image_3d, W, H, volume->voxels, pieces, *progress);
}

void VolumeRenderer::release_textures()
{
    if (tex_image_3d) {
        glBindTexture(GL_TEXTURE_3D, 0);
        tex_image_3d(GL_TEXTURE_3D, 0, GL_RGBA8, 0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    if (brick_texture != 0)
        glDeleteTextures(1, &brick_texture);
    brick_texture = 0;
    for (std::vector<GLuint>* names : {&xy_names, &xz_names, &yz_names}) {
        delete_texture_names(*names);
        names->clear();
    }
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

void VolumeRenderer::build_2d_stacks()
{
    const int W = volume->texwidth, H = volume->texheight, D = volume->texdepth;
    const int P = next_power_of_two(D);
    depth_power = P;
    const std::size_t slice_bytes = std::size_t(W) * std::size_t(H) * 4;

    // The new stacks are drawn only once complete: a frame painted while the
    // progress dialog lets events through finds no stack (not half of one).
    // The old names are filled again where their slices keep their size.
    std::vector<GLuint> old_xy = std::move(xy_names), old_xz = std::move(xz_names), old_yz = std::move(yz_names);
    xy_names.clear();
    xz_names.clear();
    yz_names.clear();

    half_extents[0] = float(W - 1) / 2;
    half_extents[1] = float(H - 1) / 2;
    half_extents[2] = float(D - 1) / 2;
    half_extents[3] = -half_extents[0];
    half_extents[4] = -half_extents[1];
    half_extents[5] = -half_extents[2];

    // The slices z the copy takes from the volume: all, unless the dialog
    // stops it. The texels themselves are gathered slice by slice as each
    // stack is uploaded (whole copies of the XZ and YZ stacks cost more in
    // fresh memory than the copying).
    int copied = D;
    {
        auto progress = open_progress_dialog(QStringLiteral("Creating 2D Texture maps..."), D);
        for (int z = 0; z < D; ++z)
            if (progress->step(z)) {
                copied = z;
                break;
            }
    }

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);

    const unsigned char* voxels = volume->voxels;
    // The dialog labels do not name the stack each pass uploads.
    std::vector<GLuint> new_yz =
        upload_stack(QStringLiteral("Loading XY 2D Texture maps..."), std::move(old_yz), W, P, H,
                     [&](int k0, int k1, unsigned char* out) -> const unsigned char* {
                         copy_yz_slices(voxels, W, H, P, copied, k0, k1, out);
                         return out;
                     });
    std::vector<GLuint> new_xz =
        upload_stack(QStringLiteral("Loading XZ 2D Texture maps..."), std::move(old_xz), H, W, P,
                     [&](int k0, int k1, unsigned char* out) -> const unsigned char* {
                         copy_xz_slices(voxels, W, H, P, copied, k0, k1, out);
                         return out;
                     });
    // XY slices straight from the volume; the ones the copy did not reach
    // are uploaded empty.
    std::vector<GLuint> new_xy =
        upload_stack(QStringLiteral("Loading YZ 2D Texture maps..."), std::move(old_xy), D, W, H,
                     [&](int k0, int k1, unsigned char* out) -> const unsigned char* {
                         const unsigned char* first = voxels + std::size_t(k0) * slice_bytes;
                         if (k1 <= copied)
                             return first;
                         const std::size_t kept = std::size_t(std::max(0, copied - k0));
                         std::memcpy(out, first, kept * slice_bytes);
                         std::memset(out + kept * slice_bytes, 0, (std::size_t(k1 - k0) - kept) * slice_bytes);
                         return out;
                     });
    glBindTexture(GL_TEXTURE_2D, 0);
    xy_names = std::move(new_xy);
    xz_names = std::move(new_xz);
    yz_names = std::move(new_yz);
    compute_histogram();
}

void VolumeRenderer::delete_texture_names(const std::vector<GLuint>& names)
{
    for (GLuint name : names)
        if (name != 0)
            glDeleteTextures(1, &name);
}

// `count` names for slices of width x height texels: the old ones of a
// stack whose slices have that size (filling an image of the same size
// again keeps the texture's memory, where a new texture takes fresh memory
// and clears it), new ones for the rest; old names left over are deleted.
std::vector<GLuint> VolumeRenderer::stack_names(std::vector<GLuint> old, int count, int width, int height)
{
    old.erase(std::remove(old.begin(), old.end(), 0u), old.end());
    std::vector<GLuint> names;
    if (!old.empty()) {
        GLint old_width = 0, old_height = 0;
        glBindTexture(GL_TEXTURE_2D, old.front());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &old_width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &old_height);
        if (old_width == width && old_height == height) {
            const std::size_t kept = std::min(old.size(), std::size_t(count));
            names.assign(old.begin(), old.begin() + std::ptrdiff_t(kept));
            old.erase(old.begin(), old.begin() + std::ptrdiff_t(kept));
        }
        delete_texture_names(old);
    }
    const std::size_t reused = names.size();
    names.resize(std::size_t(count), 0u);
    if (std::size_t(count) > reused)
        glGenTextures(GLsizei(std::size_t(count) - reused), names.data() + reused);
    return names;
}

// One stack of `count` slices of width x height texels, made by `fill` a
// run of slices at a time: level 0 and every mipmap level, all
// uncompressed (a compressed level 0 over uncompressed mipmaps is
// incomplete and samples white). Each run and its mipmaps, with the texels
// gluBuild2DMipmaps makes, are made on every core, a group of slices to a
// thread, in one half of a scratch buffer kept between builds (fresh
// memory costs more than the work), while this thread uploads the run
// before from the other half. Slices that a cancel leaves without image
// lose their names, and the drawers skip them.
std::vector<GLuint> VolumeRenderer::upload_stack(const QString& label, std::vector<GLuint> old_names, int count,
                                                 int width, int height, const SliceFill& fill)
{
    std::vector<GLuint> names = stack_names(std::move(old_names), count, width, height);
    const std::size_t slice_bytes = std::size_t(width) * std::size_t(height) * 4;
    const std::vector<MipLevel> levels = mipmap_levels(width, height);
    const std::size_t chain_bytes = mipmap_chain_bytes(width, height);
    // Runs of up to 64 slices in about 32 MB, in eight groups or more (the
    // YZ copy reads runs of `group` voxels).
    const int run = std::max(1, std::min({count, 64, int((std::size_t(32) << 20) / (slice_bytes + chain_bytes))}));
    const int group = std::max(1, run / 8);
    const std::size_t half = std::size_t(run) * (slice_bytes + chain_bytes);
    if (stack_scratch.size() < 2 * half)
        stack_scratch.resize(2 * half);
    unsigned char* const scratch = stack_scratch.data();
    std::vector<const unsigned char*> level0(2 * std::size_t(run));

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    auto progress = open_progress_dialog(label, count);
    int cancelled_at = -1;
    // Uploads run r (OpenGL only on this thread, the team's master).
    auto upload = [&](int r) {
        const int k0 = r * run, k1 = std::min(count, k0 + run);
        const std::size_t h = std::size_t(r % 2);
        const unsigned char* chains = scratch + h * half + std::size_t(run) * slice_bytes;
        for (int k = k0; k < k1; ++k) {
            if (progress->step(k)) {
                cancelled_at = k;
                return;
            }
            glBindTexture(GL_TEXTURE_2D, names[std::size_t(k)]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level0[h * std::size_t(run) + std::size_t(k - k0)]);
            const unsigned char* chain = chains + std::size_t(k - k0) * chain_bytes;
            for (std::size_t l = 0; l < levels.size(); ++l)
                glTexImage2D(GL_TEXTURE_2D, GLint(l + 1), GL_RGBA8, levels[l].width, levels[l].height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, chain + levels[l].offset);
        }
    };
    const int runs = (count + run - 1) / run;
    for (int r = 0; r <= runs && cancelled_at < 0; ++r) {
        const int k0 = r * run, k1 = std::min(count, k0 + run);
        const std::size_t h = std::size_t(r % 2);
        const int groups = r < runs ? (k1 - k0 + group - 1) / group : 0;
#pragma omp parallel
        {
#pragma omp master
            if (r > 0)
                upload(r - 1);
#pragma omp for schedule(dynamic, 1) nowait
            for (int g = 0; g < groups; ++g) {
                const int a = k0 + g * group, b = std::min(k1, a + group);
                const std::size_t first = std::size_t(a - k0);
                unsigned char* buffer = scratch + h * half;
                const unsigned char* slices = fill(a, b, buffer + first * slice_bytes);
                build_mipmap_chains(slices, slice_bytes, b - a, width, height,
                                    buffer + std::size_t(run) * slice_bytes + first * chain_bytes);
                for (int k = a; k < b; ++k)
                    level0[h * std::size_t(run) + std::size_t(k - k0)] = slices + std::size_t(k - a) * slice_bytes;
            }
        }
    }
    if (cancelled_at >= 0) {
        glDeleteTextures(GLsizei(count - cancelled_at), names.data() + cancelled_at);
        std::fill(names.begin() + std::ptrdiff_t(cancelled_at), names.end(), 0u);
    }
    return names;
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
