// Render mode 4: the volume cut into n^3 bricks held in main memory; every
// frame each drawn brick is uploaded into one small 3D texture, sliced by
// screen-parallel quads and clipped to its own rotated box. Transparent
// bricks keep no voxels and show only a red outline.
#include "VolumeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "ArcBallMatrix.h"
#include "BrickCut.h"
#include "Volume.h"

void VolumeRenderer::init_3dTexture_bricks()
{
    if (!has_volume())
        return;
    const int n = bricks_per_axis;
    const long long total = n < 1 ? 0 : (long long)n * n * n;
    std::printf("init_3dTexture_bricks()\n");
    std::printf("Number of bricks: %lld\n", total);
    std::printf("Brick Resolutions: %d x %d x %d\n", brick_side(volume->texwidth, n), brick_side(volume->texheight, n),
                brick_side(volume->texdepth, n));

    BrickCut cut = cut_bricks(*volume, n);
    std::printf("Building Brick: ");
    for (long long b = 0; b < total; ++b)
        std::printf("%lld,", b);
    std::printf("\n");
    std::printf("Bricks: %d / %lld\n", cut.non_empty, total);
    std::fflush(stdout);

    // Sorted for the brick list; each centre keeps its brick number in w.
    std::sort(cut.centres.begin(), cut.centres.end());

    const bool new_count = !bricks_built || brick_centres.size() != cut.centres.size();
    brick_voxels = std::move(cut.voxels);
    brick_centres = std::move(cut.centres);
    empty_bricks = std::move(cut.empty);
    for (int a = 0; a < 3; ++a) {
        brick_size[a] = cut.size[a];
        brick_world_size[a] = cut.world_size[a];
    }
    brick_count_per_axis = cut.per_axis;
    if (new_count)
        brick_draw_limit = int(total);
    bricks_built = brick_centres.empty() ? 0 : 1;
}

void VolumeRenderer::sort_bricks()
{
    brick_order = bricks_back_to_front(rotated_brick_centres);
}

void VolumeRenderer::upload_brick(int b)
{
    if (!bricks_built || !tex_image_3d || b < 0 || std::size_t(b) >= brick_voxels.size()
        || brick_voxels[std::size_t(b)].empty())
        return;
    set_3d_texture_parameters();
    tex_image_3d(GL_TEXTURE_3D, 0, GL_RGBA, brick_size[0], brick_size[1], brick_size[2], 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, brick_voxels[std::size_t(b)].data());
}

void VolumeRenderer::draw_bricks()
{
    if (!has_volume() || brick_centres.empty() || brick_count_per_axis < 1)
        return;
    const std::size_t count = brick_centres.size();
    rotated_brick_centres.resize(count);
    brick_order.resize(count);

    // s: the brick side in world units when n divides the texture sides;
    // k stretches the box where it does not (the last brick then reaches
    // past the cube, over transparent voxels).
    const float s = 256.0f / float(brick_count_per_axis);
    brick_box.build_planes(s);
    const float k[3] = {brick_world_size[0] / s, brick_world_size[1] / s, brick_world_size[2] / s};
    const float reach = s * std::max({k[0], k[1], k[2], 1.0f});   // half-width of the quads

    const float* T = arcball.transform;
    float rotation[16];
    std::copy(T, T + 16, rotation);
    rotation[3] = rotation[7] = rotation[11] = 0;
    float inverse[16];
    matrix4_transpose(inverse, rotation);

    for (std::size_t j = 0; j < count; ++j) {
        const Vector& c = brick_centres[j];
        rotated_brick_centres[j] = Vector(T[0] * c.x + T[4] * c.y + T[8] * c.z + T[12],
                                          T[1] * c.x + T[5] * c.y + T[9] * c.z + T[13],
                                          T[2] * c.x + T[6] * c.y + T[10] * c.z + T[14], c.w);
    }
    sort_bricks();

    if (brick_texture == 0)
        glGenTextures(1, &brick_texture);
    glBindTexture(GL_TEXTURE_3D, brick_texture);
    brick_box.current = -1;
    brick_box.show_all = 1;

    // The box of a brick: the modelview of its outlines and clip planes.
    auto box_modelview = [&](const Vector& r) {
        glLoadIdentity();
        glTranslatef(pan_x, pan_y, -zoom);
        glTranslatef(r.x, r.y, r.z);
        glMultMatrixf(T);
        glScalef(k[0], k[1], k[2]);
    };

    const std::size_t limit = std::size_t(std::max(0, brick_draw_limit));
    for (std::size_t m = 0; m < count && m < limit; ++m) {
        const Vector r = rotated_brick_centres[std::size_t(brick_order[m])];
        const int b = int(r.w);
        glMatrixMode(GL_MODELVIEW);
        // Outlines keep their colour whatever lighting an overlay left on.
        glDisable(GL_LIGHTING);
        if (empty_bricks[std::size_t(b)]) {
            glPushMatrix();
            box_modelview(r);
            glColor3f(1, 0, 0);
            brick_box.draw_outlines();
            glPopMatrix();
            continue;
        }

        upload_brick(b);
        glPushMatrix();
        box_modelview(r);
        glColor3f(1, 1, 1);
        brick_box.draw_outlines();
        brick_box.apply_clip_planes();
        brick_box.enable_clip_planes();
        glPopMatrix();

        // Texture coordinates 0..1 fall on the brick's own box.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0.5f);
        glScalef(1 / k[0], 1 / k[1], 1 / k[2]);
        glMultMatrixf(inverse);
        glTranslatef(-0.5f, -0.5f, -0.5f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(pan_x, pan_y, -zoom);

        const bool shaded = begin_volume_pass();
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        const float lo = 0.5f - reach / s, hi = 0.5f + reach / s;
        // Farthest quad first: the view looks along -z.
        for (float h = -reach; h < reach; h += 1) {
            const float t = 0.5f + h / s;
            const float z = r.z + h;
            glTexCoord3f(lo, lo, t);
            glVertex3f(r.x - reach, r.y - reach, z);
            glTexCoord3f(hi, lo, t);
            glVertex3f(r.x + reach, r.y - reach, z);
            glTexCoord3f(hi, hi, t);
            glVertex3f(r.x + reach, r.y + reach, z);
            glTexCoord3f(lo, hi, t);
            glVertex3f(r.x - reach, r.y + reach, z);
        }
        glEnd();
        end_volume_pass(shaded);
        brick_box.disable_clip_planes();
    }
    glBindTexture(GL_TEXTURE_3D, 0);
}
