// Times every volume filter on RGBA volumes of 128^3 and 256^3; the Gaussian
// and the unsharp mask at kernel sizes 3, 7 and 21 (sigma = size / 4.9).
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Filter3D.h"
#include "Volume.h"

namespace {

// A deterministic textured volume; bench/filters_vs_scipy.sh builds the same.
Volume make_volume(int n)
{
    // Channel c adds 64 * c and every value keeps only its low 8 bits, so the four channels differ
    // and each varies with x, y and z.
    Volume v;
    v.width = v.texwidth = n;
    v.height = v.texheight = n;
    v.depth = v.texdepth = n;
    v.allocate_zeroed();
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (int c = 0; c < 4; ++c)
                    v.voxels[4 * v.index64(x, y, z) + c] =
                        static_cast<unsigned char>((x * x + 3 * y + 5 * z * z + 64 * c + x * y * z) & 0xff);
    return v;
}

// The filters print a line per call: send standard output to /dev/null
// while they run, so that the benchmark table stays readable.
class QuietStdout {
public:
    QuietStdout()
    {
        // Flushed first, so output already buffered reaches the real standard output and not
        // /dev/null.
        std::fflush(stdout);
        // Kept to restore standard output; if dup fails it stays -1 and the destructor leaves the
        // descriptor alone.
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            // Descriptor 1 now points at /dev/null; the extra descriptor is closed at once as dup2
            // no longer needs it.
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout()
    {
        // Flushes what the filters buffered into /dev/null before descriptor 1 goes back to the
        // saved one.
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved = -1;
};

template <typename Apply>
void run(benchmark::State& state, Apply apply)
{
    // One fresh volume per case; each iteration filters in place the result of the one before.
    Volume v = make_volume(static_cast<int>(state.range(0)));
    Filter3D f;
    f.volume = &v;
    // Standard output stays quiet only while this object lives, that is, for the loop in this
    // function.
    const QuietStdout quiet;
    for (auto _ : state) {
        apply(f, state);
        // Keeps the filter's writes from being treated as unused.
        benchmark::DoNotOptimize(v.voxels[0]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(v.byte_count()));
}

void BM_Gaussian(benchmark::State& state)
{
    run(state, [](Filter3D& f, benchmark::State& s) {
        const int size = static_cast<int>(s.range(1));
        // Sigma follows the size: 3 gives about 0.61, 7 about 1.43, 21 about 4.29.
        f.gaussian(size, size / 4.9);
    });
}

void BM_Unsharp(benchmark::State& state)
{
    run(state, [](Filter3D& f, benchmark::State& s) {
        const int size = static_cast<int>(s.range(1));
        f.unsharp(0, 0, static_cast<float>(size / 4.9), size);
    });
}

void BM_Sobel(benchmark::State& state)
{
    run(state, [](Filter3D& f, benchmark::State&) { f.sobel(4); });
}

void BM_HistogramEqualise(benchmark::State& state)
{
    run(state, [](Filter3D& f, benchmark::State&) { f.histogram_equalise(); });
}

void BM_ContrastStretch(benchmark::State& state)
{
    run(state, [](Filter3D& f, benchmark::State&) { f.contrast_stretch(); });
}

// Six cases, every side 128 and 256 with every size 3, 7 and 21; the next line adds one 512^3 case
// at size 21.
BENCHMARK(BM_Gaussian)->ArgsProduct({{128, 256}, {3, 7, 21}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gaussian)->Args({512, 21})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unsharp)->ArgsProduct({{128, 256}, {3, 7, 21}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sobel)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistogramEqualise)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContrastStretch)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// --dump=FILTER,SIDE,FILE writes the volume after one run of a filter
// (gaussian21, unsharp21, sobel, equalise, stretch) for the comparison script.
bool dump(const std::string& request)
{
    // The second comma is sought after the first: "sobel,128,out.raw" gives filter "sobel", side
    // "128" and file "out.raw".
    const auto c1 = request.find(','), c2 = request.find(',', c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos)
        return false;
    const std::string filter = request.substr(0, c1), file = request.substr(c2 + 1);
    Volume v = make_volume(std::stoi(request.substr(c1 + 1, c2 - c1 - 1)));
    Filter3D f;
    f.volume = &v;
    {
        // Scoped so that standard output is back before the file is written; an unknown filter
        // returns false from inside, and the destructor still restores it.
        const QuietStdout quiet;
        if (filter == "gaussian21")
            f.gaussian(21, 21 / 4.9);
        else if (filter == "unsharp21")
            f.unsharp(0, 0, static_cast<float>(21 / 4.9), 21);
        else if (filter == "sobel")
            f.sobel(4);
        else if (filter == "equalise")
            f.histogram_equalise();
        else if (filter == "stretch")
            f.contrast_stretch();
        else
            return false;
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    // ok only when every byte was written; fclose is checked as well, as a buffered write can fail
    // there.
    const bool ok = std::fwrite(v.voxels, 1, v.byte_count(), out) == v.byte_count();
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string flag = "--dump=";
    // Looked for before benchmark::Initialize, which would report the flag as unrecognised; the
    // first --dump= found decides the exit status.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(flag, 0) == 0)
            return dump(std::string(argv[i]).substr(flag.size())) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
