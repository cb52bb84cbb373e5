#pragma once

#include <cstddef>
#include <cstdint>

#include <QString>

// Kind of the last load: -1 none, 0 slice directory, 1 RAW, 2 Woolz.
enum VolumeFileType { VOLUME_NONE = -1, VOLUME_SLICES = 0, VOLUME_RAW = 1, VOLUME_WOOLZ = 2 };

// An RGBA voxel volume over a texture grid (data rounded up for OpenGL).
// Voxels are stored x fastest, then y, then z; four bytes per voxel.
class Volume {
public:
    QString file_name;
    int file_type = VOLUME_NONE;
    int width = 1, height = 1, depth = 1;                        // data dimensions
    int texwidth = 1, texheight = 1, texdepth = 1;               // grid dimensions
    unsigned char* voxels = nullptr;                             // owned, or null

    Volume() = default;
    ~Volume();
    Volume(const Volume& other);
    // A deep copy, on every core; a block of the same size is written over
    // rather than taken anew. When memory runs out, the copy has no voxels.
    Volume& operator=(const Volume& other);

    int index(int x, int y, int z) const { return x + (y + z * texheight) * texwidth; }
    // 64-bit form of index() for byte offsets in large grids.
    std::size_t index64(int x, int y, int z) const
    {
        return std::size_t(x) + (std::size_t(y) + std::size_t(z) * std::size_t(texheight))
                                    * std::size_t(texwidth);
    }

    std::size_t voxel_count() const
    {
        return std::size_t(texwidth) * std::size_t(texheight) * std::size_t(texdepth);
    }
    std::size_t byte_count() const { return voxel_count() * 4; }
    bool has_voxels() const { return voxels != nullptr; }

    // Replaces the block with a zero-filled one of byte_count() bytes.
    // Returns false (leaving no block) when the allocation fails. The last
    // large block given up (by release, a new block or the destructor) is
    // kept for the next one of the same size.
    bool allocate_zeroed();
    // Replaces the block with one of byte_count() bytes whose contents are
    // not needed, for a loader that writes every byte it keeps. *zeroed
    // (when given) tells whether the block reads as zeros anyway: memory
    // fresh from the system does, without a byte written to it; a kept
    // block holds what it held. False as allocate_zeroed().
    bool allocate_uninitialised(bool* zeroed = nullptr);
    void release();

    // Exchanges everything with other without copying voxels.
    void swap(Volume& other) noexcept;

private:
    bool allocate(bool zero_fill, bool* zeroed);

    std::size_t block_bytes_ = 0;   // bytes of the block at voxels, as allocated
};
