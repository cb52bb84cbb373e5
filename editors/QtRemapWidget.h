#pragma once

#include <QWidget>

#include "Vector.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPixmap;
class QSlider;

// What the HSV and RGB remap panels share: the alpha window min..max
// (0..255) on two captioned sliders, its grey ramp preview, and the
// payload signal both send (mode, colour 0..255, hue in degrees, min, max).
class QtRemapWidget : public QWidget {
    Q_OBJECT
public:
    QPixmap* rampPixmap = nullptr;   // 100 x 50
    QLabel* rampPreview = nullptr;
    int minThreshold = 0;
    QLabel* minLabel = nullptr;
    QSlider* minSlider = nullptr;
    int maxThreshold = 255;
    QLabel* maxLabel = nullptr;
    QSlider* maxSlider = nullptr;

    explicit QtRemapWidget(QWidget* parent = nullptr, const QString& name = QString());
    ~QtRemapWidget() override;

    // Runs both threshold slots with the current values (labels and ramp).
    void refresh();

public slots:
    void h_threshmin_event(int v);
    void h_threshmax_event(int v);

protected:
    // The preview group titled `title` (previews and the panel's own
    // control go in by the caller), the threshold group beside it and the
    // tab's layouts; returns the preview group.
    QGroupBox* build_layout(const QString& title);
    // Thresholds back to 0..255 with their labels and sliders.
    void reset_thresholds();
    void draw_ramp();
    // A new black 100 x 50 preview at the end of `group`: its pixmap goes
    // to `pixmap`, its label is returned.
    static QLabel* add_preview(QWidget* group, QPixmap*& pixmap);
    static void show_black(QPixmap* pixmap, QLabel* preview);

private:
    QHBoxLayout* previews_ = nullptr;
};
