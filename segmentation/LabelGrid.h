#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The flood fill's labels: one byte per voxel of a width x height x depth
// grid, padded by one cell of OUTSIDE on every side so that neighbour tests
// need no bounds checks. Between fills a cell is only FREE or SET; TAKEN,
// REJECTED, PENDING (accepted, waiting to be taken) and the codes from
// FIRST_STEP up (taken, with the steps by which a layered fill reached the
// cell) live for one fill.
class LabelGrid {
public:
    enum : unsigned char { FREE = 0, SET = 1, TAKEN = 2, REJECTED = 3, OUTSIDE = 4, PENDING = 5, FIRST_STEP = 6 };

    std::vector<unsigned char> cells;
    int width = 0, height = 0, depth = 0;

    bool matches(int w, int h, int d) const { return w == width && h == height && d == depth && !cells.empty(); }
    // Sizes the grid for w x h x d voxels and frees every voxel.
    void reset(int w, int h, int d);

    std::size_t row_stride() const { return std::size_t(width) + 2; }
    std::size_t plane_stride() const { return row_stride() * (std::size_t(height) + 2); }
    // The cell of voxel (x, y, z); -1 and width (and so on) are the border.
    std::size_t cell(int x, int y, int z) const
    {
        return std::size_t(x + 1) + std::size_t(y + 1) * row_stride() + std::size_t(z + 1) * plane_stride();
    }

    // Ends a fill: TAKEN, step-coded and PENDING cells become SET, REJECTED
    // ones FREE. With collect, returns the volume indices of the TAKEN and
    // step-coded cells, ascending.
    std::vector<int32_t> settle(bool collect, std::size_t expected = 0);
};
