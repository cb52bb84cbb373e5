#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLTest.h"
#include "GL_Ext_Loader.h"
#include "GL_ShaderObj.h"
#include "StartUniforms.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The shipped pair drawn the way the renderer slices the 3D texture: an
// orthographic box of +-256, one screen-filling quad whose texture
// coordinates run 0..1 through a bound 3D texture on unit 0.
class ShaderPairTest : public GLTest {
protected:
    QSize framebuffer_size() const override { return QSize(128, 128); }

    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        CaptureStdout();
        loader.load_GLextension();
        shader.loader = &loader;
        std::string vertex, fragment;
        shader.readShaderSource("Shaders/volumeall", vertex, fragment);
        const int linked = shader.install(vertex.c_str(), fragment.c_str());
        const std::string out = GetCapturedStdout();
        ASSERT_EQ(linked, 1) << out;

        shader.use();
        send_start_uniforms(shader);
        shader.unuse();

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-256, 256, -256, 256, -1024, 1024);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override
    {
        if (texture_)
            glDeleteTextures(1, &texture_);
        GLTest::TearDown();
    }

    // An n^3 RGBA volume: `left` where x < n/2, `right` elsewhere.
    void upload_volume(int n, const QColor& left, const QColor& right)
    {
        std::vector<unsigned char> voxels(std::size_t(n) * n * n * 4);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const QColor& c = x < n / 2 ? left : right;
                    unsigned char* v = &voxels[4 * (std::size_t(x) + n * (y + std::size_t(n) * z))];
                    v[0] = c.red(), v[1] = c.green(), v[2] = c.blue(), v[3] = c.alpha();
                }
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_3D, texture_);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glTexParameteri(GL_TEXTURE_3D, wrap, GL_CLAMP_TO_EDGE);
        loader.glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, n, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            voxels.data());
    }

    void draw_slice()
    {
        shader.use();
        glBegin(GL_QUADS);
        glTexCoord3f(0, 0, 0.5f);
        glVertex3f(-256, -256, 0);
        glTexCoord3f(1, 0, 0.5f);
        glVertex3f(256, -256, 0);
        glTexCoord3f(1, 1, 0.5f);
        glVertex3f(256, 256, 0);
        glTexCoord3f(0, 1, 0.5f);
        glVertex3f(-256, 256, 0);
        glEnd();
        shader.unuse();
        EXPECT_EQ(check_GLerror("shader_pair_gltest.cpp", __LINE__), 0);
    }

    GL_Ext_Loader loader;
    GL_ShaderObj shader;

private:
    GLuint texture_ = 0;
};

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

// The renderer turns the volume by the texture matrix, not the quads.
TEST_F(ShaderPairTest, TextureMatrixTurnsTheVolume)
{
    upload_volume(4, kRed, kGreen);
    draw_slice();
    QImage img = gl().grab();
    EXPECT_TRUE(region_all_near(img, QRect(4, 4, 56, 120), kRed, 2));
    EXPECT_TRUE(region_all_near(img, QRect(68, 4, 56, 120), kGreen, 2));

    // Half a turn about z through the texture's centre swaps the halves.
    glMatrixMode(GL_TEXTURE);
    glTranslatef(0.5f, 0.5f, 0.5f);
    glRotatef(180, 0, 0, 1);
    glTranslatef(-0.5f, -0.5f, -0.5f);
    glMatrixMode(GL_MODELVIEW);
    draw_slice();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    img = gl().grab();
    EXPECT_TRUE(region_all_near(img, QRect(4, 4, 56, 120), kGreen, 2));
    EXPECT_TRUE(region_all_near(img, QRect(68, 4, 56, 120), kRed, 2));
}

// User clip planes are given in eye space; with the program on they must
// still cut there (x >= 64 keeps the right 3/8 of the picture), also under
// a modelview that differs from the one the plane was loaded with.
TEST_F(ShaderPairTest, UserClipPlaneStaysInEyeSpace)
{
    upload_volume(4, kGreen, kGreen);
    const GLdouble plane[4] = {1, 0, 0, -64};
    glClipPlane(GL_CLIP_PLANE0, plane);
    glEnable(GL_CLIP_PLANE0);
    glScalef(2, 2, 1);   // the quad now overfills the box; the cut must not move
    draw_slice();
    glDisable(GL_CLIP_PLANE0);

    const QImage img = gl().grab();
    // Eye x = 64 falls on column (64 + 256) / 512 * 128 = 80.
    EXPECT_TRUE(region_all_near(img, QRect(0, 0, 78, 128), QColor(0, 0, 0), 0));
    EXPECT_TRUE(region_all_near(img, QRect(82, 0, 46, 128), kGreen, 2));
}

// In a flat region (no gradient, so the normal faces the viewer and light 0)
// each effect changes the colour as its uniforms say.
TEST_F(ShaderPairTest, EachEffectShadesAFlatRegionByItsUniforms)
{
    const QColor voxel(200, 100, 50, 255);
    upload_volume(4, voxel, voxel);
    struct Case {
        const char* toggle;   // nullptr: all off
        QColor expected;      // with alpha
    };
    const Case cases[] = {
        {nullptr, QColor(200, 100, 50, 255)},
        // ambient 0.2 * 0.2 + diffuse 0.8 * 1, no specular by default
        {"lighting", QColor(168, 84, 42, 255)},
        // warm + toneCont * colour, wholly warm facing the light
        {"tone", QColor(177, 127, 25, 255)},
        // interior (no gradient) keeps 1 - boundCont of its opacity
        {"boundary", QColor(200, 100, 50, 128)},
        // face-on keeps 1 - silhCont of its opacity
        {"silhoutte", QColor(200, 100, 50, 191)},
        // the brightest band of the toon colour
        {"toon", QColor(204, 77, 77, 255)},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (c.toggle) {
            shader.use();
            shader.sendUniform1i(c.toggle, 1);
            shader.unuse();
        }
        draw_slice();
        const QImage img = gl().grab();
        const QRect middle(16, 16, 96, 96);
        EXPECT_TRUE(region_all_near(img, middle, c.expected, 3)) << (c.toggle ? c.toggle : "none");
        EXPECT_EQ(count_near(img, middle, c.expected, 3, true), 96 * 96) << (c.toggle ? c.toggle : "none");
        if (c.toggle) {
            shader.use();
            shader.sendUniform1i(c.toggle, 0);
            shader.unuse();
        }
    }
}
