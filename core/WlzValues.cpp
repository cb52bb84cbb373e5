/*
 * Stores and looks up the grey values of one 2D interval domain in a flat byte block. layout must
 * run first: it sizes the block and the per-line offsets from the domain and from grey. set_index
 * and at_index then address values by raster index, and get maps a (line, kol) pair to that index.
 */
#include "WlzValues.h"

#include <cstring>

void WlzValueTable::layout(const WlzIntervalDomain& dom)
{
    type = dom.type;
    line_offset.assign(std::size_t(dom.line_count()), 0);
    std::int64_t n = 0;
    std::vector<WlzInterval> rect;
    for (int l = dom.line1; l <= dom.lastln; ++l) {
        // For two lines of 3 and 4 pixels, the offsets are 0 and 3 and the block holds 7 values.
        line_offset[std::size_t(l - dom.line1)] = n;
        for (const WlzInterval& iv : dom.line_intervals(l, rect))
            n += std::int64_t(iv.iright) - iv.ileft + 1;
    }
    block.assign(std::size_t(n) * std::size_t(wlz_grey_size(grey)), 0);
}

bool WlzValueTable::get(const WlzIntervalDomain& dom, int line, int kol, WlzPixelV& out) const
{
    if (line < dom.line1 || line > dom.lastln || kol < dom.kol1 || kol > dom.lastkl)
        return false;
    const std::size_t li = std::size_t(line - dom.line1);
    if (li >= line_offset.size())
        return false;
    const int k = kol - dom.kol1;
    std::int64_t i = line_offset[li];
    // In a non-interval (rectangular) domain every line is full width, so the index is simply the
    // line offset plus k.
    if (dom.type != WLZ_INTERVALDOMAIN_INTVL) {
        return get_checked(i + k, out);
    }
    for (const WlzInterval& iv : dom.intvlines[li]) {
        if (k >= iv.ileft && k <= iv.iright) {
            return get_checked(i + (k - iv.ileft), out);
        }
        // Pixels of intervals to the left of k come earlier in the block, so their count is added.
        i += std::int64_t(iv.iright) - iv.ileft + 1;
    }
    return false;
}

bool WlzValueTable::get_checked(std::int64_t i, WlzPixelV& out) const
{
    const std::size_t size = std::size_t(wlz_grey_size(grey));
    if (i < 0 || size == 0 || std::size_t(i) >= block.size() / size)
        return false;
    out = at_index(i);
    return true;
}

void WlzValueTable::set_index(std::int64_t i, const WlzPixelV& p)
{
    // The pixel is converted to the table's type first, so the block always holds values of the
    // grey width.
    const WlzPixelV c = wlz_convert_pixel(p, grey);
    const std::size_t size = std::size_t(wlz_grey_size(grey));
    std::memcpy(block.data() + std::size_t(i) * size, &c.v, size);
}

WlzPixelV WlzValueTable::at_index(std::int64_t i) const
{
    WlzPixelV p;
    p.type = grey;
    const std::size_t size = std::size_t(wlz_grey_size(grey));
    std::memcpy(&p.v, block.data() + std::size_t(i) * size, size);
    return p;
}
