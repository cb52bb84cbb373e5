#include "QtHSVRemapWidget.h"

#include <QDial>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPixmap>

#include "RemapPreviews.h"

QtHSVRemapWidget::QtHSVRemapWidget(QWidget* parent, const QString& name) : QtRemapWidget(parent, name) {}

QtHSVRemapWidget::~QtHSVRemapWidget()
{
    delete huePixmap;
}

void QtHSVRemapWidget::build()
{
    QGroupBox* group = build_layout("HSV");
    dial = new QDial(group);
    dial->setObjectName("hsvdial");
    dial->setRange(1, 360);
    dial->setPageStep(1);
    dial->setValue(1);
    dial->setSingleStep(1);
    dial->setNotchTarget(10);
    dial->setNotchesVisible(true);
    dial->setWrapping(true);
    dial->setMaximumSize(50, 50);
    connect(dial, &QDial::valueChanged, this, &QtHSVRemapWidget::hsvdial_event);
    group->layout()->addWidget(dial);
    huePreview = add_preview(group, huePixmap);
    draw_ramp();
}

void QtHSVRemapWidget::apply()
{
    emit hsv_remap_signal(mode, Vector(0, 0, 0, 1), hue, float(minThreshold), float(maxThreshold));
}

void QtHSVRemapWidget::hsvdial_event(int h)
{
    hue = float(h);
    *huePixmap = QPixmap::fromImage(hue_image(h));
    huePreview->setPixmap(*huePixmap);
    mode = 2;
    update();
}

// The dial cannot show 0: it goes to its lowest hue, 1, which counts as a
// chosen hue when the dial moves. (A wrapping dial would turn 0 into 359,
// so the lowest value is set directly.) `mode` stays as it is.
void QtHSVRemapWidget::reset()
{
    hue = 0;
    dial->setValue(dial->minimum());
    reset_thresholds();
    show_black(huePixmap, huePreview);
}
