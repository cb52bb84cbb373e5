/*
 * Converts colours between RGB and HSV held in a Vector's x, y, z, and turns a hue half way round.
 * rgb_to_hsv picks its formula by the largest channel, and hsv_to_rgb splits the hue into six
 * 60-degree sectors and builds the channels from v, p, q and t.
 */
#include "ColourConversion.h"

#include <cmath>

void rgb_to_hsv(Vector rgb, Vector* hsv)
{
    const float r = rgb.x, g = rgb.y, b = rgb.z;

    // Ties keep the earlier channel: R = G > B counts as red.
    float max = r;
    int max_index = 0;
    if (g > r) { max = g; max_index = 1; }
    if (b > max) { max = b; max_index = 2; }

    float min = r;
    if (g < r) min = g;
    if (b < min) min = b;

    const float d = max - min;
    hsv->z = max;
    // Black gets hue 0, not the grey marker -1; both still come back as grey because S is 0.
    if (max == 0.0f) {
        hsv->y = 0.0f;
        hsv->x = 0.0f;
        return;
    }
    hsv->y = d / max;
    if (hsv->y == 0.0f) {
        hsv->x = -1.0f;
        return;
    }
    float h;
    switch (max_index) {
    // Example: (1, 0.5, 0) has red largest and d 1, so h is 0.5, which gives a hue of 30.
    case 0: h = (g - b) / d; break;
    case 1: h = (b - r) / d + 2.0f; break;
    default: h = (r - g) / d + 4.0f; break;
    }
    h *= 60.0f;
    if (h < 0.0f)
        h += 360.0f;
    hsv->x = h;
}

void hsv_to_rgb(Vector hsv, Vector* rgb)
{
    const float hue = hsv.x, s = hsv.y, v = hsv.z;
    if (s == 0.0f || hue == -1.0f) {
        rgb->x = rgb->y = rgb->z = v;
        return;
    }
    // Scales degrees to sectors: hue 30 with S 1 and V 1 gives h 0.5, sector 0, f 0.5, p 0 and t
    // 0.5, so RGB (1, 0.5, 0).
    const float h = hue * 0.016666668f;
    const float fl = std::floor(h);
    // Outside the six sectors (NaN included) nothing is written.
    if (!(fl >= 0.0f && fl <= 5.0f))
        return;
    const int sector = int(fl);
    const float f = h - fl;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (sector) {
    case 0: rgb->x = v; rgb->y = t; rgb->z = p; break;
    case 1: rgb->x = q; rgb->y = v; rgb->z = p; break;
    case 2: rgb->x = p; rgb->y = v; rgb->z = t; break;
    case 3: rgb->x = p; rgb->y = q; rgb->z = v; break;
    case 4: rgb->x = t; rgb->y = p; rgb->z = v; break;
    default: rgb->x = v; rgb->y = p; rgb->z = q; break;
    }
}

void opposite_hue(Vector hsv, Vector* out)
{
    // A grey's -1 becomes 179, which hsv_to_rgb still turns into grey because its S is 0.
    out->x = hsv.x >= 180.0f ? hsv.x - 180.0f : hsv.x + 180.0f;
    out->y = hsv.y;
    out->z = hsv.z;
}
