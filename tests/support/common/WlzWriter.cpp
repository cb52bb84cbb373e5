/*
 * Appends Woolz file fields to one growing byte vector. byte, word, shortv, flt and dbl give the
 * number encodings, and the domain, grey and object helpers compose them in the order the reader
 * consumes them. Every method returns *this, so fixtures chain calls in file order. Nothing checks
 * the result, which lets tests write truncated or malformed objects as easily as valid ones.
 * wlz_read_bytes feeds bytes back to WlzReadObj through an in-memory stream.
 */
#include "WlzWriter.h"

#include <cstring>

#include <QFile>

#include "WlzReadObj.h"

WlzWriter& WlzWriter::byte(int b)
{
    bytes_.push_back(static_cast<unsigned char>(b));
    return *this;
}

WlzWriter& WlzWriter::word(std::int32_t v)
{
    // Copying the bits into an unsigned value makes the shifts well defined for negative values;
    // bytes go out least significant first whatever the host's order.
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i)
        byte(int(u >> (8 * i)) & 0xFF);
    return *this;
}

WlzWriter& WlzWriter::shortv(std::int16_t v)
{
    std::uint16_t u;
    std::memcpy(&u, &v, 2);
    return byte(u & 0xFF).byte(u >> 8);
}

WlzWriter& WlzWriter::flt(float f)
{
    // Little-endian single b0..b3 is stored as b2, b3 + 1, b0, b1.
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    const int b0 = u & 0xFF, b1 = (u >> 8) & 0xFF, b2 = (u >> 16) & 0xFF, b3 = (u >> 24) & 0xFF;
    return byte(b2).byte((b3 + 1) & 0xFF).byte(b0).byte(b1);
}

WlzWriter& WlzWriter::dbl(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        byte(int(u >> (8 * i)) & 0xFF);
    return *this;
}

WlzWriter& WlzWriter::raw(const std::vector<unsigned char>& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

WlzWriter& WlzWriter::rect_domain(int line1, int lastln, int kol1, int lastkl)
{
    return byte(2).word(line1).word(lastln).word(kol1).word(lastkl);
}

WlzWriter& WlzWriter::intvl_domain(int line1, int lastln, int kol1, int lastkl, const Intervals& lines)
{
    // After the type and bounds, every line's interval count comes first, then all intervals of
    // all lines in line order.
    byte(1).word(line1).word(lastln).word(kol1).word(lastkl);
    for (const auto& line : lines)
        word(std::int32_t(line.size()));
    for (const auto& line : lines)
        for (const auto& iv : line)
            word(iv.first).word(iv.second);
    return *this;
}

WlzWriter& WlzWriter::plane_domain_header(int type, int plane1, int lastpl, int line1, int lastln, int kol1,
                                          int lastkl)
{
    byte(type).word(plane1).word(lastpl).word(line1).word(lastln).word(kol1).word(lastkl);
    flt(1.0f).flt(1.0f).flt(1.0f);
    // One float per plane from plane1 to lastpl inclusive, so planes 3 to 5 give three.
    for (int p = plane1; p <= lastpl; ++p)
        flt(0.0f);
    return *this;
}

WlzWriter& WlzWriter::grey_header(int grey, int packing, double background)
{
    byte(grey).byte(packing);
    // The background takes the grey type's own width: a float for 4, a double for 5, a word
    // otherwise.
    switch (grey) {
    case 4: return flt(float(background));
    case 5: return dbl(background);
    default: return word(std::int32_t(background));
    }
}

WlzWriter& WlzWriter::pixel(int grey, int packing, double v)
{
    switch (grey) {
    case 1:
    case 2:
        // Types 1 and 2 take their width from the packing: 3 gives one byte, 2 a short, anything
        // else a full word.
        if (packing == 3)
            return byte(int(v) & 0xFF);
        if (packing == 2)
            return shortv(std::int16_t(int(v)));
        return word(std::int32_t(v));
    case 3: return byte(int(v) & 0xFF);
    case 4: return flt(float(v));
    case 5: return dbl(v);
    default: return word(std::int32_t(std::uint32_t(v)));
    }
}

WlzWriter& WlzWriter::object_3d(int x0, int y0, int z0, int w, int h, int d, int grey, int packing,
                                const std::function<double(int, int, int)>& value)
{
    byte(2);
    plane_domain_header(1, z0, z0 + d - 1, y0, y0 + h - 1, x0, x0 + w - 1);
    for (int z = 0; z < d; ++z)
        rect_domain(y0, y0 + h - 1, x0, x0 + w - 1);
    byte(1).word(0);   // voxel table with background 0
    for (int z = 0; z < d; ++z) {
        grey_header(grey, packing, 0.0);
        // Each plane gets its own grey header, then h × w pixels with x fastest: w = 2, h = 3
        // writes six pixels per plane.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixel(grey, packing, value(x0 + x, y0 + y, z0 + z));
    }
    return byte(0);
}

bool WlzWriter::save(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(reinterpret_cast<const char*>(bytes_.data()), qint64(bytes_.size())) == qint64(bytes_.size());
}

WlzObject* wlz_read_bytes(const std::vector<unsigned char>& bytes, WlzErrorNum* err, long* consumed)
{
    static unsigned char empty = 0;
    // An empty vector's data pointer may be null, so fmemopen gets a static byte's address instead
    // while the size stays zero.
    void* data = bytes.empty() ? static_cast<void*>(&empty) : const_cast<unsigned char*>(bytes.data());
    std::FILE* fp = fmemopen(data, bytes.size(), "rb");
    if (!fp) {
        *err = WLZ_ERR_PARAM_NULL;
        return nullptr;
    }
    WlzObject* obj = WlzReadObj(fp, err);
    if (consumed)
        *consumed = std::ftell(fp);
    std::fclose(fp);
    return obj;
}

WlzWriter wlz_mixed_volume()
{
    WlzWriter w;
    w.byte(2).plane_domain_header(1, 1, 3, 2, 4, 5, 9);
    // Plane 1 has three lines holding two intervals, none and one; plane 2 is empty (byte 0);
    // plane 3 is a 2 × 2 rectangle.
    w.intvl_domain(2, 4, 5, 9, {{{0, 1}, {3, 4}}, {}, {{2, 2}}});
    w.byte(0);
    w.rect_domain(2, 3, 5, 6);
    w.byte(1).word(0);
    // Five shorts for plane 1, one per column its intervals cover (2 + 2 + 1), then after plane
    // 2's empty byte, plane 3's four floats behind a 0.5 background.
    w.grey_header(1, 2).shortv(-1).shortv(300).shortv(7).shortv(8).shortv(9);
    w.byte(0);
    w.grey_header(4, 1, 0.5).flt(1.5f).flt(60.0f).flt(2.0f).flt(-3.0f);
    return w.byte(0);
}
