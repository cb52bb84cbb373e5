#pragma once

#include <cstdint>
#include <vector>

#include "WlzLink.h"
#include "WlzTypes.h"

// One run of columns on a line, inclusive, counted from the domain's kol1.
struct WlzInterval {
    int ileft = 0;
    int iright = 0;
};

// A 2D domain: a full rectangle, or interval lists per line. Bounds are
// inclusive; lines are y, columns are x.
struct WlzIntervalDomain : WlzLinked {
    int type = WLZ_INTERVALDOMAIN_RECT;
    int line1 = 0, lastln = 0, kol1 = 0, lastkl = 0;
    // For WLZ_INTERVALDOMAIN_INTVL: one list per line, line1..lastln.
    std::vector<std::vector<WlzInterval>> intvlines;

    int line_count() const { return lastln - line1 + 1; }
    int column_count() const { return lastkl - kol1 + 1; }
    // The intervals of a line (a rectangle has one, the whole width).
    const std::vector<WlzInterval>& line_intervals(int line, std::vector<WlzInterval>& rect_tmp) const;
    std::int64_t pixel_count() const;
    bool contains(int line, int kol) const;
    // Drops empty leading and trailing lines and narrows the columns to the
    // intervals. Needs at least one interval.
    void standardise();
};

// A 3D domain: one 2D structure per plane (z), plane1..lastpl. The planes
// of the domain type hold interval domains; the others hold polygons,
// boundary lists, histograms or transforms. An empty plane holds nothing.
struct WlzPlaneDomain : WlzLinked {
    int type = WLZ_PLANEDOMAIN_DOMAIN;
    int plane1 = 0, lastpl = 0, line1 = 0, lastln = 0, kol1 = 0, lastkl = 0;
    float voxel_size[3] = {1.0f, 1.0f, 1.0f};
    std::vector<WlzLink<WlzLinked>> domains;

    int plane_count() const { return lastpl - plane1 + 1; }
    WlzIntervalDomain* plane(int p) const;
};
