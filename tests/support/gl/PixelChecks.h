#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

// Region checks on a grabbed framebuffer (GLHarness::grab): compare colours
// with a small per-channel tolerance rather than against golden images.
// Colours compare red, green and blue; alpha only where asked.

// Mean colour of the pixels of `rect` (clipped to the image), rounded.
QColor mean_colour(const QImage& image, const QRect& rect);

// Number of pixels of `rect` whose channels are each within `tolerance`.
int count_near(const QImage& image, const QRect& rect, const QColor& colour,
               int tolerance, bool with_alpha = false);

bool colour_near(const QColor& a, const QColor& b, int tolerance, bool with_alpha = false);

// "r,g,b,a" for failure messages.
QString colour_text(const QColor& c);

// EXPECT_TRUE(region_mean_near(img, QRect(0, 0, 8, 8), Qt::red, 3));
::testing::AssertionResult region_mean_near(const QImage& image, const QRect& rect,
                                            const QColor& colour, int tolerance);

// Every pixel of the region near the colour; the message gives the count.
::testing::AssertionResult region_all_near(const QImage& image, const QRect& rect,
                                           const QColor& colour, int tolerance);

// No pixel of the region near the colour.
::testing::AssertionResult region_none_near(const QImage& image, const QRect& rect,
                                            const QColor& colour, int tolerance);

// Directory for failure pictures: $LUMIGRAIN_TEST_OUTPUT, else the current one.
QString test_output_dir();

// Saves `image` as <dir>/<Suite>.<Test><suffix>.png, named after the running
// test ('/' of parameterised names becomes '_'), opaque (alpha dropped);
// returns the path written, empty when nothing could be written.
QString save_test_image(const QImage& image, const QString& suffix = QString());
