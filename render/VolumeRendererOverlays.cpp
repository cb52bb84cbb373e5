// Overlays, stereo and frame grabbing.
#include "VolumeRenderer.h"

#include <GL/gl.h>

#include "TextLabel.h"
#include "Volume.h"

namespace {

// Fills a text label for the font drawer. Every overlay label gets style 1, while the caller picks
// the size.
TextLabel label(const QString& text, const Vector& position, const Vector& colour, int size)
{
    TextLabel l;
    l.text = text.toStdString();
    l.position = position;
    l.colour = colour;
    l.size = size;
    l.style = 1;
    return l;
}

} // namespace

// Frames per second over a span of milliseconds. A span of zero or less counts as 1 ms, so the
// rate never divides by zero: 5 frames in 250 ms give 5 * 1000 / 250 = 20.
float frame_rate(int frames, qint64 ms)
{
    return float(frames) * 1000.0f / float(ms > 0 ? ms : 1);
}

// Shows one decimal below 10 fps and none from 10 up: 7.46 becomes "7.5fps" and 23.6 becomes
// "24fps".
QString frame_rate_text(float rate)
{
    return QStringLiteral("%1fps").arg(double(rate), 0, 'f', rate < 10 ? 1 : 0);
}

void VolumeRenderer::draw_fps()
{
    // The rate is measured over every fifth call. restart() returns the time since the last
    // restart and starts the clock again, and the four calls in between redraw the last text.
    if (++frame_counter >= 5) {
        fps = frame_rate(5, frame_clock.restart());
        fps_text = frame_rate_text(fps);
        frame_counter = 0;
    }
    glDisable(GL_LIGHTING);
    glPushMatrix();
    fonts.draw_text(label(fps_text, Vector(185, 220, -400), Vector(1, 1, 1, 1), 1));
    glPopMatrix();
}

void VolumeRenderer::draw_cursor()
{
    // Alpha test, blending and lighting are switched on again at the end, whatever they were
    // before the call.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glLineWidth(2);
    glPushMatrix();
    fonts.draw_text(label(cursor_text, cursor_position, Vector(1, 1, 1, 1), 0));
    glPopMatrix();
    const Vector& c = cursor_position;
    // Three 10-unit strokes centred on the cursor: green along x, red along y, blue along z.
    glBegin(GL_LINES);
    glColor3f(0, 1, 0);
    glVertex3f(c.x - 5, c.y, c.z);
    glVertex3f(c.x + 5, c.y, c.z);
    glColor3f(1, 0, 0);
    glVertex3f(c.x, c.y - 5, c.z);
    glVertex3f(c.x, c.y + 5, c.z);
    glColor3f(0, 0, 1);
    glVertex3f(c.x, c.y, c.z - 5);
    glVertex3f(c.x, c.y, c.z + 5);
    glEnd();
    glLineWidth(1);
    glEnable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
}

void VolumeRenderer::draw_axes()
{
    glDisable(GL_LIGHTING);
    glPushMatrix();
    // The translation sets the small axis marker at (-175, 175) and the scale makes its unit axes
    // 20 units long. The arcball transform makes the marker turn with the volume.
    glTranslatef(-175, 175, 0);
    glScalef(20, 20, 20);
    glMultMatrixf(arcball.transform);
    glLineWidth(2);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 1, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, 1);
    glEnd();
    glPushMatrix();
    // Each letter sits at 1.2 on its axis, just past the tip, in that axis's colour.
    fonts.draw_text(label(QStringLiteral("X"), Vector(1.2f, 0, 0), Vector(1, 0, 0, 1), 2));
    fonts.draw_text(label(QStringLiteral("Y"), Vector(0, 1.2f, 0), Vector(0, 1, 0, 1), 2));
    fonts.draw_text(label(QStringLiteral("Z"), Vector(0, 0, 1.2f), Vector(0, 0, 1, 1), 2));
    glPopMatrix();
    glPopMatrix();
}

void VolumeRenderer::draw_slice_planes(int mode)
{
    if (!volume)
        return;
    // Maps a slice index onto the -128..128 cube: slice_x 64 of a 256-wide texture gives (0.25 -
    // 0.5) * 256 = -64.
    const float x = (float(slice_x) / float(volume->texwidth) - 0.5f) * 256;
    const float y = (float(slice_y) / float(volume->texheight) - 0.5f) * 256;
    const float z = (float(slice_z) / float(volume->texdepth) - 0.5f) * 256;
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    // In mode 3 the alpha test drops texels of alpha 0, so only the opaque parts of the slice
    // images show. Modes 2 and 3 fill the planes with a texture, and any other mode draws outlines
    // only.
    if (mode == 3) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0);
    }
    struct Plane {
        GLuint texture;
        float colour[3];
        float corners[4][3];
    };
    // The x plane is outlined in blue, y in red and z in green. The corners run round each square,
    // so the same order serves both the outline loop and the textured quad.
    const Plane planes[3] = {
        {999, {0, 0, 1}, {{x, -128, -128}, {x, 128, -128}, {x, 128, 128}, {x, -128, 128}}},
        {998, {1, 0, 0}, {{-128, y, -128}, {128, y, -128}, {128, y, 128}, {-128, y, 128}}},
        {997, {0, 1, 0}, {{-128, -128, z}, {128, -128, z}, {128, 128, z}, {-128, 128, z}}},
    };
    static const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Plane& p : planes) {
        glColor4f(p.colour[0], p.colour[1], p.colour[2], 1);
        glBegin(GL_LINE_LOOP);
        for (const auto& c : p.corners)
            glVertex3fv(c);
        glEnd();
        if (mode == 2 || mode == 3) {
            glColor3f(1, 1, 1);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, p.texture);
            glBegin(GL_QUADS);
            for (int k = 0; k < 4; ++k) {
                glTexCoord2fv(tex[k]);
                glVertex3fv(p.corners[k]);
            }
            glEnd();
            glDisable(GL_TEXTURE_2D);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (mode == 3)
        glDisable(GL_ALPHA_TEST);
}

void VolumeRenderer::draw_bounding_box()
{
    glColor3ub(GLubyte(box_colour.red()), GLubyte(box_colour.green()), GLubyte(box_colour.blue()));
    // Each loop is a face given as corner indices. Together the four loops cover all twelve cube
    // edges, and some edges are drawn twice.
    static const int loops[4][4] = {{1, 5, 7, 3}, {2, 6, 4, 0}, {4, 5, 1, 0}, {3, 7, 6, 2}};
    for (const auto& loop : loops) {
        glBegin(GL_LINE_LOOP);
        for (int i : loop)
            glVertex3f(cube_corners[i].x, cube_corners[i].y, cube_corners[i].z);
        glEnd();
    }
    glEnable(GL_LIGHTING);
}

void VolumeRenderer::draw_meshes()
{
    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    // Scaling is applied after the translation, so a mesh vertex v lands at 256 * (v - 0.5): 0
    // maps to -128 and 1 maps to 128, matching the cube.
    glScalef(256, 256, 256);
    glTranslatef(-0.5f, -0.5f, -0.5f);
    glColor3f(0.5f, 0.5f, 0.5f);
    for (const Mesh& mesh : meshes)
        mesh.draw(GL_TRIANGLES);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glPopMatrix();
}

void VolumeRenderer::draw_scale_bar()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glLoadIdentity();
    // The bar is drawn on an identity modelview and sized by s = (256 + zoom) / 256. With zoom
    // 256, s is 2, so the 100-unit bar is 200 units long and starts at (-400, 400).
    const float s = (256 + zoom) / 256;
    glTranslatef(-200 * s, 200 * s, 0);
    glScalef(s, s, 1);
    glColor3f(0.5f, 0.5f, 0.5f);
    glLineWidth(1);
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(100, 0, 0);
    glEnd();
    // Ticks every 20 units from 0 to 100. The end ticks, 0 and 5, are three pixels wide.
    for (int i = 0; i < 6; ++i) {
        glLineWidth(i == 0 || i == 5 ? 3 : 1);
        glBegin(GL_LINES);
        glVertex3f(float(i) * 20, -5, 0);
        glVertex3f(float(i) * 20, 5, 0);
        glEnd();
    }
    glLineWidth(1);
    fonts.draw_text(label(QStringLiteral("100 microns"), Vector(0, 10, 0), Vector(0.5f, 0.5f, 0.5f, 1), 1));
    glPopMatrix();
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void VolumeRenderer::draw_anaglyph()
{
    // Both eye frusta are scaled by k = n / L, so their window of half_w by half_h lies at the
    // focal distance L. Each eye is shifted by e = ±0.25 in both frustum and scene, which makes
    // the two views meet at that plane.
    const double n = camera.near_plane, f = camera.far_plane, L = camera.focal_length;
    // The frustum is as high as the camera's window (in its units of
    // 1/120) and as wide as the viewport's aspect asks: the picture keeps
    // its proportions on screen whatever the window's shape.
    const double half_h = camera.height / 120.0;
    const double aspect = viewport_height > 0 ? double(viewport_width) / double(viewport_height) : 1.0;
    const double half_w = half_h * aspect;
    const double k = n / L;

    // Colour is cleared once and depth once per pass, so the second eye is not hidden behind the
    // first. Pass 0 writes red only and pass 1 writes blue only.
    glClear(GL_COLOR_BUFFER_BIT);
    for (int pass = 0; pass < 2; ++pass) {
        const double e = pass == 0 ? 0.25 : -0.25;
        glClear(GL_DEPTH_BUFFER_BIT);
        glStencilFunc(GL_ALWAYS, 1, 1);
        if (pass == 0)
            glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
        else
            glColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_TRUE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(k * (e - half_w), k * (e + half_w), -k * half_h, k * half_h, n, f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(e, 0, 0);
        glTranslated(0, 0, -L);
        glPushMatrix();
        draw_scene();
        glPopMatrix();
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

QImage VolumeRenderer::grab_frame()
{
    // Returns an empty image for a zero-sized viewport or when the image cannot be allocated.
    if (viewport_width <= 0 || viewport_height <= 0)
        return QImage();
    QImage image(viewport_width, viewport_height, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    // RGBA rows are width * 4 bytes, always a multiple of 4. With row length 0 they pack tight,
    // just as QImage lays out its own rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, viewport_width, viewport_height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // OpenGL rows run bottom-up; the picture is opaque whatever alpha the
    // buffer holds.
    return image.mirrored().convertToFormat(QImage::Format_RGB32);
}
