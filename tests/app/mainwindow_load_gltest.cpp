#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QProgressDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "PixelChecks.h"
#include "QtSliceFrame.h"
#include "SyntheticVolumes.h"
#include "VoxelRgba.h"
#include "WorkProgress.h"

namespace {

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
        ASSERT_TRUE(open_main_window(window, startup));
    }

    // File > Import... > RAW Volume, answered with `name` and the "RGBA" button.
    void menu_load_raw(ModalDriver& driver, const QString& name, const QString& button = "RGBA")
    {
        driver.then(ModalDriver::choose_file(name));
        driver.then(ModalDriver::press(button));
        menu_item(window->import_menu, "&RAW Volume")->trigger();
    }
    void menu_load_folder(ModalDriver& driver, const QString& folder)
    {
        driver.then(ModalDriver::choose_file(folder));
        driver.then(ModalDriver::press("RGBA"));
        menu_item(window->import_menu, "&PNG Images")->trigger();
    }

    void drop(const QString& file) { ASSERT_TRUE(drop_on_view(window->view(), file)) << file.toStdString(); }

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

// The whole load, reading and building the 2D stacks, runs under one
// "Please Wait" dialog (shown at once here: its delay set to 0), and the
// chooser is closed before the file is read.
TEST_F(MainWindowLoad, OneProgressDialogOverTheWholeLoadAfterTheChooserClosed)
{
    const ProgressBoxDelay at_once(0);
    open_window();
    window->render0_event();
    ModalDriver driver;
    driver.then(ModalDriver::choose_file(raw_header));
    driver.then(ModalDriver::press("RGBA"));
    // When the file is about to be read, the chooser is closed and gone.
    bool chooser_gone = false;
    QObject::connect(window, &QtMainWindow::load_begins_signal, window, [&] {
        chooser_gone = window->channel_chooser == nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Load Channels" && w->isVisible())
                chooser_gone = false;
    });
    // What the modal dialog shows whenever the load lets events through.
    std::vector<QString> labels;
    std::vector<QProgressDialog*> dialogs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* p = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!p || !p->isVisible())
            return;
        EXPECT_EQ(p->objectName(), "progress");
        EXPECT_EQ(p->windowTitle(), "Please Wait");
        if (dialogs.empty() || dialogs.back() != p)
            dialogs.push_back(p);
        if (labels.empty() || labels.back() != p->labelText())
            labels.push_back(p->labelText());
    });
    watch.start(0);
    menu_item(window->import_menu, "&RAW Volume")->trigger();
    watch.stop();

    EXPECT_TRUE(chooser_gone);
    EXPECT_EQ(dialogs.size(), 1u);
    for (const char* label : {"Loading RAW Volume...", "Creating 2D Texture maps...", "Loading XY 2D Texture maps...",
                              "Loading XZ 2D Texture maps...", "Loading YZ 2D Texture maps..."})
        EXPECT_NE(std::find(labels.begin(), labels.end(), QString(label)), labels.end()) << label;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    expect_raw_sample_shown();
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

// Every failed load leaves the volumes on screen as they were, says so and
// why in the status bar and keeps the program running. A warning box stands
// alone: no progress dialog is there, shown or waiting to show, while it is
// up (one box is held past the 4 s after which a progress dialog shows
// itself), and a click on its Ok closes it.
TEST_F(MainWindowLoad, FailedLoadsSayWhyAndLeaveThePreviousVolume)
{
    open_window();
    ModalDriver driver;
    driver.click_ok = true;
    menu_load_raw(driver, raw_header);
    QtGLWidget* v = window->view();
    const Volume shown = v->working;
    ASSERT_TRUE(shown.has_voxels());

    const QString no_resolution = dir.path() + "/nores.dat";
    ASSERT_TRUE(write_file(no_resolution.toStdString(), std::string("Resolution: 40 30\nChannels: 4\n")));
    ASSERT_TRUE(write_file((dir.path() + "/nores.raw").toStdString(), std::string(40 * 30 * 4, 'x')));
    const QString no_data = dir.path() + "/nodata.dat";
    ASSERT_TRUE(write_file(no_data.toStdString(), raw_header_text(4, 4, 4, 1)));
    const QString truncated = dir.path() + "/short.dat";
    ASSERT_TRUE(write_file(truncated.toStdString(), raw_header_text(10, 10, 10, 1)));
    ASSERT_TRUE(write_file((dir.path() + "/short.raw").toStdString(), std::string(999, 'x')));
    const QString empty_folder = dir.path() + "/empty";
    const QString no_images = dir.path() + "/noimages";
    const QString bad_folder = dir.path() + "/bad";
    for (const QString& f : {empty_folder, no_images, bad_folder})
        ASSERT_TRUE(QDir().mkpath(f));
    ASSERT_TRUE(write_file((no_images + "/readme.txt").toStdString(), std::string("x")));
    ASSERT_TRUE(write_file((bad_folder + "/a.png").toStdString(), std::string("not a png")));
    ASSERT_TRUE(write_file((dir.path() + "/notes.txt").toStdString(), std::string("x")));
    ASSERT_TRUE(write_file((dir.path() + "/junk.wlz").toStdString(), std::string("not a Woolz object")));

    const QString error = "Error Loading, Error with Data!";
    struct Case {
        const char* what;
        std::function<void()> act;
        QString status;   // last status message; empty: none given
        QString box;      // warning box; empty: none
        int hold_ms = 0;
    } cases[] = {
        {"header without a complete resolution", [&] { menu_load_raw(driver, no_resolution); },
         error + " nores.dat has no \"Resolution:\" line of three non-zero sizes", ""},
        {"header without its data file", [&] { menu_load_raw(driver, no_data); },
         error + " nodata.raw does not exist", "WARNING: No volume loaded. \nnodata.raw does not exist", 4500},
        {"truncated data file", [&] { menu_load_raw(driver, truncated); },
         error + " short.raw holds 999 bytes; the header needs 1000", ""},
        {"empty folder", [&] { menu_load_folder(driver, empty_folder); },
         error + " the folder empty holds no .png or .bmp files",
         "WARNING: No files found in directory. \nthe folder empty holds no .png or .bmp files"},
        {"folder without images", [&] { menu_load_folder(driver, no_images); },
         error + " the folder noimages holds no .png or .bmp files",
         "WARNING: No files found in directory. \nthe folder noimages holds no .png or .bmp files"},
        {"folder whose first image is corrupt", [&] { menu_load_folder(driver, bad_folder); },
         error + " a.png cannot be read as PNG", "WARNING: Could not open a file. \na.png cannot be read as PNG"},
        {"green over a volume of another grid", [&] { menu_load_raw(driver, small_header, "G"); },
         error + " a 32x32x32 grid cannot be laid over the 64x32x32 volume", ""},
        {"channel chooser closed",
         [&] {
             driver.then(ModalDriver::choose_file(small_header));
             driver.then(ModalDriver::cancel());
             menu_item(window->import_menu, "&RAW Volume")->trigger();
         },
         error, ""},
        {"file dialog cancelled",
         [&] {
             driver.then(ModalDriver::cancel());
             menu_item(window->import_menu, "&RAW Volume")->trigger();
         },
         "Error Loading, No Filename!", ""},
        {"directory dialog cancelled",
         [&] {
             driver.then(ModalDriver::cancel());
             menu_item(window->import_menu, "&PNG Images")->trigger();
         },
         "Error Loading, No Filename!", ""},
        {"dropped text file", [&] { drop(dir.path() + "/notes.txt"); },
         "Dropped file ignored: notes.txt is not a RAW or Woolz volume", ""},
        {"dropped header without data", [&] { drop(no_data); }, "Dropped file ignored: nodata.raw does not exist", ""},
        {"dropped truncated data file", [&] { drop(dir.path() + "/short.raw"); },
         error + " short.raw holds 999 bytes; the header needs 1000", ""},
        {"dropped file that is no Woolz volume", [&] { drop(dir.path() + "/junk.wlz"); },
         error + " junk.wlz holds no Woolz 3D grey-value volume", ""},
        {"command-line name that does not exist",
         [&] {
             v->working.file_name = dir.path() + "/missing.dat";
             emit v->arc_mode_signal();
         },
         error + " missing.dat does not exist", "WARNING: No volume loaded. \nmissing.dat does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusLog log(window->status);
        driver.boxes.clear();
        driver.progress_with_box = driver.ok_ignored = 0;
        driver.hold_box_ms = c.hold_ms;
        c.act();
        // A box opened from the event loop is answered there.
        ASSERT_TRUE(wait_until([&] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_TRUE(driver.steps.empty());
        if (c.status.isEmpty())
            EXPECT_TRUE(log.messages.empty()) << log.messages.back().toStdString();
        else
            EXPECT_EQ(log.messages.empty() ? QString() : log.messages.back(), c.status);
        if (c.box.isEmpty())
            EXPECT_TRUE(driver.boxes.empty());
        else
            EXPECT_EQ(driver.boxes, (std::vector<QString>{c.box}));
        EXPECT_EQ(driver.progress_with_box, 0);
        EXPECT_EQ(driver.ok_ignored, 0);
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

// A volume named on the command line that cannot be loaded opens the window
// with the menu loads' warning box and the status line, both saying why.
TEST_F(MainWindowLoad, FailedCommandLineLoadsSayWhyInTheWindow)
{
    const QString d = dir.path() + "/";
    ASSERT_TRUE(write_file((d + "empty.dat").toStdString(), std::string()));
    ASSERT_TRUE(write_file((d + "garbage.dat").toStdString(), std::string("\x01\x02garbage\nmore\n")));
    ASSERT_TRUE(write_file((d + "mismatch.dat").toStdString(), raw_header_text(20, 20, 20, 1)));
    ASSERT_TRUE(write_file((d + "mismatch.raw").toStdString(), std::string(10 * 10 * 10, 'x')));
    ASSERT_TRUE(write_file((d + "short.dat").toStdString(), raw_header_text(10, 10, 10, 4)));
    ASSERT_TRUE(write_file((d + "short.raw").toStdString(), std::string(4000 - 1, 'x')));
    ASSERT_TRUE(write_file((d + "nodata.dat").toStdString(), raw_header_text(4, 4, 4, 1)));
    ASSERT_TRUE(QDir().mkpath(d + "folder"));

    const struct Case {
        QString name;     // given on the command line
        QString reason;
    } cases[] = {
        {d + "missing.dat", "missing.dat does not exist"},
        {d + "empty.dat", "empty.dat is empty"},
        {d + "garbage.dat", "garbage.dat has no \"Resolution:\" line of three non-zero sizes"},
        {d + "mismatch.dat", "mismatch.raw holds 1000 bytes; the header needs 8000"},
        {d + "short.dat", "short.raw holds 3999 bytes; the header needs 4000"},
        {d + "nodata.dat", "nodata.raw does not exist"},
        {d + "vol.raw", "vol.raw is a data file, not a .dat header"},
        {d + "folder", "folder is a folder, not a .dat header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ModalDriver driver;
        driver.click_ok = true;
        delete window;
        window = new QtMainWindow();
        StatusLog log(window->status);
        window->view()->startup_file = 1;
        window->view()->working.file_name = c.name;
        window->view()->working.file_type = VOLUME_RAW;
        window->show();
        ASSERT_TRUE(wait_until([&] { return !log.messages.empty() && log.messages.back().startsWith("Error"); }));
        EXPECT_EQ(driver.boxes, (std::vector<QString>{"WARNING: No volume loaded. \n" + c.reason}));
        EXPECT_EQ(log.messages.back(), "Error Loading, Error with Data! " + c.reason);
        EXPECT_EQ(driver.progress_with_box, 0);
        EXPECT_EQ(driver.ok_ignored, 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(window->view()->working.has_voxels());
        EXPECT_TRUE(window->isVisible());
    }
}

} // namespace

// When memory runs out for the copies kept for Reload and Undo, the volume
// still loads and shows, and the window says which of the two commands is
// not available; those then do nothing, the other still works.
TEST_F(MainWindowLoad, CopiesThatMemoryDoesNotAllowAreReported)
{
    const QString both = "Undo and Reload are not available for this volume: there is not enough memory for "
                         "their copies.";
    const QString undo = "Undo is not available for this volume: there is not enough memory for its copy.";
    const struct Case {
        const char* road;
        bool command_line;
        bool loaded_fails;   // else only the backup's copy fails
        QString message;
    } cases[] = {
        {"menu, the loaded copy", false, true, both},
        {"menu, the backup", false, false, undo},
        {"command line, the loaded copy", true, true, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        ModalDriver driver;
        delete window;
        window = new QtMainWindow();
        QtGLWidget* v = window->view();
        window->copy_volume = [&](Volume& to, const Volume& from) {
            to = from;
            if (&to == (c.loaded_fails ? &v->loaded : &v->backup))
                to.release();   // as a copy whose block could not be had
        };
        StatusLog log(window->status);
        if (c.command_line) {
            v->startup_file = 1;
            v->working.file_name = raw_header;
            v->working.file_type = VOLUME_RAW;
        }
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (!c.command_line)
            menu_load_raw(driver, raw_header);
        ASSERT_TRUE(wait_until([&] { return !driver.boxes.empty(); }));
        EXPECT_EQ(driver.boxes, (std::vector<QString>{"WARNING: " + c.message}));
        ASSERT_FALSE(log.messages.empty());
        EXPECT_EQ(log.messages.back(), c.message);
        ASSERT_EQ(v->working.texwidth, 64);
        EXPECT_EQ(v->loaded.has_voxels(), !c.loaded_fails);
        EXPECT_FALSE(v->backup.has_voxels());   // Undo has nothing to go back to
        const Volume shown = v->working;

        v->threshold_slot(100, 200);   // an edit, backed up by a copy that works
        const Volume edited = v->working;
        v->reload_slot();
        EXPECT_TRUE(same_voxels(v->working, c.loaded_fails ? edited : shown));
        if (!c.loaded_fails) {
            v->threshold_slot(100, 200);
            v->undo_slot();
            EXPECT_TRUE(same_voxels(v->working, shown));
        }
    }
}

// A later slice file that cannot be read leaves its slice empty, and the
// load goes on; once it is over (its progress box, shown at once here, gone)
// the status bar and one warning box name the file, its slice and the
// count, together with anything else the load had to say.
TEST_F(MainWindowLoad, UnreadableLaterSliceIsNamedOnceTheLoadIsOver)
{
    const ProgressBoxDelay at_once(0);
    const QString folder = dir.path() + "/slices";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 5; ++i) {
        QImage image(10, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(QString("%1/s%2.png").arg(folder).arg(i), "PNG"));
    }
    ASSERT_TRUE(write_file((folder + "/s1.png").toStdString(), std::string("not a png")));   // slice 3
    const QString unread = "s1.png (slice 3) could not be read and is left empty.";
    const QString undo = "Undo is not available for this volume: there is not enough memory for its copy.";

    const struct Case {
        const char* what;
        bool backup_fails;
        QString status;
        QString box;
    } cases[] = {
        {"the slice alone", false, unread, "WARNING: " + unread},
        {"and the copy for Undo", true, unread + " " + undo, "WARNING: " + unread + "\n\n" + undo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete window;
        window = nullptr;
        open_window();
        QtGLWidget* v = window->view();
        window->copy_volume = [v, fails = c.backup_fails](Volume& to, const Volume& from) {
            to = from;
            if (fails && &to == &v->backup)
                to.release();   // as a copy whose block could not be had
        };
        StatusLog log(window->status);
        ModalDriver driver;
        menu_load_folder(driver, folder);
        ASSERT_TRUE(wait_until([&] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(driver.boxes, (std::vector<QString>{c.box}));
        EXPECT_EQ(driver.progress_with_box, 0);
        ASSERT_FALSE(log.messages.empty());
        EXPECT_EQ(log.messages.back(), c.status);

        const Volume& w = v->working;
        EXPECT_EQ(w.depth, 5);
        EXPECT_EQ(voxel(w, 0, 0, 2), (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(voxel(w, 0, 0, 3), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(voxel(w, 0, 0, 4), (Rgba{255, 255, 255, 255}));
    }

    // A load that reads everything says nothing of the folder before it.
    window->copy_volume = [](Volume& to, const Volume& from) { to = from; };
    StatusLog log(window->status);
    ModalDriver driver;
    menu_load_raw(driver, small_header);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(log.messages.back(), "Ready");
}
