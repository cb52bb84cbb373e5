#pragma once

#include "QtRemapWidget.h"

class QDial;

// The "HSV Remap" tab: a hue on a dial (degrees 1..360) for the voxels whose
// alpha lies in the window. Sends mode 2 once a hue has been chosen, 0 before.
class QtHSVRemapWidget : public QtRemapWidget {
    Q_OBJECT
public:
    QPixmap* huePixmap = nullptr;   // 100 x 50, black at start
    QLabel* huePreview = nullptr;
    float hue = 0;                  // degrees
    QDial* dial = nullptr;
    int mode = 0;

    explicit QtHSVRemapWidget(QWidget* parent = nullptr, const QString& name = QString());
    ~QtHSVRemapWidget() override;

    void build();
    void apply();
    void reset();

public slots:
    void hsvdial_event(int h);

signals:
    void hsv_remap_signal(int mode, Vector colour, float hue, float min, float max);
};
