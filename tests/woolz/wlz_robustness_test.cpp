#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "WlzReadObj.h"
#include "WlzWriter.h"

// Records the largest single allocation while a read runs, so that a size
// taken from a damaged file shows up even when the allocation succeeds.
namespace {
std::atomic<bool> g_tracking{false};
std::atomic<std::size_t> g_largest{0};
} // namespace

void* operator new(std::size_t n)
{
    if (g_tracking.load(std::memory_order_relaxed) && n > g_largest.load(std::memory_order_relaxed))
        g_largest.store(n, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<unsigned char>;

WlzWriter volume_fixture() { return wlz_mixed_volume(); }

// A compound array holding one object of most other types and a property
// list; *body_end receives where that list starts.
WlzWriter mixed_fixture(std::size_t* body_end = nullptr)
{
    WlzWriter w;
    w.byte(81).byte(1).word(6);
    w.raw(volume_fixture().bytes());
    w.byte(15).byte(15).byte(2).byte(0).word(2).word(1).dbl(0).dbl(1).dbl(2).dbl(3).word(0).word(1);
    w.byte(11).byte(1).byte(0).byte(1).byte(1).byte(0).byte(0).word(0).byte(1).word(1).word(2).word(3);
    w.byte(0).word(4).byte(2).word(1).flt(1).flt(2);
    w.byte(13).byte(4).word(2).dbl(0).dbl(1).dbl(5).dbl(6);
    w.byte(64).byte(64).word(1).word(1).flt(0).flt(0).flt(1).flt(2).flt(3).flt(4);
    w.byte(1).word(0).word(0).word(0).word(0).flt(0).flt(0).flt(0).flt(0).flt(0).flt(0);
    w.byte(1).intvl_domain(0, 1, 0, 3, {{{1, 2}}, {{0, 0}}}).grey_header(5, 1, 0).dbl(1).dbl(2).dbl(3).byte(0);
    if (body_end)
        *body_end = w.size() - 1;   // the last element's own property list
    w.byte(2).word(3).byte(182).word(2).byte('a').byte('b').byte(183).word(0).byte(4).flt(2.0f);
    w.byte(181).byte(0).raw(Bytes(252)).word(1).byte('c').word(0);
    return w;
}

struct Outcome {
    bool object = false;
    WlzErrorNum err = WLZ_ERR_NONE;
    std::size_t largest = 0;
};

Outcome read_tracked(const Bytes& b)
{
    Outcome out;
    g_largest = 0;
    g_tracking = true;
    WlzObject* obj = wlz_read_bytes(b, &out.err);
    g_tracking = false;
    out.largest = g_largest;
    out.object = obj != nullptr;
    WlzFreeObj(obj);
    return out;
}

// Nothing read from a file may allocate much more than the file holds.
std::size_t allocation_bound(std::size_t file_size)
{
    return 16 * file_size + 4096;
}

TEST(WlzRobustness, ACutAfterTheTypeByteIsReadIncomplete)
{
    const Bytes full = volume_fixture().bytes();
    ASSERT_EQ(read_tracked(full).err, WLZ_ERR_NONE);
    // The last byte is the property list, whose loss never fails the object.
    for (std::size_t k = 1; k + 1 < full.size(); ++k) {
        const Outcome o = read_tracked(Bytes(full.begin(), full.begin() + std::ptrdiff_t(k)));
        EXPECT_EQ(o.err, WLZ_ERR_READ_INCOMPLETE) << "cut at " << k;
    }
    EXPECT_EQ(read_tracked(Bytes(full.begin(), full.end() - 1)).err, WLZ_ERR_NONE);
}

TEST(WlzRobustness, CutsAndFlipsNeverCrashOrOverAllocate)
{
    std::size_t mixed_body = 0;
    const Bytes mixed = mixed_fixture(&mixed_body).bytes();
    const Bytes volume = volume_fixture().bytes();
    // A cut inside the trailing property list never fails the object.
    const std::vector<std::pair<Bytes, std::size_t>> fixtures = {{volume, volume.size() - 1}, {mixed, mixed_body}};
    for (const auto& [full, body_end] : fixtures) {
        const Outcome whole = read_tracked(full);
        ASSERT_EQ(whole.err, WLZ_ERR_NONE);
        ASSERT_GT(whole.largest, 0u);   // the tracker sees the reader's allocations
        for (std::size_t k = 0; k < full.size(); ++k) {
            const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(k));
            const Outcome c = read_tracked(cut);
            EXPECT_LE(c.largest, allocation_bound(k)) << "cut at " << k;
            if (k < body_end) {
                EXPECT_NE(c.err, WLZ_ERR_NONE) << "cut at " << k;
            }
            for (unsigned char mask : {0xFF, 0x80, 0x01}) {
                Bytes flipped = full;
                flipped[k] ^= mask;
                const Outcome f = read_tracked(flipped);
                EXPECT_LE(f.largest, allocation_bound(full.size())) << "flip at " << k;
            }
        }
    }
}

TEST(WlzRobustness, RandomDamageNeverCrashesOrOverAllocates)
{
    const Bytes full = mixed_fixture().bytes();
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = full;
        const int changes = 1 + int(rng() % 4);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = rng() % b.size();
            // Large words and sign bits are the values that reach size checks.
            const unsigned char v = static_cast<unsigned char>(rng() % 3 == 0 ? 0x7F : rng());
            b[at] = v;
        }
        b.resize(b.size() - rng() % 8);
        const Outcome o = read_tracked(b);
        EXPECT_LE(o.largest, allocation_bound(b.size())) << "round " << round;
    }
}

TEST(WlzRobustness, PipedStreamCannotClaimUnboundedValues)
{
    // A pipe has no known length: a 65536 x 65536 UBYTE table that the
    // stream never delivers must be refused, not allocated.
    WlzWriter w;
    w.byte(1).rect_domain(0, 65535, 0, 65535).grey_header(3, 3);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], w.bytes().data(), w.size()), ssize_t(w.size()));
    close(fds[1]);
    std::FILE* fp = fdopen(fds[0], "rb");
    ASSERT_NE(fp, nullptr);
    WlzErrorNum err = WLZ_ERR_NONE;
    g_largest = 0;
    g_tracking = true;
    WlzObject* obj = WlzReadObj(fp, &err);
    g_tracking = false;
    std::fclose(fp);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(err, WLZ_ERR_READ_INCOMPLETE);
    EXPECT_LT(g_largest.load(), std::size_t(1) << 20);
}

} // namespace
