// Movie recording into a temporary working directory: frame names, counts,
// readability and the state each movie leaves behind. The view is small and
// the volumes tiny, so even the 543-frame domain movie takes seconds.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include <GL/gl.h>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ListDomain.h"
#include "QtGLWidget.h"
#include "TestVolume.h"
#include "ViewWindowTest.h"
#include "VoxelRgba.h"

namespace {

QStringList frames_written()
{
    return QDir(QStringLiteral("Movie")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList frame_names(int first, int count)
{
    QStringList names;
    for (int i = first; i < first + count; ++i)
        names << QStringLiteral("image%1.bmp").arg(100000 + i);
    return names;
}

QImage frame(int n)
{
    return QImage(QStringLiteral("Movie/image%1.bmp").arg(100000 + n), "BMP");
}

// The largest difference of any red, green or blue channel between two
// frames of one size; 256 when the sizes differ or a frame is missing.
int largest_channel_difference(const QImage& first, const QImage& second)
{
    if (first.isNull() || first.size() != second.size())
        return 256;
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// Pixels of the red octant as the volume draws it, blended over the
// background: reddish but darker than the full red of the y plane's outline.
int octant_pixels(const QImage& frame)
{
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 60 && qRed(p) < 240 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return n;
}

// A full turn comes back to its first orientation only up to float rounding:
// the turn of 360 degrees leaves a sine of about 2e-7, and every rotate_view
// keeps the trackball's zoom scale as read back from the previous rotated
// matrix, so the scale drifts by an ulp (1 to 0.99999994 over the Y turn).
// The octant's filtered edge pixels then move by a level or two, while a
// different orientation changes whole pixels (differences near 255).
constexpr int rounding_levels = 8;

// One view for the suite; each test runs in a fresh temporary working
// directory (the shaders and the font were read when OpenGL started).
class Movie : public ::testing::Test {
protected:
    static std::unique_ptr<QtGLWidget> shared;
    QtGLWidget* view = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
    QString previous;

    static void SetUpTestSuite()
    {
        shared = std::make_unique<QtGLWidget>(nullptr, QStringLiteral("glvoxel"));
        shared->resize(48, 40);
    }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        view = shared.get();
        if (!view->context()) {
            ASSERT_TRUE(show_and_initialise(*view, *view));
        }
        load(16, 16, 16);
        view->renderer.set_view_angles(0, 0, 0);
        view->renderer.slice_plane_mode = 1;   // outlines, as after start-up
        previous = QDir::currentPath();
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        ASSERT_TRUE(QDir::setCurrent(dir->path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        dir.reset();
    }

    // An opaque red octant at the low corner: every turn moves it.
    void load(int w, int h, int d)
    {
        view->working = make_volume(w, h, d);
        for (int z = 0; z < d / 2; ++z)
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    unsigned char* p = view->working.voxels + 4 * view->working.index64(x, y, z);
                    p[0] = 255;
                    p[3] = 255;
                }
        view->loaded = view->working;
        view->renderer.slice_count = w;
        view->rebuild_textures();
    }

    // Every frame named is a BMP of the view's size.
    void expect_readable(const QStringList& names)
    {
        int wrong = 0;
        for (const QString& name : names) {
            QImageReader reader(QStringLiteral("Movie/") + name);
            wrong += reader.format() != "bmp" || reader.size() != view->size() || reader.read().isNull();
        }
        EXPECT_EQ(wrong, 0);
    }
};

std::unique_ptr<QtGLWidget> Movie::shared;

} // namespace

TEST_F(Movie, TurnAboutYWritesFrames100000To100180IntoANewMovieDirectory)
{
    ASSERT_FALSE(QDir(QStringLiteral("Movie")).exists());
    view->movie_rotY360();
    const QStringList names = frames_written();
    EXPECT_EQ(names, frame_names(0, 181));
    expect_readable(names);
    // The volume turns: a quarter turn moves the octant; the full turn
    // brings it back.
    EXPECT_GT(largest_channel_difference(frame(0), frame(45)), 100);
    EXPECT_LE(largest_channel_difference(frame(0), frame(180)), rounding_levels);
}

TEST_F(Movie, TwoTurnsNumberTheirFramesOnAndTheXTurnStartsAt100181)
{
    view->movie_rotY360rotX360();
    EXPECT_EQ(frames_written(), frame_names(0, 362));
    // Each turn starts from the orientation the trackball last left.
    EXPECT_LE(largest_channel_difference(frame(181), frame(0)), rounding_levels);
    EXPECT_GT(largest_channel_difference(frame(181 + 45), frame(45)), 100);

    // An earlier movie's frames are overwritten, the later ones kept.
    QFile::remove(QStringLiteral("Movie/image100000.bmp"));
    view->movie_rotXY360();
    EXPECT_EQ(frames_written(), frame_names(0, 362));
}

TEST_F(Movie, RotateWithoutAnAxisWritesSixUnturnedFrames)
{
    int counter = 0;
    EXPECT_EQ(view->movie_rotate(5, 10, counter, 2), 10);
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(frames_written(), frame_names(0, 6));
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(frame(i), frame(0)) << i;   // no turn, no rounding

    // A step that would never reach the end records nothing.
    counter = 10;
    EXPECT_EQ(view->movie_rotate(2, 10, counter, 0), 10);
    EXPECT_EQ(counter, 10);
    EXPECT_EQ(frames_written().size(), 6);
}

TEST_F(Movie, ClipMovieWrites411FramesAndLeavesNoPlaneSelected)
{
    const std::vector<PlaneWidget> before = view->renderer.clip_planes.planes;
    view->movie_rotYXclip();
    const QStringList names = frames_written();
    EXPECT_EQ(names, frame_names(0, 411));
    expect_readable({names.first(), names.last()});
    EXPECT_EQ(view->clip_interaction, 0);
    EXPECT_EQ(view->renderer.clip_planes.current, -1);
    EXPECT_EQ(view->renderer.clip_planes.clip_set, 0);
    EXPECT_EQ(view->renderer.viewport_width, view->width());
    // The planes end where the last sweep left them: they cut the volume.
    EXPECT_NE(frame(410), frame(0));
    // The two sweeps move planes 4 and 1, and no other.
    const std::vector<PlaneWidget>& after = view->renderer.clip_planes.planes;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Vector& a = after[i].centre;
        const Vector& b = before[i].centre;
        EXPECT_EQ(a.x != b.x || a.y != b.y || a.z != b.z, i == 1 || i == 4)
            << "plane " << i << " at " << a.x << " " << a.y << " " << a.z;
    }
}

// Each sweep looks straight at its plane under the orthographic projection,
// so an outline alone draws the same square at every slice. The textured
// planes show where the sweep is: opaque, they hide the octant once they pass
// in front of it. The plane's image is what the slice view would load.
TEST_F(Movie, SectionsOn64By64By32Write499Frames)
{
    load(64, 64, 32);
    ASSERT_TRUE(view->make_gl_current());
    const unsigned char grey[4] = {128, 128, 128, 255};
    glBindTexture(GL_TEXTURE_2D, 998);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    glBindTexture(GL_TEXTURE_2D, 0);
    view->renderer.slice_plane_mode = 2;
    view->movie_sectionsXYZ();
    EXPECT_EQ(frames_written(), frame_names(0, 499));
    // Each sweep returns to slice 0, where the next starts.
    EXPECT_EQ(view->renderer.slice_x, 0);
    EXPECT_EQ(view->renderer.slice_y, 0);
    EXPECT_EQ(view->renderer.slice_z, 0);
    // The Y sweep starts with its plane behind the octant and reaches the
    // near face at slice 63, where the plane covers it.
    EXPECT_GT(octant_pixels(frame(0)), 20);
    EXPECT_EQ(octant_pixels(frame(63)), 0);
    // and back at slice 0 at the sweep's end the octant shows again.
    EXPECT_LE(largest_channel_difference(frame(126), frame(0)), rounding_levels);
    // Between the sweeps the volume turns: a quarter turn about X (frames
    // 127..217) before the Z sweep (218..280), then about Y (281..371)
    // before the X sweep.
    EXPECT_LE(largest_channel_difference(frame(127), frame(126)), rounding_levels);
    EXPECT_GT(largest_channel_difference(frame(217), frame(127)), 100);
    EXPECT_GT(largest_channel_difference(frame(371), frame(281)), 100);
}

TEST_F(Movie, DomainFadePrintsItsOpacitiesAndEndsWithTheDomainsOverClearTissue)
{
    // One green domain over voxels 0..9 of the first row; the tissue is the octant.
    ListDomain list;
    std::vector<int32_t> voxels;
    for (int32_t i = 0; i < 10; ++i)
        voxels.push_back(i);
    list.add(new VolDomain(voxels, "green", Vector(0, 255, 0, 255)));
    // An edit the loaded volume does not hold yet: the movie makes it the tissue.
    view->working.voxels[4 * view->working.index64(1, 1, 1) + 1] = 77;
    const Volume before = view->working;

    testing::internal::CaptureStdout();
    view->movie_domains(&list);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(frames_written(), frame_names(0, 543));

    std::vector<int> printed;
    std::istringstream lines(out);
    for (int p; lines >> p;)
        printed.push_back(p);
    ASSERT_EQ(printed.size(), 181u) << out;
    EXPECT_EQ(printed[0], 100);
    EXPECT_EQ(printed[1], 99);   // 99.44 truncated
    EXPECT_EQ(printed[90], 50);
    EXPECT_EQ(printed[180], 0);
    EXPECT_TRUE(std::is_sorted(printed.rbegin(), printed.rend()));

    EXPECT_EQ(std::memcmp(view->loaded.voxels, before.voxels, before.byte_count()), 0);
    EXPECT_EQ(voxel(view->working, 1, 1, 1).g, 77);
    EXPECT_EQ(voxel(view->working, 3, 0, 0).g, 255);
    EXPECT_EQ(voxel(view->working, 3, 0, 0).a, 255);
    EXPECT_EQ(voxel(view->working, 2, 2, 2).a, 0);   // tissue at opacity 0

    // The second domain movie: as many frames; no list fades the tissue alone.
    load(16, 16, 16);
    testing::internal::CaptureStdout();
    view->movie_domains2(nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(frames_written(), frame_names(0, 543));
    EXPECT_EQ(voxel(view->working, 2, 2, 2).a, 0);
    EXPECT_EQ(voxel(view->working, 2, 2, 2).r, 255);
}

TEST_F(Movie, MovieDirectoryThatCannotBeMadeGivesOneLineAndNoFrame)
{
    QFile blocker(QStringLiteral("Movie"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testing::internal::CaptureStdout();
    view->movie_rotY360();
    EXPECT_FALSE(view->save_movie_frame(3));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_NE(out.find("Movie"), std::string::npos) << out;
    EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Movie"});
}

TEST_F(Movie, AFrameThatCannotBeWrittenIsSkippedWhole)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Movie/image100001.bmp")));
    int counter = 0;
    view->movie_rotate(2, 4, counter, 2);
    EXPECT_EQ(counter, 3);
    // No half-written file or leftover beside the two frames written.
    EXPECT_EQ(frames_written(), frame_names(0, 3));
    EXPECT_TRUE(QFileInfo(QStringLiteral("Movie/image100001.bmp")).isDir());
    expect_readable({"image100000.bmp", "image100002.bmp"});
}
