#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "WlzDomain.h"
#include "WlzLink.h"
#include "WlzTypes.h"

// The grey values of one 2D domain: one block holding the pixels of every
// interval in raster order, each wlz_grey_size(grey) bytes.
struct WlzValueTable : WlzLinked {
    int type = WLZ_INTERVALDOMAIN_RECT;     // the layout follows the domain's type
    WlzGreyType grey = WLZ_GREY_UBYTE;
    WlzPixelV bckgrnd;
    std::vector<unsigned char> block;
    // Offset (in values) of the first value of each line of the domain.
    std::vector<std::int64_t> line_offset;

    // Sizes the block (zero-filled) and the line offsets for the domain.
    void layout(const WlzIntervalDomain& dom);
    // The value at (line, kol) when the domain holds that pixel.
    bool get(const WlzIntervalDomain& dom, int line, int kol, WlzPixelV& out) const;
    void set_index(std::int64_t i, const WlzPixelV& p);
    WlzPixelV at_index(std::int64_t i) const;

private:
    bool get_checked(std::int64_t i, WlzPixelV& out) const;
};

// The grey values of a 3D domain object: one table per plane, or none for
// an empty plane.
struct WlzVoxelValues : WlzLinked {
    int type = WLZ_VOXELVALUETABLE_GREY;
    int plane1 = 0, lastpl = 0;
    WlzPixelV bckgrnd;
    std::vector<WlzLink<WlzValueTable>> values;
};
