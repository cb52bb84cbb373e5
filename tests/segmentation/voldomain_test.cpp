/*
 * Tests VolDomain, a sorted multiset of voxel indices with a name and a colour, and the free
 * functions that combine two domains. Constructors, accessors and edits are checked by example.
 * run_lengths is checked against fixed encodings and, on random input, for an even length and a
 * total equal to the grid size. The set operations are checked by example and, over random sorted
 * multisets, against reference, which applies a per-value count rule to the two inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>

#include "VolDomain.h"

namespace {

using Ints = std::vector<int32_t>;

// Each component is compared exactly, as a float.
void expect_colour(const Vector& c, float x, float y, float z, float w)
{
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.z, z);
    EXPECT_EQ(c.w, w);
}

TEST(VolDomain, ConstructorsSortUnlessPresortedAndDefaultTheColour)
{
    const Ints raw{5, 1, 3, 1};
    const Vector red(255, 0, 0, 255);

    // Every constructor sorts and keeps duplicates, unless its last argument is true, in which
    // case the voxels stay as given.
    EXPECT_EQ(VolDomain(raw, "a").voxels, (Ints{1, 1, 3, 5}));
    EXPECT_EQ(VolDomain(raw, red).voxels, (Ints{1, 1, 3, 5}));
    EXPECT_EQ(VolDomain(raw, "a", red).voxels, (Ints{1, 1, 3, 5}));
    EXPECT_EQ(VolDomain(raw, "a", false).voxels, (Ints{1, 1, 3, 5}));
    EXPECT_EQ(VolDomain(raw, "a", true).voxels, raw);
    EXPECT_EQ(VolDomain(raw, "a", red, true).voxels, raw);

    // Without a colour the default is (0, 0, 0, 1); without a name the name is empty.
    expect_colour(VolDomain("a").colour, 0, 0, 0, 1);
    expect_colour(VolDomain(raw, "a").colour, 0, 0, 0, 1);
    expect_colour(VolDomain(raw, "a", true).colour, 0, 0, 0, 1);
    expect_colour(VolDomain("a", red).colour, 255, 0, 0, 255);
    EXPECT_TRUE(VolDomain("a", red).voxels.empty());
    EXPECT_EQ(VolDomain(raw, red).name, "");
    EXPECT_EQ(VolDomain(raw, "named", red).name, "named");
}

TEST(VolDomain, AccessorsAndEdits)
{
    VolDomain d(Ints{4, 2, 2, 7}, "d");
    // Positions refer to the sorted voxels {2, 2, 4, 7}; at throws std::out_of_range past the end.
    EXPECT_EQ(d.at(0), 2);
    EXPECT_EQ(d.at(3), 7);
    EXPECT_THROW(d.at(4), std::out_of_range);
    // find gives the first matching position, or size() when the value is absent.
    EXPECT_EQ(d.find(2), 0u);
    EXPECT_EQ(d.find(7), 3u);
    EXPECT_EQ(d.find(9), d.size());

    // Only one of the two 2s goes; an absent value leaves the voxels unchanged.
    d.remove_value(2);
    EXPECT_EQ(d.voxels, (Ints{2, 4, 7}));
    d.remove_value(9);
    EXPECT_EQ(d.voxels, (Ints{2, 4, 7}));

    d.set_colour(Vector(1, 2, 3, 4));
    // set_alpha replaces only the w component.
    d.set_alpha(200);
    expect_colour(d.colour, 1, 2, 3, 200);
    d.set_name("renamed");
    EXPECT_EQ(d.name, "renamed");
}

TEST(VolDomain, RunLengths)
{
    struct Case { Ints voxels; int w, h, d; Ints runs; };
    // Runs come in pairs, a count inside the domain then a count outside, walking the grid in
    // index order: {0,1,2,5,6} on 10 voxels is 3 in, 2 out, 2 in, 3 out. A trailing outside run of
    // 0 keeps the pairing, and the repeated 3 gives an outside count of −1, so 0+3+1−1+1+6 still
    // totals 10.
    const Case cases[] = {
        {{}, 4, 4, 4, {0, 64}},
        {{0}, 10, 1, 1, {1, 9}},
        {{9}, 10, 1, 1, {0, 9, 1, 0}},
        {{0, 1, 2, 5, 6}, 10, 1, 1, {3, 2, 2, 3}},
        {{3, 4}, 10, 1, 1, {0, 3, 2, 5}},
        {{3, 3}, 5, 2, 1, {0, 3, 1, -1, 1, 6}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 2, 2, 2, {8, 0}},
        {{1, 2}, 2, 2, 1, {0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        VolDomain d(c.voxels, "d");
        EXPECT_EQ(d.run_lengths(c.w, c.h, c.d), c.runs) << "voxels " << ::testing::PrintToString(c.voxels);
    }
}

TEST(VolDomain, RunLengthsAddUpToTheGrid)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 50; ++trial) {
        const int n = 1 + int(rng() % 300);
        Ints v(rng() % 40);
        for (int32_t& x : v)
            x = int32_t(rng() % unsigned(n));
        // A one-row grid of n voxels, with every value below n.
        const Ints runs = VolDomain(v, "d").run_lengths(n, 1, 1);
        EXPECT_EQ(std::accumulate(runs.begin(), runs.end(), int64_t(0)), n);
        EXPECT_EQ(runs.size() % 2, 0u);
    }
}

TEST(VolDomain, TwoDomainOperationExamples)
{
    const VolDomain a(Ints{1, 2, 2}, "a"), b(Ints{2, 3}, "b");
    // Per value, union keeps the larger count, intersection the smaller and symmetric difference
    // the absolute difference: 2 occurs twice in a and once in b, giving 2, 1 and 1.
    EXPECT_EQ(domain_union(a, b, "u").voxels, (Ints{1, 2, 2, 3}));
    EXPECT_EQ(domain_intersection(a, b, "i").voxels, (Ints{2}));
    EXPECT_EQ(domain_symmetric_difference(a, b, "x").voxels, (Ints{1, 2, 3}));

    // difference keeps each count minus the other's, floored at zero.
    EXPECT_EQ(VolDomain(Ints{5, 5}, "a").difference(VolDomain(Ints{5}, "b"), "d").voxels, (Ints{5}));

    VolDomain s(Ints{1, 2, 3}, "s");
    s.subtract(VolDomain(Ints{2, 9}, "o"));
    EXPECT_EQ(s.voxels, (Ints{1, 3}));

    // merge adds one copy of each value the domain lacks and leaves existing counts alone, so an
    // empty domain merged with {4, 4, 6} gains 4 only once.
    VolDomain m(Ints{1, 5}, "m");
    m.merge(VolDomain(Ints{3, 5, 7}, "o"));
    EXPECT_EQ(m.voxels, (Ints{1, 3, 5, 7}));
    VolDomain e("e");
    e.merge(VolDomain(Ints{4, 4, 6}, "o"));
    EXPECT_EQ(e.voxels, (Ints{4, 6}));

    const VolDomain src(Ints{2, 4}, "src", Vector(9, 8, 7, 6));
    // complement lists the indices in [first, second) not in the domain, keeps the source colour
    // and takes the new name; an empty range gives no voxels.
    const VolDomain comp = src.complement(0, 6, "c");
    EXPECT_EQ(comp.voxels, (Ints{0, 1, 3, 5}));
    EXPECT_EQ(comp.name, "c");
    expect_colour(comp.colour, 9, 8, 7, 6);
    EXPECT_TRUE(src.complement(6, 6, "c").voxels.empty());

    const Vector blue(0, 0, 255, 128);
    const VolDomain coloured = domain_union(a, b, "u", blue);
    expect_colour(coloured.colour, 0, 0, 255, 128);
    expect_colour(domain_union(a, b, "u").colour, 0, 0, 0, 1);
}

// Counts of each value in a multiset reference, combined per value.
Ints reference(const Ints& a, const Ints& b, int (*rule)(int, int))
{
    // Walks each distinct key in ascending order (upper_bound skips its repeats) and writes it as
    // many times as the rule gives, clamped at zero, so the output is sorted like a domain.
    std::map<int32_t, int> ca, cb;
    for (int32_t x : a) ++ca[x];
    for (int32_t x : b) ++cb[x];
    std::multiset<int32_t> keys(a.begin(), a.end());
    keys.insert(b.begin(), b.end());
    Ints out;
    for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(*it))
        out.insert(out.end(), std::size_t(std::max(0, rule(ca[*it], cb[*it]))), *it);
    return out;
}

Ints random_multiset(std::mt19937& rng)
{
    // Sorted, at most 24 values, all below 20, so repeats and overlaps are frequent.
    Ints v(rng() % 25);
    for (int32_t& x : v)
        x = int32_t(rng() % 20);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(VolDomain, SetOperationsMatchMultisetReference)
{
    std::mt19937 rng(42);
    for (int trial = 0; trial < 200; ++trial) {
        const Ints va = random_multiset(rng), vb = random_multiset(rng);
        const VolDomain a(va, "a"), b(vb, "b");
        SCOPED_TRACE(::testing::PrintToString(va) + " / " + ::testing::PrintToString(vb));

        EXPECT_EQ(domain_union(a, b, "").voxels, reference(va, vb, [](int n, int m) { return std::max(n, m); }));
        EXPECT_EQ(domain_intersection(a, b, "").voxels,
                  reference(va, vb, [](int n, int m) { return std::min(n, m); }));
        EXPECT_EQ(domain_symmetric_difference(a, b, "").voxels,
                  reference(va, vb, [](int n, int m) { return std::abs(n - m); }));
        const Ints diff = reference(va, vb, [](int n, int m) { return n - m; });
        EXPECT_EQ(a.difference(b, "").voxels, diff);
        VolDomain s = a;
        s.subtract(b);
        EXPECT_EQ(s.voxels, diff);

        VolDomain m = a;
        m.merge(b);
        // Merge reference: a's count where a has the value, else at most one copy from b.
        EXPECT_EQ(m.voxels, reference(va, vb, [](int n, int m) { return n > 0 ? n : std::min(m, 1); }));

        Ints comp;
        // Complement reference over [3, 17): each index absent from a.
        for (int32_t i = 3; i < 17; ++i)
            if (!std::binary_search(va.begin(), va.end(), i))
                comp.push_back(i);
        EXPECT_EQ(a.complement(3, 17, "").voxels, comp);
    }
}

} // namespace
