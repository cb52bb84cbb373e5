#pragma once

#include <QString>
#include <Qt>

class QGroupBox;
class QWidget;

// A titled (or untitled) group box that places the widgets added to its
// layout() in `strips` columns (Qt::Horizontal, filling rows first) or
// `strips` rows (Qt::Vertical, filling columns first). One horizontal strip
// stacks the widgets top to bottom. Buttons that act as a group go into a
// separate QButtonGroup as well.
QGroupBox* make_strip_group(QWidget* parent, int strips, Qt::Orientation orientation,
                            const QString& title = QString());
