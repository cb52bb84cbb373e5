// The 3D texture of a large volume, filled by the 3D view's own rebuild in
// the real main window under its "Please Wait" box (shown from the start),
// in 4 MB pieces as the program fills it or in one call as it used to, side
// by side: the "Loading 3D Texture map..." stage's time, the first
// standstill of the event loop in it (the storage call, which cannot be
// split, and the first piece) and the longest one after that. A 0 ms timer
// marks each time events flow. And the brick mode's per-frame uploads of
// the same volume, which no progress box covers.
//
// Runs in the program's working directory (fonts, shaders); bench/run.sh
// does so. Without a display it runs itself again under `xvfb-run -a`.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <GL/gl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "BenchDisplay.h"
#include "Platform.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "SurfaceFormat.h"
#include "Texture3DFill.h"
#include "WorkProgress.h"

namespace {

const QString stage_label = QStringLiteral("Loading 3D Texture map...");

// Arguments: the volume, 0: 1024 x 1024 x 512 (compressed: over the
// driver's uncompressed limit), 1: 768 x 768 x 512 (RGBA8, 1.2 GB).
void volume_size(int which, int size[3])
{
    const int side = which == 0 ? 1024 : 768;
    size[0] = side;
    size[1] = side;
    size[2] = 512;
}

// The view's working volume, of the given size, with a pattern that
// varies within every 4 x 4 block.
bool set_volume(QtGLWidget* view, const int size[3])
{
    Volume& v = view->working;
    v.width = v.texwidth = size[0];
    v.height = v.texheight = size[1];
    v.depth = v.texdepth = size[2];
    if (!v.allocate_uninitialised())
        return false;
    const std::int64_t slices = size[2];
#pragma omp parallel for schedule(static)
    for (std::int64_t z = 0; z < slices; ++z)
        for (int y = 0; y < size[1]; ++y) {
            unsigned char* row = v.voxels + 4 * v.index64(0, y, int(z));
            for (int x = 0; x < size[0]; ++x) {
                row[4 * x + 0] = static_cast<unsigned char>(x * 7 + y * 3);
                row[4 * x + 1] = static_cast<unsigned char>(y * 5 + int(z));
                row[4 * x + 2] = static_cast<unsigned char>((x ^ y) + int(z) * 3);
                row[4 * x + 3] = static_cast<unsigned char>((x * y) >> 4);
            }
        }
    return true;
}

std::unique_ptr<QtMainWindow> open_window()
{
    auto window = std::make_unique<QtMainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

struct FillTimes {
    double stage_ms = 0;   // from the stage's first events to the rebuild's end
    double first_ms = 0;   // the first standstill: the storage call and the first piece
    double after_ms = 0;   // the longest standstill after the first
    int flows = 0;         // times events flowed in the stage, after its start
};

// One rebuild of the view's textures with pieces of `budget` bytes, from
// no texture: the times the stage held the event loop.
bool fill_once(QtGLWidget* view, std::size_t budget, FillTimes& out)
{
    if (view->make_gl_current())
        view->renderer.release_textures();
    QCoreApplication::processEvents();
    texture_3d_piece_bytes = budget;
    QElapsedTimer clock;
    clock.start();
    std::vector<double> marks;   // ms at each time events flowed in the stage
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (box && box->labelText() == stage_label)
            marks.push_back(double(clock.nsecsElapsed()) / 1e6);
    });
    watch.start(0);
    view->rebuild_textures();
    const double end = double(clock.nsecsElapsed()) / 1e6;
    watch.stop();
    if (marks.empty())
        return false;
    marks.push_back(end);
    out = FillTimes();
    out.stage_ms = end - marks[0];
    out.first_ms = marks.size() > 1 ? marks[1] - marks[0] : 0;
    for (std::size_t i = 2; i < marks.size(); ++i)
        out.after_ms = std::max(out.after_ms, marks[i] - marks[i - 1]);
    out.flows = int(marks.size()) - 2;
    return true;
}

// The main window, its view holding volume `which` (see volume_size) and
// drawing nothing of it between the runs; null (the benchmark skipped) when
// there is no window or no memory.
std::unique_ptr<QtMainWindow> window_with_volume(benchmark::State& state, int which)
{
    int size[3];
    volume_size(which, size);
    auto window = open_window();
    if (!window) {
        state.SkipWithError("no window");
        return nullptr;
    }
    window->view()->renderer.volume_shown = 0;
    if (!set_volume(window->view(), size)) {
        state.SkipWithError("no memory for the volume");
        return nullptr;
    }
    return window;
}

// Argument: the volume (see volume_size). Each iteration fills the texture
// in 4 MB pieces and in one call, the two in turn first (the time to get
// fresh memory drifts with the machine's memory state), after one fill
// that is not counted with them.
void BM_Texture3DFill(benchmark::State& state)
{
    auto window = window_with_volume(state, int(state.range(0)));
    if (!window)
        return;
    QtGLWidget* view = window->view();
    view->renderer.render_mode = RENDER_3D_TEXTURE;
    const std::size_t pieces_budget = texture_3d_piece_bytes;
    const int saved_delay = WorkProgress::show_after_ms;
    WorkProgress::show_after_ms = 0;

    // The first fill of the process gets its memory fresh from the system
    // (huge pages gathered: seconds at times), the next ones mostly what
    // the one before gave back: it is reported alone.
    FillTimes cold;
    if (!fill_once(view, pieces_budget, cold)) {
        state.SkipWithError("the stage never let events through");
        return;
    }
    state.counters["cold_pieces_stage_ms"] = cold.stage_ms;
    state.counters["cold_pieces_first_standstill_ms"] = cold.first_ms;

    FillTimes sum[2], worst[2];   // [0] pieces, [1] one call
    int runs = 0;
    for (auto _ : state) {
        double iteration_ms = 0;
        bool ok = true;
        for (int k = 0; k < 2 && ok; ++k) {
            const int which = (k + runs) % 2;
            FillTimes t;
            ok = fill_once(view, which == 0 ? pieces_budget : SIZE_MAX, t);
            sum[which].stage_ms += t.stage_ms;
            sum[which].first_ms += t.first_ms;
            sum[which].after_ms += t.after_ms;
            sum[which].flows += t.flows;
            worst[which].first_ms = std::max(worst[which].first_ms, t.first_ms);
            worst[which].after_ms = std::max(worst[which].after_ms, t.after_ms);
            iteration_ms += t.stage_ms;
        }
        if (!ok) {
            state.SkipWithError("the stage never let events through");
            break;
        }
        ++runs;
        state.SetIterationTime(iteration_ms / 1000);
    }
    texture_3d_piece_bytes = pieces_budget;
    WorkProgress::show_after_ms = saved_delay;
    if (runs > 0) {
        const char* names[2] = {"pieces_", "one_call_"};
        for (int w = 0; w < 2; ++w) {
            const std::string n = names[w];
            state.counters[n + "stage_ms"] = sum[w].stage_ms / runs;
            state.counters[n + "first_standstill_ms"] = sum[w].first_ms / runs;
            state.counters[n + "worst_first_standstill_ms"] = worst[w].first_ms;
            state.counters[n + "worst_standstill_after_ms"] = worst[w].after_ms;
            state.counters[n + "events_flowed"] = double(sum[w].flows) / runs;
        }
        state.counters["stage_ratio"] = sum[0].stage_ms / sum[1].stage_ms;
    }
    state.counters["format_rgba8"] = view->renderer.texture_3d_format == GL_RGBA8;
    if (view->make_gl_current())
        view->renderer.release_textures();
}
BENCHMARK(BM_Texture3DFill)->Arg(0)->Arg(1)->ArgName("volume")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame's brick uploads (render mode 4: every drawn brick goes into
// the one brick texture, each frame) of a volume (see volume_size) cut
// into n^3 bricks: n = 1 uploads the whole volume per frame.
void BM_BrickFrameUploads(benchmark::State& state)
{
    auto window = window_with_volume(state, int(state.range(0)));
    if (!window)
        return;
    QtGLWidget* view = window->view();
    if (!view->make_gl_current()) {
        state.SkipWithError("no context");
        return;
    }
    VolumeRenderer& r = view->renderer;
    r.render_mode = RENDER_BRICKS;
    r.bricks_per_axis = int(state.range(1));
    r.init_3dTexture_bricks();
    if (r.brick_texture == 0)
        glGenTextures(1, &r.brick_texture);
    glBindTexture(GL_TEXTURE_3D, r.brick_texture);
    double longest = 0;
    GLenum error = GL_NO_ERROR;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (std::size_t b = 0; b < r.brick_voxels.size(); ++b) {
            QElapsedTimer one;
            one.start();
            r.upload_brick(int(b));
            glFinish();
            longest = std::max(longest, double(one.nsecsElapsed()) / 1e6);
        }
        const GLenum e = glGetError();
        if (e != GL_NO_ERROR)
            error = e;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["longest_upload_ms"] = longest;
    state.counters["gl_error"] = double(error);
    glBindTexture(GL_TEXTURE_3D, 0);
    r.release_textures();
}
BENCHMARK(BM_BrickFrameUploads)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->ArgNames({"volume", "n"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ensure_display(argc, argv, "view_texture3d_bench");
    benchmark::Initialize(&argc, argv);
    tune_allocator_for_large_buffers();
    set_default_surface_format();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
