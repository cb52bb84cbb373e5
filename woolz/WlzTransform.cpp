/*
 * Computes the box of a domain object, makes and frees affine transforms, and scales a 3D domain
 * object by the positive diagonal of an affine matrix. Scaling first checks the matrix with
 * diagonal_scale. map_axis then builds, for each axis, the target start and the source coordinate
 * that each target position samples. Each source plane that has both a domain and values becomes a
 * full rectangular target plane. scale_plane fills it from the nearest source voxel, using the
 * background where the source domain has no pixel. The new domain and values stay in unique_ptrs
 * until WlzMakeMain receives them, and a std::bad_alloc along the way is reported as
 * WLZ_ERR_MEM_ALLOC.
 */
#include "WlzTransform.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "WlzDomain.h"
#include "WlzGreyValue.h"
#include "WlzValues.h"

// On any error the box stays all zeros. A 2D object gets zMin and zMax of 0, and any type other
// than a 2D or 3D domain object gives WLZ_ERR_OBJECT_TYPE.
WlzIBox3 WlzBoundingBox3D(WlzObject* obj, WlzErrorNum* dstErr)
{
    WlzIBox3 box;
    WlzErrorNum e = WLZ_ERR_NONE;
    if (!obj) {
        e = WLZ_ERR_OBJECT_NULL;
    } else if (obj->type == WLZ_3D_DOMAINOBJ) {
        if (const auto* pd = obj->domain.as<WlzPlaneDomain>())
            box = {pd->kol1, pd->line1, pd->plane1, pd->lastkl, pd->lastln, pd->lastpl};
        else
            e = WLZ_ERR_DOMAIN_NULL;
    } else if (obj->type == WLZ_2D_DOMAINOBJ) {
        if (const auto* d = obj->domain.as<WlzIntervalDomain>())
            box = {d->kol1, d->line1, 0, d->lastkl, d->lastln, 0};
        else
            e = WLZ_ERR_DOMAIN_NULL;
    } else {
        e = WLZ_ERR_OBJECT_TYPE;
    }
    if (dstErr)
        *dstErr = e;
    return box;
}

WlzAffineTransform* WlzMakeAffineTransform(int type, WlzErrorNum* dstErr)
{
    WlzAffineTransform* t = nullptr;
    WlzErrorNum e = WLZ_ERR_NONE;
    // Only type codes 1 to 8 are accepted; the matrix keeps its identity default and only the type
    // is set.
    if (type < 1 || type > 8) {
        e = WLZ_ERR_TRANSFORM_TYPE;
    } else {
        t = new (std::nothrow) WlzAffineTransform;
        if (t)
            t->type = type;
        else
            e = WLZ_ERR_MEM_ALLOC;
    }
    if (dstErr)
        *dstErr = e;
    return t;
}

WlzErrorNum WlzFreeAffineTransform(WlzAffineTransform* trans)
{
    // Hands the transform to wlz_unlink and always reports WLZ_ERR_NONE.
    wlz_unlink(trans);
    return WLZ_ERR_NONE;
}

namespace {

// One axis of a scaling: where the target starts, how long it is, and the
// source position sampled for each target position.
struct AxisMap {
    int first = 0;
    std::vector<int> source;
};

bool map_axis(int lo, int hi, double s, AxisMap& m)
{
    // The side is computed in 64 bits so hi - lo + 1 cannot overflow int. Example with lo 10, hi
    // 19, s 1.5: side is 10 and n = round(15) = 15 target positions, starting at floor(15) = 15,
    // so the target spans 15 to 29. At least one position is kept however small s is.
    const std::int64_t side = std::int64_t(hi) - lo + 1;
    const double n = std::max(1.0, std::round(double(side) * s));
    const double first = std::floor(double(lo) * s);
    // Refuses more than kWlzMaxSide positions and any start whose positions could leave the int
    // range; the negated test also refuses a NaN.
    if (n > double(kWlzMaxSide) || !(std::fabs(first) + n < 2147483647.0))
        return false;
    m.first = int(first);
    m.source.resize(std::size_t(n));
    for (std::size_t i = 0; i < m.source.size(); ++i) {
        // The source voxel nearest the target voxel's centre.
        const double at = std::floor((double(i) + 0.5) / s);
        // Clamping to side - 1 keeps the index inside the source. In the example, i = 14 gives
        // floor(14.5 / 1.5) = 9, so source 19, the last column; i = 0 gives source 10.
        m.source[i] = lo + int(std::min(double(side - 1), at));
    }
    return true;
}

// Accepts only a matrix that is exactly diag(sx, sy, sz, 1) with sx, sy, sz positive and finite,
// storing them in s. Any rotation, shear, translation or projective term, a zero, negative or NaN
// scale, or a last corner other than 1 gives false.
bool diagonal_scale(const WlzAffineTransform& t, double s[3])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double v = t.mat[r][c];
            if (r == c && r < 3) {
                if (!(v > 0.0) || !std::isfinite(v))
                    return false;
                s[r] = v;
            } else if (v != (r == c ? 1.0 : 0.0)) {
                return false;
            }
        }
    return true;
}

// One target plane: a full rectangle whose values are sampled from the
// source plane, or the background where the source has none.
WlzValueTable* scale_plane(const WlzIntervalDomain& sdom, const WlzValueTable& stab, const WlzPixelV& bckgrnd,
                           const AxisMap& ys, const AxisMap& xs, WlzIntervalDomain* tdom)
{
    // The target keeps the source grey type, and the background is converted to it so that pixels
    // outside the source domain get a value of that type.
    auto* tab = new WlzValueTable;
    tab->grey = stab.grey;
    tab->bckgrnd = wlz_convert_pixel(bckgrnd, stab.grey);
    tab->layout(*tdom);
    // Rows of ys, then columns of xs, give raster order, which matches the linear index of a
    // rectangular layout, so i visits every value of the block once.
    std::int64_t i = 0;
    for (int sl : ys.source)
        for (int sk : xs.source) {
            // get leaves v untouched when the source domain lacks that pixel, so it stays the
            // background.
            WlzPixelV v = tab->bckgrnd;
            stab.get(sdom, sl, sk, v);
            tab->set_index(i++, v);
        }
    return tab;
}

} // namespace

WlzObject* WlzAffineTransformObj(WlzObject* obj, WlzAffineTransform* trans, WlzInterpolationType interp,
                                 WlzErrorNum* dstErr)
{
    auto fail = [dstErr](WlzErrorNum e) -> WlzObject* {
        if (dstErr)
            *dstErr = e;
        return nullptr;
    };
    if (!obj)
        return fail(WLZ_ERR_OBJECT_NULL);
    if (!trans)
        return fail(WLZ_ERR_PARAM_NULL);
    if (interp != WLZ_INTERPOLATION_NEAREST)
        return fail(WLZ_ERR_PARAM_DATA);
    if (obj->type != WLZ_3D_DOMAINOBJ)
        return fail(WLZ_ERR_OBJECT_TYPE);
    const auto* pd = obj->domain.as<WlzPlaneDomain>();
    if (!pd)
        return fail(WLZ_ERR_DOMAIN_NULL);
    if (pd->type != WLZ_PLANEDOMAIN_DOMAIN)
        return fail(WLZ_ERR_DOMAIN_TYPE);
    const auto* vox = obj->values.as<WlzVoxelValues>();
    if (!vox)
        return fail(WLZ_ERR_VALUES_NULL);
    double s[3];
    if (!diagonal_scale(*trans, s))
        return fail(WLZ_ERR_TRANSFORM_TYPE);

    AxisMap xs, ys, zs;
    if (!map_axis(pd->kol1, pd->lastkl, s[0], xs) || !map_axis(pd->line1, pd->lastln, s[1], ys)
        || !map_axis(pd->plane1, pd->lastpl, s[2], zs))
        return fail(WLZ_ERR_PARAM_DATA);
    // Each size is at most kWlzMaxSide, so the product fits in 64 bits before it is compared with
    // kWlzMaxVoxels.
    if (std::int64_t(xs.source.size()) * std::int64_t(ys.source.size()) * std::int64_t(zs.source.size())
        > kWlzMaxVoxels)
        return fail(WLZ_ERR_PARAM_DATA);

    try {
        auto npd = std::make_unique<WlzPlaneDomain>();
        npd->plane1 = zs.first;
        npd->lastpl = zs.first + int(zs.source.size()) - 1;
        npd->line1 = ys.first;
        npd->lastln = ys.first + int(ys.source.size()) - 1;
        npd->kol1 = xs.first;
        npd->lastkl = xs.first + int(xs.source.size()) - 1;
        for (int a = 0; a < 3; ++a)
            npd->voxel_size[a] = wlz_to_float(pd->voxel_size[a] / s[a]);
        npd->domains.resize(zs.source.size());
        auto nvox = std::make_unique<WlzVoxelValues>();
        nvox->plane1 = npd->plane1;
        nvox->lastpl = npd->lastpl;
        nvox->bckgrnd = vox->bckgrnd;
        nvox->values.resize(zs.source.size());

        for (std::size_t k = 0; k < zs.source.size(); ++k) {
            const int sp = zs.source[k];
            const WlzIntervalDomain* sdom = pd->plane(sp);
            const std::size_t si = std::size_t(sp - pd->plane1);
            const WlzValueTable* stab = si < vox->values.size() ? vox->values[si].get() : nullptr;
            // A source plane with no domain or no value table leaves both target entries empty, so
            // the plane count stays the same.
            if (!sdom || !stab)
                continue;
            auto* tdom = new WlzIntervalDomain;
            npd->domains[k].reset(tdom);
            // Every filled target plane gets the whole target box as a rectangular domain,
            // matching the full rectangle scale_plane writes.
            tdom->type = WLZ_INTERVALDOMAIN_RECT;
            tdom->line1 = npd->line1;
            tdom->lastln = npd->lastln;
            tdom->kol1 = npd->kol1;
            tdom->lastkl = npd->lastkl;
            nvox->values[k].reset(scale_plane(*sdom, *stab, vox->bckgrnd, ys, xs, tdom));
        }
        // The domain and values are released from their unique_ptrs as they are passed to
        // WlzMakeMain, which receives dstErr directly.
        WlzObject* out = WlzMakeMain(WLZ_3D_DOMAINOBJ, npd.release(), nvox.release(), dstErr);
        return out;
    } catch (const std::bad_alloc&) {
        return fail(WLZ_ERR_MEM_ALLOC);
    }
}
