#pragma once

// What the screen showed of one run of the program, sample by sample, and
// the times read from it.

#include <cstddef>
#include <vector>

#include <QImage>
#include <QRect>
#include <QtGlobal>

struct ScreenSample {
    qint64 ms = 0;              // since the program was started
    bool window = false;        // the main window is mapped
    QRect window_rect;          // on the screen
    std::size_t picture = 0;    // its pixels outside the status bar (a hash)
    bool box = false;           // a "Please Wait" box is mapped
    QRect box_rect;             // on the screen
    // Where the box stands or last stood, in window coordinates (what a
    // box leaves behind stays on screen until the window repaints), and
    // the window's pixels outside it and the status bar.
    QRect box_area;
    std::size_t around_box = 0;
};

struct PictureTimes {
    qint64 picture = -1;    // the window shows its final picture, no box mapped
    qint64 around_box = -1; // the final picture shows wherever no box stands or stood
    qint64 box_shown = -1;  // the box first mapped
    qint64 box_gone = -1;   // the first sample after the box's last
};

// A hash of the window's picture without its bottom `status_bar_px` rows
// and without `hidden` (window coordinates).
std::size_t picture_hash(const QImage& window, int status_bar_px, QRect hidden = QRect());

// Whether two samples show the same thing (window place, pixels, box).
bool same_screen(const ScreenSample& a, const ScreenSample& b);

// Judged against the last sample, the settled picture (`last_picture`, the
// window's pixels then): a time is that of the first sample after which
// every sample has the window mapped where it ends and shows the same
// pixels, all of them with no box mapped (`picture`), or those outside the
// box's area (`around_box`). -1 when the last sample has no window or a box.
PictureTimes judge_picture(const std::vector<ScreenSample>& samples, const QImage& last_picture,
                           int status_bar_px);
