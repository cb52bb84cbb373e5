// The curve's own OpenGL drawing: backdrop and sampled line.
#include <GL/gl.h>

#include "GLTest.h"
#include "TransferCurve.h"

namespace {

// -128..384 on both axes over 256 x 256 pixels: two units a pixel, y up.
class CurveDraw : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-128, 384, -128, 384, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

} // namespace

TEST_F(CurveDraw, GreyBackdropAndGreenSamples)
{
    TransferCurve c;
    c.init(255, 63, 10);
    c.draw();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const QImage img = gl().grab();
    // The backdrop square spans -63..64: pixels 32..96 across, rows 160..223.
    EXPECT_TRUE(region_all_near(img, QRect(36, 164, 20, 20), QColor(51, 51, 51), 1));
    // The diagonal's middle, (190.5, 190.5): column and row 159 and 97.
    EXPECT_GE(count_near(img, QRect(150, 88, 20, 20), QColor(0, 255, 0), 0), 10);
    EXPECT_TRUE(region_all_near(img, QRect(200, 200, 40, 40), QColor(0, 0, 0), 0));
}
