/*
 * Writes a 3D domain object to a stdio stream as a byte sequence. It holds the object and
 * plane-domain type bytes, then the plane, line and column bounds as little-endian 32-bit words,
 * then voxel sizes and one zero float per plane. Each plane's interval domain follows, then the
 * voxel values and a final zero byte. Out wraps the stream and records the first failed write;
 * later writes are skipped, so WlzWriteObj checks ok() once at the end.
 */
#include "WlzWriteObj.h"

#include <cstring>
#include <vector>

#include "WlzDomain.h"
#include "WlzValues.h"

namespace {

class Out {
public:
    explicit Out(std::FILE* fp) : fp_(fp) {}
    bool ok() const { return ok_; }

    // The && short-circuits, so once ok_ is false nothing more reaches the stream.
    void byte(int b) { ok_ = ok_ && std::fputc(b & 0xFF, fp_) != EOF; }
    void bytes(const unsigned char* p, std::size_t n) { ok_ = ok_ && std::fwrite(p, 1, n, fp_) == n; }
    // Little-endian whatever the host order. The bits are copied to an unsigned word so the shifts
    // act on the bit pattern: -1 gives FF FF FF FF.
    void word(std::int32_t v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
        bytes(b, 4);
    }
    // The kit's float order: b2, b3 + 1, b0, b1 of the little-endian single.
    void flt(float f)
    {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        const unsigned char b[4] = {static_cast<unsigned char>(u >> 16),
                                    static_cast<unsigned char>((u >> 24) + 1), static_cast<unsigned char>(u),
                                    static_cast<unsigned char>(u >> 8)};
        bytes(b, 4);
    }
    void dbl(double d)
    {
        // Eight bytes, least significant first.
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(u >> (8 * i));
        bytes(b, 8);
    }

private:
    std::FILE* fp_;
    bool ok_ = true;
};

void write_interval_domain(Out& o, const WlzIntervalDomain* d)
{
    // A null domain is a single zero byte, which marks an empty plane.
    if (!d) {
        o.byte(0);
        return;
    }
    o.byte(d->type);
    o.word(d->line1);
    o.word(d->lastln);
    o.word(d->kol1);
    o.word(d->lastkl);
    // Rectangular domains need only their bounds. Interval domains follow with every line's
    // interval count, then all intervals line by line as left and right offsets.
    if (d->type != WLZ_INTERVALDOMAIN_INTVL)
        return;
    for (const auto& line : d->intvlines)
        o.word(std::int32_t(line.size()));
    for (const auto& line : d->intvlines)
        for (const WlzInterval& iv : line) {
            o.word(iv.ileft);
            o.word(iv.iright);
        }
}

void write_value(Out& o, const WlzPixelV& p)
{
    switch (p.type) {
    // Shorts go low byte first; ints and any other type fall to the default 32-bit word.
    case WLZ_GREY_UBYTE: o.byte(p.v.ubv); break;
    case WLZ_GREY_SHORT: {
        std::uint16_t u;
        std::memcpy(&u, &p.v.shv, 2);
        o.byte(u & 0xFF);
        o.byte(u >> 8);
        break;
    }
    case WLZ_GREY_FLOAT: o.flt(p.v.flv); break;
    case WLZ_GREY_DOUBLE: o.dbl(p.v.dbv); break;
    case WLZ_GREY_RGBA: o.word(std::int32_t(p.v.rgbv)); break;
    default: o.word(p.v.inv); break;
    }
}

void write_grey_values(Out& o, const WlzValueTable* t)
{
    if (!t) {
        o.byte(0);
        return;
    }
    o.byte(t->grey);
    // Each type in its own width: int32, int16, byte.
    o.byte(t->grey == WLZ_GREY_SHORT ? 2 : t->grey == WLZ_GREY_UBYTE ? 3 : 1);
    switch (t->grey) {
    case WLZ_GREY_FLOAT: o.flt(t->bckgrnd.v.flv); break;
    case WLZ_GREY_DOUBLE: o.dbl(t->bckgrnd.v.dbv); break;
    case WLZ_GREY_RGBA: o.word(std::int32_t(t->bckgrnd.v.rgbv)); break;
    // Integer grey types write the background converted to int with clamping, so a UBYTE
    // background of 200 becomes the word 200.
    default: o.word(wlz_convert_pixel(t->bckgrnd, WLZ_GREY_INT).v.inv); break;
    }
    const std::size_t size = std::size_t(wlz_grey_size(t->grey));
    const std::int64_t n = size ? std::int64_t(t->block.size() / size) : 0;
    // UBYTE values take one byte each in raster order, so the block is written as it stands.
    if (t->grey == WLZ_GREY_UBYTE) {
        o.bytes(t->block.data(), t->block.size());
        return;
    }
    for (std::int64_t i = 0; i < n; ++i)
        write_value(o, t->at_index(i));
}

} // namespace

WlzErrorNum WlzWriteObj(std::FILE* fp, WlzObject* obj)
{
    if (!fp || !obj)
        return WLZ_ERR_PARAM_NULL;
    const auto* pd = obj->domain.as<WlzPlaneDomain>();
    const auto* vox = obj->values.as<WlzVoxelValues>();
    if (obj->type != WLZ_3D_DOMAINOBJ || !pd || pd->type != WLZ_PLANEDOMAIN_DOMAIN)
        return WLZ_ERR_OBJECT_TYPE;
    Out o(fp);
    o.byte(WLZ_3D_DOMAINOBJ);
    o.byte(pd->type);
    for (int v : {pd->plane1, pd->lastpl, pd->line1, pd->lastln, pd->kol1, pd->lastkl})
        o.word(v);
    for (float v : pd->voxel_size)
        o.flt(v);
    // One zero float per plane follows the voxel sizes.
    for (std::size_t p = 0; p < pd->domains.size(); ++p)
        o.flt(0.0f);
    for (const auto& d : pd->domains)
        write_interval_domain(o, d.as<WlzIntervalDomain>());
    if (!vox) {
        o.byte(0);
    } else {
        o.byte(WLZ_VOXELVALUETABLE_GREY);
        // The voxel background is always written as a clamped int word, whatever its grey type.
        o.word(wlz_convert_pixel(vox->bckgrnd, WLZ_GREY_INT).v.inv);
        for (std::size_t p = 0; p < pd->domains.size(); ++p) {
            const WlzValueTable* t = p < vox->values.size() ? vox->values[p].get() : nullptr;
            // A plane without a domain gets a zero byte for its values even if a table exists, so
            // each plane's domain and values agree.
            write_grey_values(o, pd->domains[p] ? t : nullptr);
        }
    }
    o.byte(0);   // no property list
    // A failed write anywhere is reported only here, as WLZ_ERR_PARAM_DATA.
    return o.ok() ? WLZ_ERR_NONE : WLZ_ERR_PARAM_DATA;
}
