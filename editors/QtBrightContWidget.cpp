/*
 * Holds the brightness and contrast tab's settings between user edits and turns them into one
 * signal when apply() is called. build() creates the combo and the two sliders and must run before
 * reset() or any slot, since those use the controls it creates. The combo's slot sets mode, and
 * the slider slots keep brightness and contrast in step with their captions. apply() then emits
 * one of three signals, chosen by mode.
 */
#include "QtBrightContWidget.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QSlider>

#include "CaptionedSlider.h"
#include "StripGroup.h"

QtBrightContWidget::QtBrightContWidget(QWidget* parent, const QString& name)
    : QWidget(parent)
{
    setObjectName(name);
}

void QtBrightContWidget::build()
{
    QGroupBox* outer = make_strip_group(this, 1, Qt::Horizontal);
    combo = new QComboBox(outer);
    combo->setObjectName("bricon_combobox");
    combo->addItems({"Brightness & Contrast", "Histogram Equalisation", "Contrast Stretching"});
    outer->layout()->addWidget(combo);
    // activated fires only on a user choice, so setting the combo's index in code leaves mode
    // unchanged.
    connect(combo, &QComboBox::activated, this, &QtBrightContWidget::bricon_combobox_event);

    slider_box = make_strip_group(outer, 1, Qt::Horizontal);
    outer->layout()->addWidget(slider_box);
    brightness_control = add_captioned_slider(slider_box, slider_box->layout(), "Brightness:\t100%", "threshmin_slider",
                                              0, 200, 100, 10);
    connect(brightness_control.slider, &QSlider::valueChanged, this, &QtBrightContWidget::brightness_event);
    contrast_control = add_captioned_slider(slider_box, slider_box->layout(), "Contrast:\t100%", "threshmax_slider",
                                            0, 200, 100, 10);
    connect(contrast_control.slider, &QSlider::valueChanged, this, &QtBrightContWidget::contrast_event);
    brightness = 100;
    contrast = 100;

    lay_out_panel(this, outer, "topmost_blayout", 10, 10, 10);
}

void QtBrightContWidget::apply()
{
    // A mode outside 0..2 emits nothing.
    switch (mode) {
    case 0:
        emit brightcontrast_signal(brightness, contrast);
        break;
    case 1:
        emit auto_levels_signal();
        break;
    case 2:
        emit auto_cont_signal();
        break;
    default:
        break;
    }
}

// mode and the combo keep their current choice.
void QtBrightContWidget::reset()
{
    brightness = 100;
    contrast = 100;
    brightness_control.label->setText("Brightness:\t100%");
    contrast_control.label->setText("Contrast:\t100%");
    // setValue emits valueChanged only when the value changes, so the captions are set above
    // instead of being left to the slots.
    brightness_control.slider->setValue(100);
    contrast_control.slider->setValue(100);
}

void QtBrightContWidget::bricon_combobox_event(int index)
{
    mode = index;
    slider_box->setVisible(index == 0);
}

void QtBrightContWidget::brightness_event(int v)
{
    brightness = v;
    brightness_control.label->setText(caption_text("Brightness:", v, "%"));
}

void QtBrightContWidget::contrast_event(int v)
{
    contrast = v;
    contrast_control.label->setText(caption_text("Contrast:", v, "%"));
}
