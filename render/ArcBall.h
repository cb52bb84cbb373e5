#pragma once

#include "ArcBallMatrix.h"
#include "Vector.h"

// Trackball: mouse positions (window pixels, y down) are lifted onto a unit
// sphere, and the rotation from the press point to the drag point, composed
// with the rotation at the press, becomes the rotation part of `transform`.
class ArcBall {
public:
    int map_mode = 0;          // 0 map x and y, 1 only y, 2 only x, other: neither
    int axis_constraint = 0;   // 0-2 free, 3-4 swap x/z, 5-6 swap y/z, other: no turn
    bool rotating = false;
    bool zooming = false;
    bool panning = false;
    Vector last_mouse;
    float transform[16];
    float start_rotation[9];
    float current_rotation[9];
    Vector start_point;
    Vector end_point;
    float width_factor = 0.0f;
    float height_factor = 0.0f;

    ArcBall();
    ArcBall(float width, float height);

    void set_bounds(float width, float height);
    void click(const Vector* mouse);
    void mouse_move(const Vector* mouse);
    void drag(const Vector* mouse);
    void start_zoom(const float* point);
    void start_pan(const float* point);
    void translate(float dx, float dy, float dz);

    // Sphere point of a mouse position; `l2` receives the squared planar
    // distance from the centre before any projection onto the rim.
    Vector sphere_point(const Vector& mouse, float* l2 = nullptr) const;
};
