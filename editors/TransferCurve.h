#pragma once

#include "BSplineCurve.h"
#include "Vector.h"

// One editable transfer function in the histogram view's pixel space (x to
// the right, y downwards): control points kept in order of x inside the box
// origin..origin + size on both axes, and a quadratic B-spline through them
// sampled 256 times. Sample b is the output for input b: y = origin + size
// means 0, y = origin means 255. It starts as the identity ramp.
//
// An inner point dragged more than origin / 2 above or below the box (with
// five or more points) leaves the curve as a pending point; it comes back
// when dragged back into that band and is dropped when the caller clears
// `hasPending` on release.
class TransferCurve {
public:
    Vector pending = Vector(0, 0, 0, 1); // pixels, while hasPending is 1
    float pendingLeft = 0;   // x of its neighbours when it left (pixels)
    float pendingRight = 0;
    float size = 0;          // side of the box (pixels)
    int hasPending = 0;
    int selected = -1;       // index of the selected control point, -1 none
    float origin = 0;        // top-left corner of the box on both axes (pixels)
    float radius = 0;        // pick radius and spacing kept between neighbours (pixels)
    BSplineCurve spline;     // its points are the control points

    void init(float size, int origin, int radius);
    // The identity ramp again, nothing selected and no point pending.
    void reset();

    // Selects the first point within `radius` (inclusive, per axis).
    bool pick_point(int x, int y);
    // Adds a point inside the box and selects it; outside the box nothing.
    void add_point(int x, int y);
    // Moves the pending point if there is one, else the selected point;
    // with neither (or an index that names no point) nothing.
    void move_point(int x, int y);
    void delete_point();
    void constrain_points();
    void clamp_selected();
    void sort_points(int first, int last);

    // Draws the curve with legacy OpenGL at z = 0, in its own coordinates.
    void draw();

    int last_index() const { return int(spline.points.size()) - 1; }
    bool has_selection() const { return selected >= 0 && selected <= last_index(); }

private:
    void set_default_points();
    void select_last_at(float x);
    bool in_band(float y) const;
};
