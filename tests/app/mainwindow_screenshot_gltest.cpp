// The running program on the sample volume, grabbed as a screenshot: the 3D
// view and the three slice views must show something.
#include <cstdlib>
#include <set>

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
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
    const QByteArray out = qgetenv("LUMIGRAIN_TEST_OUTPUT");
    shot.save((out.isEmpty() ? QString(".") : QString(out)) + "/MainWindowScreenshot.png");

    QtGLObjectWindow* c = window->central;
    EXPECT_GT(distinct_colours(shot, area_of(window->view(), window)), 8) << "3D view";
    for (QtSliceFrame* f : {c->xy_frame, c->xz_frame, c->yz_frame})
        EXPECT_GT(distinct_colours(shot, area_of(f, window)), 4) << f->objectName().toStdString();
    delete window;
}

} // namespace
