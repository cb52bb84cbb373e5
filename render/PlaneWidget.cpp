/*
 * Moves a rectangle through its trackball and caches the result. Each drag rebuilds corners,
 * normal, centre and the plane equation from base_corners and the trackball's transform, so the
 * movement is never built up inside the corners themselves. click chooses the drag mode, drag
 * applies it and release ends it. The constructor runs one drag so that the cached values exist
 * before any mouse input.
 */
#include "PlaneWidget.h"

#include <GL/gl.h>

PlaneWidget::PlaneWidget()
    : PlaneWidget(Vector(-128, -128, 0), Vector(128, -128, 0), Vector(128, 128, 0), Vector(-128, 128, 0), 0)
{
}

PlaneWidget::PlaneWidget(const Vector& c0, const Vector& c1, const Vector& c2, const Vector& c3, int constraint)
    : trackball(800, 800)
{
    base_corners[0] = c0;
    base_corners[1] = c1;
    base_corners[2] = c2;
    base_corners[3] = c3;
    trackball.axis_constraint = constraint;
    drag(Vector(0, 0, 0));
}

void PlaneWidget::click(Vector mouse, int mode)
{
    last_mouse = mouse;
    trackball.map_mode = mode;
    if (mode == 1)
        mouse.x = 0;
    else if (mode == 2)
        mouse.y = 0;
    trackball.click(&mouse);
}

void PlaneWidget::drag(Vector mouse)
{
    switch (trackball.map_mode) {
    case 1:
        mouse.x = 0;
        trackball.mouse_move(&mouse);
        break;
    case 2:
        // In mode 2 the vertical mouse motion is passed to the trackball as horizontal motion.
        mouse.x = mouse.y;
        mouse.y = 0;
        trackball.mouse_move(&mouse);
        break;
    case 3: {
        // The shift is half the vertical mouse travel: last_mouse.y 100 and mouse.y 90 give s = 5,
        // and 5 times the normal is added to entries 12 to 14 of the transform.
        const float s = (last_mouse.y - mouse.y) * 0.5f;
        last_mouse = mouse;
        trackball.transform[12] += s * normal.x;
        trackball.transform[13] += s * normal.y;
        trackball.transform[14] += s * normal.z;
        break;
    }
    default:
        break;
    }

    // The face's own axis is taken out before the motion and put back after,
    // so the plane turns about its face centre and keeps its depth.
    const int face = trackball.axis_constraint;
    for (int k = 0; k < 4; ++k) {
        Vector p = base_corners[k];
        if (face == 1 || face == 2) p.z = 0;
        else if (face == 3 || face == 4) p.x = 0;
        else if (face == 5 || face == 6) p.y = 0;
        p.w = 1;
        matrix4_transform_point(trackball.transform, &p);
        if (face == 1 || face == 2) p.z += base_corners[k].z;
        else if (face == 3 || face == 4) p.x += base_corners[k].x;
        else if (face == 5 || face == 6) p.y += base_corners[k].y;
        corners[k] = p;
    }

    normal.set_normal(corners[0], corners[1], corners[2]);
    normal.normalize();
    centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    update_equation();
}

void PlaneWidget::release()
{
    // With map_mode 0, later drags only rebuild the corners from the unchanged transform.
    trackball.rotating = false;
    trackball.map_mode = 0;
}

void PlaneWidget::update_equation()
{
    const double x0 = corners[0].x, y0 = corners[0].y, z0 = corners[0].z;
    const double x1 = corners[1].x, y1 = corners[1].y, z1 = corners[1].z;
    const double x2 = corners[2].x, y2 = corners[2].y, z2 = corners[2].z;
    // (a, b, c) is the cross product (p1 - p0) x (p2 - p0), and d makes the plane pass through all
    // three corners. Nothing is normalised: the default square at z = 0 gives a = b = 0, c =
    // 65536, d = 0.
    a = y0 * (z1 - z2) + y1 * (z2 - z0) + y2 * (z0 - z1);
    b = z0 * (x1 - x2) + z1 * (x2 - x0) + z2 * (x0 - x1);
    c = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
    d = -(x0 * (y1 * z2 - y2 * z1) + x1 * (y2 * z0 - y0 * z2) + x2 * (y0 * z1 - y1 * z0));
}

void PlaneWidget::draw(unsigned int primitive) const
{
    glLineWidth(2.0f);
    glBegin(primitive);
    for (const Vector& p : corners)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
}
