#include "QtThresholdWidget.h"

#include <QBoxLayout>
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
    CaptionedSlider lo = add_captioned_slider(box, box->layout(), "Min. Threshold:\t0", "threshmin_slider", 0, 255, 0, 8);
    min_label = lo.label;
    min_slider = lo.slider;
    connect(min_slider, &QSlider::valueChanged, this, &QtThresholdWidget::threshmin_event);
    CaptionedSlider hi = add_captioned_slider(box, box->layout(), "Max. Threshold:\t255", "threshmax_slider", 0, 255, 255, 8);
    max_label = hi.label;
    max_slider = hi.slider;
    connect(max_slider, &QSlider::valueChanged, this, &QtThresholdWidget::threshmax_event);

    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout->setObjectName("thresh_blayout");
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(box, 10);
}

void QtThresholdWidget::apply()
{
    emit threshold_signal(min_value, max_value);
}

void QtThresholdWidget::reset()
{
    min_value = 0;
    min_label->setText("Min. Threshold:\t0");
    min_slider->setValue(0);
    max_value = 255;
    max_label->setText("Max. Threshold:\t255");
    max_slider->setValue(255);
}

void QtThresholdWidget::refresh()
{
    threshmin_event(min_value);
    threshmax_event(max_value);
}

// A min slider dragged above max moves back to max; moving it runs this
// slot once more, so the signal goes out twice with the same value.
void QtThresholdWidget::threshmin_event(int v)
{
    if (v > max_value) {
        min_slider->setValue(max_value);
        v = max_value;
    }
    min_value = v;
    min_label->setText(caption_text("Min. Threshold:", v));
    emit thresholdmin_signal(min_value);
}

void QtThresholdWidget::threshmax_event(int v)
{
    if (v < min_value) {
        max_slider->setValue(min_value);
        v = min_value;
    }
    max_value = v;
    max_label->setText(caption_text("Max Threshold:", v));
    emit thresholdmax_signal(max_value);
}
