/*
 * Builds a 3D domain object from a dense byte array indexed x, then y, then z: a plane domain
 * whose planes are all the same full rectangle, and voxel values with one UBYTE table per plane
 * filled from the array. Both parts stay owned by unique_ptr until WlzMakeMain takes them, and an
 * allocation failure during construction is reported as WLZ_ERR_MEM_ALLOC.
 */
#include "WlzFromArray.h"

#include <memory>
#include <new>

#include "WlzDomain.h"
#include "WlzValues.h"

WlzObject* WlzFromUArray3D(WlzIVertex3 size, const unsigned char* array, WlzIVertex3 origin, WlzErrorNum* dstErr)
{
    // Sets the error only when dstErr is given and returns null.
    auto fail = [dstErr](WlzErrorNum e) -> WlzObject* {
        if (dstErr)
            *dstErr = e;
        return nullptr;
    };
    if (!array)
        return fail(WLZ_ERR_PARAM_NULL);
    if (size.vtX < 1 || size.vtY < 1 || size.vtZ < 1 || size.vtX > kWlzMaxSide || size.vtY > kWlzMaxSide
        || size.vtZ > kWlzMaxSide)
        return fail(WLZ_ERR_PARAM_DATA);
    try {
        auto pd = std::make_unique<WlzPlaneDomain>();
        pd->plane1 = origin.vtZ;
        pd->lastpl = origin.vtZ + size.vtZ - 1;
        pd->line1 = origin.vtY;
        pd->lastln = origin.vtY + size.vtY - 1;
        pd->kol1 = origin.vtX;
        pd->lastkl = origin.vtX + size.vtX - 1;
        pd->domains.resize(std::size_t(size.vtZ));
        auto vox = std::make_unique<WlzVoxelValues>();
        vox->plane1 = pd->plane1;
        vox->lastpl = pd->lastpl;
        vox->bckgrnd.type = WLZ_GREY_UBYTE;
        vox->values.resize(std::size_t(size.vtZ));
        const std::size_t h = std::size_t(size.vtY), d = std::size_t(size.vtZ);
        for (int z = 0; z < size.vtZ; ++z) {
            // Each plane structure is linked into its slot right after new, so the unique_ptr
            // owners free it if a later allocation throws.
            auto* dom = new WlzIntervalDomain;
            pd->domains[std::size_t(z)].reset(dom);
            dom->type = WLZ_INTERVALDOMAIN_RECT;
            dom->line1 = pd->line1;
            dom->lastln = pd->lastln;
            dom->kol1 = pd->kol1;
            dom->lastkl = pd->lastkl;
            auto* tab = new WlzValueTable;
            vox->values[std::size_t(z)].reset(tab);
            tab->grey = WLZ_GREY_UBYTE;
            tab->bckgrnd = vox->bckgrnd;
            tab->layout(*dom);
            // The table is filled line by line with x fastest while the array is [x][y][z]: for
            // size 4×3×2, voxel x=1, y=2, z=1 comes from array[(1*3+2)*2+1] = array[11].
            unsigned char* out = tab->block.data();
            for (std::size_t y = 0; y < h; ++y)
                for (std::size_t x = 0; x < std::size_t(size.vtX); ++x)
                    *out++ = array[(x * h + y) * d + std::size_t(z)];
        }
        // The object comes back with link count 0 and owns links to both parts.
        return WlzMakeMain(WLZ_3D_DOMAINOBJ, pd.release(), vox.release(), dstErr);
    } catch (const std::bad_alloc&) {
        return fail(WLZ_ERR_MEM_ALLOC);
    }
}
