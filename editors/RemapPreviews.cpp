/*
 * Builds the two colour remap previews as 100 x 50 ARGB32 images, filled pixel by pixel. Every
 * pixel in a column has the same colour, so each image varies only along x.
 */
#include "RemapPreviews.h"

#include "ColourConversion.h"

namespace {
constexpr int kWidth = 100;
constexpr int kHeight = 50;
}

QImage ramp_image(int min, int max)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int x = 0; x < kWidth; ++x) {
        // Example: min 0 and max 255 give g = trunc(x / 100 * 255). Column 50 is 127, and the last
        // column, 99, is 252, so the wedge never quite reaches max.
        const int g = int(float(x) / kWidth * float(max - min) + float(min));
        for (int y = 0; y < kHeight; ++y)
            image.setPixel(x, y, qRgba(g, g, g, 255));
    }
    return image;
}

QImage hue_image(int h)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    Vector rgb(0, 0, 0);
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            hsv_to_rgb(Vector(float(h) * float(kWidth - x) / float(kWidth), 1, 1), &rgb);
            image.setPixel(x, y, qRgba(int(rgb.x * 255), int(rgb.y * 255), int(rgb.z * 255), 255));
        }
    }
    return image;
}
