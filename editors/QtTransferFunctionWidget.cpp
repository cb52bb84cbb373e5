/*
 * The Transfer Function tab stacks check boxes for the view (histogram, cumulative, curve) and the
 * channel beside the histogram view. Each channel slot sets the channel number on this widget and
 * on the view, re-ticks the boxes and asks for the histogram to be rebuilt. Apply sends the
 * current channel's curve samples together with the view's geometry. histogram_slot copies 256 new
 * counts into the view's bins and redraws.
 */
#include "QtTransferFunctionWidget.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>

#include "QtHistogram.h"
#include "StripGroup.h"

namespace {

QCheckBox* add_box(QWidget* group, const QString& text, bool ticked)
{
    auto* box = new QCheckBox(text, group);
    box->setChecked(ticked);
    group->layout()->addWidget(box);
    return box;
}

// An untitled raised panel stacking its boxes top to bottom.
QFrame* raised_panel(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    new QVBoxLayout(frame);
    return frame;
}

} // namespace

QtTransferFunctionWidget::QtTransferFunctionWidget(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    // The view is created here rather than in build(), so the owner can point its bins at shared
    // storage before build draws it.
    histogram = new QtHistogram(this, "histogram", 255);
}

void QtTransferFunctionWidget::build()
{
    QGroupBox* view = make_strip_group(this, 1, Qt::Horizontal, "View");
    histogramBox = add_box(view, "Histogram", true);
    cumFrequencyBox = add_box(view, "CumFrequency", false);
    transferFuncBox = add_box(view, "TransferFunc", true);
    connect(histogramBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::histoview_action);
    connect(cumFrequencyBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::cumfreview_action);
    connect(transferFuncBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::transferfun_action);

    QGroupBox* channels = make_strip_group(this, 1, Qt::Horizontal, "Channels");
    // Luminance and Intensity exclude each other; the slots keep that, so
    // that a click can also leave both unticked.
    QFrame* mixed = raised_panel(channels);
    channels->layout()->addWidget(mixed);
    luminanceBox = add_box(mixed, "Luminance", true);
    intensityBox = add_box(mixed, "Intensity", false);
    QFrame* single = raised_panel(channels);
    channels->layout()->addWidget(single);
    redBox = add_box(single, "Red", false);
    greenBox = add_box(single, "Green", false);
    blueBox = add_box(single, "Blue", false);
    alphaBox = add_box(single, "Alpha", false);
    // build has to run before apply, because channel stays 0 until this line and apply ignores 0.
    channel = 1;
    connect(luminanceBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::lumchannel_action);
    connect(intensityBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::intchannel_action);
    connect(redBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::rchannel_action);
    connect(greenBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::gchannel_action);
    connect(blueBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::bchannel_action);
    connect(alphaBox, &QCheckBox::clicked, this, &QtTransferFunctionWidget::achannel_action);

    auto* picture = new QVBoxLayout;
    picture->setObjectName("vboxlayout");
    picture->setContentsMargins(5, 5, 5, 5);
    picture->setSpacing(10);
    picture->addWidget(histogram, 10);
    auto* controls = new QVBoxLayout;
    controls->setObjectName("vboxlayout");
    controls->setContentsMargins(5, 5, 5, 5);
    controls->setSpacing(1);
    controls->addWidget(view, 1);
    controls->addWidget(channels, 1);
    auto* topmost = new QHBoxLayout(this);
    topmost->setObjectName("topmost");
    topmost->setContentsMargins(5, 5, 5, 5);
    topmost->setSpacing(10);
    topmost->addLayout(controls, 2);
    topmost->addLayout(picture, 10);

    // Starting in the luminance state ticks red, green and blue to match, sends the first rebuild
    // request and then draws.
    lumchannel_action();
    histogram->redraw();
}

void QtTransferFunctionWidget::apply()
{
    // Channels 1..6 map to curves 0..5; any other value, such as 0 before build, sends nothing.
    if (channel < 1 || channel > 6)
        return;
    const std::vector<Vector> samples = histogram->curves[channel - 1].spline.samples;
    emit transfer_function_signal(samples, histogram->pixmapSize, histogram->margin, channel);
}

void QtTransferFunctionWidget::reset()
{
    histogramBox->setChecked(true);
    transferFuncBox->setChecked(true);
    cumFrequencyBox->setChecked(false);
    // This is the same tick state as a luminance click with the box ticked, but no rebuild request
    // is emitted.
    tick_only({luminanceBox, redBox, greenBox, blueBox});
    channel = 1;
    histogram->reset();
    histogram->set_channel(1);
    histogram->redraw();
}

void QtTransferFunctionWidget::redraw()
{
    histogram->redraw();
}

void QtTransferFunctionWidget::set_channel(int c)
{
    channel = c;
    histogram->set_channel(c);
}

void QtTransferFunctionWidget::tick_only(std::initializer_list<QCheckBox*> ticked)
{
    // Each of the six channel boxes is set, so any box not passed in is unticked.
    for (QCheckBox* box : {redBox, greenBox, blueBox, alphaBox, luminanceBox, intensityBox})
        box->setChecked(std::find(ticked.begin(), ticked.end(), box) != ticked.end());
}

void QtTransferFunctionWidget::lumchannel_action()
{
    set_channel(1);
    // The clicked signal arrives after the box has toggled, so isChecked gives the new state.
    const bool on = luminanceBox->isChecked();
    if (on)
        intensityBox->setChecked(false);
    // Unticking luminance unticks red, green and blue as well, yet the channel stays 1.
    redBox->setChecked(on);
    greenBox->setChecked(on);
    blueBox->setChecked(on);
    alphaBox->setChecked(false);
    emit rebuild_histogram_signal();
}

void QtTransferFunctionWidget::intchannel_action()
{
    set_channel(2);
    const bool on = intensityBox->isChecked();
    if (on)
        luminanceBox->setChecked(false);
    // Intensity ticks or unticks all four single channels, alpha included, whereas luminance
    // leaves alpha unticked.
    for (QCheckBox* box : {redBox, greenBox, blueBox, alphaBox})
        box->setChecked(on);
    emit rebuild_histogram_signal();
}

void QtTransferFunctionWidget::rchannel_action()
{
    set_channel(3);
    // A single channel unticks luminance and intensity along with the other three colour boxes.
    tick_only({redBox});
    emit rebuild_histogram_signal();
}

void QtTransferFunctionWidget::gchannel_action()
{
    set_channel(4);
    tick_only({greenBox});
    emit rebuild_histogram_signal();
}

void QtTransferFunctionWidget::bchannel_action()
{
    set_channel(5);
    tick_only({blueBox});
    emit rebuild_histogram_signal();
}

void QtTransferFunctionWidget::achannel_action()
{
    set_channel(6);
    tick_only({alphaBox});
    emit rebuild_histogram_signal();
}

void QtTransferFunctionWidget::histoview_action()
{
    // The flag is flipped rather than read from the box, so it stays in step only while clicks are
    // the only thing changing the box.
    histogram->showHistogram = !histogram->showHistogram;
    histogram->redraw();
}

void QtTransferFunctionWidget::cumfreview_action()
{
    histogram->showCumulative = !histogram->showCumulative;
    histogram->redraw();
}

void QtTransferFunctionWidget::transferfun_action()
{
    histogram->showTransferFunction = !histogram->showTransferFunction;
    histogram->redraw();
}

void QtTransferFunctionWidget::histogram_slot(int* counts)
{
    // counts must hold 256 ints. Without bins to copy into, the view is only redrawn.
    if (histogram->bins)
        std::copy(counts, counts + 256, histogram->bins);
    histogram->redraw();
    update();
}
