/*
 * Provides the small column-major matrix helpers the trackball uses: identity and zero fills,
 * quaternion to 3x3 rotation, 3x3 products, scale extraction, and reads and writes of the 3x3
 * block inside a 4x4 matrix. Results are written in place or into an out array. Several helpers
 * build into a temporary first, so their output may be the same array as their input.
 */
#include "ArcBallMatrix.h"

#include <algorithm>
#include <cmath>

void matrix4_set_identity(float* m)
{
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void matrix3_set_identity(float* m)
{
    std::fill(m, m + 9, 0.0f);
    m[0] = m[4] = m[8] = 1.0f;
}

void matrix4_set_zero(float* m) { std::fill(m, m + 16, 0.0f); }
void matrix3_set_zero(float* m) { std::fill(m, m + 9, 0.0f); }

void matrix3_from_quaternion(float* r, const Vector& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared norm makes any non-zero q act as its unit quaternion. A zero q gives
    // s = 0, every product vanishes, and r becomes the identity.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    // Example: q = (0, 0, 1, 1) gives n = 2 and s = 1, so wz = zz = 1, r[0] = 0, r[1] = 1, r[3] =
    // -1 and r[4] = 0. That is a quarter turn about z, taking x to y.
    r[0] = 1.0f - (yy + zz); r[1] = xy + wz;          r[2] = xz - wy;
    r[3] = xy - wz;          r[4] = 1.0f - (xx + zz); r[5] = yz + wx;
    r[6] = xz + wy;          r[7] = yz - wx;          r[8] = 1.0f - (xx + yy);
}

void matrix3_multiply(float* a, const float* b)
{
    // The product is built in t so that a is overwritten only after every term has read it.
    float t[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            t[3 * c + r] = a[r] * b[3 * c] + a[3 + r] * b[3 * c + 1] + a[6 + r] * b[3 * c + 2];
    std::copy(t, t + 9, a);
}

float matrix4_scale(const float* m, float* r3, float* m4)
{
    float len[3];
    float sum = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float* col = m + 4 * c;
        const float sq = col[0] * col[0] + col[1] * col[1] + col[2] * col[2];
        sum += sq;
        len[c] = std::sqrt(sq);
    }
    // Returns the square root of the mean squared column length, which equals the scale when the
    // scale is uniform. Example: three columns of length 2 give sqrt(12 / 3) = 2.
    const float s = std::sqrt(0.33333334f * sum);
    if (r3) {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                r3[3 * c + r] = m[4 * c + r] / len[c];
    }
    if (m4) {
        // When m4 is m itself, the columns are normalised in place.
        if (m4 != m)
            std::copy(m, m + 16, m4);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m4[4 * c + r] /= len[c];
    }
    return s;
}

void matrix4_set_rotation_keep_scale(float* m, const float* r)
{
    // The scale is read before any element is overwritten; the unit columns of r times s then
    // restore a uniform scale.
    const float s = matrix4_scale(m);
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[4 * c + row] = s * r[3 * c + row];
}

void matrix4_transform_point(const float* m, Vector* v)
{
    const float x = v->x, y = v->y, z = v->z, w = v->w;
    v->x = m[0] * x + m[1] * y + m[2] * z + m[3] * w + m[12];
    v->y = m[4] * x + m[5] * y + m[6] * z + m[7] * w + m[13];
    v->z = m[8] * x + m[9] * y + m[10] * z + m[11] * w + m[14];
    v->w = 1.0f;
}

float matrix4_determinant3(const float* m)
{
    // Expanded along the first row of the upper-left 3x3 block.
    return m[0] * (m[5] * m[10] - m[9] * m[6])
         - m[4] * (m[1] * m[10] - m[9] * m[2])
         + m[8] * (m[1] * m[6] - m[5] * m[2]);
}

void matrix4_inverse3(float* out, const float* m)
{
    const float det = matrix4_determinant3(m);
    // t starts at zero, so out's translation column and last row, t[15] included, come back as
    // zero; only the 3x3 block is inverted.
    float t[16] = {};
    // Adjugate (transposed cofactors) over the determinant.
    t[0] = (m[5] * m[10] - m[6] * m[9]) / det;
    t[1] = (m[2] * m[9] - m[1] * m[10]) / det;
    t[2] = (m[1] * m[6] - m[2] * m[5]) / det;
    t[4] = (m[6] * m[8] - m[4] * m[10]) / det;
    t[5] = (m[0] * m[10] - m[2] * m[8]) / det;
    t[6] = (m[2] * m[4] - m[0] * m[6]) / det;
    t[8] = (m[4] * m[9] - m[5] * m[8]) / det;
    t[9] = (m[1] * m[8] - m[0] * m[9]) / det;
    t[10] = (m[0] * m[5] - m[1] * m[4]) / det;
    std::copy(t, t + 16, out);
}

void matrix4_transpose(float* out, const float* m)
{
    // Built in t so that out may be m.
    float t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[4 * r + c] = m[4 * c + r];
    std::copy(t, t + 16, out);
}

void matrix4_copy_rotation(float* out, const float* m)
{
    // Only the 3x3 block is copied; every other element of out keeps its value.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[4 * c + r] = m[4 * c + r];
}

void matrix4_set_rotation(float* m, const float* r)
{
    // Writes r into the block as given, without the scale kept by matrix4_set_rotation_keep_scale.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[4 * c + row] = r[3 * c + row];
}

void matrix4_scale_rotation(float* m, float s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] *= s;
}

void matrix3_transform(const float* r, Vector* v)
{
    const float x = v->x, y = v->y, z = v->z;
    // A plain column-major product r * v, whereas matrix4_transform_point reads m's block row by
    // row.
    v->x = r[0] * x + r[3] * y + r[6] * z;
    v->y = r[1] * x + r[4] * y + r[7] * z;
    v->z = r[2] * x + r[5] * y + r[8] * z;
    v->w = 1.0f;
}
