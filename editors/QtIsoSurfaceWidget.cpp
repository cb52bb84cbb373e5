#include "QtIsoSurfaceWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "CaptionedSlider.h"
#include "StripGroup.h"

QtIsoSurfaceWidget::QtIsoSurfaceWidget(QWidget* parent, const QString& name)
    : QWidget(parent)
{
    setObjectName(name);
}

void QtIsoSurfaceWidget::build()
{
    box = make_strip_group(this, 1, Qt::Horizontal);
    quality_control = add_captioned_slider(box, box->layout(), "IsoSurface Quality:\t100%", "isoqual_slider",
                                           1, 100, 100, 5);
    connect(quality_control.slider, &QSlider::valueChanged, this, &QtIsoSurfaceWidget::isoqual_event);
    quality = 100;
    value_control = add_captioned_slider(box, box->layout(), "IsoSurface Value:\t0", "isoval_slider",
                                         0, 255, 0, 8);
    connect(value_control.slider, &QSlider::valueChanged, this, &QtIsoSurfaceWidget::isoval_event);
    iso_value = 0;

    lay_out_panel(this, box, "isotab_blayout", 10, 10, 10);
}

void QtIsoSurfaceWidget::apply()
{
    emit isosurface_signal(quality, iso_value);
}

// The value slider is moved before the iso value is cleared: its slot would
// otherwise leave 1 (position 0 plus one) instead of the 0 of a fresh panel.
void QtIsoSurfaceWidget::reset()
{
    quality = 100;
    quality_control.label->setText("IsoSurface Quality:\t100%");
    quality_control.slider->setValue(100);
    value_control.slider->setValue(0);
    iso_value = 0;
    value_control.label->setText("IsoSurface Value:\t0");
}

void QtIsoSurfaceWidget::refresh()
{
    isoqual_event(quality);
    isoval_event(iso_value);
}

void QtIsoSurfaceWidget::isoqual_event(int v)
{
    quality_control.slider->setValue(v);
    quality = v;
    quality_control.label->setText(caption_text("IsoSurface Quality:", v, "%"));
}

// The label shows the slider's position, one less than the value sent.
void QtIsoSurfaceWidget::isoval_event(int v)
{
    value_control.slider->setValue(v);
    iso_value = v + 1;
    value_control.label->setText(caption_text("IsoSurface Value:", v));
}
