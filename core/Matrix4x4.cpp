/*
 * Builds and combines 4x4 matrices stored column-major. set_basis_change and set_rotation_between
 * build one 3x3 frame per side with rows() and join the two through multiply, whose index reading
 * depends on that layout. operator* then applies the result to a Vector, w included.
 */
#include "Matrix4x4.h"

#include <cmath>

Matrix4x4::Matrix4x4()
{
    for (float& v : m) v = 0.0f;
}

void Matrix4x4::set_diagonal()
{
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Matrix4x4::transpose()
{
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const float t = m[4 * i + j];
            m[4 * i + j] = m[4 * j + i];
            m[4 * j + i] = t;
        }
}

void Matrix4x4::set_rotation_euler(float ax, float ay, float az)
{
    const double k = 0.017453293;
    // Converts degrees to radians, computed in double and stored as float; the upper 3x3 is
    // Rx(ax)·Ry(ay)·Rz(az) for column vectors.
    const double a = ax * k, b = ay * k, c = az * k;
    const double cA = std::cos(a), sA = std::sin(a);
    const double cB = std::cos(b), sB = std::sin(b);
    const double cC = std::cos(c), sC = std::sin(c);
    // (row, column) -> m[4 * column + row]
    m[0] = float(cB * cC);                   m[4] = float(-cB * sC);                  m[8] = float(sB);        m[12] = 0;
    m[1] = float(sA * sB * cC + cA * sC);     m[5] = float(cA * cC - sA * sB * sC);     m[9] = float(-sA * cB);  m[13] = 0;
    m[2] = float(sA * sC - cA * sB * cC);     m[6] = float(cA * sB * sC + sA * cC);     m[10] = float(cA * cB);  m[14] = 0;
    m[3] = 0;                                m[7] = 0;                                m[11] = 0;               m[15] = 1;
}

Matrix4x4 Matrix4x4::multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Each of the 16 entries is a four-term dot product; the fourth row and column take
            // part too, so translations in m[12..14] combine as well.
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * i + k] * b.m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    return r;
}

Matrix4x4 Matrix4x4::add(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = a.m[i] + b.m[i];
    return r;
}

namespace {
// Matrix whose rows are the x, y, z of r0, r1, r2, with (0,0,0,1) completing it.
Matrix4x4 rows(const Vector& r0, const Vector& r1, const Vector& r2)
{
    Matrix4x4 r;
    const Vector* v[3] = {&r0, &r1, &r2};
    for (int row = 0; row < 3; ++row) {
        r.m[row] = v[row]->x;
        r.m[4 + row] = v[row]->y;
        r.m[8 + row] = v[row]->z;
    }
    // The rest of r stays zero from the constructor.
    r.m[15] = 1;
    return r;
}
} // namespace

void Matrix4x4::set_basis_change(Vector a1, Vector a2, Vector a3, Vector b1, Vector b2, Vector b3)
{
    Matrix4x4 at = rows(a1, a2, a3);
    at.transpose();
    const Matrix4x4 bm = rows(b1, b2, b3);
    // multiply(a, b) is b.a in the column-major reading, so this is At.B.
    *this = multiply(bm, at);
}

void Matrix4x4::set_rotation_between(Vector a, Vector b)
{
    // Equal inputs leave *this as it was rather than writing the identity.
    if (a == b)
        return;
    a.normalize();
    b.normalize();
    Vector c1, c2, c3;
    // c1 comes from both inputs and is shared by the two frames; c2 completes b's frame and c3
    // completes a's.
    c1.cross(b, a);
    c2.cross(b, c1);
    c3.cross(a, c1);
    Matrix4x4 qt = rows(a, c1, c3);
    qt.transpose();
    const Matrix4x4 p = rows(b, c1, c2);
    *this = multiply(p, qt);
}

Vector operator*(const Matrix4x4& m, const Vector& v)
{
    const float* a = m.m;
    // w is used like the other components: a w of 1 adds the translation column m[12..14], and a w
    // of 0 ignores it.
    return Vector(a[0] * v.x + a[4] * v.y + a[8] * v.z + a[12] * v.w,
                  a[1] * v.x + a[5] * v.y + a[9] * v.z + a[13] * v.w,
                  a[2] * v.x + a[6] * v.y + a[10] * v.z + a[14] * v.w,
                  a[3] * v.x + a[7] * v.y + a[11] * v.z + a[15] * v.w);
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m)
{
    // Each printed line holds four consecutive entries, which in this layout is one column.
    os << "m:" << "\n";
    for (int i = 0; i < 4; ++i)
        os << "(" << m.m[4 * i] << "\t" << m.m[4 * i + 1] << "\t" << m.m[4 * i + 2]
           << "\t" << m.m[4 * i + 3] << ")" << "\n";
    return os;
}
