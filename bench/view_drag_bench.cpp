// The 3D view as a person uses it, through the real main window at its
// default size under Xvfb: a left drag replayed at 100 mouse moves a second
// in each render mode, reporting the pictures shown per second during the
// drag and the time from the release to the full-detail picture; and the
// time from the start of a volume load to its first picture on screen, and
// of each of the load's stages.
//
// Runs in the program's working directory (fonts, shaders); bench/run.sh
// does so. Without a display it runs itself again under `xvfb-run -a`.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <benchmark/benchmark.h>

#include "BenchDisplay.h"
#include "WorkProgress.h"

#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "Platform.h"
#include "SurfaceFormat.h"
#include "SyntheticVolumes.h"

namespace {

QString sample_path, big_path;

// Pictures that reached the screen: swaps after a paint that drew the scene.
struct SwapCounter {
    QtGLWidget* view;
    int drawn_seen = 0;
    int pictures = 0;
    int full_detail_pictures = 0;
    QMetaObject::Connection connection;
    explicit SwapCounter(QtGLWidget* v) : view(v), drawn_seen(v->renderer.frames_drawn)
    {
        connection = QObject::connect(view, &QOpenGLWidget::frameSwapped, [this] {
            if (view->renderer.frames_drawn == drawn_seen)
                return;
            drawn_seen = view->renderer.frames_drawn;
            ++pictures;
            if (view->renderer.slice_count == view->renderer.nominal_slice_count
                || view->renderer.slice_count == view->working.texwidth)
                ++full_detail_pictures;
        });
    }
    ~SwapCounter() { QObject::disconnect(connection); }
};

template <class Pred>
bool wait_for(Pred pred, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void send_mouse(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// `before_show` runs on the window before it is shown (to watch its first
// frames: a start-up load can draw before the window is reported exposed).
std::unique_ptr<QtMainWindow> open_window(const QString& startup,
                                          const std::function<void(QtMainWindow*)>& before_show = {})
{
    auto window = std::make_unique<QtMainWindow>();
    if (!startup.isEmpty()) {
        window->view()->startup_file = 1;
        window->view()->working.file_name = startup;
        window->view()->working.file_type = VOLUME_RAW;
    }
    if (before_show)
        before_show(window.get());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

bool volume_shown(QtMainWindow* w)
{
    return w->view()->working.has_voxels() && w->view()->loaded.has_voxels();
}

// Argument: render mode (1 the 2D stacks, 2 the 3D texture).
void BM_ViewDrag(benchmark::State& state)
{
    auto window = open_window(sample_path);
    if (!window || !wait_for([&] { return volume_shown(window.get()); }, 60000)) {
        state.SkipWithError("no window or no volume");
        return;
    }
    QtMainWindow* w = window.get();
    QtGLWidget* view = w->view();
    if (state.range(0) == 1)
        w->render0_event();
    wait_for([] { return false; }, 300);

    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    const double radius = std::min(view->width(), view->height()) / 4.0;
    double fps_sum = 0, release_sum = 0, fps_best = 0;
    int runs = 0;
    for (auto _ : state) {
        SwapCounter counter(view);
        send_mouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        QElapsedTimer clock;
        clock.start();
        // Moves every 10 ms while the event loop runs, as a mouse sends them.
        int step = 0;
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            ++step;
            const double a = step * 0.05;
            send_mouse(view, QEvent::MouseMove, centre + QPointF(radius * std::sin(a), radius * (1 - std::cos(a))),
                       Qt::NoButton, Qt::LeftButton);
        });
        mover.start(10);
        wait_for([&] { return clock.elapsed() >= 3000; }, 10000);
        mover.stop();
        const int pictures = counter.pictures;
        const double seconds = clock.elapsed() / 1000.0;
        // The release: how long until the full-detail picture is on screen.
        const int full_before = counter.full_detail_pictures;
        QElapsedTimer release;
        release.start();
        send_mouse(view, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        wait_for([&] { return counter.full_detail_pictures > full_before; }, 10000);
        const double release_ms = double(release.nsecsElapsed()) / 1e6;
        const double fps = pictures / seconds;
        fps_sum += fps;
        fps_best = std::max(fps_best, fps);
        release_sum += release_ms;
        ++runs;
        state.SetIterationTime(seconds);
    }
    state.counters["pictures_per_s"] = fps_sum / runs;
    state.counters["best_pictures_per_s"] = fps_best;
    state.counters["release_to_full_ms"] = release_sum / runs;
    state.counters["view_w"] = view->width();
    state.counters["view_h"] = view->height();
}
BENCHMARK(BM_ViewDrag)->Arg(2)->Arg(1)->ArgName("mode")->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// From showing the window with a volume named on the command line (as
// main does) to the first swapped picture of that volume. Argument: 0 the
// sample volume, 1 a 512 x 512 x 400 single-channel volume.
void BM_LoadToPicture(benchmark::State& state)
{
    const QString path = state.range(0) ? big_path : sample_path;
    double best = 1e9;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        int pictures = 0;
        QMetaObject::Connection c;
        auto window = open_window(path, [&](QtMainWindow* w) {
            c = QObject::connect(w->view(), &QOpenGLWidget::frameSwapped, [&pictures, w] {
                if (volume_shown(w))
                    ++pictures;
            });
        });
        if (!window) {
            state.SkipWithError("no window");
            return;
        }
        if (!wait_for([&] { return pictures > 0; }, 60000)) {
            state.SkipWithError("no picture");
            return;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        QObject::disconnect(c);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
        window.reset();
        QCoreApplication::processEvents();
    }
    state.counters["best_s"] = best;
}
BENCHMARK(BM_LoadToPicture)->Arg(0)->Arg(1)->ArgName("big")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same load with its "Please Wait" box up from the start, timing each
// stage the box names (from one label to the next, as the load lets events
// through at every stage's start), the wait after the last stage until the
// box is gone, and from then to the first picture. The copies for Undo and
// Reload have a stage only when the textures are done before them.
// Argument as BM_LoadToPicture's.
void BM_LoadStages(benchmark::State& state)
{
    const QString path = state.range(0) ? big_path : sample_path;
    const int saved_delay = WorkProgress::show_after_ms;
    WorkProgress::show_after_ms = 0;
    std::map<std::string, double> sums;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::vector<std::pair<QString, double>> stages;   // label, start in ms
        double box_gone = -1, picture = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (box && (stages.empty() || stages.back().first != box->labelText()))
                stages.emplace_back(box->labelText(), now);
            if (!box && !stages.empty() && box_gone < 0)
                box_gone = now;
        });
        watch.start(0);
        QMetaObject::Connection c;
        auto window = open_window(path, [&](QtMainWindow* w) {
            c = QObject::connect(w->view(), &QOpenGLWidget::frameSwapped, [&, w] {
                if (volume_shown(w) && picture < 0)
                    picture = double(clock.nsecsElapsed()) / 1e6;
            });
        });
        if (!window || !wait_for([&] { return picture >= 0; }, 60000)) {
            state.SkipWithError("no window or no picture");
            break;
        }
        watch.stop();
        QObject::disconnect(c);
        if (box_gone < 0)
            box_gone = picture;
        for (std::size_t i = 0; i < stages.size(); ++i)
            sums[stages[i].first.toStdString()] += (i + 1 < stages.size() ? stages[i + 1].second : box_gone)
                                                   - stages[i].second;
        sums["box gone to picture"] += picture - box_gone;
        sums["start to picture"] += picture;
        state.SetIterationTime(picture / 1000);
        window.reset();
        QCoreApplication::processEvents();
    }
    WorkProgress::show_after_ms = saved_delay;
    for (const auto& [name, ms] : sums)
        state.counters[name + " (ms)"] = ms / double(state.iterations());
}
BENCHMARK(BM_LoadStages)->Arg(1)->ArgName("big")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

bool write_volume(const QString& path, SyntheticKind kind, int w, int h, int d, int channels)
{
    if (QFile::exists(path))
        return true;
    return write_raw_pair(QFile::encodeName(path).toStdString(), w, h, d, channels,
                          make_synthetic_data(kind, w, h, d, channels));
}

} // namespace

int main(int argc, char** argv)
{
    ensure_display(argc, argv, "view_drag_bench");
    benchmark::Initialize(&argc, argv);
    tune_allocator_for_large_buffers();
    set_default_surface_format();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    // The sample volume of ./run.sh, and the large single-channel one.
    QDir().mkpath("data");
    sample_path = QDir::current().absoluteFilePath("data/sample.dat");
    big_path = QDir::current().absoluteFilePath("data/bench_512x512x400_grey.dat");
    if (!write_volume(sample_path, SyntheticKind::SphereShells, 160, 140, 120, 4)
        || !write_volume(big_path, SyntheticKind::SphereShells, 512, 512, 400, 1)) {
        std::fprintf(stderr, "view_drag_bench: cannot write the volumes\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
