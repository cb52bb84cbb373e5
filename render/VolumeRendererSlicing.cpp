// The volume drawers of render modes 1, 2 and 3.
#include "VolumeRenderer.h"

#include <cmath>

#include <GL/gl.h>

#include "Volume.h"

void VolumeRenderer::draw_3d_texture()
{
    if (!has_volume())
        return;
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = arcball.transform[i];
    // The transpose of the rotation is used as its inverse, which holds while the upper 3x3 is a
    // pure rotation. Applied around the texture centre 0.5, it turns the screen-parallel quads'
    // coordinates back into the volume's frame.
    m[3] = m[7] = m[11] = 0;
    float inverse[16];
    matrix4_transpose(inverse, m);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.5f);
    glMultMatrixf(inverse);
    glTranslatef(-0.5f, -0.5f, -0.5f);
    glMatrixMode(GL_MODELVIEW);

    glBindTexture(GL_TEXTURE_3D, 0);
    const bool shaded = begin_volume_pass();

    const int n = slice_count;
    glBegin(GL_QUADS);
    // A fixed normal: the lit quads must not take the last mesh's normal.
    glNormal3f(0, 0, 1);
    // Slices run from i = -n/2 up to n + n/2 - 1, so t spans about -0.5 to 1.5 and z spans -256 to
    // 256. That covers the cube from every angle. Rising z draws the quads back to front. With n =
    // 256, i runs -128..383 and z runs -256..255.
    for (int i = -(n / 2); i < n + n / 2; ++i) {
        const float t = float(i) / float(n);
        const float z = t * 256 - 128;
        // Texture coordinates -0.5..1.5 across ±256 units give 256 units per texture unit, the
        // same scale t has along z.
        glTexCoord3f(-0.5f, -0.5f, t);
        glVertex3f(pan_x - 256, pan_y - 256, z);
        glTexCoord3f(1.5f, -0.5f, t);
        glVertex3f(pan_x + 256, pan_y - 256, z);
        glTexCoord3f(1.5f, 1.5f, t);
        glVertex3f(pan_x + 256, pan_y + 256, z);
        glTexCoord3f(-0.5f, 1.5f, t);
        glVertex3f(pan_x - 256, pan_y + 256, z);
    }
    glEnd();
    end_volume_pass(shaded);
}

// Returns whether the shader was taken up. The caller must hand that value to end_volume_pass,
// which leaves the shader only in that case.
bool VolumeRenderer::begin_volume_pass()
{
    const bool shaded = shaders_wanted();
    if (shaded)
        shader.use();
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_3D);
    glEnable(GL_BLEND);
    set_blend_mode(blend_mode);
    return shaded;
}

void VolumeRenderer::end_volume_pass(bool shaded)
{
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    if (shaded)
        shader.unuse();
    // Resets the texture matrix so later 2D textures and overlays are not rotated by the volume's
    // matrix.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void VolumeRenderer::draw_2d_textures()
{
    if (!has_volume() || xy_names.empty())
        return;
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMultMatrixf(arcball.transform);

    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 3; ++i)
        view_direction[i] = (m[4 * i + 2] - m[4 * i + 3]) / (m[14] - m[15]);

    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor3f(1, 1, 1);
    glNormal3f(0, 0, 1);
    // The half-extents are in texels, and this scale brings them onto the 256-unit cube: a
    // 512-wide volume is scaled by 0.5 in x.
    glScalef(256.0f / float(volume->texwidth), 256.0f / float(volume->texheight), 256.0f / float(volume->texdepth));

    const float dx = std::fabs(view_direction[0]), dy = std::fabs(view_direction[1]),
                dz = std::fabs(view_direction[2]);
    // Picks the stack most nearly facing the view by the largest component. A tie goes to XY: with
    // dx = dy = 0.7 and dz = 0.1, neither strict test holds.
    if (dx > dy && dx > dz)
        draw_yz_stack(view_direction[0]);
    else if (dy > dx && dy > dz)
        draw_xz_stack(view_direction[1]);
    else
        draw_xy_stack(view_direction[2]);

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
}

namespace {

void textured_quad(const float tex[4][2], const float v[4][3])
{
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2fv(tex[k]);
        glVertex3fv(v[k]);
    }
    glEnd();
}

// One stack back to front. Slices are drawn from index 0 up when `towards`
// is negative, else from the last down; the position moves one unit before
// each slice. `quad` draws the bound slice at a position.
template <class Quad>
void draw_stack(const std::vector<GLuint>& names, float towards, float start_negative, float start_positive,
                Quad quad)
{
    const int count = int(names.size());
    if (towards < 0) {
        float pos = start_negative;
        // pos moves even for a skipped slice of name 0, so slice k always sits at start_negative +
        // k + 1, whatever slices are missing.
        for (int k = 0; k < count; ++k) {
            pos += 1;
            if (names[std::size_t(k)] == 0)
                continue;
            glBindTexture(GL_TEXTURE_2D, names[std::size_t(k)]);
            quad(pos);
        }
    } else {
        float pos = start_positive;
        for (int k = count - 1; k >= 0; --k) {
            pos -= 1;
            if (names[std::size_t(k)] == 0)
                continue;
            glBindTexture(GL_TEXTURE_2D, names[std::size_t(k)]);
            quad(pos);
        }
    }
}

} // namespace

void VolumeRenderer::draw_xy_stack(float dz)
{
    if (!has_volume())
        return;
    const float hx = half_extents[0], hy = half_extents[1], hz = half_extents[2];
    const int D = int(xy_names.size());
    draw_stack(xy_names, dz, -hz, hz - float(depth_power - D - 2), [&](float z) {
        const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float v[4][3] = {{-hx, -hy, z}, {hx, -hy, z}, {hx, hy, z}, {-hx, hy, z}};
        textured_quad(tex, v);
    });
}

void VolumeRenderer::draw_xz_stack(float dy)
{
    if (!has_volume())
        return;
    const float hx = half_extents[0], hy = half_extents[1], hz = half_extents[2];
    // XZ slices are depth_power texels deep, but only the first xy_names.size() rows hold slices.
    // The texture therefore stops at that fraction: 100 slices of 128 gives 0.78125.
    const float t = float(xy_names.size()) / float(depth_power);
    draw_stack(xz_names, dy, -hy, hy, [&](float y) {
        const float tex[4][2] = {{0, 0}, {1, 0}, {1, t}, {0, t}};
        const float v[4][3] = {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz}};
        textured_quad(tex, v);
    });
}

void VolumeRenderer::draw_yz_stack(float dx)
{
    if (!has_volume())
        return;
    const float hx = half_extents[0], hy = half_extents[1], hz = half_extents[2];
    const float s = float(xy_names.size()) / float(depth_power);
    draw_stack(yz_names, dx, -hx, hx, [&](float x) {
        // In the YZ slices depth runs along the texture's s axis, the width of depth_power. So s
        // carries the fraction and t runs along y.
        const float tex[4][2] = {{0, 0}, {0, 1}, {s, 1}, {s, 0}};
        const float v[4][3] = {{x, -hy, -hz}, {x, hy, -hz}, {x, hy, hz}, {x, -hy, hz}};
        textured_quad(tex, v);
    });
}
