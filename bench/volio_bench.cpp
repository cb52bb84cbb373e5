// RAW volume loading and saving: bytes per second for 128^3, 256^3 and 512^3
// volumes with one byte, four bytes and one float a voxel; and loading a
// folder of noisy BMP slices (24-bit, or RLE8 as a writer encodes it). The
// files are in the page cache after the first round, so this measures the
// reader and the writer, not the disk.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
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

void put(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// An RLE8 BMP of w x h grey pixels (top row first), encoded as a writer
// does: a repeated value as one run, a stretch of single values written out.
QByteArray rle8_bmp(const unsigned char* pixels, int w, int h)
{
    QByteArray s;
    for (int y = h - 1; y >= 0; --y) {
        const unsigned char* p = pixels + std::size_t(y) * w;
        for (int x = 0; x < w;) {
            int r = 1;
            while (x + r < w && r < 255 && p[x + r] == p[x])
                ++r;
            if (r >= 2) {
                s.append(char(r));
                s.append(char(p[x]));
                x += r;
                continue;
            }
            int e = x + 1;
            while (e < w && e - x < 255 && !(e + 1 < w && p[e] == p[e + 1]))
                ++e;
            if (e - x < 3) {
                for (; x < e; ++x) {
                    s.append(char(1));
                    s.append(char(p[x]));
                }
                continue;
            }
            s.append(char(0));
            s.append(char(e - x));
            s.append(reinterpret_cast<const char*>(p + x), e - x);
            if ((e - x) & 1)
                s.append(char(0));
            x = e;
        }
        s.append(2, char(0));
    }
    s.append(char(0));
    s.append(char(1));
    QByteArray b("BM");
    const std::uint32_t offset = 14 + 40 + 1024;
    put(b, offset + std::uint32_t(s.size()), 4);
    put(b, 0, 4);
    put(b, offset, 4);
    for (std::uint32_t v : {40u, std::uint32_t(w), std::uint32_t(h), 1u | 8u << 16, 1u, std::uint32_t(s.size()),
                            2835u, 2835u, 256u, 0u})
        put(b, v, 4);
    for (std::uint32_t i = 0; i < 256; ++i)
        put(b, i * 0x010101u, 4);
    return b + s;
}

enum SliceKind { Bmp24 = 0, Rle8Noise = 1, Rle8Levels = 2 };

// A folder of `depth` noisy side x side BMP slices: 24-bit colour noise,
// RLE8 of grey noise, or RLE8 of noise in 16 grey levels (runs of one to a
// few pixels, written out between).
bool write_slice_folder(const QString& dir, int side, int depth, int kind)
{
    bool ok = true;
#pragma omp parallel for schedule(dynamic, 1) reduction(&& : ok)
    for (int z = 0; z < depth; ++z) {
        std::mt19937 rng(std::uint32_t(z) + 1);
        std::vector<unsigned char> grey(std::size_t(side) * side);
        for (auto& v : grey)
            v = kind == Rle8Levels ? static_cast<unsigned char>((rng() & 15) * 17) : static_cast<unsigned char>(rng());
        const QString name = dir + QString("/slice_%1.bmp").arg(z, 4, 10, QChar('0'));
        if (kind == Bmp24) {
            QImage image(side, side, QImage::Format_RGB32);
            for (int y = 0; y < side; ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < side; ++x)
                    line[x] = qRgb(int(rng() & 255), grey[std::size_t(y) * side + x], int(rng() & 255));
            }
            ok = image.save(name, "BMP") && ok;
        } else {
            QFile f(name);
            const QByteArray bytes = rle8_bmp(grey.data(), side, side);
            ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && ok;
        }
    }
    return ok;
}

// A slice folder loaded in full colour; the label gives the folder's size
// and the digest of the loaded block (the same in any build that reads the
// files alike).
void BM_LoadSliceFolder(benchmark::State& state)
{
    const int side = int(state.range(0)), depth = int(state.range(1)), kind = int(state.range(2));
    QTemporaryDir dir;
    if (!write_slice_folder(dir.path(), side, depth, kind)) {
        state.SkipWithError("cannot write the slices");
        return;
    }
    std::int64_t bytes = 0;
    for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files)) {
        bytes += f.size();
        settle(local(f.filePath()));
    }
    Volume volume;
    VolIO io;
    io.volume = &volume;
    QuietStdout quiet;
    for (auto _ : state) {
        if (!io.load_image_stack(dir.path() + "/", CHANNEL_RGBA) || !io.last_warning.isEmpty()) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(volume.voxels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    char label[160];
    std::snprintf(label, sizeof label, "%s files=%lld MB digest=%016llx",
                  kind == Bmp24 ? "24-bit" : kind == Rle8Noise ? "RLE8-noise" : "RLE8-16-levels",
                  (long long)(bytes >> 20),
                  (unsigned long long)(volume.voxels ? digest(volume.voxels, volume.byte_count()) : 0));
    state.SetLabel(label);
}

BENCHMARK(BM_LoadRAW)
    ->ArgNames({"side", "channels"})
    ->ArgsProduct({{128, 256, 512}, {1, 4, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SaveRAW)->ArgName("side")->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSliceFolder)
    ->ArgNames({"side", "depth", "kind"})
    ->ArgsProduct({{1024}, {512}, {Bmp24, Rle8Noise, Rle8Levels}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
