/*
 * Reads the grey value table of one 2D interval domain: a type byte, a packing byte, a background
 * and then the pixels of every interval in line order. Stored pixels are decoded little-endian at
 * the width the packing gives, and each one is placed with set_index at a running offset that
 * follows the domain's line-then-interval order.
 */
#include <cstring>
#include <memory>

#include "WlzReaders.h"

namespace {

// Reads the pixels of one interval into the table, decoding the stored width.
bool read_run(WlzStream& s, WlzValueTable& t, int packed_size, std::int64_t at, std::int64_t n,
              std::vector<unsigned char>& buf)
{
    // buf is reused across runs and resized to n × packed_size bytes for each one.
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
            // Integers may be stored narrower than their type: 1 byte gives an INT pixel, 2 bytes
            // a SHORT, otherwise 4 bytes; bytes 34 12 read as 0x1234.
            if (packed_size == 1) {
                p.type = WLZ_GREY_INT;
                p.v.inv = b[0];
            } else if (packed_size == 2) {
                p.type = WLZ_GREY_SHORT;
                const std::uint16_t u = std::uint16_t(b[0] | b[1] << 8);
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
            // The double is assembled from the last byte down, so b[0] ends as the least
            // significant byte.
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
        t.set_index(at + i, p);
    }
    return true;
}

// Bytes a stored pixel takes, or 0 for a packing this grey type cannot use.
int packed_size(WlzGreyType grey, int packing)
{
    // For INT, packings 1, 2 and 3 mean 4, 2 and 1 bytes; SHORT accepts only 2 and 3; other types
    // use their own size whatever the packing byte.
    switch (grey) {
    case WLZ_GREY_INT: return packing == 1 ? 4 : packing == 2 ? 2 : packing == 3 ? 1 : 0;
    case WLZ_GREY_SHORT: return packing == 2 ? 2 : packing == 3 ? 1 : 0;
    default: return wlz_grey_size(grey);
    }
}

// Float and double backgrounds are read as such; every other type reads one word and keeps its low
// bits, so a word 0x1FF gives a UBYTE background of 0xFF.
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

} // namespace

WlzValueTable* WlzReadGreyValues(WlzReadContext& c, WlzLinked* domain, WlzErrorNum* err)
{
    // A type byte 0 means the domain has no values: null is returned with no error, before the
    // domain is even checked.
    const int t = c.s.get_byte();
    if (t < 0)
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
    if (t == 0) {
        *err = WLZ_ERR_NONE;
        return nullptr;
    }
    if (!domain)
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_DOMAIN_NULL);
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
    // pixel_count × size bytes must remain before layout allocates; 1000 pixels stored in 2 bytes
    // need 2000.
    if (!c.s.fits(std::uint64_t(dom->pixel_count()), std::uint64_t(size)))
        return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
    table->layout(*dom);

    std::vector<unsigned char> buf;
    std::vector<WlzInterval> rect;
    std::int64_t at = 0;
    for (int l = dom->line1; l <= dom->lastln; ++l)
        for (const WlzInterval& iv : dom->line_intervals(l, rect)) {
            const std::int64_t n = std::int64_t(iv.iright) - iv.ileft + 1;
            if (!read_run(c.s, *table, size, at, n, buf))
                return wlz_fail<WlzValueTable>(err, WLZ_ERR_READ_INCOMPLETE);
            // The offset runs on across lines, matching the order the pixels are stored in.
            at += n;
        }
    *err = WLZ_ERR_NONE;
    return table.release();
}
