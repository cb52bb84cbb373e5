/*
 * Tests for ArcBall: how window pixels map onto the unit sphere in each map_mode, the rotation a
 * drag produces (with axis constraints, accumulation over presses and kept scale), how pan and
 * zoom move the translation, that degenerate windows and non-finite mouse input leave the matrices
 * finite, and the free 3 x 3 and 4 x 4 matrix helpers. Rotations are read from current_rotation
 * and from the column-major 4 x 4 transform.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ArcBall.h"

namespace {

// Tolerance for float results that pass through square roots and trigonometry.
constexpr float eps = 1e-4f;

// Pixel of a sphere point (px, py) in a 512 x 512 window.
Vector pixel(float px, float py)
{
    // Maps sphere coordinates -1..1 to pixels 0..511 with y flipped, since window rows grow
    // downwards: (0, 0) gives the centre 255.5, and px = 0.6 gives 1.6 * 255.5 = 408.8.
    return Vector((px + 1.0f) * 255.5f, (1.0f - py) * 255.5f, 0);
}

void expect_rotation(const float* r, const float (&expected)[9])
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(r[i], expected[i], eps) << "element " << i;
}

} // namespace

TEST(ArcBallMapping, WindowPixelsLiftOntoTheSphere)
{
    struct Case { int map_mode; Vector mouse; Vector expected; };
    const float h = std::sqrt(0.5f);
    // The raw modes keep a coordinate as given, which can leave the point beyond the rim: mode 1
    // at (0.5, 511) keeps x = 0.5 with y = -1.
    const Case cases[] = {
        {0, Vector(255.5f, 255.5f, 0), Vector(0, 0, 1)},
        {0, Vector(0, 0, 0), Vector(-h, h, 0)},              // corner: onto the rim
        {0, Vector(511, 255.5f, 0), Vector(1, 0, 0)},
        {0, pixel(0.6f, 0), Vector(0.6f, 0, 0.8f)},
        {1, Vector(0, 255.5f, 0), Vector(0, 0, 1)},          // raw x of 0 stays 0
        {1, Vector(0.5f, 511, 0), Vector(0.5f, -1, 0)},      // raw x kept, then to the rim
        {2, Vector(255.5f, 0, 0), Vector(0, 0, 1)},          // raw y of 0 stays 0
    };
    for (const Case& c : cases) {
        ArcBall ball(512, 512);
        ball.map_mode = c.map_mode;
        ball.click(&c.mouse);
        Vector e = c.expected;
        // Points beyond the unit disc are expected on the rim, so only x and y are divided by
        // their length: (0.5, -1) has length 1.118 and becomes (0.447, -0.894); each such case
        // already has z = 0.
        if (e.x * e.x + e.y * e.y > 1) {
            const float l = std::sqrt(e.x * e.x + e.y * e.y);
            e.x /= l; e.y /= l;
        }
        EXPECT_NEAR(ball.start_point.x, e.x, eps) << "mode " << c.map_mode << " at " << c.mouse.x << "," << c.mouse.y;
        EXPECT_NEAR(ball.start_point.y, e.y, eps) << "mode " << c.map_mode << " at " << c.mouse.x << "," << c.mouse.y;
        EXPECT_NEAR(ball.start_point.z, e.z, eps) << "mode " << c.map_mode << " at " << c.mouse.x << "," << c.mouse.y;
        // click starts a drag, so rotating is set in every mode tested.
        EXPECT_TRUE(ball.rotating);
    }
}

TEST(ArcBallDrag, ArcOf45DegreesTurnsTheView90Degrees)
{
    ArcBall ball(512, 512);
    const Vector centre = pixel(0, 0);
    // sin 45° puts this sphere point 45° from the centre point (0, 0, 1); the view turns by twice
    // that arc.
    const Vector at45 = pixel(std::sin(float(M_PI) / 4), 0);
    ball.click(&centre);
    ball.mouse_move(&at45);
    // 90 degrees about y: x goes to -z, z to x.
    const float expected[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    expect_rotation(ball.current_rotation, expected);
    // transform carries the same rotation in its upper-left 3 x 3 (elements 0, 2 and 8 here) with
    // 1 in its last element.
    EXPECT_NEAR(ball.transform[0], 0, eps);
    EXPECT_NEAR(ball.transform[2], -1, eps);
    EXPECT_NEAR(ball.transform[8], 1, eps);
    EXPECT_FLOAT_EQ(ball.transform[15], 1);

    // The next press starts from where the turn left off: a second 45-degree
    // arc makes 180 degrees.
    ball.rotating = false;
    ball.click(&centre);
    ball.mouse_move(&at45);
    // Two 90° turns about y make 180°: x and z flip sign, y is kept.
    const float half_turn[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    expect_rotation(ball.current_rotation, half_turn);
}

TEST(ArcBallDrag, DragToThePressPointLeavesTheRotation)
{
    ArcBall ball(512, 512);
    const Vector a = pixel(0.2f, 0.1f), b = pixel(-0.3f, 0.4f);
    ball.click(&a);
    ball.mouse_move(&b);
    ball.rotating = false;
    float before[9];
    std::copy(ball.current_rotation, ball.current_rotation + 9, before);
    // Pressing and moving at the same pixel is a zero arc, so the rotation must stay exactly as
    // the first drag left it.
    ball.click(&b);
    ball.mouse_move(&b);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(ball.current_rotation[i], before[i]);
}

TEST(ArcBallDrag, AxisConstraintPermutesTheAxis)
{
    // A drag along the rim from (1, 0, 0) to (0, 1, 0) has the plain axis
    // (0, 0, 1) and a zero scalar part: a half turn about the chosen axis.
    struct Case { int constraint; float expected[9]; };
    // Constraints 0 and 2 both give the half turn about z, 3 and 4 about x, 5 and 6 about y, while
    // 7 and -1 leave the identity.
    const Case cases[] = {
        {0, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},   // about z
        {2, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        {3, {1, 0, 0, 0, -1, 0, 0, 0, -1}},   // about x
        {4, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {5, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},   // about y
        {6, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {7, {1, 0, 0, 0, 1, 0, 0, 0, 1}},     // no turn
        {-1, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constraint);
        ArcBall ball(512, 512);
        ball.axis_constraint = c.constraint;
        const Vector from = pixel(1, 0), to = pixel(0, 1);
        ball.click(&from);
        ball.mouse_move(&to);
        expect_rotation(ball.current_rotation, c.expected);
    }
}

TEST(ArcBallDrag, KeepsTheScaleOfTheTransform)
{
    ArcBall ball(512, 512);
    for (int i = 0; i < 11; ++i)
        if (i % 5 == 0) ball.transform[i] = 2;   // diagonal 2, 2, 2
    const Vector a = pixel(0, 0), b = pixel(0.3f, -0.2f);
    ball.click(&a);
    ball.mouse_move(&b);
    // Each of the first three columns must keep length 2 after the rotation is applied.
    for (int c = 0; c < 3; ++c) {
        const float* col = ball.transform + 4 * c;
        EXPECT_NEAR(std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]), 2, eps);
    }
}

TEST(ArcBallMotion, PanAndZoomMoveTheTranslation)
{
    ArcBall ball(512, 512);
    const float start[2] = {100, 100};
    ball.start_pan(start);
    const Vector m(108, 108, 0);
    ball.mouse_move(&m);
    // An 8-pixel move right and down shifts the translation by +1 in x and -1 in y, the y sign
    // flipped like window rows.
    EXPECT_FLOAT_EQ(ball.transform[12], 1);
    EXPECT_FLOAT_EQ(ball.transform[13], -1);
    // last_mouse follows each pan step.
    ball.mouse_move(&m);
    EXPECT_FLOAT_EQ(ball.transform[12], 1);

    ArcBall zoom(512, 512);
    const float centre[2] = {255.5f, 255.5f};
    zoom.start_zoom(centre);
    const Vector down(255.5f, 355.5f, 0);
    zoom.mouse_move(&down);
    // 100 pixels, l2 = (100/255.5)^2 inside the sphere.
    const float l2 = (100 / 255.5f) * (100 / 255.5f);
    // 100 pixels is 0.3914 of the half window: l2 = 0.1532, sqrt(1 - l2) = 0.9202, so z moves by
    // 100 * 1.9202 * 0.005 = 0.960.
    EXPECT_NEAR(zoom.transform[14], 100 * (1 + std::sqrt(1 - l2)) * 0.005f, 1e-5f);
}

TEST(ArcBallBounds, TinyWindowsAndNonFiniteDragsKeepTheViewFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A size of 1, 0, a negative size and NaN all end in the same width and height factors.
    for (float size : {1.0f, 0.0f, -5.0f, nan}) {
        SCOPED_TRACE(size);
        ArcBall ball;
        ball.set_bounds(size, size);
        EXPECT_FLOAT_EQ(ball.width_factor, 2.0f);    // clamped to a 2-pixel window
        EXPECT_FLOAT_EQ(ball.height_factor, 2.0f);
        const Vector a(0, 0, 0), b(3, 7, 0);
        ball.click(&a);
        ball.mouse_move(&b);
        for (float v : ball.transform)
            EXPECT_TRUE(std::isfinite(v));
    }

    ArcBall ball(512, 512);
    const Vector a(100, 100, 0);
    ball.click(&a);
    // Each bad point is used both as a move and as a new press, so both entry points meet
    // non-finite input.
    for (const Vector& bad : {Vector(nan, 10, 0), Vector(10, inf, 0), Vector(-inf, nan, 0)}) {
        ball.mouse_move(&bad);
        ball.click(&bad);
    }
    for (float v : ball.transform)
        EXPECT_TRUE(std::isfinite(v));
    for (float v : ball.current_rotation)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ArcBallMatrix, ThreeByThreeHelpers)
{
    // a = a * b in column-major order.
    float a[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};    // rows (1 2 3) (4 5 6) (7 8 9)
    // b is a permutation: a * b puts a's columns in the order 2, 3, 1, so the first column of ab
    // is a's second column (2, 5, 8).
    const float b[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    matrix3_multiply(a, b);
    const float ab[9] = {2, 5, 8, 3, 6, 9, 1, 4, 7};
    expect_rotation(a, ab);

    // The inverse's upper-left 3x3 times m is the identity; the rest is 0.
    const float m[16] = {2, 0, 1, 9, 1, 3, 0, 9, 0, 1, 4, 9, 5, 5, 5, 5};
    float inv[16];
    // Only the upper-left 3 x 3 of m is inverted; its 9s and its translation (5, 5, 5) do not
    // enter the result.
    matrix4_inverse3(inv, m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float s = 0;
            for (int k = 0; k < 3; ++k)
                s += inv[4 * k + r] * m[4 * c + k];
            EXPECT_NEAR(s, r == c ? 1 : 0, eps);
        }
    // Element 15 is 0 as well, not 1.
    for (int i : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(inv[i], 0);

    // Rotation read row by row, plus the translation.
    const float t[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    Vector p(1, 2, 3);
    // x = 0*1 + 1*2 + 0*3 + 10 = 12, y = -1*1 + 0*2 + 0*3 + 20 = 19, z = 3 + 30 = 33, so t[0..2]
    // act as the first row.
    matrix4_transform_point(t, &p);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 19);
    EXPECT_FLOAT_EQ(p.z, 33);
}
