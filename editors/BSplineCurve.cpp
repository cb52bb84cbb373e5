/*
 * Evaluates a clamped uniform B-spline. set sizes the control points, make_knots builds the knot
 * vector and blend gives the Cox–de Boor basis. compute and point_at sum the basis-weighted
 * control points, building the knots before each evaluation and clearing them after it.
 */
#include "BSplineCurve.h"

void BSplineCurve::set(int pointCount, int sampleCount_, int degree)
{
    n = pointCount - 1;
    order = degree + 1;
    sampleCount = sampleCount_;
    points.resize(pointCount, Vector(0, 0, 0, 1));
}

void BSplineCurve::make_knots()
{
    // For n = 3 and order 3, the knots are 0, 0, 0, 1, 2, 2, 2: repeated end knots clamp the curve
    // to its first and last control points.
    knots.resize(n + order + 1);
    for (int j = 0; j <= n + order; ++j) {
        if (j < order)
            knots[j] = 0;
        else if (j <= n)
            knots[j] = j - order + 1;
        else
            knots[j] = n - order + 2;
    }
}

double BSplineCurve::blend(int k, int t, double v) const
{
    const std::vector<int>& u = knots;
    if (t == 1) {
        if (u[k] <= v && v < u[k + 1])
            return 1.0;
        // The half-open test leaves the end parameter outside every span:
        // count it in the last non-empty one.
        const int last = u.back();
        return (v == last && u[k + 1] == last && u[k] < u[k + 1]) ? 1.0 : 0.0;
    }
    const bool leftFlat = u[k + t - 1] == u[k];
    const bool rightFlat = u[k + t] == u[k + 1];
    // When both neighbouring spans have zero width, both terms would divide by zero, so the basis
    // is 0.
    if (leftFlat && rightFlat)
        return 0.0;
    double right = 0.0;
    double left = 0.0;
    if (!rightFlat)
        right = blend(k + 1, t - 1, v) * (u[k + t] - v) / double(u[k + t] - u[k + 1]);
    if (!leftFlat)
        left = blend(k, t - 1, v) * (v - u[k]) / double(u[k + t - 1] - u[k]);
    return left + right;
}

void BSplineCurve::compute()
{
    samples.assign(sampleCount, Vector(0, 0, 0, 1));
    make_knots();
    const double end = knots.back();
    // The step spreads sampleCount samples evenly from 0 to the last knot, n - order + 2.
    const double step = double(n - order + 2) / double(sampleCount - 1);
    double v = 0.0;
    for (int i = 0; i < sampleCount; ++i, v += step) {
        // The added-up steps can overshoot the end; the last sample sits on it.
        const double at = (i == sampleCount - 1) ? end : v;
        Vector& s = samples[i];
        for (int k = 0; k <= n; ++k) {
            const double b = blend(k, order, at);
            s.x = float(s.x + b * points[k].x);
            s.y = float(s.y + b * points[k].y);
            s.z = float(s.z + b * points[k].z);
        }
    }
    knots.clear();
}

void BSplineCurve::point_at(double v, Vector* out)
{
    make_knots();
    for (int k = 0; k <= n; ++k) {
        const double b = blend(k, order, v);
        // The result is added to out, so out must start at zero to get the point itself.
        out->x = float(out->x + b * points[k].x);
        out->y = float(out->y + b * points[k].y);
        out->z = float(out->z + b * points[k].z);
    }
    knots.clear();
}

void BSplineCurve::clear()
{
    points.clear();
    samples.clear();
    knots.clear();
}
