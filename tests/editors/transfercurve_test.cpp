// Transfer curves without a display: the identity ramp, the sampled spline
// against an independent evaluation, the end of the curve, and the editing
// rules driven by mouse-event scripts.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BSplineCurve.h"
#include "DeBoor.h"
#include "TransferCurve.h"

namespace {

constexpr float kOrigin = 63;
constexpr float kSize = 255;

TransferCurve histogram_curve()
{
    TransferCurve c;
    c.init(kSize, int(kOrigin), 10);
    return c;
}

void expect_samples_match_de_boor(const BSplineCurve& s)
{
    ASSERT_EQ(int(s.samples.size()), 256);
    const double end = s.n - 1;
    for (int b = 0; b < 256; ++b) {
        const Vector want = de_boor(s.points, end * b / 255.0);
        EXPECT_NEAR(s.samples[b].x, want.x, 1e-3) << "sample " << b;
        EXPECT_NEAR(s.samples[b].y, want.y, 1e-3) << "sample " << b;
    }
}

} // namespace

TEST(TransferCurve, StartsAsTheIdentityRamp)
{
    TransferCurve c = histogram_curve();
    ASSERT_EQ(c.spline.points.size(), 4u);
    EXPECT_EQ(c.spline.n, 3);
    EXPECT_EQ(c.spline.order, 3);
    EXPECT_EQ(c.selected, -1);
    EXPECT_EQ(c.hasPending, 0);
    const float want[4][2] = {{63, 318}, {126.75f, 254.25f}, {254.25f, 126.75f}, {318, 63}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(c.spline.points[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(c.spline.points[i].y, want[i][1]);
    }
    ASSERT_EQ(c.spline.samples.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        EXPECT_NEAR(c.spline.samples[b].x, 63 + b, 1e-3) << b;
        EXPECT_NEAR(c.spline.samples[b].y, 318 - b, 1e-3) << b;
        EXPECT_EQ(c.spline.samples[b].w, 1.0f);
    }
    EXPECT_EQ(c.spline.samples[255].x, 318.0f);
    EXPECT_EQ(c.spline.samples[255].y, 63.0f);
    EXPECT_TRUE(c.spline.knots.empty());
}

// A Close while a button is held: the release never reaches the curve, so
// reset drops the selection and the pending point, and what a lost release
// leaves (a move with an index that names no point) moves nothing.
TEST(TransferCurve, ResetRestoresTheRampAndDropsTheSelection)
{
    TransferCurve c = histogram_curve();
    c.add_point(200, 100);
    c.add_point(230, 90);
    ASSERT_EQ(c.selected, 3);
    c.reset();
    ASSERT_EQ(c.spline.points.size(), 4u);
    EXPECT_NEAR(c.spline.samples[100].y, 218, 1e-3);
    EXPECT_EQ(c.selected, -1);
    EXPECT_EQ(c.hasPending, 0);

    c.add_point(200, 100);
    c.move_point(200, 20);   // out of the band: pending
    ASSERT_EQ(c.hasPending, 1);
    c.reset();
    EXPECT_EQ(c.selected, -1);
    EXPECT_EQ(c.hasPending, 0);

    const std::vector<Vector> ramp = c.spline.points;
    for (int stale : {4, 5, 7, -2}) {
        c.selected = stale;
        c.move_point(250, 200);
        ASSERT_EQ(c.spline.points.size(), 4u) << stale;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(c.spline.points[i].x, ramp[i].x) << stale;
            EXPECT_EQ(c.spline.points[i].y, ramp[i].y) << stale;
        }
    }
}

TEST(BSplineCurve, ClampedUniformKnots)
{
    const std::vector<std::vector<int>> want = {{0, 0, 0, 1, 2, 2, 2}, {0, 0, 0, 1, 2, 3, 3, 3}};
    for (int points = 4; points <= 5; ++points) {
        BSplineCurve s;
        s.set(points, 256, 2);
        s.make_knots();
        EXPECT_EQ(s.knots, want[points - 4]) << points << " points";
    }
}

TEST(BSplineCurve, PointAtBuildsItsOwnKnotsAfterCompute)
{
    TransferCurve c = histogram_curve();
    ASSERT_TRUE(c.spline.knots.empty());
    Vector mid(0, 0, 0);
    c.spline.point_at(1.0, &mid);
    EXPECT_NEAR(mid.x, 190.5, 1e-3);
    EXPECT_NEAR(mid.y, 190.5, 1e-3);
    Vector end(1, 1, 0);   // point_at adds to what is there
    c.spline.point_at(2.0, &end);
    EXPECT_EQ(end.x, 319.0f);
    EXPECT_EQ(end.y, 64.0f);
    EXPECT_TRUE(c.spline.knots.empty());
}

TEST(TransferCurve, RightClickAddsASelectedFifthPoint)
{
    TransferCurve c = histogram_curve();
    c.add_point(200, 100);
    ASSERT_EQ(c.spline.points.size(), 5u);
    EXPECT_EQ(c.spline.n, 4);
    EXPECT_EQ(c.selected, 2);
    const float want[5][2] = {{63, 318}, {126.75f, 254.25f}, {200, 100}, {254.25f, 126.75f}, {318, 63}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(c.spline.points[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(c.spline.points[i].y, want[i][1]) << i;
    }
    expect_samples_match_de_boor(c.spline);
    EXPECT_EQ(c.spline.samples[0].y, 318.0f);
    EXPECT_EQ(c.spline.samples[255].x, 318.0f);
    EXPECT_EQ(c.spline.samples[255].y, 63.0f);
}

// Counts whose 255 added-up steps overshoot the last knot (checked below):
// the half-open basis would leave the last sample at (0, 0).
TEST(BSplineCurve, LastSampleIsTheLastPointWhereStepsOvershoot)
{
    for (int count : {39, 41, 43}) {
        BSplineCurve s;
        s.set(count, 256, 2);
        for (int i = 0; i < count; ++i)
            s.points[i] = Vector(63 + 255.0f * i / (count - 1), (i % 2) ? 100.0f : 280.0f, 0, 1);
        s.points.back().y = 77;
        double v = 0;
        const double step = double(count - 2) / 255;
        for (int i = 0; i < 255; ++i)
            v += step;
        ASSERT_GT(v, double(count - 2)) << count << " points: this count does not overshoot";

        s.compute();
        EXPECT_EQ(s.samples[255].x, s.points.back().x) << count;
        EXPECT_EQ(s.samples[255].y, s.points.back().y) << count;
        expect_samples_match_de_boor(s);
    }
}

namespace {

// One mouse event on the histogram view, handled as the view hands it to
// the curve: L left press (pick), R right press (add), M move (drags what is
// selected or pending), U release (lets go, drops a pending point).
struct Event {
    char what;
    int x, y;
};

void play(TransferCurve& c, const std::vector<Event>& script)
{
    for (const Event& e : script) {
        switch (e.what) {
        case 'L': c.pick_point(e.x, e.y); break;
        case 'R': c.add_point(e.x, e.y); break;
        case 'M':
            if (c.selected != -1 || c.hasPending)
                c.move_point(e.x, e.y);
            break;
        case 'U':
            c.selected = -1;
            c.hasPending = 0;
            break;
        }
    }
}

struct Script {
    std::string name;
    std::vector<Event> events;
    std::vector<std::pair<float, float>> points;   // control points after it
    int hasPending;
    Vector pending;                                 // when hasPending
};

const std::pair<float, float> P0{63, 318}, P1{126.75f, 254.25f}, P2{254.25f, 126.75f}, P3{318, 63};

} // namespace

TEST(TransferCurve, EditingRules)
{
    const std::vector<Script> scripts = {
        {"add", {{'R', 200, 100}}, {P0, P1, {200, 100}, P2, P3}, 0, {}},
        {"add outside the box", {{'R', 50, 200}, {'R', 200, 330}}, {P0, P1, P2, P3}, 0, {}},
        {"pick misses", {{'L', 200, 200}, {'M', 250, 250}, {'U', 0, 0}}, {P0, P1, P2, P3}, 0, {}},
        {"dragged out above leaves the curve", {{'R', 200, 100}, {'M', 200, 20}}, {P0, P1, P2, P3}, 1, {200, 20}},
        {"dragged out below leaves the curve", {{'R', 200, 100}, {'M', 200, 350}}, {P0, P1, P2, P3}, 1, {200, 350}},
        {"dragged back rejoins", {{'R', 200, 100}, {'M', 200, 20}, {'M', 200, 150}, {'U', 0, 0}},
         {P0, P1, {200, 150}, P2, P3}, 0, {}},
        {"released while out is deleted", {{'R', 200, 100}, {'M', 200, 20}, {'U', 0, 0}}, {P0, P1, P2, P3}, 0, {}},
        {"pending stays between its old neighbours",
         {{'R', 200, 100}, {'M', 200, 20}, {'M', 100, 20}, {'M', 100, 150}},
         {P0, P1, {136, 150}, P2, P3}, 0, {}},
        {"rejoins above the box inside it", {{'R', 200, 100}, {'M', 200, 20}, {'M', 200, 40}, {'U', 0, 0}},
         {P0, P1, {200, 63}, P2, P3}, 0, {}},
        {"rejoins below the box inside it", {{'R', 200, 100}, {'M', 200, 360}, {'M', 200, 340}, {'U', 0, 0}},
         {P0, P1, {200, 318}, P2, P3}, 0, {}},
        {"four points: first to y 10", {{'L', 63, 318}, {'M', 63, 10}}, {{63, 63}, P1, P2, P3}, 0, {}},
        {"four points: first to y 400", {{'L', 63, 318}, {'M', 63, 400}}, {{63, 317}, P1, P2, P3}, 0, {}},
        {"four points: first slides only up and down", {{'L', 63, 318}, {'M', 100, 300}}, {{63, 300}, P1, P2, P3}, 0, {}},
        {"four points: inner far above stays in the box", {{'L', 127, 254}, {'M', 127, -50}},
         {P0, {127, 63}, P2, P3}, 0, {}},
        {"four points: inner past the right edge", {{'L', 254, 127}, {'M', 330, 127}}, {P0, P1, {317, 127}, P3}, 0, {}},
        {"last point slides only up and down", {{'L', 318, 63}, {'M', 250, 100}}, {P0, P1, P2, {318, 100}}, 0, {}},
        {"five points: first to y 10 stays on the curve",
         {{'R', 200, 100}, {'U', 0, 0}, {'L', 63, 318}, {'M', 63, 10}},
         {{63, 63}, P1, {200, 100}, P2, P3}, 0, {}},
        {"inner past its left neighbour", {{'R', 200, 100}, {'U', 0, 0}, {'L', 200, 100}, {'M', 110, 100}},
         {P0, P1, {136.75f, 100}, P2, P3}, 0, {}},
        {"inner past its right neighbour", {{'R', 200, 100}, {'U', 0, 0}, {'L', 200, 100}, {'M', 280, 100}},
         {P0, P1, {244.25f, 100}, P2, P3}, 0, {}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        TransferCurve c = histogram_curve();
        play(c, s.events);
        const std::vector<Vector>& p = c.spline.points;
        ASSERT_EQ(p.size(), s.points.size());
        EXPECT_EQ(c.spline.n, int(p.size()) - 1);
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_FLOAT_EQ(p[i].x, s.points[i].first) << "point " << i;
            EXPECT_FLOAT_EQ(p[i].y, s.points[i].second) << "point " << i;
        }
        EXPECT_EQ(c.hasPending, s.hasPending);
        if (s.hasPending) {
            EXPECT_EQ(c.pending.x, s.pending.x);
            EXPECT_EQ(c.pending.y, s.pending.y);
        }
        // The samples follow the points and never leave the box.
        expect_samples_match_de_boor(c.spline);
        for (const Vector& v : c.spline.samples) {
            EXPECT_GE(v.y, 63.0f);
            EXPECT_LE(v.y, 318.0f);
        }
    }
}

TEST(TransferCurve, AddingFortyPointsKeepsTheEndOnTheLastPoint)
{
    TransferCurve c = histogram_curve();
    for (int i = 0; i < 40; ++i) {
        c.add_point(70 + 6 * i, (i % 2) ? 90 : 300);
        c.selected = -1;
    }
    ASSERT_EQ(c.spline.points.size(), 44u);
    for (std::size_t i = 1; i < c.spline.points.size(); ++i)
        EXPECT_LE(c.spline.points[i - 1].x, c.spline.points[i].x);
    EXPECT_EQ(c.spline.samples[255].x, 318.0f);
    EXPECT_EQ(c.spline.samples[255].y, 63.0f);
    expect_samples_match_de_boor(c.spline);
}

TEST(TransferCurve, PickTakesTheFirstPointWithinTheRadius)
{
    TransferCurve c = histogram_curve();
    c.add_point(130, 250);   // within 10 of the point at (126.75, 254.25)
    c.selected = -1;
    EXPECT_TRUE(c.pick_point(128, 252));
    EXPECT_EQ(c.selected, 1);
    EXPECT_TRUE(c.pick_point(140, 260));   // only the added point, at its inclusive corner
    EXPECT_EQ(c.selected, 2);
    EXPECT_FALSE(c.pick_point(160, 200));
    EXPECT_EQ(c.selected, 2);
    EXPECT_FALSE(c.pick_point(116, 264));
    EXPECT_EQ(c.selected, 2);
}

namespace {

// Control points in order of x, the first at the box's left edge and the
// last at its right edge.
::testing::AssertionResult in_order(const TransferCurve& c)
{
    const std::vector<Vector>& p = c.spline.points;
    if (p.size() < 4)
        return ::testing::AssertionFailure() << p.size() << " points";
    if (p.front().x != kOrigin || p.back().x != kOrigin + kSize)
        return ::testing::AssertionFailure() << "ends at x " << p.front().x << " and " << p.back().x;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].x < p[i - 1].x)
            return ::testing::AssertionFailure()
                   << "point " << i << " at x " << p[i].x << " left of point " << i - 1 << " at " << p[i - 1].x;
    return ::testing::AssertionSuccess();
}

} // namespace

// A dragged point whose neighbours are closer than the radius: pushed back
// from one neighbour it must not land beyond the other.
TEST(TransferCurve, DraggedPointStaysBetweenCloseNeighbours)
{
    const struct {
        const char* what;
        std::vector<Event> events;
        float x;   // of the dragged point, index 3, after the drag
    } cases[] = {
        {"past the left neighbour", {{'R', 250, 110}, {'U', 0, 0}, {'R', 253, 150}, {'M', 240, 150}}, 250},
        {"past the right neighbour", {{'R', 250, 110}, {'U', 0, 0}, {'R', 253, 150}, {'M', 270, 150}}, 254.25f},
        {"between them", {{'R', 250, 110}, {'U', 0, 0}, {'R', 253, 150}, {'M', 252, 150}}, 252},
        // Beside a point with room on the other side: kept r inside it.
        {"right, room on the left", {{'R', 254, 110}, {'M', 259, 219}}, 244.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TransferCurve curve = histogram_curve();
        play(curve, c.events);
        EXPECT_TRUE(in_order(curve));
        const int dragged = curve.last_index() == 5 ? 3 : 2;
        EXPECT_EQ(curve.spline.points[std::size_t(dragged)].x, c.x);
    }
}

// A seeded random script of presses, drags and releases: the points stay in
// order of x after every event. Adds and picks land near existing points
// so that neighbours closer than the radius are common.
TEST(TransferCurve, PointsStayInOrderThroughARandomEditScript)
{
    std::mt19937 random(43);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    TransferCurve c = histogram_curve();
    for (int step = 0; step < 5000; ++step) {
        const std::vector<Vector>& p = c.spline.points;
        const Vector near = p[std::size_t(uniform(0, int(p.size()) - 1))];
        Event e{'M', 0, 0};
        switch (uniform(0, 9)) {
        case 0: e = {'R', int(near.x) + uniform(-12, 12), uniform(55, 326)}; break;
        case 1: e = {'R', uniform(63, 318), uniform(63, 318)}; break;
        case 2: e = {'L', int(near.x) + uniform(-3, 3), int(near.y) + uniform(-3, 3)}; break;
        case 3: e = {'U', 0, 0}; break;
        case 4: e = {'M', uniform(-40, 420), uniform(-40, 420)}; break;
        default: e = {'M', int(near.x) + uniform(-15, 15), uniform(0, 380)}; break;
        }
        play(c, {e});
        ASSERT_TRUE(in_order(c)) << "step " << step << ": " << e.what << " (" << e.x << ", " << e.y << ")";
        if (c.spline.points.size() > 24)   // keep the curve small enough to crowd
            c.reset();
    }
}
