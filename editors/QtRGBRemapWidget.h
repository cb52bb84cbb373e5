#pragma once

#include "QtRemapWidget.h"

// The "RGB Remap" tab: a colour (0..255 per component) from the colour
// chooser for the voxels whose alpha lies in the window, scaled by alpha.
// Sends mode 1 once a colour has been chosen, 0 before.
class QtRGBRemapWidget : public QtRemapWidget {
    Q_OBJECT
public:
    QPixmap* colourPixmap = nullptr;   // 100 x 50, black at start
    QLabel* colourPreview = nullptr;
    Vector colour = Vector(0, 0, 0, 1);   // red, green, blue 0..255
    int mode = 0;

    explicit QtRGBRemapWidget(QWidget* parent = nullptr, const QString& name = QString());
    ~QtRGBRemapWidget() override;

    void build();
    void apply();
    void reset();

public slots:
    void rgb_button_event();

signals:
    void rgb_remap_signal(int mode, Vector colour, float hue, float min, float max);
};
