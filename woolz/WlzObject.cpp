/*
 * Creates, links and frees kit objects through the shared link count: WlzMakeMain builds an object
 * at count 0 holding links to its domain and values, WlzAssignObject raises the count and
 * WlzFreeObj lowers it, deleting the object and dropping its part links at zero.
 */
#include "WlzObject.h"

#include <new>

#include "WlzStructures.h"

WlzObject* WlzMakeMain(WlzObjectType type, WlzLinked* domain, WlzLinked* values, WlzErrorNum* dstErr)
{
    WlzObject* obj = new (std::nothrow) WlzObject;
    if (dstErr)
        *dstErr = obj ? WLZ_ERR_NONE : WLZ_ERR_MEM_ALLOC;
    if (obj) {
        obj->type = type;
        obj->domain.reset(domain);
        obj->values.reset(values);
    }
    return obj;
}

WlzObject* WlzAssignObject(WlzObject* obj, WlzErrorNum* dstErr)
{
    if (dstErr)
        *dstErr = obj ? WLZ_ERR_NONE : WLZ_ERR_OBJECT_NULL;
    wlz_link(obj);
    return obj;
}

WlzErrorNum WlzFreeObj(WlzObject* obj)
{
    if (!obj)
        return WLZ_ERR_NONE;
    wlz_unlink(obj);
    return WLZ_ERR_NONE;
}
