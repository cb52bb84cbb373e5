/*
 * Checks the colour conversions in ColourConversion.h against worked cases: `rgb_to_hsv`,
 * `hsv_to_rgb` and `opposite_hue`, plus a round trip through both conversions. Value keeps the
 * scale of the input components (255 stays 255), and each conversion leaves the output's `w`
 * untouched.
 */
#include <gtest/gtest.h>

#include "ColourConversion.h"

namespace {

TEST(Colour, RgbToHsv)
{
    // Hue is in degrees and saturation runs 0 to 1. A grey input gives hue -1, but black gives hue
    // 0.
    struct Case {
        Vector rgb;
        float h, s, v;
    } cases[] = {
        {Vector(255, 0, 0), 0, 1, 255},
        {Vector(0, 255, 0), 120, 1, 255},
        {Vector(0, 0, 255), 240, 1, 255},
        {Vector(255, 0, 255), 300, 1, 255},
        {Vector(255, 255, 0), 60, 1, 255},   // R = G > B counts as red
        {Vector(0, 0, 0), 0, 0, 0},
        {Vector(128, 128, 128), -1, 0, 128},
        {Vector(1, 0.5f, 0.5f), 0, 0.5f, 1},
    };
    for (const Case& c : cases) {
        // Filling the output with 7s and w = 3 makes any field the conversion skips show up as a
        // failure.
        Vector hsv(7, 7, 7, 3);
        rgb_to_hsv(c.rgb, &hsv);
        EXPECT_FLOAT_EQ(hsv.x, c.h) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
        EXPECT_FLOAT_EQ(hsv.y, c.s) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
        EXPECT_FLOAT_EQ(hsv.z, c.v) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
        EXPECT_EQ(hsv.w, 3);
    }
}

TEST(Colour, HsvToRgb)
{
    struct Case {
        Vector hsv;
        float r, g, b;
    } cases[] = {
        {Vector(120, 1, 1), 0, 1, 0},
        {Vector(-1, 0.5f, 0.7f), 0.7f, 0.7f, 0.7f},
        {Vector(200, 0, 0.3f), 0.3f, 0.3f, 0.3f},
        {Vector(0, 1, 255), 255, 0, 0},
        {Vector(240, 1, 1), 0, 0, 1},
        {Vector(300, 1, 1), 1, 0, 1},
        {Vector(30, 0.5f, 1), 1, 0.75f, 0.5f},
    };
    for (const Case& c : cases) {
        // The 9s and w = 4 show that a hue of -1 with any saturation still writes a grey of v.
        Vector rgb(9, 9, 9, 4);
        hsv_to_rgb(c.hsv, &rgb);
        EXPECT_NEAR(rgb.x, c.r, 1e-4) << c.hsv.x;
        EXPECT_NEAR(rgb.y, c.g, 1e-4) << c.hsv.x;
        EXPECT_NEAR(rgb.z, c.b, 1e-4) << c.hsv.x;
        EXPECT_EQ(rgb.w, 4);
    }

    Vector red;
    // A hue of 359 sits just below the wrap, so blue is small but not zero.
    hsv_to_rgb(Vector(359, 1, 1), &red);   // red with a little blue
    EXPECT_FLOAT_EQ(red.x, 1);
    EXPECT_FLOAT_EQ(red.y, 0);
    EXPECT_GT(red.z, 0);
    EXPECT_LT(red.z, 0.05f);

    // Hues outside the circle write nothing.
    for (float h : {360.0f, 361.0f, -0.5f, -720.0f, 1e30f, __builtin_nanf("")}) {
        // Each component must keep its seeded value, so a partial write fails.
        Vector keep(1, 2, 3, 4);
        hsv_to_rgb(Vector(h, 1, 1), &keep);
        EXPECT_EQ(keep.x, 1) << h; EXPECT_EQ(keep.y, 2) << h; EXPECT_EQ(keep.z, 3) << h;
    }
}

TEST(Colour, RoundTripAndOppositeHue)
{
    // The third colour is nearly grey, so its saturation is tiny and its hue is sensitive.
    for (const Vector& rgb : {Vector(10, 200, 30), Vector(250, 5, 90), Vector(40, 40, 41)}) {
        Vector hsv, back;
        rgb_to_hsv(rgb, &hsv);
        hsv_to_rgb(hsv, &back);
        EXPECT_NEAR(back.x, rgb.x, 1e-3); EXPECT_NEAR(back.y, rgb.y, 1e-3); EXPECT_NEAR(back.z, rgb.z, 1e-3);
    }
    Vector o(0, 0, 0, 6);
    opposite_hue(Vector(90, 0.5f, 0.25f), &o);
    EXPECT_EQ(o.x, 270); EXPECT_EQ(o.y, 0.5f); EXPECT_EQ(o.z, 0.25f); EXPECT_EQ(o.w, 6);
    opposite_hue(Vector(200, 1, 1), &o);
    EXPECT_EQ(o.x, 20);
    // 180 + 180 = 360 wraps to 0, just as 200 + 180 = 380 wraps to 20.
    opposite_hue(Vector(180, 1, 1), &o);
    EXPECT_EQ(o.x, 0);
}

} // namespace
