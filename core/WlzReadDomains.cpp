/*
 * Reads interval domains, plane domains, grey-value tables and property lists from a WlzStream.
 * Each public reader takes a type code, checks declared bounds against kWlzMaxSide and
 * kWlzMaxVoxels, and uses fits() to check that the stream can still hold each declared count
 * before sizing a vector. The plane-domain reader calls a per-plane reader once per plane, and
 * interval domains are among those readers. The grey-value reader needs an interval domain that
 * has already been read: it lays out a WlzValueTable from that domain and fills it one interval at
 * a time through read_run. Failures return through wlz_fail with an error code; success sets *err
 * to WLZ_ERR_NONE and passes the raw pointer to the caller.
 */
#include <cstring>
#include <memory>

#include "WlzReaders.h"

namespace {

// True when first..last is a non-empty range of at most kWlzMaxSide values. The width is computed
// in 64 bits so that extreme bounds cannot overflow; for example, 0..9 gives 10.
bool side_ok(int first, int last)
{
    return last >= first && std::int64_t(last) - first + 1 <= kWlzMaxSide;
}

// Reads the pixels of one interval into the table, decoding the stored width.
bool read_run(WlzStream& s, WlzValueTable& t, int packed_size, std::int64_t at, std::int64_t n,
              std::vector<unsigned char>& buf)
{
    // The whole run is read in one call into a buffer that is reused across runs: n values of
    // packed_size bytes each, so 5 values packed in 2 bytes read 10 bytes.
    buf.resize(std::size_t(n) * std::size_t(packed_size));
    if (!s.get_bytes(buf.data(), buf.size()))
        return false;
    for (std::int64_t i = 0; i < n; ++i) {
        const unsigned char* b = buf.data() + std::size_t(i) * std::size_t(packed_size);
        WlzPixelV p;
        p.type = t.grey;
        switch (t.grey) {
        case WLZ_GREY_INT:
        case WLZ_GREY_SHORT:
            // Integer types may be stored narrower than their own size. The pixel is tagged with
            // the stored width so that set_index converts it to t.grey. Bytes are little-endian:
            // for example, 0x34 0x12 with packing size 2 gives 0x1234.
            if (packed_size == 1) {
                p.type = WLZ_GREY_INT;
                p.v.inv = b[0];
            } else if (packed_size == 2) {
                p.type = WLZ_GREY_SHORT;
                const std::uint16_t u = std::uint16_t(b[0] | b[1] << 8);
                // The 16-bit pattern is copied bit for bit into the signed field, so 0xFFFF reads
                // as -1.
                std::memcpy(&p.v.shv, &u, 2);
            } else {
                const std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8
                                        | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
                std::memcpy(&p.v.inv, &u, 4);
            }
            break;
        case WLZ_GREY_UBYTE: p.v.ubv = b[0]; break;
        case WLZ_GREY_FLOAT: p.v.flv = wlz_decode_float(b); break;
        case WLZ_GREY_DOUBLE: {
            std::uint64_t u = 0;
            // Eight little-endian bytes are assembled starting from the most significant byte,
            // b[7], and then reinterpreted as a double.
            for (int k = 7; k >= 0; --k)
                u = u << 8 | b[k];
            std::memcpy(&p.v.dbv, &u, 8);
            break;
        }
        case WLZ_GREY_RGBA:
            p.v.rgbv = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
                       | std::uint32_t(b[3]) << 24;
            break;
        default: break;
        }
        // set_index converts the pixel to the table's grey type before storing it at raster index
        // at + i.
        t.set_index(at + i, p);
    }
    return true;
}

// Bytes a stored pixel takes, or 0 for a packing this grey type cannot use.
int packed_size(WlzGreyType grey, int packing)
{
    // For INT, packing 1, 2 and 3 mean 4, 2 and 1 bytes; SHORT accepts only 2 or 3. Any other
    // packing gives 0, which the caller rejects. Every other grey type uses its natural size,
    // whatever the packing.
    switch (grey) {
    case WLZ_GREY_INT: return packing == 1 ? 4 : packing == 2 ? 2 : packing == 3 ? 1 : 0;
    case WLZ_GREY_SHORT: return packing == 2 ? 2 : packing == 3 ? 1 : 0;
    default: return wlz_grey_size(grey);
    }
}

// Float and double backgrounds are read in their own encoding. Every other type reads one 32-bit
// word and keeps its low bytes, so the word 0x1FF read as UBYTE gives 0xFF.
bool read_background(WlzStream& s, WlzGreyType grey, WlzPixelV& bg)
{
    bg.type = grey;
    int w = 0;
    switch (grey) {
    case WLZ_GREY_FLOAT: return getfloat(s, bg.v.flv);
    case WLZ_GREY_DOUBLE: return getdouble(s, bg.v.dbv);
    default: break;
    }
    if (!getword(s, w))
        return false;
    const std::uint32_t u = std::uint32_t(w);
    switch (grey) {
    case WLZ_GREY_SHORT: {
        const std::uint16_t lo = std::uint16_t(u & 0xFFFF);
        std::memcpy(&bg.v.shv, &lo, 2);
        break;
    }
    case WLZ_GREY_UBYTE: bg.v.ubv = static_cast<unsigned char>(u & 0xFF); break;
    case WLZ_GREY_RGBA: bg.v.rgbv = u; break;
    default: bg.v.inv = w; break;
    }
    return true;
}

// A text: int32 length and that many bytes.
bool read_text(WlzStream& s, std::string& out, WlzErrorNum* err)
{
    int n = 0;
    // The fits() check comes before resize so that an oversized length fails without allocating. A
    // length of 0 gives an empty string and reads nothing.
    if (!getword(s, n) || n < 0 || !s.fits(std::uint64_t(n), 1)) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return false;
    }
    out.resize(std::size_t(n));
    if (n > 0 && !s.get_bytes(reinterpret_cast<unsigned char*>(&out[0]), std::size_t(n))) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return false;
    }
    return true;
}

bool read_grey_property(WlzStream& s, WlzPixelV& v, WlzErrorNum* err)
{
    const int t = s.get_byte();
    bool ok = true;
    v.type = static_cast<WlzGreyType>(t);
    switch (t) {
    // get_byte returns -1 at the end of the stream. An unknown type byte instead reports
    // WLZ_ERR_GREY_TYPE.
    case -1: ok = false; break;
    case WLZ_GREY_INT: ok = getword(s, v.v.inv); break;
    case WLZ_GREY_SHORT: ok = getshort(s, v.v.shv); break;
    case WLZ_GREY_UBYTE: {
        const int b = s.get_byte();
        ok = b >= 0;
        v.v.ubv = static_cast<unsigned char>(b);
        break;
    }
    case WLZ_GREY_FLOAT: ok = getfloat(s, v.v.flv); break;
    case WLZ_GREY_DOUBLE: ok = getdouble(s, v.v.dbv); break;
    case WLZ_GREY_RGBA: {
        int w = 0;
        ok = getword(s, w);
        v.v.rgbv = std::uint32_t(w);
        break;
    }
    default: *err = WLZ_ERR_GREY_TYPE; return false;
    }
    if (!ok)
        *err = WLZ_ERR_READ_INCOMPLETE;
    return ok;
}

// Skips an EMAP property: fixed fields, then two texts whose length may be
// below 1 (no bytes).
bool skip_emap_property(WlzStream& s)
{
    // The fixed fields total 253 bytes, all skipped unread.
    static const std::uint64_t fixed = 1 + 4 + 32 + 16 + 4 + 64 + 64 + 4 + 64;
    if (!s.skip(fixed))
        return false;
    for (int i = 0; i < 2; ++i) {
        int n = 0;
        if (!getword(s, n))
            return false;
        // A zero or negative length skips no bytes; a positive one must fit in the stream before
        // it is skipped.
        if (n > 0 && (!s.fits(std::uint64_t(n), 1) || !s.skip(std::uint64_t(n))))
            return false;
    }
    return true;
}

bool read_property(WlzStream& s, WlzPropertyList& list, WlzErrorNum* err)
{
    const int t = s.get_byte();
    if (t < 0) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return false;
    }
    WlzProperty p;
    p.type = t;
    switch (t) {
    case WLZ_PROPERTY_SIMPLE: {
        int n = 0;
        if (!getword(s, n) || n < 0 || !s.fits(std::uint64_t(n), 1)) {
            *err = WLZ_ERR_READ_INCOMPLETE;
            return false;
        }
        p.simple.resize(std::size_t(n));
        if (n > 0 && !s.get_bytes(p.simple.data(), p.simple.size())) {
            *err = WLZ_ERR_READ_INCOMPLETE;
            return false;
        }
        break;
    }
    // EMAP entries are consumed but never added to the list.
    case WLZ_PROPERTY_EMAP:
        if (!skip_emap_property(s)) {
            *err = WLZ_ERR_READ_INCOMPLETE;
            return false;
        }
        return true;
    case WLZ_PROPERTY_NAME:
        if (!read_text(s, p.name, err))
            return false;
        break;
    case WLZ_PROPERTY_GREY:
        if (!read_text(s, p.name, err) || !read_grey_property(s, p.value, err))
            return false;
        break;
    default:
        // Only the type byte is consumed here, so any payload an unknown type has is left in the
        // stream.
        return true;   // unknown entries are skipped
    }
    list.list.push_back(std::move(p));
    return true;
}

} // namespace

WlzIntervalDomain* WlzReadIntervalDomain(WlzReadContext& c, WlzErrorNum* err)
{
    // The type code is followed by four words: first line, last line, first column and last
    // column.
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
    // A rectangular domain stores no intervals; its bounds alone describe it.
    if (t == WLZ_INTERVALDOMAIN_RECT)
        return d.release();

    const int lines = d->line_count();
    const int cols = d->column_count();
    // Each line's interval count is one 4-byte word.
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
        total += n;
    }
    // Each interval is two words, left and right, so every interval needs 8 bytes.
    if (!c.s.fits(std::uint64_t(total), 8))
        return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_READ_INCOMPLETE);
    d->intvlines.resize(std::size_t(lines));
    for (int l = 0; l < lines; ++l) {
        auto& line = d->intvlines[std::size_t(l)];
        line.resize(std::size_t(counts[std::size_t(l)]));
        // Columns are relative to kol1 and run from 0 to cols - 1. Starting prev_right at -1 lets
        // the first interval begin at 0. With cols = 10, [0,3] then [5,9] passes, but [3,5] after
        // [0,3] fails because 3 <= 3.
        int prev_right = -1;
        for (WlzInterval& iv : line) {
            if (!getword(c.s, iv.ileft) || !getword(c.s, iv.iright))
                return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_READ_INCOMPLETE);
            if (iv.ileft <= prev_right || iv.iright < iv.ileft || iv.iright >= cols)
                return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_PARAM_DATA);
            prev_right = iv.iright;
        }
    }
    // A domain whose lines are all empty reports WLZ_ERR_EOO, which the plane reader treats as an
    // empty plane.
    if (total == 0)
        return wlz_fail<WlzIntervalDomain>(err, WLZ_ERR_EOO);
    d->standardise();
    return d.release();
}

WlzPlaneDomain* WlzReadPlaneDomain(WlzReadContext& c, WlzErrorNum* err)
{
    int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    // Type code 2 is read as an ordinary domain plane.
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
    // Each side is already within kWlzMaxSide, but their product can be far larger, so it is
    // computed in 64 bits and checked against kWlzMaxVoxels.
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
    // There is one slot per plane, and a slot stays empty unless its plane reader succeeds.
    d->domains.resize(std::size_t(planes));

    *err = WLZ_ERR_NONE;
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
        // An empty plane leaves its slot empty and reading goes on. Any other error stops the
        // loop, and the domain read so far is still returned with *err set, so callers must check
        // *err.
        if (e == WLZ_ERR_EOO)
            continue;
        if (e != WLZ_ERR_NONE) {
            *err = e;
            break;
        }
        slot.reset(plane);
    }
    return d.release();
}

WlzValueTable* WlzReadGreyValues(WlzReadContext& c, WlzLinked* domain, WlzErrorNum* err)
{
    const int t = c.s.get_byte();
    if (t < 0)
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
    // A leading 0 byte means the object has no values: the result is null with no error.
    if (t == 0) {
        *err = WLZ_ERR_NONE;
        return nullptr;
    }
    if (!domain)
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_DOMAIN_NULL);
    // Only interval domains can carry a value table here.
    const auto* dom = dynamic_cast<const WlzIntervalDomain*>(domain);
    if (!dom)
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_DOMAIN_TYPE);
    if (!wlz_grey_type_known(t))
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_GREY_TYPE);
    const auto grey = static_cast<WlzGreyType>(t);
    const int packing = c.s.get_byte();
    if (packing < 0)
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
    // An integer packing this type cannot hold would misread the rest of the file.
    const int size = packed_size(grey, packing);
    if (size == 0)
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_GREY_TYPE);

    auto table = std::make_unique<WlzValueTable>();
    table->grey = grey;
    if (!read_background(c.s, grey, table->bckgrnd))
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
    // Every pixel of the domain must fit in the stream at the stored width before the block is
    // allocated.
    if (!c.s.fits(std::uint64_t(dom->pixel_count()), std::uint64_t(size)))
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
    // layout sizes the block from table->grey, so grey must be set before this call.
    table->layout(*dom);

    std::vector<unsigned char> buf;
    std::vector<WlzInterval> rect;
    std::int64_t at = 0;
    // Values are stored in raster order, line by line and interval by interval, so the running
    // index at matches the offsets that layout computed.
    for (int l = dom->line1; l <= dom->lastln; ++l)
        for (const WlzInterval& iv : dom->line_intervals(l, rect)) {
            const std::int64_t n = std::int64_t(iv.iright) - iv.ileft + 1;
            if (!read_run(c.s, *table, size, at, n, buf))
                return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
            at += n;
        }
    *err = WLZ_ERR_NONE;
    return table.release();
}

WlzPropertyList* WlzReadPropertyList(WlzReadContext& c, WlzErrorNum* err)
{
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    // Type 1 is the old single-property form and type 2 is a counted list.
    if (t != 1 && t != 2)
        return wlz_fail<WlzPropertyList>(err, WLZ_ERR_PROPERTY_LIST_TYPE);

    auto list = std::make_unique<WlzPropertyList>();
    int n = 0;
    if (!getword(c.s, n))
        return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
    if (t == 1) {
        // The old form: a size that counts its own four bytes, then one
        // simple property.
        if (n < 4 || !c.s.fits(std::uint64_t(n) - 4, 1))
            return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
        WlzProperty p;
        p.simple.resize(std::size_t(n) - 4);
        if (!p.simple.empty() && !c.s.get_bytes(p.simple.data(), p.simple.size()))
            return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
        list->list.push_back(std::move(p));
    } else {
        // Each property needs at least its type byte, so n properties need at least n bytes.
        if (n < 0 || !c.s.fits(std::uint64_t(n), 1))
            return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
        for (int i = 0; i < n; ++i)
            if (!read_property(c.s, *list, err))
                return nullptr;
    }
    *err = WLZ_ERR_NONE;
    return list.release();
}
