// Keys, the mouse, and drag and drop.
#include "QtGLWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "PostedWork.h"
#include "ViewKeys.h"

namespace {
Vector mouse_point(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return Vector(float(p.x()), float(p.y()), 0);
}
} // namespace

void QtGLWidget::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty() && apply_view_key(renderer, text.at(0)) == ViewKeyEffect::ResizeAndRedraw)
        resize_projection();
    request_draw();
}

void QtGLWidget::mousePressEvent(QMouseEvent* event)
{
    const Vector p = mouse_point(event);
    last_mouse = p;
    int button_mode = -1;   // PlaneWidgetInCube's click mode: 1 left, 2 middle, 3 right
    switch (event->button()) {
    case Qt::LeftButton:
        mouse_mode = MOUSE_TRACKBALL;
        renderer.arcball.click(&p);
        if (lod_while_moving == 1) {
            renderer.slice_count /= 2;
            renderer.stack_stride = 2;
            reduced_detail = true;
        }
        button_mode = 1;
        break;
    case Qt::MiddleButton:
        mouse_mode = MOUSE_MIDDLE;
        button_mode = 2;
        break;
    case Qt::RightButton:
        mouse_mode = MOUSE_ZOOM;
        button_mode = 3;
        break;
    default: break;
    }
    if (button_mode > 0) {
        drawing = 1;
        if (clip_interaction == 1) {
            mouse_mode = MOUSE_CLIP_PLANE;
            renderer.clip_planes.click(p, button_mode);
        }
        if (renderer.arb2d_drag == 1) {
            mouse_mode = MOUSE_ARB2D;
            renderer.arb2d_planes.click(p, button_mode);
        }
        mouseMoveEvent(event);
    }
    update();
}

void QtGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    const Vector p = mouse_point(event);
    const int dy = int(p.y - last_mouse.y);
    switch (mouse_mode) {
    case MOUSE_TRACKBALL: renderer.arcball.mouse_move(&p); break;
    case MOUSE_CLIP_PLANE: renderer.clip_planes.drag(p); break;
    case MOUSE_ZOOM:
        // Dragging downwards enlarges the picture.
        renderer.zoom -= float(dy);
        resize_projection();
        break;
    case MOUSE_ARB2D: renderer.arb2d_planes.drag(p); break;
    default: break;
    }
    last_mouse = p;
    // Every update of a drag draws, even when the release comes before the
    // paint; with no button held nothing is drawn.
    if (drawing == 1)
        draw_pending = true;
    update();
}

void QtGLWidget::mouseReleaseEvent(QMouseEvent*)
{
    renderer.arcball.rotating = false;
    // Only a drag that reduced the detail restores it.
    if (reduced_detail) {
        renderer.slice_count = renderer.nominal_slice_count;
        renderer.stack_stride = 1;
        reduced_detail = false;
    }
    // The end of a drag draws once more: the full-detail picture.
    if (drawing == 1)
        draw_pending = true;
    mouse_mode = MOUSE_NONE;
    drawing = 0;
    renderer.clip_planes.release();
    renderer.arb2d_planes.release();
    update();
}

void QtGLWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && (data->hasUrls() || data->hasText()))
        event->acceptProposedAction();
}

void QtGLWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return;
    const QString name = urls.first().toLocalFile();
    event->acceptProposedAction();
    if (name.isEmpty())
        return;
    // The load shows a modal progress dialog: run it after the drop is
    // done, and after any work under way.
    post_work(this, [this, name] { emit dragndrop_signal(name); });
}
