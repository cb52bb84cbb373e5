// A 3D texture filled a piece at a time: the same texels as one upload, in
// the lossless and in the compressed format, and a progress step per piece.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "CoreHookCapture.h"
#include "GL_Ext_Loader.h"
#include "RendererTest.h"
#include "Texture3DFill.h"
#include "TestVolume.h"
#include "Volume.h"
#include "VolumeRenderer.h"

namespace {

void fill_noise(Volume& v, unsigned seed)
{
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < v.byte_count(); ++i)
        v.voxels[i] = static_cast<unsigned char>(random() & 0xFF);
}

// The piece budget for one test.
class PieceBudget {
public:
    explicit PieceBudget(std::size_t bytes) : saved_(texture_3d_piece_bytes) { texture_3d_piece_bytes = bytes; }
    ~PieceBudget() { texture_3d_piece_bytes = saved_; }

private:
    std::size_t saved_;
};

// Records a stage's steps; `on_step` runs at each, as the events a step
// lets through would.
class StepRecord : public ProgressSink {
public:
    StepRecord(std::vector<int>& steps, std::function<void()> on_step) : steps_(steps), on_step_(std::move(on_step)) {}
    bool step(int value) override
    {
        steps_.push_back(value);
        if (on_step_)
            on_step_();
        return false;
    }

private:
    std::vector<int>& steps_;
    std::function<void()> on_step_;
};

std::vector<unsigned char> texels_of_bound_3d(int byte_count)
{
    std::vector<unsigned char> texels(std::size_t(byte_count), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

class Texture3DFill : public RendererTest {};

} // namespace

// Through the renderer's build: runs of slices, bands of rows (odd heights
// and widths, a row over the budget) and one piece; and a paint between
// pieces (binding another 3D texture, unpacking with other rows) changes
// nothing of what the pieces fill.
TEST_F(Texture3DFill, BuildFillsTheVoxelsAStepAPiece)
{
    struct Case {
        int w, h, d;
        std::size_t budget;
        int pieces;
        bool paint_between;
    };
    const Case cases[] = {
        {16, 8, 12, 4096, 2, false},
        {40, 37, 5, 4096, 10, false},
        {40, 37, 5, 4096, 10, true},
        {1100, 6, 2, 4096, 4, false},
        {32, 16, 8, SIZE_MAX, 1, false},
    };
    GLuint other = 0;
    glGenTextures(1, &other);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.d << ", budget " << c.budget
                                        << (c.paint_between ? ", painted between" : ""));
        volume = make_volume(c.w, c.h, c.d);
        fill_noise(volume, unsigned(c.w * 31 + c.h * 7 + c.d));
        const PieceBudget budget(c.budget);
        CoreHookCapture hooks;
        std::vector<std::pair<QString, int>> stages;
        std::vector<int> steps;
        core_hooks().progress_stage = [&](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
            stages.emplace_back(label, total);
            return std::make_unique<StepRecord>(steps, [&] {
                if (!c.paint_between)
                    return;
                glBindTexture(GL_TEXTURE_3D, other);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, c.w + 3);
                glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
            });
        };
        r->render_mode = RENDER_3D_TEXTURE;
        r->load_textures();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(r->texture_3d_format, GL_RGBA8);

        ASSERT_EQ(stages.size(), 1u);
        EXPECT_EQ(stages[0].first, QStringLiteral("Loading 3D Texture map..."));
        EXPECT_EQ(stages[0].second, c.pieces);
        std::vector<int> expected_steps;
        for (int i = 1; i <= c.pieces; ++i)
            expected_steps.push_back(i);
        EXPECT_EQ(steps, expected_steps);

        glBindTexture(GL_TEXTURE_3D, 0);
        GLint w = 0, h = 0, d = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
        ASSERT_EQ(std::size_t(w) * std::size_t(h) * std::size_t(d) * 4, volume.byte_count());
        const std::vector<unsigned char> texels = texels_of_bound_3d(int(volume.byte_count()));
        EXPECT_EQ(std::memcmp(texels.data(), volume.voxels, texels.size()), 0);
        // The texture bound by the paint got nothing.
        glBindTexture(GL_TEXTURE_3D, other);
        GLint other_width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &other_width);
        EXPECT_EQ(other_width, 0);
    }
    glDeleteTextures(1, &other);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The compressed format, which the build falls back to for volumes too
// large to test here: pieces (bands of rows, the last one ending inside a
// block row; runs of slices) compress to what one upload makes.
TEST_F(Texture3DFill, CompressedPiecesEqualTheOneCallCompression)
{
    auto get_compressed =
        reinterpret_cast<PFNGLGETCOMPRESSEDTEXIMAGEPROC>(gl_proc_address("glGetCompressedTexImage"));
    ASSERT_NE(get_compressed, nullptr);
    struct Case {
        int w, h, d;
        std::size_t budget;
    };
    const Case cases[] = {
        {40, 37, 5, 40 * 4 * 8},
        {40, 36, 3, 40 * 4 * 8},
        {1100, 6, 2, 4096},
        {16, 16, 9, 16 * 16 * 4 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.d << ", budget " << c.budget);
        Volume v = make_volume(c.w, c.h, c.d);
        fill_noise(v, unsigned(c.w + c.h + c.d));
        const std::vector<Texture3DPiece> pieces = texture_3d_pieces(c.w, c.h, c.d, c.budget);
        ASSERT_GT(pieces.size(), 1u);

        GLuint names[2] = {0, 0};
        glGenTextures(2, names);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_3D, names[0]);
        r->tex_image_3d(GL_TEXTURE_3D, 0, GL_COMPRESSED_RGBA_ARB, c.w, c.h, c.d, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        v.voxels);
        glBindTexture(GL_TEXTURE_3D, names[1]);
        r->tex_image_3d(GL_TEXTURE_3D, 0, GL_COMPRESSED_RGBA_ARB, c.w, c.h, c.d, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        nullptr);
        std::vector<int> steps;
        StepRecord progress(steps, {});
        fill_texture_3d(r->tex_sub_image_3d, c.w, c.h, v.voxels, pieces, progress);
        EXPECT_EQ(steps.size(), pieces.size());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        std::vector<unsigned char> blocks[2], texels[2];
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_3D, names[i]);
            GLint compressed = 0, size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_COMPRESSED, &compressed);
            glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            ASSERT_EQ(compressed, GL_TRUE);
            ASSERT_GT(size, 0);
            blocks[i].resize(std::size_t(size));
            get_compressed(GL_TEXTURE_3D, 0, blocks[i].data());
            texels[i] = texels_of_bound_3d(int(v.byte_count()));
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(texels[0] == texels[1]);
        // A block cut by the texture's last row holds texels outside it,
        // which the encoder fills with what it saw before: only whole
        // blocks are the same bytes.
        if (c.h % 4 == 0) {
            EXPECT_TRUE(blocks[0] == blocks[1]);
        }
        glDeleteTextures(2, names);
    }
}
