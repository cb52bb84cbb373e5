// Pictures in the proportions of the data: a sphere in a volume of 97 x 61
// x 45 voxels (texture grid 128 x 64 x 64) is round in the 3D view, whatever
// the view's shape and turn, in both render modes, and round in the three
// slice views, which letterbox their images; a click at the edge of a
// letterboxed image picks the edge voxel.
#include <algorithm>
#include <memory>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtSliceFrame.h"
#include "SyntheticVolumes.h"
#include "ViewWindowTest.h"

namespace {

// The sides are chosen so that SetUp can require a texture grid of 128 x 64 x 64, which is larger
// than the data on every axis.
const int DW = 97, DH = 61, DD = 45;   // data, voxels
const int R = 20;                      // sphere radius, voxels

// Builds RGBA voxels with x varying fastest, then y, then z, which is 97 * 61 * 45 * 4 = 1,065,060
// bytes. Inside the sphere all four channels are 255, and outside they are all 0.
std::vector<unsigned char> sphere_data()
{
    std::vector<unsigned char> data;
    data.reserve(std::size_t(DW) * DH * DD * 4);
    // The centre lands on voxel (48, 30, 22), so the sphere spans x 28..68, y 10..50 and z 2..42,
    // and no face of the volume clips it.
    const double cx = (DW - 1) / 2.0, cy = (DH - 1) / 2.0, cz = (DD - 1) / 2.0;
    for (int z = 0; z < DD; ++z)
        for (int y = 0; y < DH; ++y)
            for (int x = 0; x < DW; ++x) {
                const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
                const unsigned char v = d2 <= R * R ? 255 : 0;
                data.insert(data.end(), {v, v, v, v});
            }
    return data;
}

// Bounding box of the pixels that pass `is_sphere`.
template <class Pred>
QRect bounds(const QImage& image, Pred is_sphere)
{
    // Starting left and top past the far edge and right and bottom at -1 lets the first passing
    // pixel set all four. If right is still -1, no pixel passed, and round() then reports an empty
    // box.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (is_sphere(image.pixelColor(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

::testing::AssertionResult round(const QRect& box)
{
    if (box.isEmpty())
        return ::testing::AssertionFailure() << "no sphere pixels";
    const double w = box.width(), h = box.height();
    if (std::abs(w - h) <= 0.1 * std::max(w, h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sphere " << w << " x " << h << " pixels";
}

// One window serves every test in the suite. Tests that change its size limits, render mode or
// frame sizes put them back before they end, because later tests see the same window.
class Proportions : public ::testing::Test {
protected:
    static std::unique_ptr<QtGLObjectWindow> shared;
    static std::unique_ptr<QTemporaryDir> dir;
    QtGLObjectWindow* window = nullptr;
    QtGLWidget* view = nullptr;

    // If any step fails, this returns early and leaves no voxels loaded. SetUp's has_voxels
    // assertion then fails each test instead.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        shared = std::make_unique<QtGLObjectWindow>(nullptr, QStringLiteral("editor"));
        shared->resize(900, 600);
        QtGLWidget* v = shared->view;
        // As the main window connects them.
        QObject::connect(shared->xy_frame, &QtSliceFrame::pixel_signal, v, &QtGLWidget::pixelXY_slot);
        QObject::connect(shared->xz_frame, &QtSliceFrame::pixel_signal, v, &QtGLWidget::pixelXZ_slot);
        QObject::connect(shared->yz_frame, &QtSliceFrame::pixel_signal, v, &QtGLWidget::pixelYZ_slot);
        if (!dir->isValid() || !show_and_initialise(*shared, *v))
            return;
        // encodeName gives the path in the local 8-bit file-name encoding for the std::string
        // APIs.
        const std::string dat = QFile::encodeName(dir->filePath(QStringLiteral("sphere.dat"))).toStdString();
        if (!write_raw_pair(dat, DW, DH, DD, 4, sphere_data())
            || !v->volio.load_RAW(QString::fromStdString(dat), CHANNEL_RGBA))
            return;
        // Sets slice_count from texwidth, which is 128 for this grid, and then rebuilds the
        // textures.
        v->renderer.slice_count = v->working.texwidth;
        v->rebuild_textures();
        shared->init_slices();
        shared->frames_redraw_slot();
    }
    static void TearDownTestSuite()
    {
        shared.reset();
        dir.reset();
    }

    void SetUp() override
    {
        // window only borrows the pointer; shared keeps ownership until TearDownTestSuite.
        window = shared.get();
        view = window->view;
        ASSERT_TRUE(view->working.has_voxels());
        ASSERT_EQ(view->working.texwidth, 128);
        ASSERT_EQ(view->working.texheight, 64);
        ASSERT_EQ(view->working.texdepth, 64);
        view->renderer.slice_plane_mode = 0;
    }

    // Redraws first, so the grabbed framebuffer shows the size, mode and angles just set.
    QImage picture()
    {
        view->redraw_event();
        return view->grabFramebuffer();
    }
};

std::unique_ptr<QtGLObjectWindow> Proportions::shared;
std::unique_ptr<QTemporaryDir> Proportions::dir;

} // namespace

TEST_F(Proportions, SphereIsRoundInTheViewInEveryModeTurnAndShape)
{
    const struct {
        const char* name;
        float a, b, c;
    } turns[] = {{"Bottom", 0, 0, 0}, {"Front", 0, 90, 0}, {"Left", 90, 0, 0}, {"oblique", 30, 40, 10}};
    const QColor background = view->background;
    // Any pixel further than 40 from the background colour counts, so the box is the drawn
    // sphere's silhouette, whatever its shading.
    auto is_sphere = [&](const QColor& c) { return !colour_near(c, background, 40); };
    for (QSize size : {QSize(400, 400), QSize(560, 300), QSize(300, 500)}) {
        view->setFixedSize(size);
        // setFixedSize takes effect through layout events, so the test waits until the view really
        // has the size before drawing.
        ASSERT_TRUE(process_until([&] { return view->size() == size; }));
        for (int mode : {RENDER_3D_TEXTURE, RENDER_2D_TEXTURES}) {
            view->renderer.render_mode = mode;
            view->rebuild_textures();
            for (const auto& t : turns) {
                SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << " mode " << mode << " "
                                                << t.name);
                view->renderer.set_view_angles(t.a, t.b, t.c);
                const QImage image = picture();
                ASSERT_EQ(image.size(), size);
                const QRect box = bounds(image, is_sphere);
                EXPECT_TRUE(round(box));
                // 2R voxels of the 128-voxel side: 40/128 of the 512-unit box
                // across the shorter side of the window.
                const double expected = 2.0 * R / 128.0 * 256.0 / 512.0 * std::min(size.width(), size.height());
                EXPECT_NEAR(box.width(), expected, 0.15 * expected);
                if (HasFailure())
                    save_test_image(image, QString("-%1x%2-m%3-%4").arg(size.width()).arg(size.height()).arg(mode).arg(t.name));
            }
        }
    }
    // setFixedSize set both the minimum and the maximum, so both are lifted for the later tests on
    // the shared window.
    view->setMinimumSize(0, 0);
    view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    view->renderer.render_mode = RENDER_3D_TEXTURE;
    view->rebuild_textures();
    view->renderer.set_view_angles(0, 0, 0);
}

TEST_F(Proportions, SphereIsRoundInTheThreeLetterboxedSliceViews)
{
    // The sphere's voxels are 255 in every channel, so near-white pixels are the sphere, and the
    // black background and the letterbox are not.
    auto is_sphere = [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    for (QtSliceFrame* f : {window->xy_frame, window->xz_frame, window->yz_frame}) {
        SCOPED_TRACE(f->objectName().toStdString());
        const QImage shot = f->grab().toImage();
        EXPECT_TRUE(round(bounds(shot, is_sphere)));
        // The letterbox is black: only the image's rectangle shows the slice.
        const QRect shown = shown_image_rect(f->width(), f->height(), f->image->width(), f->image->height());
        EXPECT_TRUE(shown.width() == f->width() || shown.height() == f->height());
        if (HasFailure())
            save_test_image(shot, "-" + f->objectName());
    }
}

// A 260 x 200 frame is 1.3 times wider than tall. A 128 x 64 image (ratio 2) kept in shape fills
// the width and leaves bars above and below, while a 64 x 64 image fills the height.
TEST_F(Proportions, ClicksAtTheEdgesOfALetterboxedImagePickTheEdgeVoxels)
{
    // Slice frames of a fixed shape that letterboxes each image: the XY and
    // XZ images (128 x 64) get bars above and below, the YZ image (64 x 64)
    // bars at the sides.
    QtSliceFrame* const frames[3] = {window->xy_frame, window->xz_frame, window->yz_frame};
    for (QtSliceFrame* f : frames)
        f->setFixedSize(260, 200);
    // Waits on the last frame only, as the fixed sizes are all set in one pass before any layout
    // runs.
    ASSERT_TRUE(process_until([&] { return frames[2]->size() == QSize(260, 200); }));

    const struct {
        int orientation;
        int iw, ih;          // image size, voxels
        int ax, ay;          // voxel axes along the image's columns and rows
    } planes[] = {{SLICE_XY, 128, 64, 0, 1}, {SLICE_XZ, 128, 64, 0, 2}, {SLICE_YZ, 64, 64, 1, 2}};
    for (const auto& p : planes) {
        QtSliceFrame* f = frames[p.orientation];
        SCOPED_TRACE(f->objectName().toStdString());
        const QRect shown = shown_image_rect(f->width(), f->height(), p.iw, p.ih);
        // Without a bar the edge clicks below would not test letterboxing at all.
        ASSERT_TRUE(shown.width() < f->width() || shown.height() < f->height());
        QSignalSpy spy(f, &QtSliceFrame::pixel_signal);
        // QRect's bottomRight is the last pixel inside the rectangle, so each click lands on a
        // corner pixel of the shown image.
        const struct {
            QPoint at;
            int column, row;
        } clicks[] = {{shown.topLeft(), 0, 0},
                      {shown.bottomRight(), p.iw - 1, p.ih - 1},
                      {QPoint(shown.left(), shown.bottom()), 0, p.ih - 1},
                      {QPoint(shown.right(), shown.top()), p.iw - 1, 0}};
        for (const auto& c : clicks) {
            QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, c.at);
            // picked_voxel is set by the view's pixel slot, connected in SetUpTestSuite. int()
            // truncates it to the voxel index.
            const Vector& v = view->renderer.picked_voxel;
            const float picked[3] = {v.x, v.y, v.z};
            EXPECT_EQ(int(picked[p.ax]), c.column) << "click at " << c.at.x() << ", " << c.at.y();
            EXPECT_EQ(int(picked[p.ay]), c.row) << "click at " << c.at.x() << ", " << c.at.y();
        }
        // Each of the four edge clicks must have emitted exactly one pixel_signal.
        EXPECT_EQ(spy.count(), 4);
        // The letterbox shows no voxel: a click there picks nothing.
        const QPoint bar = shown.width() < f->width() ? QPoint(shown.left() / 2, f->height() / 2)
                                                      : QPoint(f->width() / 2, shown.top() / 2);
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, bar);
        EXPECT_EQ(spy.count(), 4);
    }
    // Puts back the 50 x 50 minimum the frames start with and lifts the fixed maximum.
    for (QtSliceFrame* f : frames) {
        f->setMinimumSize(50, 50);
        f->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}
