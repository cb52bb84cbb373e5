#include "Volume.h"

#include "Parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Marks the whole pages of a block that is kept unused as free for the
// kernel to take back (their contents then read as zeros) until written.
void advise_free(void* block, std::size_t n)
{
#if defined(__linux__) && defined(MADV_FREE)
    const std::uintptr_t page = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + n) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_FREE);
#else
    (void)block;
    (void)n;
#endif
}

// The last large block a volume gave up, kept for the next volume of the
// same size: a fresh block costs a page fault and a page zeroed by the
// kernel for every page first touched, which for a load or a copy costs
// more than the work itself (a reload or the next volume of a series is
// the same size). One block at most, and only while no other size is
// asked for. Blocks up to a 512^3 grid stay as they are: marking their
// pages free costs a TLB shootdown on every core, and each page written
// again afterwards faults once more (on virtual machines about as dear as
// a fresh page), which together cost as much as the load itself. Larger
// blocks' pages are the kernel's to take back when memory is short.
struct KeptBlock {
    std::mutex lock;
    unsigned char* block = nullptr;
    std::size_t bytes = 0;
};

KeptBlock& kept_block()
{
    static KeptBlock kept;
    return kept;
}

constexpr std::size_t kKeepFromBytes = std::size_t(8) << 20;
constexpr std::size_t kKeepResidentUpToBytes = std::size_t(512) << 20;

// A block of n bytes; null when memory runs out. A fresh block comes from
// calloc, which for a large block maps pages the kernel hands out zeroed
// when they are first touched: it reads as zeros without a byte written.
// The kept block is zeroed (on every core) only when zero_fill asks.
// *zeroed (when given) tells whether the block reads as zeros.
unsigned char* take_block(std::size_t n, bool zero_fill, bool* zeroed = nullptr)
{
    unsigned char* block = nullptr;
    if (n >= kKeepFromBytes) {
        unsigned char* other = nullptr;
        {
            KeptBlock& kept = kept_block();
            std::lock_guard<std::mutex> hold(kept.lock);
            (kept.bytes == n ? block : other) = kept.block;
            kept.block = nullptr;
        }
        std::free(other);   // another size: given back before more is taken
    }
    if (block) {
        if (zero_fill)
            zero_bytes_in_parallel(block, n);
        if (zeroed)
            *zeroed = zero_fill;
        return block;
    }
    block = static_cast<unsigned char*>(std::calloc(n, 1));
    if (block)
        prefer_huge_pages(block, n);
    if (zeroed)
        *zeroed = block != nullptr;
    return block;
}

void give_back_block(unsigned char* block, std::size_t n)
{
    if (!block || n < kKeepFromBytes) {
        std::free(block);
        return;
    }
    if (n > kKeepResidentUpToBytes)
        advise_free(block, n);
    unsigned char* before = nullptr;
    {
        KeptBlock& kept = kept_block();
        std::lock_guard<std::mutex> hold(kept.lock);
        before = kept.block;
        kept.block = block;
        kept.bytes = n;
    }
    std::free(before);
}

} // namespace

Volume::~Volume()
{
    release();
}

Volume::Volume(const Volume& other)
{
    *this = other;
}

void Volume::release()
{
    give_back_block(voxels, block_bytes_);
    voxels = nullptr;
    block_bytes_ = 0;
}

bool Volume::allocate(bool zero_fill, bool* zeroed)
{
    release();
    voxels = take_block(byte_count(), zero_fill, zeroed);
    if (!voxels) {
        std::printf("ERROR: out of memory allocating a %dx%dx%d volume\n", texwidth, texheight, texdepth);
        return false;
    }
    block_bytes_ = byte_count();
    return true;
}

bool Volume::allocate_zeroed()
{
    return allocate(true, nullptr);
}

bool Volume::allocate_uninitialised(bool* zeroed)
{
    return allocate(false, zeroed);
}

Volume& Volume::operator=(const Volume& other)
{
    if (this == &other)
        return *this;
    file_type = other.file_type;
    file_name = other.file_name;
    width = other.width;
    height = other.height;
    depth = other.depth;
    texwidth = other.texwidth;
    texheight = other.texheight;
    texdepth = other.texdepth;
    if (!other.voxels) {
        release();
        return *this;
    }
    const std::size_t n = byte_count();
    if (!voxels || block_bytes_ != n) {
        release();
        voxels = take_block(n, false);
        if (!voxels) {
            std::printf("ERROR: out of memory copying a %dx%dx%d volume\n", texwidth, texheight, texdepth);
            return *this;
        }
        block_bytes_ = n;
    }
    copy_bytes_in_parallel(voxels, other.voxels, n);
    return *this;
}

void Volume::swap(Volume& other) noexcept
{
    std::swap(file_name, other.file_name);
    std::swap(file_type, other.file_type);
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(depth, other.depth);
    std::swap(texwidth, other.texwidth);
    std::swap(texheight, other.texheight);
    std::swap(texdepth, other.texdepth);
    std::swap(voxels, other.voxels);
    std::swap(block_bytes_, other.block_bytes_);
}
