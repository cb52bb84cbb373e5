// The renderer's volume paths: texture building and the slicers of render
// modes 1 and 2 under the view presets and blend modes.
#include <GL/gl.h>

#include <algorithm>
#include <memory>

#include "CoreHookCapture.h"
#include "CoreHooks.h"
#include "RendererTest.h"
#include "Volume.h"
#include "VolumeRenderer.h"

namespace {

struct Preset {
    const char* name;
    float a, b, c;
    bool right, top;   // where the low corner (x, y, z < half) lands on screen
};

// Worked out by hand from Rx(a) Ry(b) Rz(c) applied to the corner (-1, -1, -1).
const Preset presets[] = {
    {"Bottom", 0, 0, 0, false, false},  {"Front", 0, 90, 0, false, false}, {"Back", 0, -90, 0, true, false},
    {"Left", 90, 0, 0, false, true},    {"Right", -90, 0, 0, false, false}, {"Top", 0, 180, 0, true, false},
};

// Sets the logical and the texture dimensions to the same sizes and then allocates zeroed voxels.
// A failed ASSERT_TRUE here returns only from this helper, not from the calling test.
void fill(Volume& v, int w, int h, int d)
{
    v.texwidth = v.width = w;
    v.texheight = v.height = h;
    v.texdepth = v.depth = d;
    ASSERT_TRUE(v.allocate_zeroed());
}

// Each voxel is four consecutive bytes. The channel byte is index64(x, y, z) * 4 + c, so index 5
// fills bytes 20 to 23 in R, G, B, A order.
void set_voxel(Volume& v, int x, int y, int z, const unsigned char rgba[4])
{
    for (int c = 0; c < 4; ++c)
        v.voxels[v.index64(x, y, z) * 4 + std::size_t(c)] = rgba[c];
}

// Tests build their volumes in the fixture's own `volume`, then load and draw them through `r`.
class RendererVolume : public RendererTest {
protected:
    // One opaque red octant at x, y, z < half; elsewhere transparent `rest`.
    void octant(int n, const unsigned char rest[4])
    {
        // The red is fully opaque, so the octant shows at full strength however the slices are
        // blended.
        static const unsigned char red[4] = {255, 0, 0, 255};
        fill(volume, n, n, n);
        // For n = 16 the half is 8, so only voxels with x, y and z all in 0..7 are red: 512 of the
        // 4096.
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    set_voxel(volume, x, y, z, x < n / 2 && y < n / 2 && z < n / 2 ? red : rest);
    }
};

// These are 40×40 boxes whose corners sit at 76 or 140, so their centres are 96 and 160, 32 pixels
// either side of 128. In Qt images y grows downward, so `top` takes the smaller row, 76.
QRect quadrant(bool right, bool top)
{
    return QRect(right ? 140 : 76, top ? 76 : 140, 40, 40);
}

// Minimum intensity halves the red: at the cube's faces GL_CLAMP mixes in
// the transparent black border.
bool reddish(const QColor& c)
{
    // Red must pass 90, and green and blue must each stay below a third of it. For example, (120,
    // 30, 30) passes, while (120, 45, 20) fails because 45 is not under 40.
    return c.red() > 90 && c.green() < c.red() / 3 && c.blue() < c.red() / 3;
}

} // namespace

TEST_F(RendererVolume, OctantLandsInItsQuadrantUnderEveryPresetModeAndBlend)
{
    // Both surrounds have alpha 0. Only their colour differs, and under minimum blending that
    // colour is what the slices mix with.
    static const unsigned char clear[4] = {0, 0, 0, 0};
    static const unsigned char white_clear[4] = {255, 255, 255, 0};
    for (int mode : {RENDER_2D_TEXTURES, RENDER_3D_TEXTURE}) {
        for (int blend : {1, 2, 3}) {
            // Minimum intensity needs a bright surround to show anything.
            octant(16, blend == 3 ? white_clear : clear);
            // The frame is cleared to the same colour as the surround, so the strip above the cube
            // can be compared with it directly.
            const QColor background = blend == 3 ? QColor(255, 255, 255) : QColor(0, 0, 0);
            r->render_mode = mode;
            r->set_blend_mode(blend);
            r->slice_count = 16;
            // The textures are rebuilt for each blend because octant() has just refilled the
            // volume with a new surround.
            r->load_textures();
            for (const Preset& p : presets) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " blend " << blend << " view " << p.name);
                r->set_view_angles(p.a, p.b, p.c);
                const QImage img = frame(background);
                // Of the four quadrants, only the preset's own must look red. In the other three,
                // red may exceed green by less than 40.
                for (bool right : {false, true})
                    for (bool top : {false, true}) {
                        const QColor mean = mean_colour(img, quadrant(right, top));
                        if (right == p.right && top == p.top)
                            EXPECT_TRUE(reddish(mean)) << colour_text(mean).toStdString();
                        else
                            EXPECT_LT(mean.red() - mean.green(), 40) << colour_text(mean).toStdString();
                    }
                // Outside the cube: the background.
                EXPECT_TRUE(region_all_near(img, QRect(0, 0, 256, 56), background, 2));
            }
        }
    }
}

// The 2D stacks are built, rebuilt and then built with cancels. In every preset view no pixel may
// come within 60 of white.
TEST_F(RendererVolume, StacksNeverSampleWhiteAfterRebuildsOrCancels)
{
    CoreHookCapture hooks;
    fill(volume, 32, 16, 8);
    // Alpha 160 makes every voxel translucent, so the slices stack up into a visible blue.
    static const unsigned char blue[4] = {0, 0, 200, 160};
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                set_voxel(volume, x, y, z, blue);
    r->render_mode = RENDER_2D_TEXTURES;
    // A plain build, a rebuild over it, then a build whose every pass is
    // cancelled after three slices.
    for (int cancel_after : {-1, -1, 3}) {
        hooks.cancel_after = cancel_after;
        r->load_textures();
        for (const Preset& p : presets) {
            SCOPED_TRACE(testing::Message() << "cancel after " << cancel_after << " view " << p.name);
            r->set_view_angles(p.a, p.b, p.c);
            const QImage img = frame(QColor(0, 0, 0));
            EXPECT_TRUE(region_none_near(img, img.rect(), QColor(255, 255, 255), 60));
            // Only a full build must show the blue in the centre. A cancelled build may leave
            // slices empty, so it is held only to the no-white check.
            if (cancel_after < 0) {
                EXPECT_GT(mean_colour(img, QRect(100, 100, 56, 56)).blue(), 100);
            }
        }
    }
}

TEST_F(RendererVolume, SliceTexturesHoldTheirVoxelsInEveryMipmapFormat)
{
    CoreHookCapture hooks;
    const int W = 8, H = 16, D = 4;
    fill(volume, W, H, D);
    for (int z = 0; z < D; ++z)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Red, green and blue hold the voxel's own x, y and z. Alpha is 100 + x + 3y + 7z,
                // which peaks at 100 + 7 + 45 + 21 = 173 and so fits a byte.
                const unsigned char v[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                                            static_cast<unsigned char>(z),
                                            static_cast<unsigned char>(100 + x + 3 * y + 7 * z)};
                set_voxel(volume, x, y, z, v);
            }
    r->render_mode = RENDER_2D_TEXTURES;
    r->load_textures();
    // The stacks hold one XY slice per z (D = 4), one XZ slice per y (H = 16) and one YZ slice per
    // x (W = 8).
    ASSERT_EQ(r->xy_names.size(), std::size_t(D));
    ASSERT_EQ(r->xz_names.size(), std::size_t(H));
    ASSERT_EQ(r->yz_names.size(), std::size_t(W));
    EXPECT_EQ(r->depth_power, 4);
    const std::vector<std::pair<QString, int>> dialogs = {{"Creating 2D Texture maps...", D},
                                                          {"Loading XY 2D Texture maps...", W},
                                                          {"Loading XZ 2D Texture maps...", H},
                                                          {"Loading YZ 2D Texture maps...", D}};
    // This checks the labels and maxima of the progress dialogs in the order they were opened: the
    // copy pass first, then one loading pass per stack.
    EXPECT_EQ(hooks.progress_opened, dialogs);

    // texel (s, t) of slice k -> voxel
    struct Stack {
        const char* name;
        const std::vector<GLuint>* names;
        int width, height;
        // Maps texel (s, t) of slice k back to a voxel index. XZ reads x = s, y = k, z = t. YZ
        // reads x = k, y = t, z = s, so its slices are D wide and H high.
        std::size_t (*voxel)(const Volume&, int s, int t, int k);
    };
    const Stack stacks[] = {
        {"XY", &r->xy_names, W, H, [](const Volume& v, int s, int t, int k) { return v.index64(s, t, k); }},
        {"XZ", &r->xz_names, W, D, [](const Volume& v, int s, int t, int k) { return v.index64(s, k, t); }},
        {"YZ", &r->yz_names, D, H, [](const Volume& v, int s, int t, int k) { return v.index64(k, t, s); }},
    };
    for (const Stack& st : stacks) {
        for (std::size_t k = 0; k < st.names->size(); ++k) {
            SCOPED_TRACE(testing::Message() << st.name << " slice " << k);
            glBindTexture(GL_TEXTURE_2D, (*st.names)[k]);
            // Level 0 gives the size, and the internal formats of levels 0 and 1 must agree.
            GLint w = 0, h = 0, format0 = 0, format1 = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format0);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_INTERNAL_FORMAT, &format1);
            ASSERT_EQ(w, st.width);
            ASSERT_EQ(h, st.height);
            EXPECT_EQ(format0, format1);
            std::vector<unsigned char> texels(std::size_t(w * h * 4));
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            // Counts every mismatched byte over all four channels. Texel (s, t) sits at byte (t *
            // w + s) * 4 of the RGBA readback.
            int wrong = 0;
            for (int t = 0; t < h; ++t)
                for (int s = 0; s < w; ++s)
                    for (int c = 0; c < 4; ++c)
                        wrong += texels[std::size_t((t * w + s) * 4 + c)]
                                 != volume.voxels[st.voxel(volume, s, t, int(k)) * 4 + std::size_t(c)];
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A rebuild frees the XZ names it does not reuse. A copy pass cancelled after z = 0 uploads zeros
// wherever it did not reach.
TEST_F(RendererVolume, RebuildDeletesOldNamesAndACancelledCopyUploadsEmptySlices)
{
    CoreHookCapture hooks;
    fill(volume, 4, 4, 4);
    // Every byte is 0xAB, so any zero in a texture marks voxel data that was never copied.
    std::fill(volume.voxels, volume.voxels + volume.byte_count(), 0xAB);
    r->render_mode = RENDER_2D_TEXTURES;
    r->load_textures();
    // This copy outlives the rebuild, so the old names can be checked afterwards.
    const std::vector<GLuint> old_names = r->xz_names;

    // Only the copy pass is cancelled, after its first slice (z = 0).
    core_hooks().progress_dialog = [](const QString& label, int) -> std::unique_ptr<ProgressSink> {
        struct CancelCopy : ProgressSink {
            bool copy;
            explicit CancelCopy(bool c) : copy(c) {}
            // Returning true stops a pass. Only the copy dialog does so, from step 1 onward, which
            // lets exactly the first z slice through.
            bool step(int value) override { return copy && value >= 1; }
        };
        // The copy pass is recognised by its "Creating" label, the first of the four dialog labels
        // checked in the previous test.
        return std::make_unique<CancelCopy>(label.startsWith("Creating"));
    };
    r->load_textures();
    for (GLuint name : old_names) {
        // Names the new build took again are skipped, since GL may hand a freed name back out.
        if (std::find(r->xz_names.begin(), r->xz_names.end(), name) == r->xz_names.end()) {
            EXPECT_FALSE(glIsTexture(name)) << name;
        }
    }

    // XZ slice 0: row t = z, only z = 0 was copied; XY slice 2 was never reached.
    std::vector<unsigned char> texels(4 * 4 * 4);
    glBindTexture(GL_TEXTURE_2D, r->xz_names[0]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // XZ slice 0 takes row t from z = t. Byte t * 16 is the red of texel s = 0 in that row, 16
    // bytes being four texels.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(texels[std::size_t(t * 16)], t == 0 ? 0xAB : 0) << "row " << t;
    glBindTexture(GL_TEXTURE_2D, r->xy_names[2]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // XY slice 2 is z = 2, which the cancelled copy never reached, so all 64 bytes must be zero.
    EXPECT_EQ(std::count(texels.begin(), texels.end(), 0), 64);
}

TEST_F(RendererVolume, ReservesSliceNamesAndInstallsTheTextureLimit)
{
    std::vector<GLuint> names(1200);
    glGenTextures(GLsizei(names.size()), names.data());
    for (GLuint n : names) {
        // Among 1200 fresh names, none may fall in 997..999. Those three names are held back for
        // the renderer's slices.
        EXPECT_TRUE(n < 997 || n > 999) << n;
    }
    // The names are deleted so they do not carry over into later tests.
    glDeleteTextures(GLsizei(names.size()), names.data());

    GLint limit = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &limit);
    EXPECT_EQ(max_3d_texture_size(), limit);
}

TEST_F(RendererVolume, ModesOutsideOneToFourDrawNoVolume)
{
    static const unsigned char clear[4] = {0, 0, 0, 0};
    octant(16, clear);
    for (int mode : {0, 5, -1}) {
        r->render_mode = mode;
        r->load_textures();
        const QImage img = frame(QColor(0, 0, 0));
        // With these modes the whole frame must stay exactly the clear black.
        EXPECT_TRUE(region_all_near(img, img.rect(), QColor(0, 0, 0), 0)) << "mode " << mode;
    }
}

TEST_F(RendererVolume, VolumeBrightnessDoesNotFollowTheLastMeshNormal)
{
    static const unsigned char clear[4] = {0, 0, 0, 0};
    octant(16, clear);
    r->slice_count = 16;
    r->load_textures();
    const QColor alone = mean_colour(frame(QColor(0, 0, 0)), quadrant(false, false));

    // A speck of a mesh in the far corner whose normals face away from the light.
    Mesh speck;
    // A triangle 0.01 across in the corner, too small to cover the measured quadrant.
    speck.build({Vector(0, 0, 0), Vector(0.01f, 0, 0), Vector(0, 0.01f, 0)}, {}, {}, {}, {{0, 1, 2}});
    // The normals face away from the light, so any lighting left over from the mesh would darken
    // the volume drawn with it.
    speck.normals.assign(3, Vector(0, 0, -1));
    r->meshes.push_back(speck);
    const QColor with_mesh = mean_colour(frame(QColor(0, 0, 0)), quadrant(false, false));
    EXPECT_TRUE(reddish(alone)) << colour_text(alone).toStdString();
    // The volume's quadrant must stay within 2 of its colour when drawn alone.
    EXPECT_TRUE(colour_near(alone, with_mesh, 2)) << colour_text(with_mesh).toStdString();
}

TEST_F(RendererVolume, BlendModesAndZoomSetTheirState)
{
    const struct {
        int mode;
        GLint equation, source, destination;
    } blends[] = {
        {1, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {2, GL_MAX, GL_SRC_COLOR, GL_DST_COLOR},
        {3, GL_MIN, GL_SRC_COLOR, GL_DST_COLOR},
        {5, GL_MIN, GL_SRC_COLOR, GL_DST_COLOR},   // stored, changes nothing
    };
    // Mode 5 stores its number but changes no GL blend state, so it reads back mode 3's settings,
    // the row listed just before it.
    for (const auto& b : blends) {
        r->set_blend_mode(b.mode);
        EXPECT_EQ(r->blend_mode, b.mode);
        GLint equation = 0, source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
        glGetIntegerv(GL_BLEND_SRC_RGB, &source);
        glGetIntegerv(GL_BLEND_DST_RGB, &destination);
        EXPECT_EQ(equation, b.equation) << b.mode;
        EXPECT_EQ(source, b.source) << b.mode;
        EXPECT_EQ(destination, b.destination) << b.mode;
    }

    // zoom, expected projection m[0]: the box is +-(256 + zoom); from -256 down none.
    for (auto [zoom, m0] : {std::pair{0.0f, 1 / 256.0f}, {-255.0f, 1.0f}, {-256.0f, 1.0f}, {-300.0f, 1.0f}}) {
        // For zoom z, m[0] = 2 / (2 * (256 + z)): 1/256 at zoom 0 and 1 at -255. m[10] = -1/1024
        // is -2 over a depth span of 2048. From -256 down both entries read 1.
        r->zoom = zoom;
        r->resizeGL(256, 256);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_FLOAT_EQ(m[0], m0) << zoom;
        EXPECT_FLOAT_EQ(m[10], zoom > -256 ? -1 / 1024.0f : 1.0f) << zoom;
    }
}

TEST_F(RendererVolume, ShaderPairRunsOnlyForTheVolumePass)
{
    ASSERT_TRUE(r->ext_loader.shaders_available);
    static const unsigned char clear[4] = {0, 0, 0, 0};
    octant(16, clear);
    r->slice_count = 16;
    r->load_textures();
    // Lighting is switched on in the shader. After the frame no program may remain current, yet
    // the red octant must still show.
    r->lighting = 1;
    r->send_shader_toggles();
    const QImage img = frame(QColor(0, 0, 0));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    const QColor corner = mean_colour(img, quadrant(false, false));
    EXPECT_GT(corner.red(), 40) << colour_text(corner).toStdString();
    EXPECT_GT(corner.red(), 2 * corner.green()) << colour_text(corner).toStdString();
    // The opposite quadrant, far from the octant, must stay black.
    EXPECT_TRUE(region_all_near(img, quadrant(true, true), QColor(0, 0, 0), 2));
}

// The view direction of each preset and the stack it picks: with the other
// two stacks blanked the chosen one still shows the volume; blanked itself,
// the others show at most edge-on lines.
TEST_F(RendererVolume, PresetsPickTheStackThatFacesTheViewer)
{
    CoreHookCapture hooks;
    fill(volume, 16, 16, 16);
    std::fill(volume.voxels, volume.voxels + volume.byte_count(), 0xFF);
    r->render_mode = RENDER_2D_TEXTURES;
    r->load_textures();
    // Copies of the real names, so each stack can be blanked and later restored. `live` points at
    // the renderer's own lists, which are the ones swapped.
    const std::vector<GLuint> stacks[3] = {r->xy_names, r->xz_names, r->yz_names};
    std::vector<GLuint>* live[3] = {&r->xy_names, &r->xz_names, &r->yz_names};

    const struct {
        const char* name;
        float a, b, c;
        // d is the view_direction the renderer must report for this preset.
        float d[3];
        int stack;   // 0 XY, 1 XZ, 2 YZ
    } cases[] = {
        {"Bottom", 0, 0, 0, {0, 0, -1}, 0}, {"Top", 0, 180, 0, {0, 0, 1}, 0},
        {"Left", 90, 0, 0, {0, -1, 0}, 1},  {"Right", -90, 0, 0, {0, 1, 0}, 1},
        {"Front", 0, 90, 0, {1, 0, 0}, 2},  {"Back", 0, -90, 0, {-1, 0, 0}, 2},
    };
    const QRect inside(100, 100, 56, 56);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r->set_view_angles(c.a, c.b, c.c);
        for (int i = 0; i < 3; ++i)
            *live[i] = i == c.stack ? stacks[i] : std::vector<GLuint>(stacks[i].size(), 0u);
        // Nearly all 3136 centre pixels must be near white, with up to 10 allowed to miss.
        EXPECT_GT(count_near(frame(QColor(0, 0, 0)), inside, QColor(255, 255, 255), 30), 56 * 56 - 10);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r->view_direction[i], c.d[i], 1e-5f) << i;

        for (int i = 0; i < 3; ++i)
            *live[i] = i == c.stack ? std::vector<GLuint>(stacks[i].size(), 0u) : stacks[i];
        // With the chosen stack blanked, fewer than 224 centre pixels may be white. The other
        // stacks, seen edge-on, leave only thin lines.
        EXPECT_LT(count_near(frame(QColor(0, 0, 0)), inside, QColor(255, 255, 255), 30), 56 * 4);
    }

    // |dx| = |dy| > |dz| is a tie that goes to the XY stack.
    std::fill(r->arcball.transform, r->arcball.transform + 16, 0.0f);
    r->arcball.transform[0] = r->arcball.transform[5] = r->arcball.transform[15] = 1;
    r->arcball.transform[2] = r->arcball.transform[6] = -0.5f;
    r->arcball.transform[10] = 0.25f;
    for (int i = 0; i < 3; ++i)
        *live[i] = i == 0 ? stacks[i] : std::vector<GLuint>(stacks[i].size(), 0u);
    EXPECT_GT(count_near(frame(QColor(0, 0, 0)), inside, QColor(255, 255, 255), 30), 56 * 56 - 10);
    EXPECT_FLOAT_EQ(r->view_direction[0], 0.5f);
    EXPECT_FLOAT_EQ(r->view_direction[1], 0.5f);

    // The names are restored before teardown, so the renderer deletes the textures it actually
    // created.
    for (int i = 0; i < 3; ++i)
        *live[i] = stacks[i];   // the renderer deletes its own names
}

// A frame leaves no texture matrix, program, texture unit state or matrix
// push behind, whatever the mode and shader toggles.
TEST_F(RendererVolume, FramesLeaveNoDrawingStateBehind)
{
    CoreHookCapture hooks;
    static const unsigned char clear[4] = {0, 0, 0, 0};
    octant(16, clear);
    r->slice_count = 16;
    // Each mode is drawn with its shader toggle off and on. Afterwards the matrix mode must be
    // back to modelview and both stacks back to depth 1.
    for (int mode : {1, 2, 3}) {
        for (int shaded : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " shaded " << shaded);
            r->render_mode = mode;
            r->load_textures();
            r->tone = shaded;
            r->send_shader_toggles();
            r->set_view_angles(30, 20, 10);
            frame(QColor(0, 0, 0));
            GLint matrix_mode = 0, modelview_depth = 0, texture_depth = 0, program = -1;
            glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);
            glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &texture_depth);
            glGetIntegerv(GL_CURRENT_PROGRAM, &program);
            EXPECT_EQ(matrix_mode, GL_MODELVIEW);
            EXPECT_EQ(modelview_depth, 1);
            EXPECT_EQ(texture_depth, 1);
            EXPECT_EQ(program, 0);
            float m[16];
            glGetFloatv(GL_TEXTURE_MATRIX, m);
            // i % 5 == 0 picks the diagonal entries 0, 5, 10 and 15, so the texture matrix must be
            // exactly the identity.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
            EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        }
    }
}

// clip_set 0 clips the volume with the clip-plane set, 1 with the untouched
// second set (the cube faces), any other value not at all: then the clamped
// texture edge shows on the quads beyond the cube.
TEST_F(RendererVolume, ClipSetChoosesWhichPlanesCutTheVolume)
{
    fill(volume, 16, 16, 16);
    std::fill(volume.voxels, volume.voxels + volume.byte_count(), 0xFF);
    r->slice_count = 16;
    r->load_textures();
    // The first plane of the clip-plane set keeps x >= 0 only.
    PlaneWidget& first = r->clip_planes.planes[0];
    // The plane (1, 0, 0, 0) keeps x ≥ 0.
    first.a = 1;
    first.b = first.c = first.d = 0;
    // `left` and `right` lie either side of the centre column 128, and `beyond` lies outside the
    // cube on the left.
    const QRect left(80, 100, 40, 56), right(136, 100, 40, 56), beyond(10, 100, 40, 56);
    for (int clip_set : {0, 1, 2}) {
        SCOPED_TRACE(clip_set);
        r->clip_planes.clip_set = clip_set;
        const QImage img = frame(QColor(0, 0, 0));
        // The volume is all 0xFF, so `right` stays bright under every clip set.
        EXPECT_GT(mean_colour(img, right).red(), 80);
        if (clip_set == 0)
            EXPECT_TRUE(region_all_near(img, left, QColor(0, 0, 0), 0));
        else
            EXPECT_GT(mean_colour(img, left).red(), 80);
        if (clip_set == 2)
            EXPECT_GT(mean_colour(img, beyond).red(), 10);
        else
            EXPECT_TRUE(region_all_near(img, beyond, QColor(0, 0, 0), 0));
        // None of the six clip planes may stay enabled once the frame is done.
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(glIsEnabled(GLenum(GL_CLIP_PLANE0 + i))) << i;
    }
}
