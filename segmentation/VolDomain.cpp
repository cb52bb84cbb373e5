/*
 * Holds one domain's voxel indices as an ascending array and builds set operations on them with
 * two-cursor merges. Constructors sort the given array unless told it is already ascending. The
 * merge helpers keep that order, so their results are passed on as presorted. In-place subtract
 * and merge replace the array with a merged copy. run_lengths and complement read the array in
 * order against a grid size or a range, while find and remove_value search it linearly.
 */
#include "VolDomain.h"

#include <algorithm>
#include <utility>

namespace {

// The argument is taken by value, so a moved-in vector is sorted and returned without copying its
// elements.
std::vector<int32_t> sorted(std::vector<int32_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The two-cursor merges. Each walks both ascending arrays once.

std::vector<int32_t> merge_union(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    // Equal values are emitted once and both cursors advance, so a value appears as often as its
    // larger count: {1,1,2} with {1,3} gives {1,1,2,3}.
    std::vector<int32_t> out;
    out.reserve(a.size() + b.size());
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            out.push_back(a[i]);
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            out.push_back(a[i++]);
        } else {
            out.push_back(b[j++]);
        }
    }
    // Once one array runs out, the other's rest is larger than everything emitted, so it is
    // appended whole.
    out.insert(out.end(), a.begin() + std::ptrdiff_t(i), a.end());
    out.insert(out.end(), b.begin() + std::ptrdiff_t(j), b.end());
    return out;
}

std::vector<int32_t> merge_intersection(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    // Each equal pair is matched once: {1,1,2} and {1,3} give {1}.
    std::vector<int32_t> out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            out.push_back(a[i]);
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

std::vector<int32_t> merge_symmetric(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    // Equal pairs cancel one for one: {1,1,2} and {1,3} give {1,2,3}.
    std::vector<int32_t> out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            out.push_back(a[i++]);
        } else {
            out.push_back(b[j++]);
        }
    }
    out.insert(out.end(), a.begin() + std::ptrdiff_t(i), a.end());
    out.insert(out.end(), b.begin() + std::ptrdiff_t(j), b.end());
    return out;
}

std::vector<int32_t> merge_difference(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    // Each occurrence in b removes one matching occurrence from a, and values only in b are
    // skipped: {1,1,2} minus {1,3} gives {1,2}.
    std::vector<int32_t> out;
    out.reserve(a.size());
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            out.push_back(a[i++]);
        } else {
            ++j;
        }
    }
    // Only a's rest is kept; b's rest has nothing left to remove.
    out.insert(out.end(), a.begin() + std::ptrdiff_t(i), a.end());
    return out;
}

} // namespace

VolDomain::VolDomain(std::string name_) : name(std::move(name_)) {}

VolDomain::VolDomain(std::string name_, const Vector& colour_) : name(std::move(name_)), colour(colour_) {}

VolDomain::VolDomain(std::vector<int32_t> voxels_, std::string name_)
    : voxels(sorted(std::move(voxels_))), name(std::move(name_))
{
}

VolDomain::VolDomain(std::vector<int32_t> voxels_, const Vector& colour_)
    : voxels(sorted(std::move(voxels_))), colour(colour_)
{
}

// With presorted true the array is used as given; the merges rely on ascending order, so the
// caller must ensure it.
VolDomain::VolDomain(std::vector<int32_t> voxels_, std::string name_, bool presorted)
    : voxels(presorted ? std::move(voxels_) : sorted(std::move(voxels_))), name(std::move(name_))
{
}

VolDomain::VolDomain(std::vector<int32_t> voxels_, std::string name_, const Vector& colour_)
    : voxels(sorted(std::move(voxels_))), name(std::move(name_)), colour(colour_)
{
}

VolDomain::VolDomain(std::vector<int32_t> voxels_, std::string name_, const Vector& colour_, bool presorted)
    : voxels(presorted ? std::move(voxels_) : sorted(std::move(voxels_))), name(std::move(name_)),
      colour(colour_)
{
}

std::size_t VolDomain::find(int32_t value) const
{
    // A linear search, so it finds the first of any repeats.
    return std::size_t(std::find(voxels.begin(), voxels.end(), value) - voxels.begin());
}

void VolDomain::remove_value(int32_t value)
{
    auto it = std::find(voxels.begin(), voxels.end(), value);
    if (it != voxels.end())
        voxels.erase(it);
}

// Example: {2,3,7} over 10 voxels gives 0,2 (empty inside run, outside up to 2), then 2,3 for the
// run 2..3 and the gap up to 7, then 1,2 for 7 and the tail: {0,2,2,3,1,2}.
std::vector<int32_t> VolDomain::run_lengths(int width, int height, int depth) const
{
    // 64-bit arithmetic; the runs of a domain inside the grid fit 32 bits.
    const int64_t n = int64_t(width) * height * depth;
    std::vector<int32_t> runs;
    // An empty domain is one empty inside run followed by the whole grid outside.
    if (voxels.empty()) {
        runs = {0, int32_t(n)};
        return runs;
    }
    const int64_t first = voxels.front();
    // When index 0 is held, the list opens directly with the inside run that contains it.
    if (first != 0) {
        runs.push_back(0);
        runs.push_back(int32_t(first));
    }
    int64_t start = first;
    for (std::size_t i = 1; i < voxels.size(); ++i) {
        const int64_t prev = voxels[i - 1];
        const int64_t cur = voxels[i];
        if (cur == prev + 1)
            continue;
        runs.push_back(int32_t(prev - start + 1));
        runs.push_back(int32_t(cur - prev - 1));
        start = cur;
    }
    const int64_t last = voxels.back();
    runs.push_back(int32_t(last - start + 1));
    runs.push_back(int32_t(n - last - 1));
    return runs;
}

void VolDomain::subtract(const VolDomain& other)
{
    voxels = merge_difference(voxels, other.voxels);
}

void VolDomain::merge(const VolDomain& other)
{
    // Equal values advance only other's cursor, so this array's repeats are kept and other's
    // copies dropped: {1,4} merged with {1,2,2,5} gives {1,2,4,5}.
    const std::vector<int32_t>& a = voxels;
    const std::vector<int32_t>& b = other.voxels;
    std::vector<int32_t> out;
    out.reserve(a.size() + b.size());
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++j;
        } else if (a[i] < b[j]) {
            out.push_back(a[i++]);
        } else {
            // Inserted before this cursor, which then stands on it: other's
            // repeats of the inserted value are passed over.
            const int32_t inserted = b[j];
            out.push_back(inserted);
            while (j < b.size() && b[j] == inserted)
                ++j;
        }
    }
    out.insert(out.end(), a.begin() + std::ptrdiff_t(i), a.end());
    // Past this array: the rest of other, each distinct value once.
    for (; j < b.size(); ++j)
        if (out.empty() || out.back() != b[j])
            out.push_back(b[j]);
    // The merged copy replaces the array only once it is complete, since a and b are read up to
    // this point.
    voxels = std::move(out);
}

VolDomain VolDomain::difference(const VolDomain& other, std::string name_) const
{
    // merge_difference keeps a's ascending order, so the result is passed as presorted.
    return VolDomain(merge_difference(voxels, other.voxels), std::move(name_), true);
}

VolDomain VolDomain::difference(const VolDomain& other, std::string name_, const Vector& colour_) const
{
    return VolDomain(merge_difference(voxels, other.voxels), std::move(name_), colour_, true);
}

VolDomain VolDomain::union_with(const VolDomain& other, std::string name_) const
{
    return VolDomain(merge_union(voxels, other.voxels), std::move(name_), true);
}

VolDomain VolDomain::union_with(const VolDomain& other, std::string name_, const Vector& colour_) const
{
    return VolDomain(merge_union(voxels, other.voxels), std::move(name_), colour_, true);
}

VolDomain VolDomain::complement(int32_t start, int32_t end, std::string name_) const
{
    std::vector<int32_t> out;
    std::size_t c = 0;
    // One cursor walks the voxels beside i, passing over held values and their repeats: {1,3} over
    // [0,5) gives {0,2,4}; a range with start at or past end gives an empty domain.
    for (int64_t i = start; i < end; ++i) {
        while (c < voxels.size() && voxels[c] < i)
            ++c;
        if (c == voxels.size() || voxels[c] > i)
            out.push_back(int32_t(i));
        else
            ++c;
    }
    return VolDomain(std::move(out), std::move(name_), colour);
}

VolDomain domain_intersection(const VolDomain& a, const VolDomain& b, std::string name)
{
    // Both inputs are ascending, so the matched values are too and skip the constructor's sort.
    return VolDomain(merge_intersection(a.voxels, b.voxels), std::move(name), true);
}

VolDomain domain_intersection(const VolDomain& a, const VolDomain& b, std::string name, const Vector& colour)
{
    return VolDomain(merge_intersection(a.voxels, b.voxels), std::move(name), colour, true);
}

VolDomain domain_union(const VolDomain& a, const VolDomain& b, std::string name)
{
    // Delegates to union_with, which passes the merged result as presorted.
    return a.union_with(b, std::move(name));
}

VolDomain domain_union(const VolDomain& a, const VolDomain& b, std::string name, const Vector& colour)
{
    return a.union_with(b, std::move(name), colour);
}

VolDomain domain_symmetric_difference(const VolDomain& a, const VolDomain& b, std::string name)
{
    return VolDomain(merge_symmetric(a.voxels, b.voxels), std::move(name), true);
}

VolDomain domain_symmetric_difference(const VolDomain& a, const VolDomain& b, std::string name,
                                      const Vector& colour)
{
    return VolDomain(merge_symmetric(a.voxels, b.voxels), std::move(name), colour, true);
}
