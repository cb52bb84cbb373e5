/*
 * Tests apply_view_key on a fresh VolumeRenderer for each key. The first test checks that each
 * key, in either case, moves pan, zoom or field of view by the tabled step and returns the tabled
 * effect, while the brick draw limit stays as it was. The second test checks that 'g' and 'b' step
 * that limit and keep it inside zero to the brick count.
 */
#include <gtest/gtest.h>

#include "VolumeRenderer.h"
#include "ViewKeys.h"

TEST(ViewKeys, TableInBothCases)
{
    const struct {
        char key;
        float pan_x, pan_y, zoom, fov;
        ViewKeyEffect effect;
    } cases[] = {
        {'a', 5, 0, 0, 0, ViewKeyEffect::Redraw},  {'d', -5, 0, 0, 0, ViewKeyEffect::Redraw},
        {'w', 0, 5, 0, 0, ViewKeyEffect::Redraw},  {'s', 0, -5, 0, 0, ViewKeyEffect::Redraw},
        {'x', 0, 0, -5, 0, ViewKeyEffect::Redraw}, {'q', 0, 0, 0, 1, ViewKeyEffect::ResizeAndRedraw},
        {'e', 0, 0, 0, -1, ViewKeyEffect::ResizeAndRedraw}, {'z', 0, 0, 0, 0, ViewKeyEffect::Redraw},
        {'1', 0, 0, 0, 0, ViewKeyEffect::Redraw},
    };
    for (const auto& c : cases) {
        // Each key is tried as written and upper-cased, so both cases must give the same row.
        for (QChar key : {QChar(QLatin1Char(c.key)), QChar(QLatin1Char(c.key)).toUpper()}) {
            SCOPED_TRACE(QString(key).toStdString());
            VolumeRenderer r;
            // The start values are kept because the table gives the field of view as a change and
            // the limit must not move.
            const float fov = r.camera.fov;
            const int limit = r.brick_draw_limit;
            EXPECT_EQ(apply_view_key(r, key), c.effect);
            EXPECT_EQ(r.pan_x, c.pan_x);
            EXPECT_EQ(r.pan_y, c.pan_y);
            EXPECT_EQ(r.zoom, c.zoom);
            EXPECT_EQ(r.camera.fov, fov + c.fov);
            EXPECT_EQ(r.brick_draw_limit, limit);
        }
    }
}

TEST(ViewKeys, BrickLimitStaysWithinZeroToBricksCubed)
{
    const struct {
        char key;
        int per_axis, before, after;
    } cases[] = {
        {'g', 2, 8, 8}, {'g', 2, 7, 8}, {'G', 4, 0, 1}, {'g', 2, 20, 8},
        {'b', 2, 0, 0}, {'b', 2, 5, 4}, {'B', 2, -3, 0},
    };
    for (const auto& c : cases) {
        VolumeRenderer r;
        // With 2 bricks per axis the cap is 2*2*2 = 8, so 'g' takes 20 down to 8 and 7 up to 8,
        // and 'b' takes -3 up to 0.
        r.bricks_per_axis = c.per_axis;
        r.brick_draw_limit = c.before;
        EXPECT_EQ(apply_view_key(r, QLatin1Char(c.key)), ViewKeyEffect::Redraw);
        EXPECT_EQ(r.brick_draw_limit, c.after) << c.key << " from " << c.before << " with n " << c.per_axis;
    }
}
