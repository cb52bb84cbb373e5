#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Per-value access, inline for the voxel loops.
inline bool WlzValueTable::get(const WlzIntervalDomain& dom, int line, int kol, WlzPixelV& out) const
{
    if (line < dom.line1 || line > dom.lastln || kol < dom.kol1 || kol > dom.lastkl)
        return false;
    const std::size_t li = std::size_t(line - dom.line1);
    if (li >= line_offset.size())
        return false;
    const int k = kol - dom.kol1;
    std::int64_t i = line_offset[li];
    if (dom.type != WLZ_INTERVALDOMAIN_INTVL)
        return get_checked(i + k, out);
    for (const WlzInterval& iv : dom.intvlines[li]) {
        if (k >= iv.ileft && k <= iv.iright)
            return get_checked(i + (k - iv.ileft), out);
        i += std::int64_t(iv.iright) - iv.ileft + 1;
    }
    return false;
}

inline bool WlzValueTable::get_checked(std::int64_t i, WlzPixelV& out) const
{
    const std::size_t size = std::size_t(wlz_grey_size(grey));
    if (i < 0 || size == 0 || std::size_t(i) >= block.size() / size)
        return false;
    out = at_index(i);
    return true;
}

inline void WlzValueTable::set_index(std::int64_t i, const WlzPixelV& p)
{
    const WlzPixelV c = p.type == grey ? p : wlz_convert_pixel(p, grey);
    const std::size_t size = std::size_t(wlz_grey_size(grey));
    std::memcpy(block.data() + std::size_t(i) * size, &c.v, size);
}

inline WlzPixelV WlzValueTable::at_index(std::int64_t i) const
{
    WlzPixelV p;
    p.type = grey;
    const std::size_t size = std::size_t(wlz_grey_size(grey));
    std::memcpy(&p.v, block.data() + std::size_t(i) * size, size);
    return p;
}

// The grey values of a 3D domain object: one table per plane, or none for
// an empty plane.
struct WlzVoxelValues : WlzLinked {
    int type = WLZ_VOXELVALUETABLE_GREY;
    int plane1 = 0, lastpl = 0;
    WlzPixelV bckgrnd;
    std::vector<WlzLink<WlzValueTable>> values;
};
