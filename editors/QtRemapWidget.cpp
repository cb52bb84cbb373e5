/*
 * These are the shared parts of the HSV and RGB remap panels. build_layout builds a preview group
 * and a threshold group with two sliders. Each slider slot clamps its value against the other
 * threshold, stores it, recaptions it and redraws the grey ramp from the window. A subclass calls
 * build_layout first, adds its own control and previews to the returned group, and then calls
 * draw_ramp. Each preview is a raw 100 x 50 pixmap held through the pointer the caller passes in.
 */
#include "QtRemapWidget.h"

#include <algorithm>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>

#include "CaptionedSlider.h"
#include "RemapPreviews.h"
#include "StripGroup.h"

QtRemapWidget::QtRemapWidget(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
}

QtRemapWidget::~QtRemapWidget()
{
    delete rampPixmap;
}

QLabel* QtRemapWidget::add_preview(QWidget* group, QPixmap*& pixmap)
{
    // The new pixmap is written through the caller's reference, so the caller's member holds it
    // and the caller is responsible for deleting it.
    pixmap = new QPixmap(100, 50);
    auto* label = new QLabel(group);
    show_black(pixmap, label);
    group->layout()->addWidget(label);
    return label;
}

void QtRemapWidget::show_black(QPixmap* pixmap, QLabel* preview)
{
    pixmap->fill(Qt::black);
    preview->setPixmap(*pixmap);
}

QGroupBox* QtRemapWidget::build_layout(const QString& title)
{
    QGroupBox* previews = make_strip_group(this, 1, Qt::Horizontal, title);
    previews->setAlignment(Qt::AlignHCenter);
    // The ramp preview is added first, so it stays leftmost, ahead of anything the subclass adds
    // later.
    rampPreview = add_preview(previews, rampPixmap);

    QGroupBox* window = make_strip_group(this, 1, Qt::Horizontal);
    const CaptionedSlider lo = add_captioned_slider(window, window->layout(), "Min. Threshold:\t0",
                                                    "threshmin_slider", 0, 255, 0, 8);
    const CaptionedSlider hi = add_captioned_slider(window, window->layout(), "Max. Threshold:\t255",
                                                    "threshmax_slider", 0, 255, 255, 8);
    minLabel = lo.label;
    minSlider = lo.slider;
    maxLabel = hi.label;
    maxSlider = hi.slider;
    // The slots dereference minSlider, minLabel, maxSlider and maxLabel, so those four are stored
    // before the connections exist.
    connect(minSlider, &QSlider::valueChanged, this, &QtRemapWidget::h_threshmin_event);
    connect(maxSlider, &QSlider::valueChanged, this, &QtRemapWidget::h_threshmax_event);

    auto* row = new QHBoxLayout;
    row->setObjectName("previewtab_blayout");
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(previews, 2);
    row->addWidget(window, 10);
    auto* tab = new QVBoxLayout(this);
    tab->setObjectName("hsvtab_blayout");   // both panels use this name
    tab->setContentsMargins(1, 1, 1, 1);
    tab->setSpacing(1);
    tab->addLayout(row, 10);
    return previews;
}

void QtRemapWidget::draw_ramp()
{
    // Before build_layout has allocated the ramp pixmap there is nothing to draw into, so the call
    // does nothing.
    if (!rampPixmap)
        return;
    *rampPixmap = QPixmap::fromImage(ramp_image(minThreshold, maxThreshold));
    rampPreview->setPixmap(*rampPixmap);
}

// A slider pushed past the other threshold stops one step short of it,
// never outside 0..255 (so min may equal max at either end).
void QtRemapWidget::h_threshmin_event(int v)
{
    // Example: with max 100, a drag to 150 becomes 99. Setting the slider to 99 re-enters this
    // slot with 99, which passes the check, and then this outer call stores 99 as well. With max
    // 0, any v above 0 becomes 0.
    if (v > maxThreshold) {
        v = std::max(maxThreshold - 1, 0);
        minSlider->setValue(v);
    }
    minThreshold = v;
    minLabel->setText(caption_text("Min. Threshold:", v));
    draw_ramp();
}

void QtRemapWidget::h_threshmax_event(int v)
{
    if (v < minThreshold) {
        // Example: with min 200, a drag to 150 becomes 201. With min 255, the result is held at
        // 255.
        v = std::min(minThreshold + 1, 255);
        maxSlider->setValue(v);
    }
    maxThreshold = v;
    maxLabel->setText(caption_text("Max Threshold:", v));
    draw_ramp();
}

void QtRemapWidget::refresh()
{
    // The stored values already satisfy min <= max, so neither slot clamps; the calls only
    // recaption both labels and redraw the ramp.
    h_threshmin_event(minThreshold);
    h_threshmax_event(maxThreshold);
}

void QtRemapWidget::reset_thresholds()
{
    // Each stored value is set before its slider. If setValue changes the slider, it fires the
    // slot, which then compares against the new window and recaptions the label and redraws the
    // ramp itself.
    minThreshold = 0;
    minLabel->setText("Min. Threshold:\t0");
    minSlider->setValue(0);
    maxThreshold = 255;
    maxLabel->setText("Max. Threshold:\t255");
    maxSlider->setValue(255);
}
