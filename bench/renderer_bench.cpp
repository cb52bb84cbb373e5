// Renderer speed on 256^3 synthetic volumes at a 512 x 512 viewport: the
// texture builds of render modes 1 and 2 (rebuilds and first builds, and
// at 512^3), the frame time by render mode,
// blend mode, shaders and clipping, and the bricks of render mode 4 (build,
// frame and the fraction of empty bricks by bricks per axis). glFinish ends every timed step; llvmpipe
// draws on threads of its own, so the times are wall-clock.
//
// Needs a display; without one the program runs itself again under
// `xvfb-run -a`.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "BenchDisplay.h"
#include "SyntheticVolumes.h"
#include "Volume.h"
#include "VolumeRenderer.h"
#include "Platform.h"
#include "SurfaceFormat.h"

namespace {

constexpr int side = 256;
constexpr int view = 512;

const SyntheticKind kinds[] = {SyntheticKind::Sphere, SyntheticKind::Gradient, SyntheticKind::Noise};
const char* const kind_names[] = {"sphere", "gradient", "noise"};

VolumeRenderer* renderer = nullptr;
std::map<int, std::unique_ptr<Volume>> volumes;
int built_kind = -1, built_mode = -1;

Volume* volume_of(int kind)
{
    auto& v = volumes[kind];
    if (!v) {
        v = std::make_unique<Volume>();
        v->width = v->height = v->depth = side;
        v->texwidth = v->texheight = v->texdepth = side;
        if (!v->allocate_zeroed())
            std::abort();
        const std::vector<unsigned char> data = make_synthetic_data(kinds[kind], side, side, side, 4);
        std::memcpy(v->voxels, data.data(), v->byte_count());
    }
    return v.get();
}

// The brick build lists every brick on standard output: keep it off the
// benchmark's table.
void load_textures_quietly()
{
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, 1);
    renderer->load_textures();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (null >= 0)
        close(null);
}

int built_bricks = -1;

void use(int kind, int mode, int bricks = 2)
{
    VolumeRenderer& r = *renderer;
    r.volume = volume_of(kind);
    r.render_mode = mode;
    r.slice_count = side;
    r.bricks_per_axis = bricks;
    if (kind != built_kind || mode != built_mode || (mode == RENDER_BRICKS && bricks != built_bricks)) {
        load_textures_quietly();
        built_bricks = bricks;
        glFinish();
        built_kind = kind;
        built_mode = mode;
    }
}

void reset_switches()
{
    VolumeRenderer& r = *renderer;
    r.set_blend_mode(1);
    r.lighting = r.tone = r.boundary = r.silhouette = 0;
    r.send_shader_toggles();
    r.clip_planes.clip_set = 0;
    r.set_view_angles(20, 30, 0);
}

void draw_frames(benchmark::State& state)
{
    for (auto _ : state) {
        renderer->paintGL();
        glFinish();
    }
    state.SetLabel(kind_names[built_kind]);
}

// Drops the textures the last build made (3D texture, 2D stacks), so that
// the next build makes new ones, as a volume of new sizes does; a rebuild
// for the same sizes fills the textures it has.
void drop_textures()
{
    VolumeRenderer& r = *renderer;
    for (std::vector<GLuint>* names : {&r.xy_names, &r.xz_names, &r.yz_names}) {
        for (GLuint name : *names)
            if (name != 0)
                glDeleteTextures(1, &name);
        names->clear();
    }
    glBindTexture(GL_TEXTURE_3D, 0);
    r.tex_image_3d(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFinish();
}

// The timed builds: each ends with glFinish; with `fresh` the textures of
// the build before are dropped first (untimed). Then the first frame after
// the last build and the one after it, in milliseconds: equal when the
// build left no upload for the first draw to do.
void time_builds(benchmark::State& state, bool fresh)
{
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            drop_textures();
            state.ResumeTiming();
        }
        renderer->load_textures();
        glFinish();
    }
    reset_switches();
    for (const char* counter : {"first_frame_ms", "next_frame_ms"}) {
        QElapsedTimer clock;
        clock.start();
        renderer->paintGL();
        glFinish();
        state.counters[counter] = double(clock.nsecsElapsed()) / 1e6;
    }
}

// Arguments: render mode, volume kind, fresh textures (0 a rebuild that
// fills the textures of the same sizes, 1 new textures).
void BM_Build(benchmark::State& state)
{
    const int mode = int(state.range(0)), kind = int(state.range(1));
    use(kind, mode);
    time_builds(state, state.range(2) != 0);
    state.SetLabel(kind_names[kind]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(volume_of(kind)->byte_count()));
}
BENCHMARK(BM_Build)
    ->ArgsProduct({{1, 2}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"mode", "kind", "fresh"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(2);

// A 512^3 sphere volume: the largest grid a RAW load makes. Arguments:
// render mode, fresh textures as above. The volume and its textures are
// dropped afterwards.
void BM_Build512(benchmark::State& state)
{
    const int big = 512;
    Volume v;
    v.width = v.height = v.depth = big;
    v.texwidth = v.texheight = v.texdepth = big;
    if (!v.allocate_zeroed()) {
        state.SkipWithError("no memory");
        return;
    }
    const std::vector<unsigned char> data = make_synthetic_data(SyntheticKind::Sphere, big, big, big, 4);
    std::memcpy(v.voxels, data.data(), v.byte_count());
    VolumeRenderer& r = *renderer;
    r.volume = &v;
    r.render_mode = int(state.range(0));
    r.load_textures();   // untimed: the textures of this size exist
    glFinish();
    time_builds(state, state.range(1) != 0);
    // Leave small textures behind for the benchmarks that follow.
    drop_textures();
    built_kind = built_mode = -1;
    use(0, int(state.range(0)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.byte_count()));
}
BENCHMARK(BM_Build512)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"mode", "fresh"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(2);

// Arguments: render mode (4: 2 x 2 x 2 bricks), volume kind.
void BM_FrameByMode(benchmark::State& state)
{
    use(int(state.range(1)), int(state.range(0)));
    reset_switches();
    draw_frames(state);
}
BENCHMARK(BM_FrameByMode)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1, 2}})
    ->ArgNames({"mode", "kind"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: render mode, blend mode.
void BM_FrameByBlend(benchmark::State& state)
{
    use(0, int(state.range(0)));
    reset_switches();
    renderer->set_blend_mode(int(state.range(1)));
    draw_frames(state);
}
BENCHMARK(BM_FrameByBlend)
    ->ArgsProduct({{1, 2}, {1, 2, 3}})
    ->ArgNames({"mode", "blend"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Render mode 2; shaders 0 off, 1 every toggle on.
void BM_FrameShaders(benchmark::State& state)
{
    use(0, 2);
    reset_switches();
    if (state.range(0)) {
        if (!renderer->ext_loader.shaders_available) {
            state.SkipWithError("no shader support");
            return;
        }
        renderer->lighting = renderer->tone = renderer->boundary = renderer->silhouette = 1;
        renderer->send_shader_toggles();
    }
    draw_frames(state);
    reset_switches();
}
BENCHMARK(BM_FrameShaders)->Arg(0)->Arg(1)->ArgName("shaders")->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: render mode, clipping 0 off, 1 on.
void BM_FrameClipping(benchmark::State& state)
{
    use(0, int(state.range(0)));
    reset_switches();
    renderer->clip_planes.clip_set = state.range(1) ? 0 : 2;
    draw_frames(state);
    reset_switches();
}
BENCHMARK(BM_FrameClipping)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"mode", "clip"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

double empty_fraction()
{
    const auto& e = renderer->empty_bricks;
    return e.empty() ? 0.0 : double(std::count(e.begin(), e.end(), 1)) / double(e.size());
}

// Arguments: bricks per axis, volume kind.
void BM_BrickBuild(benchmark::State& state)
{
    const int n = int(state.range(0)), kind = int(state.range(1));
    use(kind, RENDER_BRICKS, n);
    for (auto _ : state) {
        load_textures_quietly();
        glFinish();
    }
    state.SetLabel(kind_names[kind]);
    state.counters["empty"] = empty_fraction();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(volume_of(kind)->byte_count()));
}
BENCHMARK(BM_BrickBuild)
    ->ArgsProduct({{2, 4, 8, 16}, {0, 1, 2}})
    ->ArgNames({"n", "kind"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(2);

// Arguments: bricks per axis, volume kind. Every drawn brick is uploaded
// again each frame.
void BM_BrickFrame(benchmark::State& state)
{
    const int n = int(state.range(0)), kind = int(state.range(1));
    use(kind, RENDER_BRICKS, n);
    reset_switches();
    draw_frames(state);
    state.counters["empty"] = empty_fraction();
}
BENCHMARK(BM_BrickFrame)
    ->ArgsProduct({{2, 4, 8, 16}, {0, 1, 2}})
    ->ArgNames({"n", "kind"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ensure_display(argc, argv, "renderer_bench");
    benchmark::Initialize(&argc, argv);

    tune_allocator_for_large_buffers();
    set_default_surface_format();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QOpenGLContext context;
    QOffscreenSurface surface;
    if (!context.create()) {
        std::fprintf(stderr, "renderer_bench: no OpenGL context\n");
        return 1;
    }
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) {
        std::fprintf(stderr, "renderer_bench: cannot make the context current\n");
        return 1;
    }
    QOpenGLFramebufferObjectFormat fbo_format;
    fbo_format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo_format.setInternalTextureFormat(GL_RGBA8);
    QOpenGLFramebufferObject fbo(view, view, fbo_format);
    fbo.bind();

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("OpenGL: %s | %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    // llvmpipe rasterises with LP_NUM_THREADS threads, by default one per core.
    std::printf("llvmpipe threads: %s\n",
                threads ? threads : std::to_string(std::thread::hardware_concurrency()).c_str());
    std::printf("volumes %d^3 RGBA, viewport %d x %d, %d slices in mode 2\n", side, view, view, side);
    std::fflush(stdout);

    {
        VolumeRenderer r;
        renderer = &r;
        r.initializeGL();
        r.resizeGL(view, view);
        r.slice_plane_mode = 0;
        glClearColor(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1);
        benchmark::RunSpecifiedBenchmarks();
        renderer = nullptr;
    }
    volumes.clear();
    benchmark::Shutdown();
    fbo.release();
    context.doneCurrent();
    return 0;
}
