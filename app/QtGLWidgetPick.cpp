// The view's answers to clicks in the slice views: the picked voxel (the
// seed of every seeded fill), the 3D cursor and its label.
#include "QtGLWidget.h"
#include "VoxelPick.h"

void QtGLWidget::pick(int orientation, int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h)
{
    if (!working.has_voxels())
        return;
    const VoxelPick p = pick_voxel(orientation, x, y, z, cx, cy, w, h, working);
    renderer.picked_voxel = p.voxel;
    renderer.cursor_position = p.cursor;
    renderer.cursor_text = "(" + QString::number(p.voxel.x, 'g', 6) + "," + QString::number(p.voxel.y, 'g', 6)
                           + "," + QString::number(p.voxel.z, 'g', 6) + ")";
    emit seedpoint_signal(int(p.voxel.x), int(p.voxel.y), int(p.voxel.z), r, g, b, 0);
    if (renderer.lines.recording == 1)
        renderer.lines.currentPoints.push_back(renderer.cursor_position);
    redraw_event();
}

void QtGLWidget::pixelXY_slot(int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h)
{
    pick(0, x, y, z, r, g, b, cx, cy, w, h);
}

void QtGLWidget::pixelXZ_slot(int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h)
{
    pick(1, x, y, z, r, g, b, cx, cy, w, h);
}

void QtGLWidget::pixelYZ_slot(int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h)
{
    pick(2, x, y, z, r, g, b, cx, cy, w, h);
}
