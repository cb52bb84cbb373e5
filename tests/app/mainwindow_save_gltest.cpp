// The saving commands of the main window: RAW volumes, OBJ surfaces, PNG
// snapshots and the movie chooser, driven through their slots with the
// dialogs answered as a person would.
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <set>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "MainWindowDriver.h"
#include "SyntheticVolumes.h"

namespace {

QByteArray head(const QString& name, int n)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

const std::vector<QString> saved = {"Done", "Ready"};

// The grid and its bytes (a RAW file stores the grid, so the data sizes of
// a reloaded volume are the grid's).
bool same_grid_bytes(const Volume& a, const Volume& b)
{
    return a.texwidth == b.texwidth && a.texheight == b.texheight && a.texdepth == b.texdepth && a.has_voxels()
           && b.has_voxels() && std::memcmp(a.voxels, b.voxels, a.byte_count()) == 0;
}

class MainWindowSave : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QtMainWindow* window = nullptr;
    QtGLWidget* v = nullptr;
    ModalDriver driver;

    // A 40 x 20 x 50 full-colour volume: grid 64 x 32 x 64.
    void SetUp() override
    {
        const QString header = dir.path() + "/vol.dat";
        ASSERT_TRUE(write_raw_pair(header.toStdString(), 40, 20, 50, 4,
                                   make_synthetic_data(SyntheticKind::SphereShells, 40, 20, 50, 4)));
        window = new QtMainWindow();
        window->view()->startup_file = 1;
        window->view()->working.file_name = header;
        window->view()->working.file_type = VOLUME_RAW;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        v = window->view();
        ASSERT_TRUE(wait_until([&] { return v->backup.has_voxels(); }));
    }
    void TearDown() override { delete window; }

    // The messages of one save, without the one that names it.
    std::vector<QString> outcome(const StatusLog& log, const QString& saving)
    {
        std::vector<QString> m = log.messages;
        EXPECT_FALSE(m.empty());
        if (!m.empty()) {
            EXPECT_EQ(m.front(), saving);
            m.erase(m.begin());
        }
        return m;
    }
};

} // namespace

TEST_F(MainWindowSave, RawSaveReloadsByteForByteAndMovesTheReloadPointOnlyWhenWritten)
{
    // An edit that only the working volume holds.
    v->working.voxels[100] ^= 0x5A;
    const Volume edited = v->working;
    {
        StatusLog log(window->status);
        driver.then(ModalDriver::choose_file(dir.path() + "/copy.dat"));
        window->saveraw_event();
        EXPECT_EQ(outcome(log, "Saving RAW Volume..."), saved);
    }
    EXPECT_TRUE(same_voxels(v->loaded, edited));

    // Loaded back through the menu: the same bytes.
    v->working.voxels[100] ^= 0xFF;
    driver.then(ModalDriver::choose_file(dir.path() + "/copy.dat"));
    driver.then(ModalDriver::press("RGBA"));
    window->openraw_event();
    EXPECT_TRUE(same_grid_bytes(v->working, edited));

    // Nothing written (the dialog cancelled, a folder that does not exist):
    // "Error Saving", and a reload still returns to the last written volume.
    v->working.voxels[7] ^= 0x11;
    const Volume reload_point = v->loaded;
    const Volume shown = v->working;
    ASSERT_FALSE(same_voxels(reload_point, shown));
    for (const ModalDriver::Step& answer :
         {ModalDriver::cancel(), ModalDriver::choose_file(dir.path() + "/missing/sub/x.dat")}) {
        StatusLog log(window->status);
        driver.then(answer);
        window->saveraw_event();
        EXPECT_EQ(outcome(log, "Saving RAW Volume..."), std::vector<QString>{"Error Saving"});
        EXPECT_TRUE(same_voxels(v->loaded, reload_point));
        EXPECT_TRUE(same_voxels(v->working, shown));
    }
}

// A full disk, reproduced by a file-size limit that holds only while the
// file is written: the snapshot and the RAW pair report "Error Saving",
// never "Done"; the files of those names keep their old bytes, no
// temporary is left beside them, and the reload point stays where it was.
TEST_F(MainWindowSave, SavesOnAFullDiskKeepTheOldFilesAndTheReloadPoint)
{
    const QString shot = dir.path() + "/shot.png";
    const QString pair = dir.path() + "/pair.dat";
    ASSERT_TRUE(write_raw_pair(pair.toStdString(), 8, 8, 8, 1, std::vector<unsigned char>(512, 9)));
    QImage old_picture(32, 16, QImage::Format_RGB32);
    old_picture.fill(Qt::darkCyan);
    ASSERT_TRUE(old_picture.save(shot, "PNG"));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray old_shot = read_file_bytes(shot);
    const QByteArray old_header = read_file_bytes(pair);
    const QByteArray old_data = read_file_bytes(dir.path() + "/pair.raw");

    v->working.voxels[100] ^= 0x5A;
    const Volume reload_point = v->loaded;
    const Volume shown = v->working;
    ASSERT_FALSE(same_voxels(reload_point, shown));

    const struct {
        const char* name;
        QString file;
        const char* saving;
        std::function<void()> save;
    } cases[] = {
        {"PNG snapshot", shot, "Saving PNG image...",
         [&] {
             driver.then(ModalDriver::press("RENDERING"));
             window->saveImage_event();
         }},
        {"RAW volume", pair, "Saving RAW Volume...", [&] { window->saveraw_event(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusLog log(window->status);
        // The limit starts once the file dialog has gone (it keeps its own
        // settings) and ends with the command.
        std::optional<FileSizeLimit> limit;
        const QMetaObject::Connection start = QObject::connect(
            window->status, &QStatusBar::messageChanged, window->status, [&](const QString& m) {
                if (m == c.saving && !limit)
                    limit.emplace(150);
            });
        driver.then([&c](QWidget* w) {
            // The name is taken as a person confirms "replace it?" with Yes.
            if (auto* d = qobject_cast<QFileDialog*>(w))
                d->setOption(QFileDialog::DontConfirmOverwrite);
            ModalDriver::choose_file(c.file)(w);
        });
        c.save();
        QObject::disconnect(start);
        ASSERT_TRUE(limit && limit->ok());
        limit.reset();

        EXPECT_EQ(outcome(log, c.saving), std::vector<QString>{"Error Saving"});
        for (const auto& [file, bytes] : {std::pair{shot, old_shot}, std::pair{pair, old_header},
                                           std::pair{dir.path() + "/pair.raw", old_data}})
            EXPECT_TRUE(read_file_bytes(file) == bytes) << file.toStdString() << " changed";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
        EXPECT_TRUE(same_voxels(v->loaded, reload_point));
        EXPECT_TRUE(same_voxels(v->working, shown));
    }
}

TEST_F(MainWindowSave, ObjWithoutASurfaceWritesNothing)
{
    StatusLog log(window->status);
    driver.then(ModalDriver::choose_file(dir.path() + "/surface.obj"));
    window->saveobj_event();
    EXPECT_EQ(outcome(log, "Saving OBJ Surface..."), std::vector<QString>{"Error Saving"});
    EXPECT_FALSE(QFile::exists(dir.path() + "/surface.obj"));

    // With a surface it is written.
    Mesh m;
    m.build({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)}, {}, {}, {}, {{0, 1, 2}});
    v->renderer.meshes.push_back(m);
    StatusLog written(window->status);
    driver.then(ModalDriver::choose_file(dir.path() + "/surface.obj"));
    window->saveobj_event();
    EXPECT_EQ(outcome(written, "Saving OBJ Surface..."), saved);
    EXPECT_TRUE(QFile::exists(dir.path() + "/surface.obj"));
}

TEST_F(MainWindowSave, PngSnapshotsNamesSizesAndTheKeptChoice)
{
    // No picture chosen yet: the chooser closed without a button.
    {
        StatusLog log(window->status);
        driver.then(ModalDriver::choose_file(dir.path() + "/none"));
        driver.then(ModalDriver::cancel());
        window->saveImage_event();
        EXPECT_EQ(outcome(log, "Saving PNG image..."), std::vector<QString>{"Error Saving"});
        EXPECT_FALSE(QFile::exists(dir.path() + "/none.png"));
    }

    const struct {
        QString name, button, file;
        QSize size;
    } cases[] = {
        {"xz", "XZ", "xz.png", QSize(64, 64)},                          // W x D
        {"xy.bmp", "XY", "xy.bmp", QSize(64, 32)},                      // W x H, PNG whatever the name
        {"yz.png", "YZ", "yz.png", window->central->yz_pixmap.size()},
        {"render", "RENDERING", "render.png", v->size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        StatusLog log(window->status);
        driver.then(ModalDriver::choose_file(dir.path() + "/" + c.name));
        driver.then(ModalDriver::press(c.button));
        window->saveImage_event();
        EXPECT_EQ(outcome(log, "Saving PNG image..."), saved);
        const QString file = dir.path() + "/" + c.file;
        EXPECT_EQ(head(file, 4), QByteArray("\x89PNG"));
        const QImage img(file, "PNG");
        EXPECT_EQ(img.size(), c.size);
        if (c.button == "RENDERING") {
            // The 3D view's frame is not blank.
            std::set<QRgb> colours;
            for (int y = 0; y < img.height(); y += 3)
                for (int x = 0; x < img.width(); x += 3)
                    colours.insert(img.pixel(x, y));
            EXPECT_GT(colours.size(), 8u);
        }
    }

    // The chooser closed without a button keeps the last choice.
    driver.then(ModalDriver::choose_file(dir.path() + "/again"));
    driver.then(ModalDriver::cancel());
    window->saveImage_event();
    EXPECT_EQ(QImage(dir.path() + "/again.png").size(), v->size());
}

TEST_F(MainWindowSave, MovieChooserRecordsTheTurnAboutY)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QStringList buttons;
    driver.then([&buttons](QWidget* w) {
        EXPECT_EQ(w->objectName(), "Create Movie");
        EXPECT_NE(w->findChild<QLayout*>("movie_layout"), nullptr);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            buttons << b->text();
        static_cast<QDialog*>(w)->reject();
    });
    window->saveMovie_event();
    const QString deg(QChar(0xB0));
    EXPECT_EQ(buttons, (QStringList{"360" + deg + " Y Axis", "720" + deg + " Y Axis",
                                    "360" + deg + " Y Axis + 360" + deg + " X Axis", "360" + deg + " YX Axis",
                                    "Y Clip + X Clip", "Y Sections + X Sections + Z Sections",
                                    "360 Y Axis + 360 XY Axis Domains + 360 XY Axis",
                                    "360 Y Axis + 360 XY Axis Domains + 360 Y Axis"}));
    // Closed without a button: no frame.
    EXPECT_FALSE(QDir("Movie").exists());

    driver.then(ModalDriver::press("360" + deg + " Y Axis"));
    window->saveMovie_event();
    EXPECT_EQ(window->movie_chooser, nullptr);
    EXPECT_EQ(QDir("Movie").entryList(QDir::Files).size(), 181);
    EXPECT_EQ(QImage("Movie/image100180.bmp").size(), v->size());
    QDir::setCurrent(previous);
}
