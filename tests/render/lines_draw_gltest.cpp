#include "FontList.h"
#include "OrthoDrawTest.h"
#include "LineSegmentObject.h"

namespace {

const QColor white(255, 255, 255);
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);

// 256 x 256 pixels over -64..64: two pixels a unit; pixel column of x is
// (x + 64) * 2 and pixel row of y is (64 - y) * 2.
class MeasuredLinesDraw : public OrthoDrawTest {
protected:
    MeasuredLinesDraw() : OrthoDrawTest(64, 100) {}
    FontList fonts;   // built per test: glyphs belong to the test's context

    void SetUp() override
    {
        OrthoDrawTest::SetUp();
        fonts.init();
    }
};

} // namespace

TEST_F(MeasuredLinesDraw, LineInItsColourWithNameAndLengthLabels)
{
    LineSegmentObject lines;
    lines.fontList = &fonts;
    lines.names = {"AB", "no points"};
    lines.colours = {Vector(0, 1, 0), Vector(0, 0, 1)};
    lines.lines = {{Vector(-50, -30, 0), Vector(0, -30, 0), Vector(50, -30, 0)}, {}};
    lines.lengths = {42, 0};
    lines.recording = 1;
    lines.currentPoints = {Vector(-40, 30, 0), Vector(40, 30, 0)};
    lines.draw();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);

    const QImage img = gl().grab();
    // The line, in its colour, along y = -30 (row 188), clear of the labels.
    EXPECT_GT(count_near(img, QRect(90, 184, 76, 8), green, 2), 100);
    // The name starts at the first point and rises above it; the length
    // starts at the last point.
    EXPECT_GT(count_near(img, QRect(28, 170, 24, 16), white, 2), 10);
    EXPECT_GT(count_near(img, QRect(228, 170, 24, 16), white, 2), 10);
    EXPECT_TRUE(region_none_near(img, QRect(60, 150, 140, 30), white, 2));
    // The line being recorded is red.
    EXPECT_GT(count_near(img, QRect(60, 64, 136, 8), red, 2), 100);
}

TEST_F(MeasuredLinesDraw, NoRecordingNoRedLine)
{
    LineSegmentObject lines;
    lines.fontList = &fonts;
    lines.currentPoints = {Vector(-40, 30, 0), Vector(40, 30, 0)};
    lines.draw();
    EXPECT_TRUE(region_all_near(gl().grab(), QRect(0, 0, 256, 256), QColor(0, 0, 0), 0));
}
