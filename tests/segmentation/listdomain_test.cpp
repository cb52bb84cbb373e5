/*
 * Exercises ListDomain, a list of VolDomain pointers that either owns its domains or, when made by
 * select, only shares them. Tests build lists of heap domains through make_list. They then check
 * ownership across selection, removal, detaching and moves, the two painters that write four bytes
 * per voxel into a buffer, and the three combiners, whose results the caller owns. Combined voxels
 * are compared with fixed examples and with per-value counts taken from random input lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>

#include "ListDomain.h"

namespace {

using Ints = std::vector<int32_t>;
using Bytes = std::vector<unsigned char>;

// Each list becomes a heap VolDomain named "d" followed by its position, handed to list.add.
ListDomain make_list(const std::vector<Ints>& voxel_lists)
{
    ListDomain list;
    for (std::size_t i = 0; i < voxel_lists.size(); ++i)
        list.add(new VolDomain(voxel_lists[i], "d" + std::to_string(i)));
    return list;
}

std::vector<std::string> names(const ListDomain& list)
{
    std::vector<std::string> out;
    for (const VolDomain* d : list.domains)
        out.push_back(d->name);
    return out;
}

// The four bytes of voxel v; the buffer must hold at least 4·(v+1) bytes.
Bytes voxel(const Bytes& buffer, int v)
{
    return Bytes(buffer.begin() + v * 4, buffer.begin() + v * 4 + 4);
}

// Under the address sanitizer a double delete or a use after free fails here.
TEST(ListDomain, SelectionSharesDomainsAndOwnsNone)
{
    ListDomain list = make_list({{1}, {2}, {3}, {4}});
    {
        // select copies pointers in the given order, repeats included, so sel.domains[0] is the
        // very object at position 2 of list; the selection owns none of them, so removing,
        // clearing or reassigning it frees nothing.
        ListDomain sel = list.select({2, 0, 2});
        EXPECT_FALSE(sel.owns_domains());
        EXPECT_EQ(names(sel), (std::vector<std::string>{"d2", "d0", "d2"}));
        EXPECT_EQ(sel.domains[0], list.domains[2]);
        sel.remove({0});       // takes out, destroys nothing
        sel.clear();
        ListDomain other = list.select({1});
        other = list.select({3});
    }
    EXPECT_EQ(names(list), (std::vector<std::string>{"d0", "d1", "d2", "d3"}));
    EXPECT_EQ(list.domains[2]->voxels, (Ints{3}));

    // A position outside [0, size) throws std::out_of_range, and an empty position list gives an
    // empty selection.
    EXPECT_THROW(list.select({4}), std::out_of_range);
    EXPECT_THROW(list.select({-1}), std::out_of_range);
    EXPECT_TRUE(list.select({}).domains.empty());
}

TEST(ListDomain, AddRemoveAndDetach)
{
    ListDomain list = make_list({{1}, {2}, {3}, {4}});
    // A null pointer is not added: the size stays 4.
    list.add(nullptr);
    EXPECT_EQ(list.size(), 4u);

    // Positions refer to the list before removal, so removing 0 and 2 from d0..d3 leaves d1 and d3
    // rather than shifting onto d3.
    list.remove({0, 2});
    EXPECT_EQ(names(list), (std::vector<std::string>{"d1", "d3"}));

    list = make_list({{1}, {2}, {3}, {4}});
    list.remove({1, 1, 9, -3, 1});     // repeats count once, outside positions skipped
    EXPECT_EQ(names(list), (std::vector<std::string>{"d0", "d2", "d3"}));

    // remove_at outside the list does nothing.
    list.remove_at(7);
    list.remove_at(0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"d2", "d3"}));

    // erase_at takes a domain out and hands it to the caller, who must delete it, hence the
    // unique_ptr; it gives nullptr for a position outside the list.
    EXPECT_EQ(list.erase_at(5), nullptr);
    std::unique_ptr<VolDomain> taken(list.erase_at(1));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->name, "d3");

    list.clear();
    EXPECT_EQ(list.size(), 0u);

    // A stack object: detach_all empties the list without deleting, so a domain not on the heap
    // may be added only if detach_all follows.
    VolDomain kept("kept");
    list.add(&kept);
    list.detach_all();               // must not delete `kept`
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(kept.name, "kept");

    ListDomain moved = make_list({{1}});
    // The move leaves the source list empty.
    ListDomain target(std::move(moved));
    EXPECT_EQ(target.size(), 1u);
    EXPECT_EQ(moved.size(), 0u);
}

TEST(ListDomain, RenderVolumeMixesColoursByWeight)
{
    ListDomain list;
    list.add(new VolDomain(Ints{1, 3, 3}, "red", Vector(255, 0, 0, 255)));
    list.add(new VolDomain(Ints{1, 3}, "blue", Vector(0, 0, 255, 128)));
    list.add(new VolDomain(Ints{5}, "clear", Vector(200, 100, 50, 0)));

    // Pre-filled with 77 so that every byte the painter writes, including those of voxels in no
    // domain, shows.
    Bytes buffer(8 * 4, 77);
    list.render_volume(buffer.data(), 2, 2, 2, 4, 4);
    // Voxel 1 is in red (alpha 255) and blue (alpha 128); the expected bytes match each colour
    // weighted by its alpha over the alpha total: 255·255/383 ≈ 169.8 gives 169 red, 255·128/383 ≈
    // 85.2 gives 85 blue, alpha 255.
    EXPECT_EQ(voxel(buffer, 1), (Bytes{169, 0, 85, 255}));   // red over blue
    EXPECT_EQ(voxel(buffer, 3), (Bytes{255, 0, 0, 255}));    // repeated in red: rewritten by red alone
    EXPECT_EQ(voxel(buffer, 5), (Bytes{0, 0, 0, 0}));        // weight 0
    // Voxels in no domain are cleared to zero.
    for (int v : {0, 2, 4, 6, 7})
        EXPECT_EQ(voxel(buffer, v), (Bytes{0, 0, 0, 0})) << v;

    Bytes untouched(8 * 4, 77);
    // With 3 in the fifth or 1 in the sixth argument of render_volume, or 3 in the last argument
    // of render_with_tissue, neither painter writes any byte.
    list.render_volume(untouched.data(), 2, 2, 2, 3, 4);
    list.render_volume(untouched.data(), 2, 2, 2, 4, 1);
    list.render_with_tissue(untouched.data(), buffer.data(), 50, 2, 2, 2, 4, 3);
    EXPECT_EQ(untouched, Bytes(8 * 4, 77));

    ListDomain empty;
    // An empty list still clears the whole buffer.
    empty.render_volume(untouched.data(), 2, 2, 2, 4, 4);
    EXPECT_EQ(untouched, Bytes(8 * 4, 0));
}

TEST(ListDomain, RenderWithTissueScalesTissueAlpha)
{
    Bytes tissue(10 * 4);
    // Each colour byte equals its own offset and each alpha is 255, so every tissue voxel has
    // distinct expected bytes.
    for (std::size_t i = 0; i < tissue.size(); ++i)
        tissue[i] = (i % 4 == 3) ? 255 : static_cast<unsigned char>(i);

    ListDomain list;
    list.add(new VolDomain(Ints{3, 6}, "green", Vector(0, 255, 0, 255)));

    struct Case { int percent; unsigned char alpha; };
    // The percent scales only the tissue alpha, truncating: 255·50/100 = 127.5 gives 127; domain
    // voxels keep their colour unscaled.
    for (Case c : {Case{50, 127}, Case{100, 255}, Case{0, 0}}) {
        Bytes buffer(10 * 4, 9);
        list.render_with_tissue(buffer.data(), tissue.data(), c.percent, 10, 1, 1, 4, 4);
        for (int v = 0; v < 10; ++v) {
            if (v == 3 || v == 6) {
                EXPECT_EQ(voxel(buffer, v), (Bytes{0, 255, 0, 255}));
                continue;
            }
            Bytes want = voxel(tissue, v);
            want[3] = c.alpha;
            EXPECT_EQ(voxel(buffer, v), want) << "voxel " << v << " at " << c.percent << "%";
        }
    }

    ListDomain empty;
    Bytes buffer(10 * 4);
    // An empty list at 100% copies the tissue unchanged.
    empty.render_with_tissue(buffer.data(), tissue.data(), 100, 10, 1, 1, 4, 4);
    EXPECT_EQ(buffer, tissue);
}

TEST(ListDomain, PaintersSkipIndicesOutsideTheGrid)
{
    ListDomain list;
    // Presorted so that a negative index reaches the painter.
    list.add(new VolDomain(Ints{-4, 2, 8, 9, 1000000}, "big", Vector(10, 20, 30, 255), true));
    Bytes buffer(8 * 4, 1), tissue(8 * 4, 200);   // exact size: a stray write trips the sanitizer
    // Of these indices only 2 lies in the 8-voxel grid; -4, 8, 9 and 1000000 are skipped.
    list.render_volume(buffer.data(), 2, 2, 2, 4, 4);
    EXPECT_EQ(voxel(buffer, 2), (Bytes{10, 20, 30, 255}));
    EXPECT_EQ(voxel(buffer, 7), (Bytes{0, 0, 0, 0}));
    list.render_with_tissue(buffer.data(), tissue.data(), 100, 2, 2, 2, 4, 4);
    // At 100%, a voxel in no domain takes the tissue bytes, alpha 200 included.
    EXPECT_EQ(voxel(buffer, 7), (Bytes{200, 200, 200, 200}));
}

TEST(ListDomain, CombiningExamples)
{
    const Vector c(1, 2, 3, 4);
    // Intersection keeps only values found in every list: 3.
    EXPECT_EQ(make_list({{1, 2, 3}, {2, 3, 4}, {3, 4}}).intersection("and", c)->voxels, (Ints{3}));
    EXPECT_EQ(make_list({{1, 3}, {3, 5}}).union_all("or", c)->voxels, (Ints{1, 3, 5}));
    EXPECT_EQ(make_list({{1, 3}, {3, 5}}).exclusive("xor", c)->voxels, (Ints{1, 5}));
    // Counts matter: 5 occurs twice and once, so the exclusive result keeps one 5.
    EXPECT_EQ(make_list({{5, 5}, {5}}).exclusive("xor", c)->voxels, (Ints{5}));
    // A single list comes back as a sorted copy, repeats kept.
    EXPECT_EQ(make_list({{4, 2, 2}}).intersection("and", c)->voxels, (Ints{2, 2, 4}));

    ListDomain empty;
    // An empty list gives an empty domain from each combiner.
    EXPECT_TRUE(empty.intersection("and", c)->voxels.empty());
    EXPECT_TRUE(empty.union_all("or", c)->voxels.empty());
    EXPECT_TRUE(empty.exclusive("xor", c)->voxels.empty());

    // The result carries the given name and colour and belongs to the caller.
    const std::unique_ptr<VolDomain> made = make_list({{1}}).union_all("named", c);
    EXPECT_EQ(made->name, "named");
    EXPECT_EQ(made->colour.w, 4);
}

TEST(ListDomain, CombiningMatchesMultisetReference)
{
    std::mt19937 rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Ints> lists(1 + rng() % 4);
        for (Ints& l : lists) {
            l.resize(rng() % 12);
            for (int32_t& x : l)
                x = int32_t(rng() % 10);
        }
        const ListDomain list = make_list(lists);
        Ints want_and, want_or, want_xor;
        // Per value, counts {2, 1, 3} across three lists give: and 2 (the count in the first list,
        // since none is zero), or 3 (the largest), xor 3 − 2 = 1 (the largest minus the second
        // largest).
        for (int32_t v = 0; v < 10; ++v) {
            std::vector<int> counts;
            for (const Ints& l : lists)
                counts.push_back(int(std::count(l.begin(), l.end(), v)));
            std::vector<int> sorted = counts;
            std::sort(sorted.rbegin(), sorted.rend());
            const int top = sorted[0], second = sorted.size() > 1 ? sorted[1] : 0;
            const bool everywhere = *std::min_element(counts.begin(), counts.end()) > 0;
            want_and.insert(want_and.end(), std::size_t(everywhere ? counts[0] : 0), v);
            want_or.insert(want_or.end(), std::size_t(top), v);
            want_xor.insert(want_xor.end(), std::size_t(top - second), v);
        }
        SCOPED_TRACE(::testing::PrintToString(lists));
        EXPECT_EQ(list.intersection("", Vector())->voxels, want_and);
        EXPECT_EQ(list.union_all("", Vector())->voxels, want_or);
        EXPECT_EQ(list.exclusive("", Vector())->voxels, want_xor);
    }
}

} // namespace
