#pragma once

#include "Vector.h"

// RGB <-> HSV on Vector x, y, z; the output's w is never touched.
// H in degrees, 0 <= H < 360, or -1 for a grey without hue; S in 0..1;
// V and R, G, B on any common scale (V is the largest of R, G, B).

void rgb_to_hsv(Vector rgb, Vector* hsv);

// Writes nothing for a hue outside 0..360 (other than the grey marker -1).
void hsv_to_rgb(Vector hsv, Vector* rgb);

// The hue turned half way round the circle; S and V copied.
void opposite_hue(Vector hsv, Vector* out);
