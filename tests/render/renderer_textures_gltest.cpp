// What the texture builds leave in OpenGL: the 3D texture holds the voxels
// unchanged, and the 2D stacks hold, at every mipmap level, the texels that
// the slice-by-slice build with gluBuild2DMipmaps made.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "CoreHookCapture.h"
#include "GLTest.h"
#include "LiveTextures.h"
#include "Volume.h"
#include "VolumeRenderer.h"

namespace {

void noise_volume(Volume& v, int w, int h, int d, unsigned seed)
{
    v.texwidth = v.width = w;
    v.texheight = v.height = h;
    v.texdepth = v.depth = d;
    ASSERT_TRUE(v.allocate_zeroed());
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < v.byte_count(); ++i)
        v.voxels[i] = static_cast<unsigned char>(random() & 0xFF);
}

// Every level of the bound 2D texture, level 0 first.
std::vector<std::vector<unsigned char>> read_levels()
{
    std::vector<std::vector<unsigned char>> levels;
    for (int level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0)
            break;
        levels.emplace_back(std::size_t(w) * std::size_t(h) * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
        if (w == 1 && h == 1)
            break;
    }
    return levels;
}

// The levels gluBuild2DMipmaps makes from one slice.
std::vector<std::vector<unsigned char>> glu_levels(const unsigned char* slice, int w, int h)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, slice);
    auto levels = read_levels();
    glDeleteTextures(1, &name);
    return levels;
}

class RendererTextures : public GLTest {
protected:
    std::unique_ptr<VolumeRenderer> r;
    Volume volume;

    void SetUp() override
    {
        GLTest::SetUp();
        r = std::make_unique<VolumeRenderer>();
        r->initializeGL();
        r->resizeGL(256, 256);
        r->volume = &volume;
    }
    void TearDown() override
    {
        r.reset();
        GLTest::TearDown();
    }
};

} // namespace

TEST_F(RendererTextures, ThreeDTextureReadsBackEqualToTheVoxels)
{
    noise_volume(volume, 32, 16, 8, 7);
    for (int mode : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        r->render_mode = mode;
        r->load_textures();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(r->texture_3d_format, GL_RGBA8);
        glBindTexture(GL_TEXTURE_3D, 0);
        GLint format = 0, w = 0, h = 0, d = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
        EXPECT_EQ(format, GL_RGBA8);
        ASSERT_EQ(w * h * d * 4, int(volume.byte_count()));
        std::vector<unsigned char> texels(volume.byte_count());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(std::memcmp(texels.data(), volume.voxels, texels.size()), 0);
    }
}

// The reference is the slice-by-slice build: the three copies made voxel
// by voxel, each slice given to gluBuild2DMipmaps. Shapes with sides of 1
// and a depth below its power of two (rows D..P-1 transparent) included;
// stacks of more slices than a build makes at a time; each build after the
// first fills again the textures whose slices keep their size (new texels
// in them, some names more or fewer) and replaces the others.
TEST_F(RendererTextures, StacksEqualTheSliceBySliceGluBuildAtEveryLevel)
{
    CoreHookCapture hooks;
    struct Shape {
        int w, h, d;
        unsigned seed;
    };
    const Shape shapes[] = {{32, 16, 8, 1},  {32, 16, 7, 2}, {32, 16, 8, 3}, {8, 32, 64, 4}, {16, 8, 3, 5},
                            {4, 4, 1, 6},    {1, 8, 4, 7},   {128, 4, 5, 8}, {8, 4, 150, 9}, {8, 4, 150, 10}};
    r->render_mode = RENDER_2D_TEXTURES;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << " x " << s.d << " seed " << s.seed);
        noise_volume(volume, s.w, s.h, s.d, s.seed);
        r->load_textures();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::size_t W = std::size_t(s.w), H = std::size_t(s.h), D = std::size_t(s.d);
        const std::size_t P = std::size_t(VolumeRenderer::next_power_of_two(s.d));
        ASSERT_EQ(r->depth_power, int(P));

        std::vector<std::uint32_t> xy(W * H * D), xz(H * W * P, 0u), yz(W * H * P, 0u);
        std::memcpy(xy.data(), volume.voxels, volume.byte_count());
        for (std::size_t z = 0; z < D; ++z)
            for (std::size_t y = 0; y < H; ++y)
                for (std::size_t x = 0; x < W; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, volume.voxels + ((y + z * H) * W + x) * 4, 4);
                    xz[(y * P + z) * W + x] = v;
                    yz[x * H * P + y * P + z] = v;
                }
        const struct {
            const char* name;
            const std::vector<GLuint>* names;
            const std::vector<std::uint32_t>* buffer;
            int w, h;
        } stacks[] = {{"XY", &r->xy_names, &xy, s.w, s.h},
                      {"XZ", &r->xz_names, &xz, s.w, int(P)},
                      {"YZ", &r->yz_names, &yz, int(P), s.h}};
        for (const auto& st : stacks) {
            const std::size_t slice = std::size_t(st.w) * std::size_t(st.h);
            int wrong_slices = 0;
            for (std::size_t k = 0; k < st.names->size(); ++k) {
                glBindTexture(GL_TEXTURE_2D, (*st.names)[k]);
                const auto built = read_levels();
                const auto expected =
                    glu_levels(reinterpret_cast<const unsigned char*>(st.buffer->data() + k * slice), st.w, st.h);
                if (built != expected) {
                    ++wrong_slices;
                    ADD_FAILURE() << st.name << " slice " << k << ": " << built.size() << " levels built, "
                                  << expected.size() << " expected, or texels differ";
                    if (wrong_slices > 3)
                        break;
                }
            }
        }
    }
}

// A cancel part way through a pass (the XZ pass, past its first run of
// slices) keeps the slices before it whole, leaves the rest without names
// and no texture of the build before behind; the next build fills every
// stack whole again.
TEST_F(RendererTextures, CancelledUploadKeepsTheSlicesBeforeItAndLeavesNoTextureBehind)
{
    CoreHookCapture hooks;
    constexpr int W = 4, H = 80, D = 4, stop = 70;
    noise_volume(volume, W, H, D, 11);
    r->render_mode = RENDER_2D_TEXTURES;
    r->load_textures();
    const std::vector<GLuint> before = r->xz_names;

    core_hooks().progress_dialog = [](const QString& label, int) -> std::unique_ptr<ProgressSink> {
        struct CancelXz : ProgressSink {
            bool xz;
            explicit CancelXz(bool x) : xz(x) {}
            bool step(int value) override { return xz && value >= stop; }
        };
        return std::make_unique<CancelXz>(label == QStringLiteral("Loading XZ 2D Texture maps..."));
    };
    noise_volume(volume, W, H, D, 12);
    r->load_textures();
    ASSERT_EQ(r->xz_names.size(), std::size_t(H));
    std::vector<unsigned char> texels(W * D * 4);
    for (int y = 0; y < H; ++y) {
        const GLuint name = r->xz_names[std::size_t(y)];
        if (y >= stop) {
            EXPECT_EQ(name, 0u) << "slice " << y;
            continue;
        }
        ASSERT_TRUE(glIsTexture(name)) << "slice " << y;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        for (int z = 0; z < D; ++z)
            EXPECT_EQ(std::memcmp(texels.data() + z * W * 4, volume.voxels + std::size_t(y + z * H) * W * 4, W * 4), 0)
                << "slice " << y << " row " << z;
    }
    for (GLuint name : before) {
        if (std::find(r->xz_names.begin(), r->xz_names.end(), name) == r->xz_names.end()) {
            EXPECT_FALSE(glIsTexture(name)) << name;
        }
    }
    for (const std::vector<GLuint>* names : {&r->xy_names, &r->yz_names})
        EXPECT_EQ(std::count(names->begin(), names->end(), 0u), 0);

    core_hooks().progress_dialog = nullptr;
    r->load_textures();
    EXPECT_EQ(std::count(r->xz_names.begin(), r->xz_names.end(), 0u), 0);
    glBindTexture(GL_TEXTURE_2D, r->xz_names[H - 1]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(std::memcmp(texels.data(), volume.voxels + std::size_t(H - 1) * W * 4, W * 4), 0);
}

namespace {

// Every level of every slice of the three stacks, in stack order.
std::vector<std::vector<std::vector<unsigned char>>> stack_texels(const VolumeRenderer& r)
{
    std::vector<std::vector<std::vector<unsigned char>>> all;
    for (const std::vector<GLuint>* names : {&r.xy_names, &r.xz_names, &r.yz_names})
        for (GLuint name : *names) {
            glBindTexture(GL_TEXTURE_2D, name);
            all.push_back(name ? read_levels() : std::vector<std::vector<unsigned char>>{});
        }
    glBindTexture(GL_TEXTURE_2D, 0);
    return all;
}

} // namespace

// A build asked for while another runs (from the events a pass's progress
// dialog lets through) waits for it: the passes share their scratch memory,
// and a build run inside one changed slices of the run it was uploading.
// Here the inner call comes mid-way through a pass of several runs; the
// stacks afterwards hold what a plain build makes, and no name is left over.
TEST_F(RendererTextures, BuildAskedForInsideABuildRunsAfterIt)
{
    CoreHookCapture hooks;
    constexpr int W = 150, H = 4, D = 6;   // the YZ stack: 150 slices, runs of 64
    noise_volume(volume, W, H, D, 21);
    r->render_mode = RENDER_2D_TEXTURES;
    r->load_textures();
    const auto reference = stack_texels(*r);
    const int names_before = live_texture_names();

    struct RunAt : ProgressSink {
        int at = -1;
        std::function<void()> run;
        bool step(int value) override
        {
            if (value == at)
                if (auto f = std::exchange(run, nullptr))
                    f();
            return false;
        }
    };
    int inner_calls = 0, passes = 0;
    core_hooks().progress_dialog = [&](const QString& label, int) -> std::unique_ptr<ProgressSink> {
        auto sink = std::make_unique<RunAt>();
        if (label == QStringLiteral("Loading XY 2D Texture maps..."))
            ++passes;
        if (label == QStringLiteral("Loading XY 2D Texture maps...") && inner_calls == 0) {
            sink->at = 70;   // in the second run
            sink->run = [&] {
                ++inner_calls;
                r->load_textures();
            };
        }
        return sink;
    };
    r->load_textures();
    ASSERT_EQ(inner_calls, 1);
    EXPECT_EQ(passes, 2);   // the outer build, then the one asked for

    const auto after = stack_texels(*r);
    ASSERT_EQ(after.size(), reference.size());
    int changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        changed += after[i] != reference[i];
    EXPECT_EQ(changed, 0) << "of " << after.size() << " slices";
    EXPECT_EQ(live_texture_names(), names_before);
}
