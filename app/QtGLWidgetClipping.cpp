// The clipping-plane controls of the view: they act on the renderer's
// clip-plane set and work without a volume.
#include "QtGLWidget.h"

#include <QMainWindow>
#include <QStatusBar>

// Shows the message only when the view's top-level window is a QMainWindow; under any other window
// a failed save goes unreported.
void QtGLWidget::report_save_error()
{
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(QStringLiteral("Error Saving"), 2000);
}

void QtGLWidget::select_cutplane(int i)
{
    // Choosing a plane turns clip interaction on, so mouse presses drag that plane; -1 turns it
    // off.
    clip_interaction = (i != -1) ? 1 : 0;
    renderer.clip_planes.select_plane(i);
}

void QtGLWidget::cutplane_select_slot(int i)
{
    select_cutplane(i);
    redraw_event();
}

void QtGLWidget::cutplane_invert_slot(int i)
{
    PlaneWidgetInCube& planes = renderer.clip_planes;
    planes.clip_set = i;
    // A clip_set of 1 also shows every plane, and 0 hides them and stops plane dragging; any other
    // value changes clip_set alone.
    if (i == 1)
        planes.show_all = 1;
    if (i == 0) {
        planes.show_all = 0;
        clip_interaction = 0;
    }
    redraw_event();
}

void QtGLWidget::cutplane_load_slot(QString file)
{
    renderer.clip_planes.load(file);
    redraw_event();
}

void QtGLWidget::cutplane_save_slot(QString file)
{
    // The redraw follows whether or not the save succeeded.
    if (!renderer.clip_planes.save(file))
        report_save_error();
    redraw_event();
}

void QtGLWidget::cutplane_showall_slot(int i)
{
    renderer.clip_planes.show_all = i;
    redraw_event();
}

void QtGLWidget::cutplane_resetall_slot()
{
    // Rebuilds the planes for the 256-unit cube and leaves none selected, so presses go back to
    // the trackball.
    renderer.clip_planes.build_planes(256);
    clip_interaction = 0;
    renderer.clip_planes.select_plane(-1);
    redraw_event();
}

void QtGLWidget::cutplane_resetcurrent_slot()
{
    renderer.clip_planes.reset_current();
    redraw_event();
}
