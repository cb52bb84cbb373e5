#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Voxel loops share their work out over the cores (OpenMP) only when there
// is enough of it: below this many voxels a loop runs on the calling thread,
// where starting and joining the threads would cost more than the work (and,
// on a busy machine, far more). The bytes never depend on the choice.
constexpr std::size_t kShareFromVoxels = std::size_t(1) << 16;

inline bool worth_sharing(std::size_t voxels)
{
    return voxels >= kShareFromVoxels;
}

// Asks for huge pages on the whole 2 MiB pages inside a large block, so that
// first writes to it fault once per 2 MiB (a no-op where unsupported).
inline void prefer_huge_pages(void* data, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Faults in the pages of a fresh block on every core. The first write to a
// page makes the kernel map and clear it, which on virtual machines costs
// microseconds a page; a vector's own value-initialisation would pay all
// of that on one thread.
inline void fault_in_parallel(void* data, std::size_t bytes)
{
    constexpr std::size_t page = 4096;
    volatile unsigned char* p = static_cast<unsigned char*>(data);
    const std::ptrdiff_t pages = std::ptrdiff_t(bytes / page);
    if (bytes < (std::size_t(4) << 20)) {
        // Not worth the threads, nor entering OpenMP at all.
        for (std::ptrdiff_t k = 0; k < pages; ++k)
            p[std::size_t(k) * page] = 0;
        return;
    }
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t k = 0; k < pages; ++k)
        p[std::size_t(k) * page] = 0;
}

// Whole-volume copies and fills, a few megabytes at a time on every core:
// written into fresh memory, each page's first write faults and has the
// kernel clear it, which on one thread takes several times as long as the
// copying itself (512^3 voxels into fresh memory: 311 ms on one thread,
// 43 ms on eight).
constexpr std::size_t kBytesPerShare = std::size_t(4) << 20;

template <class Chunk>
void for_each_share(std::size_t bytes, const Chunk& chunk)
{
    if (!worth_sharing(bytes / 4)) {
        chunk(0, bytes);
        return;
    }
    const std::int64_t shares = std::int64_t((bytes + kBytesPerShare - 1) / kBytesPerShare);
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t s = 0; s < shares; ++s) {
        const std::size_t from = std::size_t(s) * kBytesPerShare;
        chunk(from, std::min(kBytesPerShare, bytes - from));
    }
}

inline void copy_bytes_in_parallel(unsigned char* to, const unsigned char* from, std::size_t bytes)
{
    for_each_share(bytes, [&](std::size_t at, std::size_t n) { std::memcpy(to + at, from + at, n); });
}

inline void zero_bytes_in_parallel(unsigned char* to, std::size_t bytes)
{
    for_each_share(bytes, [&](std::size_t at, std::size_t n) { std::memset(to + at, 0, n); });
}

// v.reserve(n), a block that has to grow taken fresh with huge pages asked
// for, and its pages faulted in on every core when fault_in is set.
template <class T>
void reserve_fresh(std::vector<T>& v, std::size_t n, bool fault_in = false)
{
    if (n > v.capacity()) {
        std::vector<T> fresh;
        fresh.reserve(n);
        prefer_huge_pages(fresh.data(), n * sizeof(T));
        if (fault_in)
            fault_in_parallel(fresh.data(), n * sizeof(T));
        fresh.insert(fresh.end(), v.begin(), v.end());
        v.swap(fresh);
    }
}

// v.resize(n) for a list about to be written in parallel: a block that has
// to grow is taken fresh, with huge pages asked for and its pages faulted in
// on every core before the (single-threaded) value-initialisation.
template <class T>
void resize_for_parallel_writes(std::vector<T>& v, std::size_t n)
{
    reserve_fresh(v, n, true);
    v.resize(n);
}
