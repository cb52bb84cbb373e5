/*
 * Turns screen samples into the run's times: picture_hash folds a grab into one hash without the
 * status bar rows and with a rectangle blanked, and judge_picture walks back from the last sample
 * over those that match it, both as a whole and around the box's place.
 */
#include "Timeline.h"

#include <algorithm>

#include <QHash>

std::size_t picture_hash(const QImage& window, int status_bar_px, QRect hidden)
{
    if (window.isNull())
        return 0;
    QImage shown = window;
    // Clipping first lets a box area partly outside the window blank only the part inside it.
    hidden = hidden.intersected(shown.rect());
    if (!hidden.isEmpty()) {
        for (int y = hidden.top(); y <= hidden.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
            std::fill(line + hidden.left(), line + hidden.right() + 1, QRgb(0));
        }
    }
    std::size_t h = 0;
    // Whole rows of bytesPerLine go in, padding included; a status_bar_px of 0 hashes every row.
    for (int y = 0; y < shown.height() - status_bar_px; ++y)
        h = qHashBits(shown.constScanLine(y), std::size_t(shown.bytesPerLine()), h);
    return h;
}

bool same_screen(const ScreenSample& a, const ScreenSample& b)
{
    return a.window == b.window && a.window_rect == b.window_rect && a.picture == b.picture && a.box == b.box
           && a.box_rect == b.box_rect;
}

PictureTimes judge_picture(const std::vector<ScreenSample>& samples, const QImage& last_picture,
                           int status_bar_px)
{
    PictureTimes t;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].box)
            continue;
        if (t.box_shown < 0)
            t.box_shown = samples[i].ms;
        // box_gone is the time of the sample after the latest one with a box, or -1 if the box is
        // still up at the end.
        t.box_gone = i + 1 < samples.size() ? samples[i + 1].ms : -1;
    }
    if (samples.empty())
        return t;
    const ScreenSample& last = samples.back();
    if (!last.window || last.box)
        return t;
    std::size_t first = samples.size() - 1;
    while (first > 0 && same_screen(samples[first - 1], last))
        --first;
    t.picture = samples[first].ms;

    // The final picture hashed as each sample was, without its box area.
    std::size_t from = samples.size() - 1;
    QRect hashed_area;
    std::size_t final_around = picture_hash(last_picture, status_bar_px);
    while (from > 0) {
        const ScreenSample& s = samples[from - 1];
        if (!s.window || s.window_rect != last.window_rect)
            break;
        // The final picture is rehashed only when the area changes, since each sample blanked its
        // own area.
        if (s.box_area != hashed_area) {
            hashed_area = s.box_area;
            final_around = picture_hash(last_picture, status_bar_px, hashed_area);
        }
        if (s.around_box != final_around)
            break;
        --from;
    }
    t.around_box = samples[from].ms;
    return t;
}
