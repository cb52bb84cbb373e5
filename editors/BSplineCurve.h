#pragma once

#include <vector>

#include "Vector.h"

// A clamped uniform B-spline through control points, sampled at evenly
// spaced parameters. Plain data: the transfer curve owning it edits `points`
// directly and calls compute() after every change.
class BSplineCurve {
public:
    int n = -1;                  // number of control points minus 1
    std::vector<Vector> points;  // control points; x and y used, w 1
    int sampleCount = 0;
    std::vector<Vector> samples; // sums of x, y, z over the control points; w 1
    int order = 0;               // degree + 1
    std::vector<int> knots;      // built for one evaluation, emptied after it

    // n = pointCount - 1, order = degree + 1; new points are (0, 0, 0, 1),
    // existing ones are kept.
    void set(int pointCount, int sampleCount, int degree);

    // Rebuilds `samples`: the parameter runs from 0 to the last knot; the
    // last sample is the last control point.
    void compute();

    // The clamped uniform knot vector, n + order + 1 knots, into `knots`.
    void make_knots();

    // Cox-de Boor basis N(k, t, v) over `knots`. The last non-empty span is
    // closed on the right, so the curve's end parameter lies on the curve.
    double blend(int k, int t, double v) const;

    // Adds the curve point at parameter v to out's x, y and z.
    void point_at(double v, Vector* out);

    void clear();
};
