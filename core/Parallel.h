#pragma once

#include <cstddef>

// Voxel loops share their work out over the cores (OpenMP) only when there
// is enough of it: below this many voxels a loop runs on the calling thread,
// where starting and joining the threads would cost more than the work (and,
// on a busy machine, far more). The bytes never depend on the choice.
constexpr std::size_t kShareFromVoxels = std::size_t(1) << 16;

inline bool worth_sharing(std::size_t voxels)
{
    return voxels >= kShareFromVoxels;
}
