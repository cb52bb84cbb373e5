// The histogram view on screen: grid, bars, cumulative line and curves by
// pixel probes, and mouse scripts that move, add and delete curve points.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "QtHistogram.h"
#include "SendMouse.h"

namespace {

const QColor black(0, 0, 0);
const QColor lightGray(192, 192, 192);
const QColor darkGray(128, 128, 128);
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor yellow(255, 255, 0);
const QColor darkRed(100, 0, 0);

class HistogramView : public ::testing::Test {
protected:
    int bins[256] = {};
    QtHistogram view{nullptr, QStringLiteral("histogram"), 255};

    void SetUp() override
    {
        bins[0] = 100000;   // never counts toward the scale
        bins[100] = 50;     // the tallest bar, at pixel column 163
        bins[200] = 25;     // half as tall, at column 263
        view.bins = bins;
        view.set_channel(1);
        view.resize(382, 382);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.redraw();
    }

    QImage picture()
    {
        QApplication::processEvents();
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

    void press(QPoint p, Qt::MouseButton b) { send_mouse(&view, QEvent::MouseButtonPress, p, b, b); held = b; }
    void move(QPoint p) { send_mouse(&view, QEvent::MouseMove, p, Qt::NoButton, held); }
    void release(QPoint p)
    {
        const Qt::MouseButton b = held;
        held = Qt::NoButton;
        send_mouse(&view, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }

    TransferCurve& luminance() { return view.curves[0]; }

private:
    Qt::MouseButton held = Qt::NoButton;
};

} // namespace

TEST_F(HistogramView, StartsWithItsDefaults)
{
    EXPECT_EQ(view.objectName(), QStringLiteral("histogram"));
    EXPECT_EQ(view.size, 255.0f);
    EXPECT_EQ(view.pixmapSize, 382.5f);
    EXPECT_EQ(view.margin, 63.75f);
    EXPECT_EQ(view.backPixmap.size(), QSize(382, 382));
    EXPECT_EQ(view.showHistogram, 1);
    EXPECT_EQ(view.showCumulative, 0);
    EXPECT_EQ(view.showTransferFunction, 1);
    EXPECT_TRUE(view.hasMouseTracking());
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    for (const TransferCurve& c : view.curves) {
        EXPECT_EQ(c.origin, 63.0f);
        EXPECT_EQ(c.size, 255.0f);
        EXPECT_EQ(c.radius, 10.0f);
        EXPECT_EQ(c.spline.points.size(), 4u);
    }
}

TEST_F(HistogramView, BoxGridAndBars)
{
    const QImage img = picture();
    EXPECT_EQ(view.maxBin, 50);
    EXPECT_EQ(at(img, 20, 20), black);           // outside the box
    EXPECT_EQ(at(img, 33, 33), lightGray);       // the box from 31 ...
    EXPECT_EQ(at(img, 348, 348), lightGray);     // ... to 348
    EXPECT_EQ(at(img, 349, 200), black);
    for (int line : {63, 89, 114, 140, 165, 191, 216, 242, 267, 293, 318}) {
        EXPECT_EQ(at(img, line, 80), darkGray) << "vertical grid line " << line;
        if (line != 318) {   // the bars' foot covers the bottom line
            EXPECT_EQ(at(img, 305, line), darkGray) << "horizontal grid line " << line;
        }
    }
    EXPECT_EQ(at(img, 305, 318), black);
    EXPECT_EQ(at(img, 100, 100), lightGray);     // between grid lines, no bar
    // The tallest bar fills its column from the bottom to the top of the box
    // (the grey control polygon crosses it at y = 217).
    EXPECT_TRUE(region_all_near(img, QRect(163, 63, 1, 150), black, 0));
    EXPECT_TRUE(region_all_near(img, QRect(163, 225, 1, 94), black, 0));
    EXPECT_EQ(at(img, 162, 100), lightGray);
    EXPECT_EQ(at(img, 164, 100), lightGray);
    EXPECT_EQ(at(img, 163, 50), lightGray);
    // Half the count, half the height: top at trunc(318.75 - 127.5).
    EXPECT_TRUE(region_all_near(img, QRect(263, 191, 1, 120), black, 0));
    EXPECT_EQ(at(img, 263, 189), lightGray);
}

TEST_F(HistogramView, BarsInTheColourOfTheChannel)
{
    const struct { int channel; QColor colour; } cases[] = {
        {2, black}, {3, darkRed}, {4, QColor(0, 100, 0)}, {5, QColor(0, 0, 100)}, {6, black}};
    for (const auto& c : cases) {
        view.set_channel(c.channel);
        view.redraw();
        EXPECT_EQ(at(picture(), 263, 300), c.colour) << "channel " << c.channel;
    }
}

TEST_F(HistogramView, CountsOfOneOrLessDrawNoBars)
{
    std::fill(bins, bins + 256, 0);
    bins[0] = 7;
    bins[100] = 1;
    bins[255] = 1;   // counts toward the scale, has no bar of its own
    view.redraw();
    EXPECT_EQ(view.maxBin, 1);
    EXPECT_EQ(at(picture(), 163, 200), lightGray);

    bins[255] = 9;
    view.redraw();
    EXPECT_EQ(view.maxBin, 9);
    const QImage img = picture();
    EXPECT_EQ(at(img, 163, 300), black);         // 1/9 of the height: top at 290
    EXPECT_EQ(at(img, 163, 280), lightGray);
    EXPECT_EQ(at(img, 317, 300), lightGray);     // no bar for bin 255
}

TEST_F(HistogramView, CumulativeLineRisesToTheTop)
{
    view.showCumulative = 1;
    view.redraw();
    const QImage img = picture();
    // Flat at the bottom until bin 100, at 50/75 of the height until bin 200,
    // then at the top.
    EXPECT_EQ(at(img, 120, 318), red);
    EXPECT_TRUE(region_all_near(img, QRect(170, 148, 20, 1), red, 0));
    EXPECT_TRUE(region_all_near(img, QRect(270, 63, 40, 1), red, 0));

    std::fill(bins + 1, bins + 256, 0);
    view.redraw();
    EXPECT_TRUE(region_none_near(picture(), QRect(31, 31, 318, 318), red, 0));
}

TEST_F(HistogramView, CurveOfTheChannelOnTop)
{
    // Along the lower diagonal (no bars there): x 100..139, y 242..281.
    const QRect diagonal(100, 242, 40, 40);
    // Luminance: one black curve.
    QImage img = picture();
    EXPECT_GE(count_near(img, diagonal, black, 0), 35);

    // Untouched, the four colour curves lie on one another: only the
    // current channel's shows.
    const QColor blue(0, 0, 255), white(255, 255, 255);
    const struct { int channel; QColor colour; } on_top[] = {{3, red}, {4, green}, {5, blue}, {6, white}};
    for (const auto& top : on_top) {
        view.set_channel(top.channel);
        view.redraw();
        img = picture();
        for (const auto& other : on_top) {
            if (other.channel == top.channel) {
                EXPECT_GE(count_near(img, diagonal, other.colour, 0), 35) << "channel " << top.channel;
            } else {
                EXPECT_EQ(count_near(img, diagonal, other.colour, 0), 0)
                    << "channel " << other.channel << " over " << top.channel;
            }
        }
    }

    // Bend the red curve, then look at green: the others are drawn too,
    // underneath, and the bent red shows where the green is not.
    view.set_channel(3);
    press({254, 127}, Qt::LeftButton);
    move({254, 250});
    release({254, 250});
    view.set_channel(4);
    view.redraw();
    img = picture();
    EXPECT_GE(count_near(img, diagonal, green, 0), 35);
    EXPECT_GT(count_near(img, QRect(250, 140, 68, 110), red, 0), 30);

    view.showTransferFunction = 0;
    view.redraw();
    img = picture();
    EXPECT_TRUE(region_none_near(img, QRect(31, 31, 318, 318), Qt::white, 0));
    EXPECT_TRUE(region_none_near(img, QRect(31, 31, 318, 318), red, 0));
}

TEST_F(HistogramView, MouseMovesAddsAndDeletesPoints)
{
    // A right press adds a selected point, drawn red until released.
    press({200, 100}, Qt::RightButton);
    ASSERT_EQ(luminance().spline.points.size(), 5u);
    EXPECT_GE(count_near(picture(), QRect(197, 97, 5, 5), red, 0), 18);   // the polygon crosses it
    release({200, 100});
    EXPECT_EQ(luminance().selected, -1);
    EXPECT_EQ(count_near(picture(), QRect(197, 97, 5, 5), red, 0), 0);
    EXPECT_GE(count_near(picture(), QRect(197, 97, 5, 5), darkGray, 0), 20);

    // A left drag moves it.
    press({203, 104}, Qt::LeftButton);
    EXPECT_EQ(luminance().selected, 2);
    move({203, 150});
    release({203, 150});
    EXPECT_EQ(luminance().spline.points[2].x, 203.0f);
    EXPECT_EQ(luminance().spline.points[2].y, 150.0f);

    // Dragged far above the box it leaves the curve and shows yellow;
    // released there it is gone.
    press({203, 150}, Qt::LeftButton);
    move({203, 20});
    EXPECT_EQ(luminance().spline.points.size(), 4u);
    EXPECT_EQ(count_near(picture(), QRect(200, 17, 5, 5), yellow, 0), 25);
    release({203, 20});
    EXPECT_EQ(luminance().spline.points.size(), 4u);
    EXPECT_EQ(luminance().hasPending, 0);
    EXPECT_TRUE(region_none_near(picture(), QRect(0, 0, 382, 382), yellow, 0));
    EXPECT_NEAR(luminance().spline.samples[100].y, 218, 1e-3);
}

// A release that never arrives (the grab lost, the dialog closed with the
// button held): a move without a button lets go instead of dragging, and a
// reset that cuts the curve back to four points leaves nothing selected.
TEST_F(HistogramView, LostReleasesLeaveNoStaleSelection)
{
    const std::vector<Vector> ramp = luminance().spline.points;
    auto expect_ramp = [&](const char* what) {
        ASSERT_EQ(luminance().spline.points.size(), 4u) << what;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(luminance().spline.points[i].x, ramp[i].x) << what << ", point " << i;
            EXPECT_EQ(luminance().spline.points[i].y, ramp[i].y) << what << ", point " << i;
        }
    };

    send_mouse(&view, QEvent::MouseButtonPress, {254, 127}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(luminance().selected, 2);
    send_mouse(&view, QEvent::MouseMove, {254, 200}, Qt::NoButton, Qt::NoButton);
    expect_ramp("a move without a button");
    EXPECT_EQ(luminance().selected, -1);
    EXPECT_EQ(count_near(picture(), QRect(252, 125, 5, 5), red, 0), 0);

    // Six points, the last one held; Close resets the curves under it.
    for (int x : {150, 200}) {
        press({x, 180}, Qt::RightButton);
        release({x, 180});
    }
    ASSERT_EQ(luminance().spline.points.size(), 6u);
    press({318, 63}, Qt::LeftButton);
    ASSERT_EQ(luminance().selected, 5);
    view.reset();
    EXPECT_EQ(luminance().selected, -1);
    move({300, 100});
    expect_ramp("a drag after the reset");

    // The same with a point pending above the box.
    press({200, 100}, Qt::RightButton);
    move({200, 20});
    ASSERT_EQ(luminance().hasPending, 1);
    view.reset();
    EXPECT_EQ(luminance().hasPending, 0);
    move({200, 150});
    expect_ramp("a drag of the dropped pending point");
    release({200, 150});
}

TEST_F(HistogramView, IgnoresTheMouseWhileCurvesAreHidden)
{
    view.showTransferFunction = 0;
    view.redraw();
    const QImage before = picture();
    bins[150] = 50;   // would show at the next redraw
    press({254, 127}, Qt::LeftButton);
    move({254, 250});
    release({254, 250});
    press({200, 100}, Qt::RightButton);
    release({200, 100});
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(luminance().spline.points.size(), 4u);
    EXPECT_EQ(luminance().spline.points[2].y, 126.75f);
}

TEST_F(HistogramView, MiddleButtonChangesNothingAndMovesRedraw)
{
    press({200, 100}, Qt::MiddleButton);
    release({200, 100});
    EXPECT_EQ(luminance().spline.points.size(), 4u);
    EXPECT_EQ(luminance().selected, -1);

    // A move without a button still redraws (mouse tracking).
    bins[150] = 50;
    move({10, 10});
    EXPECT_EQ(at(picture(), 213, 100), black);   // the new bar, column trunc(150 + 63.75)
}

TEST_F(HistogramView, OnlyTheCurrentChannelsCurveReacts)
{
    view.set_channel(4);
    press({127, 254}, Qt::LeftButton);
    move({127, 80});
    release({127, 80});
    EXPECT_EQ(view.curves[3].spline.points[1].y, 80.0f);
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_EQ(view.curves[i].spline.points[1].y, 254.25f) << "curve " << i;
}

TEST_F(HistogramView, ResetRestoresFlagsAndCurves)
{
    press({200, 100}, Qt::RightButton);
    release({200, 100});
    view.showHistogram = 0;
    view.showCumulative = 1;
    view.showTransferFunction = 0;
    view.reset();
    EXPECT_EQ(view.showHistogram, 1);
    EXPECT_EQ(view.showCumulative, 0);
    EXPECT_EQ(view.showTransferFunction, 1);
    EXPECT_EQ(view.maxBin, 0);
    EXPECT_EQ(luminance().spline.points.size(), 4u);
}

TEST(HistogramViewNoBins, DrawsNothingButTheCurvesStillChange)
{
    QtHistogram view(nullptr, QStringLiteral("histogram"), 255);
    view.set_channel(1);
    view.redraw();
    EXPECT_TRUE(view.pixmap().isNull());
    send_mouse(&view, QEvent::MouseButtonPress, {200, 100}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(view.curves[0].spline.points.size(), 5u);
    EXPECT_TRUE(view.pixmap().isNull());
}
