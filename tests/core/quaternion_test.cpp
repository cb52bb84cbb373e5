/*
 * Tests Quaternion, whose components are stored in the Vector `q` with the scalar part in `w`. The
 * tests cover the default value, axis-angle setup, the product, vector rotation, matrix and Euler
 * conversion, and `slerp`. `axis_angle` wraps `set_axis_angle` so cases can be built inline.
 * `expect_q` compares all four components within 1e-6.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Quaternion.h"

namespace {

void expect_q(const Quaternion& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.q.x, x, 1e-6);
    EXPECT_NEAR(q.q.y, y, 1e-6);
    EXPECT_NEAR(q.q.z, z, 1e-6);
    EXPECT_NEAR(q.q.w, w, 1e-6);
}

Quaternion axis_angle(Vector axis, float degrees)
{
    Quaternion q;
    q.set_axis_angle(axis, degrees);
    return q;
}

TEST(Quaternion, AxisAngleIsNotNormalised)
{
    expect_q(Quaternion(), 0, 0, 0, 1);
    expect_q(axis_angle(Vector(0, 0, 1), 180), 0, 0, 1, 0);
    const Quaternion q = axis_angle(Vector(0, 0, 2), 90);
    // An axis of length 2 scales the vector part: z is 2·sin(45°) instead of sin(45°).
    EXPECT_NEAR(q.q.z, 2 * std::sin(M_PI / 4), 1e-6);
}

TEST(Quaternion, ProductRotationAndMatrix)
{
    const Quaternion z90 = axis_angle(Vector(0, 0, 1), 90);
    const Vector r = z90.rotate(Vector(1, 0, 0, 7));
    EXPECT_NEAR(r.x, 0, 1e-6); EXPECT_NEAR(r.y, 1, 1e-6); EXPECT_NEAR(r.z, 0, 1e-6);
    // The input `w` of 7 comes back as 1.
    EXPECT_EQ(r.w, 1);

    // Two quarter turns make a half turn; the product is Hamilton's.
    const Quaternion half = z90 * z90;
    expect_q(half, 0, 0, 1, 0);
    const Quaternion i = axis_angle(Vector(1, 0, 0), 180), j = axis_angle(Vector(0, 1, 0), 180);
    // Half turns about x and y give (1,0,0,0) and (0,1,0,0). Under Hamilton's product i·j = k,
    // which gives (0,0,1,0).
    const Quaternion k = i * j;
    expect_q(k, 0, 0, 1, 0);

    float m[16];
    z90.to_matrix(m);
    // The layout matches the z-rotation expectations in the Matrix4x4 tests: sine at `m[1]` and
    // minus sine at `m[4]`.
    EXPECT_NEAR(m[0], 0, 1e-6); EXPECT_NEAR(m[1], 1, 1e-6); EXPECT_NEAR(m[4], -1, 1e-6);
    EXPECT_EQ(m[15], 1); EXPECT_EQ(m[3], 0);
    z90.to_matrix(nullptr);   // writes nothing, does not crash

    Vector e(9, 9, 9, 5);
    // The angles come out in radians, and the `w` of 5 is left untouched.
    axis_angle(Vector(1, 0, 0), 90).to_euler(&e);
    EXPECT_NEAR(e.x, M_PI / 2, 1e-5); EXPECT_NEAR(e.y, 0, 1e-5); EXPECT_NEAR(e.z, 0, 1e-5);
    EXPECT_EQ(e.w, 5);
}

TEST(Quaternion, Slerp)
{
    const Quaternion a = axis_angle(Vector(0, 0, 1), 0), b = axis_angle(Vector(0, 0, 1), 90);
    Quaternion out;
    slerp(a, b, 0, &out);
    expect_q(out, a.q.x, a.q.y, a.q.z, a.q.w);
    // At t = 0.5 between 0 and 90 degrees about z, the result equals the 45-degree quaternion.
    slerp(a, b, 0.5f, &out);
    const Quaternion mid = axis_angle(Vector(0, 0, 1), 45);
    expect_q(out, mid.q.x, mid.q.y, mid.q.z, mid.q.w);
    slerp(b, b, 0.3f, &out);   // equal: the linear branch gives b
    expect_q(out, b.q.x, b.q.y, b.q.z, b.q.w);

    Quaternion neg;
    neg.q = Vector(-b.q.x, -b.q.y, -b.q.z, -b.q.w);   // same rotation, negative dot
    slerp(a, neg, 1, &out);
    expect_q(out, b.q.x, b.q.y, b.q.z, b.q.w);   // interpolates towards -neg
}

} // namespace
