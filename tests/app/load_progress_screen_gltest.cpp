// A long load's "Please Wait" box as the screen shows it, watched from a
// thread of the test's own while the load holds the program: the box never
// stands over the new volume's picture, it says what runs (with "Cancel"
// offered only where it works), and it is gone once the load returns.

#include <cstdio>
#include <memory>
#include <vector>

#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "ScreenWatch.h"
#include "SyntheticVolumes.h"
#include "WorkProgress.h"

namespace {

const QString kBoxTitle = "Please Wait";
constexpr int kStep = 8;   // every 8th pixel of the window is compared

// What the watch saw of one load, in milliseconds from the watch's start
// (-1: never).
struct Timeline {
    qint64 box_shown = -1, picture = -1, box_gone = -1;
    bool box_over_picture = false;   // a box mapped at or after the first new frame
};

bool box_mapped(const ScreenWatch::Sample& s)
{
    for (const ScreenWatch::Window& w : s.above)
        if (w.title == kBoxTitle)
            return true;
    return false;
}

// A sample shows the new volume when, of the central window's grabbed
// pixels that the load changes (`before` to `after`) and that no other
// window covers, more than a few read as they do after the load. Pixels
// that read the same in the first sample are left out: the watch may start
// before the window is mapped or painted, when the screen shows what lies
// under it.
Timeline judge(const std::vector<ScreenWatch::Sample>& samples, const ScreenWatch::Sample& before,
               const ScreenWatch::Sample& after, QRect area, QRect central)
{
    const int columns = (area.width() + kStep - 1) / kStep;
    const auto at = [&](int i) { return area.topLeft() + QPoint(i % columns, i / columns) * kStep; };
    std::vector<int> changed;
    if (samples.empty() || samples.front().pixels.size() != after.pixels.size())
        return {};
    const ScreenWatch::Sample& first = samples.front();
    for (int i = 0; i < int(after.pixels.size()); ++i) {
        const std::uint32_t now = after.pixels[std::size_t(i)];
        if (central.contains(at(i)) && before.pixels[std::size_t(i)] != now && first.pixels[std::size_t(i)] != now)
            changed.push_back(i);
    }
    EXPECT_GT(changed.size(), 100u) << "the load must change the picture";
    Timeline t;
    for (const ScreenWatch::Sample& s : samples) {
        if (s.pixels.size() != after.pixels.size())
            continue;
        const bool box = box_mapped(s);
        if (box && t.box_shown < 0)
            t.box_shown = s.ms;
        if (!box && t.box_shown >= 0 && t.box_gone < 0)
            t.box_gone = s.ms;
        if (box)
            t.box_gone = -1;
        std::size_t visible = 0, seen_new = 0;
        for (int i : changed) {
            bool covered = false;
            for (const ScreenWatch::Window& w : s.above)
                covered = covered || w.rect.contains(at(i));
            if (covered)
                continue;
            ++visible;
            seen_new += s.pixels[std::size_t(i)] == after.pixels[std::size_t(i)];
        }
        if (t.picture < 0 && visible > 0 && seen_new > std::max<std::size_t>(4, visible / 200))
            t.picture = s.ms;
        if (t.picture >= 0 && box)
            t.box_over_picture = true;
    }
    return t;
}

// The labels the box shows while the load lets events through, each with
// whether its "Cancel" could be pressed.
class BoxLabels {
public:
    std::vector<std::pair<QString, bool>> seen;
    BoxLabels()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            auto* cancel = box->findChild<QPushButton*>();
            const std::pair<QString, bool> now{box->labelText(), cancel && cancel->isEnabled()};
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
        });
        timer_.start(0);
    }
    bool has(const QString& label, bool cancellable) const
    {
        return std::find(seen.begin(), seen.end(), std::make_pair(label, cancellable)) != seen.end();
    }

private:
    QTimer timer_;
};

// The stages a load of a RAW volume in the 3D texture mode goes through,
// and whether each could be cancelled. The copies for Undo and Reload are
// made while the textures are built: their own stage shows only when they
// outlast the textures.
void expect_stages(const BoxLabels& labels)
{
    EXPECT_TRUE(labels.has("Loading RAW Volume...", true));
    EXPECT_TRUE(labels.has("Loading 3D Texture map...", false));
    EXPECT_FALSE(labels.has("Loading 3D Texture map...", true));
    EXPECT_FALSE(labels.has("Keeping copies for Undo and Reload...", true));
}

class LoadBoxOnScreen : public ::testing::Test {
protected:
    static std::unique_ptr<QTemporaryDir> dir;
    static QString header;   // 512 x 512 x 256 bytes, one channel

    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        header = dir->path() + "/big.dat";
        ASSERT_TRUE(write_raw_pair(header.toStdString(), 512, 512, 256, 1,
                                   make_synthetic_data(SyntheticKind::SphereShells, 512, 512, 256, 1)));
    }
    static void TearDownTestSuite() { dir.reset(); }

    QtMainWindow* window = nullptr;
    void TearDown() override { delete window; }

    QRect area() const { return window->geometry(); }
    QRect central() const { return QRect(window->central->mapToGlobal(QPoint(0, 0)), window->central->size()); }

    // The window's picture once nothing changes any more.
    ScreenWatch::Sample settled()
    {
        ScreenWatch::Sample last, now;
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(200);
            now = ScreenWatch::grab(area(), window->winId(), kStep);
            if (!now.pixels.empty() && now.pixels == last.pixels)
                break;
            last = now;
        }
        return now;
    }

    // Once the load has returned: nothing of its box is left, and what the
    // watch saw is judged against the settled picture; the window goes.
    void judge_load(const char* road, ScreenWatch& watch, const BoxLabels& labels,
                    const ScreenWatch::Sample& before, int delay)
    {
        expect_no_box_left();
        const ScreenWatch::Sample after = settled();
        watch.stop();
        expect_timeline(road, watch, before, after, delay == 0);
        if (delay == 0) {
            expect_stages(labels);
        }
        delete window;
        window = nullptr;
    }

    // After the load has returned: no progress dialog is left, none on screen.
    void expect_no_box_left()
    {
        EXPECT_TRUE(progress_dialogs().empty());
        QTest::qWait(100);
        EXPECT_FALSE(box_mapped(ScreenWatch::grab(area(), 0, kStep)));
    }

    // When the load began, on the watch's clock.
    qint64 load_start = -1;
    void time_load_start(const ScreenWatch& watch)
    {
        load_start = -1;
        QObject::connect(window, &QtMainWindow::load_begins_signal, window,
                         [this, &watch] { load_start = watch.elapsed(); });
    }

    void expect_timeline(const char* road, const ScreenWatch& watch, const ScreenWatch::Sample& before,
                         const ScreenWatch::Sample& after, bool box_expected)
    {
        const Timeline t = judge(watch.samples(), before, after, area(), central());
        std::printf("%s (box after %d ms): load start %lld ms, box shown %lld ms, picture %lld ms, box gone %lld ms "
                    "(%zu samples)\n",
                    road, WorkProgress::show_after_ms, (long long)load_start, (long long)t.box_shown,
                    (long long)t.picture, (long long)t.box_gone, watch.samples().size());
        std::fflush(stdout);
        EXPECT_GE(t.picture, 0) << "the new volume never showed";
        EXPECT_FALSE(t.box_over_picture) << "a progress box stood over the new volume's picture";
        if (box_expected) {
            EXPECT_GE(t.box_shown, 0) << "no box was seen: the check above proved nothing";
        }
    }
};

std::unique_ptr<QTemporaryDir> LoadBoxOnScreen::dir;
QString LoadBoxOnScreen::header;

TEST_F(LoadBoxOnScreen, CommandLineLoad)
{
    // The box shows at once (so that it is surely up while every stage
    // runs), then after the program's own delay.
    for (const int delay : {0, WorkProgress::show_after_ms}) {
        SCOPED_TRACE(delay);
        const ProgressBoxDelay set(delay);
        // The empty window, as it shows before the load.
        ASSERT_TRUE(open_main_window(window));
        const ScreenWatch::Sample before = settled();
        const QRect where = area();
        delete window;

        // The same window, with the volume named on the command line: its
        // load starts at the first paint of the view.
        window = new QtMainWindow();
        window->move(where.topLeft());
        window->view()->startup_file = 1;
        window->view()->working.file_name = header;
        window->view()->working.file_type = VOLUME_RAW;
        BoxLabels labels;
        ScreenWatch watch(where, window->winId(), kStep);
        time_load_start(watch);
        ASSERT_TRUE(watch.start());
        window->show();
        ASSERT_TRUE(wait_until([&] { return window->view()->backup.has_voxels(); }, 120000));
        judge_load("command line", watch, labels, before, delay);
    }
}

TEST_F(LoadBoxOnScreen, MenuLoad)
{
    // The box shows at once (so that it is surely up while every stage
    // runs), then after the program's own delay.
    for (const int delay : {0, WorkProgress::show_after_ms}) {
        SCOPED_TRACE(delay);
        const ProgressBoxDelay set(delay);
        ASSERT_TRUE(open_main_window(window));
        const ScreenWatch::Sample before = settled();
        ModalDriver driver;
        driver.then(ModalDriver::choose_file(header));
        driver.then(ModalDriver::press("RGBA"));
        BoxLabels labels;
        ScreenWatch watch(area(), window->winId(), kStep);
        time_load_start(watch);
        ASSERT_TRUE(watch.start());
        menu_item(window->import_menu, "&RAW Volume")->trigger();
        ASSERT_TRUE(window->view()->backup.has_voxels());
        EXPECT_TRUE(driver.boxes.empty());
        judge_load("menu", watch, labels, before, delay);
    }
}

} // namespace
