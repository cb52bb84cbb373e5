// Construction, the OpenGL callbacks and the redraw cycle.
#include "QtGLWidget.h"

#include <optional>

#include "CoreHookDialogs.h"
#include "PostedWork.h"
#include "WorkProgress.h"

QtGLWidget::QtGLWidget(QWidget* parent, const QString& name) : QOpenGLWidget(parent)
{
    setObjectName(name);
    // A paint that draws nothing keeps the last frame on screen.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    startup_file = 0;
}

QtGLWidget::~QtGLWidget()
{
    // The renderer's fonts and shaders go with the context; its textures
    // are freed first (see release_textures).
    if (context()) {
        makeCurrent();
        renderer.release_textures();
    }
    if (hooks_installed) {
        core_hooks().warning_box = replaced_hooks.warning_box;
        core_hooks().progress_dialog = replaced_hooks.progress_dialog;
    }
}

void QtGLWidget::reset_view_state()
{
    mouse_mode = MOUSE_NONE;
    // Drags draw half the slices, so the view follows the mouse; the
    // release draws them all again.
    lod_while_moving = 1;
    clip_interaction = 0;
    renderer.clip_planes.select_plane(-1);
    objective = 0;
    magnification = 0;
    base_pixel_size = 6.629355f;
    renderer.volume = &working;
    volio.volume = &working;
    volio.meshes = &renderer.meshes;
    drawing = 1;   // stays 1 until the first redraw_event: the first paints draw
}

void QtGLWidget::initializeGL()
{
    if (!hooks_installed) {
        replaced_hooks = core_hooks();
        install_dialog_hooks(this);
        hooks_installed = true;
    }
    reset_view_state();
    renderer.initializeGL();
    background = QColor(50, 50, 50);
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1.0f);

    // The start-up load shows a modal progress dialog: run it from the event
    // loop, not inside this callback.
    if (startup_file == 1) {
        startup_file = 0;
        post_work(this, [this] { emit arc_mode_signal(); });
    }
}

void QtGLWidget::resizeGL(int w, int h)
{
    renderer.viewport_width = width();
    renderer.viewport_height = height();
    renderer.resizeGL(w, h);
    // The framebuffer was recreated empty.
    draw_pending = true;
}

void QtGLWidget::paintGL()
{
    // Before initializeGL the colour is invalid: clear to black.
    const QColor clear = background.isValid() ? background : QColor(0, 0, 0);
    glClearColor(clear.redF(), clear.greenF(), clear.blueF(), 1.0f);
    if (drawing == 1 || draw_pending) {
        draw_pending = false;
        renderer.paintGL();
    }
    glFlush();
}

void QtGLWidget::request_draw()
{
    draw_pending = true;
    update();
}

void QtGLWidget::redraw_event()
{
    request_draw();
    drawing = 0;
}

bool QtGLWidget::make_gl_current()
{
    if (!context())
        return false;
    makeCurrent();
    return true;
}

// The 2D stacks are built under progress dialogs, one a pass, and the 3D
// texture in a stage stepped a piece at a time: outside a load these are
// the stages of one box of their own, which holds the program from the
// first to the last.
void QtGLWidget::rebuild_textures()
{
    if (!make_gl_current())
        return;
    std::optional<WorkProgress> held;
    const int mode = renderer.render_mode;
    const bool stepped = mode == RENDER_2D_TEXTURES || mode == 2 || mode == 3;
    if (stepped && working.has_voxels() && !WorkProgress::running())
        held.emplace(this);
    renderer.load_textures();
}

void QtGLWidget::rebuild_histogram_slot()
{
    if (working.has_voxels())
        renderer.compute_histogram();
}

void QtGLWidget::resize_projection()
{
    if (make_gl_current())
        renderer.resizeGL(renderer.viewport_width, renderer.viewport_height);
}
