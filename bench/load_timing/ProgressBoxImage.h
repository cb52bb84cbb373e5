#pragma once

// Reads a progress box (a QProgressDialog: label on top, bar, "Cancel" at
// the bottom right) from its pixels alone, the way a user sees it.

#include <QImage>
#include <QRect>
#include <QRgb>

// The box's background: its most common colour.
QRgb background_of(const QImage& box);

// The label: the first band of rows from the top holding anything but the
// background, as wide as the box. A null image when the box is blank.
QImage label_of(const QImage& box);

// How far the bar is filled, 0..1, from the share of its row a few pixels
// under its top (above any percentage text) in a bluish highlight; -1 when
// the box shows no bar under its label.
double bar_fill_of(const QImage& box);

// The "Cancel" button, in the box's coordinates: the lowest band of rows
// that holds anything but the background in the box's right half, and the
// columns that band covers there. Empty when none.
QRect cancel_button_rect_of(const QImage& box);

// Whether the button offers itself: its caption drawn dark (a disabled
// button's is light grey).
bool cancel_enabled_of(const QImage& box);
