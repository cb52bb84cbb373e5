// The volume editor and its four panels, driven through their own widgets
// and signals on an unshown dialog; and the empty view editor.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>
#include <gtest/gtest.h>

#include "QtBrightContWidget.h"
#include "QtFilterWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtThresholdWidget.h"
#include "QtViewEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"

namespace {

// Records every signal that the dialog and its panels send to the view, as
// "name(args)", in order.
class EmitLog {
public:
    std::vector<std::string> entries;

    // Each connection exists only from construction on, so signals the dialog sent earlier, such
    // as any during reset_tabs() in Editor's constructor, never reach the log.
    explicit EmitLog(QtVolumeEditorDialogue& d)
    {
        // The lambda's auto... args accepts whatever arguments a signal carries, so this one
        // helper connects signals with no arguments, two ints or a mix of ints and floats alike.
        auto add = [this](auto* sender, auto signal, const char* name) {
            // The name is a pointer captured by value; every name passed in is a string literal,
            // which outlives the connection.
            QObject::connect(sender, signal, [this, name](auto... args) { record(name, args...); });
        };
        add(&d, &QtVolumeEditorDialogue::undo_signal, "undo");
        add(&d, &QtVolumeEditorDialogue::reload_signal, "reload");
        add(&d, &QtVolumeEditorDialogue::close_signal, "close");
        add(d.threshold_tab, &QtThresholdWidget::threshold_signal, "threshold");
        add(d.threshold_tab, &QtThresholdWidget::thresholdmin_signal, "thresholdmin");
        add(d.threshold_tab, &QtThresholdWidget::thresholdmax_signal, "thresholdmax");
        add(d.isovaluetab, &QtIsoSurfaceWidget::isosurface_signal, "isosurface");
        add(d.filter_tab, &QtFilterWidget::gaussian_signal, "gaussian");
        add(d.filter_tab, &QtFilterWidget::unsharp_signal, "unsharp");
        add(d.filter_tab, &QtFilterWidget::sobel_signal, "sobel");
        add(d.bricon_tab, &QtBrightContWidget::brightcontrast_signal, "brightcontrast");
        add(d.bricon_tab, &QtBrightContWidget::auto_levels_signal, "auto_levels");
        add(d.bricon_tab, &QtBrightContWidget::auto_cont_signal, "auto_cont");
    }

    void clear() { entries.clear(); }

private:
    // The fold expression appends a comma before every argument but the first, then the argument
    // as QString::number writes it, so two ints 10 and 200 under "threshold" give
    // "threshold(10,200)", a float 0.1 gives "0.1", and no arguments give "undo()".
    template <class... A>
    void record(const char* name, A... args)
    {
        std::string s = std::string(name) + "(";
        bool first = true;
        ((s += (first ? "" : ","), s += QString::number(args).toStdString(), first = false), ...);
        entries.push_back(s + ")");
    }
};

using Log = std::vector<std::string>;

// A user's choice in a combo box: the current item changes, then activated().
void choose(QComboBox* combo, int index)
{
    // setCurrentIndex() alone does not emit activated(), which Qt sends only on a user's choice;
    // emitting it by hand runs the slots that react to a choice.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// A freshly built dialog, reset as after a load.
struct Editor {
    std::unique_ptr<QtVolumeEditorDialogue> d;
    std::unique_ptr<EmitLog> log;
    Editor(bool loaded = true)
        : d(new QtVolumeEditorDialogue(nullptr, "QtVolumeEditor"))
    {
        // With loaded false the panels keep their construction values, which differ from the
        // values after a load (threshold 1..256 against 0..255).
        if (loaded)
            d->reset_tabs();
        // The log is made after reset_tabs(), so the signals a test compares start with the test's
        // own actions.
        log = std::make_unique<EmitLog>(*d);
    }
    QtThresholdWidget* t() const { return d->threshold_tab; }
    QtIsoSurfaceWidget* iso() const { return d->isovaluetab; }
    QtFilterWidget* f() const { return d->filter_tab; }
    QtBrightContWidget* b() const { return d->bricon_tab; }
};

} // namespace

// Checks the dialog's names, size policy, tab order and captions, the four button captions, and
// what Apply sends before any load.
TEST(VolumeEditor, TabsButtonsAndNames)
{
    Editor e(false);
    QtVolumeEditorDialogue& d = *e.d;
    EXPECT_EQ(d.objectName(), "QtVolumeEditor");
    EXPECT_FALSE(d.isModal());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.size(), QSize(400, 400));
    EXPECT_EQ(d.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(d.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_TRUE(d.sizePolicy().hasHeightForWidth());
    const std::pair<QWidget*, const char*> tabs[] = {{e.b(), "Brightness/Contrast"},
                                                     {e.t(), "Threshold"},
                                                     {e.iso(), "IsoSurface"},
                                                     {e.f(), "3D Volume Filters"}};
    // ASSERT rather than EXPECT, so the loop below never indexes past the tab widget's pages.
    ASSERT_EQ(d.tabWidget()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.tabWidget()->widget(i), tabs[i].first);
        EXPECT_EQ(d.tabWidget()->tabText(i), tabs[i].second);
    }
    EXPECT_EQ(e.b()->objectName(), "bricon_tab");
    EXPECT_EQ(e.t()->objectName(), "threshold_tab");
    EXPECT_EQ(e.iso()->objectName(), "isovaluetab");
    EXPECT_EQ(e.f()->objectName(), "filter_tab");
    EXPECT_EQ(d.applyButton()->text(), "Apply");
    EXPECT_EQ(d.defaultButton()->text(), "Undo");
    EXPECT_EQ(d.helpButton()->text(), "Reload");
    EXPECT_EQ(d.cancelButton()->text(), "Close");
    // Every push button in the dialog, the four named ones and any other, must have autoDefault
    // off.
    for (QPushButton* b : d.findChildren<QPushButton*>())
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();

    // Before any load: the threshold panel still holds its construction values.
    EXPECT_EQ(e.t()->min_value, 1);
    EXPECT_EQ(e.t()->max_value, 256);
    EXPECT_EQ(e.iso()->quality, 100);
    EXPECT_EQ(e.iso()->iso_value, 0);
    // Apply acts on the page that is shown, so the threshold page is selected first; it sends the
    // construction range 1..256 unchanged.
    d.showPage(e.t());
    d.applyButton()->click();
    EXPECT_EQ(e.log->entries, Log{"threshold(1,256)"});
}

// Each case moves one slider on a fresh loaded editor and checks its range, its caption and what
// it sent; only the threshold sliders send anything while moving, the others wait for Apply.
TEST(VolumeEditor, SliderMovesTable)
{
    struct Move {
        const char* slider;
        int value;
    };
    struct Case {
        const char* what;
        std::vector<Move> setup;
        Move move;
        int min, max;          // the slider's range
        QString caption;       // its label after the move
        Log emitted;           // during the move
    };
    // Worked rows: kernel position 4 shows 2*4+1 = 9; sigma position 15 shows 15*0.1 = 1.5; a min
    // set to 200 past a max of 120 ends at 120 and sends thresholdmin(120) twice, as does a max
    // set below min.
    const Case cases[] = {
        {"min up", {}, {"threshmin", 100}, 0, 255, "Min. Threshold:\t100", {"thresholdmin(100)"}},
        {"min past max moves back", {{"threshmax", 120}}, {"threshmin", 200}, 0, 255, "Min. Threshold:\t120",
         {"thresholdmin(120)", "thresholdmin(120)"}},
        {"max loses its full stop", {}, {"threshmax", 200}, 0, 255, "Max Threshold:\t200", {"thresholdmax(200)"}},
        {"max below min moves back", {{"threshmin", 50}}, {"threshmax", 10}, 0, 255, "Max Threshold:\t50",
         {"thresholdmax(50)", "thresholdmax(50)"}},
        {"brightness", {}, {"brightness", 150}, 0, 200, "Brightness:\t150%", {}},
        {"contrast", {}, {"contrast", 0}, 0, 200, "Contrast:\t0%", {}},
        {"quality", {}, {"isoqual", 25}, 1, 100, "IsoSurface Quality:\t25%", {}},
        {"iso value", {}, {"isoval", 128}, 0, 255, "IsoSurface Value:\t128", {}},
        {"kernel size", {}, {"size", 4}, 0, 10, "Kernel Size:\t9", {}},
        {"sigma", {}, {"sigma", 15}, 1, 100, "Sigma Size:\t1.5", {}},
    };
    for (const Case& c : cases) {
        Editor e;
        // Rebuilt per case because each case has its own Editor, whose widgets these pointers
        // name.
        std::map<std::string, std::pair<QSlider*, QLabel*>> sliders = {
            {"threshmin", {e.t()->min_control.slider, e.t()->min_control.label}},
            {"threshmax", {e.t()->max_control.slider, e.t()->max_control.label}},
            {"brightness", {e.b()->brightness_control.slider, e.b()->brightness_control.label}},
            {"contrast", {e.b()->contrast_control.slider, e.b()->contrast_control.label}},
            {"isoqual", {e.iso()->quality_control.slider, e.iso()->quality_control.label}},
            {"isoval", {e.iso()->value_control.slider, e.iso()->value_control.label}},
            {"size", {e.f()->size_control.slider, e.f()->size_control.label}},
            {"sigma", {e.f()->sigma_control.slider, e.f()->sigma_control.label}},
        };
        // Setup moves run before the log is cleared, so only the measured move's signals are
        // compared.
        for (const Move& m : c.setup)
            sliders[m.slider].first->setValue(m.value);
        e.log->clear();
        // Every name in the table is a key here; operator[] with any other name would insert an
        // entry of null pointers.
        auto [slider, label] = sliders[c.move.slider];
        slider->setValue(c.move.value);
        EXPECT_EQ(slider->minimum(), c.min) << c.what;
        EXPECT_EQ(slider->maximum(), c.max) << c.what;
        EXPECT_EQ(label->text(), c.caption) << c.what;
        EXPECT_EQ(e.log->entries, c.emitted) << c.what;
    }
}

// Each case prepares a fresh loaded editor, shows one page and clicks Apply, which sends only that
// page's signal.
TEST(VolumeEditor, ApplyPerPage)
{
    struct Case {
        const char* what;
        std::function<QWidget*(Editor&)> prepare;   // returns the page to apply
        Log emitted;
    };
    // Worked rows: an untouched value slider sends 0, but one that was moved sends its position
    // plus one, 128 giving 129 and 0 giving 1; kernel position 2 sends 5 and sigma position 20
    // sends 2; combo index 1 on the brightness page sends auto_levels() whatever the sliders show.
    const Case cases[] = {
        {"threshold", [](Editor& e) {
             e.t()->min_control.slider->setValue(10);
             e.t()->max_control.slider->setValue(200);
             return e.t();
         }, {"threshold(10,200)"}},
        {"threshold after a load", [](Editor& e) { return e.t(); }, {"threshold(0,255)"}},
        {"iso-surface untouched", [](Editor& e) { return e.iso(); }, {"isosurface(100,0)"}},
        {"iso-surface moved", [](Editor& e) {
             e.iso()->quality_control.slider->setValue(25);
             e.iso()->value_control.slider->setValue(128);
             return e.iso();
         }, {"isosurface(25,129)"}},
        {"iso value slider back at 0", [](Editor& e) {
             e.iso()->value_control.slider->setValue(5);
             e.iso()->value_control.slider->setValue(0);
             return e.iso();
         }, {"isosurface(100,1)"}},
        {"gaussian", [](Editor& e) {
             e.f()->size_control.slider->setValue(2);
             e.f()->sigma_control.slider->setValue(20);
             return e.f();
         }, {"gaussian(5,2)"}},
        {"unsharp mask", [](Editor& e) {
             choose(e.f()->combo, 1);
             e.f()->size_control.slider->setValue(1);
             return e.f();
         }, {"unsharp(3,0.1,0,0)"}},
        {"brightness and contrast", [](Editor& e) {
             e.b()->brightness_control.slider->setValue(150);
             e.b()->contrast_control.slider->setValue(80);
             return e.b();
         }, {"brightcontrast(150,80)"}},
        {"equalisation whatever the sliders show", [](Editor& e) {
             e.b()->brightness_control.slider->setValue(150);
             choose(e.b()->combo, 1);
             return e.b();
         }, {"auto_levels()"}},
        {"stretching", [](Editor& e) {
             choose(e.b()->combo, 2);
             return e.b();
         }, {"auto_cont()"}},
    };
    for (const Case& c : cases) {
        Editor e;
        // prepare runs before the page is shown and the log cleared, so only Apply's signal is
        // compared.
        QWidget* page = c.prepare(e);
        e.d->showPage(page);
        e.log->clear();
        e.d->applyButton()->click();
        EXPECT_EQ(e.log->entries, c.emitted) << c.what;
    }
}

// Undo and Reload only send their signals and leave the dialog open; Close resets the threshold,
// iso-surface and filter panels and leaves the brightness/contrast panel as it was.
TEST(VolumeEditor, UndoReloadAndCloseResetThreePanels)
{
    Editor e;
    QtVolumeEditorDialogue& d = *e.d;
    d.show();
    // The dialog must really be on screen for the later isVisible() check to show that Close hid
    // it; the wait gives up after 30 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 30000));
    d.defaultButton()->click();
    d.defaultButton()->click();
    d.helpButton()->click();
    EXPECT_EQ(e.log->entries, (Log{"undo()", "undo()", "reload()"}));
    EXPECT_TRUE(d.isVisible());

    e.t()->min_control.slider->setValue(10);
    e.t()->max_control.slider->setValue(200);
    e.iso()->quality_control.slider->setValue(25);
    e.iso()->value_control.slider->setValue(128);
    // Unsharp mode, auto sigma and a moved kernel size: each is a filter state that Close must
    // undo, except the combo choice.
    choose(e.f()->combo, 1);
    e.f()->auto_sigma->click();
    e.f()->size_control.slider->setValue(3);
    e.b()->brightness_control.slider->setValue(150);
    choose(e.b()->combo, 1);
    e.log->clear();

    d.cancelButton()->click();
    // Close may send other signals first; only the last entry and a single close() are required.
    ASSERT_FALSE(e.log->entries.empty());
    EXPECT_EQ(e.log->entries.back(), "close()");
    EXPECT_EQ(std::count(e.log->entries.begin(), e.log->entries.end(), "close()"), 1);
    EXPECT_FALSE(d.isVisible());

    EXPECT_EQ(e.t()->min_value, 0);
    EXPECT_EQ(e.t()->max_value, 255);
    EXPECT_EQ(e.t()->min_control.slider->value(), 0);
    EXPECT_EQ(e.t()->max_control.slider->value(), 255);
    EXPECT_EQ(e.iso()->quality, 100);
    EXPECT_EQ(e.iso()->iso_value, 0);
    EXPECT_EQ(e.iso()->value_control.label->text(), "IsoSurface Value:\t0");
    EXPECT_EQ(e.iso()->quality_control.label->text(), "IsoSurface Quality:\t100%");
    EXPECT_EQ(e.iso()->quality_control.slider->value(), 100);
    EXPECT_EQ(e.iso()->value_control.slider->value(), 0);
    EXPECT_EQ(e.f()->kernel_size, 1);
    EXPECT_FLOAT_EQ(e.f()->sigma, 0.1f);
    EXPECT_EQ(e.f()->size_control.label->text(), "Kernel Size:\t1");
    EXPECT_EQ(e.f()->sigma_control.label->text(), "Sigma Size:\t0.1");
    // The sliders stand where the labels say: sigma 0.1 is below the
    // sigma slider's range, which stops at its lowest position, 1.
    EXPECT_EQ(e.f()->size_control.slider->value(), 0);
    EXPECT_EQ(e.f()->sigma_control.slider->value(), 1);
    EXPECT_TRUE(e.f()->manual_all->isChecked());
    EXPECT_FALSE(e.f()->auto_sigma->isChecked());
    EXPECT_FALSE(e.f()->auto_size->isChecked());
    EXPECT_TRUE(e.f()->size_control.slider->isEnabled());
    EXPECT_TRUE(e.f()->sigma_control.slider->isEnabled());
    EXPECT_EQ(e.f()->mode, 1);   // the combo keeps its choice
    EXPECT_EQ(e.f()->combo->currentIndex(), 1);
    EXPECT_EQ(e.b()->brightness, 150);   // not reset
    EXPECT_EQ(e.b()->mode, 1);

    // After Close the pages send their defaults again.
    e.log->clear();
    // The casts give the initializer list one element type.
    for (QWidget* page : {static_cast<QWidget*>(e.t()), static_cast<QWidget*>(e.iso()),
                          static_cast<QWidget*>(e.f())}) {
        d.showPage(page);
        d.applyButton()->click();
    }
    // The reset values as sent: the filter page still sends unsharp, since the combo kept index 1,
    // with kernel 1 and sigma 0.1.
    EXPECT_EQ(e.log->entries, (Log{"threshold(0,255)", "isosurface(100,0)", "unsharp(1,0.1,0,0)"}));
}

// Index 1 and 2 hide the sliders, index 0 shows them again with their value kept; reset() returns
// brightness to 100.
TEST(BrightContPanel, ComboHidesAndShowsTheSliders)
{
    Editor e;
    QtBrightContWidget* b = e.b();
    EXPECT_EQ(b->combo->objectName(), "bricon_combobox");
    EXPECT_EQ(b->combo->count(), 3);
    EXPECT_EQ(b->combo->itemText(1), "Histogram Equalisation");
    // The brightness and contrast sliders carry the threshold-style object names, as checked here.
    EXPECT_EQ(b->brightness_control.slider->objectName(), "threshmin_slider");
    EXPECT_EQ(b->contrast_control.slider->objectName(), "threshmax_slider");
    EXPECT_EQ(b->brightness_control.label->text(), "Brightness:\t100%");
    b->brightness_control.slider->setValue(130);
    choose(b->combo, 1);
    EXPECT_TRUE(b->slider_box->isHidden());
    choose(b->combo, 2);
    EXPECT_TRUE(b->slider_box->isHidden());
    choose(b->combo, 0);
    EXPECT_FALSE(b->slider_box->isHidden());
    EXPECT_EQ(b->brightness_control.slider->value(), 130);
    EXPECT_EQ(b->brightness, 130);
    b->reset();
    EXPECT_EQ(b->brightness, 100);
    EXPECT_EQ(b->brightness_control.slider->value(), 100);
    EXPECT_EQ(b->brightness_control.label->text(), "Brightness:\t100%");
}

// In "User Specified" mode the kernel size is 2*position+1, 0..10 giving 1..21, and sigma is
// position*0.1, 100 giving "10".
TEST(FilterPanel, KernelSizeAndSigmaFromTheSliders)
{
    Editor e;
    QtFilterWidget* f = e.f();
    EXPECT_EQ(f->combo->objectName(), "filterlist");
    EXPECT_EQ(f->layout->objectName(), "filter_blayout");
    EXPECT_EQ(f->size_control.slider->objectName(), "guassian_kernelsize_slider");
    EXPECT_EQ(f->sigma_control.slider->objectName(), "guassian_kernelsigma_slider");
    EXPECT_EQ(f->size_control.slider->value(), 0);
    EXPECT_EQ(f->size_control.slider->tickPosition(), QSlider::NoTicks);
    // "User Specified": each slider sets only its own value.
    for (int p = 10; p >= 0; --p) {
        f->size_control.slider->setValue(p);
        EXPECT_EQ(f->kernel_size, 2 * p + 1) << p;
        EXPECT_EQ(f->size_control.label->text(), "Kernel Size:\t" + QString::number(2 * p + 1)) << p;
        EXPECT_EQ(f->sigma_control.slider->value(), 1) << p;
    }
    // Position 1 comes last, so sigma ends at its lowest value 0.1; kernel size stays 1 from the
    // loop above, which ended at position 0.
    const std::pair<int, const char*> sigmas[] = {{2, "0.2"}, {15, "1.5"}, {33, "3.3"}, {100, "10"}, {1, "0.1"}};
    for (auto [p, text] : sigmas) {
        f->sigma_control.slider->setValue(p);
        EXPECT_FLOAT_EQ(f->sigma, float(p * 0.1)) << p;
        EXPECT_EQ(f->sigma_control.label->text(), QString("Sigma Size:\t") + text) << p;
        EXPECT_EQ(f->kernel_size, 1) << p;
    }
}

// Each case clicks one mode box, moves the other slider, and checks both values, positions and
// captions.
TEST(FilterPanel, AutoSizeAndAutoSigma)
{
    struct Case {
        const char* what;
        QCheckBox* QtFilterWidget::*box;
        int size_start, sigma_start;   // slider positions before the box is clicked
        const char* moved;             // "size" or "sigma"
        int to;
        int size;
        float sigma;
        int size_pos, sigma_pos;
        QString size_text, sigma_text;
    };
    // Auto sigma: size position 3 gives kernel 7, sigma 3.0, sigma slider 30. At size 0 sigma
    // becomes 0 while its slider stays at its lowest, 1, under the caption "Kernel Sigma". Auto
    // size: sigma 1.5 gives kernel 4 if the size slider starts at 1 and stays, but 3 at position 1
    // if it starts at 0; sigma 5.0 gives 11 at position 5.
    const Case cases[] = {
        {"auto sigma follows the size", &QtFilterWidget::auto_sigma, 0, 1, "size", 3, 7, 3.0f, 3, 30,
         "Kernel Size:\t7", "Sigma Size:\t3"},
        {"auto sigma at size 0 stays put", &QtFilterWidget::auto_sigma, 2, 1, "size", 0, 1, 0.0f, 0, 1,
         "Kernel Size:\t1", "Kernel Sigma:\t0"},
        {"auto size, slider stays: even size", &QtFilterWidget::auto_size, 1, 1, "sigma", 15, 4, 1.5f, 1, 15,
         "Kernel Size:\t4", "Sigma Size:\t1.5"},
        {"auto size, slider moves", &QtFilterWidget::auto_size, 0, 1, "sigma", 15, 3, 1.5f, 1, 15,
         "Kernel Size:\t3", "Sigma Size:\t1.5"},
        {"auto size, large sigma", &QtFilterWidget::auto_size, 0, 1, "sigma", 50, 11, 5.0f, 5, 50,
         "Kernel Size:\t11", "Sigma Size:\t5"},
    };
    for (const Case& c : cases) {
        Editor e;
        QtFilterWidget* f = e.f();
        f->size_control.slider->setValue(c.size_start);
        f->sigma_control.slider->setValue(c.sigma_start);
        (f->*c.box)->click();
        (std::string(c.moved) == "size" ? f->size_control.slider : f->sigma_control.slider)->setValue(c.to);
        EXPECT_EQ(f->kernel_size, c.size) << c.what;
        EXPECT_FLOAT_EQ(f->sigma, c.sigma) << c.what;
        EXPECT_EQ(f->size_control.slider->value(), c.size_pos) << c.what;
        EXPECT_EQ(f->sigma_control.slider->value(), c.sigma_pos) << c.what;
        EXPECT_EQ(f->size_control.label->text(), c.size_text) << c.what;
        EXPECT_EQ(f->sigma_control.label->text(), c.sigma_text) << c.what;
    }
}

// The three boxes act as one exclusive set that may also be empty; auto size disables the size
// controls, auto sigma the sigma controls, and manual enables both.
TEST(FilterPanel, ModeBoxesEnableAndStayExclusive)
{
    Editor e;
    QtFilterWidget* f = e.f();
    struct Step {
        QCheckBox* box;
        bool size_on, auto_sigma_on, manual_on;   // checked after the click
        bool size_enabled, sigma_enabled;
    };
    const Step steps[] = {
        {f->auto_size, true, false, false, false, true},
        {f->auto_sigma, false, true, false, true, false},
        {f->auto_sigma, false, false, false, true, false},   // emptied: nothing changes
        {f->manual_all, false, false, true, true, true},
        {f->auto_size, true, false, false, false, true},
        {f->auto_size, false, false, false, false, true},
    };
    // Step index, printed with a failure to tell the steps apart.
    int i = 0;
    for (const Step& s : steps) {
        s.box->click();
        EXPECT_EQ(f->auto_size->isChecked(), s.size_on) << i;
        EXPECT_EQ(f->auto_sigma->isChecked(), s.auto_sigma_on) << i;
        EXPECT_EQ(f->manual_all->isChecked(), s.manual_on) << i;
        EXPECT_EQ(f->size_control.slider->isEnabled(), s.size_enabled) << i;
        EXPECT_EQ(f->size_control.label->isEnabled(), s.size_enabled) << i;
        EXPECT_EQ(f->sigma_control.slider->isEnabled(), s.sigma_enabled) << i;
        EXPECT_EQ(f->sigma_control.label->isEnabled(), s.sigma_enabled) << i;
        ++i;
    }
    // A combo index without an entry hides the Gaussian box and selects Sobel.
    f->filter_combobox_event(2);
    EXPECT_TRUE(f->gaussian_box->isHidden());
    e.d->showPage(f);
    e.d->applyButton()->click();
    // The log was never cleared, so none of the box clicks or the combo call sent anything; only
    // Apply did.
    EXPECT_EQ(e.log->entries, Log{"sobel()"});
    f->filter_combobox_event(1);
    EXPECT_FALSE(f->gaussian_box->isHidden());
}

// The view editor has no pages and only a Close button; build_buttons() run again adds none, and
// Close hides the dialog without sending reset_signal.
TEST(ViewEditor, NoPagesAndOnlyClose)
{
    QtViewEditorDialogue d(nullptr, "QtViewEditor");
    EXPECT_EQ(d.objectName(), "QtViewEditor");
    EXPECT_EQ(d.tabWidget()->count(), 0);
    EXPECT_EQ(d.currentPage(), nullptr);
    ASSERT_EQ(d.findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(d.cancelButton()->text(), "Close");
    EXPECT_EQ(d.applyButton(), nullptr);
    EXPECT_EQ(d.defaultButton(), nullptr);
    EXPECT_EQ(d.helpButton(), nullptr);
    d.build_buttons();
    EXPECT_EQ(d.findChildren<QPushButton*>().size(), 1);

    QSignalSpy reset(&d, &QtViewEditorDialogue::reset_signal);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 30000));
    d.cancelButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(reset.count(), 0);
    // Together these two calls raise the reset count from 0 to 1.
    d.apply_event();
    d.reset_event();
    EXPECT_EQ(reset.count(), 1);
}
