// Marching cubes on a smooth sphere and a noisy one at 64^3, 128^3 and
// 256^3, quality 25, 50 and 100, and on the sphere at 512^3, quality 100
// (a volume of 512 MiB). Reports vertices, faces, crossed cells and
// the process's peak resident memory, and its rise, during the extractions.
//
// --dump_grids=DIR writes, instead of running, each case's sampled lattice
// ((n + 1)^3 doubles, a slowest, then b, then c) as DIR/<kind>_<side>_<quality>.f64
// for the comparison script. --dump_meshes=DIR writes each case's mesh as
// DIR/<kind>_<side>_<quality>.obj (with the crossed cells in .cells and the
// normals in .normals), to compare two builds' output byte for byte.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IsoSurface.h"
#include "Volume.h"

namespace {

enum Kind { SPHERE = 0, NOISY = 1 };
const char* const kind_name[] = {"sphere", "noisy"};
constexpr float kIso = 128.0f;

std::uint32_t hash3(int x, int y, int z)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(z) * 83492791u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h;
}

// A bright ball of radius 0.35 side, 128 on its surface; the noisy one adds
// up to +-48 of per-voxel noise, which roughens it and scatters small
// blobs around it.
const Volume& volume(Kind kind, int side)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Volume>> cache;
    auto& slot = cache[{kind, side}];
    if (slot)
        return *slot;
    slot = std::make_unique<Volume>();
    Volume& v = *slot;
    v.width = v.height = v.depth = side;
    v.texwidth = v.texheight = v.texdepth = side;
    v.allocate_zeroed();
    const double c = side / 2.0, r = 0.35 * side, slope = 512.0 / side;
    for (int z = 0; z < side; ++z)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
                double value = 128.0 + slope * (r - d);
                if (kind == NOISY)
                    value += double(hash3(x, y, z) % 97) - 48.0;
                const auto byte = static_cast<unsigned char>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
                unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
                p[0] = p[1] = p[2] = p[3] = byte;
            }
    return v;
}

int cells_for(int side, int quality)
{
    return int(quality * 0.01 * side);
}

void reset_peak_memory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A "VmHWM:" (peak) or "VmRSS:" (current) figure of this process, in MiB.
double memory_mib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    return 0.0;
}

void BM_IsoSurface(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const int side = int(state.range(1)), quality = int(state.range(2));
    Volume& v = const_cast<Volume&>(volume(kind, side));
    const int n = cells_for(side, quality);
    int vertices = 0, faces = 0;
    std::size_t crossed = 0;
    reset_peak_memory();
    const double resident_before = memory_mib("VmRSS:");
    for (auto _ : state) {
        IsoSurface iso;
        iso.volume = &v;
        iso.cells = n;
        iso.cell_size = 1.0f / float(n);
        iso.iso = kIso;
        std::vector<int> list;
        iso.extract(&list);
        vertices = iso.mesh.vertex_count;
        faces = iso.mesh.face_count;
        crossed = list.size();
        benchmark::DoNotOptimize(iso.mesh.vertices.data());
    }
    state.counters["vertices"] = vertices;
    state.counters["faces"] = faces;
    state.counters["crossed_cells"] = double(crossed);
    // Peak resident memory of the process (with the cached test volumes),
    // and how far the extractions raised it.
    const double peak = memory_mib("VmHWM:");
    state.counters["peak_MiB"] = peak;
    state.counters["extra_MiB"] = peak - resident_before;
    state.SetLabel(std::string(kind_name[kind]) + " " + std::to_string(side) + "^3 q" + std::to_string(quality));
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int kind : {SPHERE, NOISY})
        for (int side : {64, 128, 256})
            for (int quality : {25, 50, 100})
                b->Args({kind, side, quality});
    b->Args({SPHERE, 512, 100});
}

BENCHMARK(BM_IsoSurface)->Apply(cases)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lattice the extraction samples, through IsoSurface::sample.
bool dump_grids(const std::string& dir)
{
    for (int kind : {SPHERE, NOISY})
        for (int side : {64, 128, 256})
            for (int quality : {25, 50, 100}) {
                Volume& v = const_cast<Volume&>(volume(Kind(kind), side));
                const int n = cells_for(side, quality);
                IsoSurface iso;
                iso.volume = &v;
                iso.cells = n;
                iso.cell_size = 1.0f / float(n);
                std::vector<double> grid;
                grid.reserve(std::size_t(n + 1) * (n + 1) * (n + 1));
                for (int i = 0; i <= n; ++i)
                    for (int j = 0; j <= n; ++j)
                        for (int k = 0; k <= n; ++k)
                            grid.push_back(iso.sample(float(i) * iso.cell_size, float(j) * iso.cell_size,
                                                      float(k) * iso.cell_size));
                const std::string name = dir + "/" + kind_name[kind] + "_" + std::to_string(side) + "_"
                                         + std::to_string(quality) + ".f64";
                std::ofstream out(name, std::ios::binary);
                out.write(reinterpret_cast<const char*>(grid.data()), std::streamsize(grid.size() * sizeof(double)));
                if (!out)
                    return false;
                std::printf("%s %d %g\n", name.c_str(), n + 1, double(kIso));
            }
    return true;
}

// Each case's mesh, as the program saves it.
bool dump_meshes(const std::string& dir)
{
    for (int kind : {SPHERE, NOISY})
        for (int side : {64, 128, 256})
            for (int quality : {25, 50, 100}) {
                IsoSurface iso;
                iso.volume = &const_cast<Volume&>(volume(Kind(kind), side));
                iso.cells = cells_for(side, quality);
                iso.cell_size = 1.0f / float(iso.cells);
                iso.iso = kIso;
                std::vector<int> list;
                if (!iso.extract(&list))
                    return false;
                const std::string name = dir + "/" + kind_name[kind] + "_" + std::to_string(side) + "_"
                                         + std::to_string(quality);
                if (!iso.mesh.save_OBJ((name + ".obj").c_str()))
                    return false;
                std::ofstream out(name + ".cells", std::ios::binary);
                out.write(reinterpret_cast<const char*>(list.data()), std::streamsize(list.size() * sizeof(int)));
                // The normals, which the OBJ file leaves out.
                std::ofstream normals(name + ".normals", std::ios::binary);
                for (const Vector& n : iso.mesh.normals)
                    normals.write(reinterpret_cast<const char*>(&n.x), 3 * sizeof(float));
                if (!out || !normals)
                    return false;
                std::printf("%s %d faces\n", name.c_str(), iso.mesh.face_count);
            }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* flag = "--dump_grids=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            return dump_grids(argv[i] + std::strlen(flag)) ? 0 : 1;
    const char* meshes = "--dump_meshes=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], meshes, std::strlen(meshes)) == 0)
            return dump_meshes(argv[i] + std::strlen(meshes)) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
