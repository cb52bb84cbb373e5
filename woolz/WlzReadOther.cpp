/*
 * Readers for the smaller structures a ".wlz" object can carry: affine and warp transforms,
 * polygons, boundary lists, histograms, contours, rectangles, match objects, compound arrays and
 * meshes. Each reads from the WlzStream held in the context through getword, getfloat and
 * getdouble, checks a leading type byte where the format has one, and for most counts read from
 * the file asks fits before sizing a vector, so an oversized count fails with
 * WLZ_ERR_READ_INCOMPLETE instead of allocating. Results are built in a unique_ptr and released
 * only on success, so a failure frees what was read and returns null with *err set. Boundary lists
 * recurse under WlzNesting's depth count, and compound arrays call back into wlz_read_object.
 */
#include <memory>

#include "WlzReaders.h"

namespace {

// Refuses negative counts, so the uint64_t and size_t casts made on n later only see 0 or more.
bool get_count(WlzStream& s, int& n)
{
    return getword(s, n) && n >= 0;
}

// Two floats stored second coordinate first, kept as doubles (x, y).
bool get_swapped_pair(WlzStream& s, std::array<double, 2>& xy)
{
    float a = 0, b = 0;
    if (!getfloat(s, a) || !getfloat(s, b))
        return false;
    // The second float read becomes x: stored values 5 then 2 give xy = {2, 5}.
    xy = {double(b), double(a)};
    return true;
}

bool read_fmatch_body(WlzStream& s, WlzFMatchObj& m)
{
    int n = 0;
    // The bound used is 96 bytes per point (4+4+8+20*4); a count whose points cannot fit in the
    // bytes left fails before the resize.
    if (!get_count(s, n) || !s.fits(std::uint64_t(n), 4 + 4 + 8 + 20 * 4))
        return false;
    m.matchpts.resize(std::size_t(n));
    for (WlzFMatchPoint& p : m.matchpts) {
        float a = 0, b = 0;
        if (!getword(s, p.type) || !getword(s, p.node) || !getfloat(s, a) || !getfloat(s, b))
            return false;
        // As in get_swapped_pair, the second float stored becomes coordinate 0.
        p.ptcoords[0] = b;
        p.ptcoords[1] = a;
        for (int& e : p.elements)
            if (!getword(s, e))
                return false;
    }
    return true;
}

} // namespace

WlzAffineTransform* WlzReadAffineTransform(WlzReadContext& c, WlzErrorNum* err)
{
    // When wlz_read_type returns -1 it has already set *err, to READ_INCOMPLETE at the end or EOO
    // for a 0 byte.
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    // Types 1 to 8 pass; 0 never reaches here.
    if (t > 8)
        return wlz_fail<WlzAffineTransform>(err, WLZ_ERR_TRANSFORM_TYPE);
    auto tr = std::make_unique<WlzAffineTransform>();
    tr->type = t;
    // Fills mat row by row with one little-endian double per entry; a short read frees tr through
    // the unique_ptr.
    for (auto& row : tr->mat)
        for (double& v : row)
            if (!getdouble(c.s, v))
                return wlz_fail<WlzAffineTransform>(err, WLZ_ERR_READ_INCOMPLETE);
    *err = WLZ_ERR_NONE;
    return tr.release();
}

WlzPolygonDomain* WlzReadPolygon(WlzReadContext& c, WlzErrorNum* err)
{
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    if (t != WLZ_POLYGON_INT && t != WLZ_POLYGON_FLOAT && t != WLZ_POLYGON_DOUBLE)
        return wlz_fail<WlzPolygonDomain>(err, WLZ_ERR_PARAM_DATA);
    int n = 0;
    if (!getword(c.s, n))
        return wlz_fail<WlzPolygonDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    if (n < 0)
        n = 0;   // a negative count reads no vertices
    // The per-vertex bound is 16 bytes for DOUBLE and 8 otherwise, so 1000 DOUBLE vertices need
    // 16000 bytes left.
    const int vsize = t == WLZ_POLYGON_DOUBLE ? 16 : 8;
    if (!c.s.fits(std::uint64_t(n), std::uint64_t(vsize)))
        return wlz_fail<WlzPolygonDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    auto poly = std::make_unique<WlzPolygonDomain>();
    poly->type = t;
    poly->vtx.resize(std::size_t(n));
    for (auto& v : poly->vtx) {
        bool ok = true;
        // Each coordinate is widened to double whatever its stored width; ok stops further reads
        // after the first short one.
        for (double& coord : v) {
            if (t == WLZ_POLYGON_INT) {
                int i = 0;
                ok = ok && getword(c.s, i);
                coord = i;
            } else if (t == WLZ_POLYGON_FLOAT) {
                float f = 0;
                ok = ok && getfloat(c.s, f);
                coord = f;
            } else {
                ok = ok && getdouble(c.s, coord);
            }
        }
        if (!ok)
            return wlz_fail<WlzPolygonDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    }
    *err = WLZ_ERR_NONE;
    return poly.release();
}

WlzBoundList* WlzReadBoundList(WlzReadContext& c, WlzErrorNum* err)
{
    // Raises the context depth for this call's lifetime, so the recursive next and down reads stop
    // with PARAM_DATA once nesting passes kWlzMaxNesting instead of recursing without limit.
    WlzNesting nest(c);
    if (nest.too_deep())
        return wlz_fail<WlzBoundList>(err, WLZ_ERR_PARAM_DATA);
    // A 0 marker gives null with WLZ_ERR_EOO, which the parent accepts as an empty link.
    const int marker = wlz_read_type(c.s, err);
    if (marker < 0)
        return nullptr;
    // The piece or hole kind is a second byte after the marker, so a present list costs at least
    // two bytes.
    const int t = c.s.get_byte();
    if (t < 0)
        return wlz_fail<WlzBoundList>(err, WLZ_ERR_READ_INCOMPLETE);
    if (t != WLZ_BOUNDLIST_PIECE && t != WLZ_BOUNDLIST_HOLE)
        return wlz_fail<WlzBoundList>(err, WLZ_ERR_PARAM_DATA);
    auto bl = std::make_unique<WlzBoundList>();
    bl->type = t;
    // next is read before down, each as a full boundary list; EOO from a child leaves that link
    // null, and any other error drops the whole list.
    for (WlzLink<WlzBoundList>* nested : {&bl->next, &bl->down}) {
        WlzErrorNum e = WLZ_ERR_NONE;
        WlzBoundList* sub = WlzReadBoundList(c, &e);
        if (e != WLZ_ERR_NONE && e != WLZ_ERR_EOO)
            return wlz_fail<WlzBoundList>(err, e);
        nested->reset(sub);
    }
    if (!getword(c.s, bl->wrap))
        return wlz_fail<WlzBoundList>(err, WLZ_ERR_READ_INCOMPLETE);
    // The polygon may also be absent (EOO), which leaves poly null.
    WlzErrorNum e = WLZ_ERR_NONE;
    WlzPolygonDomain* poly = WlzReadPolygon(c, &e);
    if (e != WLZ_ERR_NONE && e != WLZ_ERR_EOO)
        return wlz_fail<WlzBoundList>(err, e);
    bl->poly.reset(poly);
    *err = WLZ_ERR_NONE;
    return bl.release();
}

WlzHistogramDomain* WlzReadHistogramDomain(WlzReadContext& c, WlzErrorNum* err)
{
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    // Types 1 and 2 are an old form with three unused words and non-int bins as 4-byte floats;
    // types 3 and 4 carry origin and bin size and store non-int bins as doubles.
    if (t < 1 || t > 4)
        return wlz_fail<WlzHistogramDomain>(err, WLZ_ERR_OBJECT_TYPE);
    auto h = std::make_unique<WlzHistogramDomain>();
    const bool old_form = t < 3;
    // Type 1 and the INT type give int bins and every other accepted type double bins, so the
    // stored type is set to one of the two new-form values.
    const bool ints = t == 1 || t == WLZ_HISTOGRAMDOMAIN_INT;
    h->type = ints ? WLZ_HISTOGRAMDOMAIN_INT : WLZ_HISTOGRAMDOMAIN_FLOAT;
    int n = 0;
    if (old_form) {
        int skipped[3];
        for (int& v : skipped)
            if (!getword(c.s, v))
                return wlz_fail<WlzHistogramDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    }
    if (!getword(c.s, n))
        return wlz_fail<WlzHistogramDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    if (n < 0)
        return wlz_fail<WlzHistogramDomain>(err, WLZ_ERR_PARAM_DATA);
    if (!old_form && (!getdouble(c.s, h->origin) || !getdouble(c.s, h->binsize)))
        return wlz_fail<WlzHistogramDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    // The bound is 4 bytes per bin for int bins and old float bins, 8 for new-form double bins, so
    // 100 new-form double bins need 800 bytes left.
    const int bin_size = ints || old_form ? 4 : 8;
    if (!c.s.fits(std::uint64_t(n), std::uint64_t(bin_size)))
        return wlz_fail<WlzHistogramDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    bool ok = true;
    if (ints) {
        h->ibins.resize(std::size_t(n));
        for (int& b : h->ibins)
            ok = ok && getword(c.s, b);
    } else {
        h->dbins.resize(std::size_t(n));
        for (double& b : h->dbins) {
            float f = 0;
            // f is read only for the old form and widened into b; the new form reads b directly.
            ok = ok && (old_form ? getfloat(c.s, f) : getdouble(c.s, b));
            if (old_form)
                b = f;
        }
    }
    if (!ok)
        return wlz_fail<WlzHistogramDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    *err = WLZ_ERR_NONE;
    return h.release();
}

WlzContour* WlzReadContour(WlzReadContext& c, WlzErrorNum* err)
{
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    if (t != WLZ_CONTOUR)
        return wlz_fail<WlzContour>(err, WLZ_ERR_DOMAIN_TYPE);
    const int mt = c.s.get_byte();
    // A 0 model type counts as a cut stream, not as an absent structure.
    if (mt <= 0)
        return wlz_fail<WlzContour>(err, WLZ_ERR_READ_INCOMPLETE);
    if (mt > WLZ_GMMOD_3N)
        return wlz_fail<WlzContour>(err, WLZ_ERR_DOMAIN_TYPE);
    int v = 0, s = 0;
    // One byte after the model type is read and dropped; v and s are the vertex and simplex
    // counts.
    if (c.s.get_byte() < 0 || !get_count(c.s, v) || !get_count(c.s, s))
        return wlz_fail<WlzContour>(err, WLZ_ERR_READ_INCOMPLETE);

    // Coordinates per vertex and whether they are stored as int32.
    static const int stride[7] = {0, 2, 2, 3, 3, 4, 6};
    const bool int_coords = mt == WLZ_GMMOD_2I || mt == WLZ_GMMOD_3I;
    // The three 2D model types use two vertex indices per simplex, the rest three.
    const bool edges = mt == WLZ_GMMOD_2I || mt == WLZ_GMMOD_2D || mt == WLZ_GMMOD_2N;
    auto model = std::make_unique<WlzGMModel>();
    model->type = mt;
    model->vertex_stride = stride[mt];
    model->simplex_stride = edges ? 2 : 3;
    // Bytes per vertex are the stride times 4 or 8; a stride of 3 with doubles needs 24 bytes per
    // vertex.
    const std::uint64_t vbytes = std::uint64_t(stride[mt]) * (int_coords ? 4 : 8);
    if (!c.s.fits(std::uint64_t(v), vbytes))
        return wlz_fail<WlzContour>(err, WLZ_ERR_READ_INCOMPLETE);
    // vertices is flat: vertex k's coordinates start at k * vertex_stride, and simplices likewise
    // at k * simplex_stride.
    model->vertices.resize(std::size_t(v) * std::size_t(stride[mt]));
    for (double& d : model->vertices) {
        int i = 0;
        const bool ok = int_coords ? getword(c.s, i) : getdouble(c.s, d);
        if (!ok)
            return wlz_fail<WlzContour>(err, WLZ_ERR_READ_INCOMPLETE);
        if (int_coords)
            d = i;
    }
    if (!c.s.fits(std::uint64_t(s), std::uint64_t(model->simplex_stride) * 4))
        return wlz_fail<WlzContour>(err, WLZ_ERR_READ_INCOMPLETE);
    model->simplices.resize(std::size_t(s) * std::size_t(model->simplex_stride));
    for (int& i : model->simplices) {
        if (!getword(c.s, i))
            return wlz_fail<WlzContour>(err, WLZ_ERR_READ_INCOMPLETE);
        // A simplex may only name vertices that were read.
        if (i < 0 || i >= v)
            return wlz_fail<WlzContour>(err, WLZ_ERR_PARAM_DATA);
    }
    auto contour = std::make_unique<WlzContour>();
    // With v = 0 no simplex index can pass the range check, so s must also be 0, and the contour
    // comes back without a model.
    if (v > 0)
        contour->model.reset(model.release());
    *err = WLZ_ERR_NONE;
    return contour.release();
}

WlzRectangle* WlzReadRectangle(WlzReadContext& c, WlzErrorNum* err)
{
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    if (t != WLZ_RECTANGLE_DOMAIN_INT && t != WLZ_RECTANGLE_DOMAIN_FLOAT)
        return wlz_fail<WlzRectangle>(err, WLZ_ERR_OBJECT_TYPE);
    auto r = std::make_unique<WlzRectangle>();
    r->type = t;
    bool ok = true;
    // Reads four values into first, then four into second, in the type's width, and then the angle
    // as a float in either type.
    for (double* group : {r->first, r->second})
        for (int i = 0; i < 4; ++i) {
            if (t == WLZ_RECTANGLE_DOMAIN_INT) {
                int w = 0;
                ok = ok && getword(c.s, w);
                group[i] = w;
            } else {
                float f = 0;
                ok = ok && getfloat(c.s, f);
                group[i] = f;
            }
        }
    if (!ok || !getfloat(c.s, r->rangle))
        return wlz_fail<WlzRectangle>(err, WLZ_ERR_READ_INCOMPLETE);
    *err = WLZ_ERR_NONE;
    return r.release();
}

WlzWarpTrans* WlzReadWarpTrans(WlzReadContext& c, WlzErrorNum* err)
{
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    if (t != WLZ_WARP_TRANS)
        return wlz_fail<WlzWarpTrans>(err, WLZ_ERR_OBJECT_TYPE);
    auto w = std::make_unique<WlzWarpTrans>();
    int e = 0, n = 0;
    // The element count comes before the node count in the stream, though nodes are read first.
    if (!get_count(c.s, e) || !get_count(c.s, n) || !getfloat(c.s, w->imdisp) || !getfloat(c.s, w->maxdisp))
        return wlz_fail<WlzWarpTrans>(err, WLZ_ERR_READ_INCOMPLETE);
    // The bounds are 16 bytes per node, for its two swapped float pairs, and 41 per element
    // (1+4+3*4+6*4).
    static const std::uint64_t elem_bytes = 1 + 4 + 3 * 4 + 6 * 4;
    if (!c.s.fits(std::uint64_t(n), 16) || !c.s.fits(std::uint64_t(e), elem_bytes))
        return wlz_fail<WlzWarpTrans>(err, WLZ_ERR_READ_INCOMPLETE);
    w->nodes.resize(std::size_t(n));
    w->disps.resize(std::size_t(n));
    // All node positions come first, then all displacements, each pair swapped by
    // get_swapped_pair.
    for (auto* list : {&w->nodes, &w->disps})
        for (auto& xy : *list)
            if (!get_swapped_pair(c.s, xy))
                return wlz_fail<WlzWarpTrans>(err, WLZ_ERR_READ_INCOMPLETE);
    w->elements.resize(std::size_t(e));
    for (WlzWarpElement& el : w->elements) {
        // A -1 from get_byte at the end fails the element; otherwise el.type keeps the raw byte.
        el.type = c.s.get_byte();
        bool ok = el.type >= 0 && getword(c.s, el.n);
        for (int& node : el.nodes)
            ok = ok && getword(c.s, node);
        for (float& u : el.u)
            ok = ok && getfloat(c.s, u);
        for (float& a : el.a)
            ok = ok && getfloat(c.s, a);
        if (!ok)
            return wlz_fail<WlzWarpTrans>(err, WLZ_ERR_READ_INCOMPLETE);
    }
    *err = WLZ_ERR_NONE;
    return w.release();
}

WlzFMatchObj* WlzReadFMatchObj(WlzReadContext& c, WlzErrorNum* err)
{
    auto m = std::make_unique<WlzFMatchObj>();
    // Any failure in the body, a refused count included, is reported as READ_INCOMPLETE.
    if (!read_fmatch_body(c.s, *m))
        return wlz_fail<WlzFMatchObj>(err, WLZ_ERR_READ_INCOMPLETE);
    *err = WLZ_ERR_NONE;
    return m.release();
}

Wlz3DWarpTrans* WlzRead3DWarpTrans(WlzReadContext& c, WlzErrorNum* err)
{
    auto w = std::make_unique<Wlz3DWarpTrans>();
    if (!getword(c.s, w->iteration) || !getword(c.s, w->currentplane) || !getfloat(c.s, w->maxdisp))
        return wlz_fail<Wlz3DWarpTrans>(err, WLZ_ERR_READ_INCOMPLETE);
    WlzErrorNum e = WLZ_ERR_NONE;
    // The plane domain follows the three header fields, and its plane count decides how many match
    // objects follow, one per plane, in order.
    std::unique_ptr<WlzPlaneDomain> pd(WlzReadPlaneDomain(c, &e));
    // Any error, EOO included, ends the read, since plane_count needs a domain.
    if (e != WLZ_ERR_NONE)
        return wlz_fail<Wlz3DWarpTrans>(err, e);
    w->intptdoms.resize(std::size_t(pd->plane_count()));
    w->pdom.reset(pd.release());
    for (auto& slot : w->intptdoms) {
        WlzFMatchObj* m = WlzReadFMatchObj(c, &e);
        if (e != WLZ_ERR_NONE)
            return wlz_fail<Wlz3DWarpTrans>(err, e);
        slot.reset(m);
    }
    *err = WLZ_ERR_NONE;
    return w.release();
}

WlzCompoundArray* WlzReadCompoundArray(WlzReadContext& c, int type, WlzErrorNum* err)
{
    // ot is the element object type byte; for WLZ_COMPOUND_ARR_1 a 0 means no array and gives EOO.
    const int ot = c.s.get_byte();
    if (ot < 0)
        return wlz_fail<WlzCompoundArray>(err, WLZ_ERR_READ_INCOMPLETE);
    if (type == WLZ_COMPOUND_ARR_1 && ot == 0)
        return wlz_fail<WlzCompoundArray>(err, WLZ_ERR_EOO);
    int n = 0;
    // No room is made for n elements up front, so a count beyond the bytes
    // left needs no check: the element read at the end fails with READ_EOF.
    if (!get_count(c.s, n))
        return wlz_fail<WlzCompoundArray>(err, WLZ_ERR_READ_INCOMPLETE);
    auto ca = std::make_unique<WlzCompoundArray>();
    ca->type = type;
    ca->otype = ot;
    for (int i = 0; i < n; ++i) {
        WlzErrorNum e = WLZ_ERR_NONE;
        // Each element is a full object read by wlz_read_object with the same context.
        WlzObject* o = wlz_read_object(c, &e);
        if (e != WLZ_ERR_NONE) {
            // An object returned with an error can be non-null (a partly read 3D domain object),
            // so it is freed before failing.
            WlzFreeObj(o);
            return wlz_fail<WlzCompoundArray>(err, e);
        }
        ca->o.emplace_back(o);
    }
    *err = WLZ_ERR_NONE;
    return ca.release();
}

WlzMeshTransform* WlzReadMeshTransform(WlzReadContext& c, WlzErrorNum* err)
{
    int e = 0, n = 0;
    // Bounds are 16 bytes per node, two swapped float pairs, and 28 per element (7*4).
    if (!get_count(c.s, e) || !get_count(c.s, n) || !c.s.fits(std::uint64_t(n), 16)
        || !c.s.fits(std::uint64_t(e), 7 * 4))
        return wlz_fail<WlzMeshTransform>(err, WLZ_ERR_READ_INCOMPLETE);
    auto m = std::make_unique<WlzMeshTransform>();
    m->nodes.resize(std::size_t(n));
    for (WlzMeshNode& node : m->nodes) {
        // Position and displacement are each stored second coordinate first and swapped by
        // get_swapped_pair.
        std::array<double, 2> p, d;
        if (!get_swapped_pair(c.s, p) || !get_swapped_pair(c.s, d))
            return wlz_fail<WlzMeshTransform>(err, WLZ_ERR_READ_INCOMPLETE);
        node.position[0] = p[0];
        node.position[1] = p[1];
        node.displacement[0] = d[0];
        node.displacement[1] = d[1];
    }
    m->elements.resize(std::size_t(e));
    for (WlzMeshElem& el : m->elements) {
        // Type, nodes and neighbours are all int32 words; ok stops the chain at the first short
        // read.
        bool ok = getword(c.s, el.type);
        for (int& v : el.nodes)
            ok = ok && getword(c.s, v);
        for (int& v : el.neighbours)
            ok = ok && getword(c.s, v);
        if (!ok)
            return wlz_fail<WlzMeshTransform>(err, WLZ_ERR_READ_INCOMPLETE);
    }
    *err = WLZ_ERR_NONE;
    return m.release();
}
