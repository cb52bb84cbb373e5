#pragma once

#include <QWidget>

#include "CaptionedSlider.h"

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;

// The volume editor's "3D Volume Filters" tab: a 3D Gaussian or unsharp-mask
// filter with its kernel size (voxels, odd from the slider: 2 x position + 1)
// and sigma (voxels, position x 0.1). "Auto Size" makes the size follow the
// sigma, "Auto Sigma" the sigma follow the size. The three check boxes act
// as one exclusive choice that the user may also empty.
class QtFilterWidget : public QWidget {
    Q_OBJECT
public:
    int mode = 0;   // 0 Gaussian, 1 unsharp mask, 2 Sobel (no combo entry)
    QBoxLayout* layout = nullptr;
    QComboBox* combo = nullptr;
    QGroupBox* gaussian_box = nullptr;   // shown for modes 0 and 1
    QGroupBox* mode_box = nullptr;
    QButtonGroup* mode_group = nullptr;  // not exclusive: the slot keeps one box at most
    QCheckBox* auto_size = nullptr;
    QCheckBox* auto_sigma = nullptr;
    QCheckBox* manual_all = nullptr;
    int kernel_size = 1;   // voxels, 1..21
    CaptionedSlider size_control;
    float sigma = 0.1f;    // voxels
    CaptionedSlider sigma_control;
    int unsharp_brightness = 0;   // sent with the unsharp mask; no control sets them
    int unsharp_contrast = 0;

    QtFilterWidget(QWidget* parent, const QString& name);

    void build();
    void apply();
    void reset();

public slots:
    void filter_combobox_event(int index);
    void gaussianmode_action();
    void guassian_kernelsize_event(int v);
    void guassian_kernelsigma_event(int v);
    void brightness_event(int v);
    void contrast_event(int v);

signals:
    void gaussian_signal(int size, float sigma);
    void unsharp_signal(int size, float sigma, int brightness, int contrast);
    void sobel_signal();

private:
    void mode_box_clicked(QAbstractButton* box);
    void enable_size(bool on);
    void enable_sigma(bool on);
};
