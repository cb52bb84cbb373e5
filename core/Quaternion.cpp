/*
 * Quaternion algebra on the four-component q: axis-angle construction, Hamilton product, vector
 * rotation, a column-major 4x4 matrix, Euler angles and spherical interpolation. Nothing here
 * normalises, so rotate and to_matrix give a pure rotation only for a unit quaternion.
 */
#include "Quaternion.h"

#include <cmath>

void Quaternion::set_axis_angle(Vector axis, float degrees)
{
    // The constant is 1/180, so h is half the angle in radians: 90 degrees gives h = pi/4 and w ≈
    // 0.707; only a unit axis yields a unit quaternion.
    const float h = degrees * 0.0055555557f * 3.141592654f * 0.5f;
    const float s = std::sin(h);
    q.x = axis.x * s;
    q.y = axis.y * s;
    q.z = axis.z * s;
    q.w = std::cos(h);
}

Quaternion Quaternion::operator*(Quaternion o) const
{
    const Vector& a = q;
    const Vector& b = o.q;
    Quaternion r;
    r.q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.q.y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    r.q.z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    return r;
}

Vector Quaternion::rotate(const Vector& v) const
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Vector r;
    r.x = w * w * v.x + 2 * w * y * v.z - 2 * w * z * v.y + x * x * v.x + 2 * x * y * v.y
        + 2 * x * z * v.z - z * z * v.x - y * y * v.x;
    r.y = 2 * x * y * v.x + y * y * v.y + 2 * y * z * v.z + 2 * w * z * v.x - z * z * v.y
        + w * w * v.y - 2 * w * x * v.z - x * x * v.y;
    r.z = 2 * x * z * v.x + 2 * y * z * v.y + z * z * v.z - 2 * w * y * v.x - y * y * v.z
        + 2 * w * x * v.y - x * x * v.z + w * w * v.z;
    r.w = 1;
    return r;
}

void Quaternion::to_matrix(float* m) const
{
    if (!m)
        return;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Stored column by column: m[1] holds the row-1, column-0 entry 2(xy + wz), and the fourth row
    // and column are the identity's.
    m[0] = 1 - 2 * (y * y + z * z); m[1] = 2 * (x * y + w * z);     m[2] = 2 * (x * z - w * y);      m[3] = 0;
    m[4] = 2 * (x * y - w * z);     m[5] = 1 - 2 * (x * x + z * z); m[6] = 2 * (y * z + w * x);      m[7] = 0;
    m[8] = 2 * (x * z + w * y);     m[9] = 2 * (y * z - w * x);     m[10] = 1 - 2 * (x * x + y * y); m[11] = 0;
    m[12] = 0; m[13] = 0; m[14] = 0; m[15] = 1;
}

void Quaternion::to_euler(Vector* out) const
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out->x = std::atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z);
    out->y = std::asin(-2 * (x * z - w * y));
    out->z = std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z);
}

void slerp(const Quaternion& a, const Quaternion& b, float t, Quaternion* out)
{
    Vector bb = b.q;
    float cosom = a.q.x * bb.x + a.q.y * bb.y + a.q.z * bb.z + a.q.w * bb.w;
    // A negative dot product means the shorter path runs toward -b, the same rotation, so b is
    // negated.
    if (cosom < 0) {
        cosom = -cosom;
        bb = Vector(-bb.x, -bb.y, -bb.z, -bb.w);
    }
    float s0, s1;
    // When cosom is within 0.001 of 1, sin(omega) is near zero, so plain linear weights replace
    // the division; the result is not renormalised.
    if (1 - cosom > 0.001f) {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        s0 = std::sin((1 - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    } else {
        s0 = 1 - t;
        s1 = t;
    }
    out->q = Vector(s0 * a.q.x + s1 * bb.x, s0 * a.q.y + s1 * bb.y,
                    s0 * a.q.z + s1 * bb.z, s0 * a.q.w + s1 * bb.w);
}
