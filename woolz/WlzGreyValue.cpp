/*
 * Looks up grey values of 2D and 3D domain objects at real-valued positions. WlzGreyValueMakeWSp
 * checks the object's parts, links the object into a workspace and copies its background;
 * WlzGreyValueGet rounds the position, finds the plane's domain and table through plane_parts,
 * caching them until the plane changes, and leaves the value or the background in gType and
 * gVal[0]. wlz_grey_value_at does the same lookup without a workspace, and WlzGreyValueFreeWSp
 * drops the workspace and its link.
 */
#include "WlzGreyValue.h"

#include <climits>
#include <cmath>

namespace {

bool to_index(double d, int& out)
{
    // Rounds half up by flooring d + 0.5 (2.5 gives 3, -2.5 gives -2); NaN fails both comparisons
    // and is refused like an out-of-range value.
    const double r = std::floor(d + 0.5);
    if (!(r >= double(INT_MIN) && r <= double(INT_MAX)))
        return false;
    out = int(r);
    return true;
}

// Finds the domain and value table that hold the given plane.
void plane_parts(const WlzObject& obj, int plane, const WlzIntervalDomain*& dom, const WlzValueTable*& tab)
{
    dom = nullptr;
    tab = nullptr;
    if (obj.type == WLZ_3D_DOMAINOBJ) {
        const auto* pd = obj.domain.as<WlzPlaneDomain>();
        const auto* vox = obj.values.as<WlzVoxelValues>();
        if (!pd || !vox || plane < pd->plane1 || plane > pd->lastpl)
            return;
        const std::size_t i = std::size_t(plane - pd->plane1);
        dom = pd->plane(plane);
        // The index is checked against the values vector as well, which may be shorter than the
        // list of plane domains.
        tab = i < vox->values.size() ? vox->values[i].get() : nullptr;
    } else if (obj.type == WLZ_2D_DOMAINOBJ && plane == 0) {
        dom = obj.domain.as<WlzIntervalDomain>();
        tab = obj.values.as<WlzValueTable>();
    }
}

} // namespace

WlzPixelV wlz_grey_value_at(const WlzObject& obj, const WlzPixelV& bckgrnd, int plane, int line, int kol)
{
    WlzPixelV out = bckgrnd;
    const WlzIntervalDomain* dom = nullptr;
    const WlzValueTable* tab = nullptr;
    plane_parts(obj, plane, dom, tab);
    // Without a domain or table for that plane, out keeps the background passed in.
    if (dom && tab)
        tab->get(*dom, line, kol, out);
    return out;
}

WlzGreyValueWSpace* WlzGreyValueMakeWSp(WlzObject* obj, WlzErrorNum* dstErr)
{
    WlzErrorNum e = WLZ_ERR_NONE;
    WlzGreyValueWSpace* wsp = nullptr;
    if (!obj) {
        e = WLZ_ERR_OBJECT_NULL;
    } else if (obj->type == WLZ_3D_DOMAINOBJ) {
        if (!obj->domain.as<WlzPlaneDomain>())
            e = WLZ_ERR_DOMAIN_NULL;
        else if (!obj->values.as<WlzVoxelValues>())
            e = WLZ_ERR_VALUES_NULL;
    } else if (obj->type == WLZ_2D_DOMAINOBJ) {
        if (!obj->domain.as<WlzIntervalDomain>())
            e = WLZ_ERR_DOMAIN_NULL;
        else if (!obj->values.as<WlzValueTable>())
            e = WLZ_ERR_VALUES_NULL;
    } else {
        e = WLZ_ERR_OBJECT_TYPE;
    }
    if (e == WLZ_ERR_NONE) {
        wsp = new WlzGreyValueWSpace;
        // The workspace holds a link on the object, so an object still at count 0 is deleted when
        // the workspace is freed.
        wsp->obj.reset(obj);
        if (auto* vox = obj->values.as<WlzVoxelValues>())
            wsp->bckgrnd = vox->bckgrnd;
        else
            wsp->bckgrnd = obj->values.as<WlzValueTable>()->bckgrnd;
    }
    if (dstErr)
        *dstErr = e;
    return wsp;
}

void WlzGreyValueGet(WlzGreyValueWSpace* wsp, double plane, double line, double kol)
{
    if (!wsp)
        return;
    int p = 0, l = 0, k = 0;
    WlzPixelV v = wsp->bckgrnd;
    if (to_index(plane, p) && to_index(line, l) && to_index(kol, k)) {
        // The cached domain and table are raw pointers reused while calls stay on the same rounded
        // plane; a plane with no parts is cached too, as nulls.
        if (!wsp->plane_known || wsp->plane != p) {
            plane_parts(*wsp->obj.get(), p, wsp->dom, wsp->tab);
            wsp->plane = p;
            wsp->plane_known = true;
        }
        if (wsp->dom && wsp->tab)
            wsp->tab->get(*wsp->dom, l, k, v);
    }
    // A position that cannot be rounded to int leaves the background here.
    wsp->gType = v.type;
    wsp->gVal[0] = v.v;
}

void WlzGreyValueFreeWSp(WlzGreyValueWSpace* wsp)
{
    delete wsp;
}
