#include <GL/gl.h>

#include <QFile>

#include "GLTest.h"

class GLHarnessTest : public GLTest {
protected:
    QSize framebuffer_size() const override { return QSize(64, 32); }
};

// A quad over the upper-left quarter must come back in the upper-left
// quarter of the image (OpenGL's bottom-up rows turned over), with its
// alpha unpremultiplied.
TEST_F(GLHarnessTest, ReadsBackTopRowOnTopWithStraightAlpha)
{
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4ub(255, 128, 0, 64);
    glBegin(GL_QUADS);
    glVertex2f(-1, 0);
    glVertex2f(0, 0);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();

    const QImage img = gl().grab();
    ASSERT_EQ(img.size(), QSize(64, 32));
    EXPECT_TRUE(region_all_near(img, QRect(0, 0, 32, 16), QColor(255, 128, 0), 1));
    EXPECT_EQ(count_near(img, QRect(0, 0, 32, 16), QColor(255, 128, 0, 64), 1, true), 32 * 16);
    EXPECT_TRUE(region_all_near(img, QRect(32, 0, 32, 32), QColor(0, 0, 255), 0));
    EXPECT_TRUE(region_none_near(img, QRect(0, 16, 32, 16), QColor(255, 128, 0), 1));
    EXPECT_TRUE(region_mean_near(img, QRect(0, 0, 64, 16), QColor(128, 64, 128), 1));
}

TEST_F(GLHarnessTest, HasDepthAndStencilBuffers)
{
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
}

// The failure picture is named after the test and lands in the output folder.
TEST_F(GLHarnessTest, SavesPictureNamedAfterTest)
{
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const QString path = save_test_image(gl().grab(), QStringLiteral("-probe"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(test_output_dir()));
    EXPECT_TRUE(path.endsWith(QStringLiteral("GLHarnessTest.SavesPictureNamedAfterTest-probe.png")));
    const QImage back(path);
    EXPECT_TRUE(region_all_near(back, back.rect(), QColor(255, 255, 255), 0));
    QFile::remove(path);
}
