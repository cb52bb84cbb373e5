#pragma once

#include "ArcBall.h"
#include "Vector.h"

// One movable rectangle: it starts on a cube face and is turned (drag modes
// 1 and 2) and pushed along its normal (mode 3) through its own trackball.
// Its equation is laid out for glClipPlane: a*x + b*y + c*z + d >= 0 on the
// side `normal` points to.
class PlaneWidget {
public:
    Vector normal;
    Vector centre;
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    ArcBall trackball;
    Vector last_mouse;
    Vector base_corners[4];
    Vector corners[4];

    PlaneWidget();
    PlaneWidget(const Vector& c0, const Vector& c1, const Vector& c2, const Vector& c3, int constraint);

    void click(Vector mouse, int mode);
    void drag(Vector mouse);
    void release();
    void update_equation();

    // OpenGL: the four moved corners as one primitive, line width 2.
    void draw(unsigned int primitive) const;

    // Points to a, b, c, d in that order.
    const double* equation() const { return &a; }
};
