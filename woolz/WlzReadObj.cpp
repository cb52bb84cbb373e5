/*
 * Reads one kit object of any supported type from a file, dispatching on its leading type byte to
 * a reader per type and wrapping the structures read as an object's domain and values. Readers
 * report through an error out-parameter; 2D and 3D objects are held in ObjectPtr, whose deleter is
 * WlzFreeObj, until complete. Nesting through transformed objects is limited by WlzNesting,
 * WlzReadObj turns any allocation failure inside into WLZ_ERR_MEM_ALLOC, and objects come back at
 * link count 0.
 */
#include "WlzReadObj.h"

#include <memory>
#include <new>

#include "WlzReaders.h"

namespace {

using ObjectPtr = std::unique_ptr<WlzObject, WlzErrorNum (*)(WlzObject*)>;

// Property lists after a body never fail the object.
void attach_property_list(WlzReadContext& c, WlzObject* obj)
{
    WlzErrorNum e = WLZ_ERR_NONE;
    // The list reader's error is dropped; a null list just leaves plist empty.
    obj->plist.reset(WlzReadPropertyList(c, &e));
}

WlzObject* make_object(WlzObjectType type, WlzLinked* domain, WlzLinked* values = nullptr)
{
    auto* obj = new WlzObject;
    obj->type = type;
    obj->domain.reset(domain);
    obj->values.reset(values);
    return obj;
}

// Wraps a structure read by one reader as the domain of a new object.
template <class T>
WlzObject* domain_object(WlzObjectType type, T* dom, WlzErrorNum e, WlzErrorNum* err)
{
    *err = e;
    // Only an error-free read is wrapped; otherwise null is returned with err set to the reader's
    // error.
    return e == WLZ_ERR_NONE ? make_object(type, dom) : nullptr;
}

WlzObject* read_2d(WlzReadContext& c, WlzErrorNum* err)
{
    WlzErrorNum e = WLZ_ERR_NONE;
    WlzIntervalDomain* dom = WlzReadIntervalDomain(c, &e);
    if (e != WLZ_ERR_NONE)
        return wlz_fail<WlzObject>(err, e);
    // From here the object owns dom, so the early return below frees it through WlzFreeObj.
    ObjectPtr obj(make_object(WLZ_2D_DOMAINOBJ, dom), WlzFreeObj);
    // A null table with no error means the object has no values.
    WlzValueTable* values = WlzReadGreyValues(c, dom, &e);
    if (e != WLZ_ERR_NONE)
        return wlz_fail<WlzObject>(err, e);
    obj->values.reset(values);
    attach_property_list(c, obj.get());
    *err = WLZ_ERR_NONE;
    return obj.release();
}

WlzObject* read_3d(WlzReadContext& c, WlzErrorNum* err)
{
    WlzErrorNum e = WLZ_ERR_NONE;
    // The unique_ptr frees a partly read domain on the error return below.
    std::unique_ptr<WlzPlaneDomain> pd(WlzReadPlaneDomain(c, &e));
    // A plane domain that failed part way would leave the stream inside it.
    if (e != WLZ_ERR_NONE)
        return wlz_fail<WlzObject>(err, e);
    // A raw pointer is kept so the planes can still be reached after ownership moves to the
    // object.
    WlzPlaneDomain* dom = pd.get();
    ObjectPtr obj(make_object(WLZ_3D_DOMAINOBJ, pd.release()), WlzFreeObj);

    // From here on, errors still return the object with err set, so callers must check err and
    // free it.
    const int vt = c.s.get_byte();
    if (vt < 0) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return obj.release();
    }
    if (vt == 0) {
        attach_property_list(c, obj.get());
        *err = WLZ_ERR_NONE;
        return obj.release();
    }
    if (vt != WLZ_VOXELVALUETABLE_GREY) {
        *err = WLZ_ERR_VOXELVALUES_TYPE;
        return obj.release();
    }

    auto* vox = new WlzVoxelValues;
    obj->values.reset(vox);
    vox->plane1 = dom->plane1;
    vox->lastpl = dom->lastpl;
    vox->values.resize(dom->domains.size());
    vox->bckgrnd.type = WLZ_GREY_INT;
    // The background starts as this INT word and is replaced by the background of each plane table
    // read later.
    if (!getword(c.s, vox->bckgrnd.v.inv)) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return obj.release();
    }
    // A plane whose values fail is left empty and reading goes on; the
    // first such error is reported with the object.
    WlzErrorNum plane_err = WLZ_ERR_NONE;
    for (std::size_t i = 0; i < dom->domains.size(); ++i) {
        // Each plane's values are read against that plane's domain; an empty slot gives
        // WLZ_ERR_DOMAIN_NULL unless its type byte is 0.
        WlzValueTable* table = WlzReadGreyValues(c, dom->domains[i].get(), &e);
        if (e != WLZ_ERR_NONE) {
            // A plane whose values fail loses its domain as well, leaving both that slot and its
            // table empty.
            dom->domains[i].reset();
            if (plane_err == WLZ_ERR_NONE)
                plane_err = e;
            continue;
        }
        if (table) {
            vox->values[i].reset(table);
            // So the object's background ends as that of the last table read.
            vox->bckgrnd = table->bckgrnd;
        }
    }
    // If the stream has ended by now, READ_INCOMPLETE is reported even when every plane read
    // without error.
    if (c.s.ended())
        plane_err = WLZ_ERR_READ_INCOMPLETE;
    // The property list is read only when no plane failed.
    if (plane_err == WLZ_ERR_NONE)
        attach_property_list(c, obj.get());
    *err = plane_err;
    return obj.release();
}

WlzObject* read_trans_obj(WlzReadContext& c, WlzErrorNum* err)
{
    WlzErrorNum e = WLZ_ERR_NONE;
    std::unique_ptr<WlzAffineTransform> tr(WlzReadAffineTransform(c, &e));
    if (e != WLZ_ERR_NONE)
        return wlz_fail<WlzObject>(err, e);
    // The nested object is read recursively, counted by the WlzNesting in wlz_read_object.
    WlzObject* nested = wlz_read_object(c, &e);
    if (e != WLZ_ERR_NONE) {
        // On a nested failure no transformed object is built.
        WlzFreeObj(nested);
        return wlz_fail<WlzObject>(err, e);
    }
    // The transform becomes the domain and the nested object the values, whose link raises its
    // count.
    WlzObject* obj = make_object(WLZ_TRANS_OBJ, tr.release(), nested);
    attach_property_list(c, obj);
    *err = WLZ_ERR_NONE;
    return obj;
}

// Reads one structure and wraps it as the domain of a new object.
template <class T>
WlzObject* read_as_domain(WlzReadContext& c, WlzObjectType type, T* (*reader)(WlzReadContext&, WlzErrorNum*),
                          WlzErrorNum* err)
{
    WlzErrorNum e = WLZ_ERR_NONE;
    T* dom = reader(c, &e);
    return domain_object(type, dom, e, err);
}

template <class T>
WlzObject* with_property_list(WlzReadContext& c, WlzObjectType type, T* dom, WlzErrorNum e, WlzErrorNum* err)
{
    WlzObject* obj = domain_object(type, dom, e, err);
    if (obj)
        attach_property_list(c, obj);
    return obj;
}

} // namespace

WlzObject* wlz_read_object(WlzReadContext& c, WlzErrorNum* err)
{
    // WlzNesting counts the depth for the whole of this call, and too_deep fails with PARAM_DATA
    // before any byte is read.
    WlzNesting nest(c);
    if (nest.too_deep())
        return wlz_fail<WlzObject>(err, WLZ_ERR_PARAM_DATA);
    const int t = c.s.get_byte();
    // The end of the stream where a type byte should be is READ_EOF, for a
    // nested object too: its parent ends with that error.
    if (t < 0)
        return wlz_fail<WlzObject>(err, WLZ_ERR_READ_EOF);
    WlzErrorNum e = WLZ_ERR_NONE;
    switch (t) {
    // A type byte 0 ends the objects: WLZ_ERR_EOO and no object.
    case 0: return wlz_fail<WlzObject>(err, WLZ_ERR_EOO);
    case WLZ_2D_DOMAINOBJ: return read_2d(c, err);
    case WLZ_3D_DOMAINOBJ: return read_3d(c, err);
    case WLZ_TRANS_OBJ: return read_trans_obj(c, err);
    case WLZ_3D_WARP_TRANS: {
        Wlz3DWarpTrans* w = WlzRead3DWarpTrans(c, &e);
        return with_property_list(c, WLZ_3D_WARP_TRANS, w, e, err);
    }
    case WLZ_2D_POLYGON: return read_as_domain(c, WLZ_2D_POLYGON, WlzReadPolygon, err);
    case WLZ_BOUNDLIST: return read_as_domain(c, WLZ_BOUNDLIST, WlzReadBoundList, err);
    case WLZ_HISTOGRAM: return read_as_domain(c, WLZ_HISTOGRAM, WlzReadHistogramDomain, err);
    case WLZ_CONTOUR: return read_as_domain(c, WLZ_CONTOUR, WlzReadContour, err);
    case WLZ_RECTANGLE: return read_as_domain(c, WLZ_RECTANGLE, WlzReadRectangle, err);
    case WLZ_AFFINE_TRANS: return read_as_domain(c, WLZ_AFFINE_TRANS, WlzReadAffineTransform, err);
    case WLZ_WARP_TRANS: return read_as_domain(c, WLZ_WARP_TRANS, WlzReadWarpTrans, err);
    case WLZ_FMATCHOBJ: return read_as_domain(c, WLZ_FMATCHOBJ, WlzReadFMatchObj, err);
    case WLZ_COMPOUND_ARR_1:
    case WLZ_COMPOUND_ARR_2: {
        WlzCompoundArray* ca = WlzReadCompoundArray(c, t, &e);
        return with_property_list(c, static_cast<WlzObjectType>(t), ca, e, err);
    }
    case WLZ_PROPERTY_OBJ: {
        // A property object has no domain or values, only the property list read after it.
        WlzObject* obj = make_object(WLZ_PROPERTY_OBJ, nullptr);
        attach_property_list(c, obj);
        *err = WLZ_ERR_NONE;
        return obj;
    }
    case WLZ_EMPTY_OBJ:
        *err = WLZ_ERR_NONE;
        return make_object(WLZ_EMPTY_OBJ, nullptr);
    case WLZ_MESH_TRANS: return read_as_domain(c, WLZ_MESH_TRANS, WlzReadMeshTransform, err);
    default: return wlz_fail<WlzObject>(err, WLZ_ERR_OBJECT_TYPE);
    }
}

WlzObject* WlzReadObj(std::FILE* fp, WlzErrorNum* dstErr)
{
    WlzErrorNum e = WLZ_ERR_NONE;
    WlzObject* obj = nullptr;
    // A null file gives PARAM_NULL and a stream already at its end gives READ_EOF; neither reads
    // anything.
    if (!fp) {
        e = WLZ_ERR_PARAM_NULL;
    } else {
        WlzStream s(fp);
        WlzReadContext c{s};
        if (s.at_end()) {
            e = WLZ_ERR_READ_EOF;
        } else {
            try {
                obj = wlz_read_object(c, &e);
            } catch (const std::bad_alloc&) {
                obj = nullptr;
                e = WLZ_ERR_MEM_ALLOC;
            }
        }
    }
    if (dstErr)
        *dstErr = e;
    return obj;
}
