#pragma once

#include <QString>

class QLabel;
class QLayout;
class QSlider;
class QWidget;

// Every panel slider: a caption label above a horizontal slider.
struct CaptionedSlider {
    QLabel* label = nullptr;
    QSlider* slider = nullptr;
};

// Makes the label (text `caption`) and the slider (object name
// `slider_name`, range min..max, page step 1, tracking on, at `value`),
// both children of `parent`, and adds them in that order to `layout`.
// tick_interval > 0 puts tick marks below the groove at that interval; 0
// leaves them off. Nothing is connected, so building emits nothing: the
// panel connects valueChanged(int) to its slot once the start value is set.
CaptionedSlider add_captioned_slider(QWidget* parent, QLayout* layout, const QString& caption,
                                     const QString& slider_name, int min, int max, int value,
                                     int tick_interval);

// The caption text that the panels rebuild on every change: caption, a
// tab, the value and the unit (for example "Brightness:\t100%").
QString caption_text(const QString& caption, int value, const QString& unit = QString());
// The same with a real value, written with up to six significant digits
// and no trailing zeros (0.1, 1.5, -1).
QString caption_text(const QString& caption, double value, const QString& unit = QString());
