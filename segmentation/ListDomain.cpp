/*
 * Keeps an ordered list of domain pointers, owned or borrowed, and builds RGBA volumes or new
 * combined domains from their ascending voxel arrays. A k-way merge walks every domain's array
 * once, in step, and hands over each index together with the set of domains standing on it.
 * Painting, union and exclusive are callbacks on that merge, while intersection walks the first
 * domain and moves cursors forward on the rest. Painting goes through indices in ascending order
 * and fills the gaps between them with cleared or tissue-derived voxels, so each voxel of the grid
 * gets written. Whether the list owns its domains decides if clear, remove and destruction delete
 * them.
 */
#include "ListDomain.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

struct Cursor {
    const int32_t* data;
    std::size_t size;
    std::size_t pos;
};

// Each cursor starts at position 0 and points into the domain's own vector, so that vector must
// not change while the cursors are in use.
std::vector<Cursor> make_cursors(const std::vector<VolDomain*>& domains)
{
    std::vector<Cursor> cursors;
    cursors.reserve(domains.size());
    for (const VolDomain* d : domains)
        cursors.push_back({d->voxels.data(), d->voxels.size(), 0});
    return cursors;
}

// The k-way merge over all domains: each step hands the smallest current
// index and the positions of the domains standing on it, then advances them.
// A domain that repeats an index brings it up again in a later step.
template <typename Step>
void merge_steps(const std::vector<VolDomain*>& domains, Step step)
{
    std::vector<Cursor> cursors = make_cursors(domains);
    std::vector<int> set;
    set.reserve(cursors.size());
    // Each pass takes the smallest value among cursors not at their end, then gathers every cursor
    // on it: with domains {1,3} and {3,4} the steps are 1 with {0}, 3 with {0,1}, then 4 with {1}.
    for (;;) {
        bool any = false;
        int32_t v = 0;
        for (const Cursor& c : cursors)
            if (c.pos < c.size && (!any || c.data[c.pos] < v)) {
                v = c.data[c.pos];
                any = true;
            }
        if (!any)
            return;
        set.clear();
        for (std::size_t i = 0; i < cursors.size(); ++i)
            if (cursors[i].pos < cursors[i].size && cursors[i].data[cursors[i].pos] == v)
                set.push_back(int(i));
        step(v, set);
        for (int i : set)
            ++cursors[std::size_t(i)].pos;
    }
}

// Truncates toward zero; values outside a byte are clamped.
unsigned char to_byte(float f)
{
    // The negated test also sends NaN to 0, along with zero and negatives; 254.9 gives 254.
    if (!(f > 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return static_cast<unsigned char>(f);
}

// The product is taken in 64 bits, and any non-positive dimension gives 0 voxels, so painting then
// writes nothing.
int64_t voxel_count(int width, int height, int depth)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    return int64_t(width) * height * depth;
}

// Voxels [from, to) outside every domain: cleared, or the tissue seen
// through percent of its alpha.
void fill_gap(unsigned char* buffer, const unsigned char* tissue, int percent, int64_t from, int64_t to)
{
    if (from >= to)
        return;
    unsigned char* out = buffer + std::size_t(from) * 4;
    const std::size_t bytes = std::size_t(to - from) * 4;
    if (!tissue) {
        std::memset(out, 0, bytes);
        return;
    }
    const unsigned char* in = tissue + std::size_t(from) * 4;
    // RGB is copied unchanged and alpha is scaled: alpha 200 at percent 30 gives 6000 / 100 = 60.
    for (std::size_t i = 0; i < bytes; i += 4) {
        out[i] = in[i];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i + 2];
        out[i + 3] = static_cast<unsigned char>((int(in[i + 3]) * percent) / 100);
    }
}

void paint(const std::vector<VolDomain*>& domains, unsigned char* buffer, const unsigned char* tissue,
           int percent, int64_t n)
{
    std::vector<Vector> colours;
    colours.reserve(domains.size());
    for (const VolDomain* d : domains)
        colours.push_back(d->colour);

    // Every voxel below mark has already been written, either by a gap fill or by a domain.
    int64_t mark = 0;   // first voxel not yet written
    merge_steps(domains, [&](int32_t v, const std::vector<int>& set) {
        if (v < 0 || v >= n)
            return;     // made on another grid: never written
        // Only the first visit of an index fills the gap before it; a repeated index arrives with
        // v below mark and just writes its own voxel again.
        if (v >= mark) {
            fill_gap(buffer, tissue, percent, mark, v);
            mark = int64_t(v) + 1;
        }
        // Each domain's alpha is its weight, and the output alpha is the largest weight, not the
        // mean: (255,0,0, w 100) with (0,0,255, w 50) gives r 25500 / 150 = 170, b 85, alpha 100.
        float r = 0, g = 0, b = 0, w = 0, m = 0;
        for (int i : set) {
            const Vector& c = colours[std::size_t(i)];
            r += c.w * c.x;
            g += c.w * c.y;
            b += c.w * c.z;
            w += c.w;
            m = std::max(m, c.w);
        }
        unsigned char* out = buffer + std::size_t(v) * 4;
        // A total weight of zero would divide by zero, so the voxel is cleared instead.
        if (w == 0.0f) {
            std::memset(out, 0, 4);
            return;
        }
        out[0] = to_byte(r / w);
        out[1] = to_byte(g / w);
        out[2] = to_byte(b / w);
        out[3] = to_byte(m);
    });
    // Covers the grid after the last painted voxel; with no domains this is the whole grid.
    fill_gap(buffer, tissue, percent, mark, n);
}

} // namespace

ListDomain::~ListDomain()
{
    clear();
}

// The source is emptied so that its destructor, which may still be owning, deletes nothing this
// list now holds.
ListDomain::ListDomain(ListDomain&& other) noexcept
    : domains(std::move(other.domains)), owning(other.owning)
{
    other.domains.clear();
}

ListDomain& ListDomain::operator=(ListDomain&& other) noexcept
{
    if (this != &other) {
        // This list's own domains are released, and deleted in an owning list, before the other's
        // are taken over.
        clear();
        domains = std::move(other.domains);
        owning = other.owning;
        other.domains.clear();
    }
    return *this;
}

void ListDomain::add(VolDomain* domain)
{
    if (domain)
        domains.push_back(domain);
}

void ListDomain::clear()
{
    if (owning)
        for (VolDomain* d : domains)
            delete d;
    domains.clear();
}

void ListDomain::remove(std::vector<int> positions)
{
    // Sorting highest first means each erase shifts only positions already handled: removing {1,
    // 3} from five entries erases 3, then 1, both the intended domains. The descending sort also
    // puts repeats next to each other for unique.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (int p : positions)
        remove_at(p);
}

void ListDomain::remove_at(int position)
{
    if (VolDomain* d = erase_at(position))
        if (owning)
            delete d;
}

VolDomain* ListDomain::erase_at(int position)
{
    // An out-of-range position gives null, so remove_at then does nothing.
    if (position < 0 || std::size_t(position) >= domains.size())
        return nullptr;
    VolDomain* d = domains[std::size_t(position)];
    domains.erase(domains.begin() + position);
    return d;
}

// This list forgets the pointers; whoever still holds them must release them.
void ListDomain::detach_all()
{
    domains.clear();
}

ListDomain ListDomain::select(const std::vector<int>& positions) const
{
    ListDomain selection;
    // Not owning, so destroying or clearing the selection deletes none of the shared domains.
    selection.owning = false;
    selection.domains.reserve(positions.size());
    for (int p : positions) {
        // A negative position is caught here, because its size_t conversion would be a huge index;
        // at() throws for positions past the end. A repeated position puts the same domain in
        // twice.
        if (p < 0)
            throw std::out_of_range("ListDomain::select: negative position");
        selection.domains.push_back(domains.at(std::size_t(p)));
    }
    return selection;
}

void ListDomain::render_volume(unsigned char* buffer, int width, int height, int depth, int format_in,
                               int format_out) const
{
    // Unless both format values are 4, or when the buffer is null, the buffer is left untouched; a
    // null tissue makes paint clear the gaps.
    if (format_in != 4 || format_out != 4 || !buffer)
        return;
    paint(domains, buffer, nullptr, 0, voxel_count(width, height, depth));
}

void ListDomain::render_with_tissue(unsigned char* buffer, const unsigned char* tissue, int percent, int width,
                                    int height, int depth, int format_in, int format_out) const
{
    if (format_in != 4 || format_out != 4 || !buffer || !tissue)
        return;
    paint(domains, buffer, tissue, percent, voxel_count(width, height, depth));
}

std::unique_ptr<VolDomain> ListDomain::union_all(const std::string& name, const Vector& colour) const
{
    std::vector<int32_t> out;
    // Every merge step emits its value, so the output is ascending; an index repeated within one
    // domain is emitted again.
    merge_steps(domains, [&](int32_t v, const std::vector<int>&) { out.push_back(v); });
    return std::make_unique<VolDomain>(std::move(out), name, colour);
}

std::unique_ptr<VolDomain> ListDomain::exclusive(const std::string& name, const Vector& colour) const
{
    std::vector<int32_t> out;
    merge_steps(domains, [&](int32_t v, const std::vector<int>& set) {
        // An index standing on exactly one cursor is kept; any value that two domains share in the
        // same step is dropped.
        if (set.size() == 1)
            out.push_back(v);
    });
    return std::make_unique<VolDomain>(std::move(out), name, colour);
}

std::unique_ptr<VolDomain> ListDomain::intersection(const std::string& name, const Vector& colour) const
{
    std::vector<int32_t> out;
    if (!domains.empty()) {
        // The first domain is the pivot; every other must hold each value.
        std::vector<Cursor> others = make_cursors(domains);
        others.erase(others.begin());
        // The pivot is ascending, so the other cursors only ever move forward: pivot {2,5,7}
        // against {5,6} rejects 2 (cursor on 5), emits 5, then runs past 6 at 7.
        for (int32_t p : domains.front()->voxels) {
            bool emit = true, done = false;
            for (Cursor& c : others) {
                while (c.pos < c.size && c.data[c.pos] < p)
                    ++c.pos;
                // Once any other domain is exhausted, no later pivot value can be held by all, so
                // the walk stops.
                if (c.pos == c.size) {
                    emit = false;
                    done = true;
                    break;
                }
                if (c.data[c.pos] > p) {
                    emit = false;
                    break;
                }
            }
            if (emit)
                out.push_back(p);
            if (done)
                break;
        }
    }
    return std::make_unique<VolDomain>(std::move(out), name, colour);
}
