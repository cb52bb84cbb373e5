#pragma once

#include <vector>

#include "Vector.h"

// The point at parameter v of the quadratic B-spline over `points` with the
// clamped uniform knots 0, 0, 0, 1, ..., n - 1, n - 1, n - 1 (n + 1 points),
// by de Boor's algorithm: an evaluation independent of the program's
// Cox-de Boor recursion. x and y only.
inline Vector de_boor(const std::vector<Vector>& points, double v)
{
    const int n = int(points.size()) - 1;
    const int p = 2;
    std::vector<double> u(n + p + 2);
    for (int j = 0; j < int(u.size()); ++j)
        u[j] = j <= p ? 0 : (j <= n ? j - p : n - p + 1);
    int k = p;
    while (k < n && v >= u[k + 1])
        ++k;
    double dx[p + 1], dy[p + 1];
    for (int j = 0; j <= p; ++j) {
        dx[j] = points[j + k - p].x;
        dy[j] = points[j + k - p].y;
    }
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const double a = (v - u[j + k - p]) / (u[j + 1 + k - r] - u[j + k - p]);
            dx[j] = (1 - a) * dx[j - 1] + a * dx[j];
            dy[j] = (1 - a) * dy[j - 1] + a * dy[j];
        }
    return Vector(float(dx[p]), float(dy[p]));
}
