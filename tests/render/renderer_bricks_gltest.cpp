// Render mode 4: building the bricks, their outlines, the draw limit and
// the picture against the one 3D texture of render mode 2.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "RendererTest.h"
#include "SyntheticVolumes.h"
#include "TestVolume.h"
#include "Volume.h"
#include "VolumeRenderer.h"

namespace {

void paint(Volume& v, int x0, int x1, int y0, int y1, int z0, int z1, const unsigned char rgba[4])
{
    for (int z = z0; z < z1; ++z)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                std::memcpy(v.voxels + 4 * v.index64(x, y, z), rgba, 4);
}

bool reddish(const QColor& c)
{
    return c.red() > 150 && c.green() < 60 && c.blue() < 60;
}

// The white outline of a brick, or the red one of an empty brick.
bool outline(const QColor& c)
{
    return std::min({c.red(), c.green(), c.blue()}) >= 160 || (c.red() >= 100 && c.green() < 60 && c.blue() < 60);
}

// Pixels of `rect` where some channel of a and b differs by more than
// `tolerance`, leaving out the brick outlines of b.
int count_differing(const QImage& a, const QImage& b, const QRect& rect, int tolerance)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (outline(q))
                continue;
            n += std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance
                 || std::abs(p.blue() - q.blue()) > tolerance;
        }
    return n;
}

// Mean of the channels over `rect`, leaving out the brick outlines of b
// (in both pictures).
double mean_outside_outlines(const QImage& img, const QImage& b, const QRect& rect)
{
    double sum = 0;
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (outline(b.pixelColor(x, y)))
                continue;
            const QColor p = img.pixelColor(x, y);
            sum += (p.red() + p.green() + p.blue()) / 3.0;
            ++n;
        }
    return n ? sum / n : 0;
}

int count_red(const QImage& img, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += reddish(img.pixelColor(x, y));
    return n;
}

// One pixel per two world units.
class RendererBricks : public RendererTest {
protected:
    std::string build(int n)
    {
        r->render_mode = RENDER_BRICKS;
        r->bricks_per_axis = n;
        testing::internal::CaptureStdout();
        r->load_textures();
        return testing::internal::GetCapturedStdout();
    }
};

} // namespace

TEST_F(RendererBricks, BuildPrintsItsCountsAndKeepsBrickNumbersInTheSortedCentres)
{
    volume = make_volume(64, 64, 64);
    static const unsigned char grey[4] = {90, 90, 90, 90};
    paint(volume, 0, 64, 0, 64, 0, 64, grey);
    EXPECT_EQ(build(2), "init_3dTexture_bricks()\nNumber of bricks: 8\nBrick Resolutions: 32 x 32 x 32\n"
                        "Building Brick: 0,1,2,3,4,5,6,7,\nBricks: 8 / 8\n");
    EXPECT_EQ(r->bricks_built, 1);
    ASSERT_EQ(r->brick_centres.size(), 8u);
    EXPECT_TRUE(std::is_sorted(r->brick_centres.begin(), r->brick_centres.end()));
    for (const Vector& c : r->brick_centres) {
        const int b = int(c.w);
        EXPECT_FLOAT_EQ(c.x, b / 4 ? 64 : -64) << b;
        EXPECT_FLOAT_EQ(c.y, b / 2 % 2 ? 64 : -64) << b;
        EXPECT_FLOAT_EQ(c.z, b % 2 ? 64 : -64) << b;
    }

    // The limit starts at the brick count, follows a new count and is kept
    // by rebuilds for the same count (every edit rebuilds).
    EXPECT_EQ(r->brick_draw_limit, 8);
    build(4);
    EXPECT_EQ(r->brick_draw_limit, 64);
    r->brick_draw_limit = 10;
    build(4);
    EXPECT_EQ(r->brick_draw_limit, 10);

    // The right half transparent: four empty bricks.
    static const unsigned char clear[4] = {0, 0, 0, 0};
    paint(volume, 32, 64, 0, 64, 0, 64, clear);
    const std::string out = build(2);
    EXPECT_NE(out.find("Bricks: 4 / 8\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(r->empty_bricks.begin(), r->empty_bricks.end(), 1), 4);
}

TEST_F(RendererBricks, EmptyBricksShowRedOutlinesOnly)
{
    volume = make_volume(64, 64, 64);
    static const unsigned char green[4] = {0, 200, 0, 255};
    paint(volume, 0, 32, 0, 64, 0, 64, green);
    build(2);
    const QImage img = frame();
    // Left half: the green volume; right half: red box outlines on the
    // background, the outer edge at world x = 128 (pixel 192).
    const QColor left = mean_colour(img, QRect(80, 80, 40, 96));
    EXPECT_GT(left.green(), 80) << colour_text(left).toStdString();
    EXPECT_LT(left.red(), 40) << colour_text(left).toStdString();
    EXPECT_GT(count_red(img, QRect(188, 70, 8, 116)), 100);
    EXPECT_EQ(count_red(img, QRect(60, 70, 8, 116)), 0);
    EXPECT_TRUE(region_all_near(img, QRect(140, 72, 40, 48), QColor(0, 0, 0), 0));
    EXPECT_TRUE(region_all_near(img, QRect(0, 0, 256, 56), QColor(0, 0, 0), 0));

    // Nothing drawn at a limit of 0.
    r->brick_draw_limit = 0;
    EXPECT_TRUE(region_all_near(frame(), QRect(0, 0, 256, 256), QColor(0, 0, 0), 0));

    // All transparent: eight red boxes, the left edge too.
    static const unsigned char clear[4] = {0, 0, 0, 0};
    paint(volume, 0, 64, 0, 64, 0, 64, clear);
    build(2);
    r->brick_draw_limit = 8;
    EXPECT_GT(count_red(frame(), QRect(60, 70, 8, 116)), 100);
}

// Bricks are drawn farthest first, so a near brick blends over the far ones
// and the draw limit drops the nearest bricks first.
TEST_F(RendererBricks, DrawLimitCountsFromTheFarthestBrick)
{
    volume = make_volume(32, 32, 32);
    static const unsigned char red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    paint(volume, 0, 32, 0, 32, 0, 16, red);    // far half (z < 0)
    paint(volume, 0, 32, 0, 32, 16, 32, blue);  // near half
    build(2);
    const QRect inside(80, 80, 96, 96);
    const QColor all = mean_colour(frame(), inside);
    EXPECT_GT(all.blue(), 100) << colour_text(all).toStdString();
    EXPECT_LT(all.red(), 40) << colour_text(all).toStdString();
    r->brick_draw_limit = 4;
    const QColor far = mean_colour(frame(), inside);
    EXPECT_GT(far.red(), 100) << colour_text(far).toStdString();
    EXPECT_LT(far.blue(), 40) << colour_text(far).toStdString();

    // Turned half way round, the red half is nearest.
    r->brick_draw_limit = 8;
    r->set_view_angles(0, 180, 0);
    const QColor turned = mean_colour(frame(), inside);
    EXPECT_GT(turned.red(), 100) << colour_text(turned).toStdString();
    EXPECT_LT(turned.blue(), 40) << colour_text(turned).toStdString();

    // Shaded bricks leave no program active.
    ASSERT_TRUE(r->ext_loader.shaders_available);
    r->lighting = 1;
    r->send_shader_toggles();
    frame();
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

// The brick picture of a semi-transparent sphere against the 3D-texture
// picture sliced as finely (one world unit). Leaving out the brick
// outlines, at most 3 % of the cube's pixels differ by more than 40 in a
// channel (the seams where two bricks meet), and the mean grey level of
// the two pictures is within 4.
TEST_F(RendererBricks, SphereMatchesTheThreeDTexturePicture)
{
    const int side = 64;
    volume = make_volume(side, side, side);
    const std::vector<unsigned char> data = make_synthetic_data(SyntheticKind::Sphere, side, side, side, 4);
    std::memcpy(volume.voxels, data.data(), volume.byte_count());
    const QRect cube(56, 56, 144, 144);

    const struct {
        float a, b, c;
    } views[] = {{0, 0, 0}, {30, 40, 0}, {-50, 20, 70}};
    for (int n : {2, 4}) {
        for (const auto& v : views) {
            SCOPED_TRACE(testing::Message() << "n " << n << " view " << v.a << "," << v.b << "," << v.c);
            r->set_view_angles(v.a, v.b, v.c);
            r->render_mode = RENDER_3D_TEXTURE;
            r->slice_count = 256;
            r->load_textures();
            const QImage texture = frame();
            build(n);
            const QImage bricks = frame();
            const int differing = count_differing(texture, bricks, cube, 40);
            EXPECT_LT(differing, cube.width() * cube.height() * 3 / 100);
            EXPECT_NEAR(mean_outside_outlines(texture, bricks, cube), mean_outside_outlines(bricks, bricks, cube), 4);
            if (HasFailure()) {
                save_test_image(texture, "-texture");
                save_test_image(bricks, "-bricks");
                return;
            }
        }
    }
}
