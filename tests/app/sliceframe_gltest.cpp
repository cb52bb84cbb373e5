// Slice frames alone (no OpenGL): picking, the click cross and painting.
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "QtSliceFrame.h"

namespace {

const QColor yellow(255, 255, 0);
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor lilac(128, 128, 255);

// An image whose pixel (x, y) is (2x, 3y, 7).
QPixmap coded_pixmap(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(2 * x, 3 * y, 7);
    }
    return QPixmap::fromImage(image);
}

// Three frames wired to each other as the main window does.
class SliceFrames : public ::testing::Test {
protected:
    QPixmap pixmap = coded_pixmap(100, 50);
    QtSliceFrame xy, xz, yz;

    void SetUp() override
    {
        QtSliceFrame* frames[3] = {&xy, &xz, &yz};
        for (int i = 0; i < 3; ++i) {
            frames[i]->orientation = i;
            frames[i]->image = &pixmap;
            frames[i]->resize(200, 100);
            for (int j = 0; j < 3; ++j)
                if (j != i)
                    QObject::connect(frames[i], &QtSliceFrame::selected_signal, frames[j], &QtSliceFrame::selected_slot);
        }
    }

    static int count(const QImage& image, const QColor& colour, const QRect& rect)
    {
        return count_near(image, rect, colour, 8);
    }
};

} // namespace

TEST_F(SliceFrames, StartsBlackWithTheirOwnImage)
{
    QtSliceFrame frame;
    ASSERT_NE(frame.image, nullptr);
    EXPECT_EQ(frame.image->size(), QSize(100, 100));
    EXPECT_EQ(frame.crosshair, 1);
    EXPECT_EQ(frame.click_shown, 0);
    EXPECT_EQ(frame.minimumSize(), QSize(50, 50));
    frame.resize(120, 120);
    const QImage shot = frame.grab().toImage();
    EXPECT_TRUE(region_all_near(shot, QRect(20, 20, 80, 80), QColor(0, 0, 0), 0));
}

TEST_F(SliceFrames, LeftClickReportsSliceColourAndPositionThenHidesTheOtherCrosses)
{
    xy.slice_x = 4; xy.slice_y = 5; xy.slice_z = 6;
    xz.click_shown = yz.click_shown = 1;
    QSignalSpy pixel(&xy, &QtSliceFrame::pixel_signal);
    QSignalSpy selected(&xy, &QtSliceFrame::selected_signal);

    // Twice as wide as the image: the last frame column is the last image column.
    QTest::mouseClick(&xy, Qt::LeftButton, Qt::NoModifier, QPoint(199, 99));
    ASSERT_EQ(pixel.count(), 1);
    const QList<QVariant> args = pixel.at(0);
    const int expected[10] = {4, 5, 6, 2 * 99, 3 * 49, 7, 199, 99, 200, 100};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(args.at(i).toInt(), expected[i]) << "argument " << i;
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), SLICE_XY);
    EXPECT_EQ(xy.click_shown, 1);
    EXPECT_EQ(xy.click_point_x, 99);
    EXPECT_EQ(xy.click_point_y, 49);
    EXPECT_EQ(xy.click_z, 6);

    for (QtSliceFrame* other : {&xz, &yz}) {
        EXPECT_EQ(other->click_shown, 0);
        EXPECT_EQ(other->click_x, -1);
        EXPECT_EQ(other->click_y, -1);
        EXPECT_EQ(other->click_z, -1);
    }

    // Clicking the XZ frame hides the XY frame's cross.
    QTest::mouseClick(&xz, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(xy.click_shown, 0);
    EXPECT_EQ(xz.click_shown, 1);
}

TEST_F(SliceFrames, RightClickOnlyEndsTheLineAndMiddleClickDoesNothing)
{
    QSignalSpy pixel(&xz, &QtSliceFrame::pixel_signal);
    QSignalSpy selected(&xz, &QtSliceFrame::selected_signal);
    QSignalSpy end(&xz, &QtSliceFrame::end_linesegment_signal);
    QTest::mouseClick(&xz, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(end.count(), 1);
    QTest::mouseClick(&xz, Qt::MiddleButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(pixel.count(), 0);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(xz.click_shown, 0);
}

TEST_F(SliceFrames, CrosshairLinesInThePlaneColoursOnlyWhenWanted)
{
    // XY at x = 30, y = 20 of a 100 x 50 image in a 200 x 100 frame: a red
    // row near y 41 and a lilac column near x 61, a green border.
    xy.slice_x = 30; xy.slice_y = 20;
    QImage shot = xy.grab().toImage();
    EXPECT_GE(count(shot, red, QRect(10, 39, 40, 5)), 40);
    EXPECT_GE(count(shot, lilac, QRect(59, 60, 5, 30)), 30);
    EXPECT_GE(count(shot, green, QRect(0, 10, 2, 80)), 80);

    // YZ: the vertical line is the y plane (red), horizontal the z plane (green).
    yz.slice_y = 30; yz.slice_z = 20;
    shot = yz.grab().toImage();
    EXPECT_GE(count(shot, green, QRect(10, 39, 40, 5)), 40);
    EXPECT_GE(count(shot, red, QRect(59, 60, 5, 30)), 30);
    EXPECT_GE(count(shot, lilac, QRect(0, 10, 2, 80)), 80);

    // All in-plane coordinates 0, or slices mode "Off": no lines.
    xy.slice_x = xy.slice_y = 0;
    xy.slice_z = 9;
    shot = xy.grab().toImage();
    EXPECT_EQ(count(shot, red, QRect(4, 4, 192, 92)), 0);
    EXPECT_EQ(count(shot, lilac, QRect(4, 4, 192, 92)), 0);
    xy.slice_x = 30; xy.slice_y = 20;
    xy.crosshair = 0;
    shot = xy.grab().toImage();
    EXPECT_EQ(count(shot, red, QRect(4, 4, 192, 92)), 0);
    EXPECT_EQ(count(shot, lilac, QRect(4, 4, 192, 92)), 0);
}

TEST_F(SliceFrames, XzCrosshairAndBorderKeepThePlaneColours)
{
    // XZ at x = 30, z = 20: the z plane's row green, the x plane's column
    // lilac, the border in the y plane's red.
    xz.slice_x = 30; xz.slice_y = 7; xz.slice_z = 20;
    const QImage shot = xz.grab().toImage();
    EXPECT_GE(count(shot, green, QRect(10, 39, 40, 5)), 40);
    EXPECT_GE(count(shot, lilac, QRect(59, 60, 5, 30)), 30);
    EXPECT_GE(count(shot, red, QRect(0, 10, 2, 80)), 80);
    // The out-of-plane y draws no line.
    EXPECT_EQ(count(shot, red, QRect(4, 4, 192, 30)), 0);
}

// Each frame's cross follows its own out-of-plane slice: z for XY, y for
// XZ, x for YZ; the other two slices may move freely.
TEST_F(SliceFrames, EachClickCrossFollowsItsOwnPlaneSlice)
{
    const QRect around(80, 40, 40, 20);
    const struct {
        QtSliceFrame* frame;
        int QtSliceFrame::*own;
        int QtSliceFrame::*other1;
        int QtSliceFrame::*other2;
    } cases[] = {
        {&xy, &QtSliceFrame::slice_z, &QtSliceFrame::slice_x, &QtSliceFrame::slice_y},
        {&xz, &QtSliceFrame::slice_y, &QtSliceFrame::slice_x, &QtSliceFrame::slice_z},
        {&yz, &QtSliceFrame::slice_x, &QtSliceFrame::slice_y, &QtSliceFrame::slice_z},
    };
    for (const auto& c : cases) {
        QtSliceFrame& f = *c.frame;
        SCOPED_TRACE(f.orientation);
        f.crosshair = 0;
        f.slice_x = 3; f.slice_y = 4; f.slice_z = 5;
        QTest::mouseClick(&f, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        f.*c.other1 += 2;
        f.*c.other2 += 2;
        EXPECT_GT(count(f.grab().toImage(), yellow, around), 10);
        f.*c.own += 1;
        EXPECT_EQ(count(f.grab().toImage(), yellow, around), 0);
        f.*c.own -= 1;
        EXPECT_GT(count(f.grab().toImage(), yellow, around), 10);
    }
}

TEST_F(SliceFrames, ClickCrossFollowsTheClickedSlice)
{
    const QRect around(80, 40, 40, 20);   // the cross at image (50, 25), frame (100, 50)
    xy.crosshair = 0;
    xy.slice_z = 3;
    QTest::mouseClick(&xy, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    EXPECT_GT(count(xy.grab().toImage(), yellow, around), 10);
    xy.slice_z = 4;   // the XY slider moved on
    EXPECT_EQ(count(xy.grab().toImage(), yellow, around), 0);
    xy.slice_z = 3;   // and back
    EXPECT_GT(count(xy.grab().toImage(), yellow, around), 10);
    xz.selected_signal(SLICE_XZ);
    EXPECT_EQ(count(xy.grab().toImage(), yellow, around), 0);
}
