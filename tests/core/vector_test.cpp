/*
 * These tests pin down the behaviour of Vector and its free functions through expected values. The
 * vector's w is handled by its own rules: equality, indexing and ordering ignore it, and each
 * arithmetic operator either keeps it or scales it. The cached len field is filled by the length
 * calls. Assignment does not copy len. Each test builds small vectors, applies one operation, and
 * checks all four components with expect_vector.
 */
#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Vector.h"

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, so results such as 0.6f from 3 / 5 pass
// without exact float equality.
void expect_vector(const Vector& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

TEST(Vector, ConstructionAndCopyLeaveTheCacheAlone)
{
    // With no arguments the vector is (0, 0, 0, 1); with two or three, the missing z is 0 and w is
    // 1; a single argument fills all four components.
    expect_vector(Vector(), 0, 0, 0, 1);
    expect_vector(Vector(2, 3), 2, 3, 0, 1);
    expect_vector(Vector(2, 3, 4), 2, 3, 4, 1);
    expect_vector(Vector(7), 7, 7, 7, 7);

    Vector a(1, 1, 1, 1);
    // a.len is set by hand and b.length() fills b's cache, yet after a = b the value 42 remains:
    // assignment copies x, y, z and w but not len.
    a.len = 42;
    Vector b(3, 4, 0, 9);
    b.length();
    a = b;
    expect_vector(a, 3, 4, 0, 9);
    EXPECT_EQ(a.len, 42);
}

TEST(Vector, IndexEqualityAndOrder)
{
    Vector v(1, 2, 3, 4);
    EXPECT_EQ(v[0], 1); EXPECT_EQ(v[1], 2); EXPECT_EQ(v[2], 3);
    // Indexes other than 0, 1 and 2, here 3 and -1, both give x (1), so w can't be reached through
    // [].
    EXPECT_EQ(v[3], 1);    // never w
    EXPECT_EQ(v[-1], 1);
    v[2] = 8;
    EXPECT_EQ(v.z, 8);

    // == and != compare x, y and z only: w of 0 against 1, or 1 against 5, makes no difference.
    EXPECT_TRUE(Vector(1, 2, 3, 0) == Vector(1, 2, 3, 1));
    EXPECT_FALSE(Vector(1, 2, 3) != Vector(1, 2, 3, 5));
    EXPECT_TRUE(Vector(1, 2, 3) != Vector(1, 2, 4));

    // x ascending, then y ascending, then z descending.
    struct Case {
        Vector a, b;
        // In the first case both a < b and a > b are expected to hold when only z differs; equal
        // x, y and z with different w give neither.
        bool less, greater;
    } cases[] = {
        {Vector(0, 0, 1), Vector(0, 0, 0), true, true},
        {Vector(0, 0, 0), Vector(0, 1, 0), true, false},
        {Vector(0, 5, 9), Vector(1, 0, 0), true, false},
        {Vector(1, 0, 0), Vector(0, 5, 9), false, true},
        {Vector(1, 1, 1, 0), Vector(1, 1, 1, 7), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.x << c.a.y << c.a.z;
        EXPECT_EQ(c.a > c.b, c.greater) << c.a.x << c.a.y << c.a.z;
    }
    std::vector<Vector> v3{Vector(0, 0, 0), Vector(0, 0, 2), Vector(0, 0, 1)};
    // sort uses <, so the vector with the largest z (2) comes first and z 0 comes last.
    std::sort(v3.begin(), v3.end());
    EXPECT_EQ(v3[0].z, 2); EXPECT_EQ(v3[2].z, 0);
}

TEST(Vector, LengthsAndNormalisation)
{
    Vector n(3, 4, 0, 1);
    n.normalize();
    // The 3D length of (3, 4, 0) is 5: x, y and w (1) are each divided by it, and 5 is kept in
    // len.
    expect_vector(n, 0.6f, 0.8f, 0, 0.2f);   // w divided by the 3D length too
    EXPECT_FLOAT_EQ(n.len, 5);

    // These cases expect normalized() to give w 1 when the length it uses is non-zero, and the
    // all-zero vector back unchanged.
    expect_vector(Vector(3, 4, 0, 0).normalized(), 0.6f, 0.8f, 0, 1);
    expect_vector(Vector(0, 0, 0, 0).normalized(), 0, 0, 0, 0);
    expect_vector(Vector(0, 0, 0, 1).normalized(), 0, 0, 0, 1);   // the 4D length includes w

    Vector b(2, 0, 0, 4);
    // divide_components fills b's cached length as a side effect: b.len is 2, the 3D length of (2,
    // 0, 0).
    const Vector q = divide_components(Vector(4, 4, 4, 4), b);
    EXPECT_FLOAT_EQ(b.len, 2);
    EXPECT_FLOAT_EQ(q.x, 2);
    EXPECT_FLOAT_EQ(q.w, 1);
}

TEST(Vector, ArithmeticKeepsOrScalesW)
{
    Vector a(1, 1, 1, 1);
    // *= and /= leave w as it was; the binary *, / and scalar-on-the-left * scale w as well.
    a *= 2;
    expect_vector(a, 2, 2, 2, 1);
    expect_vector(Vector(1, 1, 1, 1) * 2.0f, 2, 2, 2, 2);
    expect_vector(2 * Vector(1, 2, 3, 4), 2, 4, 6, 8);
    expect_vector(Vector(2, 4, 6, 8) / 2, 1, 2, 3, 4);
    Vector d(2, 4, 6, 8);
    d /= 2;
    expect_vector(d, 1, 2, 3, 8);
    expect_vector(Vector(1, 2, 3, 4).negated(), -1, -2, -3, 4);
    // perpendicular gives (-y, x) in the plane and keeps z and w: (1, 2) becomes (-2, 1).
    expect_vector(Vector(1, 2, 3, 4).perpendicular(), -2, 1, 3, 4);
    Vector s(1, 2, 3, 4);
    s.set(5, 6, 7);
    // set(x, y, z) overwrites w with 0.
    expect_vector(s, 5, 6, 7, 0);

    Vector l;
    // lerp gives a + (b - a) * t / total on all four components, with total 0 taken as 1: t 0.5
    // gives halfway, and t 1 over total 4 gives a quarter, (2.5, 5, 7.5, 10).
    l.lerp(Vector(0, 0, 0, 0), Vector(10, 20, 30, 40), 0.5f, 0);   // total 0 counts as 1
    expect_vector(l, 5, 10, 15, 20);
    l.lerp(Vector(0, 0, 0, 0), Vector(10, 20, 30, 40), 1, 4);
    expect_vector(l, 2.5f, 5, 7.5f, 10);
}

TEST(Vector, CrossProductsAndTransform)
{
    Vector c(0, 0, 0, 5);
    // cross writes x × y = z into c and keeps c's own w (5); crossed returns a new vector with w
    // 1; cross_assign keeps the receiver's w (7).
    c.cross(Vector(1, 0, 0), Vector(0, 1, 0));
    expect_vector(c, 0, 0, 1, 5);
    expect_vector(Vector(0, 1, 0, 3).crossed(Vector(0, 0, 1)), 1, 0, 0, 1);
    Vector ca(1, 0, 0, 7);
    ca.cross_assign(Vector(0, 1, 0));
    expect_vector(ca, 0, 0, 1, 7);
    // cross2d is x1 * y2 - y1 * x2: 1 * 4 - 2 * 3 = -2.
    EXPECT_FLOAT_EQ(Vector(1, 2).cross2d(Vector(3, 4)), -2);
    Vector n(0, 0, 0, 9);
    // The normal of the three points (1, 0, 0), the origin and (0, -1, 0) is the unit z axis, and
    // w (9) is kept.
    n.set_normal(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, -1, 0));
    expect_vector(n, 0, 0, 1, 9);

    // Column-major translation by (10, 20, 30); the last row is ignored.
    float m[16] = {1, 0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 10, 20, 30, 5};
    // transform adds the translation m[12..14] scaled by w: with w 1, (1, 2, 3) becomes (11, 22,
    // 33); with w 0 it stays put; w itself is never changed by the 5s in the last row.
    expect_vector(Vector(1, 2, 3, 1).transform(m), 11, 22, 33, 1);
    expect_vector(Vector(1, 2, 3, 0).transform(m), 1, 2, 3, 0);
}

TEST(Vector, RoundToDecimals)
{
    struct Case {
        float x;
        int n;
        float expected;
    } cases[] = {
        {1.23456f, 2, 1.23f}, {2.5f, 0, 3.0f}, {-1.26f, 1, -1.2f}, {7.77f, -1, 8.0f}, {0.125f, 2, 0.13f},
        // Beyond the range of a 32-bit integer once shifted.
        {30000.0f, 5, 30000.0f}, {-30000.0f, 5, -30000.0f}, {3.0e9f, 0, 3.0e9f}, {1.0e30f, 3, 1.0e30f},
    };
    // The expected values follow x * 10^n + 0.5 truncated toward zero: -1.26 to one decimal is
    // -12.1, giving -12 and -1.2. The negative count on 7.77 gives 8, as with 0 decimals. With 5
    // decimals, 30000 becomes 3e9, past a 32-bit int, and must come back unchanged.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(round_to_decimals(c.x, c.n), c.expected) << c.x << " to " << c.n;
    Vector v(1.23456f, -1.26f, 2.5f, 9.99f);
    // Vector::round rounds x, y and z and leaves w (9.99) as it was.
    v.round(1);
    expect_vector(v, 1.2f, -1.2f, 2.5f, 9.99f);
}

} // namespace
