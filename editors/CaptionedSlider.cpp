/*
 * Builds the caption-and-slider pair that the panels use and formats the caption text. Neither
 * function connects any signal.
 */
#include "CaptionedSlider.h"

#include <QLabel>
#include <QLayout>
#include <QSlider>

CaptionedSlider add_captioned_slider(QWidget* parent, QLayout* layout, const QString& caption,
                                     const QString& slider_name, int min, int max, int value,
                                     int tick_interval)
{
    CaptionedSlider s;
    s.label = new QLabel(caption, parent);
    s.slider = new QSlider(Qt::Horizontal, parent);
    s.slider->setObjectName(slider_name);
    s.slider->setRange(min, max);
    // A page step of 1 makes clicking the groove move the slider by a single value.
    s.slider->setPageStep(1);
    s.slider->setValue(value);
    // With tracking on, valueChanged fires continuously while dragging, not only on release.
    s.slider->setTracking(true);
    if (tick_interval > 0) {
        s.slider->setTickPosition(QSlider::TicksBelow);
        s.slider->setTickInterval(tick_interval);
    }
    layout->addWidget(s.label);
    layout->addWidget(s.slider);
    return s;
}

QString caption_text(const QString& caption, int value, const QString& unit)
{
    return caption + '\t' + QString::number(value) + unit;
}

QString caption_text(const QString& caption, double value, const QString& unit)
{
    // The 'g' format with 6 digits drops trailing zeros, so 1.50 prints as 1.5.
    return caption + '\t' + QString::number(value, 'g', 6) + unit;
}
