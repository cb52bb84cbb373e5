/*
 * Reads a property list in one of two forms. Type 1 holds one simple property of raw bytes sized
 * by a length word; type 2 holds a counted run of entries, each dispatched by read_property on its
 * leading byte to a byte blob, a name text, a name with a grey value, a skipped EMAP record, or
 * nothing for unknown types. Blob and text lengths are checked with fits, and one running past the
 * stream's end drains the rest with skip_rest before failing. The list is built in a unique_ptr,
 * so a failed entry frees the earlier ones.
 */
#include <cstring>
#include <memory>
#include <string>

#include "WlzReaders.h"

namespace {

// A text: int32 length and that many bytes.
bool read_text(WlzStream& s, std::string& out, WlzErrorNum* err)
{
    int n = 0;
    if (!getword(s, n) || n < 0) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return false;
    }
    if (!s.fits(std::uint64_t(n), 1)) {
        s.skip_rest();
        *err = WLZ_ERR_READ_INCOMPLETE;
        return false;
    }
    out.resize(std::size_t(n));
    // The n > 0 test means &out[0] is only taken on a non-empty string.
    if (n > 0 && !s.get_bytes(reinterpret_cast<unsigned char*>(&out[0]), std::size_t(n))) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return false;
    }
    return true;
}

bool read_grey_property(WlzStream& s, WlzPixelV& v, WlzErrorNum* err)
{
    const int t = s.get_byte();
    if (t < 0) {
        *err = WLZ_ERR_READ_INCOMPLETE;
        return false;
    }
    // An unknown grey type fails with GREY_TYPE before any value bytes are read.
    if (!wlz_grey_type_known(t)) {
        *err = WLZ_ERR_GREY_TYPE;
        return false;
    }
    bool ok = true;
    v.type = static_cast<WlzGreyType>(t);
    switch (t) {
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
        // RGBA is one little-endian word whose bit pattern is kept as uint32.
        v.v.rgbv = std::uint32_t(w);
        break;
    }
    default: break;
    }
    if (!ok)
        *err = WLZ_ERR_READ_INCOMPLETE;
    return ok;
}

// Skips an EMAP property: fixed fields, then two texts whose length may be
// below 1 (no bytes).
bool skip_emap_property(WlzStream& s)
{
    // 253 fixed bytes in all, dropped without being looked at.
    static const std::uint64_t fixed = 1 + 4 + 32 + 16 + 4 + 64 + 64 + 4 + 64;
    if (!s.skip(fixed))
        return false;
    for (int i = 0; i < 2; ++i) {
        int n = 0;
        if (!getword(s, n))
            return false;
        if (n > 0 && !s.skip(std::uint64_t(n)))
            return false;
    }
    return true;
}

bool read_property(WlzStream& s, WlzPropertyList& list, WlzErrorNum* err)
{
    // A missing type byte fails the whole list, since the count promised another entry.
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
        if (!getword(s, n) || n < 0) {
            *err = WLZ_ERR_READ_INCOMPLETE;
            return false;
        }
        if (!s.fits(std::uint64_t(n), 1)) {
            s.skip_rest();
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
        // A grey property is a name text followed by a typed value; either failing sets *err
        // through its helper.
        if (!read_text(s, p.name, err) || !read_grey_property(s, p.value, err))
            return false;
        break;
    default:
        return true;   // unknown entries are skipped
    }
    list.list.push_back(std::move(p));
    return true;
}

} // namespace

WlzPropertyList* WlzReadPropertyList(WlzReadContext& c, WlzErrorNum* err)
{
    const int t = wlz_read_type(c.s, err);
    if (t < 0)
        return nullptr;
    if (t != 1 && t != 2)
        return wlz_fail<WlzPropertyList>(err, WLZ_ERR_PROPERTY_LIST_TYPE);

    auto list = std::make_unique<WlzPropertyList>();
    int n = 0;
    if (!getword(c.s, n))
        return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
    if (t == 1) {
        // The old form: a size that counts its own four bytes, then one
        // simple property.
        if (n < 4)
            return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
        if (!c.s.fits(std::uint64_t(n) - 4, 1)) {
            c.s.skip_rest();
            return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
        }
        WlzProperty p;
        // The length counts its own word: n = 10 gives 6 bytes of property data, n = 4 an empty
        // property.
        p.simple.resize(std::size_t(n) - 4);
        if (!p.simple.empty() && !c.s.get_bytes(p.simple.data(), p.simple.size()))
            return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
        list->list.push_back(std::move(p));
    } else {
        if (n < 0)
            return wlz_fail<WlzPropertyList>(err, WLZ_ERR_READ_INCOMPLETE);
        // A count beyond the bytes left is not refused up front: the entries
        // are read until one is cut, so that the cut list consumes the rest
        // of the stream. Each entry takes at least its type byte.
        for (int i = 0; i < n; ++i)
            if (!read_property(c.s, *list, err))
                return nullptr;
    }
    *err = WLZ_ERR_NONE;
    return list.release();
}
