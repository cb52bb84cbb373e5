/*
 * Implements the float Vector's arithmetic, plus a matrix transform and an ordering for the double
 * VectorD. Most operations return new values. length(), normalize() and divide_components() also
 * refresh the cached len. Matrices are read as 16 values in column order, with the translation in
 * elements 12 to 14.
 */
#include "Vector.h"

#include <cmath>

float Vector::length()
{
    len = std::sqrt(x * x + y * y + z * z);
    return len;
}

void Vector::normalize()
{
    len = std::sqrt(x * x + y * y + z * z);
    x /= len; y /= len; z /= len; w /= len;
}

Vector Vector::normalized() const
{
    // Unlike normalize(), this length includes w, and a zero vector gives all zeros. For example,
    // (3,0,0,4) has length 5 and becomes (0.6,0,0,1).
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l == 0.0f)
        return Vector(0, 0, 0, 0);
    return Vector(x / l, y / l, z / l, 1);
}

void Vector::cross(const Vector& a, const Vector& b)
{
    // The cross product goes into locals first, so a or b may be *this itself; w is left
    // unchanged.
    const float cx = a.y * b.z - a.z * b.y;
    const float cy = a.z * b.x - a.x * b.z;
    const float cz = a.x * b.y - a.y * b.x;
    x = cx; y = cy; z = cz;
}

Vector Vector::crossed(Vector o) const
{
    Vector r;
    r.cross(*this, o);
    r.w = 1;
    return r;
}

void Vector::cross_assign(Vector o)
{
    const Vector self = *this;
    cross(self, o);
}

void Vector::set_normal(const Vector& a, const Vector& b, const Vector& c)
{
    // The unnormalised normal (a-b)×(b-c); its direction follows the order in which the points are
    // given.
    cross(a - b, b - c);
}

Vector Vector::transform(const float* m) const
{
    // The translation in m[12..14] is scaled by w, and w passes through unchanged, so a vector
    // with w = 0 is turned without being moved.
    return Vector(m[0] * x + m[4] * y + m[8] * z + m[12] * w,
                  m[1] * x + m[5] * y + m[9] * z + m[13] * w,
                  m[2] * x + m[6] * y + m[10] * z + m[14] * w,
                  w);
}

float& Vector::operator[](int i)
{
    // Any other index, including 3 or a negative one, yields x; w is not reachable here.
    if (i == 1) return y;
    if (i == 2) return z;
    return x;
}

void Vector::round(int n)
{
    x = round_to_decimals(x, n);
    y = round_to_decimals(y, n);
    z = round_to_decimals(z, n);
}

void Vector::lerp(const Vector& a, const Vector& b, float t, float total)
{
    // A zero total makes t itself the fraction; t=2 with total=4 gives the midpoint.
    if (total == 0.0f) total = 1.0f;
    const float f = t / total;
    x = a.x + (b.x - a.x) * f;
    y = a.y + (b.y - a.y) * f;
    z = a.z + (b.z - a.z) * f;
    w = a.w + (b.w - a.w) * f;
}

Vector operator*(float s, const Vector& v) { return Vector(v.x * s, v.y * s, v.z * s, v.w * s); }
Vector operator*(const Vector& v, float s) { return s * v; }
Vector operator*(int s, const Vector& v) { return float(s) * v; }
Vector operator*(const Vector& v, int s) { return float(s) * v; }
Vector operator/(const Vector& v, float s) { return Vector(v.x / s, v.y / s, v.z / s, v.w / s); }
Vector operator/(const Vector& v, int s) { return v / float(s); }

bool operator<(const Vector& a, const Vector& b)
{
    // Ties on x fall through to y, then to z, which compares in reverse: (1,2,5) < (1,2,3).
    if (a.x < b.x) return true;
    if (b.x < a.x || a.x != b.x) return false;
    if (a.y < b.y) return true;
    if (b.y < a.y || a.y != b.y) return false;
    return a.z > b.z;
}

bool operator>(const Vector& a, const Vector& b)
{
    if (a.x > b.x) return true;
    if (a.x != b.x) return false;
    if (a.y > b.y) return true;
    if (a.y != b.y) return false;
    return a.z > b.z;
}

Vector multiply_components(const Vector& a, const Vector& b)
{
    return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

Vector add_components(const Vector& a, const Vector& b)
{
    return Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

Vector subtract_components(const Vector& a, const Vector& b)
{
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

Vector divide_components(const Vector& a, Vector& b)
{
    // Called only to store b's 3D length in b.len; the result uses the component quotients alone.
    b.length();
    return Vector(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w);
}

float round_to_decimals(float x, int n)
{
    // f is 10^n, and an n of 0 or less leaves it at 1. For example, 1.2345 at 2 decimals gives
    // 123.45+0.5, which truncates to 123, so the result is 1.23.
    double f = 1.0;
    for (int i = 0; i < n; ++i)
        f *= 10.0;
    const long double v = static_cast<long double>(x) * f + 0.5L;
    // Truncated toward zero as a 32-bit integer cast would, without the
    // cast's overflow: 30000 at 5 decimals stays 30000.
    return static_cast<float>(std::trunc(v) / f);
}

VectorD VectorD::transform(const double* m) const
{
    return VectorD(m[0] * x + m[4] * y + m[8] * z + m[12] * w,
                   m[1] * x + m[5] * y + m[9] * z + m[13] * w,
                   m[2] * x + m[6] * y + m[10] * z + m[14] * w,
                   w);
}

bool operator<(const VectorD& a, const VectorD& b)
{
    if (a.x < b.x) return true;
    if (b.x < a.x || a.x != b.x) return false;
    if (a.y < b.y) return true;
    if (b.y < a.y || a.y != b.y) return false;
    return a.z > b.z;
}
