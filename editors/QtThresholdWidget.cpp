/*
 * The Threshold tab holds a byte window [min, max] on two captioned sliders. Each slot clamps its
 * value against the other end, stores it, recaptions it and emits that end's signal. Apply emits
 * both ends together. Reset returns the window to 0..255, and refresh re-runs both slots.
 */
#include "QtThresholdWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "CaptionedSlider.h"
#include "StripGroup.h"

QtThresholdWidget::QtThresholdWidget(QWidget* parent, const QString& name)
    : QWidget(parent)
{
    setObjectName(name);
}

void QtThresholdWidget::build()
{
    box = make_strip_group(this, 1, Qt::Horizontal);
    // The returned label and slider pairs are kept, because reset and the slots reach the widgets
    // through them.
    min_control = add_captioned_slider(box, box->layout(), "Min. Threshold:\t0", "threshmin_slider", 0, 255, 0, 8);
    connect(min_control.slider, &QSlider::valueChanged, this, &QtThresholdWidget::threshmin_event);
    max_control = add_captioned_slider(box, box->layout(), "Max. Threshold:\t255", "threshmax_slider", 0, 255, 255, 8);
    connect(max_control.slider, &QSlider::valueChanged, this, &QtThresholdWidget::threshmax_event);

    lay_out_panel(this, box, "thresh_blayout", 10, 10, 10);
}

void QtThresholdWidget::apply()
{
    emit threshold_signal(min_value, max_value);
}

void QtThresholdWidget::reset()
{
    // The value is stored before the slider moves, so a slot fired by setValue compares against
    // the reset window.
    min_value = 0;
    min_control.label->setText("Min. Threshold:\t0");
    min_control.slider->setValue(0);
    max_value = 255;
    max_control.label->setText("Max. Threshold:\t255");
    max_control.slider->setValue(255);
}

void QtThresholdWidget::refresh()
{
    // The min slot runs first, so the max slot then checks against the min value it has just
    // re-stored.
    threshmin_event(min_value);
    threshmax_event(max_value);
}

// A min slider dragged above max moves back to max; moving it runs this
// slot once more, so the signal goes out twice with the same value.
void QtThresholdWidget::threshmin_event(int v)
{
    if (v > max_value) {
        // The clamped setValue re-enters this slot with max_value, which passes the check and
        // emits; this outer call then emits the same value again.
        min_control.slider->setValue(max_value);
        v = max_value;
    }
    min_value = v;
    min_control.label->setText(caption_text("Min. Threshold:", v));
    emit thresholdmin_signal(min_value);
}

void QtThresholdWidget::threshmax_event(int v)
{
    // Example: with min 120, a drag of max to 80 sets the slider and value to 120, so the window
    // becomes 120..120.
    if (v < min_value) {
        max_control.slider->setValue(min_value);
        v = min_value;
    }
    max_value = v;
    max_control.label->setText(caption_text("Max Threshold:", v));
    emit thresholdmax_signal(max_value);
}
