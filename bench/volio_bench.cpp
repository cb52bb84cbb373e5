// RAW volume loading and saving: bytes per second for 128^3, 256^3 and 512^3
// volumes with one byte, four bytes and one float a voxel. The files are in
// the page cache after the first round, so this measures the reader and the
// writer, not the disk.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Writes the file's pages back now, so that the loads read clean cached
// pages rather than racing their write-back.
void settle(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

// The sum of the block's little-endian 64-bit words, the i-th weighted by
// 2i + 1, modulo 2^64: the weights are odd, so any one word wrong changes
// it, and a word moved elsewhere does too.
std::uint64_t digest(const unsigned char* block, std::size_t n)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i * 8 < n; ++i) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8 && i * 8 + b < n; ++b)
            word |= std::uint64_t(block[i * 8 + b]) << (8 * b);
        sum += word * (2 * std::uint64_t(i) + 1);
    }
    return sum;
}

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
    settle(local(dat.left(dat.size() - 3) + "raw"));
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
    // For the comparison script, which computes the same from the file:
    // the digest of the whole loaded block, and how malloc was tuned.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    char label[160];
    std::snprintf(label, sizeof label, "digest=%016llx malloc=%s",
                  (unsigned long long)(volume.voxels ? digest(volume.voxels, volume.byte_count()) : 0),
                  tunables && *tunables ? tunables : "defaults");
    state.SetLabel(label);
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
