/*
 * Reads 2D interval domains and 3D plane domains from a kit stream, capping bounds by kWlzMaxSide
 * and kWlzMaxVoxels and checking that the stream holds enough bytes before sizing any vector from
 * counts in the file. A plane domain reads its header, skips one word per plane and then reads
 * every plane with the reader chosen by its type; an interval domain with no intervals reports
 * WLZ_ERR_EOO, which the plane reader takes as an empty plane.
 */
#include <memory>

#include "WlzReaders.h"

namespace {

// Inclusive bounds in order, no longer than the cap.
bool side_ok(int first, int last)
{
    // The length is taken in 64 bits so extreme bounds cannot overflow; 5..5 has length 1, and
    // last below first fails.
    return last >= first && std::int64_t(last) - first + 1 <= kWlzMaxSide;
}

} // namespace

WlzIntervalDomain* WlzReadIntervalDomain(WlzReadContext& c, WlzErrorNum* err)
{
    // A negative type is returned as failure without setting err here.
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    int b[4];
    for (int& v : b)
        if (!getword(c.s, v))
            return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    if ((t != WLZ_INTERVALDOMAIN_INTVL && t != WLZ_INTERVALDOMAIN_RECT) || !side_ok(b[0], b[1])
        || !side_ok(b[2], b[3]))
        return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_PARAM_DATA);

    auto d = std::make_unique<WlzIntervalDomain>();
    d->type = t;
    d->line1 = b[0];
    d->lastln = b[1];
    d->kol1 = b[2];
    d->lastkl = b[3];
    *err = WLZ_ERR_NONE;
    // A rectangle carries no per-line data, so reading ends with its bounds.
    if (t == WLZ_INTERVALDOMAIN_RECT)
        return d.release();

    const int lines = d->line_count();
    const int cols = d->column_count();
    // One 4-byte count per line must remain before the counts vector is allocated.
    if (!c.s.fits(std::uint64_t(lines), 4))
        return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    std::vector<int> counts(std::size_t(lines), 0);
    std::int64_t total = 0;
    for (int& n : counts) {
        if (!getword(c.s, n))
            return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_READ_INCOMPLETE);
        // Ordered, non-overlapping intervals inside the line: at most one per column.
        if (n < 0 || n > cols)
            return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_PARAM_DATA);
        // The total is kept in 64 bits for the byte check below.
        total += n;
    }
    // Each interval is two 4-byte words, so total × 8 bytes must remain before the lines are
    // sized.
    if (!c.s.fits(std::uint64_t(total), 8))
        return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    d->intvlines.resize(std::size_t(lines));
    for (int l = 0; l < lines; ++l) {
        auto& line = d->intvlines[std::size_t(l)];
        line.resize(std::size_t(counts[std::size_t(l)]));
        // Starting at -1 lets the first interval begin at column 0; each later one must start past
        // the previous right end, so [0,3] then [4,6] passes but [0,3] then [3,6] fails.
        int prev_right = -1;
        for (WlzInterval& iv : line) {
            if (!getword(c.s, iv.ileft) || !getword(c.s, iv.iright))
                return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_READ_INCOMPLETE);
            if (iv.ileft <= prev_right || iv.iright < iv.ileft || iv.iright >= cols)
                return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_PARAM_DATA);
            prev_right = iv.iright;
        }
    }
    // All counts zero means an empty domain: the unique_ptr frees it and WLZ_ERR_EOO tells a plane
    // reader to leave that plane empty.
    if (total == 0)
        return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_EOO);
    // Reached only with at least one interval, as standardise requires.
    d->standardise();
    return d.release();
}

WlzPlaneDomain* WlzReadPlaneDomain(WlzReadContext& c, WlzErrorNum* err)
{
    int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    // A type of 2 is read as WLZ_PLANEDOMAIN_DOMAIN.
    if (t == 2)
        t = WLZ_PLANEDOMAIN_DOMAIN;
    switch (t) {
    case WLZ_PLANEDOMAIN_DOMAIN:
    case WLZ_PLANEDOMAIN_POLYGON:
    case WLZ_PLANEDOMAIN_BOUNDLIST:
    case WLZ_PLANEDOMAIN_HISTOGRAM:
    case WLZ_PLANEDOMAIN_AFFINE:
    case WLZ_PLANEDOMAIN_WARP: break;
    default: return wlz_fail<WlzPlaneDomain>(err, WLZ_ERR_PARAM_DATA);
    }
    int b[6];
    for (int& v : b)
        if (!getword(c.s, v))
            return wlz_fail<WlzPlaneDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    if (!side_ok(b[0], b[1]) || !side_ok(b[2], b[3]) || !side_ok(b[4], b[5]))
        return wlz_fail<WlzPlaneDomain>(err, WLZ_ERR_PARAM_DATA);
    // The three side lengths multiply in 64 bits, e.g. 10 × 20 × 30 = 6000, before the total is
    // held against kWlzMaxVoxels.
    const std::int64_t voxels = (std::int64_t(b[1]) - b[0] + 1) * (std::int64_t(b[3]) - b[2] + 1)
                                * (std::int64_t(b[5]) - b[4] + 1);
    if (voxels > kWlzMaxVoxels)
        return wlz_fail<WlzPlaneDomain>(err, WLZ_ERR_PARAM_DATA);

    auto d = std::make_unique<WlzPlaneDomain>();
    d->type = t;
    d->plane1 = b[0];
    d->lastpl = b[1];
    d->line1 = b[2];
    d->lastln = b[3];
    d->kol1 = b[4];
    d->lastkl = b[5];
    for (float& v : d->voxel_size)
        if (!getfloat(c.s, v))
            return wlz_fail<WlzPlaneDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    const int planes = d->plane_count();
    // Each plane has its skipped word and at least one type byte.
    if (!c.s.fits(std::uint64_t(planes), 5) || !c.s.skip(std::uint64_t(planes) * 4))
        return wlz_fail<WlzPlaneDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    d->domains.resize(std::size_t(planes));

    *err = WLZ_ERR_NONE;
    // Planes are read in order with the one reader picked by t; an EOO plane keeps an empty slot,
    // and any other error stops reading and is stored in err.
    for (auto& slot : d->domains) {
        WlzErrorNum e = WLZ_ERR_NONE;
        WlzLinked* plane = nullptr;
        switch (t) {
        case WLZ_PLANEDOMAIN_DOMAIN: plane = WlzReadIntervalDomain(c, &e); break;
        case WLZ_PLANEDOMAIN_POLYGON: plane = WlzReadPolygon(c, &e); break;
        case WLZ_PLANEDOMAIN_BOUNDLIST: plane = WlzReadBoundList(c, &e); break;
        case WLZ_PLANEDOMAIN_HISTOGRAM: plane = WlzReadHistogramDomain(c, &e); break;
        case WLZ_PLANEDOMAIN_AFFINE: plane = WlzReadAffineTransform(c, &e); break;
        default: plane = WlzReadWarpTrans(c, &e); break;
        }
        if (e == WLZ_ERR_EOO)
            continue;
        if (e != WLZ_ERR_NONE) {
            *err = e;
            break;
        }
        // The slot's link takes ownership of the plane structure.
        slot.reset(plane);
    }
    // The domain is returned even with a plane error in err, so the caller must check err and free
    // it.
    return d.release();
}
