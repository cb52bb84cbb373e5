/*
 * Clips one slice square to the unit texture cube. The square is 512 units wide around (pan_x,
 * pan_y) at depth z, with texture coordinates from -0.5 to 1.5. It is cut against the six planes
 * where a texture coordinate after A equals 0 or 1, and the remaining polygon goes to out with its
 * vertex count returned.
 */
#include "SliceClip.h"

namespace {

// Texture coordinate i of a vertex after the texture matrix.
float texture_axis(const float A[9], const SliceVertex& v, int i)
{
    // Turns about the texture centre 0.5, with A[i], A[3+i] and A[6+i] as the weights for s, t and
    // r.
    return 0.5f + A[i] * (v.s - 0.5f) + A[3 + i] * (v.t - 0.5f) + A[6 + i] * (v.r - 0.5f);
}

SliceVertex mix(const SliceVertex& a, const SliceVertex& b, float f)
{
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f,
            a.s + (b.s - a.s) * f, a.t + (b.t - a.t) * f, a.r + (b.r - a.r) * f};
}

} // namespace

int clip_slice_to_volume(const float A[9], float pan_x, float pan_y, float z, float t_r, SliceVertex out[10])
{
    SliceVertex poly[2][10];
    int n = 4;
    poly[0][0] = {pan_x - 256, pan_y - 256, z, -0.5f, -0.5f, t_r};
    poly[0][1] = {pan_x + 256, pan_y - 256, z, 1.5f, -0.5f, t_r};
    poly[0][2] = {pan_x + 256, pan_y + 256, z, 1.5f, 1.5f, t_r};
    poly[0][3] = {pan_x - 256, pan_y + 256, z, -0.5f, 1.5f, t_r};
    int cur = 0;
    // Sutherland-Hodgman against 0 <= tex_i and tex_i <= 1.
    for (int plane = 0; plane < 6 && n > 0; ++plane) {
        const int axis = plane / 2;
        const bool upper = plane % 2 == 1;
        const SliceVertex* in = poly[cur];
        SliceVertex* kept = poly[1 - cur];
        int m = 0;
        for (int k = 0; k < n; ++k) {
            const SliceVertex& a = in[k];
            const SliceVertex& b = in[(k + 1) % n];
            const float da = upper ? 1.0f - texture_axis(A, a, axis) : texture_axis(A, a, axis);
            const float db = upper ? 1.0f - texture_axis(A, b, axis) : texture_axis(A, b, axis);
            if (da >= 0 && m < 10)
                kept[m++] = a;
            // An edge that crosses the bound gets a new vertex at f = da / (da - db), so da 0.2
            // and db -0.6 give f = 0.25.
            if ((da >= 0) != (db >= 0) && m < 10)
                kept[m++] = mix(a, b, da / (da - db));
        }
        n = m;
        cur = 1 - cur;
    }
    for (int k = 0; k < n; ++k)
        out[k] = poly[cur][k];
    // Each cut of a convex polygon adds at most one vertex, so 4 + 6 = 10 is enough. The count is
    // zero when the slice misses the cube, for example with an identity A and t_r outside 0 to 1.
    return n;
}
