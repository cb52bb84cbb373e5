/*
 * Queries and normalises 2D interval domains and fetches the interval domain of one plane from a
 * 3D plane domain. Lines index intvlines from line1 and interval columns are stored relative to
 * kol1, so every lookup subtracts those origins first, and standardise shifts the intervals
 * whenever it moves kol1 so the two stay consistent.
 */
#include "WlzDomain.h"

#include <algorithm>
#include <climits>

// For a rectangle the single full-width interval is written into the caller's rect_tmp and a
// reference to it returned, so that result lasts only while rect_tmp is alive and unchanged; for
// an interval domain line must lie in line1..lastln.
const std::vector<WlzInterval>& WlzIntervalDomain::line_intervals(int line,
                                                                  std::vector<WlzInterval>& rect_tmp) const
{
    if (type == WLZ_INTERVALDOMAIN_INTVL)
        return intvlines[std::size_t(line - line1)];
    rect_tmp.assign(1, WlzInterval{0, lastkl - kol1});
    return rect_tmp;
}

std::int64_t WlzIntervalDomain::pixel_count() const
{
    if (type != WLZ_INTERVALDOMAIN_INTVL)
        return std::int64_t(line_count()) * std::int64_t(column_count());
    std::int64_t n = 0;
    // Lengths are summed in 64 bits; intervals [0,3] and [5,5] on one line give 4 + 1 = 5.
    for (const auto& line : intvlines)
        for (const WlzInterval& iv : line)
            n += std::int64_t(iv.iright) - iv.ileft + 1;
    return n;
}

bool WlzIntervalDomain::contains(int line, int kol) const
{
    if (line < line1 || line > lastln || kol < kol1 || kol > lastkl)
        return false;
    if (type != WLZ_INTERVALDOMAIN_INTVL)
        return true;
    // Intervals hold columns relative to kol1, so kol is shifted before comparing.
    const int k = kol - kol1;
    for (const WlzInterval& iv : intvlines[std::size_t(line - line1)])
        if (k >= iv.ileft && k <= iv.iright)
            return true;
    return false;
}

void WlzIntervalDomain::standardise()
{
    if (type != WLZ_INTERVALDOMAIN_INTVL)
        return;
    std::size_t first = 0, last = intvlines.size();
    while (first < last && intvlines[first].empty())
        ++first;
    while (last > first && intvlines[last - 1].empty())
        --last;
    if (first == last)
        return;
    intvlines.erase(intvlines.begin() + std::ptrdiff_t(last), intvlines.end());
    intvlines.erase(intvlines.begin(), intvlines.begin() + std::ptrdiff_t(first));
    // lastln is computed from the old line1, so it must come before line1 moves.
    lastln = line1 + int(last) - 1;
    line1 += int(first);

    int lo = INT_MAX, hi = INT_MIN;
    for (const auto& line : intvlines) {
        if (line.empty())
            continue;
        lo = std::min(lo, line.front().ileft);
        hi = std::max(hi, line.back().iright);
    }
    for (auto& line : intvlines)
        for (WlzInterval& iv : line) {
            iv.ileft -= lo;
            iv.iright -= lo;
        }
    kol1 += lo;
    lastkl = kol1 + (hi - lo);
}

WlzIntervalDomain* WlzPlaneDomain::plane(int p) const
{
    // Null outside plane1..lastpl, and also for an empty slot or one holding a structure other
    // than an interval domain.
    if (p < plane1 || p > lastpl)
        return nullptr;
    return domains[std::size_t(p - plane1)].as<WlzIntervalDomain>();
}
