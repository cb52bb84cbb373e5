#include <GL/gl.h>

#include <gtest/gtest.h>

#include "GLTest.h"
#include "Mesh.h"

namespace {

// One triangle lying at height 0.9 in the mesh's own y. Drawn with y and z
// exchanged it faces the viewer at depth 0.9 and covers the centre; drawn
// as given it would be edge-on and cover nothing.
Mesh triangle_with_normal(const Vector& normal)
{
    Mesh m;
    m.build({Vector(-0.8f, 0.9f, -0.8f), Vector(0.8f, 0.9f, -0.8f), Vector(0.0f, 0.9f, 0.8f)}, {}, {}, {},
            {{0, 1, 2}});
    for (Vector& n : m.normals)
        n = normal;
    return m;
}

class MeshDraw : public GLTest {
protected:
    QImage draw_lit(const Mesh& m)
    {
        gl().reset_matrices();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);   // directional, from +z (towards the viewer)
        m.draw(GL_TRIANGLES);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
        return gl().grab();
    }
};

} // namespace

TEST_F(MeshDraw, PositionsExchangeYAndZButNormalsDoNot)
{
    const QRect centre(120, 120, 16, 16);
    // A normal along +z faces the light only if passed unchanged; the same
    // normal with y and z exchanged would be lit from the side (dark).
    const QImage towards_light = draw_lit(triangle_with_normal(Vector(0, 0, 1)));
    EXPECT_GT(mean_colour(towards_light, centre).red(), 150);
    const QImage sideways = draw_lit(triangle_with_normal(Vector(0, 1, 0)));
    EXPECT_LT(mean_colour(sideways, centre).red(), 50);
    EXPECT_GT(mean_colour(sideways, centre).red(), 0);   // drawn, in ambient light only
    EXPECT_TRUE(region_all_near(sideways, QRect(0, 0, 16, 16), QColor(0, 0, 0), 1));
}

TEST_F(MeshDraw, EmptyMeshDrawsNothing)
{
    Mesh empty;
    const QImage image = draw_lit(empty);
    EXPECT_TRUE(region_all_near(image, QRect(0, 0, 256, 256), QColor(0, 0, 0), 1));
}
