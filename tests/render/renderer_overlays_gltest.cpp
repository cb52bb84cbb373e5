// The renderer's overlays, the anaglyph and grab_frame.
#include <GL/gl.h>

#include <memory>

#include "GLTest.h"
#include "Volume.h"
#include "VolumeRenderer.h"

namespace {

// A 512 x 512 view over the orthographic box -256..256: one unit a pixel.
class RendererOverlays : public GLTest {
protected:
    std::unique_ptr<VolumeRenderer> r;
    Volume volume;   // no voxels: overlays only

    QSize framebuffer_size() const override { return QSize(512, 512); }
    void SetUp() override
    {
        GLTest::SetUp();
        r = std::make_unique<VolumeRenderer>();
        r->initializeGL();
        r->resizeGL(512, 512);
        r->slice_plane_mode = 0;
        r->volume = &volume;
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override
    {
        r.reset();
        GLTest::TearDown();
    }
};

} // namespace

TEST_F(RendererOverlays, GrabFrameKeepsTheTopRowOnTopAndIsOpaque)
{
    gl().reset_matrices();
    glClearColor(0, 0, 1, 0);   // a buffer alpha of 0 must not fade the picture
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    glRectf(-1, 0.5f, 1, 1);    // the top quarter red
    const QImage img = r->grab_frame();
    ASSERT_EQ(img.size(), QSize(512, 512));
    EXPECT_EQ(img.pixel(10, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(10, 127), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(10, 129), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(10, 511), qRgb(0, 0, 255));

    r->viewport_width = 0;
    EXPECT_TRUE(r->grab_frame().isNull());
}

TEST_F(RendererOverlays, FrameRateLabelStandsTopRight)
{
    r->fps_shown = 1;
    const int before = r->frames_drawn;
    for (int i = 0; i < 6; ++i)
        r->paintGL();
    EXPECT_EQ(r->frames_drawn, before + 6);
    EXPECT_TRUE(r->fps_text.endsWith("fps"));
    EXPECT_NE(r->fps_text, QStringLiteral("?fps"));
    EXPECT_FALSE(r->fps_text.contains("inf"));

    // Text starts at (185, 220): pixel column 441, baseline row 36.
    const QImage img = gl().grab();
    const QColor white(255, 255, 255);
    EXPECT_GT(count_near(img, QRect(438, 20, 74, 22), white, 40), 10);
    EXPECT_TRUE(region_none_near(img, QRect(0, 0, 436, 512), white, 40));
    EXPECT_TRUE(region_none_near(img, QRect(0, 46, 512, 466), white, 40));
}

TEST_F(RendererOverlays, AxesAndMeasuredLinesKeepTheirColoursBesideTheBoundingBox)
{
    r->bounding_box_shown = 1;
    r->cursor_shown = 1;   // leaves lighting on, as the box does
    r->axes_shown = 1;
    r->meshes_shown = 0;
    r->lines.names.push_back(QStringLiteral("a"));
    r->lines.colours.push_back(Vector(0, 1, 0));
    r->lines.lines.push_back({Vector(0, -200, 0), Vector(200, -200, 0)});
    r->lines.lengths.push_back(200);
    r->paintGL();
    const QImage img = gl().grab();
    // The x axis runs from (-175, 175) to (-155, 175): pixels 81..101, row 81.
    EXPECT_GT(count_near(img, QRect(84, 78, 14, 6), QColor(255, 0, 0), 10), 5);
    // The measured line at y = -200: row 456.
    EXPECT_GT(count_near(img, QRect(300, 453, 150, 6), QColor(0, 255, 0), 10), 50);
}

TEST_F(RendererOverlays, AnaglyphWritesRedFromTheFirstEyeAndBlueFromTheSecond)
{
    // The XY slice image, left half opaque white, right half black, on the
    // z plane one unit in front of the eye (world z = 9, eye at z = 10).
    volume.texwidth = volume.texheight = 1;
    volume.texdepth = 256;
    r->slice_z = 137;
    r->slice_plane_mode = 2;
    const unsigned char texels[8] = {255, 255, 255, 255, 0, 0, 0, 255};
    glBindTexture(GL_TEXTURE_2D, 997);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);

    r->stereo = 1;
    glClearColor(0, 0.5f, 0, 1);
    const int before = r->frames_drawn;
    r->paintGL();
    EXPECT_EQ(r->frames_drawn, before + 2);
    const QImage img = gl().grab();
    // The frustum is as wide as the square viewport is high (the camera's
    // 600 / 120 units each side): the edge lies at +0.45 of the half width
    // for the first eye (e = +0.25, 0.25 x 9 / 5) and at -0.45 for the
    // second: columns 141 and 371.
    const QColor left(255, 128, 255), middle(255, 128, 0), right(0, 128, 0);
    EXPECT_TRUE(region_all_near(img, QRect(20, 200, 110, 100), left, 3));
    EXPECT_TRUE(region_all_near(img, QRect(155, 200, 200, 100), middle, 3));
    EXPECT_TRUE(region_all_near(img, QRect(385, 200, 110, 100), right, 3));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
}

// Slice planes under the untouched view (looking down -z): slice x = W / 2
// puts the blue x plane edge-on at x = 0, slice y = H / 4 the red y plane at
// y = -64, and the green z plane faces the viewer as a 256-unit square.
// Mode 1 draws outlines only; modes 2 and 3 also texture the planes.
TEST_F(RendererOverlays, SlicePlanesStandAtTheirSlicesAndTextureFromMode2)
{
    volume.texwidth = volume.texheight = volume.texdepth = 16;
    r->slice_x = 8;
    r->slice_y = 4;
    r->slice_z = 12;
    const unsigned char white[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, 997);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);

    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        r->slice_plane_mode = mode;
        r->paintGL();
        const QImage img = gl().grab();
        // x plane: column 256 (line width 2), rows 128..384 less the y line.
        EXPECT_GT(count_near(img, QRect(255, 140, 2, 160), QColor(0, 0, 255), 10), 150);
        // y plane: row 320, columns 128..384 less the x line.
        EXPECT_GT(count_near(img, QRect(140, 319, 100, 2), QColor(255, 0, 0), 10), 90);
        // z plane: the square's left edge at column 128.
        EXPECT_GT(count_near(img, QRect(127, 140, 2, 160), QColor(0, 255, 0), 10), 150);
        const QRect inside(150, 150, 90, 90);
        if (mode == 1)
            EXPECT_TRUE(region_all_near(img, inside, QColor(0, 0, 0), 0));
        else
            EXPECT_TRUE(region_all_near(img, inside, QColor(255, 255, 255), 2));
    }
}
