#include "Floodfill.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Platform.h"
#include "VolDomain.h"
#include "Volume.h"

namespace {

// The order in which a voxel's neighbours are tested; the region fill's
// statistics depend on it.
constexpr int kOffsets[26][3] = {
    {+1, 0, 0},   {-1, 0, 0},   {0, +1, 0},   {0, -1, 0},   {0, 0, +1},   {0, 0, -1},  {-1, +1, 0},
    {-1, -1, 0},  {+1, +1, 0},  {+1, -1, 0},  {0, +1, +1},  {0, -1, +1},  {+1, 0, +1}, {-1, 0, +1},
    {-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}, {0, +1, -1},  {0, -1, -1}, {-1, 0, -1},
    {+1, 0, -1},  {-1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}};

constexpr double kEpsilon = 1e-12;
constexpr int kMaxKey = 1020;   // the largest byte sum, R + G + B + A

[[noreturn]] void invalid_channel()
{
    std::printf("ERROR: INCORRECT CHANNELS SET!! Floodfill::set_channel_mode(int id)\n");
    fatal_exit(1);
}

// What a channel's value is computed from: the byte sum for the two means,
// the byte itself otherwise. Keys let a fill look values up in a table.
inline int voxel_key(const unsigned char* p, int channel)
{
    switch (channel) {
    case Floodfill::CHANNEL_RGB_MEAN: return p[0] + p[1] + p[2];
    case Floodfill::CHANNEL_RGBA_MEAN: return p[0] + p[1] + p[2] + p[3];
    default: return p[channel - Floodfill::CHANNEL_RED];
    }
}

unsigned char value_of_key(int key, int channel)
{
    switch (channel) {
    case Floodfill::CHANNEL_RGB_MEAN: return (unsigned char)(int)(double(key) * 0.3333333333333333);
    case Floodfill::CHANNEL_RGBA_MEAN: return (unsigned char)(int)(double(key) * 0.25);
    case Floodfill::CHANNEL_RED:
    case Floodfill::CHANNEL_GREEN:
    case Floodfill::CHANNEL_BLUE:
    case Floodfill::CHANNEL_ALPHA: return (unsigned char)key;
    default: invalid_channel();
    }
}

// Channel value of every possible key, built once per fill.
struct ValueTable {
    int channel;
    std::array<unsigned char, kMaxKey + 1> value{};

    explicit ValueTable(int ch) : channel(ch)
    {
        const int last = ch <= Floodfill::CHANNEL_RGBA_MEAN ? (ch == 0 ? 765 : kMaxKey) : 255;
        for (int key = 0; key <= last; ++key)
            value[key] = value_of_key(key, ch);
    }
    unsigned char operator()(const unsigned char* voxel) const { return value[voxel_key(voxel, channel)]; }
};

// The source grid of one fill with its label bytes.
struct Grid {
    int w, h, d;
    const unsigned char* vox;
    unsigned char* lab;
    std::size_t off[26];   // linear offsets; negative ones wrap, as unsigned sums do

    explicit Grid(Floodfill& f)
        : w(f.source->texwidth), h(f.source->texheight), d(f.source->texdepth), vox(f.source->voxels),
          lab(f.labels.data())
    {
        for (int i = 0; i < 26; ++i)
            off[i] = std::size_t(std::ptrdiff_t(kOffsets[i][0])
                                 + (std::ptrdiff_t(kOffsets[i][1]) + std::ptrdiff_t(kOffsets[i][2]) * h)
                                       * std::ptrdiff_t(w));
    }
    std::size_t index(int x, int y, int z) const
    {
        return std::size_t(x) + (std::size_t(y) + std::size_t(z) * std::size_t(h)) * std::size_t(w);
    }
};

// The population standard deviation of n values about mean.
template <class Values>
double population_std(const Values& values, std::size_t n, double mean)
{
    double sq = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dv = double(values[i]) - mean;
        sq += dv * dv;
    }
    return std::sqrt(sq / double(n));
}

// The gain of the block around (x, y, z); value_at reads one voxel's value.
// The neighbours are always the 26 of the block, whatever `kind` says.
template <class ValueAt>
double gain_of(int x, int y, int z, int w, int h, int d, unsigned char upper, const ValueAt& value_at)
{
    double v[27];
    int n = 0;
    v[n++] = value_at(x, y, z);
    for (int nz = z - 1; nz <= z + 1; ++nz)
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx)
                if ((nx != x || ny != y || nz != z) && voxel_in_bounds(nx, ny, nz, w, h, d))
                    v[n++] = value_at(nx, ny, nz);

    int low = 0;
    double s = 0;
    for (int i = 0; i < n; ++i) {
        low += v[i] < upper;
        s += v[i];
    }
    const double N = n;
    const double l = low / N + kEpsilon;
    const double hi = (n - low) / N + kEpsilon;
    const double entropy = l * std::log(l) - hi * std::log(hi);

    const double m = s / N;
    const double sigma = population_std(v, std::size_t(n), m);
    auto near = [&](double value) { return std::abs(int(value - m)) < sigma; };
    const bool centre_near = near(v[0]);
    int g = 0;
    for (int i = 0; i < n; ++i)
        g += near(v[i]) == centre_near;
    const double gp = g / N + kEpsilon;
    return entropy + gp * gp * std::log(gp);
}

// Acceptors: one per mode, each deciding a candidate at linear index n.
// Only the gain rule may remember a rejection: it depends on the voxel alone
// and costs a neighbourhood's worth of work.
struct TableAccept {
    static constexpr bool cache_rejects = false;
    const unsigned char* vox;
    int channel;
    std::array<bool, kMaxKey + 1> pass{};
    bool operator()(int, int, int, std::size_t n) const { return pass[voxel_key(vox + 4 * n, channel)]; }
};

template <class Rule>
TableAccept table_accept(const Grid& g, const ValueTable& values, const Rule& rule)
{
    TableAccept a{g.vox, values.channel};
    for (int key = 0; key <= kMaxKey; ++key)
        a.pass[key] = rule(values.value[key]);
    return a;
}

bool band_rule(double v, double s, int band)
{
    return v < s + band && v > s - band;
}

struct RegionAccept {
    static constexpr bool cache_rejects = false;
    Floodfill& f;
    const unsigned char* vox;
    const ValueTable& values;
    bool operator()(int, int, int, std::size_t n) { return f.accept_region_value(values(vox + 4 * n)); }
};

struct GainAccept {
    bool cache_rejects;
    const Floodfill& f;
    const Grid& g;
    const ValueTable& values;
    bool operator()(int nx, int ny, int nz, std::size_t n) const
    {
        const unsigned char v = values(g.vox + 4 * n);
        if (v >= f.upper)
            return true;
        if (v < f.lower)
            return false;
        const auto value_at = [this](int x, int y, int z) { return values(g.vox + 4 * g.index(x, y, z)); };
        return gain_of(nx, ny, nz, g.w, g.h, g.d, f.upper, value_at) >= f.gain_threshold;
    }
};

// Tests the 26 neighbours of (x, y, z) in order and pushes the accepted
// ones, labelling each as it is pushed.
template <class Accept>
void push_all(const Grid& g, int x, int y, int z, std::vector<VoxelTriple>& stack, Accept& accept)
{
    const std::size_t base = g.index(x, y, z);
    const bool interior = x > 0 && y > 0 && z > 0 && x + 1 < g.w && y + 1 < g.h && z + 1 < g.d;
    for (int i = 0; i < 26; ++i) {
        const int nx = x + kOffsets[i][0], ny = y + kOffsets[i][1], nz = z + kOffsets[i][2];
        if (!interior && !voxel_in_bounds(nx, ny, nz, g.w, g.h, g.d))
            continue;
        const std::size_t n = base + g.off[i];
        unsigned char& label = g.lab[n];
        if (label != Floodfill::LABEL_FREE)
            continue;
        if (accept(nx, ny, nz, n)) {
            stack.push_back({nx, ny, nz});
            label = Floodfill::LABEL_SET;
        } else if (accept.cache_rejects) {
            label = Floodfill::LABEL_REJECTED;
        }
    }
}

// Takes voxels off the stack until it is empty, marking each as taken.
template <class Accept>
void drain(Floodfill& f, const Grid& g, std::vector<VoxelTriple>& stack, Accept& accept, bool counting)
{
    while (!stack.empty()) {
        if (counting)
            ++f.count;
        const VoxelTriple t = stack.back();
        stack.pop_back();
        g.lab[g.index(t.x, t.y, t.z)] = Floodfill::LABEL_TAKEN;
        push_all(g, t.x, t.y, t.z, stack, accept);
    }
}

// Runs body with the acceptor of the current mode; an unknown mode is the gain rule.
template <class Body>
void with_acceptor(Floodfill& f, const Grid& g, bool cache_rejects, Body&& body)
{
    const ValueTable values(f.channel);
    switch (f.mode) {
    case FILL_NONZERO: {
        TableAccept a = table_accept(g, values, [](unsigned char v) { return v != 0; });
        body(a);
        return;
    }
    case FILL_SEED_BAND: {
        const unsigned char s = f.channel_value(int(f.seed.x), int(f.seed.y), int(f.seed.z));
        TableAccept a = table_accept(g, values, [&](unsigned char v) { return band_rule(v, s, f.band); });
        body(a);
        return;
    }
    case FILL_REGION: {
        RegionAccept a{f, g.vox, values};
        body(a);
        return;
    }
    default: {
        f.mode = FILL_GAIN;
        GainAccept a{cache_rejects, f, g, values};
        body(a);
        return;
    }
    }
}

// Ends a fill: collects the voxels taken in it, ascending, and returns the
// other per-fill states to "labelled" or "free".
std::vector<int32_t> settle_labels(std::vector<unsigned char>& labels, bool collect)
{
    std::vector<int32_t> taken;
    unsigned char* p = labels.data();
    const std::size_t n = labels.size();
    auto settle = [&](std::size_t i) {
        if (p[i] == Floodfill::LABEL_TAKEN) {
            if (collect)
                taken.push_back(int32_t(i));
            p[i] = Floodfill::LABEL_SET;
        } else if (p[i] == Floodfill::LABEL_REJECTED) {
            p[i] = Floodfill::LABEL_FREE;
        }
    };
    constexpr std::uint64_t kAllSet = 0x0101010101010101ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word == 0 || word == kAllSet)
            continue;
        for (std::size_t j = i; j < i + 8; ++j)
            settle(j);
    }
    for (; i < n; ++i)
        settle(i);
    return taken;
}

VolDomain* empty_domain(const char* name, const Vector* colour)
{
    return new VolDomain(name ? name : "", colour ? *colour : Vector());
}

// The domain of the voxels taken by the fill that just ended.
VolDomain* taken_domain(Floodfill& f, const char* name, const Vector* colour)
{
    return new VolDomain(settle_labels(f.labels, true), name ? name : "", colour ? *colour : Vector(), true);
}

// The seed's voxel, when it lies in the grid; the coordinates truncate toward zero.
bool seed_voxel(const Vector& s, const Volume& v, VoxelTriple& out)
{
    if (!(s.x > -1.0f && s.y > -1.0f && s.z > -1.0f && s.x < float(v.texwidth) && s.y < float(v.texheight)
          && s.z < float(v.texdepth))) {
        std::printf("Floodfill: seed (%g, %g, %g) lies outside the volume\n", s.x, s.y, s.z);
        return false;
    }
    out = {int(s.x), int(s.y), int(s.z)};
    return true;
}

void size_labels(Floodfill& f)
{
    const std::size_t n = f.source->voxel_count();
    if (f.labels.size() != n)
        f.labels.assign(n, Floodfill::LABEL_FREE);
}

// The stack fill shared by the seeded fills, from a seed inside the grid.
VolDomain* stack_fill(Floodfill& f, VoxelTriple start, const char* name, const Vector* colour)
{
    size_labels(f);
    const Grid g(f);
    std::vector<VoxelTriple> stack{start};
    with_acceptor(f, g, true, [&](auto& accept) { drain(f, g, stack, accept, true); });
    return taken_domain(f, name, colour);
}

// Stores the seed and starts the label and count of a seeded fill; false
// when the seed lies outside the grid.
bool start_seeded(Floodfill& f, const Vector& s, VoxelTriple& start)
{
    f.seed = s;
    f.current_label = 1;
    f.count = 0;
    return seed_voxel(s, *f.source, start);
}

void set_gain(Floodfill& f, int upper, int lower, double threshold)
{
    f.upper = (unsigned char)upper;
    f.lower = (unsigned char)lower;
    f.gain_threshold = threshold;
    f.kind = 26;
    f.mode = FILL_GAIN;
}

} // namespace

std::vector<VoxelTriple> neighbour_list(int x, int y, int z, int dimX, int dimY, int dimZ, int kind)
{
    std::vector<VoxelTriple> list;
    if (kind != 26)
        return list;
    for (int nz = z - 1; nz <= z + 1; ++nz)
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx)
                if ((nx != x || ny != y || nz != z) && voxel_in_bounds(nx, ny, nz, dimX, dimY, dimZ))
                    list.push_back({nx, ny, nz});
    return list;
}

void Floodfill::reset()
{
    mode = FILL_NONZERO;
    labels.assign(source ? source->voxel_count() : 0, LABEL_FREE);
}

int Floodfill::set_channel_mode(int id)
{
    if (id < CHANNEL_RGB_MEAN || id > CHANNEL_ALPHA)
        invalid_channel();
    channel = id;
    return id;
}

unsigned char Floodfill::channel_value(int x, int y, int z) const
{
    if (channel < CHANNEL_RGB_MEAN || channel > CHANNEL_ALPHA)
        invalid_channel();
    const unsigned char* p = source->voxels + 4 * source->index64(x, y, z);
    return value_of_key(voxel_key(p, channel), channel);
}

bool Floodfill::accept(int x, int y, int z, int nx, int ny, int nz)
{
    switch (mode) {
    case FILL_NONZERO: return channel_value(nx, ny, nz) != 0;
    case FILL_SEED_BAND: return accept_band(x, y, z, nx, ny, nz);
    case FILL_REGION: return accept_region(x, y, z, nx, ny, nz);
    default: mode = FILL_GAIN; return accept_gain(nx, ny, nz);
    }
}

bool Floodfill::accept_band(int, int, int, int nx, int ny, int nz) const
{
    const unsigned char s = channel_value(int(seed.x), int(seed.y), int(seed.z));
    return band_rule(channel_value(nx, ny, nz), s, band);
}

bool Floodfill::accept_region(int, int, int, int nx, int ny, int nz)
{
    return accept_region_value(channel_value(nx, ny, nz));
}

bool Floodfill::accept_region_value(double v)
{
    if (v <= mean - k * std_dev || v >= mean + k * std_dev)
        return false;
    if (history.size() < capacity) {
        history.push_back(int(v));
        sum += v;
        mean = sum / double(history.size());
        std_dev = history_std();
    } else if (!history.empty()) {
        sum -= history.back();
        history.back() = int(v);
        sum += v;
        mean = sum / double(history.size());
        std_dev = history_std();
    }
    return true;
}

double Floodfill::history_std() const
{
    if (history.size() < 25)
        return 100;
    return population_std(history, history.size(), mean);
}

double Floodfill::history_mean()
{
    if (history.empty())
        return 0;
    sum += history.back();
    return sum / double(history.size());
}

bool Floodfill::accept_gain(int x, int y, int z) const
{
    const unsigned char v = channel_value(x, y, z);
    if (v >= upper)
        return true;
    return v >= lower && gain_measure(x, y, z) >= gain_threshold;
}

double Floodfill::gain_measure(int x, int y, int z) const
{
    const auto value_at = [this](int vx, int vy, int vz) { return channel_value(vx, vy, vz); };
    return gain_of(x, y, z, source->texwidth, source->texheight, source->texdepth, upper, value_at);
}

void Floodfill::push_neighbours(int x, int y, int z, std::vector<VoxelTriple>& stack)
{
    size_labels(*this);
    const Grid g(*this);
    with_acceptor(*this, g, false, [&](auto& accept) { push_all(g, x, y, z, stack, accept); });
}

VolDomain* Floodfill::fill_depth(Vector s, int depth, const char* name, Vector* colour)
{
    current_label = 1;
    count = 0;
    VoxelTriple start;
    if (depth <= 0 || !start_seeded(*this, s, start))
        return empty_domain(name, colour);

    size_labels(*this);
    const Grid g(*this);
    std::vector<VoxelTriple> layer{start}, next;
    with_acceptor(*this, g, true, [&](auto& accept) {
        for (int i = 0; i < depth && !layer.empty(); ++i) {
            while (!layer.empty()) {
                const VoxelTriple t = layer.back();
                layer.pop_back();
                g.lab[g.index(t.x, t.y, t.z)] = LABEL_TAKEN;
                push_all(g, t.x, t.y, t.z, next, accept);
                ++count;
            }
            layer.swap(next);
        }
    });
    return taken_domain(*this, name, colour);
}

VolDomain* Floodfill::fill_seeded(Vector s, int b, const char* name, Vector* colour)
{
    history.clear();
    mean = std_dev = sum = 0;
    band = b;
    VoxelTriple start;
    if (!start_seeded(*this, s, start))
        return empty_domain(name, colour);
    if (mode == FILL_REGION) {
        const unsigned char alpha = source->voxels[4 * source->index64(start.x, start.y, start.z) + 3];
        history.push_back(alpha);
        sum = alpha;
        mean = sum;
        std_dev = 100;
    }
    return stack_fill(*this, start, name, colour);
}

VolDomain* Floodfill::fill_gain_seeded(Vector s, int up, int low, double threshold, const char* name,
                                       Vector* colour)
{
    set_gain(*this, up, low, threshold);
    VoxelTriple start;
    if (!start_seeded(*this, s, start))
        return empty_domain(name, colour);
    return stack_fill(*this, start, name, colour);
}

VolDomain* Floodfill::fill_gain(int up, int low, double threshold, const char* name, Vector* colour)
{
    set_gain(*this, up, low, threshold);
    current_label = 1;

    size_labels(*this);
    const Grid g(*this);
    const ValueTable values(channel);
    GainAccept accept{true, *this, g, values};
    std::vector<VoxelTriple> stack;
    // Memory order: every region goes into the one domain, so the visiting
    // order changes neither the result nor the number of regions.
    std::size_t n = 0;
    for (int z = 0; z < g.d; ++z)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x, ++n) {
                if (g.lab[n] != LABEL_FREE || values(g.vox + 4 * n) < upper)
                    continue;
                stack.push_back({x, y, z});
                drain(*this, g, stack, accept, false);
                ++current_label;
            }
    return taken_domain(*this, name, colour);
}

void Floodfill::apply_preview(const VolDomain* domain)
{
    if (!domain)
        return;
    if (!source || !output || !source->voxels || !output->voxels || output->texwidth != source->texwidth
        || output->texheight != source->texheight || output->texdepth != source->texdepth) {
        std::printf("Floodfill: no preview, the output volume does not match the source\n");
        return;
    }
    const std::size_t n = source->voxel_count();
    unsigned char dimmed[256];
    for (int a = 0; a < 256; ++a)
        dimmed[a] = (unsigned char)(int)(a * 0.1);
    const unsigned char* in = source->voxels;
    unsigned char* out = output->voxels;
    for (std::size_t i = 0; i < 4 * n; i += 4) {
        out[i] = in[i];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i + 2];
        out[i + 3] = dimmed[in[i + 3]];
    }
    const Vector& c = domain->colour;
    const unsigned char rgba[4] = {(unsigned char)(int)c.x, (unsigned char)(int)c.y, (unsigned char)(int)c.z,
                                   (unsigned char)(int)c.w};
    for (const int32_t index : domain->voxels) {
        // Indices made on another grid are not this volume's voxels.
        if (index < 0 || std::size_t(index) >= n)
            continue;
        std::memcpy(out + 4 * std::size_t(index), rgba, 4);
    }
}

int Floodfill::label_regions()
{
    current_label = 0;
    size_labels(*this);
    const Grid g(*this);
    std::vector<VoxelTriple> stack;
    with_acceptor(*this, g, false, [&](auto& accept) {
        for (int x = 0; x < g.w; ++x)
            for (int y = 0; y < g.h; ++y)
                for (int z = 0; z < g.d; ++z) {
                    history.clear();
                    mean = std_dev = sum = 0;
                    if (g.lab[g.index(x, y, z)] != LABEL_FREE)
                        continue;
                    ++current_label;
                    stack.push_back({x, y, z});
                    drain(*this, g, stack, accept, false);
                }
    });
    std::printf("\n Regions Found: %i \n", current_label);
    settle_labels(labels, false);
    apply_preview(nullptr);
    return 0;
}
