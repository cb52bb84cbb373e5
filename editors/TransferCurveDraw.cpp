// The curve's own OpenGL picture, in its pixel coordinates over a unit-square
// backdrop; the histogram view draws curves with QPainter instead.
#include <GL/gl.h>

#include "TransferCurve.h"

namespace {

// Draws the square 0..1 on both axes at z = 0: GL_QUADS fills it and GL_LINE_LOOP outlines it.
void unit_square(GLenum mode)
{
    glBegin(mode);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(0, 1, 0);
    glEnd();
}

} // namespace

void TransferCurve::draw()
{
    const std::vector<Vector>& p = spline.points;
    const float o = origin;

    // The grey backdrop spans -origin..origin + 1 on both axes around the unit square, in the same
    // units as the grid rather than the curve's pixels.
    glColor3f(0.2f, 0.2f, 0.2f);
    glBegin(GL_QUADS);
    glVertex3f(-o, -o, 0);
    glVertex3f(o + 1, -o, 0);
    glVertex3f(o + 1, o + 1, 0);
    glVertex3f(-o, o + 1, 0);
    glEnd();

    glColor3f(0, 0, 0);
    unit_square(GL_QUADS);

    glColor3f(0.3f, 0.3f, 0.3f);
    glBegin(GL_LINES);
    // Ten lines per axis, at 0, 0.1 up to 0.9; the edge at 1 comes from the white outline drawn
    // last.
    for (int k = 0; k < 10; ++k) {
        const float f = 0.1f * k;
        glVertex3f(f, 0, 0);
        glVertex3f(f, 1, 0);
        glVertex3f(0, f, 0);
        glVertex3f(1, f, 0);
    }
    glEnd();

    glBegin(GL_POINTS);
    for (int i = 0; i < int(p.size()); ++i) {
        // The selected point is red and the others yellow; a pending point is also drawn red,
        // after them.
        if (i == selected)
            glColor3f(1, 0, 0);
        else
            glColor3f(1, 1, 0);
        glVertex3f(p[i].x, p[i].y, 0);
    }
    if (hasPending) {
        glColor3f(1, 0, 0);
        glVertex3f(pending.x, pending.y, 0);
    }
    glEnd();

    glColor3f(0.3f, 0.3f, 1.0f);
    // GL_LINES joins the control points in pairs: 0 to 1, 2 to 3, and so on.
    glBegin(GL_LINES);
    for (const Vector& q : p)
        glVertex3f(q.x, q.y, 0);
    glEnd();

    glColor3f(0, 1, 0);
    glBegin(GL_LINE_STRIP);
    // The green strip follows the spline's computed samples, not the control points.
    for (const Vector& q : spline.samples)
        glVertex3f(q.x, q.y, 0);
    glEnd();

    glColor3f(1, 1, 1);
    unit_square(GL_LINE_LOOP);
}
