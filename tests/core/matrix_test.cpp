/*
 * Checks how Matrix4x4 lays out and changes its flat array `m` of 16 floats. The operations
 * covered are construction, `set_diagonal`, `transpose`, Euler rotation, products, sums, basis
 * changes and printing. `identity` and `counting` build reference matrices, and `expect_matrix`
 * compares them element by element. The index expectations fix a column-major layout: `m[0..3]` is
 * column 0, `m[4..7]` is column 1, and so on.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "Matrix4x4.h"
#include "Vector.h"

namespace {

Matrix4x4 identity()
{
    Matrix4x4 m;
    m.set_diagonal();
    return m;
}

// Each element gets its own value, so a wrong position shows in the result. For example, `m[4]` is
// 5 and `m[12]` is 13.
Matrix4x4 counting()
{
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i + 1);
    return m;
}

void expect_matrix(const Matrix4x4& a, const Matrix4x4& b)
{
    // The failure message names the index of the differing element, so a layout error points
    // straight at the slot.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-6) << "element " << i;
}

TEST(Matrix4x4, ConstructionDiagonalTranspose)
{
    Matrix4x4 m;
    for (float v : m.m)
        EXPECT_EQ(v, 0.0f);
    Matrix4x4 c = counting();
    c.set_diagonal();   // only the diagonal is written
    // `m[1]` keeps the 2 from `counting`, while `m[0]`, `m[5]` and `m[15]` become 1.
    EXPECT_EQ(c.m[0], 1); EXPECT_EQ(c.m[1], 2); EXPECT_EQ(c.m[5], 1); EXPECT_EQ(c.m[15], 1);

    Matrix4x4 t = counting();
    t.transpose();
    EXPECT_EQ(t.m[1], 5);    // (row 1, column 0) <- (row 0, column 1)
    // Slot 12 (row 0, column 3) receives slot 3 (row 3, column 0), which `counting` set to 4.
    EXPECT_EQ(t.m[12], 4);
    // A second transpose must restore every element.
    t.transpose();
    expect_matrix(t, counting());
}

TEST(Matrix4x4, EulerRotations)
{
    struct Case {
        float ax, ay, az;
        Vector in, out;
    } cases[] = {
        {0, 0, 90, Vector(1, 0, 0), Vector(0, 1, 0)},
        {90, 0, 0, Vector(0, 1, 0), Vector(0, 0, 1)},
        {0, 90, 0, Vector(0, 0, 1), Vector(1, 0, 0)},
        {0, 0, 0, Vector(1, 2, 3), Vector(1, 2, 3)},
    };
    for (const Case& c : cases) {
        Matrix4x4 m = counting();   // every element is overwritten
        m.set_rotation_euler(c.ax, c.ay, c.az);
        const Vector r = m * c.in;
        EXPECT_NEAR(r.x, c.out.x, 1e-6) << c.ax << " " << c.ay << " " << c.az;
        EXPECT_NEAR(r.y, c.out.y, 1e-6) << c.ax << " " << c.ay << " " << c.az;
        EXPECT_NEAR(r.z, c.out.z, 1e-6) << c.ax << " " << c.ay << " " << c.az;
        // These values overwrite the 16, 4 and 13 that `counting` left in the homogeneous slots.
        EXPECT_EQ(m.m[15], 1); EXPECT_EQ(m.m[3], 0); EXPECT_EQ(m.m[12], 0);
    }
    Matrix4x4 z;
    z.set_rotation_euler(0, 0, 90);
    // Column 0 becomes (0, 1) and column 1 becomes (-1, 0): cosine at `m[0]`, sine at `m[1]` and
    // minus sine at `m[4]`.
    EXPECT_NEAR(z.m[0], 0, 1e-6); EXPECT_NEAR(z.m[1], 1, 1e-6);
    EXPECT_NEAR(z.m[4], -1, 1e-6); EXPECT_NEAR(z.m[5], 0, 1e-6);
    Matrix4x4 x;
    x.set_rotation_euler(90, 0, 0);
    EXPECT_NEAR(x.m[5], 0, 1e-6); EXPECT_NEAR(x.m[6], 1, 1e-6);
    EXPECT_NEAR(x.m[9], -1, 1e-6); EXPECT_NEAR(x.m[10], 0, 1e-6);
}

TEST(Matrix4x4, ProductsAndSums)
{
    expect_matrix(Matrix4x4::multiply(counting(), identity()), counting());
    expect_matrix(Matrix4x4::multiply(identity(), counting()), counting());

    // multiply(a, b) is b . a in the column-major reading: rotate by a first.
    Matrix4x4 a, b;
    a.set_rotation_euler(0, 0, 90);
    b.set_rotation_euler(90, 0, 0);
    // `a` turns x into y, then `b` (90 degrees about x) turns y into z. Getting z, not x, shows
    // that `a` acts first.
    const Vector r = Matrix4x4::multiply(a, b) * Vector(1, 0, 0);
    EXPECT_NEAR(r.x, 0, 1e-6); EXPECT_NEAR(r.y, 0, 1e-6); EXPECT_NEAR(r.z, 1, 1e-6);

    const Matrix4x4 s = Matrix4x4::add(counting(), identity());
    // The sums are 1+1, 2+0 and 16+1.
    EXPECT_EQ(s.m[0], 2); EXPECT_EQ(s.m[1], 2); EXPECT_EQ(s.m[15], 17);

    const Vector v = counting() * Vector(1, 0, 0, 1);   // column 0 plus column 3
    // Column 0 is (1, 2, 3, 4) and column 3 is (13, 14, 15, 16), so the sum is (14, 16, 18, 20).
    EXPECT_EQ(v.x, 14); EXPECT_EQ(v.y, 16); EXPECT_EQ(v.z, 18); EXPECT_EQ(v.w, 20);
}

TEST(Matrix4x4, BasisChangesMapOneTripleOntoAnother)
{
    Matrix4x4 m;
    m.set_basis_change(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1),
                       Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
    Vector r = m * Vector(1, 0, 0, 0);
    EXPECT_NEAR(r.x, 0, 1e-6); EXPECT_NEAR(r.y, 1, 1e-6);

    Matrix4x4 between;
    between.set_rotation_between(Vector(0, 0, 5), Vector(2, 0, 0));
    r = between * Vector(1, 0, 0, 0);
    EXPECT_NEAR(r.x, 0, 1e-5); EXPECT_NEAR(r.y, 0, 1e-5); EXPECT_NEAR(r.z, 1, 1e-5);

    Matrix4x4 same = counting();
    same.set_rotation_between(Vector(1, 2, 3, 0), Vector(1, 2, 3, 1));
    expect_matrix(same, counting());   // equal in x, y, z: unchanged
}

TEST(Matrix4x4, PrintsOneColumnALine)
{
    std::ostringstream os;
    os << counting();
    // Each printed line holds four consecutive elements, which is one column.
    EXPECT_EQ(os.str(), "m:\n(1\t2\t3\t4)\n(5\t6\t7\t8)\n(9\t10\t11\t12)\n(13\t14\t15\t16)\n");
}

} // namespace
