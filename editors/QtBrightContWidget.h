#pragma once

#include <QWidget>

#include "CaptionedSlider.h"

class QComboBox;
class QGroupBox;

// The volume editor's "Brightness/Contrast" tab: brightness and contrast in
// per cent (100 leaves the volume unchanged), or histogram equalisation, or
// contrast stretching, chosen in the combo.
class QtBrightContWidget : public QWidget {
    Q_OBJECT
public:
    int mode = 0;   // 0 brightness and contrast, 1 equalisation, 2 stretching
    QComboBox* combo = nullptr;
    QGroupBox* slider_box = nullptr;   // shown for mode 0 only
    int brightness = 100;   // per cent, 0..200
    CaptionedSlider brightness_control;
    int contrast = 100;     // per cent, 0..200
    CaptionedSlider contrast_control;

    QtBrightContWidget(QWidget* parent, const QString& name);

    void build();
    void apply();
    void reset();

public slots:
    void bricon_combobox_event(int index);
    void brightness_event(int v);
    void contrast_event(int v);

signals:
    void brightcontrast_signal(int brightness, int contrast);
    void auto_levels_signal();
    void auto_cont_signal();
};
