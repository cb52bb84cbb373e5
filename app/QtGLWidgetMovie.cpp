// Movies: scripted turns, clipping-plane and section sweeps and domain
// fades. Every frame is drawn at once with the state its script set and
// written as "Movie/image<n + 100000>.bmp" under the working directory.
#include "QtGLWidget.h"

#include <algorithm>
#include <cstdio>

#include <QDir>

#include "ListDomain.h"
#include "SaveFileCommit.h"

namespace {

QString movie_frame_name(int n)
{
    return QStringLiteral("Movie/image") + QString::number(n + 100000) + QStringLiteral(".bmp");
}

bool movie_directory_ready()
{
    if (QDir(QStringLiteral("Movie")).exists() || QDir().mkpath(QStringLiteral("Movie")))
        return true;
    std::printf("ERROR: cannot create the directory Movie, no frame written\n");
    std::fflush(stdout);
    return false;
}

// The opacity of the tissue at an angle of the fade: 100 down to 0.
int domain_fade_percent(int angle)
{
    const int p = int((1 - angle * 0.002777777777777778) * 100);
    return std::clamp(p, 0, 100);
}

} // namespace

void QtGLWidget::draw_now()
{
    if (!make_gl_current())
        return;
    drawing = 1;
    paintGL();
    drawing = 0;
    // Shows the frame just drawn; that paint draws nothing new.
    update();
}

bool QtGLWidget::save_movie_frame(int n)
{
    draw_now();
    if (!make_gl_current() || !movie_directory_ready())
        return false;
    // Whole or not at all: a frame cut short never replaces an older one.
    return save_image_whole(renderer.grab_frame(), movie_frame_name(n), "BMP");
}

int QtGLWidget::movie_rotate(int axis, int max, int& counter, int step)
{
    // A step below 1 would never reach max.
    if (step < 1)
        return max;
    for (int angle = 0; angle <= max; angle += step) {
        const float a = float(angle);
        switch (axis) {
        case 1: renderer.rotate_view(a, 0, 0); break;
        case 2: renderer.rotate_view(0, a, 0); break;
        case 3: renderer.rotate_view(0, 0, a); break;
        case 4: renderer.rotate_view(a, a, 0); break;
        default: break;
        }
        save_movie_frame(counter);
        ++counter;
    }
    return max;
}

void QtGLWidget::movie_rotY360()
{
    if (!movie_directory_ready())
        return;
    int counter = 0;
    movie_rotate(2, 360, counter, 2);
}

void QtGLWidget::movie_rotY720()
{
    if (!movie_directory_ready())
        return;
    int counter = 0;
    movie_rotate(2, 720, counter, 2);
}

void QtGLWidget::movie_rotY360rotX360()
{
    if (!movie_directory_ready())
        return;
    int counter = 0;
    movie_rotate(2, 360, counter, 2);
    movie_rotate(1, 360, counter, 2);
}

void QtGLWidget::movie_rotXY360()
{
    if (!movie_directory_ready())
        return;
    int counter = 0;
    movie_rotate(4, 360, counter, 2);
}

void QtGLWidget::show_domains(const ListDomain* list, int percent)
{
    // No list shows the tissue alone, as an empty one does.
    const ListDomain none;
    if (!list)
        list = &none;
    if (working.has_voxels() && loaded.has_voxels()) {
        // The tissue is the loaded copy, on the working volume's grid.
        list->render_with_tissue(working.voxels, loaded.voxels, percent, working.texwidth, working.texheight,
                                 working.texdepth, 4, 4);
    }
    rebuild_textures();
    emit frames_redraw_signal();
}

void QtGLWidget::movie_domains(ListDomain* list) { domain_movie(list, true); }
void QtGLWidget::movie_domains2(ListDomain* list) { domain_movie(list, false); }

void QtGLWidget::domain_movie(ListDomain* list, bool last_turn_about_x_and_y)
{
    if (!movie_directory_ready())
        return;
    loaded = working;
    show_domains(list, 100);
    draw_now();
    int counter = 0;
    for (int a = 0; a <= 360; a += 2) {
        renderer.rotate_view(0, float(a), 0);
        save_movie_frame(counter++);
    }
    for (int a = 0; a <= 360; a += 2) {
        const int p = domain_fade_percent(a);
        std::printf("%d\n", p);
        std::fflush(stdout);
        renderer.rotate_view(float(a), float(a), 0);
        show_domains(list, p);
        save_movie_frame(counter++);
    }
    for (int a = 0; a <= 360; a += 2) {
        if (last_turn_about_x_and_y)
            renderer.rotate_view(float(a), float(a), 0);
        else
            renderer.rotate_view(0, float(a), 0);
        save_movie_frame(counter++);
    }
}

void QtGLWidget::movie_viewport()
{
    renderer.viewport_width = width();
    renderer.viewport_height = height();
    renderer.arcball.set_bounds(float(width()), float(height()));
}

void QtGLWidget::clip_sweep(int plane, int& counter)
{
    PlaneWidgetInCube& planes = renderer.clip_planes;
    planes.clip_set = 0;
    clip_interaction = 1;
    planes.select_plane(plane);
    planes.click(Vector(0, 0), 3);
    for (int v = 0; v >= -510; v -= 10) {
        planes.drag(Vector(0, float(v)));
        save_movie_frame(counter++);
    }
    for (int v = -512; v <= -2; v += 10) {
        planes.drag(Vector(0, float(v)));
        save_movie_frame(counter++);
    }
    planes.select_plane(-1);
    clip_interaction = 0;
    save_movie_frame(counter++);
}

void QtGLWidget::movie_rotYXclip()
{
    if (!movie_directory_ready())
        return;
    movie_viewport();
    int counter = 0;
    for (int c = 0; c <= 360; c += 2) {
        renderer.set_view_angles(90, 0, float(c));
        save_movie_frame(counter++);
    }
    clip_sweep(4, counter);
    for (int a = 90; a <= 180; a += 10) {
        renderer.set_view_angles(float(a), 0, 360);
        save_movie_frame(counter++);
    }
    clip_sweep(1, counter);
    for (int a = 180; a >= 90; a -= 10) {
        renderer.set_view_angles(float(a), 0, 360);
        save_movie_frame(counter++);
    }
}

// Slice index `slice` runs 0 .. size - 1 and back to 0, one frame each. It
// stays at 0 after the last frame: one step further would name slice -1.
void QtGLWidget::section_sweep(int& slice, int size, int& counter)
{
    for (int i = 0; i <= 2 * size - 2; ++i) {
        emit frames_redraw_signal();
        save_movie_frame(counter++);
        if (i == 2 * size - 2)
            break;
        if (i < size - 1)
            ++slice;
        else
            --slice;
    }
}

void QtGLWidget::movie_sectionsXYZ()
{
    if (!movie_directory_ready())
        return;
    VolumeRenderer& r = renderer;
    movie_viewport();
    r.set_view_angles(90, 0, 0);
    r.slice_x = r.slice_y = r.slice_z = 0;
    draw_now();
    int counter = 0;
    section_sweep(r.slice_y, working.texheight, counter);
    for (int a = 90; a <= 180; ++a) {
        r.set_view_angles(float(a), 0, 0);
        save_movie_frame(counter++);
    }
    r.slice_x = r.slice_y = r.slice_z = 0;
    section_sweep(r.slice_z, working.texdepth, counter);
    for (int a = 0; a <= 90; ++a) {
        r.set_view_angles(180, float(a), 0);
        save_movie_frame(counter++);
    }
    r.slice_x = r.slice_y = r.slice_z = 0;
    section_sweep(r.slice_x, working.texwidth, counter);
}
