#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "QtSliceFrame.h"
#include "SyntheticVolumes.h"
#include "VoxelRgba.h"

namespace {

QAction* item(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

class MainWindowLoad : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QtMainWindow* window = nullptr;
    QString raw_header;     // 40 x 30 x 20, full colour: grid 64 x 32 x 32
    QString small_header;   // 10 x 10 x 10: grid 32 x 32 x 32

    void SetUp() override
    {
        raw_header = dir.path() + "/vol.dat";
        ASSERT_TRUE(write_raw_pair(raw_header.toStdString(), 40, 30, 20, 4,
                                   make_synthetic_data(SyntheticKind::Coordinate, 40, 30, 20, 4)));
        small_header = dir.path() + "/small.dat";
        ASSERT_TRUE(write_raw_pair(small_header.toStdString(), 10, 10, 10, 1,
                                   make_synthetic_data(SyntheticKind::Gradient, 10, 10, 10, 1)));
    }
    void TearDown() override { delete window; }

    void open_window(const QString& startup = QString())
    {
        window = new QtMainWindow();
        if (!startup.isEmpty()) {
            window->view()->startup_file = 1;
            window->view()->working.file_name = startup;
            window->view()->working.file_type = VOLUME_RAW;
        }
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    }

    // File > Import... > RAW Volume, answered with `name` and the "RGBA" button.
    void menu_load_raw(ModalDriver& driver, const QString& name, const QString& button = "RGBA")
    {
        driver.then(ModalDriver::choose_file(name));
        driver.then(ModalDriver::press(button));
        item(window->import_menu, "&RAW Volume")->trigger();
    }
    void menu_load_folder(ModalDriver& driver, const QString& folder)
    {
        driver.then(ModalDriver::choose_file(folder));
        driver.then(ModalDriver::press("RGBA"));
        item(window->import_menu, "&PNG Images")->trigger();
    }

    void drop(const QString& file)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QtGLWidget* v = window->view();
        // As a real drag: the view is entered, then dropped on.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v, &event);
    }

    // The RAW sample's voxel (x, y, z) sits centred in its grid.
    void expect_raw_sample_shown()
    {
        QtGLWidget* v = window->view();
        expect_settled_load(window, 64, 32, 32);
        const Volume& w = v->working;
        EXPECT_EQ(voxel(w, 12 + 5, 1 + 7, 6 + 3), (Rgba{5, 7, 3, coordinate_code(5, 7, 3)}));
        EXPECT_EQ(voxel(w, 0, 0, 0), (Rgba{0, 0, 0, 0}));
    }
};

TEST_F(MainWindowLoad, MenuRawLoadThroughTheFileDialogAndChooser)
{
    open_window();
    StatusLog log(window->status);
    ModalDriver driver;
    menu_load_raw(driver, raw_header);

    EXPECT_EQ(driver.dialogs.size(), 2u);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(log.messages, (std::vector<QString>{"Loading RAW Volume...", "Done", "Ready"}));
    expect_raw_sample_shown();
    QtGLWidget* v = window->view();
    EXPECT_EQ(v->working.file_name, raw_header);
    EXPECT_EQ(v->working.file_type, VOLUME_RAW);
    EXPECT_EQ(window->channel_choice, 0);
    EXPECT_EQ(window->filename_label->text(), "Filename: " + raw_header);
    EXPECT_EQ(window->resolution_label->text(), "Resolution: 64x32x32");
    EXPECT_EQ(window->datatype_label->text(), "Data Type: UCHAR");
}

TEST_F(MainWindowLoad, CommandLineLoadReachesTheSameState)
{
    open_window(raw_header);
    QtGLWidget* v = window->view();
    ASSERT_TRUE(wait_until([&] { return v->backup.has_voxels(); }));
    expect_raw_sample_shown();
    EXPECT_EQ(window->filename_label->text(), "Filename: ");   // not refreshed by this road
}

TEST_F(MainWindowLoad, SliceClickPicksTheVoxelShownInTheInfoBox)
{
    open_window(raw_header);
    QtGLWidget* v = window->view();
    ASSERT_TRUE(wait_until([&] { return v->backup.has_voxels(); }));
    std::vector<std::vector<int>> seeds;
    QObject::connect(v, &QtGLWidget::seedpoint_signal,
                     [&](int x, int y, int z, int r, int g, int b, int) { seeds.push_back({x, y, z, r, g, b}); });

    // The middle of the XY view is the middle of the 64 x 32 x 32 grid, where
    // the coded sample's data is centred (data x = grid x - 12).
    QtSliceFrame* xy = window->central->xy_frame;
    QTest::mouseClick(xy, Qt::LeftButton, Qt::NoModifier, xy->rect().center());
    ASSERT_EQ(seeds.size(), 1u);
    const Vector p = v->renderer.picked_voxel;
    EXPECT_NEAR(p.x, 32, 1);   // the middle of the grid, not of the 40-wide data
    EXPECT_NEAR(p.y, 16, 1);
    EXPECT_EQ(p.z, 16);
    EXPECT_EQ(seeds[0][0], int(p.x));
    EXPECT_EQ(seeds[0][2], 16);
    EXPECT_EQ(v->renderer.cursor_text, QString("(%1,%2,%3)").arg(int(p.x)).arg(int(p.y)).arg(int(p.z)));
    EXPECT_NEAR(v->renderer.cursor_position.x, 0, 256.0 / 64 + 0.01);
    // The info box reads the voxel the view has just picked, with its colour.
    EXPECT_TRUE(window->position_label->text().startsWith(
        QString("Position: x=%1 y=%2 z=%3").arg(int(p.x)).arg(int(p.y)).arg(int(p.z))))
        << window->position_label->text().toStdString();
    EXPECT_TRUE(window->position_label->text().endsWith(
        QString("Colour: r=%1 g=%2 b=%3").arg(seeds[0][3]).arg(seeds[0][4]).arg(seeds[0][5])));
    EXPECT_EQ(seeds[0][3], int(p.x) - 12);   // the coded sample's red is its data x
}

TEST_F(MainWindowLoad, DroppedDataFileLoadsThroughItsHeader)
{
    open_window();
    ModalDriver driver;
    menu_load_raw(driver, small_header);   // something else on screen first
    drop(dir.path() + "/vol.raw");
    QtGLWidget* v = window->view();
    ASSERT_TRUE(wait_until([&] { return v->backup.texwidth == 64; }));
    expect_raw_sample_shown();
    EXPECT_EQ(v->working.file_name, raw_header);
    EXPECT_EQ(window->resolution_label->text(), "Resolution: 64x32x32");
    EXPECT_TRUE(driver.boxes.empty());
}

// Folders of PNG and BMP slices: the last file by name is slice 0, the
// alpha is the grey value and the image sits at the grid's corner.
TEST_F(MainWindowLoad, SliceFoldersLoadInNameOrder)
{
    open_window();
    for (const char* format : {"PNG", "BMP"}) {
        SCOPED_TRACE(format);
        const QString folder = dir.path() + "/" + format;
        ASSERT_TRUE(QDir().mkpath(folder));
        const QColor colours[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(10, 20, 30)};
        for (int i = 0; i < 3; ++i) {
            QImage image(10, 8, QImage::Format_RGB32);
            image.fill(colours[i]);
            ASSERT_TRUE(image.save(QString("%1/s%2.%3").arg(folder).arg(i).arg(QString(format).toLower()), format));
        }
        StatusLog log(window->status);
        ModalDriver driver;
        menu_load_folder(driver, folder);
        EXPECT_EQ(log.messages, (std::vector<QString>{"Loading PNG Frames...", "Done", "Ready"}));
        expect_settled_load(window, 32, 32, 32);
        const Volume& w = window->view()->working;
        EXPECT_EQ(w.file_name, folder + "/");
        EXPECT_EQ(w.file_type, VOLUME_SLICES);
        EXPECT_EQ(voxel(w, 0, 0, 0), (Rgba{10, 20, 30, 18}));     // s2
        EXPECT_EQ(voxel(w, 9, 7, 1), (Rgba{0, 255, 0, 127}));     // s1
        EXPECT_EQ(voxel(w, 5, 5, 2), (Rgba{255, 0, 0, 87}));      // s0
        EXPECT_EQ(voxel(w, 10, 0, 0), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(voxel(w, 0, 0, 3), (Rgba{0, 0, 0, 0}));
    }
}

// Every failed load leaves the volumes on screen as they were, says so in
// the status bar and keeps the program running.
TEST_F(MainWindowLoad, FailedLoadsLeaveThePreviousVolume)
{
    open_window();
    ModalDriver driver;
    menu_load_raw(driver, raw_header);
    QtGLWidget* v = window->view();
    const Volume shown = v->working;
    ASSERT_TRUE(shown.has_voxels());

    const QString no_resolution = dir.path() + "/nores.dat";
    ASSERT_TRUE(write_file(no_resolution.toStdString(), std::string("Resolution: 40 30\nChannels: 4\n")));
    ASSERT_TRUE(write_file((dir.path() + "/nores.raw").toStdString(), std::string(40 * 30 * 4, 'x')));
    const QString no_data = dir.path() + "/nodata.dat";
    ASSERT_TRUE(write_file(no_data.toStdString(), raw_header_text(4, 4, 4, 1)));
    const QString empty_folder = dir.path() + "/empty";
    const QString bad_folder = dir.path() + "/bad";
    ASSERT_TRUE(QDir().mkpath(empty_folder));
    ASSERT_TRUE(QDir().mkpath(bad_folder));
    ASSERT_TRUE(write_file((bad_folder + "/a.png").toStdString(), std::string("not a png")));
    ASSERT_TRUE(write_file((dir.path() + "/notes.txt").toStdString(), std::string("x")));

    struct Case {
        const char* what;
        std::function<void()> act;
        QString status;   // last status message; empty: none given
        QString box;      // warning box; empty: none
    } cases[] = {
        {"header without a complete resolution", [&] { menu_load_raw(driver, no_resolution); },
         "Error Loading, Error with Data!", ""},
        {"header without its data file", [&] { menu_load_raw(driver, no_data); },
         "Error Loading, Error with Data!", "WARNING: No volume loaded. \n"},
        {"folder without images", [&] { menu_load_folder(driver, empty_folder); },
         "Error Loading, Error with Data!", "WARNING: No files found in directory. \n"},
        {"folder whose first image is unreadable", [&] { menu_load_folder(driver, bad_folder); },
         "Error Loading, Error with Data!", "WARNING: Could not open a file. \n"},
        {"channel chooser closed",
         [&] {
             driver.then(ModalDriver::choose_file(small_header));
             driver.then(ModalDriver::cancel());
             item(window->import_menu, "&RAW Volume")->trigger();
         },
         "Error Loading, Error with Data!", ""},
        {"file dialog cancelled",
         [&] {
             driver.then(ModalDriver::cancel());
             item(window->import_menu, "&RAW Volume")->trigger();
         },
         "Error Loading, No Filename!", ""},
        {"directory dialog cancelled",
         [&] {
             driver.then(ModalDriver::cancel());
             item(window->import_menu, "&PNG Images")->trigger();
         },
         "Error Loading, No Filename!", ""},
        {"dropped text file", [&] { drop(dir.path() + "/notes.txt"); }, "", ""},
        {"dropped header without data", [&] { drop(no_data); }, "", ""},
        {"command-line name that does not exist",
         [&] {
             v->working.file_name = dir.path() + "/missing.dat";
             emit v->arc_mode_signal();
         },
         "Error Loading, Error with Data!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusLog log(window->status);
        driver.boxes.clear();
        c.act();
        QTest::qWait(50);   // drops arrive through the event loop
        EXPECT_TRUE(driver.steps.empty());
        if (c.status.isEmpty())
            EXPECT_TRUE(log.messages.empty()) << log.messages.back().toStdString();
        else
            EXPECT_EQ(log.messages.empty() ? QString() : log.messages.back(), c.status);
        if (c.box.isEmpty())
            EXPECT_TRUE(driver.boxes.empty());
        else
            EXPECT_EQ(driver.boxes, (std::vector<QString>{c.box}));
        EXPECT_TRUE(same_voxels(v->working, shown));
        EXPECT_TRUE(same_voxels(v->loaded, shown));
        EXPECT_TRUE(same_voxels(v->backup, shown));
        EXPECT_EQ(window->channel_choice, 0);
        EXPECT_TRUE(window->isVisible());
    }
    // And a good load still works afterwards.
    menu_load_raw(driver, small_header);
    expect_settled_load(window, 32, 32, 32);
}

} // namespace
