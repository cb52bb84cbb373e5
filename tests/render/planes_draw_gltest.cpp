/*
 * Draws a green stack of slices filling the volume cube through the clip planes of a
 * PlaneWidgetInCube and checks which pixels survive; it also checks how the plane outlines are
 * drawn. draw_clipped calls apply_clip_planes, then enable_clip_planes, then draws, then
 * disable_clip_planes. In that order the equations are set under the current modelview before any
 * geometry is clipped.
 */
#include "OrthoDrawTest.h"
#include "PlaneWidgetInCube.h"

namespace {

const QColor background(0, 0, 0);
const QColor volume(0, 255, 0);

// 256 x 256 pixels over -256..256: the cube's -128..128 covers pixels 64..192.
class ClipPlanesDraw : public OrthoDrawTest {
protected:
    ClipPlanesDraw() : OrthoDrawTest(256, 1000) {}

    // The volume cube as a stack of slices facing the viewer.
    static void draw_volume_slices()
    {
        glColor3f(0, 1, 0);
        glBegin(GL_QUADS);
        // Slices run from z = -120 to 120 in steps of 16 and so stay inside the cube's -128..128;
        // the face planes at ±128 cut none of them.
        for (float z = -120; z <= 120; z += 16) {
            glVertex3f(-128, -128, z);
            glVertex3f(128, -128, z);
            glVertex3f(128, 128, z);
            glVertex3f(-128, 128, z);
        }
        glEnd();
    }

    QImage draw_clipped(const PlaneWidgetInCube& set)
    {
        set.apply_clip_planes();
        set.enable_clip_planes();
        draw_volume_slices();
        set.disable_clip_planes();
        // GL errors are checked before the grab, so a clip-plane call that GL rejects fails the
        // test even if the picture looks right.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return gl().grab();
    }
};

} // namespace

TEST_F(ClipPlanesDraw, FacePlanesClipNothingInsideTheCube)
{
    PlaneWidgetInCube set;
    set.build_planes(256);
    const QImage img = draw_clipped(set);
    // The checked square stays two pixels inside the cube's edges at 64 and 192, and the band
    // above row 60 lies clear of the cube.
    EXPECT_TRUE(region_all_near(img, QRect(66, 66, 124, 124), volume, 2));
    EXPECT_TRUE(region_all_near(img, QRect(0, 0, 256, 60), background, 0));
}

TEST_F(ClipPlanesDraw, PlanePushedHalfwayRemovesTheHalfBehindIt)
{
    PlaneWidgetInCube set;
    set.build_planes(256);
    // Plane 2 sits on x = 128 facing in; 256 pixels up pushes it 128 units.
    set.select_plane(2);
    // Pressing at y 300 and dragging to 44 covers 256 pixels, which moves plane 2 from x = 128 to
    // x = 0. With its normal along -x it keeps x <= 0, which is pixel columns 64..128.
    set.click(Vector(0, 300, 0), 3);
    set.drag(Vector(0, 44, 0));
    set.release();
    const QImage img = draw_clipped(set);
    EXPECT_TRUE(region_all_near(img, QRect(66, 66, 60, 124), volume, 2));
    EXPECT_TRUE(region_all_near(img, QRect(130, 66, 60, 124), background, 0));

    // The equations turn with the modelview: a half turn about y puts the
    // kept half on the right.
    glClear(GL_COLOR_BUFFER_BIT);
    // The rotation changes the modelview before draw_clipped calls apply_clip_planes, and OpenGL
    // stores a clip plane in eye coordinates through the modelview in force when the plane is
    // given.
    glRotatef(180, 0, 1, 0);
    const QImage turned = draw_clipped(set);
    EXPECT_TRUE(region_all_near(turned, QRect(66, 66, 60, 124), background, 0));
    EXPECT_TRUE(region_all_near(turned, QRect(130, 66, 60, 124), volume, 2));
}

TEST_F(ClipPlanesDraw, MissingPlanesKeepEverything)
{
    PlaneWidgetInCube set;
    set.add_default_plane();   // z = 0 facing +z: keeps z >= 0
    set.apply_clip_planes();
    GLdouble eq[4];
    glGetClipPlane(GL_CLIP_PLANE0, eq);
    // The default plane's equation is 0, 0, 65536, 0, so the c read back from GL_CLIP_PLANE0 is
    // 65536.
    EXPECT_DOUBLE_EQ(eq[2], 65536);
    for (int i = 1; i < 6; ++i) {
        glGetClipPlane(GLenum(GL_CLIP_PLANE0 + i), eq);
        // Each of the five planes absent from the set must be loaded as 0x + 0y + 0z + d with d >
        // 0, which every point passes.
        EXPECT_EQ(eq[0], 0);
        EXPECT_EQ(eq[1], 0);
        EXPECT_EQ(eq[2], 0);
        EXPECT_GT(eq[3], 0) << "plane " << i;
    }
}

TEST_F(ClipPlanesDraw, OutlinesOfTheCurrentOrOfAllPlanes)
{
    PlaneWidgetInCube set;
    set.build_planes(256);
    glColor3f(1, 1, 1);
    const QColor white(255, 255, 255);

    // With no plane selected and show_all unset, nothing is drawn, and the line width stays at 1.
    set.draw_outlines();
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    EXPECT_TRUE(region_all_near(gl().grab(), QRect(0, 0, 256, 256), background, 0));

    set.select_plane(0);   // the front face: the square's border
    set.draw_outlines();
    QImage img = gl().grab();
    // The front face spans x -128..128, so its left edge falls on pixel column 64, inside the
    // probed band 60..68.
    EXPECT_GT(count_near(img, QRect(60, 100, 8, 56), white, 2), 50);
    EXPECT_TRUE(region_all_near(img, QRect(80, 80, 96, 96), background, 0));

    glClear(GL_COLOR_BUFFER_BIT);
    set.select_plane(-1);
    set.show_all = 1;
    set.draw_outlines();
    img = gl().grab();
    // With show_all set, the outlines of the other faces appear too, for example the right edge at
    // column 192 and the top edge at row 64.
    EXPECT_GT(count_near(img, QRect(188, 100, 8, 56), white, 2), 50);
    EXPECT_GT(count_near(img, QRect(100, 60, 56, 8), white, 2), 50);
}
