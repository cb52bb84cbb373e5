#pragma once

#include <QWidget>

#include "CaptionedSlider.h"

class QGroupBox;

// The volume editor's "IsoSurface" tab: the extraction quality in per cent
// (1..100) and the iso value. The iso value is 0 after build and reset,
// and the value slider's position plus one (1..256) once that slider moves.
class QtIsoSurfaceWidget : public QWidget {
    Q_OBJECT
public:
    QGroupBox* box = nullptr;
    int quality = 0;     // per cent; 100 after build
    CaptionedSlider quality_control;
    int iso_value = 0;
    CaptionedSlider value_control;

    QtIsoSurfaceWidget(QWidget* parent, const QString& name);

    void build();
    void apply();
    void reset();
    void refresh();

public slots:
    void isoqual_event(int v);
    void isoval_event(int v);

signals:
    void isosurface_signal(int quality, int iso_value);
};
