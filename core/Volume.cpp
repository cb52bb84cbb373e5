#include "Volume.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Voxel blocks are hundreds of megabytes and are first touched right after
// allocation; asking for huge pages turns ~100k page faults into a few
// hundred. Only the 2 MiB-aligned interior of the block can use them.
void advise_huge_pages(void* block, std::size_t n)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + n) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)n;
#endif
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
    std::free(voxels);
    voxels = nullptr;
}

bool Volume::allocate_zeroed()
{
    release();
    voxels = static_cast<unsigned char*>(std::calloc(byte_count(), 1));
    if (!voxels) {
        std::printf("ERROR: out of memory allocating a %dx%dx%d volume\n", texwidth, texheight, texdepth);
        return false;
    }
    advise_huge_pages(voxels, byte_count());
    return true;
}

bool Volume::allocate_uninitialised()
{
    release();
    voxels = static_cast<unsigned char*>(std::malloc(byte_count()));
    if (!voxels) {
        std::printf("ERROR: out of memory allocating a %dx%dx%d volume\n", texwidth, texheight, texdepth);
        return false;
    }
    advise_huge_pages(voxels, byte_count());
    return true;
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
    release();
    if (other.voxels) {
        const std::size_t n = byte_count();
        voxels = static_cast<unsigned char*>(std::malloc(n));
        if (!voxels) {
            std::printf("ERROR: out of memory copying a %dx%dx%d volume\n", texwidth, texheight, texdepth);
            return *this;
        }
        advise_huge_pages(voxels, n);
        std::memcpy(voxels, other.voxels, n);
    }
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
}
