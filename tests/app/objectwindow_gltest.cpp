// The central window with a synthetic volume: the 3D view and the three
// slice views on screen, the slice textures, sliders, labels and snapshots.
#include <GL/gl.h>

#include <memory>

#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtSliceFrame.h"
#include "SyntheticVolumes.h"
#include "ViewWindowTest.h"

namespace {

// A 64 x 32 x 32 volume whose voxel (x, y, z) is (4x, 8y, 8z), opaque: the
// sides differ, so a transposed plane shows.
const int W = 64, H = 32, D = 32;
// Each channel is a multiple of the coordinate that stays inside 0..255 for this volume: x up to
// 63 gives 252, y and z up to 31 give 248. For example, voxel (5, 4, 3) is (20, 32, 24).
QColor voxel_colour(int x, int y, int z) { return QColor(4 * x, 8 * y, 8 * z); }

// The bytes are laid out with x fastest, then y, then z, four per voxel and alpha always 255,
// matching the raw layout write_raw_pair is given. That is 64 * 32 * 32 * 4 = 262144 bytes,
// reserved up front.
std::vector<unsigned char> coded_data()
{
    std::vector<unsigned char> data;
    data.reserve(std::size_t(W) * H * D * 4);
    for (int z = 0; z < D; ++z)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const QColor c = voxel_colour(x, y, z);
                data.insert(data.end(), {(unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(), 255});
            }
    return data;
}

// Image pixel (column, row) of a frame showing an iw x ih image
// (letterboxed in the frame), as the frame's own pixels sample it.
QColor frame_pixel(const QImage& shot, int iw, int ih, int column, int row)
{
    // Samples the centre of the image pixel inside the letterboxed rectangle. For example, if 64
    // columns are shown 128 pixels wide, column 5 maps to int(5.5 * 128 / 64) = 11 pixels from the
    // rectangle's left edge.
    const QRect shown = shown_image_rect(shot.width(), shot.height(), iw, ih);
    return shot.pixelColor(shown.x() + int((column + 0.5) * shown.width() / iw),
                           shown.y() + int((row + 0.5) * shown.height() / ih));
}

// One window is shared by the whole suite, so any test that moves a slider, zoom or level of
// detail puts it back before ending; later tests read the middle slices and the plain zoom.
class CentralWindow : public ::testing::Test {
protected:
    static std::unique_ptr<QtGLObjectWindow> shared;
    static std::unique_ptr<QTemporaryDir> dir;
    QtGLObjectWindow* window = nullptr;
    QtGLWidget* view = nullptr;

    // The window shown once with the volume loaded as a drop loads it.
    static void SetUpTestSuite()
    {
        // If the temporary directory or the GL start-up fails, setup returns with no volume, and
        // every test then stops at SetUp's assertions rather than crashing.
        dir = std::make_unique<QTemporaryDir>();
        shared = std::make_unique<QtGLObjectWindow>(nullptr, QStringLiteral("editor"));
        shared->resize(900, 600);
        QtGLWidget* v = shared->view;
        if (!dir->isValid() || !show_and_initialise(*shared, *v))
            return;
        // The path goes through Qt's local file-name encoding because write_raw_pair takes a
        // std::string.
        const std::string dat = QFile::encodeName(dir->filePath(QStringLiteral("coded.dat"))).toStdString();
        if (!write_raw_pair(dat, W, H, D, 4, coded_data()) || !v->volio.load_RAW(QString::fromStdString(dat), CHANNEL_RGBA))
            return;
        // The order matters: load_RAW fills working, textures are rebuilt from it with one slice
        // per x column (64), and only then are loaded and backup copied and the slice views built
        // from the volume.
        v->renderer.slice_count = v->working.texwidth;
        v->rebuild_textures();
        v->loaded = v->working;
        v->backup = v->loaded;
        shared->init_slices();
        shared->frames_redraw_slot();
        v->redraw_event();
    }
    static void TearDownTestSuite()
    {
        shared.reset();
        dir.reset();
    }

    void SetUp() override
    {
        window = shared.get();
        view = window->view;
        // These checks catch a suite setup that returned early or loaded the file with the wrong
        // dimensions.
        ASSERT_TRUE(view->working.has_voxels());
        ASSERT_EQ(view->working.texwidth, W);
        ASSERT_EQ(view->working.texheight, H);
        ASSERT_EQ(view->working.texdepth, D);
    }

    // grab renders the frame widget into a pixmap, so the result includes the letterboxing and the
    // crosshair as they appear on screen.
    QImage shot(QtSliceFrame* frame) { return frame->grab().toImage(); }

    // Texture `name`'s level 0 as RGBA bytes, with its size.
    std::vector<unsigned char> texture(GLuint name, int* w, int* h)
    {
        // The texture names belong to the view's context, so it is made current before the
        // readback. A pack alignment of 1 keeps rows unpadded so the bytes fill exactly w * h * 4.
        // Texture 0 is bound afterwards so the view's bindings are not left changed.
        view->make_gl_current();
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
        std::vector<unsigned char> bytes(std::size_t(*w) * std::size_t(*h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return bytes;
    }
};

std::unique_ptr<QtGLObjectWindow> CentralWindow::shared;
std::unique_ptr<QTemporaryDir> CentralWindow::dir;

} // namespace

TEST_F(CentralWindow, ShowsTheVolumeInTheViewAndItsMiddleSlices)
{
    // 3D view: the cube fills the middle of the view, the background stays
    // in the corners.
    const QImage frame = view->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    // The middle fifth of the view must differ by more than 6 levels from both the grey background
    // and black, while 10 x 10 corners stay within 1 level of the background.
    const QRect middle(frame.width() * 2 / 5, frame.height() * 2 / 5, frame.width() / 5, frame.height() / 5);
    EXPECT_TRUE(region_none_near(frame, middle, QColor(50, 50, 50), 6));
    EXPECT_TRUE(region_none_near(frame, middle, QColor(0, 0, 0), 6));
    EXPECT_TRUE(region_all_near(frame, QRect(0, 0, 10, 10), QColor(50, 50, 50), 1));
    EXPECT_TRUE(region_all_near(frame, QRect(frame.width() - 10, frame.height() - 10, 10, 10), QColor(50, 50, 50), 1));
    if (HasFailure())
        save_test_image(frame, QStringLiteral(".view"));

    // Slice views at x = 32, y = 16, z = 16; samples away from the crosshair.
    const struct {
        QtSliceFrame* frame;
        int iw, ih;
        QColor (*expected)(int column, int row);
    } planes[] = {
        {window->xy_frame, W, H, [](int c, int r) { return voxel_colour(c, r, 16); }},
        {window->xz_frame, W, D, [](int c, int r) { return voxel_colour(c, 16, r); }},
        {window->yz_frame, H, D, [](int c, int r) { return voxel_colour(32, c, r); }},
    };
    for (const auto& plane : planes) {
        SCOPED_TRACE(plane.frame->objectName().toStdString());
        const QImage image = shot(plane.frame);
        // The three points lie near the corners and in a lower quarter, away from the crosshair
        // lines through the middle.
        for (QPoint p : {QPoint(3, 2), QPoint(plane.iw - 3, plane.ih - 4), QPoint(plane.iw / 4, plane.ih * 3 / 4)})
            EXPECT_TRUE(colour_near(frame_pixel(image, plane.iw, plane.ih, p.x(), p.y()), plane.expected(p.x(), p.y()), 1))
                << "image pixel " << p.x() << "," << p.y() << ": "
                << colour_text(frame_pixel(image, plane.iw, plane.ih, p.x(), p.y())).toStdString();
        if (HasFailure())
            save_test_image(image, QLatin1Char('.') + plane.frame->objectName());
    }
}

// Paints that draw nothing (idle moves, exposures) keep the last frame.
TEST_F(CentralWindow, APaintWithoutARequestKeepsTheLastFrame)
{
    // redraw_event requests a frame; the three update calls with qWait then produce paints that
    // are not requests, and frames_drawn must stay unchanged across them.
    view->redraw_event();
    const QImage drawn = view->grabFramebuffer();
    const int frames = view->renderer.frames_drawn;
    const QRect middle(drawn.width() * 2 / 5, drawn.height() * 2 / 5, drawn.width() / 5, drawn.height() / 5);
    ASSERT_TRUE(region_none_near(drawn, middle, QColor(50, 50, 50), 6));
    for (int i = 0; i < 3; ++i) {
        view->update();
        QTest::qWait(20);
    }
    const QImage kept = view->grabFramebuffer();
    EXPECT_EQ(view->renderer.frames_drawn, frames);
    EXPECT_TRUE(kept == drawn);
}

// Key x changes the zoom for the next projection only; q (a resize) and a
// right drag downwards show the volume larger.
TEST_F(CentralWindow, ZoomReachesThePictureAtTheNextProjection)
{
    // The pixels that count are those more than 2 levels from the background grey, so the count
    // grows as the volume appears larger.
    const auto volume_pixels = [&] {
        view->redraw_event();
        const QImage frame = view->grabFramebuffer();
        return frame.width() * frame.height() - count_near(frame, frame.rect(), QColor(50, 50, 50), 2);
    };
    const auto key = [&](char c) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(c)));
        QCoreApplication::sendEvent(view, &press);
    };
    const auto mouse = [&](QEvent::Type type, Qt::MouseButtons held, QPoint at) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::RightButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    // Zoom is reset and the projection rebuilt so that the shared view returns to the plain
    // picture.
    const auto restore = [&] {
        view->renderer.zoom = 0;
        view->resize_projection();
    };

    const int plain = volume_pixels();
    ASSERT_GT(plain, 100);
    // Eight presses leave zoom at -40, so each press lowers it by 5. The picture stays the same
    // until a projection is rebuilt.
    for (int i = 0; i < 8; ++i)
        key('x');
    EXPECT_EQ(view->renderer.zoom, -40);
    EXPECT_EQ(volume_pixels(), plain);
    key('q');
    key('e');
    EXPECT_GT(volume_pixels(), plain * 11 / 10);
    restore();
    EXPECT_EQ(volume_pixels(), plain);

    // Without a current context, the drag handler has to make the view's context current by
    // itself.
    view->doneCurrent();   // the drag makes the context current itself
    // A right drag 40 pixels downward from (50, 50) to (50, 90) leaves zoom at -40, the same value
    // as the eight key presses, and this time the larger picture shows straight away.
    mouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(50, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 90), view->mapToGlobal(QPointF(50, 90)), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    mouse(QEvent::MouseButtonRelease, Qt::NoButton, QPoint(50, 90));
    EXPECT_EQ(view->renderer.zoom, -40);
    EXPECT_GT(volume_pixels(), plain * 11 / 10);
    restore();
}

TEST_F(CentralWindow, SlidersLabelsAndIndicesStandInTheMiddle)
{
    // For each axis the slider maximum is its size minus one, the tick interval an eighth of the
    // size and the start value half of it. The label text, padding included, is compared exactly.
    const struct {
        QSlider* slider;
        QLabel* label;
        int maximum, tick, value;
        const char* text;
    } rows[] = {
        {window->xy_slider, window->xy_label, D - 1, D / 8, D / 2, "  16"},
        {window->xz_slider, window->xz_label, H - 1, H / 8, H / 2, "  16"},
        {window->yz_slider, window->yz_label, W - 1, W / 8, W / 2, "  32"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.slider->maximum(), row.maximum) << row.slider->objectName().toStdString();
        EXPECT_EQ(row.slider->tickInterval(), row.tick);
        EXPECT_EQ(row.slider->value(), row.value);
        EXPECT_EQ(row.label->text(), QString::fromLatin1(row.text));
    }
    // The renderer's slice indices and each frame's copy of them must agree, since every frame
    // draws the crosshair from all three.
    EXPECT_EQ(view->renderer.slice_x, 32);
    EXPECT_EQ(view->renderer.slice_y, 16);
    EXPECT_EQ(view->renderer.slice_z, 16);
    for (QtSliceFrame* f : {window->xy_frame, window->xz_frame, window->yz_frame}) {
        EXPECT_EQ(f->slice_x, 32);
        EXPECT_EQ(f->slice_y, 16);
        EXPECT_EQ(f->slice_z, 16);
    }
}

TEST_F(CentralWindow, SliceTexturesHoldTheSlicesUnderTheirFixedNames)
{
    const struct {
        GLuint name;
        const std::vector<unsigned char>* buffer;
        int w, h;
    } textures[] = {{997, &window->xy_buffer, W, H}, {998, &window->xz_buffer, W, D}, {999, &window->yz_buffer, H, D}};
    for (const auto& t : textures) {
        int w = 0, h = 0;
        const std::vector<unsigned char> bytes = texture(t.name, &w, &h);
        EXPECT_EQ(w, t.w) << t.name;
        EXPECT_EQ(h, t.h) << t.name;
        EXPECT_TRUE(bytes == *t.buffer) << t.name;
    }
}

// A slider moves outside the GL callbacks, with no context current: the
// upload still reaches the view's textures.
TEST_F(CentralWindow, SliderUploadsMakeTheViewsContextCurrent)
{
    const struct {
        QSlider* slider;
        GLuint name;
        const std::vector<unsigned char>* buffer;
        int value;
    } rows[] = {{window->xy_slider, 997, &window->xy_buffer, 5},
                {window->xz_slider, 998, &window->xz_buffer, 9},
                {window->yz_slider, 999, &window->yz_buffer, 40}};
    for (const auto& row : rows) {
        const int middle = row.slider->value();
        // The context is released before each setValue, so the upload slot has to make it current
        // itself. Each slider is then returned to its middle value.
        view->doneCurrent();
        row.slider->setValue(row.value);
        int w = 0, h = 0;
        const std::vector<unsigned char> bytes = texture(row.name, &w, &h);
        EXPECT_TRUE(bytes == *row.buffer) << row.name;
        row.slider->setValue(middle);
    }
}

TEST_F(CentralWindow, MovingASliderShowsThatSliceAndRedraws)
{
    view->grabFramebuffer();
    const int frames = view->renderer.frames_drawn;
    // The xy slider drives z, so the renderer and the yz frame both take slice 3. The next
    // grabFramebuffer draws exactly one new frame, which shows that the move requested one redraw.
    window->xy_slider->setValue(3);
    EXPECT_EQ(window->xy_label->text(), QStringLiteral("    3"));
    EXPECT_EQ(view->renderer.slice_z, 3);
    EXPECT_EQ(window->yz_frame->slice_z, 3);
    EXPECT_TRUE(colour_near(frame_pixel(shot(window->xy_frame), W, H, 5, 4), voxel_colour(5, 4, 3), 1));
    view->grabFramebuffer();
    EXPECT_EQ(view->renderer.frames_drawn, frames + 1);

    window->xy_slider->setValue(D - 1);
    EXPECT_EQ(window->xy_label->text(), QStringLiteral("  31"));
    window->xy_slider->setValue(D / 2);
}

// A slice whose picture cannot be converted leaves its frame showing the
// last good picture, with the error text; the next good one replaces it.
TEST_F(CentralWindow, AFailedConversionKeepsTheFramesPicture)
{
    window->xy_slider->setValue(3);
    ASSERT_EQ(window->xy_frame->image, &window->xy_pixmap);
    const qint64 key = window->xy_pixmap.cacheKey();
    const QImage before = window->xy_pixmap.toImage();
    ASSERT_FALSE(before.isNull());

    const auto convert = window->slice_pixmap;
    // The converter is swapped for one that returns a null pixmap and is restored before the
    // checks, so a failed expectation cannot leave it in place. The label still follows the
    // slider, but the pixmap keeps its cache key and its image.
    window->slice_pixmap = [](const QImage&) { return QPixmap(); };
    window->xy_slider->setValue(5);
    window->slice_pixmap = convert;

    EXPECT_EQ(window->xy_label->text(), QStringLiteral("    5"));
    EXPECT_EQ(window->xy_frame->text(), QStringLiteral("ERROR: makeXYPixmap()"));
    EXPECT_EQ(window->xy_frame->image, &window->xy_pixmap);
    EXPECT_EQ(window->xy_pixmap.cacheKey(), key);
    EXPECT_EQ(window->xy_pixmap.toImage(), before);
    EXPECT_TRUE(colour_near(frame_pixel(shot(window->xy_frame), W, H, 5, 4), voxel_colour(5, 4, 3), 1));

    window->xy_slider->setValue(6);
    EXPECT_TRUE(colour_near(frame_pixel(shot(window->xy_frame), W, H, 5, 4), voxel_colour(5, 4, 6), 1));
    window->xy_slider->setValue(D / 2);
}

TEST_F(CentralWindow, FramesRedrawShowsChangedVoxelsWithoutMovingASliderAndCountsAlpha)
{
    QSignalSpy histogram(window, &QtGLObjectWindow::histogram_signal);
    Volume& v = view->working;
    for (std::size_t i = 0; i < v.voxel_count(); ++i) {
        v.voxels[i * 4 + 0] = 200;
        // Red is set to 200 everywhere, and alpha alternates by voxel index between 255 and 7. The
        // alpha histogram then puts 64 * 32 * 32 / 2 = 32768 voxels in each of bins 255 and 7, and
        // none in bin 0.
        v.voxels[i * 4 + 3] = i % 2 ? 255 : 7;
    }
    window->frames_redraw_slot();
    for (QtSliceFrame* f : {window->xy_frame, window->xz_frame, window->yz_frame}) {
        const QImage image = shot(f);
        EXPECT_EQ(frame_pixel(image, f->image->width(), f->image->height(), 1, 1).red(), 200)
            << f->objectName().toStdString();
    }
    ASSERT_EQ(histogram.count(), 1);
    EXPECT_EQ(window->histogram_bins[255], W * H * D / 2);
    EXPECT_EQ(window->histogram_bins[7], W * H * D / 2);
    EXPECT_EQ(window->histogram_bins[0], 0);

    // Copying loaded back into working and redrawing restores the coded volume for later tests.
    view->working = view->loaded;
    window->frames_redraw_slot();
}

TEST_F(CentralWindow, SnapshotsArePngWhateverTheName)
{
    // Source 1 is the 3D view, 2 the xy slice, 3 xz and 4 yz, as the expected sizes show. A name
    // without an extension gets ".png" added; a ".bmp" name is kept but still holds PNG data.
    const struct {
        const char* name;
        int source;
        const char* written;
        QSize size;
    } cases[] = {
        {"xz", 3, "xz.png", QSize(W, D)},
        {"shot.bmp", 2, "shot.bmp", QSize(W, H)},
        {"yz.png", 4, "yz.png", QSize(H, D)},
        {"view", 1, "view.png", view->size()},
    };
    view->doneCurrent();   // the snapshot makes the view's context current itself
    for (const auto& c : cases) {
        window->saveimageEvent(dir->filePath(QString::fromLatin1(c.name)), c.source);
        QImageReader reader(dir->filePath(QString::fromLatin1(c.written)));
        EXPECT_EQ(reader.format(), QByteArray("png")) << c.written;
        EXPECT_EQ(reader.size(), c.size) << c.written;
    }
    // The 3D snapshot is the view's own frame: the volume in the middle.
    const QImage view_shot(dir->filePath(QStringLiteral("view.png")));
    ASSERT_FALSE(view_shot.isNull());
    const QRect middle(view_shot.width() * 2 / 5, view_shot.height() * 2 / 5, view_shot.width() / 5, view_shot.height() / 5);
    EXPECT_TRUE(region_none_near(view_shot, middle, QColor(50, 50, 50), 6));
    EXPECT_TRUE(region_all_near(view_shot, QRect(0, 0, 10, 10), QColor(50, 50, 50), 1));

    // An unknown source such as 7 writes no file.
    window->saveimageEvent(dir->filePath(QStringLiteral("none")), 7);
    EXPECT_FALSE(QFile::exists(dir->filePath(QStringLiteral("none.png"))));
}

TEST_F(CentralWindow, LevelOfDetailSlotsSetSliceCountsAndFieldOfView)
{
    // A quarter of the 64-wide volume gives 16 slices, both actual and nominal, and a field of
    // view of 16 * 0.9 = 14.4.
    window->lod_1_4_event();
    EXPECT_EQ(view->renderer.slice_count, W / 4);
    EXPECT_EQ(view->renderer.nominal_slice_count, W / 4);
    EXPECT_FLOAT_EQ(view->renderer.camera.fov, W / 4 * 0.9f);
    // This sets the field of view to 45 and leaves the slice count as it was.
    window->levelofdelailEvent(50);
    EXPECT_FLOAT_EQ(view->renderer.camera.fov, 45.0f);
    EXPECT_EQ(view->renderer.slice_count, W / 4);
    window->lod_1_1_event();
}

// A window that is never shown or loaded already has every named child and layout. Each slice
// frame is paired with the slider for the axis it cuts across: xy with zsl, xz with ysl and yz
// with xsl.
TEST(CentralWindowEmpty, ChildrenCarryTheirNames)
{
    QtGLObjectWindow window(nullptr, QStringLiteral("editor"));
    for (const char* name : {"glvoxelframe", "glvoxel", "xylb", "xzlb", "yzlb", "zsl", "ysl", "xsl"})
        EXPECT_NE(window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"flayout1", "blayout_main", "slider_xy_layout", "slider_xz_layout", "slider_yz_layout",
                             "slicexy_layout", "slicexz_layout", "sliceyz_layout", "slices_layout", "blayout"})
        EXPECT_NE(window.findChild<QLayout*>(QString::fromLatin1(name)), nullptr) << name;
    const struct {
        QtSliceFrame* frame;
        const char* name;
        int orientation;
        QSlider* slider;
        const char* slider_name;
    } rows[] = {{window.xy_frame, "xylb", SLICE_XY, window.xy_slider, "zsl"},
                {window.xz_frame, "xzlb", SLICE_XZ, window.xz_slider, "ysl"},
                {window.yz_frame, "yzlb", SLICE_YZ, window.yz_slider, "xsl"}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.frame->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(row.frame->orientation, row.orientation) << row.name;
        EXPECT_EQ(row.slider->objectName(), QString::fromLatin1(row.slider_name));
    }
}

TEST(CentralWindowEmpty, EverySlotReturnsBeforeTheFirstLoad)
{
    QtGLObjectWindow window(nullptr, QStringLiteral("editor"));
    QSignalSpy histogram(&window, &QtGLObjectWindow::histogram_signal);
    EXPECT_EQ(window.view->objectName(), QStringLiteral("glvoxel"));
    EXPECT_EQ(window.focusProxy(), window.view);
    EXPECT_EQ(window.xy_slider->objectName(), QStringLiteral("zsl"));
    EXPECT_EQ(window.yz_slider->objectName(), QStringLiteral("xsl"));
    EXPECT_EQ(window.xy_frame->objectName(), QStringLiteral("xylb"));
    EXPECT_EQ(window.yz_frame->orientation, SLICE_YZ);
    EXPECT_EQ(window.xy_slider->maximum(), 0);
    EXPECT_EQ(window.xy_label->text(), QStringLiteral("   0"));

    QTemporaryDir dir;
    // With no volume loaded, every slot returns without effect: no histogram signal, the label
    // stays "   0", the slice count stays 1, no snapshot file is written and the frame keeps its
    // 100 x 100 placeholder image.
    window.init_slices();
    window.frames_redraw_slot();
    window.makeXYPixmapEvent(0);
    window.lod_1_2_event();
    window.saveimageEvent(dir.filePath(QStringLiteral("xy")), 2);
    EXPECT_EQ(histogram.count(), 0);
    EXPECT_EQ(window.xy_label->text(), QStringLiteral("   0"));
    EXPECT_EQ(window.view->renderer.slice_count, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("xy.png"))));
    EXPECT_EQ(window.xy_frame->image->size(), QSize(100, 100));
}
