// The domain editor without the main window: the dialog's pages and
// buttons, the flood-fill panel against a stand-in for the view's fill
// slots, and the domain list panel (names, boxes, combining, files,
// deleting) with every modal box answered through the chooser hooks.
#include <functional>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DomainPanelChecks.h"
#include "FileBytes.h"
#include "QtDomainEditorDialogue.h"
#include "QtDomainWidget.h"
#include "QtFloodFillWidget.h"
#include "VolDomain.h"

namespace {

// One fill request as the view receives it.
struct Request {
    // signal is the short name recorded by the connection that caught the request, and numbers are
    // that signal's numeric arguments widened to double.
    QString signal;
    std::vector<double> numbers;
    QString name;
    Vector colour;
};

// The view's side of the fills: records every request, takes the colour
// over, and answers a preview with a new domain (or null when told).
struct FakeFillView : QObject {
    // The panel pointer is kept so answer() can call the panel's preview slot.
    QtFloodFillWidget* panel;
    std::vector<Request> requests;
    // When set, the next preview is answered with null instead of a domain.
    bool answer_null = false;
    // Counts the previews answered. The count also becomes the single voxel of the answered
    // domain, so the first preview yields {1} and the second {2}.
    int previews_answered = 0;

    explicit FakeFillView(QtFloodFillWidget* p) : panel(p)
    {
        // The signal hands over a heap Vector. Wrapping it in unique_ptr copies its value into the
        // request and then deletes it when the lambda ends. Preview signals are answered at once,
        // so preview_domain is already set when panel->preview() returns.
        auto take = [this](const char* signal, std::vector<double> numbers, const char* name, Vector* colour,
                           bool preview) {
            const std::unique_ptr<Vector> owned(colour);
            requests.push_back({signal, std::move(numbers), QString::fromLatin1(name), *owned});
            if (preview)
                answer();
        };
        using W = QtFloodFillWidget;
        // The labeller signals carry no arguments and get no answer, so a labeller preview leaves
        // the panel with no arrived domain.
        connect(p, &W::ffill_labeler_signal, this, [this] { requests.push_back({"labeler", {}, {}, {}}); });
        connect(p, &W::ffill_labeler_preview_signal, this,
                [this] { requests.push_back({"labeler_preview", {}, {}, {}}); });
        connect(p, &W::ffill_depth_signal, this,
                [=](int d, const char* n, Vector* c) { take("depth", {double(d)}, n, c, false); });
        connect(p, &W::ffill_depth_preview_signal, this,
                [=](int d, const char* n, Vector* c) { take("depth_preview", {double(d)}, n, c, true); });
        connect(p, &W::ffill_seed_signal, this,
                [=](int b, const char* n, Vector* c) { take("seed", {double(b)}, n, c, false); });
        connect(p, &W::ffill_seed_preview_signal, this,
                [=](int b, const char* n, Vector* c) { take("seed_preview", {double(b)}, n, c, true); });
        connect(p, &W::ffill_region_signal, this, [=](int h, float t, const char* n, Vector* c) {
            take("region", {double(h), double(t)}, n, c, false);
        });
        connect(p, &W::ffill_region_preview_signal, this, [=](int h, float t, const char* n, Vector* c) {
            take("region_preview", {double(h), double(t)}, n, c, true);
        });
        connect(p, &W::ffill_gainSeeded_signal, this, [=](int u, int l, double g, const char* n, Vector* c) {
            take("gainSeeded", {double(u), double(l), g}, n, c, false);
        });
        connect(p, &W::ffill_gainSeeded_preview_signal, this,
                [=](int u, int l, double g, const char* n, Vector* c) {
                    take("gainSeeded_preview", {double(u), double(l), g}, n, c, true);
                });
        connect(p, &W::ffill_gain_signal, this, [=](int u, int l, double g, const char* n, Vector* c) {
            take("gain", {double(u), double(l), g}, n, c, false);
        });
        connect(p, &W::ffill_gain_preview_signal, this, [=](int u, int l, double g, const char* n, Vector* c) {
            take("gain_preview", {double(u), double(l), g}, n, c, true);
        });
    }

    void answer()
    {
        ++previews_answered;
        // Calls the panel's slot directly, as the view would, with a red domain named "default",
        // or with null when answer_null is set.
        panel->preview_domain_done_slot(
            answer_null ? nullptr
                        : new VolDomain(std::vector<int32_t>{previews_answered}, "default", Vector(255, 0, 0, 255)));
    }

    std::vector<QString> signals_seen() const
    {
        std::vector<QString> v;
        for (const Request& r : requests)
            v.push_back(r.signal);
        return v;
    }
};

// Takes over what the flood-fill panel hands to the domain list.
struct HandedOver : QObject {
    // Owns every domain sent through add_domain_with_popup_signal, so a domain handed over by
    // Apply is freed when the fixture ends.
    std::vector<std::unique_ptr<VolDomain>> domains;
    explicit HandedOver(QtFloodFillWidget* p)
    {
        connect(p, &QtFloodFillWidget::add_domain_with_popup_signal, this,
                [this](VolDomain* d) { domains.emplace_back(d); });
    }
};

// The fake view and the receiver of handed-over domains connect to the panel in their
// constructors, before any test action, so no fill request or hand-over is missed.
class FloodFillPanel : public ::testing::Test {
protected:
    QtDomainEditorDialogue dialog{nullptr, "QtDomainEditor"};
    QtFloodFillWidget* panel = dialog.floodfill_tab;
    FakeFillView view{panel};
    HandedOver list{panel};

    // activated is only emitted for a user's choice, not for setCurrentIndex, so it is emitted
    // here to run the panel's mode slot.
    void choose_mode(int m) { emit panel->modeList->activated(m); }
    // Both helpers look up a child by object name and return null if none matches.
    QSlider* slider(const char* name) { return panel->findChild<QSlider*>(name); }
    QLabel* label(const char* name) { return panel->findChild<QLabel*>(name); }
};

} // namespace

TEST_F(FloodFillPanel, DialogPagesButtonsAndRouting)
{
    EXPECT_EQ(dialog.objectName(), "QtDomainEditor");
    EXPECT_FALSE(dialog.isModal());
    ASSERT_EQ(dialog.tabWidget()->count(), 2);
    EXPECT_EQ(dialog.tabWidget()->tabText(0), "Create Domain");
    EXPECT_EQ(dialog.tabWidget()->widget(0), panel);
    EXPECT_EQ(dialog.tabWidget()->tabText(1), "Domain List");
    EXPECT_EQ(dialog.tabWidget()->widget(1), dialog.domaintab);
    EXPECT_EQ(panel->objectName(), "floodfill_tab");
    EXPECT_EQ(dialog.domaintab->objectName(), "domaintab");
    EXPECT_EQ(dialog.applyButton()->text(), "Apply");
    EXPECT_EQ(dialog.defaultButton()->text(), "Preview");
    EXPECT_EQ(dialog.helpButton()->text(), "Reset");
    EXPECT_EQ(dialog.cancelButton()->text(), "Close");

    // On the flood-fill page Apply and Preview reach the panel (mode 0).
    dialog.showPage(panel);
    // On this page, in mode 0, Apply sends the labeller fill and the Preview button sends the
    // labeller preview.
    dialog.applyButton()->click();
    dialog.defaultButton()->click();
    EXPECT_EQ(view.signals_seen(), (std::vector<QString>{"labeler", "labeler_preview"}));

    // On the domain list page Apply runs the list's operation (the
    // operations list returns to its first item) and Preview does nothing.
    dialog.showPage(dialog.domaintab);
    // Index 5 is "Not". With nothing ticked, Apply shows nothing and moves the list back to index
    // 0, and Preview adds no fill request. The second Apply then runs index 0, "Display Domains
    // and Tissue", which sends the display signal.
    int shown = 0;
    QObject::connect(dialog.domaintab, &QtDomainWidget::display_domains_and_tissue_signal, &view,
                     [&](ListDomain*, int) { ++shown; });
    dialog.domaintab->operationsList->setCurrentIndex(5);
    dialog.applyButton()->click();
    dialog.defaultButton()->click();
    EXPECT_EQ(view.requests.size(), 2u);
    EXPECT_EQ(shown, 0);
    dialog.applyButton()->click();   // back at the first item: shown
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialog.domaintab->operationsList->currentIndex(), 0);

    // Reset is sent from either page and leaves the panel alone.
    QSignalSpy reset(&dialog, &QtDomainEditorDialogue::reset_signal);
    // Reset is pressed once on the list page and once on the flood-fill page; dirty stays as it
    // was at construction.
    dialog.helpButton()->click();
    dialog.showPage(panel);
    dialog.helpButton()->click();
    EXPECT_EQ(reset.size(), 2);
    EXPECT_TRUE(panel->dirty);

    dialog.show();
    dialog.cancelButton()->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FloodFillPanel, ControlsAtStartAndTheGroupOfEachMode)
{
    EXPECT_EQ(panel->layout->objectName(), "filter_blayout");
    EXPECT_EQ(panel->modeList->objectName(), "ffill_combobox");
    EXPECT_EQ(panel->channelList->objectName(), "channel_combobox");
    // Mode and channel names are read in combo order, so the index of each name is the value a
    // mode or channel choice passes.
    QStringList modes, channels;
    for (int i = 0; i < panel->modeList->count(); ++i)
        modes << panel->modeList->itemText(i);
    for (int i = 0; i < panel->channelList->count(); ++i)
        channels << panel->channelList->itemText(i);
    EXPECT_EQ(modes, (QStringList{"Labeller", "Depth Based", "Seed Based", "Region Based",
                                  "Gain Information (seeded)", "Gain Information (non seeded)"}));
    EXPECT_EQ(channels, (QStringList{"Luminance (RGB)", "Intensity (RGBA)", "Red", "Green", "Blue", "Alpha"}));
    EXPECT_EQ(panel->modeList->currentIndex(), 0);
    EXPECT_EQ(panel->channelList->currentIndex(), 0);
    EXPECT_EQ(panel->name, "default");
    EXPECT_EQ(panel->colour, QColor(Qt::red));
    EXPECT_TRUE(panel->dirty);
    EXPECT_EQ(panel->preview_domain, nullptr);

    // text is each label at construction. The region STD label shows the slider value divided by
    // 100, so 150 reads "1.5".
    struct Slider {
        const char *slider, *label, *text;
        int min, max, value, ticks;
    } sliders[] = {
        {"ffilldepth_slider", "ffilldepth_lb", "Depth Size:\t0", 0, 500, 0, 25},
        {"ffillseedband_slider", "ffillseedband_lb", "Band Size:\t0", 0, 255, 0, 5},
        {"regionhistory_slider", "regionhistory_lb", "Region History Size:\t10", 0, 500, 10, 50},
        {"regionstd_slider", "regionstd_lb", "Region STD Tolerance:\t1.5", 0, 300, 150, 50},
        {"upperBound_slider", "upperBound_lb", "Upper Bound:\t200", 0, 255, 200, 10},
        {"lowerBound_slider", "lowerBound_lb", "Lower Bound:   150", 0, 255, 150, 10},
        {"gain_slider", "gain_lb", "Gain Threshold:   0", -100, 100, 0, 10},
    };
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.slider);
        QSlider* sl = slider(s.slider);
        ASSERT_NE(sl, nullptr);
        ASSERT_NE(label(s.label), nullptr);
        EXPECT_EQ(label(s.label)->text(), s.text);
        EXPECT_EQ(sl->orientation(), Qt::Horizontal);
        EXPECT_EQ(sl->minimum(), s.min);
        EXPECT_EQ(sl->maximum(), s.max);
        EXPECT_EQ(sl->value(), s.value);
        EXPECT_EQ(sl->pageStep(), 1);
        EXPECT_EQ(sl->tickInterval(), s.ticks);
        EXPECT_EQ(sl->tickPosition(), QSlider::TicksBelow);
    }

    // isVisible() is true only for a shown window, so the dialog is shown before the groups are
    // checked.
    dialog.show();
    // Modes 4 and 5 share the gain group. Mode 0 runs last, proving that the labeller hides every
    // group again.
    struct Shown {
        int mode;
        bool depth, band, region, gain;
    } shown[] = {{1, true, false, false, false}, {2, false, true, false, false}, {3, false, false, true, false},
                 {4, false, false, false, true}, {5, false, false, false, true}, {0, false, false, false, false}};
    EXPECT_FALSE(panel->depthGroup->isVisible() || panel->bandGroup->isVisible() || panel->regionGroup->isVisible()
                 || panel->gainGroup->isVisible());
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.mode);
        // Clearing dirty first proves that choosing the mode alone sets it again.
        panel->dirty = false;
        choose_mode(s.mode);
        EXPECT_EQ(panel->mode, s.mode);
        EXPECT_TRUE(panel->dirty);
        EXPECT_EQ(panel->depthGroup->isVisible(), s.depth);
        EXPECT_EQ(panel->bandGroup->isVisible(), s.band);
        EXPECT_EQ(panel->regionGroup->isVisible(), s.region);
        EXPECT_EQ(panel->gainGroup->isVisible(), s.gain);
    }
    dialog.hide();
}

TEST_F(FloodFillPanel, SlidersSetTheirParameterLabelAndDirty)
{
    // The region STD slider divides by 100 into a float, so 7 gives float(0.07) rather than the
    // double 0.07. The gain slider divides by 100 into a double, so -100 gives -1.
    struct Case {
        const char *slider, *label;
        int value;
        const char* text;
        std::function<double()> parameter;
        double expected;
    } cases[] = {
        {"ffilldepth_slider", "ffilldepth_lb", 37, "Depth Size:\t37", [&] { return double(panel->depth); }, 37},
        {"ffillseedband_slider", "ffillseedband_lb", 12, "Band Size:\t12", [&] { return double(panel->band); }, 12},
        {"regionhistory_slider", "regionhistory_lb", 120, "Region History Size:\t120",
         [&] { return double(panel->history_size); }, 120},
        {"regionstd_slider", "regionstd_lb", 0, "Region STD Tolerance:\t0",
         [&] { return double(panel->std_tolerance); }, 0},
        {"regionstd_slider", "regionstd_lb", 300, "Region STD Tolerance:\t3",
         [&] { return double(panel->std_tolerance); }, 3},
        {"regionstd_slider", "regionstd_lb", 7, "Region STD Tolerance:\t0.07",
         [&] { return double(panel->std_tolerance); }, double(float(0.07))},
        {"regionstd_slider", "regionstd_lb", 150, "Region STD Tolerance:\t1.5",
         [&] { return double(panel->std_tolerance); }, 1.5},
        {"upperBound_slider", "upperBound_lb", 250, "Upper Bound:\t250", [&] { return double(panel->upper); }, 250},
        {"lowerBound_slider", "lowerBound_lb", 140, "Lowerer Bound:\t140", [&] { return double(panel->lower); }, 140},
        {"gain_slider", "gain_lb", -100, "Gain Threshold:\t -1", [&] { return panel->gain; }, -1},
        {"gain_slider", "gain_lb", 100, "Gain Threshold:\t 1", [&] { return panel->gain; }, 1},
        {"gain_slider", "gain_lb", 7, "Gain Threshold:\t 0.07", [&] { return panel->gain; }, 0.07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + " " + std::to_string(c.value));
        panel->dirty = false;
        slider(c.slider)->setValue(c.value);
        EXPECT_EQ(label(c.label)->text(), c.text);
        EXPECT_DOUBLE_EQ(c.parameter(), c.expected);
        EXPECT_TRUE(panel->dirty);
    }
    // The seed and the fill size: only the seed marks the panel dirty.
    panel->dirty = false;
    // A fill-size report leaves dirty alone while a new seed sets it; neither sends a fill.
    panel->ffillinfo_slot(40);
    EXPECT_FALSE(panel->dirty);
    panel->seedpoint_slot(1, 2, 3, 4, 5, 6, 0);
    EXPECT_TRUE(panel->dirty);
    EXPECT_TRUE(view.requests.empty());
}

TEST_F(FloodFillPanel, ApplyAndPreviewSendEachModesFill)
{
    // These values give depth 9, band 4, history 20, STD 250/100 = 2.5, upper 210, lower 100 and
    // gain -30/100 = -0.3, which the table below expects.
    slider("ffilldepth_slider")->setValue(9);
    slider("ffillseedband_slider")->setValue(4);
    slider("regionhistory_slider")->setValue(20);
    slider("regionstd_slider")->setValue(250);
    slider("upperBound_slider")->setValue(210);
    slider("lowerBound_slider")->setValue(100);
    slider("gain_slider")->setValue(-30);
    struct Case {
        int mode;
        const char *apply, *preview;
        std::vector<double> numbers;
    } cases[] = {
        {1, "depth", "depth_preview", {9}},
        {2, "seed", "seed_preview", {4}},
        {3, "region", "region_preview", {20, 2.5}},
        {4, "gainSeeded", "gainSeeded_preview", {210, 100, -0.3}},
        {5, "gain", "gain_preview", {210, 100, -0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        view.requests.clear();
        choose_mode(c.mode);
        // Even with the name changed, every request carries "default", and after the fills the
        // panel's name is "default" again.
        panel->name = "changed";
        panel->apply();
        panel->apply();   // still dirty: a second fill
        ASSERT_EQ(view.signals_seen(), (std::vector<QString>{c.apply, c.apply}));
        // This preview is answered at once, so it is the third request.
        panel->preview();
        ASSERT_EQ(view.requests.size(), 3u);
        EXPECT_EQ(view.requests[2].signal, c.preview);
        for (const Request& r : view.requests) {
            EXPECT_EQ(r.name, "default");
            // Each fill carries opaque red (255, 0, 0, 255).
            EXPECT_EQ(r.colour.x, 255);
            EXPECT_EQ(r.colour.y, 0);
            EXPECT_EQ(r.colour.z, 0);
            EXPECT_EQ(r.colour.w, 255);
            ASSERT_EQ(r.numbers.size(), c.numbers.size());
            for (size_t i = 0; i < c.numbers.size(); ++i)
                EXPECT_NEAR(r.numbers[i], c.numbers[i], 1e-6);
        }
        EXPECT_EQ(panel->name, "default");
    }
    // Apply sent fills without a preview that arrived and stayed unchanged, so nothing reached the
    // domain list.
    EXPECT_TRUE(list.domains.empty());
}

TEST_F(FloodFillPanel, PreviewThenApplyHandsTheDomainOverWithoutFilling)
{
    choose_mode(1);
    // An answered preview clears dirty.
    panel->preview();
    EXPECT_FALSE(panel->dirty);
    VolDomain* previewed = panel->preview_domain;
    ASSERT_NE(previewed, nullptr);
    // A second preview replaces the first, which is destroyed (the
    // sanitizer sees a leak or a double free otherwise).
    panel->preview();
    ASSERT_NE(panel->preview_domain, nullptr);
    EXPECT_EQ(panel->preview_domain->voxels, std::vector<int32_t>{2});

    // A preview arrived and nothing changed since, so Apply sends no fill. Instead it hands the
    // held domain to the list, sets handed_over and clears preview_domain.
    panel->apply();
    EXPECT_EQ(view.signals_seen(), (std::vector<QString>{"depth_preview", "depth_preview"}));
    ASSERT_EQ(list.domains.size(), 1u);
    EXPECT_EQ(list.domains[0]->voxels, std::vector<int32_t>{2});
    EXPECT_TRUE(panel->handed_over);
    EXPECT_EQ(panel->preview_domain, nullptr);
    panel->apply();   // nothing more
    EXPECT_EQ(view.requests.size(), 2u);
    EXPECT_EQ(list.domains.size(), 1u);

    // A new preview after the hand-over leaves the handed domain alone.
    panel->preview();
    // The new preview clears handed_over. The domain already in the list is owned there and keeps
    // its voxels.
    EXPECT_FALSE(panel->handed_over);
    EXPECT_EQ(list.domains[0]->voxels, std::vector<int32_t>{2});
}

TEST_F(FloodFillPanel, OnlyAnArrivedPreviewMakesApplyHandItOver)
{
    // Mode 2 is seed based, so apply_sends is "seed" for every row whose action keeps that mode.
    choose_mode(2);
    panel->preview();
    ASSERT_NE(panel->preview_domain, nullptr);

    // Each action must set dirty, so the following Apply sends a fill in the current mode instead
    // of handing the held domain over.
    struct Case {
        const char* what;
        std::function<void()> between;   // after a preview, before Apply
        const char* apply_sends;
    } cases[] = {
        {"a changed slider", [&] { slider("ffillseedband_slider")->setValue(30); }, "seed"},
        {"a new seed", [&] { panel->seedpoint_slot(3, 3, 3, 0, 0, 0, 0); }, "seed"},
        {"another channel", [&] { emit panel->channelList->activated(2); }, "seed"},
        {"a volume load", [&] { panel->volume_loading_slot(); }, "seed"},
        // The labeller's preview brings no domain: the earlier preview,
        // made in another mode, is not handed over by the next Apply.
        {"a labeller preview", [&] { choose_mode(0); panel->preview(); }, "labeler"},
        // A preview that the view could not make (no volume) brings null
        // and leaves a change pending.
        {"a null preview after a change", [&] {
             choose_mode(1);
             view.answer_null = true;
             // The panel prints this exact text, with no newline, when a null preview arrives;
             // capturing stdout lets the test compare it.
             testing::internal::CaptureStdout();
             panel->preview();
             EXPECT_EQ(testing::internal::GetCapturedStdout(), "previewed domain is null");
             view.answer_null = false;
         }, "depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row begins from a fresh seed preview, so a domain is held and dirty is false before
        // the action.
        choose_mode(2);
        panel->preview();
        ASSERT_FALSE(panel->dirty);
        // This clear drops the row's own seed preview request.
        view.requests.clear();
        c.between();
        EXPECT_TRUE(panel->dirty);
        // This clear drops whatever the action sent (the labeller preview or the null depth
        // preview), so only Apply's request is compared.
        view.requests.clear();
        panel->apply();
        EXPECT_EQ(view.signals_seen(), std::vector<QString>{c.apply_sends});
        // No row hands anything over, so the receiver stays empty throughout.
        EXPECT_TRUE(list.domains.empty());
    }
    // A load also drops the held domain.
    panel->volume_loading_slot();
    // The held preview domain is released on a volume load, leaving preview_domain null.
    EXPECT_EQ(panel->preview_domain, nullptr);
}

TEST_F(FloodFillPanel, ChannelChoiceAndColourDialog)
{
    // The chosen index is both stored in channel and sent unchanged.
    QSignalSpy channel(panel, &QtFloodFillWidget::channel_choice_signal);
    emit panel->channelList->activated(3);
    ASSERT_EQ(channel.size(), 1);
    EXPECT_EQ(channel[0][0].toInt(), 3);
    EXPECT_EQ(panel->channel, 3);

    // The script answers the colour dialog: with no colour_answer set it counts as cancelled, and
    // colour_asked records the colour the dialog opened with.
    DomainScript script;
    panel->details_col();   // cancelled
    EXPECT_EQ(script.colour_asked, QColor(Qt::red));
    EXPECT_EQ(panel->colour, QColor(Qt::red));
    script.colour_answer = QColor(0, 0, 255);
    panel->details_col();
    EXPECT_EQ(panel->colour, QColor(0, 0, 255));
    // The fills stay red whatever the colour.
    choose_mode(1);
    // The fill requests carry red no matter which colour was picked in the dialog.
    panel->apply();
    ASSERT_EQ(view.requests.size(), 1u);
    EXPECT_EQ(view.requests[0].colour.x, 255);
    EXPECT_EQ(view.requests[0].colour.z, 0);
}

// ---- The domain list ----

namespace {

// Returns a new heap domain; the slot that receives it takes ownership. The default colour is
// opaque red.
VolDomain* domain(const char* name, std::vector<int32_t> voxels, Vector colour = Vector(255, 0, 0, 255))
{
    return new VolDomain(std::move(voxels), name, colour);
}

// The view's side of the domain files: a load or import that reads sends
// the "file's" domains back one by one, a load emptying the panel first; a
// file that does not read sends nothing. A save records the list.
struct FakeDomainView : QObject {
    // The panel pointer is used to read its list size at load time and to add the file's domains
    // back.
    QtDomainWidget* panel;
    // The fake file's contents as (name, voxels) pairs, sent back in this order.
    std::vector<std::pair<std::string, std::vector<int32_t>>> file;
    bool file_reads = true;
    std::vector<QString> loads, imports, saves;
    // 99 until a load signal records the real size.
    size_t domains_at_load = 99;
    // Records the list pointer the save signal carries, not a copy of it.
    ListDomain* saved_list = nullptr;

    explicit FakeDomainView(QtDomainWidget* p) : panel(p)
    {
        // The sender must pass its own panel. The list size is recorded before anything is
        // cleared, which shows the panel emits the load before emptying itself.
        connect(p, &QtDomainWidget::load_domains_signal, this, [this](QString f, QtDomainWidget* from) {
            EXPECT_EQ(from, panel);
            loads.push_back(f);
            domains_at_load = panel->domains->size();
            if (file_reads) {
                from->clear_domains();
                send();
            }
        });
        // An import does not clear the list first, so the file's domains follow the existing ones
        // and clashing names get suffixes.
        connect(p, &QtDomainWidget::add_domains_from_file_signal, this, [this](QString f, QtDomainWidget*) {
            imports.push_back(f);
            if (file_reads)
                send();
        });
        connect(p, &QtDomainWidget::save_domains_signal, this, [this](QString f, ListDomain* l) {
            saves.push_back(f);
            saved_list = l;
        });
    }
    // Each domain is sent in blue (0, 0, 255, 200) through add_domain_slot, which gives it a
    // unique name and takes ownership.
    void send()
    {
        for (const auto& [name, voxels] : file)
            panel->add_domain_slot(new VolDomain(voxels, name, Vector(0, 0, 255, 200)));
    }
};

class DomainListPanel : public ::testing::Test {
protected:
    QtDomainEditorDialogue dialog{nullptr, "QtDomainEditor"};
    QtDomainWidget* panel = dialog.domaintab;
    FakeDomainView view{panel};

    // An unknown name maps to -1, which becomes the largest size_t. at() then throws, failing the
    // test instead of reading outside the list.
    const VolDomain& named(const QString& name)
    {
        return *panel->domains->domains.at(size_t(panel->name_map.value(name, -1)));
    }
    // The operation is picked by its text and run through Apply, as the dialog's Apply button
    // would.
    void operation(const QString& text)
    {
        panel->operationsList->setCurrentText(text);
        panel->apply();
    }
};

} // namespace

TEST_F(DomainListPanel, ControlsAtStartAndTheTissueSlider)
{
    EXPECT_EQ(panel->layout()->objectName(), "vboxlayout");
    EXPECT_EQ(panel->listView->objectName(), "ListView");
    EXPECT_EQ(panel->listView->headerItem()->text(0), "Domains");
    EXPECT_EQ(panel->listView->columnCount(), 1);
    EXPECT_EQ(panel->listView->topLevelItemCount(), 0);
    EXPECT_EQ(panel->operationsList->objectName(), "edComboBox");
    QStringList ops;
    for (int i = 0; i < panel->operationsList->count(); ++i)
        ops << panel->operationsList->itemText(i);
    EXPECT_EQ(ops, (QStringList{"Display Domains and Tissue", "Display Domains", "And", "Or", "Xor", "Not"}));
    EXPECT_EQ(panel->operationsList->currentIndex(), 0);
    QStringList buttons;
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        buttons << b->text();
    for (const char* b : {"Load", "Save", "Import", "Select All", "Unselect All", "Group", "UnGroup", "Copy", "Delete"})
        EXPECT_TRUE(buttons.contains(b)) << b;
    EXPECT_EQ(panel->tissueLabel->objectName(), "tissueTransparancy_lb");
    EXPECT_EQ(panel->tissueLabel->text(), "Tissue Transparancy :   50%");
    EXPECT_EQ(panel->tissueSlider->objectName(), "tissueTransparancy_slider");
    EXPECT_EQ(panel->tissueSlider->minimum(), 0);
    EXPECT_EQ(panel->tissueSlider->maximum(), 100);
    EXPECT_EQ(panel->tissueSlider->value(), 50);
    EXPECT_EQ(panel->tissueSlider->pageStep(), 5);
    EXPECT_EQ(panel->tissueSlider->tickInterval(), 25);
    EXPECT_FALSE(panel->popup_colour.isValid());
    // The panel's own list owns its domains, unlike the selections it sends for display.
    EXPECT_TRUE(panel->domains->owns_domains());

    // The label follows the slider straight away, and Apply at index 0 sends the current
    // percentage, here 30.
    panel->tissueSlider->setValue(30);
    EXPECT_EQ(panel->tissueLabel->text(), "Tissue Transparancy :   30%");
    std::vector<int> sent;
    QObject::connect(panel, &QtDomainWidget::display_domains_and_tissue_signal, &view,
                     [&](ListDomain*, int percent) { sent.push_back(percent); });
    panel->apply();
    EXPECT_EQ(sent, std::vector<int>{30});
}

TEST_F(DomainListPanel, RepeatedNamesAreMadeUnique)
{
    // For example, "x" becomes "x[3]" because both "x" and "x[2]" are taken. "other" is free and
    // comes back unchanged, and an empty name is treated as "default".
    struct Case {
        const char* asked;
        const char* answer;
    } cases[] = {{"", "default[4]"}, {"default", "default[4]"}, {"other", "other"}, {"x", "x[3]"}};
    for (const char* n : {"default", "default", "default", "x", "x[2]"})
        panel->add_domain_slot(domain(n, {1}));
    // "default", "default[2]" and "default[3]" are taken, so this fourth "default" becomes
    // "default[4]". The earlier "x[2]" was free and kept its name.
    panel->add_domain_slot(domain("default", {1}));
    EXPECT_EQ(item_texts(*panel), (std::vector<QString>{"default", "default[2]", "default[3]", "x", "x[2]",
                                                        "default[4]"}));
    EXPECT_EQ(panel->domains->domains[2]->name, "default[3]");
    EXPECT_TRUE(domain_list_consistent(*panel));
    panel->name_map.remove("default[4]");   // as if that name were free
    for (const Case& c : cases)
        EXPECT_EQ(panel->unique_name(c.asked), c.answer) << c.asked;
    // A null name gets the same answer as an empty one.
    EXPECT_EQ(panel->unique_name(QString()), "default[4]");
    panel->add_domain_slot(nullptr);   // ignored
}

TEST_F(DomainListPanel, PropertiesBoxRenamesRecoloursOrChangesNothing)
{
    // Two domains with distinct colours let each row check that only heart's colour changes and
    // liver's voxels stay put.
    panel->add_domain_slot(domain("liver", {1, 2}, Vector(10, 20, 30, 40)));
    panel->add_domain_slot(domain("heart", {3}, Vector(50, 60, 70, 80)));
    QTreeWidgetItem* heart = panel->listView->topLevelItem(1);

    // The rows build on one another: heart keeps whatever each row leaves. An alpha of -1 keeps
    // the current transparency, and an invalid colour answer keeps the current colour.
    struct Case {
        const char* what;
        BoxAnswer answer;
        QColor colour_answer;
        const char* name_after;
        Vector colour_after;
    } cases[] = {
        {"cancel", {"CANCEL", "kidney", 9, true}, QColor(1, 2, 3), "heart", Vector(50, 60, 70, 80)},
        {"empty name", {"OK", "", 9, true}, QColor(1, 2, 3), "heart", Vector(50, 60, 70, 80)},
        {"same name, new transparency", {"OK", QString(), 99, false}, QColor(), "heart", Vector(50, 60, 70, 99)},
        {"cancelled colour keeps the old", {"OK", QString(), -1, true}, QColor(), "heart", Vector(50, 60, 70, 99)},
        {"new colour", {"OK", QString(), -1, true}, QColor(200, 100, 0), "heart", Vector(200, 100, 0, 99)},
        {"another's name", {"OK", "liver", -1, false}, QColor(), "liver[2]", Vector(200, 100, 0, 99)},
        {"a fresh name", {"OK", "lung", 0, false}, QColor(), "lung", Vector(200, 100, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh script per row makes boxes_seen and box_texts hold only this row's box.
        DomainScript script;
        script.boxes.push_back(c.answer);
        script.colour_answer = c.colour_answer;
        // heart's name changes across the rows (heart, liver[2], lung), so the box must open with
        // whatever name it has now.
        const QString before = heart->text(0);
        emit panel->listView->itemDoubleClicked(heart, 0);
        ASSERT_EQ(script.boxes_seen, std::vector<QString>{"line-segment-properties"});
        EXPECT_EQ(script.box_texts[0], before);
        EXPECT_EQ(heart->text(0), c.name_after);
        // Looking the domain up by its new name also checks that name_map was updated along with
        // the item text.
        const VolDomain& d = named(c.name_after);
        EXPECT_EQ(d.voxels, std::vector<int32_t>{3});
        EXPECT_EQ(d.colour.x, c.colour_after.x);
        EXPECT_EQ(d.colour.y, c.colour_after.y);
        EXPECT_EQ(d.colour.z, c.colour_after.z);
        EXPECT_EQ(d.colour.w, c.colour_after.w);
        EXPECT_EQ(named("liver").voxels, (std::vector<int32_t>{1, 2}));
        EXPECT_TRUE(domain_list_consistent(*panel));
        // The box is released once answered, so no pointer to it is left behind.
        EXPECT_EQ(panel->box, nullptr);
    }
    // The box's labels as it opens: the domain's alpha.
    DomainScript script;
    // liver was added with alpha 40, so its box opens with the label "Transparancy:   40".
    emit panel->listView->itemDoubleClicked(panel->listView->topLevelItem(0), 0);
    EXPECT_EQ(script.alpha_labels, std::vector<QString>{"Transparancy:   40"});
}

TEST_F(DomainListPanel, AddWithPopupAsksForTheNewDomainsDetails)
{
    DomainScript script;
    // OK with name "bone" and alpha 120, so the domain added next is renamed and made more opaque.
    script.boxes.push_back({"OK", "bone", 120, false});
    panel->add_domain_with_popup_slot(domain("default", {5}));
    EXPECT_EQ(item_texts(*panel), std::vector<QString>{"bone"});
    EXPECT_EQ(named("bone").colour.w, 120);
    EXPECT_EQ(script.box_texts, std::vector<QString>{"default"});
    panel->add_domain_with_popup_slot(domain("bone", {6}));   // cancelled: keeps its unique name
    EXPECT_EQ(item_texts(*panel), (std::vector<QString>{"bone", "bone[2]"}));
    EXPECT_EQ(script.box_texts.back(), "bone[2]");
    EXPECT_TRUE(domain_list_consistent(*panel));
}

TEST_F(DomainListPanel, ShowingSendsASelectionOfTheTickedDomainsThatOwnsNone)
{
    for (const char* n : {"a", "b", "c"})
        panel->add_domain_slot(domain(n, {int32_t(n[0])}));
    // Ticked in the order c then a. The selection sent below still follows list order: a, then c.
    tick(*panel, "c");
    tick(*panel, "a");
    std::vector<VolDomain*> sent;
    bool owning = true;
    QObject receiver;
    // The lambda copies the selection's domain pointers during the emit. They equal the panel's
    // own entries, and the selection owns none of them.
    QObject::connect(panel, &QtDomainWidget::display_domains_signal, &receiver, [&](ListDomain* l) {
        sent = l->domains;
        owning = l->owns_domains();
    });
    operation("Display Domains");
    EXPECT_EQ(sent, (std::vector<VolDomain*>{panel->domains->domains[0], panel->domains->domains[2]}));
    EXPECT_FALSE(owning);
    EXPECT_EQ(panel->domains->size(), 3u);   // the selection freed nothing
    EXPECT_EQ(named("a").voxels, std::vector<int32_t>{'a'});
    EXPECT_EQ(panel->operationsList->currentIndex(), 0);

    // Nothing ticked: an empty selection, over the tissue by default.
    panel->unselectall_event();
    // With nothing ticked, Apply at index 0 sends an empty selection with the slider's default of
    // 50 percent; Select All then ticks all three.
    int percent = -1;
    size_t count = 9;
    QObject::connect(panel, &QtDomainWidget::display_domains_and_tissue_signal, &receiver,
                     [&](ListDomain* l, int p) {
                         count = l->size();
                         percent = p;
                     });
    panel->apply();
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(percent, 50);
    panel->selectall_event();
    panel->apply();
    EXPECT_EQ(count, 3u);
}

TEST_F(DomainListPanel, CombiningTheTickedDomains)
{
    // p = {1,2,3} and q = {3,4}, so And gives {3}, Or gives {1,2,3,4} and Xor gives {1,2,4}.
    panel->add_domain_slot(domain("p", {1, 2, 3}));
    panel->add_domain_slot(domain("q", {3, 4}));
    // proposed is the name the box opens with; note that Xor proposes lowercase "xor". With only q
    // ticked, And gives q's own voxels. A clash with "p" yields "p[2]". With nothing ticked, a
    // cancel, or an empty name, the box may open but nothing is added. Not opens no box at all.
    struct Case {
        const char* operation;
        std::vector<const char*> ticked;
        BoxAnswer answer;
        const char* proposed;               // null: no box
        const char* added;                  // null: nothing added
        std::vector<int32_t> voxels;
    } cases[] = {
        {"And", {"p", "q"}, {"OK", QString(), 77, false}, "And", "And", {3}},
        {"And", {"q"}, {"OK", "copy", -1, false}, "And", "copy", {3, 4}},
        {"Or", {"p", "q"}, {"OK", "p", -1, false}, "Or", "p[2]", {1, 2, 3, 4}},
        {"Xor", {"p", "q"}, {"OK", QString(), -1, false}, "xor", "xor", {1, 2, 4}},
        {"Or", {}, {"OK", QString(), -1, false}, "Or", nullptr, {}},
        {"Or", {"p"}, {"CANCEL", QString(), -1, false}, "Or", nullptr, {}},
        {"Or", {"p"}, {"OK", "", -1, false}, "Or", nullptr, {}},
        {"Not", {"p"}, {}, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.ticked.size()));
        panel->unselectall_event();
        for (const char* t : c.ticked)
            tick(*panel, t);
        const size_t before = panel->domains->size();
        DomainScript script;
        script.colour_answer = QColor(0, 128, 0);
        // change_colour is forced on in every row, so the colour dialog is asked each time and
        // answers green (0, 128, 0).
        BoxAnswer a = c.answer;
        a.change_colour = true;
        script.boxes.push_back(a);
        operation(c.operation);
        EXPECT_EQ(panel->operationsList->currentIndex(), 0);
        if (!c.proposed) {
            EXPECT_TRUE(script.boxes_seen.empty());
        } else {
            ASSERT_EQ(script.boxes_seen, std::vector<QString>{"New Domain properties"});
            EXPECT_EQ(script.box_texts[0], c.proposed);
            // A new domain's box starts at transparency 150.
            EXPECT_EQ(script.alpha_labels[0], "Transparancy:   150");
        }
        if (!c.added) {
            EXPECT_EQ(panel->domains->size(), before);
            continue;
        }
        ASSERT_EQ(panel->domains->size(), before + 1);
        EXPECT_EQ(item_texts(*panel).back(), c.added);
        const VolDomain& d = named(c.added);
        EXPECT_EQ(d.voxels, c.voxels);
        EXPECT_EQ(d.colour.y, 128);
        // An alpha of -1 keeps that starting 150.
        EXPECT_EQ(d.colour.w, c.answer.alpha >= 0 ? c.answer.alpha : 150);
        EXPECT_TRUE(domain_list_consistent(*panel));
    }
}

TEST_F(DomainListPanel, LoadingImportingAndSaving)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("set.lgd");
    // The file must exist, because load and import check for it before signalling.
    ASSERT_TRUE(write_file_bytes(file, "x"));
    panel->add_domain_slot(domain("a", {1}));
    panel->add_domain_slot(domain("b", {2}));
    // Importing "b" clashes with the existing "b" and becomes "b[2]", while "c" is new.
    view.file = {{"b", {7}}, {"c", {8}}};

    DomainScript script;
    script.file_answer = file;
    panel->add_event();   // Import keeps what there is and renames clashes.
    ASSERT_EQ(script.files_asked.size(), 1u);
    EXPECT_EQ(script.files_asked[0].name, "LOAD Domains");
    EXPECT_EQ(script.files_asked[0].filter, "*.lgd");
    EXPECT_EQ(script.files_asked[0].mode, FileMode::Open);
    EXPECT_EQ(view.imports, std::vector<QString>{file});
    EXPECT_EQ(item_texts(*panel), (std::vector<QString>{"a", "b", "b[2]", "c"}));
    EXPECT_TRUE(domain_list_consistent(*panel));

    // Load leaves the list to the view, which empties it only once the
    // file has been read: one that does not read keeps the list whole.
    view.file_reads = false;
    panel->load_event();
    // With file_reads false, the view saw all four domains at the load signal and cleared nothing,
    // so the list stays whole.
    EXPECT_EQ(view.domains_at_load, 4u);
    EXPECT_EQ(item_texts(*panel), (std::vector<QString>{"a", "b", "b[2]", "c"}));
    view.file_reads = true;
    // The view clears the list before sending, so "b" and "c" arrive without suffixes.
    panel->load_event();
    EXPECT_EQ(item_texts(*panel), (std::vector<QString>{"b", "c"}));
    EXPECT_TRUE(domain_list_consistent(*panel));
    EXPECT_TRUE(script.messages.empty());

    // A missing file, or a cancelled dialog, warns and loads nothing.
    for (const QString& missing : {dir.filePath("none.lgd"), QString()}) {
        // Both a missing path and an empty one give the same warning, from load and from import
        // alike.
        script.file_answer = missing;
        script.messages.clear();
        panel->load_event();
        panel->add_event();
        ASSERT_EQ(script.messages.size(), 2u);
        EXPECT_EQ(script.messages[0].caption, "Loading Domains");
        EXPECT_EQ(script.messages[0].text, missing + "\nThis file does NOT exists. No domains have been loaded!");
        EXPECT_EQ(script.messages[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(item_texts(*panel).size(), 2u);
    }
    // Only the two earlier loads reached the view; neither warned attempt sent a load signal.
    EXPECT_EQ(view.loads.size(), 2u);

    // Saving: the extension, the question before replacing a file.
    struct Save {
        // An upper-case ".LGD" is kept as it is and "b" gets ".lgd" added. An existing file is
        // saved only after Yes ("set" becomes the existing set.lgd). An empty answer neither saves
        // nor asks.
        QString answer;
        QMessageBox::StandardButton reply;
        QString saved;   // empty: nothing saved
        bool asked;
    } saves[] = {
        {dir.filePath("a.LGD"), QMessageBox::No, dir.filePath("a.LGD"), false},
        {dir.filePath("b"), QMessageBox::No, dir.filePath("b.lgd"), false},
        {file, QMessageBox::No, QString(), true},
        {dir.filePath("set"), QMessageBox::Yes, file, true},
        {QString(), QMessageBox::Yes, QString(), false},
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(s.answer.toStdString());
        view.saves.clear();
        script.messages.clear();
        // The message answer replies to the replace question in rows where it is asked.
        script.file_answer = s.answer;
        script.message_answer = s.reply;
        panel->save_event();
        EXPECT_EQ(script.files_asked.back().name, "SAVE Domains");
        EXPECT_EQ(view.saves, s.saved.isEmpty() ? std::vector<QString>{} : std::vector<QString>{s.saved});
        ASSERT_EQ(script.messages.size(), s.asked ? 1u : 0u);
        if (s.asked) {
            EXPECT_EQ(script.messages[0].caption, "Saving Domains");
            EXPECT_EQ(script.messages[0].text, file + "\nThis file already exists. \nReplace existing file?\n");
            EXPECT_EQ(script.messages[0].default_button, QMessageBox::No);
        }
    }
    // The save signal carries the panel's own list, not a copy of it.
    EXPECT_EQ(view.saved_list, panel->domains.get());
}

TEST_F(DomainListPanel, DeletingTheTickedDomains)
{
    for (const char* n : {"a", "b", "c", "d"})
        panel->add_domain_slot(domain(n, {int32_t(n[0])}));
    // b and d are ticked, so a confirmed delete leaves a and c.
    DomainScript script;
    tick(*panel, "b");
    tick(*panel, "d");
    for (QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Cancel}) {
        // Both No and Cancel keep all four domains.
        script.message_answer = reply;
        panel->deleteButton->click();
        EXPECT_EQ(panel->domains->size(), 4u);
    }
    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(script.messages[0].caption, "Delete Domains");
    EXPECT_EQ(script.messages[0].text, "Do you really want to delete these domains?\n");
    EXPECT_EQ(script.messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(script.messages[0].default_button, QMessageBox::No);
    EXPECT_EQ(script.messages[0].escape_button, QMessageBox::Cancel);
    EXPECT_EQ(script.messages[0].parent, nullptr);

    // With Yes, every ticked domain is removed, and the remaining ones keep their voxels.
    script.message_answer = QMessageBox::Yes;
    panel->deleteButton->click();
    EXPECT_EQ(item_texts(*panel), (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(named("c").voxels, std::vector<int32_t>{'c'});
    EXPECT_TRUE(domain_list_consistent(*panel));

    // Nothing ticked: nothing removed, every item unticked.
    tick(*panel, "a");
    // Untick, tick everything, then untick both remaining domains by hand: nothing is ticked, so
    // Delete removes nothing.
    panel->unselectall_event();
    panel->selectall_event();
    tick(*panel, "a", false);
    tick(*panel, "c", false);
    panel->deleteButton->click();
    EXPECT_EQ(item_texts(*panel), (std::vector<QString>{"a", "c"}));
}

TEST_F(DomainListPanel, InvariantHoldsThroughAScriptOfAddRenameDeleteAndLoad)
{
    DomainScript script;
    QTemporaryDir dir;
    const QString file = dir.filePath("f.lgd");
    ASSERT_TRUE(write_file_bytes(file, "x"));
    script.file_answer = file;
    script.message_answer = QMessageBox::Yes;
    // The file holds "default" twice, so each load or import must rename within the file's own
    // domains as well.
    view.file = {{"default", {1}}, {"default[2]", {2}}, {"default", {3}}};

    // Each step runs on the list left by the step before, and the expected row at the same index
    // follows it.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"add three", [&] { for (int i = 0; i < 3; ++i) panel->add_domain_slot(domain("default", {i})); }},
        {"rename the first to the third's name",
         [&] {
             script.boxes.push_back({"OK", "default[3]", -1, false});
             emit panel->listView->itemDoubleClicked(panel->listView->topLevelItem(0), 0);
         }},
        {"rename the second to a free name",
         [&] {
             script.boxes.push_back({"OK", "spleen", -1, false});
             emit panel->listView->itemDoubleClicked(panel->listView->topLevelItem(1), 0);
         }},
        {"delete the middle", [&] { tick(*panel, "spleen"); panel->del_event(); }},
        {"add the freed name again", [&] { panel->add_domain_slot(domain("default", {9})); }},
        {"import", [&] { panel->add_event(); }},
        {"delete two", [&] { tick(*panel, "default"); tick(*panel, "default[3]"); panel->del_event(); }},
        {"load", [&] { panel->load_event(); }},
        {"delete all", [&] { panel->selectall_event(); panel->del_event(); }},
        {"load again", [&] { panel->load_event(); }},
    };
    // For example, at the import "default" is taken but "[2]" is free again (its holder was
    // renamed to spleen and deleted), giving "default[2]". The file's "default[2]" then becomes
    // "default[2][2]", and the second "default" finds [2] and [3] taken and becomes "default[4]".
    const std::vector<std::vector<QString>> expected = {
        {"default", "default[2]", "default[3]"},
        {"default[3][2]", "default[2]", "default[3]"},
        {"default[3][2]", "spleen", "default[3]"},
        {"default[3][2]", "default[3]"},
        {"default[3][2]", "default[3]", "default"},
        {"default[3][2]", "default[3]", "default", "default[2]", "default[2][2]", "default[4]"},
        {"default[3][2]", "default[2]", "default[2][2]", "default[4]"},
        {"default", "default[2]", "default[3]"},
        {},
        {"default", "default[2]", "default[3]"},
    };
    // After every step both the item texts and the panel's internal consistency are checked.
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].first);
        steps[i].second();
        EXPECT_EQ(item_texts(*panel), expected[i]);
        EXPECT_TRUE(domain_list_consistent(*panel));
    }
}
