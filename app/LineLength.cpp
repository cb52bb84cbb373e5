/*
 * Sums a polyline's segment lengths after scaling each axis by texture side over 256: with
 * texwidth 512, a one-unit x step counts 2 voxels.
 */
#include "LineLength.h"

#include <cmath>

float polyline_voxels(const std::vector<Vector>& points, int texwidth, int texheight, int texdepth)
{
    const float sx = texwidth / 256.0f, sy = texheight / 256.0f, sz = texdepth / 256.0f;
    float length = 0.0f;
    for (std::size_t j = 1; j < points.size(); ++j) {
        const float dx = (points[j].x - points[j - 1].x) * sx;
        const float dy = (points[j].y - points[j - 1].y) * sy;
        const float dz = (points[j].z - points[j - 1].z) * sz;
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return length;
}
