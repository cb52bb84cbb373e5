#pragma once

#include <QWidget>

#include "CaptionedSlider.h"

class QGroupBox;

// The volume editor's "Threshold" tab: a window [min, max] of byte values
// (0..255) outside which the view zeroes the channel bytes. The sliders keep
// min <= max by moving back.
class QtThresholdWidget : public QWidget {
    Q_OBJECT
public:
    QGroupBox* box = nullptr;
    int min_value = 1;      // every load resets it to 0
    CaptionedSlider min_control;
    int max_value = 256;    // every load resets it to 255
    CaptionedSlider max_control;

    QtThresholdWidget(QWidget* parent, const QString& name);

    void build();
    void apply();
    void reset();
    void refresh();

public slots:
    void threshmin_event(int v);
    void threshmax_event(int v);

signals:
    void threshold_signal(int min, int max);
    void thresholdmin_signal(int min);
    void thresholdmax_signal(int max);
};
