/*
 * Finds a progress box's parts in its pixels, measured against its most common colour: rows
 * holding any other colour form bands, the first band from the top is the label, the second is the
 * bar, and the lowest band in the right half bounds Cancel. Each scan reads scan lines as QRgb, so
 * images must hold 32 bits a pixel.
 */
#include "ProgressBoxImage.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

bool row_has_other(const QImage& image, int y, int from_x, QRgb background)
{
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = from_x; x < image.width(); ++x)
        if (line[x] != background)
            return true;
    return false;
}

// The bands of rows holding anything but the background, top to bottom.
std::vector<std::pair<int, int>> bands_of(const QImage& image, QRgb background)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        if (!row_has_other(image, y, 0, background))
            continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

} // namespace

QRgb background_of(const QImage& box)
{
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < box.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(box.constScanLine(y));
        for (int x = 0; x < box.width(); ++x)
            ++counts[line[x]];
    }
    QRgb most = 0;
    int best = -1;
    // On a tie, the colour the map yields first wins, and unordered_map leaves that order open.
    for (const auto& [colour, n] : counts)
        if (n > best) {
            best = n;
            most = colour;
        }
    return most;
}

QImage label_of(const QImage& box)
{
    if (box.isNull())
        return {};
    const QRgb background = background_of(box);
    int top = 0;
    while (top < box.height() && !row_has_other(box, top, 0, background))
        ++top;
    int bottom = top;
    while (bottom < box.height() && row_has_other(box, bottom, 0, background))
        ++bottom;
    // A box of background only leaves top at the height: there is no label.
    if (top == box.height())
        return {};
    return box.copy(0, top, box.width(), bottom - top);
}

double bar_fill_of(const QImage& box)
{
    if (box.isNull())
        return -1;
    const QRgb background = background_of(box);
    const auto bands = bands_of(box, background);
    // The bar band must span at least 9 rows, since the row read lies 3 below its top.
    if (bands.size() < 2 || bands[1].second - bands[1].first < 8)
        return -1;
    const auto* line = reinterpret_cast<const QRgb*>(box.constScanLine(bands[1].first + 3));
    int left = box.width(), right = -1, filled = 0;
    for (int x = 0; x < box.width(); ++x) {
        if (line[x] == background)
            continue;
        left = std::min(left, x);
        right = std::max(right, x);
        // Filled means blue over red by more than 50: (48, 128, 224) counts and grey (192, 192,
        // 192) does not; 40 filled pixels across a 100-column span give 0.4.
        filled += qBlue(line[x]) > qRed(line[x]) + 50;
    }
    return right > left ? double(filled) / double(right - left + 1) : -1;
}

QRect cancel_button_rect_of(const QImage& box)
{
    if (box.isNull())
        return {};
    const QRgb background = background_of(box);
    const int half = box.width() / 2;
    int bottom = box.height() - 1;
    // Rows marked only in the left half are passed over.
    while (bottom >= 0 && !row_has_other(box, bottom, half, background))
        --bottom;
    if (bottom < 0)
        return {};
    int top = bottom;
    while (top > 0 && row_has_other(box, top - 1, half, background))
        --top;
    int left = box.width(), right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(box.constScanLine(y));
        for (int x = half; x < box.width(); ++x)
            if (line[x] != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    // A QRect built from two corners includes both, so its width is right - left + 1.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool cancel_enabled_of(const QImage& box)
{
    const QRect button = cancel_button_rect_of(box);
    if (button.isEmpty())
        return false;
    int darkest = 255;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(box.constScanLine(y));
        for (int x = button.left(); x <= button.right(); ++x)
            darkest = std::min(darkest, qGray(line[x]));
    }
    // Any pixel in the rectangle with a gray below 100 of 255 makes the button count as enabled.
    return darkest < 100;
}
