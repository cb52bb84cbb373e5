// RAW volume loading and saving: bytes per second for 128^3, 256^3 and 512^3
// volumes with one byte, four bytes and one float a voxel. The files are in
// the page cache after the first round, so this measures the reader and the
// writer, not the disk.
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "SyntheticVolumes.h"
#include "VolIO.h"

namespace {

// VolIO prints its progress on standard output: keep it out of the report.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

std::string local(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

void BM_LoadRAW(benchmark::State& state)
{
    const int side = int(state.range(0));
    const int channels = int(state.range(1));
    QTemporaryDir dir;
    // LUMIGRAIN_BENCH_RAW_DIR keeps the pair there for the comparison script.
    const QString keep = qEnvironmentVariable("LUMIGRAIN_BENCH_RAW_DIR");
    const QString dat = (keep.isEmpty() ? dir.path() : keep)
                        + QString("/v_%1_%2.dat").arg(side).arg(channels);
    const auto data = make_synthetic_data(SyntheticKind::Gradient, side, side, side, channels);
    if (!write_raw_pair(local(dat), side, side, side, channels, data)) {
        state.SkipWithError("cannot write the volume");
        return;
    }
    Volume volume;
    VolIO io;
    io.volume = &volume;
    QuietStdout quiet;
    for (auto _ : state) {
        if (!io.load_RAW(dat, CHANNEL_RGBA)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(volume.voxels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // The sum of the loaded bytes, for the comparison script to check.
    double sum = 0;
    for (std::size_t i = 0; volume.voxels && i < volume.byte_count(); ++i)
        sum += volume.voxels[i];
    state.counters["byte_sum"] = sum;
}

void BM_SaveRAW(benchmark::State& state)
{
    const int side = int(state.range(0));
    QTemporaryDir dir;
    Volume volume;
    volume.texwidth = volume.texheight = volume.texdepth = side;
    if (!volume.allocate_zeroed()) {
        state.SkipWithError("out of memory");
        return;
    }
    for (std::size_t i = 0; i < volume.byte_count(); ++i)
        volume.voxels[i] = static_cast<unsigned char>(i * 7);
    VolIO io;
    io.volume = &volume;
    const QString dat = dir.filePath("out.dat");
    QuietStdout quiet;
    for (auto _ : state) {
        if (!io.save_RAW(dat)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(volume.byte_count()));
}

BENCHMARK(BM_LoadRAW)
    ->ArgNames({"side", "channels"})
    ->ArgsProduct({{128, 256, 512}, {1, 4, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SaveRAW)->ArgName("side")->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
