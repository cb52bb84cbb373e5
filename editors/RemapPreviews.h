#pragma once

#include <QImage>

// The 100 x 50 previews of the colour remap panels.

// Column x is the grey trunc(x / 100 * (max - min) + min): the alpha window
// min..max (0..255) as a wedge.
QImage ramp_image(int min, int max);

// Column x has hue h * (100 - x) / 100 degrees at full saturation and value,
// from h at the left edge to h / 100 at the right. Pixels are converted
// through one reused colour that starts black, so a hue the conversion does
// not cover (360) repeats the pixel before it.
QImage hue_image(int h);
