/*
 * Sizes a value table for a domain: each line's offset is the running count of pixels in the lines
 * before it, and the block holds that many zeroed values.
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
        line_offset[std::size_t(l - dom.line1)] = n;
        for (const WlzInterval& iv : dom.line_intervals(l, rect))
            n += std::int64_t(iv.iright) - iv.ileft + 1;
    }
    block.assign(std::size_t(n) * std::size_t(wlz_grey_size(grey)), 0);
}
