#include "Volume.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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
