#pragma once

#include <cstdint>
#include <vector>

#include "LabelGrid.h"
#include "Vector.h"

class Volume;
class VolDomain;

// The inclusion rule a candidate neighbour must pass (the seed is never tested).
enum FillMode { FILL_NONZERO = 0, FILL_SEED_BAND = 1, FILL_REGION = 2, FILL_GAIN = 3 };

// One voxel of a fill's stack or of a neighbour list.
struct VoxelTriple {
    int x, y, z;
};

// 0 <= x < dimX, 0 <= y < dimY and 0 <= z < dimZ.
inline bool voxel_in_bounds(int x, int y, int z, int dimX, int dimY, int dimZ)
{
    return x >= 0 && y >= 0 && z >= 0 && x < dimX && y < dimY && z < dimZ;
}

// The in-bounds neighbours of (x, y, z): z outermost, then y, then x.
// Kind 26 is the only neighbourhood defined; any other kind gives none.
std::vector<VoxelTriple> neighbour_list(int x, int y, int z, int dimX, int dimY, int dimZ, int kind);

// 26-connected flood fills over `source`, returned as new domains, and the
// preview that paints one into `output`. The caller points both volumes in,
// calls reset(), sets the mode and its parameters and runs one fill.
class Floodfill {
public:
    // The value of a voxel that the rules look at (the flood-fill panel's
    // channel list index). Scoped here: VolIO's ChannelMode owns the bare names.
    enum FloodChannel {
        CHANNEL_RGB_MEAN = 0,
        CHANNEL_RGBA_MEAN = 1,
        CHANNEL_RED = 2,
        CHANNEL_GREEN = 3,
        CHANNEL_BLUE = 4,
        CHANNEL_ALPHA = 5
    };

    int channel = CHANNEL_RGB_MEAN;
    Volume* output = nullptr;
    Volume* source = nullptr;
    // One byte per voxel of `source`'s texture grid (only "free or not"
    // lasts from one fill to the next).
    LabelGrid labels;
    int mode = FILL_NONZERO;
    Vector seed{0, 0, 0, 1};
    int current_label = 0;
    int count = 0;
    int band = 0;
    std::vector<int> history;
    double mean = 0;
    double std_dev = 0;
    double sum = 0;
    double k = 0;
    std::uint32_t capacity = 0;
    unsigned char upper = 0;
    unsigned char lower = 0;
    double gain_threshold = 0;
    int kind = 0;

    // mode := FILL_NONZERO; the label grid is sized to `source` and freed.
    void reset();
    // 0..5 sets the channel and returns it; anything else ends the program.
    int set_channel_mode(int id);

    unsigned char channel_value(int x, int y, int z) const;
    bool accept(int x, int y, int z, int nx, int ny, int nz);
    bool accept_region(int x, int y, int z, int nx, int ny, int nz);
    bool accept_band(int x, int y, int z, int nx, int ny, int nz) const;
    bool accept_gain(int x, int y, int z) const;
    double history_std() const;
    double history_mean();
    double gain_measure(int x, int y, int z) const;
    void push_neighbours(int x, int y, int z, std::vector<VoxelTriple>& stack);

    // Each fill returns a new domain that the caller owns; a seed outside the
    // grid gives an empty one (with a message).
    VolDomain* fill_depth(Vector seed, int depth, const char* name, Vector* colour);
    VolDomain* fill_seeded(Vector seed, int band, const char* name, Vector* colour);
    VolDomain* fill_gain(int upper, int lower, double threshold, const char* name, Vector* colour);
    VolDomain* fill_gain_seeded(Vector seed, int upper, int lower, double threshold, const char* name,
                                Vector* colour);

    // `output` := `source` at a tenth of its alpha, the domain in its colour.
    void apply_preview(const VolDomain* domain);
    int label_regions();

    // The region statistics step for a candidate of value v (accept_region's core).
    bool accept_region_value(double v);
};
