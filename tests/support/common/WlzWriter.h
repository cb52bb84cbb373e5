#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <QString>

#include "WlzObject.h"

// Builds ".wlz" byte fixtures field by field, in the file's own encodings
// (little-endian numbers, the kit's float order), so that tests can write
// valid, truncated and malformed objects alike.
class WlzWriter {
public:
    using Intervals = std::vector<std::vector<std::pair<int, int>>>;   // per line: (ileft, iright)

    WlzWriter& byte(int b);
    WlzWriter& word(std::int32_t v);
    WlzWriter& shortv(std::int16_t v);
    WlzWriter& flt(float f);
    WlzWriter& dbl(double d);
    WlzWriter& raw(const std::vector<unsigned char>& bytes);

    // Interval domains: type 2 (a rectangle) or type 1 (interval lists).
    WlzWriter& rect_domain(int line1, int lastln, int kol1, int lastkl);
    WlzWriter& intvl_domain(int line1, int lastln, int kol1, int lastkl, const Intervals& lines);
    // Plane-domain header: type, bounds, voxel sizes 1.0 and the skipped
    // word per plane. The per-plane structures follow separately.
    WlzWriter& plane_domain_header(int type, int plane1, int lastpl, int line1, int lastln, int kol1, int lastkl);
    // Grey-value header: grey type, packing and the background word(s).
    WlzWriter& grey_header(int grey, int packing, double background = 0.0);
    // One pixel of the grey type in the packing's width.
    WlzWriter& pixel(int grey, int packing, double v);

    // A whole 3D domain object over [x0, x0+w) x [y0, y0+h) x [z0, z0+d),
    // rectangular planes, grey values from value(x, y, z), an empty
    // property list.
    WlzWriter& object_3d(int x0, int y0, int z0, int w, int h, int d, int grey, int packing,
                         const std::function<double(int, int, int)>& value);

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    bool save(const QString& path) const;

private:
    std::vector<unsigned char> bytes_;
};

// A 3D object with interval planes, an empty plane, mixed grey types
// (SHORT, FLOAT) and an empty property list.
WlzWriter wlz_mixed_volume();

// Reads one object from the bytes; *consumed receives how many bytes the
// reader used (the stream position after it).
WlzObject* wlz_read_bytes(const std::vector<unsigned char>& bytes, WlzErrorNum* err, long* consumed = nullptr);
