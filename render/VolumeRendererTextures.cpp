// Texture building and the histogram.
#include "VolumeRenderer.h"

#include <cstdint>
#include <cstring>

#include <GL/gl.h>
#include <GL/glu.h>

#include "CoreHooks.h"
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

void VolumeRenderer::build_3d_texture()
{
    if (!tex_image_3d)
        return;
    glBindTexture(GL_TEXTURE_3D, 0);
    set_3d_texture_parameters();
    tex_image_3d(GL_TEXTURE_3D, 0, GL_COMPRESSED_RGBA_ARB, volume->texwidth, volume->texheight, volume->texdepth, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, volume->voxels);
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

    // Zero-filled, so a cancelled copy leaves transparent slices behind, and
    // the rows D..P-1 of the XZ and YZ slices are transparent too. The XY
    // slices are the volume's own bytes: only those copied count.
    std::vector<std::uint32_t> xz(h * w * p, 0u);
    std::vector<std::uint32_t> yz(w * h * p, 0u);

    delete_2d_stacks();
    xy_names.assign(d, 0u);
    xz_names.assign(h, 0u);
    yz_names.assign(w, 0u);

    half_extents[0] = float(W - 1) / 2;
    half_extents[1] = float(H - 1) / 2;
    half_extents[2] = float(D - 1) / 2;
    half_extents[3] = -half_extents[0];
    half_extents[4] = -half_extents[1];
    half_extents[5] = -half_extents[2];

    const unsigned char* voxels = volume->voxels;
    std::size_t copied = 0;
    {
        auto progress = open_progress_dialog(QStringLiteral("Creating 2D Texture maps..."), D);
        for (std::size_t z = 0; z < d; ++z) {
            if (progress->step(int(z)))
                break;
            for (std::size_t y = 0; y < h; ++y) {
                const unsigned char* row = voxels + ((y + z * h) * w) * 4;
                std::uint32_t* xz_row = xz.data() + (y * p + z) * w;
                for (std::size_t x = 0; x < w; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, row + x * 4, 4);
                    xz_row[x] = v;
                    yz[x * h * p + y * p + z] = v;
                }
            }
            copied = z + 1;
        }
    }

    glGenTextures(GLsizei(D), xy_names.data());
    glGenTextures(GLsizei(H), xz_names.data());
    glGenTextures(GLsizei(W), yz_names.data());

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);

    // The dialog labels do not name the stack each pass uploads.
    upload_stack(QStringLiteral("Loading XY 2D Texture maps..."), yz_names,
                 reinterpret_cast<const unsigned char*>(yz.data()), P, H);
    std::vector<std::uint32_t>().swap(yz);
    upload_stack(QStringLiteral("Loading XZ 2D Texture maps..."), xz_names,
                 reinterpret_cast<const unsigned char*>(xz.data()), W, P);
    std::vector<std::uint32_t>().swap(xz);

    // XY slices straight from the volume; the ones the copy pass did not
    // reach are uploaded empty.
    std::vector<unsigned char> empty;
    if (copied < d)
        empty.assign(w * h * 4, 0);
    {
        const std::size_t slice_bytes = w * h * 4;
        auto progress = open_progress_dialog(QStringLiteral("Loading YZ 2D Texture maps..."), D);
        for (std::size_t k = 0; k < d; ++k) {
            if (progress->step(int(k))) {
                glDeleteTextures(GLsizei(d - k), xy_names.data() + k);
                std::fill(xy_names.begin() + std::ptrdiff_t(k), xy_names.end(), 0u);
                break;
            }
            const unsigned char* slice = k < copied ? voxels + k * slice_bytes : empty.data();
            glBindTexture(GL_TEXTURE_2D, xy_names[k]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, W, H, GL_RGBA, GL_UNSIGNED_BYTE, slice);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    compute_histogram();
}

// One stack: every mipmap level in the same uncompressed format (a
// compressed level 0 over uncompressed mipmaps is incomplete and samples
// white). Slices that a cancel leaves without image lose their names, and
// the drawers skip them.
void VolumeRenderer::upload_stack(const QString& label, std::vector<GLuint>& names, const unsigned char* buffer,
                                  int width, int height)
{
    const std::size_t slice_bytes = std::size_t(width) * std::size_t(height) * 4;
    const std::size_t count = names.size();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    auto progress = open_progress_dialog(label, int(count));
    for (std::size_t k = 0; k < count; ++k) {
        if (progress->step(int(k))) {
            glDeleteTextures(GLsizei(count - k), names.data() + k);
            std::fill(names.begin() + std::ptrdiff_t(k), names.end(), 0u);
            break;
        }
        glBindTexture(GL_TEXTURE_2D, names[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                          buffer + k * slice_bytes);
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
        const unsigned char* v = volume->voxels;
        const std::size_t n = volume->voxel_count();
        for (std::size_t i = 0; i < n; ++i, v += 4)
            ++bins[histogram_value(v, channel)];
    }
    if (histogram_owner.redraw)
        histogram_owner.redraw();
}
