#include "Floodfill.h"
#include "Parallel.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include <omp.h>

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

using Cell = std::uint32_t;     // a label cell; grids are limited to fit

[[noreturn]] void invalid_channel()
{
    std::printf("ERROR: INCORRECT CHANNELS SET!! Floodfill::set_channel_mode(int id)\n");
    fatal_exit(1);
}

void check_channel(int channel)
{
    if (channel < Floodfill::CHANNEL_RGB_MEAN || channel > Floodfill::CHANNEL_ALPHA)
        invalid_channel();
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
    default: return (unsigned char)key;
    }
}

// The channel value of every key of a valid channel.
std::array<unsigned char, kMaxKey + 1> value_table(int channel)
{
    check_channel(channel);
    std::array<unsigned char, kMaxKey + 1> table{};
    const int last = channel == Floodfill::CHANNEL_RGB_MEAN ? 765 : channel == Floodfill::CHANNEL_RGBA_MEAN ? kMaxKey : 255;
    for (int key = 0; key <= last; ++key)
        table[key] = value_of_key(key, channel);
    return table;
}

bool band_rule(double v, double s, int band)
{
    return v < s + band && v > s - band;
}

// The entropy and class terms of the gain depend only on a count c out of
// n voxels (n <= 27): computed once, as the measure writes them.
struct GainTerms {
    double plogp[28][28];    // p ln p with p = c / n + eps
    double class_term[28][28];   // p^2 ln p

    GainTerms()
    {
        for (int n = 1; n <= 27; ++n)
            for (int c = 0; c <= n; ++c) {
                const double p = c / double(n) + kEpsilon;
                plogp[n][c] = p * std::log(p);
                class_term[n][c] = p * p * std::log(p);
            }
    }
};

// The gain of a block of n values whose first is the centre voxel's.
double gain_from_values(const double* v, int n, unsigned char upper)
{
    static const GainTerms terms;
    int low = 0;
    double s = 0;
    for (int i = 0; i < n; ++i) {
        low += v[i] < upper;
        s += v[i];
    }
    const double N = n;
    const double entropy = terms.plogp[n][low] - terms.plogp[n][n - low];

    const double m = s / N;
    double sq = 0;
    for (int i = 0; i < n; ++i)
        sq += (v[i] - m) * (v[i] - m);
    const double sigma = std::sqrt(sq / N);
    auto near = [&](double value) { return std::abs(int(value - m)) < sigma; };
    const bool centre_near = near(v[0]);
    int g = 0;
    for (int i = 0; i < n; ++i)
        g += near(v[i]) == centre_near;
    return entropy + terms.class_term[n][g];
}

// Label cells are read and claimed by several threads at once.
inline unsigned char load_label(const unsigned char* cell)
{
    return __atomic_load_n(cell, __ATOMIC_RELAXED);
}

inline void store_label(unsigned char* cell, unsigned char label)
{
    __atomic_store_n(cell, label, __ATOMIC_RELAXED);
}

// Turns a FREE cell into `label`; false when another thread got there first.
inline bool claim(unsigned char* cell, unsigned char label)
{
    unsigned char expected = LabelGrid::FREE;
    return __atomic_compare_exchange_n(cell, &expected, label, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}

// The source grid of one fill with its label cells.
struct Grid {
    int w, h, d;
    const unsigned char* vox;
    unsigned char* lab;
    std::size_t off[26];        // cell offsets in test order; negative ones wrap, as unsigned sums do
    std::size_t block_off[26];  // cell offsets in block order: z, then y, then x
    std::unique_ptr<unsigned char[]> values;   // channel value per cell, when a rule needs it

    explicit Grid(Floodfill& f)
        : w(f.source->texwidth), h(f.source->texheight), d(f.source->texdepth), vox(f.source->voxels),
          lab(f.labels.cells.data())
    {
        const std::ptrdiff_t row = std::ptrdiff_t(f.labels.row_stride());
        const std::ptrdiff_t plane = std::ptrdiff_t(f.labels.plane_stride());
        for (int i = 0; i < 26; ++i)
            off[i] = std::size_t(kOffsets[i][0] + kOffsets[i][1] * row + kOffsets[i][2] * plane);
        int i = 0;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy || dz)
                        block_off[i++] = std::size_t(dx + dy * row + dz * plane);
    }

    Cell cell(int x, int y, int z) const
    {
        return Cell(std::size_t(x + 1) + (std::size_t(y + 1) + std::size_t(z + 1) * std::size_t(h + 2))
                                             * std::size_t(w + 2));
    }

    // Calls fn(cell, voxel bytes) for every voxel, in memory order.
    template <class Fn>
    void each_voxel(Fn&& fn) const
    {
        const unsigned char* p = vox;
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y) {
                Cell c = cell(0, y, z);
                for (int x = 0; x < w; ++x, ++c, p += 4)
                    fn(c, p);
            }
    }

    // Calls fn(cell, voxel bytes) for every voxel, planes shared out over the
    // threads; fn must touch only its own cell.
    template <class Fn>
    void each_voxel_shared(Fn&& fn) const
    {
#pragma omp parallel for schedule(dynamic, 1) if (worth_sharing(std::size_t(w) * std::size_t(h) * std::size_t(d)))
        for (int z = 0; z < d; ++z) {
            const unsigned char* p = vox + std::size_t(z) * std::size_t(h) * std::size_t(w) * 4;
            for (int y = 0; y < h; ++y) {
                Cell c = cell(0, y, z);
                for (int x = 0; x < w; ++x, ++c, p += 4)
                    fn(c, p);
            }
        }
    }

    void compute_values(int channel)
    {
        const auto table = value_table(channel);
        const std::size_t cells = std::size_t(w + 2) * std::size_t(h + 2) * std::size_t(d + 2);
        values.reset(new unsigned char[cells]);
        // The border cells are never read; zeroed all the same.
        const std::size_t plane = std::size_t(w + 2) * std::size_t(h + 2);
        unsigned char* out = values.get();
        std::memset(out, 0, plane);
        std::memset(out + plane * std::size_t(d + 1), 0, plane);
#pragma omp parallel for schedule(dynamic, 1) if (worth_sharing(cells))
        for (int z = 0; z < d; ++z) {
            unsigned char* q = out + plane * std::size_t(z + 1);
            std::memset(q, 0, plane);
            const unsigned char* p = vox + std::size_t(z) * std::size_t(h) * std::size_t(w) * 4;
            for (int y = 0; y < h; ++y) {
                unsigned char* r = q + cell(0, y, -1);
                for (int x = 0; x < w; ++x, p += 4)
                    r[x] = table[voxel_key(p, channel)];
            }
        }
    }

    double gain(Cell c, unsigned char upper) const
    {
        double v[27];
        int n = 0;
        v[n++] = values[c];
        for (const std::size_t o : block_off)
            if (load_label(lab + c + o) != LabelGrid::OUTSIDE)
                v[n++] = values[c + o];
        return gain_from_values(v, n, upper);
    }
};

// Acceptors decide a candidate cell. Only the gain rule may remember a
// rejection: it depends on the voxel alone and costs a block's worth of work.
// Under the region rule each acceptance moves the statistics, so its fill
// keeps the exact stack order; the others may fill a row run at a time.
struct PassAccept {   // the rule was applied to every voxel beforehand
    static constexpr bool cache_rejects = false;
    static constexpr bool order_matters = false;
    bool operator()(Cell) const { return true; }
};

struct TableAccept {
    static constexpr bool cache_rejects = false;
    static constexpr bool order_matters = false;
    const Grid& g;
    std::array<bool, 256> pass;
    bool operator()(Cell c) const { return pass[g.values[c]]; }
};

// The region rule with the statistics of Floodfill::accept_region_value,
// bit for bit, without summing the whole history after every acceptance.
// The history's integer sum and sum of squares give the spread to within a
// proven bound; only a candidate that falls within that bound of the
// window's edge makes it sum the history as accept_region_value does. The
// standard deviation is left exact in the engine when the fill ends.
class RegionStats {
public:
    explicit RegionStats(Floodfill& f) : f_(f) { resync(); }
    ~RegionStats() { settle(); }
    RegionStats(const RegionStats&) = delete;
    RegionStats& operator=(const RegionStats&) = delete;

    bool accept(double v)
    {
        // The region labeller empties the history between regions.
        if (f_.history.size() != tracked_)
            resync();
        if (outside_window(v))
            return false;
        std::vector<int>& history = f_.history;
        const int e = int(v);
        if (history.size() < f_.capacity) {
            history.push_back(e);
            f_.sum += v;
        } else if (!history.empty()) {
            const int old = history.back();
            sum_ -= old;
            squares_ -= std::int64_t(old) * old;
            f_.sum -= old;
            history.back() = e;
            f_.sum += v;
        } else {
            return true;
        }
        sum_ += e;
        squares_ += std::int64_t(e) * e;
        tracked_ = history.size();
        f_.mean = f_.sum / double(history.size());
        if (history.size() < 25) {
            f_.std_dev = 100;
            pending_ = false;
        } else {
            pending_ = true;   // f_.std_dev is computed when a test needs it
        }
        return true;
    }

    // Leaves the exact standard deviation in the engine (unless the history
    // was changed behind its back, which sets the statistics itself).
    void settle()
    {
        if (pending_ && f_.history.size() == tracked_)
            f_.std_dev = f_.history_std();
        pending_ = false;
    }

private:
    void resync()
    {
        sum_ = squares_ = 0;
        for (const int e : f_.history) {
            sum_ += e;
            squares_ += std::int64_t(e) * e;
        }
        tracked_ = f_.history.size();
        pending_ = false;
    }

    // v <= mean - k std or v >= mean + k std, as accept_region_value tests it.
    bool outside_window(double v)
    {
        const double mean = f_.mean, k = f_.k;
        if (pending_) {
            constexpr double u = std::numeric_limits<double>::epsilon();
            const double n = double(f_.history.size());
            // sum (e - mean)^2 from the integer sums, and a bound on its
            // distance from the sequential sum that history_std makes.
            const double s2 = double(squares_), s1 = double(sum_);
            const double s = s2 - 2 * mean * s1 + n * mean * mean;
            const double scale = s2 + 2 * std::abs(mean) * std::abs(s1) + n * mean * mean;
            const double error = 16 * u * scale + (n + 4) * u * std::abs(s) + std::numeric_limits<double>::min();
            const double low = std::sqrt(std::max(0.0, s - error) / n) * (1 - 4 * u);
            const double high = std::sqrt((s + error) / n) * (1 + 4 * u);
            const double reach_low = std::min(k * low, k * high), reach_high = std::max(k * low, k * high);
            const double slack = 4 * u * (std::abs(mean) + reach_high) + std::numeric_limits<double>::min();
            // Certain on both sides: decide without the exact value.
            const bool surely_above_low = v > mean - reach_low + slack;
            const bool surely_below_low = v < mean - reach_high - slack;
            const bool surely_below_high = v < mean + reach_low - slack;
            const bool surely_above_high = v > mean + reach_high + slack;
            if (surely_below_low || surely_above_high)
                return true;
            if (surely_above_low && surely_below_high)
                return false;
            settle();
        }
        return v <= mean - k * f_.std_dev || v >= mean + k * f_.std_dev;
    }

    Floodfill& f_;
    std::int64_t sum_ = 0, squares_ = 0;   // of the history's entries
    std::size_t tracked_ = 0;              // the history's length at the last acceptance
    bool pending_ = false;
};

struct RegionAccept {
    static constexpr bool cache_rejects = false;
    static constexpr bool order_matters = true;
    RegionStats& stats;
    const Grid& g;
    bool operator()(Cell c) const { return stats.accept(g.values[c]); }
};

struct GainAccept {
    static constexpr bool order_matters = false;
    bool cache_rejects;
    const Floodfill& f;
    const Grid& g;
    bool operator()(Cell c) const
    {
        const unsigned char v = g.values[c];
        if (v >= f.upper)
            return true;
        return v >= f.lower && g.gain(c, f.upper) >= f.gain_threshold;
    }
};

// Tests the 26 neighbours of cell c in order and pushes the accepted ones,
// labelling each as it is pushed. The border is never free.
template <class Accept>
void push_all(const Grid& g, Cell c, std::vector<Cell>& stack, const Accept& accept)
{
    for (const std::size_t o : g.off) {
        const Cell n = Cell(c + o);
        unsigned char& label = g.lab[n];
        if (label != LabelGrid::FREE)
            continue;
        if (accept(n)) {
            stack.push_back(n);
            label = LabelGrid::SET;
        } else if (accept.cache_rejects) {
            label = LabelGrid::REJECTED;
        }
    }
}

// Takes cells off the stack until it is empty, marking each as taken.
template <class Accept>
void drain(Floodfill& f, const Grid& g, std::vector<Cell>& stack, const Accept& accept, bool counting)
{
    while (!stack.empty()) {
        if (counting)
            ++f.count;
        const Cell c = stack.back();
        stack.pop_back();
        g.lab[c] = LabelGrid::TAKEN;
        push_all(g, c, stack, accept);
    }
}

// Claims, into out, the free neighbours of cell c that accept; caches the
// rejections of a rule that allows it. A neighbour is claimed once, by
// whichever thread reaches it first.
template <class Accept>
void claim_neighbours(const Grid& g, Cell c, const Accept& accept, std::vector<Cell>& out)
{
    // The free neighbours as bits, found without a branch each: in noisy
    // volumes free and rejected cells alternate unpredictably.
    std::uint32_t open = 0;
    for (int k = 0; k < 26; ++k)
        open |= std::uint32_t(load_label(g.lab + c + g.block_off[k]) == LabelGrid::FREE) << k;
    for (; open; open &= open - 1) {
        const Cell n = Cell(c + g.block_off[__builtin_ctz(open)]);
        if (accept(n)) {
            if (claim(g.lab + n, LabelGrid::SET))
                out.push_back(n);
        } else if (accept.cache_rejects) {
            claim(g.lab + n, LabelGrid::REJECTED);
        }
    }
}

// A layered fill writes into each cell it reaches the number of steps
// from the seed by which it got there, as a code from LabelGrid::FIRST_STEP
// up that repeats every kStepCodes steps. Several threads lower a cell's
// steps as they find shorter ways to it; no cell is ever compared with one
// more than kStepCodes - 1 steps away (see advance_layers), so the codes
// read unambiguously.
constexpr int kStepCodes = 256 - LabelGrid::FIRST_STEP;

inline unsigned char step_code(long step)
{
    return (unsigned char)(LabelGrid::FIRST_STEP + step % kStepCodes);
}

// What a thread growing cells of one step compares its neighbours with:
// the code it gives them (step + 1), and the window of steps it reads codes
// in, from `low` (one below the round's first step) up.
struct StepWindow {
    unsigned char code;       // of step + 1
    unsigned char low_code;   // of low
    int reach;                // step + 1 - low

    StepWindow(long step, long low) : code(step_code(step + 1)), low_code(step_code(low)), reach(int(step + 1 - low)) {}

    // True for a code of more steps than step + 1.
    bool above(unsigned char label) const
    {
        const int from_low = int(label) - int(low_code);
        return (from_low < 0 ? from_low + kStepCodes : from_low) > reach;
    }
};

// Gives cell n the step w.code when it is free and accepts, or holds a
// larger step; true when it did.
template <class Accept>
inline bool lower_steps(const Grid& g, Cell n, const StepWindow& w, const Accept& accept)
{
    unsigned char* cell = g.lab + n;
    unsigned char now = load_label(cell);
    for (;;) {
        if (now == LabelGrid::FREE) {
            if (!accept(n)) {
                if (accept.cache_rejects)
                    claim(cell, LabelGrid::REJECTED);
                return false;
            }
        } else if (now < LabelGrid::FIRST_STEP || !w.above(now)) {
            return false;
        }
        // On failure `now` holds the cell's new label: decide again.
        if (__atomic_compare_exchange_n(cell, &now, w.code, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            return true;
    }
}

// Grows `layers` layers from the cells among `cells` that lie `from` steps
// from the seed, breadth first on this thread: a cell reached in fewer
// steps than it holds is given the fewer and grown again, so that when
// every thread has finished its cells each cell within from + layers steps
// holds its exact number of steps, whatever the order of the work. The
// cells reached at from + layers go to out (some may be lowered later, by
// other threads: their entries are then stale). Cells that hold steps
// below from - 1 are never met: a cell's neighbours lie one step from it.
template <class Accept>
void advance_layers(const Grid& g, const Cell* cells, std::size_t count, long from, int layers, const Accept& accept,
                    std::vector<std::vector<Cell>>& levels, std::vector<Cell>& out)
{
    const long low = from > 0 ? from - 1 : 0;
    if (levels.size() < std::size_t(layers))
        levels.resize(std::size_t(layers));
    for (int j = 1; j < layers; ++j)
        levels[std::size_t(j)].clear();
    for (int j = 0; j < layers; ++j) {
        const Cell* here = j == 0 ? cells : levels[std::size_t(j)].data();
        const std::size_t n = j == 0 ? count : levels[std::size_t(j)].size();
        std::vector<Cell>& next = j + 1 < layers ? levels[std::size_t(j) + 1] : out;
        const long step = from + j;
        const unsigned char code = step_code(step);
        const StepWindow window(step, low);
        // The labels worth a closer look in a neighbour: free, or more steps
        // than step + 1. Most neighbours hold neither; their test is a lookup.
        std::array<unsigned char, 256> look{};
        look[LabelGrid::FREE] = 1;
        for (int label = LabelGrid::FIRST_STEP; label < 256; ++label)
            look[std::size_t(label)] = window.above((unsigned char)label);
        for (std::size_t i = 0; i < n; ++i) {
            const Cell c = here[i];
            if (load_label(g.lab + c) != code)
                continue;   // reached in fewer steps since, and grown from there
            std::uint32_t near = 0;
            for (int k = 0; k < 26; ++k)
                near |= std::uint32_t(look[load_label(g.lab + c + g.block_off[k])]) << k;
            for (; near; near &= near - 1) {
                const Cell m = Cell(c + g.block_off[__builtin_ctz(near)]);
                if (lower_steps(g, m, window, accept))
                    next.push_back(m);
            }
        }
    }
}

// Buffers of a layered fill, kept across the regions of one fill. On many
// threads a layer is held as one list per thread (what that thread
// claimed), read as one sequence cut in pieces.
struct LayerBuffers {
    std::vector<Cell> layer, next, stack;
    std::vector<std::vector<Cell>> own[2], own_stack;   // per thread; own[round & 1] is read in a round
    std::vector<std::vector<std::vector<Cell>>> own_levels;   // per thread, a list per layer

    // The single list `layer` becomes the first thread's list of round 0.
    void spread(std::size_t threads)
    {
        for (auto& lists : own) {
            lists.resize(threads);
            for (auto& list : lists)
                list.clear();
        }
        own_stack.resize(threads);
        own_levels.resize(threads);
        own[0][0].swap(layer);
    }
};

// Takes cells depth first from `cells` (already claimed) with a stack of
// its own, claiming their free neighbours that accept, until the stack is
// empty or `budget` cells are taken; the claimed cells left untaken go to
// rest. Returns the number taken.
template <class Accept>
std::size_t expand_some(const Grid& g, const Cell* cells, std::size_t count, const Accept& accept,
                        std::size_t budget, std::vector<Cell>& stack, std::vector<Cell>& rest)
{
    stack.assign(cells, cells + count);
    std::size_t taken = 0;
    while (!stack.empty() && taken < budget) {
        const Cell c = stack.back();
        stack.pop_back();
        store_label(g.lab + c, LabelGrid::TAKEN);
        ++taken;
        claim_neighbours(g, c, accept, stack);
    }
    rest.insert(rest.end(), stack.begin(), stack.end());
    return taken;
}

// Runs rounds on every thread over the claimed cells in b.own[0], in
// pieces (of least_piece cells, or with pieces_per_thread, about that many
// a thread and no shorter): step(round, cells, count, stack, out) takes a piece, claims into the
// thread's own out list and returns the number of cells it took; what the
// threads claim makes the next round. Stops when a round claims nothing or
// after max_rounds rounds (the last round's claims stay claimed). One team
// of threads runs all rounds and meets once a round, after its shared
// loop: then every thread sees the same lists and decides alike whether to
// go on. Returns the number of cells taken.
template <class Step>
std::size_t rounds_on_all_threads(LayerBuffers& b, std::size_t least_piece, std::size_t pieces_per_thread,
                                  long max_rounds, Step step)
{
    const std::size_t lists = b.own[0].size();
    std::size_t taken = 0;
#pragma omp parallel num_threads(int(lists))
    {
        const std::size_t me = std::size_t(omp_get_thread_num()), team = std::size_t(omp_get_num_threads());
        for (long round = 0; round < max_rounds; ++round) {
            const std::vector<std::vector<Cell>>& in = b.own[round & 1];
            std::vector<std::vector<Cell>>& out = b.own[(round + 1) & 1];
            std::size_t total = 0;
            for (const auto& list : in)
                total += list.size();
            if (total == 0)
                break;
            // A few long pieces a thread: threads working on neighbouring
            // cells would fight over the cache lines of their labels.
            const std::size_t piece = pieces_per_thread
                                          ? std::max(least_piece, total / (pieces_per_thread * team) + 1)
                                          : least_piece;
            // The out lists were last read in the round before, which has
            // ended; in this round each thread writes only its own.
            for (std::size_t t = me; t < lists; t += team)
                out[t].clear();
            std::size_t mine = 0;
#pragma omp for schedule(dynamic, 1) nowait
            for (std::size_t p = 0; p < (total + piece - 1) / piece; ++p) {
                // Cells [p * piece, end) of the lists read one after another.
                std::size_t at = p * piece, end = std::min(total, at + piece), t = 0;
                while (at >= in[t].size()) {
                    at -= in[t].size();
                    ++t;
                }
                for (std::size_t left = end - p * piece; left > 0; ++t, at = 0) {
                    const std::size_t count = std::min(left, in[t].size() - at);
                    if (count > 0)
                        mine += step(round, in[t].data() + at, count, b.own_stack[me], out[me]);
                    left -= count;
                }
            }
#pragma omp atomic
            taken += mine;
            // The program starts with OpenMP's idle threads spinning only
            // briefly: a thread done with its round soon gives its core back.
#pragma omp barrier
        }
    }
    return taken;
}

// Takes the whole component reachable from the cells in buffers.layer
// (already claimed) through the cells that accept. In rounds: each thread
// takes a piece of the claimed cells and goes on depth first from them for
// a while; what is claimed but untaken then makes the next round. Every
// claimed cell is taken in the end, so the set, and its count, do not
// depend on the thread count; there are only a few rounds.
template <class Accept>
std::size_t component_fill(const Grid& g, LayerBuffers& b, const Accept& accept)
{
    constexpr std::size_t piece = 256, budget = std::size_t(1) << 14;
    const int threads = omp_get_max_threads();
    std::size_t taken = 0;
    // A small start grows on one thread until it gives every thread work.
    while (!b.layer.empty() && (threads == 1 || b.layer.size() <= piece)) {
        b.next.clear();
        taken += expand_some(g, b.layer.data(), b.layer.size(), accept, threads == 1 ? SIZE_MAX : 4 * budget,
                             b.stack, b.next);
        b.layer.swap(b.next);
    }
    if (b.layer.empty())
        return taken;
    b.spread(std::size_t(threads));
    return taken + rounds_on_all_threads(b, piece, 0, LONG_MAX,
                                         [&](long, const Cell* cells, std::size_t count, std::vector<Cell>& stack,
                                             std::vector<Cell>& out) {
                                             return expand_some(g, cells, count, accept, budget, stack, out);
                                         });
}

// Grows the fill from start layer by layer through the cells that accept,
// for at most max_layers layers, leaving in each cell reached its steps from
// start (step codes); the cells reached at max_layers steps are left SET.
// Once the layers are a few thousand cells wide, every thread grows its
// pieces of a layer several layers on before the threads meet. Each cell's
// steps, and so the cells reached, do not depend on the thread count.
template <class Accept>
void layer_fill(const Grid& g, LayerBuffers& b, Cell start, const Accept& accept, int max_layers)
{
    constexpr std::size_t shared_from = 16384, piece = 256;
    constexpr int layers_per_round = 8;
    const int threads = omp_get_max_threads();
    store_label(g.lab + start, step_code(0));
    b.layer.assign(1, start);
    long from = 0;
    b.own_levels.resize(1);
    for (; from < max_layers && !b.layer.empty() && (threads == 1 || b.layer.size() < shared_from); ++from) {
        b.next.clear();
        advance_layers(g, b.layer.data(), b.layer.size(), from, 1, accept, b.own_levels[0], b.next);
        b.layer.swap(b.next);
    }
    const unsigned char last = step_code(max_layers);
    if (from < max_layers && !b.layer.empty()) {
        const long rounds = (max_layers - from + layers_per_round - 1) / layers_per_round;
        const long start_step = from;
        b.spread(std::size_t(threads));
        rounds_on_all_threads(b, piece, 4, rounds,
                              [&](long round, const Cell* cells, std::size_t count, std::vector<Cell>&,
                                  std::vector<Cell>& out) {
                                  const long at = start_step + round * layers_per_round;
                                  const int layers = int(std::min<long>(layers_per_round, max_layers - at));
                                  advance_layers(g, cells, count, at, layers, accept,
                                                 b.own_levels[std::size_t(omp_get_thread_num())], out);
                                  return count;
                              });
        for (auto& lists : b.own)
            for (auto& list : lists) {
                b.layer.insert(b.layer.end(), list.begin(), list.end());
                list.clear();
            }
    }
    // The cells reached at the last step stay claimed, untaken.
    for (const Cell c : b.layer)
        if (load_label(g.lab + c) == last)
            store_label(g.lab + c, LabelGrid::SET);
}

// Takes the component of start (taken untested): in exact stack order where
// the rule needs it, else layer by layer on every core. The count is left
// to the caller.
template <class Accept>
void fill_component(Floodfill& f, const Grid& g, Cell start, const Accept& accept, LayerBuffers& buffers)
{
    if constexpr (Accept::order_matters) {
        buffers.layer.assign(1, start);
        drain(f, g, buffers.layer, accept, false);
    } else {
        // Without a limit on the layers: the whole component.
        layer_fill(g, buffers, start, accept, INT_MAX);
    }
}

// Runs body with the acceptor of the current mode; an unknown mode is the
// gain rule. With prefilter, a rule that looks at the voxel alone is applied
// to the whole grid first, marking the free voxels it turns down.
template <class Body>
void with_acceptor(Floodfill& f, Grid& g, bool prefilter, Body&& body)
{
    if (f.mode == FILL_NONZERO || f.mode == FILL_SEED_BAND) {
        const auto values = value_table(f.channel);
        std::array<bool, 256> pass{};
        const double s = f.mode == FILL_SEED_BAND ? f.channel_value(int(f.seed.x), int(f.seed.y), int(f.seed.z)) : 0;
        for (int v = 0; v < 256; ++v)
            pass[v] = f.mode == FILL_NONZERO ? v != 0 : band_rule(v, s, f.band);
        if (prefilter) {
            std::array<bool, kMaxKey + 1> key_pass{};
            for (int key = 0; key <= kMaxKey; ++key)
                key_pass[key] = pass[values[key]];
            const int channel = f.channel;
            g.each_voxel_shared([&](Cell c, const unsigned char* p) {
                if (!key_pass[voxel_key(p, channel)] && g.lab[c] == LabelGrid::FREE)
                    g.lab[c] = LabelGrid::REJECTED;
            });
            body(PassAccept{});
        } else {
            g.compute_values(f.channel);
            body(TableAccept{g, pass});
        }
        return;
    }
    g.compute_values(f.channel);
    if (f.mode == FILL_REGION) {
        RegionStats stats(f);
        body(RegionAccept{stats, g});
        return;
    }
    f.mode = FILL_GAIN;
    body(GainAccept{prefilter, f, g});
}

// Sizes the labels to the source when they were made for another grid.
// False (with a message) for a grid too large for 32-bit voxel indices.
bool prepare_labels(Floodfill& f)
{
    const Volume& v = *f.source;
    const std::size_t cells = (std::size_t(v.texwidth) + 2) * (std::size_t(v.texheight) + 2) * (std::size_t(v.texdepth) + 2);
    if (v.voxel_count() > std::size_t(INT32_MAX) || cells > std::size_t(UINT32_MAX)) {
        std::printf("Floodfill: the volume is too large to fill\n");
        return false;
    }
    if (!f.labels.matches(v.texwidth, v.texheight, v.texdepth))
        f.labels.reset(v.texwidth, v.texheight, v.texdepth);
    return true;
}

VolDomain* empty_domain(const char* name, const Vector* colour)
{
    return new VolDomain(name ? name : "", colour ? *colour : Vector());
}

// The domain of the voxels taken by the fill that just ended.
VolDomain* taken_domain(Floodfill& f, const char* name, const Vector* colour, std::size_t expected)
{
    return new VolDomain(f.labels.settle(true, expected), name ? name : "", colour ? *colour : Vector(), true);
}

// Stores the seed and starts the label and count of a seeded fill; false
// when the seed lies outside the grid (coordinates truncate toward zero).
bool start_seeded(Floodfill& f, const Vector& s, Cell& start)
{
    f.seed = s;
    f.current_label = 1;
    f.count = 0;
    const Volume& v = *f.source;
    if (!(s.x > -1.0f && s.y > -1.0f && s.z > -1.0f && s.x < float(v.texwidth) && s.y < float(v.texheight)
          && s.z < float(v.texdepth))) {
        std::printf("Floodfill: seed (%g, %g, %g) lies outside the volume\n", s.x, s.y, s.z);
        return false;
    }
    if (!prepare_labels(f))
        return false;
    start = Cell(f.labels.cell(int(s.x), int(s.y), int(s.z)));
    return true;
}

// The stack fill shared by the seeded fills.
VolDomain* stack_fill(Floodfill& f, Cell start, const char* name, const Vector* colour)
{
    Grid g(f);
    LayerBuffers buffers;
    with_acceptor(f, g, true, [&](const auto& accept) { fill_component(f, g, start, accept, buffers); });
    VolDomain* domain = taken_domain(f, name, colour, 0);
    f.count = int(domain->size());
    return domain;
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
    if (source)
        labels.reset(source->texwidth, source->texheight, source->texdepth);
    else
        labels = LabelGrid();
}

int Floodfill::set_channel_mode(int id)
{
    check_channel(id);
    channel = id;
    return id;
}

unsigned char Floodfill::channel_value(int x, int y, int z) const
{
    check_channel(channel);
    return value_of_key(voxel_key(source->voxels + 4 * source->index64(x, y, z), channel), channel);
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
    } else if (!history.empty()) {
        sum -= history.back();
        history.back() = int(v);
        sum += v;
    } else {
        return true;
    }
    mean = sum / double(history.size());
    std_dev = history_std();
    return true;
}

double Floodfill::history_std() const
{
    if (history.size() < 25)
        return 100;
    double sq = 0;
    for (const int e : history)
        sq += (e - mean) * (e - mean);
    return std::sqrt(sq / double(history.size()));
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
    // Always the 26-neighbourhood, whatever `kind` holds.
    double v[27];
    int n = 0;
    v[n++] = channel_value(x, y, z);
    for (const VoxelTriple& t : neighbour_list(x, y, z, source->texwidth, source->texheight, source->texdepth, 26))
        v[n++] = channel_value(t.x, t.y, t.z);
    return gain_from_values(v, n, upper);
}

void Floodfill::push_neighbours(int x, int y, int z, std::vector<VoxelTriple>& stack)
{
    if (!prepare_labels(*this))
        return;
    for (const auto& o : kOffsets) {
        const int nx = x + o[0], ny = y + o[1], nz = z + o[2];
        if (!voxel_in_bounds(nx, ny, nz, source->texwidth, source->texheight, source->texdepth))
            continue;
        unsigned char& label = labels.cells[labels.cell(nx, ny, nz)];
        if (label == LabelGrid::FREE && accept(x, y, z, nx, ny, nz)) {
            stack.push_back({nx, ny, nz});
            label = LabelGrid::SET;
        }
    }
}

VolDomain* Floodfill::fill_depth(Vector s, int depth, const char* name, Vector* colour)
{
    current_label = 1;
    count = 0;
    Cell start;
    if (depth <= 0 || !start_seeded(*this, s, start))
        return empty_domain(name, colour);

    Grid g(*this);
    std::vector<Cell> layer{start}, next;
    with_acceptor(*this, g, true, [&](const auto& accept) {
        if constexpr (!std::decay_t<decltype(accept)>::order_matters) {
            LayerBuffers buffers;
            layer_fill(g, buffers, start, accept, depth);
            return;
        }
        for (int i = 0; i < depth && !layer.empty(); ++i) {
            while (!layer.empty()) {
                const Cell c = layer.back();
                layer.pop_back();
                g.lab[c] = LabelGrid::TAKEN;
                push_all(g, c, next, accept);
                ++count;
            }
            layer.swap(next);
        }
    });
    VolDomain* domain = taken_domain(*this, name, colour, std::size_t(count));
    count = int(domain->size());
    return domain;
}

VolDomain* Floodfill::fill_seeded(Vector s, int b, const char* name, Vector* colour)
{
    history.clear();
    mean = std_dev = sum = 0;
    band = b;
    Cell start;
    if (!start_seeded(*this, s, start))
        return empty_domain(name, colour);
    if (mode == FILL_REGION) {
        const unsigned char alpha = source->voxels[4 * source->index64(int(s.x), int(s.y), int(s.z)) + 3];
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
    Cell start;
    if (!start_seeded(*this, s, start))
        return empty_domain(name, colour);
    return stack_fill(*this, start, name, colour);
}

VolDomain* Floodfill::fill_gain(int up, int low, double threshold, const char* name, Vector* colour)
{
    set_gain(*this, up, low, threshold);
    current_label = 1;
    if (!prepare_labels(*this))
        return empty_domain(name, colour);

    Grid g(*this);
    g.compute_values(channel);
    const GainAccept accept{true, *this, g};
    LayerBuffers buffers;
    // Memory order: every region goes into the one domain, so the visiting
    // order changes neither the result nor the number of regions.
    g.each_voxel([&](Cell c, const unsigned char*) {
        if (g.lab[c] != LabelGrid::FREE || g.values[c] < upper)
            return;
        g.lab[c] = LabelGrid::SET;
        buffers.layer.assign(1, c);
        component_fill(g, buffers, accept);
        ++current_label;
    });
    return taken_domain(*this, name, colour, 0);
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
        unsigned char* p = out + 4 * std::size_t(index);
        p[0] = rgba[0];
        p[1] = rgba[1];
        p[2] = rgba[2];
        p[3] = rgba[3];
    }
}

int Floodfill::label_regions()
{
    current_label = 0;
    if (prepare_labels(*this)) {
        Grid g(*this);
        std::vector<Cell> stack;
        with_acceptor(*this, g, false, [&](const auto& accept) {
            for (int x = 0; x < g.w; ++x)
                for (int y = 0; y < g.h; ++y)
                    for (int z = 0; z < g.d; ++z) {
                        history.clear();
                        mean = std_dev = sum = 0;
                        const Cell c = g.cell(x, y, z);
                        if (g.lab[c] != LabelGrid::FREE)
                            continue;
                        ++current_label;
                        stack.push_back(c);
                        drain(*this, g, stack, accept, false);
                    }
        });
        labels.settle(false);
    }
    std::printf("\n Regions Found: %i \n", current_label);
    apply_preview(nullptr);
    return 0;
}
