/*
 * Builds the fill page and turns its state into fill or preview requests for the view. Each
 * control slot stores its value, updates its caption and sets dirty; a new seed or volume does the
 * same. preview emits the present mode's preview request, and the answer arrives in
 * preview_domain_done_slot, which keeps the domain and clears dirty. apply then hands that kept
 * domain on through add_domain_with_popup_signal when nothing changed since, and otherwise emits
 * the fill request. build must run before any slot, since they reach the widgets it makes.
 */
#include "QtFloodFillWidget.h"

#include <cstdio>
#include <memory>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QSlider>
#include <QVBoxLayout>

#include "CaptionedSlider.h"
#include "EditorChoosers.h"
#include "VolDomain.h"

namespace {

QGroupBox* stacked_group(QWidget* parent, const QString& title = QString())
{
    // A layout made with the box as parent installs itself as the box's layout, which the later
    // layout() calls rely on.
    auto* box = new QGroupBox(title, parent);
    new QVBoxLayout(box);
    return box;
}

QString real_caption(const QString& caption, double value)
{
    // 'g' with 6 significant digits drops trailing zeros, so 0.35 reads "0.35"; nothing is put
    // between caption and number.
    return caption + QString::number(value, 'g', 6);
}

} // namespace

QtFloodFillWidget::QtFloodFillWidget(QWidget* parent, const QString& object_name) : QWidget(parent)
{
    setObjectName(object_name);
}

QtFloodFillWidget::~QtFloodFillWidget()
{
    // A preview not yet handed over is owned here and would otherwise never be freed.
    drop_preview();
}

void QtFloodFillWidget::build()
{
    layout = new QVBoxLayout(this);
    layout->setObjectName("filter_blayout");
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    auto* settings = new QGroupBox(this);
    auto* settings_row = new QHBoxLayout(settings);
    QGroupBox* mode_group = stacked_group(settings, "FloodFill Mode");
    modeList = new QComboBox(mode_group);
    modeList->setObjectName("ffill_combobox");
    modeList->setEditable(false);
    // The item order is the mode number that ffill_combobox_event and request switch on.
    modeList->addItems({"Labeller", "Depth Based", "Seed Based", "Region Based", "Gain Information (seeded)",
                        "Gain Information (non seeded)"});
    mode_group->layout()->addWidget(modeList);
    QGroupBox* channel_group = stacked_group(settings, "Channels");
    channelList = new QComboBox(channel_group);
    channelList->setObjectName("channel_combobox");
    channelList->setEditable(false);
    // The item order is the channel number, 0..5, that channel_combobox_event stores and sends on.
    channelList->addItems({"Luminance (RGB)", "Intensity (RGBA)", "Red", "Green", "Blue", "Alpha"});
    channel_group->layout()->addWidget(channelList);
    settings_row->addWidget(mode_group);
    settings_row->addWidget(channel_group);
    connect(modeList, qOverload<int>(&QComboBox::activated), this, &QtFloodFillWidget::ffill_combobox_event);
    connect(channelList, qOverload<int>(&QComboBox::activated), this, &QtFloodFillWidget::channel_combobox_event);

    bandGroup = stacked_group(this);
    // Each slider is given its field's default (band 0, history 10, tolerance 150 hundredths,
    // depth 0, bounds 200 and 150, gain 0), matching its caption, before its slot is connected.
    CaptionedSlider s = add_captioned_slider(bandGroup, bandGroup->layout(), "Band Size:\t0",
                                             "ffillseedband_slider", 0, 255, 0, 5);
    bandLabel = s.label;
    bandLabel->setObjectName("ffillseedband_lb");
    bandSlider = s.slider;
    connect(bandSlider, &QSlider::valueChanged, this, &QtFloodFillWidget::ffill_seedband_event);

    regionGroup = stacked_group(this);
    s = add_captioned_slider(regionGroup, regionGroup->layout(), "Region History Size:\t10", "regionhistory_slider",
                             0, 500, history_size, 50);
    historyLabel = s.label;
    historyLabel->setObjectName("regionhistory_lb");
    historySlider = s.slider;
    connect(historySlider, &QSlider::valueChanged, this, &QtFloodFillWidget::regionhistory_event);
    s = add_captioned_slider(regionGroup, regionGroup->layout(), "Region STD Tolerance:\t1.5", "regionstd_slider", 0,
                             300, int(std_tolerance * 100), 50);
    toleranceLabel = s.label;
    toleranceLabel->setObjectName("regionstd_lb");
    toleranceSlider = s.slider;
    connect(toleranceSlider, &QSlider::valueChanged, this, &QtFloodFillWidget::regionstd_event);

    depthGroup = stacked_group(this);
    s = add_captioned_slider(depthGroup, depthGroup->layout(), "Depth Size:\t0", "ffilldepth_slider", 0, 500, depth,
                             25);
    depthLabel = s.label;
    depthLabel->setObjectName("ffilldepth_lb");
    depthSlider = s.slider;
    connect(depthSlider, &QSlider::valueChanged, this, &QtFloodFillWidget::ffill_depth_event);

    gainGroup = stacked_group(this);
    QGroupBox* gain_inner = stacked_group(gainGroup);
    gainGroup->layout()->addWidget(gain_inner);
    s = add_captioned_slider(gain_inner, gain_inner->layout(), "Upper Bound:\t200", "upperBound_slider", 0, 255, upper,
                             10);
    upperLabel = s.label;
    upperLabel->setObjectName("upperBound_lb");
    upperSlider = s.slider;
    connect(upperSlider, &QSlider::valueChanged, this, &QtFloodFillWidget::upperBound_event);
    s = add_captioned_slider(gain_inner, gain_inner->layout(), "Lower Bound:   150", "lowerBound_slider", 0, 255, lower,
                             10);
    lowerLabel = s.label;
    lowerLabel->setObjectName("lowerBound_lb");
    lowerSlider = s.slider;
    connect(lowerSlider, &QSlider::valueChanged, this, &QtFloodFillWidget::lowerBound_event);
    s = add_captioned_slider(gain_inner, gain_inner->layout(), "Gain Threshold:   0", "gain_slider", -100, 100,
                             int(gain * 100), 10);
    gainLabel = s.label;
    gainLabel->setObjectName("gain_lb");
    gainSlider = s.slider;
    connect(gainSlider, &QSlider::valueChanged, this, &QtFloodFillWidget::gain_event);

    layout->addWidget(settings, 1);
    // All groups start hidden, matching mode 0, the labeller, which takes no parameters; each
    // group gets ten times the settings row's stretch.
    for (QGroupBox* g : {bandGroup, regionGroup, depthGroup, gainGroup}) {
        layout->addWidget(g, 10);
        g->hide();
    }
}

void QtFloodFillWidget::ffill_combobox_event(int index)
{
    mode = index;
    dirty = true;
    depthGroup->setVisible(index == 1);
    bandGroup->setVisible(index == 2);
    regionGroup->setVisible(index == 3);
    // Modes 4 and 5 take the same three values, so they share the gain group.
    gainGroup->setVisible(index == 4 || index == 5);
}

// The channel decides what a fill takes in: a preview made on another
// channel is not the fill that Apply asks for.
void QtFloodFillWidget::channel_combobox_event(int index)
{
    channel = index;
    dirty = true;
    emit channel_choice_signal(index);
}

void QtFloodFillWidget::ffill_seedband_event(int value)
{
    band = value;
    bandLabel->setText(caption_text("Band Size:", value));
    dirty = true;
}

void QtFloodFillWidget::regionhistory_event(int value)
{
    history_size = value;
    historyLabel->setText(caption_text("Region History Size:", value));
    dirty = true;
}

void QtFloodFillWidget::regionstd_event(int value)
{
    std_tolerance = float(value * 0.01);
    toleranceLabel->setText(caption_text("Region STD Tolerance:", double(std_tolerance)));
    dirty = true;
}

void QtFloodFillWidget::ffill_depth_event(int value)
{
    depth = value;
    depthLabel->setText(caption_text("Depth Size:", value));
    dirty = true;
}

void QtFloodFillWidget::upperBound_event(int value)
{
    upper = value;
    upperLabel->setText(caption_text("Upper Bound:", value));
    dirty = true;
}

void QtFloodFillWidget::lowerBound_event(int value)
{
    lower = value;
    lowerLabel->setText(caption_text("Lowerer Bound:", value));
    dirty = true;
}

void QtFloodFillWidget::gain_event(int value)
{
    // Positions -100..100 give -1..1, e.g. 35 gives 0.35.
    gain = value * 0.01;
    gainLabel->setText(real_caption("Gain Threshold:\t ", gain));
    dirty = true;
}

void QtFloodFillWidget::seedpoint_slot(int, int, int, int, int, int, int)
{
    // The new seed is not stored here; it only makes a preview built from the old seed unfit for
    // Apply.
    dirty = true;
}

void QtFloodFillWidget::ffillinfo_slot(int) {}

void QtFloodFillWidget::details_col()
{
    const QColor chosen = choose_colour(colour, this, "Choose a colour");
    // An invalid result from the chooser leaves colour as it was.
    if (chosen.isValid())
        colour = chosen;
}

void QtFloodFillWidget::apply()
{
    // dirty starts true, so the first Apply always fills. With nothing changed, the kept preview
    // is handed over only if a receiver is connected; otherwise it stays here for a later Apply.
    // With no preview kept, as after a handover, Apply returns without filling.
    if (!dirty) {
        if (preview_domain && !handed_over
            && isSignalConnected(QMetaMethod::fromSignal(&QtFloodFillWidget::add_domain_with_popup_signal))) {
            VolDomain* domain = preview_domain;
            // Cleared before the emission so that drop_preview can never delete a domain the
            // receiver now owns.
            preview_domain = nullptr;
            handed_over = true;
            emit add_domain_with_popup_signal(domain);
        }
        return;
    }
    // dirty stays set here; only the arrival of a preview domain clears it.
    request(false);
}

void QtFloodFillWidget::preview()
{
    // The view answers during the emission; dirty is cleared there, and
    // only when a domain arrives.
    request(true);
}

void QtFloodFillWidget::request(bool is_preview)
{
    // Every request is named "default"; text keeps its bytes alive until request returns, which
    // covers the receivers' copying during the emission.
    name = "default";
    const QByteArray text = name.toLatin1();
    // The colour passes to the receiver; with none it is freed here.
    auto send = [this](auto signal, auto&&... args) {
        // A fresh opaque red colour per call: release hands it to the receiver only when one is
        // connected, and otherwise the unique_ptr frees it when the lambda ends.
        auto colour_ = std::make_unique<Vector>(255, 0, 0, 255);
        if (isSignalConnected(QMetaMethod::fromSignal(signal)))
            emit(this->*signal)(args..., colour_.release());
    };
    switch (mode) {
    case 0:
        // The labeller takes no parameters and no colour, and is emitted whether or not a receiver
        // is connected.
        if (is_preview)
            emit ffill_labeler_preview_signal();
        else
            emit ffill_labeler_signal();
        break;
    case 1:
        send(is_preview ? &QtFloodFillWidget::ffill_depth_preview_signal : &QtFloodFillWidget::ffill_depth_signal,
             depth, text.constData());
        break;
    case 2:
        send(is_preview ? &QtFloodFillWidget::ffill_seed_preview_signal : &QtFloodFillWidget::ffill_seed_signal, band,
             text.constData());
        break;
    case 3:
        send(is_preview ? &QtFloodFillWidget::ffill_region_preview_signal : &QtFloodFillWidget::ffill_region_signal,
             history_size, std_tolerance, text.constData());
        break;
    case 4:
        send(is_preview ? &QtFloodFillWidget::ffill_gainSeeded_preview_signal
                        : &QtFloodFillWidget::ffill_gainSeeded_signal,
             upper, lower, gain, text.constData());
        break;
    case 5:
        send(is_preview ? &QtFloodFillWidget::ffill_gain_preview_signal : &QtFloodFillWidget::ffill_gain_signal,
             upper, lower, gain, text.constData());
        break;
    default: break;
    }
}

void QtFloodFillWidget::preview_domain_done_slot(VolDomain* domain)
{
    // A null answer leaves the old preview and dirty as they were, so the next Apply fills again
    // if dirty was set.
    if (!domain) {
        std::printf("previewed domain is null");
        std::fflush(stdout);
        return;
    }
    // The previous preview is freed before the new one is stored; a handed-over one was already
    // nulled, so it is left alone.
    drop_preview();
    preview_domain = domain;
    handed_over = false;
    dirty = false;
}

void QtFloodFillWidget::volume_loading_slot()
{
    drop_preview();
    dirty = true;
}

void QtFloodFillWidget::drop_preview()
{
    // Only a domain not handed over is still held.
    delete preview_domain;
    preview_domain = nullptr;
}
