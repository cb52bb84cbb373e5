/*
 * Builds the filter tab and turns its controls into one filter request. The combo picks the mode,
 * the check boxes pick which slider drives the other, and the slider slots keep kernel_size, sigma
 * and both captions in step. build must run before any slot or reset, as they all reach its
 * widgets. apply emits from the stored fields alone and never reads the sliders back.
 */
#include "QtFilterWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QSlider>

#include "CaptionedSlider.h"
#include "StripGroup.h"

QtFilterWidget::QtFilterWidget(QWidget* parent, const QString& name)
    : QWidget(parent)
{
    setObjectName(name);
}

void QtFilterWidget::build()
{
    QGroupBox* outer = make_strip_group(this, 1, Qt::Horizontal);
    combo = new QComboBox(outer);
    combo->setObjectName("filterlist");
    combo->addItems({"3D Gaussian", "3D Unsharp Mask"});
    outer->layout()->addWidget(combo);
    connect(combo, &QComboBox::activated, this, &QtFilterWidget::filter_combobox_event);

    gaussian_box = make_strip_group(outer, 1, Qt::Horizontal);
    outer->layout()->addWidget(gaussian_box);

    mode_box = make_strip_group(gaussian_box, 1, Qt::Vertical);
    gaussian_box->layout()->addWidget(mode_box);
    mode_group = new QButtonGroup(mode_box);
    // Left non-exclusive so that clicking the checked box can uncheck it; mode_box_clicked clears
    // the others instead.
    mode_group->setExclusive(false);
    auto check_box = [this](const QString& text, const QString& name) {
        auto* b = new QCheckBox(text, mode_box);
        b->setObjectName(name);
        mode_box->layout()->addWidget(b);
        mode_group->addButton(b);
        return b;
    };
    auto_size = check_box("Auto Size", "auto_size");
    auto_sigma = check_box("Auto Sigma", "auto_sigma");
    manual_all = check_box("User Specified", "manual_all");
    // setChecked emits no buttonClicked, so gaussianmode_action does not run here; both sliders
    // start enabled, which is the "User Specified" state.
    manual_all->setChecked(true);
    connect(mode_group, &QButtonGroup::buttonClicked, this, &QtFilterWidget::mode_box_clicked);

    size_control = add_captioned_slider(gaussian_box, gaussian_box->layout(), "Kernel Size:\t1",
                                        "guassian_kernelsize_slider", 0, 10, 1, 0);
    size_control.slider->setValue(0);
    connect(size_control.slider, &QSlider::valueChanged, this, &QtFilterWidget::guassian_kernelsize_event);
    // The slider was placed before its slot was connected, so no slot ran: the field is set by
    // hand to match the caption, and sigma likewise below.
    kernel_size = 1;
    sigma_control = add_captioned_slider(gaussian_box, gaussian_box->layout(), "Sigma Size:\t0.1",
                                         "guassian_kernelsigma_slider", 1, 100, 1, 0);
    connect(sigma_control.slider, &QSlider::valueChanged, this, &QtFilterWidget::guassian_kernelsigma_event);
    sigma = 0.1f;

    layout = lay_out_panel(this, outer, "filter_blayout", 10, 10, 10);
}

void QtFilterWidget::apply()
{
    // Mode 2 has no combo entry, so Sobel is sent only when mode is set from code; any other value
    // emits nothing.
    switch (mode) {
    case 0:
        emit gaussian_signal(kernel_size, sigma);
        break;
    case 1:
        emit unsharp_signal(kernel_size, sigma, unsharp_brightness, unsharp_contrast);
        break;
    case 2:
        emit sobel_signal();
        break;
    default:
        break;
    }
}

// Back to the state after build; the combo and the mode stay. Each slider
// that moves runs its slot, which with "User Specified" gives the same
// size and sigma.
void QtFilterWidget::reset()
{
    manual_all->setChecked(true);
    auto_size->setChecked(false);
    auto_sigma->setChecked(false);
    enable_size(true);
    enable_sigma(true);
    kernel_size = 1;
    size_control.label->setText("Kernel Size:\t1");
    size_control.slider->setValue(0);
    sigma = 0.1f;
    sigma_control.label->setText("Sigma Size:\t0.1");
    sigma_control.slider->setValue(int(0.1));   // below the range: the slider stands at 1
}

void QtFilterWidget::filter_combobox_event(int index)
{
    mode = index;
    // Sobel takes no size or sigma, so the group is shown only for the Gaussian and unsharp-mask
    // modes.
    gaussian_box->setVisible(index == 0 || index == 1);
}

// Clicking a box clears the other two when it is now checked; clicking the
// checked box empties the choice.
void QtFilterWidget::mode_box_clicked(QAbstractButton* box)
{
    // Read after Qt has toggled the clicked box: if it is now on, the others go off, leaving at
    // most one checked.
    if (box->isChecked())
        for (QAbstractButton* other : mode_group->buttons())
            if (other != box)
                other->setChecked(false);
    gaussianmode_action();
}

void QtFilterWidget::gaussianmode_action()
{
    // With none checked, no branch runs and each slider keeps the enabled state it had.
    if (auto_size->isChecked()) {
        enable_size(false);
        enable_sigma(true);
    } else if (auto_sigma->isChecked()) {
        enable_size(true);
        enable_sigma(false);
    } else if (manual_all->isChecked()) {
        enable_size(true);
        enable_sigma(true);
    }
}

void QtFilterWidget::guassian_kernelsize_event(int v)
{
    kernel_size = 2 * v + 1;
    if (auto_sigma->isChecked()) {
        // Halving is exact for an odd size: position 3 gives size 7 and sigma 3, and the slider
        // goes to 30, whose slot sets sigma 3.0 and its caption. auto_size is off while auto_sigma
        // is on, so that slot leaves the size slider alone.
        sigma = float((kernel_size - 1) / 2);
        sigma_control.label->setText(caption_text("Kernel Sigma:", double(sigma)));
        sigma_control.slider->setValue(int(10 * sigma));   // a move rewrites sigma and its label
    }
    size_control.label->setText(caption_text("Kernel Size:", kernel_size));
}

void QtFilterWidget::guassian_kernelsigma_event(int v)
{
    // E.g. position 25 gives sigma 2.5; with Auto Size the size becomes 6 and the size slider goes
    // to 2, whose slot makes it 5 unless the slider already stood at 2.
    const double x = v * 0.1;
    sigma = float(x);
    if (auto_size->isChecked()) {
        kernel_size = int(2 * x + 1);   // can be even while the size slider stays
        size_control.label->setText(caption_text("Kernel Size:", kernel_size));
        size_control.slider->setValue((kernel_size - 1) / 2);   // a move makes it 2 x position + 1
    }
    sigma_control.label->setText(caption_text("Sigma Size:", x));
}

void QtFilterWidget::brightness_event(int v)
{
    unsharp_brightness = v;
}

void QtFilterWidget::contrast_event(int v)
{
    unsharp_contrast = v;
}

void QtFilterWidget::enable_size(bool on)
{
    size_control.label->setEnabled(on);
    size_control.slider->setEnabled(on);
}

void QtFilterWidget::enable_sigma(bool on)
{
    sigma_control.label->setEnabled(on);
    sigma_control.slider->setEnabled(on);
}
