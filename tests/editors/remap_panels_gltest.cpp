// The colour remap and misc panels: threshold sliders pushing each other,
// the ramp and hue previews, the payloads they send and what reset does.
#include <QColor>
#include <QComboBox>
#include <QDial>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <gtest/gtest.h>

#include "EditorChoosers.h"
#include "QtHSVRemapWidget.h"
#include "QtMiscWidget.h"
#include "QtRGBRemapWidget.h"

namespace {

QImage image_of(const QPixmap* p)
{
    // Converting to RGB32 lets pixels be compared as opaque colours, whatever format the pixmap
    // uses.
    return p->toImage().convertToFormat(QImage::Format_RGB32);
}

// The hue preview's colour at `degrees`, as the toolkit computes it.
QColor toolkit_hue(double degrees)
{
    // Hue as a fraction of a full turn, at full saturation and value.
    return QColor::fromHsvF(float(degrees / 360.0), 1, 1).toRgb();
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    // Each channel may differ by at most `tolerance`.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The fields follow the order of the remap signals' arguments.
struct Payload {
    int mode;
    Vector colour;
    float hue, min, max;
};

void expect_payload(const QList<QVariant>& args, const Payload& want)
{
    EXPECT_EQ(args[0].toInt(), want.mode);
    const Vector colour = args[1].value<Vector>();
    EXPECT_EQ(colour, want.colour);
    // The sent colour's fourth component is expected to be 1.
    EXPECT_EQ(colour.w, 1.0f);
    EXPECT_EQ(args[2].toFloat(), want.hue);
    EXPECT_EQ(args[3].toFloat(), want.min);
    EXPECT_EQ(args[4].toFloat(), want.max);
}

template <class Panel>
std::unique_ptr<Panel> built(const char* name)
{
    auto panel = std::make_unique<Panel>(nullptr, name);
    // build() creates the sliders, dial and previews that the tests read.
    panel->build();
    return panel;
}

} // namespace

// Each row moves the sliders in order (m: min slider, M: max slider) and
// ends with the thresholds, slider positions and labels expected.
TEST(RemapPanels, ThresholdSlidersStopShortOfEachOther)
{
    struct Move { char slider; int value; };
    struct Case {
        const char* name;
        std::vector<Move> moves;
        int min, max;
        const char* minText;
        const char* maxText;
    };
    const Case cases[] = {
        {"untouched", {}, 0, 255, "Min. Threshold:\t0", "Max. Threshold:\t255"},
        {"min past max", {{'M', 150}, {'m', 200}}, 149, 150, "Min. Threshold:\t149", "Max Threshold:\t150"},
        {"max past min", {{'m', 20}, {'M', 10}}, 20, 21, "Min. Threshold:\t20", "Max Threshold:\t21"},
        {"meeting is allowed", {{'m', 90}, {'M', 90}}, 90, 90, "Min. Threshold:\t90", "Max Threshold:\t90"},
        {"max at 0 holds min at 0", {{'M', 0}, {'m', 5}}, 0, 0, "Min. Threshold:\t0", "Max Threshold:\t0"},
        {"min at 255 holds max at 255", {{'m', 255}, {'M', 100}}, 255, 255, "Min. Threshold:\t255",
         "Max Threshold:\t255"},
    };
    // Each case builds new panels, and both kinds are checked through the shared QtRemapWidget
    // members.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hsv = built<QtHSVRemapWidget>("hsv_remap_tab");
        auto rgb = built<QtRGBRemapWidget>("rgb_remap_tab");
        for (QtRemapWidget* panel : {static_cast<QtRemapWidget*>(hsv.get()), static_cast<QtRemapWidget*>(rgb.get())}) {
            for (const Move& m : c.moves)
                (m.slider == 'm' ? panel->minSlider : panel->maxSlider)->setValue(m.value);
            EXPECT_EQ(panel->minThreshold, c.min);
            EXPECT_EQ(panel->maxThreshold, c.max);
            EXPECT_EQ(panel->minSlider->value(), c.min);
            EXPECT_EQ(panel->maxSlider->value(), c.max);
            EXPECT_EQ(panel->minLabel->text(), QString(c.minText));
            // Once the max slider has moved, its label reads "Max Threshold" without the dot shown
            // on the built label.
            EXPECT_EQ(panel->maxLabel->text(), QString(c.maxText));
        }
    }
}

TEST(RemapPanels, SlidersAndDialAsBuilt)
{
    auto hsv = built<QtHSVRemapWidget>("hsv_remap_tab");
    EXPECT_EQ(hsv->minSlider->objectName(), "threshmin_slider");
    EXPECT_EQ(hsv->maxSlider->objectName(), "threshmax_slider");
    for (QSlider* s : {hsv->minSlider, hsv->maxSlider}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 255);
        EXPECT_EQ(s->pageStep(), 1);
        EXPECT_EQ(s->tickInterval(), 8);
        EXPECT_EQ(s->orientation(), Qt::Horizontal);
    }
    EXPECT_EQ(hsv->dial->objectName(), "hsvdial");
    // The dial runs 1..360 and starts at 1. Hue and mode stay 0 until it moves.
    EXPECT_EQ(hsv->dial->minimum(), 1);
    EXPECT_EQ(hsv->dial->maximum(), 360);
    EXPECT_EQ(hsv->dial->value(), 1);
    EXPECT_TRUE(hsv->dial->wrapping());
    EXPECT_EQ(hsv->hue, 0.0f);
    EXPECT_EQ(hsv->mode, 0);
    EXPECT_EQ(hsv->huePixmap->size(), QSize(100, 50));
    // The hue preview starts black.
    EXPECT_EQ(image_of(hsv->huePixmap).pixelColor(50, 25), QColor(Qt::black));
}

TEST(RemapPanels, RampShowsTheAlphaWindow)
{
    auto rgb = built<QtRGBRemapWidget>("rgb_remap_tab");
    QImage ramp = image_of(rgb->rampPixmap);
    ASSERT_EQ(ramp.size(), QSize(100, 50));
    for (int x : {0, 1, 50, 99})
        EXPECT_EQ(ramp.pixelColor(x, 10), QColor(int(x * 2.55f), int(x * 2.55f), int(x * 2.55f))) << x;

    rgb->minSlider->setValue(100);
    rgb->maxSlider->setValue(200);
    ramp = image_of(rgb->rampPixmap);
    // With the window 100..200, the ramp spans min to max: column x is 100 + x, the same down
    // every row.
    EXPECT_EQ(ramp.pixelColor(0, 0), QColor(100, 100, 100));
    EXPECT_EQ(ramp.pixelColor(50, 49), QColor(150, 150, 150));
    EXPECT_EQ(ramp.pixelColor(99, 25), QColor(199, 199, 199));
    // The preview label shows the same pixmap.
    EXPECT_EQ(image_of(rgb->rampPixmap), rgb->rampPreview->pixmap().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST(RemapPanels, HuePreviewRunsFromTheDialHueDown)
{
    auto hsv = built<QtHSVRemapWidget>("hsv_remap_tab");
    // Moving the dial sets mode 2 and hue 120. The preview then runs from 120° at the left down to
    // 1.2° at column 99, with hue = 120 × (1 − x/100).
    hsv->dial->setValue(120);
    QImage hue = image_of(hsv->huePixmap);
    EXPECT_EQ(hue.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_TRUE(near(hue.pixelColor(99, 49), toolkit_hue(1.2), 1));   // nearly red
    // Column 50 gives 120 × 0.5 = 60°.
    EXPECT_TRUE(near(hue.pixelColor(50, 25), toolkit_hue(60), 1));
    EXPECT_EQ(hsv->hue, 120.0f);
    EXPECT_EQ(hsv->mode, 2);

    // 360 lies outside the conversion: the first column keeps the black
    // the colour started with.
    hsv->dial->setValue(360);
    hue = image_of(hsv->huePixmap);
    for (int y : {0, 25, 49})
        EXPECT_EQ(hue.pixelColor(0, y), QColor(Qt::black)) << y;
    // At 360° the same rule gives 356.4° for column 1 and 3.6° for column 99.
    EXPECT_TRUE(near(hue.pixelColor(1, 0), toolkit_hue(356.4), 1));
    EXPECT_TRUE(near(hue.pixelColor(99, 0), toolkit_hue(3.6), 1));
    EXPECT_EQ(image_of(hsv->huePixmap), hsv->huePreview->pixmap().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST(RemapPanels, Payloads)
{
    auto hsv = built<QtHSVRemapWidget>("hsv_remap_tab");
    auto rgb = built<QtRGBRemapWidget>("rgb_remap_tab");
    QSignalSpy hsvSpy(hsv.get(), &QtHSVRemapWidget::hsv_remap_signal);
    QSignalSpy rgbSpy(rgb.get(), &QtRGBRemapWidget::rgb_remap_signal);
    QColor answer;   // what the colour chooser returns next; invalid: cancelled
    EditorChoosers c;
    // The chooser is expected to start from black and to open over the RGB panel.
    c.colour = [&](const QColor& initial, QWidget* parent, const QString& name) {
        EXPECT_EQ(initial, QColor(Qt::black));
        EXPECT_EQ(parent, rgb.get());
        EXPECT_EQ(name, "Choose a colour");
        return answer;
    };
    ScopedEditorChoosers scope(c);
    QPushButton* button = rgb->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "RGB");

    struct Step {
        const char* name;
        std::function<void()> act;   // then Apply
        Payload want;
    };
    // HSV payloads keep the colour at (0, 0, 0). The mode becomes 2 once the dial moves.
    const Step hsvSteps[] = {
        {"untouched", [] {}, {0, Vector(0, 0, 0), 0, 0, 255}},
        {"dial at 120", [&] { hsv->dial->setValue(120); }, {2, Vector(0, 0, 0), 120, 0, 255}},
        {"window 30..220", [&] { hsv->minSlider->setValue(30); hsv->maxSlider->setValue(220); },
         {2, Vector(0, 0, 0), 120, 30, 220}},
    };
    for (const Step& s : hsvSteps) {
        SCOPED_TRACE(s.name);
        s.act();
        hsv->apply();
        ASSERT_EQ(hsvSpy.count(), 1);
        expect_payload(hsvSpy.takeFirst(), s.want);
    }

    // A cancelled chooser keeps the previous colour and mode. Blue sets mode 1 and is sent in
    // 0..255.
    const Step rgbSteps[] = {
        {"untouched", [] {}, {0, Vector(0, 0, 0), 0, 0, 255}},
        {"cancelled first", [&] { answer = QColor(); button->click(); }, {0, Vector(0, 0, 0), 0, 0, 255}},
        {"pure blue", [&] { answer = QColor(0, 0, 255); button->click(); }, {1, Vector(0, 0, 255), 0, 0, 255}},
        {"cancelled keeps blue", [&] { answer = QColor(); button->click(); }, {1, Vector(0, 0, 255), 0, 0, 255}},
        {"window 100..200", [&] { rgb->minSlider->setValue(100); rgb->maxSlider->setValue(200); },
         {1, Vector(0, 0, 255), 0, 100, 200}},
    };
    for (const Step& s : rgbSteps) {
        SCOPED_TRACE(s.name);
        s.act();
        rgb->apply();
        ASSERT_EQ(rgbSpy.count(), 1);
        expect_payload(rgbSpy.takeFirst(), s.want);
    }
    // The colour swatch shows the last accepted colour.
    EXPECT_EQ(image_of(rgb->colourPixmap).pixelColor(10, 10), QColor(0, 0, 255));
}

TEST(RemapPanels, MiscSendsTheChosenOperation)
{
    auto misc = built<QtMiscWidget>("misc_tab");
    ASSERT_EQ(misc->combo->objectName(), "misc_combobox");
    ASSERT_EQ(misc->combo->count(), 3);
    EXPECT_EQ(misc->combo->itemText(0), "RGB Invert");
    EXPECT_EQ(misc->combo->itemText(1), "HSV Invert");
    EXPECT_EQ(misc->combo->itemText(2), "Convert to Intensity");
    QSignalSpy rgbInvert(misc.get(), &QtMiscWidget::rgb_invert_signal);
    QSignalSpy hsvInvert(misc.get(), &QtMiscWidget::hsv_invert_signal);
    QSignalSpy intensity(misc.get(), &QtMiscWidget::i_convert_signal);
    // Emission counts in the order RGB invert, HSV invert, intensity.
    auto counts = [&] { return std::vector<int>{int(rgbInvert.count()), int(hsvInvert.count()), int(intensity.count())}; };

    misc->apply();   // untouched: RGB invert
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 0}));
    const struct { int index; std::vector<int> after; } rows[] = {
        {1, {1, 1, 0}}, {2, {1, 1, 1}}, {0, {2, 1, 1}}};
    for (const auto& r : rows) {
        // Each activation sets the operation, and apply emits only that operation's signal.
        emit misc->combo->activated(r.index);
        EXPECT_EQ(misc->operation, r.index);
        misc->apply();
        EXPECT_EQ(counts(), r.after) << "index " << r.index;
    }
    misc->misc_combobox_event(2);
    misc->combo->setCurrentIndex(2);
    // Reset returns the operation and the combo box to index 0.
    misc->reset();
    EXPECT_EQ(misc->operation, 0);
    EXPECT_EQ(misc->combo->currentIndex(), 0);
}

TEST(RemapPanels, ResetKeepsTheMode)
{
    // A dial that moves to 1 on reset counts as a chosen hue.
    auto hsv = built<QtHSVRemapWidget>("hsv_remap_tab");
    hsv->dial->setValue(200);
    hsv->minSlider->setValue(40);
    hsv->maxSlider->setValue(90);
    hsv->reset();
    // The dial moves to 1 on reset, so its slot sets hue 1 and mode 2.
    EXPECT_EQ(hsv->hue, 1.0f);
    EXPECT_EQ(hsv->mode, 2);
    EXPECT_EQ(hsv->dial->value(), 1);
    EXPECT_EQ(hsv->minThreshold, 0);
    EXPECT_EQ(hsv->maxThreshold, 255);
    EXPECT_EQ(hsv->minSlider->value(), 0);
    EXPECT_EQ(hsv->maxSlider->value(), 255);
    EXPECT_EQ(hsv->minLabel->text(), "Min. Threshold:\t0");
    EXPECT_EQ(hsv->maxLabel->text(), "Max Threshold:\t255");   // the moving slider rewrote it
    EXPECT_EQ(image_of(hsv->huePixmap).pixelColor(0, 0), QColor(Qt::black));
    // The ramp is back to the full window: column 99 is 99 × 2.55 = 252.45, shown as 252.
    EXPECT_EQ(image_of(hsv->rampPixmap).pixelColor(99, 0), QColor(252, 252, 252));

    // A dial already at 1 does not move: hue 0 and mode 0 stay.
    auto fresh = built<QtHSVRemapWidget>("hsv_remap_tab");
    fresh->reset();
    EXPECT_EQ(fresh->hue, 0.0f);
    EXPECT_EQ(fresh->mode, 0);
    // No slider moved here, so the max label keeps its built text.
    EXPECT_EQ(fresh->maxLabel->text(), "Max. Threshold:\t255");

    auto rgb = built<QtRGBRemapWidget>("rgb_remap_tab");
    EditorChoosers c;
    c.colour = [](const QColor&, QWidget*, const QString&) { return QColor(255, 0, 0); };
    ScopedEditorChoosers scope(c);
    // Picking red sets mode 1. Reset then blackens the colour but keeps the mode.
    rgb->rgb_button_event();
    rgb->reset();
    EXPECT_EQ(rgb->mode, 1);
    EXPECT_EQ(rgb->colour, Vector(0, 0, 0));
    EXPECT_EQ(image_of(rgb->colourPixmap).pixelColor(0, 0), QColor(Qt::black));
}
