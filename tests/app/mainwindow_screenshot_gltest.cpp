// The running program on the sample volume, grabbed as a screenshot: the 3D
// view and the three slice views must show something, and keep showing it
// while a modal dialog is open.
#include <cstdlib>
#include <memory>
#include <set>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "PixelChecks.h"
#include "QtSliceFrame.h"
#include "SyntheticVolumes.h"

namespace {

// Distinct colours in a widget's part of the screenshot; a blank area has one.
int distinct_colours(const QImage& shot, const QRect& area)
{
    std::set<QRgb> seen;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            seen.insert(shot.pixel(x, y));
    return int(seen.size());
}

QRect area_of(QWidget* w, QWidget* top)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

TEST(MainWindowScreenshot, SampleVolumeFillsTheViews)
{
    QTemporaryDir dir;
    const QString header = dir.path() + "/sample.dat";
    ASSERT_TRUE(write_raw_pair(header.toStdString(), 64, 56, 48, 4,
                               make_synthetic_data(SyntheticKind::SphereShells, 64, 56, 48, 4)));

    // As main() starts it with a volume on the command line.
    auto* window = new QtMainWindow();
    window->setWindowTitle("Lumigrain v1.72");
    window->view()->startup_file = 1;
    window->view()->working.file_name = header;
    window->view()->working.file_type = VOLUME_RAW;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    ASSERT_TRUE(wait_until([&] { return window->view()->backup.has_voxels(); }));
    QTest::qWait(300);

    const QImage shot = window->grab().toImage();
    shot.save(test_output_dir() + "/MainWindowScreenshot.png");

    QtGLObjectWindow* c = window->central;
    EXPECT_GT(distinct_colours(shot, area_of(window->view(), window)), 8) << "3D view";
    for (QtSliceFrame* f : {c->xy_frame, c->xz_frame, c->yz_frame})
        EXPECT_GT(distinct_colours(shot, area_of(f, window)), 4) << f->objectName().toStdString();
    delete window;
}

// What the X server shows in `area` (global coordinates): the pixels on
// the screen, not a picture the widget would draw anew for a grab.
QImage screen_pixels(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Waits until the screen shows `expected` in `area` (global coordinates),
// outside `covered`; false when it never does, and the picture shown is
// saved under `stage`. A repaint after an exposure may take a moment under
// load; a lost picture never comes back.
bool screen_shows(const QRect& area, const QImage& expected, const QString& stage, const QRect& covered = QRect())
{
    const auto blanked = [&](QImage picture) {
        QPainter painter(&picture);
        painter.fillRect(covered.translated(-area.topLeft()), Qt::magenta);
        painter.end();
        return picture;
    };
    const QImage wanted = blanked(expected);
    QImage shown;
    const bool same = wait_until([&] { return (shown = blanked(screen_pixels(area))) == wanted; }, 5000);
    if (!same)
        save_test_image(shown, "-" + stage);
    return same;
}

// A modal dialog over the main window must not take the volume off the 3D
// view: the screen shows the same picture before the dialog, while it is up
// (where it leaves the view uncovered; then moved aside, so that the whole
// view is uncovered and exposed again), and after it.
TEST(MainWindowScreenshot, TheViewKeepsItsPictureWhileAModalDialogIsOpen)
{
    QTemporaryDir dir;
    const QString header = dir.path() + "/sample.dat";
    ASSERT_TRUE(write_raw_pair(header.toStdString(), 64, 56, 48, 4,
                               make_synthetic_data(SyntheticKind::SphereShells, 64, 56, 48, 4)));
    QtMainWindow* window = nullptr;
    ASSERT_TRUE(open_main_window(window, header));
    std::unique_ptr<QtMainWindow> owner(window);
    QtGLWidget* v = window->view();
    ASSERT_TRUE(wait_until([&] { return v->backup.has_voxels(); }));
    const QRect view_area(v->mapToGlobal(QPoint(0, 0)), v->size());

    // The picture has settled once two grabs in a row agree.
    QImage before = screen_pixels(view_area);
    ASSERT_TRUE(wait_until([&] {
        const QImage now = screen_pixels(view_area);
        const bool settled = now == before && distinct_colours(now, now.rect()) > 8;
        before = now;
        return settled;
    }));

    const struct {
        QMenu* menu;
        const char* entry;
        const char* dialog;
    } cases[] = {
        {window->viewing_menu, "Background Colour", "QColorDialog"},
        {window->import_menu, "&RAW Volume", "QFileDialog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QAction* entry = menu_item(c.menu, c.entry);
        ASSERT_NE(entry, nullptr);
        ModalDriver driver;
        bool around = false, aside = false;
        QRect covered;
        QString seen;
        driver.then([&](QWidget* dialog) {
            seen = dialog->metaObject()->className();
            covered = dialog->frameGeometry();
            if (QTest::qWaitForWindowExposed(dialog, 30000))
                QTest::qWait(200);   // the focus and activation changes repaint the window
            around = screen_shows(view_area, before, seen + "-around", covered);
            // Beside the main window, on the free part of the screen.
            dialog->move(window->frameGeometry().right() + 20, 0);
            aside = screen_shows(view_area, before, seen + "-aside");
            static_cast<QDialog*>(dialog)->reject();
        });
        entry->trigger();
        ASSERT_EQ(seen, c.dialog);
        ASSERT_TRUE(covered.intersects(view_area));
        EXPECT_TRUE(around) << "around the dialog";
        EXPECT_TRUE(aside) << "with the dialog moved aside";
        EXPECT_TRUE(screen_shows(view_area, before, QString(c.dialog) + "-after")) << "after the dialog";
    }
}

} // namespace
