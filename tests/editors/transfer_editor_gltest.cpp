// The transfer-function editor without the main window: the channel boxes,
// the transfer payload, the dialog's buttons and what Close resets.
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "QtHSVRemapWidget.h"
#include "QtHistogram.h"
#include "QtMiscWidget.h"
#include "QtRGBRemapWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "SendMouse.h"

namespace {

// The full dialog is built but not shown, and tab points at its transfer-function page. dialog is
// declared before tab, so it is constructed first and transfertab already exists when tab is
// initialised.
class TransferEditor : public ::testing::Test {
protected:
    QtTransferFunctionEditorDialogue dialog{nullptr, "QtTransferFunction"};
    QtTransferFunctionWidget* tab = dialog.transfertab;

    // The ticked boxes among Luminance, Intensity, Red, Green, Blue, Alpha.
    std::string ticked() const
    {
        // The letters always come out in the fixed order L I R G B A, so the expected strings can
        // be compared directly.
        std::string s;
        const std::pair<QCheckBox*, char> boxes[] = {{tab->luminanceBox, 'L'}, {tab->intensityBox, 'I'},
                                                     {tab->redBox, 'R'},       {tab->greenBox, 'G'},
                                                     {tab->blueBox, 'B'},      {tab->alphaBox, 'A'}};
        for (const auto& [box, letter] : boxes)
            if (box->isChecked())
                s += letter;
        return s;
    }

    void drag(QPoint from, QPoint to) { left_drag(tab->histogram, from, to); }
};

} // namespace

// A freshly built dialog is hidden and not modal, has its four tabs in order and buttons labelled
// Apply, Undo, Reload and Close. Its bins are zero, the channel is 1 with L, R, G and B ticked,
// and histogram and curve drawing are on with cumulative drawing off.
TEST_F(TransferEditor, BuiltWithItsTabsButtonsAndBins)
{
    EXPECT_EQ(dialog.objectName(), "QtTransferFunction");
    EXPECT_FALSE(dialog.isModal());
    EXPECT_FALSE(dialog.isVisible());
    const char* names[] = {"transfertab", "hsv_remap_tab", "rgb_remap_tab", "misc_tab"};
    const char* titles[] = {"Transfer Function", "HSV Remap", "RGB Remap", "Misc"};
    QWidget* pages[] = {dialog.transfertab, dialog.hsv_remap_tab, dialog.rgb_remap_tab, dialog.misc_tab};
    ASSERT_EQ(dialog.tabWidget()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.tabWidget()->widget(i), pages[i]);
        EXPECT_EQ(pages[i]->objectName(), names[i]);
        EXPECT_EQ(dialog.tabWidget()->tabText(i), titles[i]);
    }
    EXPECT_EQ(dialog.applyButton()->text(), "Apply");
    EXPECT_EQ(dialog.defaultButton()->text(), "Undo");
    EXPECT_EQ(dialog.helpButton()->text(), "Reload");
    EXPECT_EQ(dialog.cancelButton()->text(), "Close");
    for (int b : dialog.bins)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(tab->histogram->bins, dialog.bins);
    EXPECT_EQ(tab->histogram->objectName(), "histogram");
    EXPECT_EQ(tab->channel, 1);
    EXPECT_EQ(tab->histogram->channel, 1);
    EXPECT_EQ(ticked(), "LRGB");
    EXPECT_TRUE(tab->histogramBox->isChecked());
    EXPECT_FALSE(tab->cumFrequencyBox->isChecked());
    EXPECT_TRUE(tab->transferFuncBox->isChecked());
    EXPECT_EQ(tab->histogramBox->text(), "Histogram");
    EXPECT_EQ(tab->cumFrequencyBox->text(), "CumFrequency");
    EXPECT_EQ(tab->transferFuncBox->text(), "TransferFunc");
}

// A page built on its own, outside the dialog, has channel 0, and apply emits nothing while the
// channel is 0.
TEST(TransferTab, ChannelBeforeBuildIsNone)
{
    QtTransferFunctionWidget tab(nullptr, "transfertab");
    EXPECT_EQ(tab.channel, 0);
    QSignalSpy spy(&tab, &QtTransferFunctionWidget::transfer_function_signal);
    tab.apply();
    EXPECT_EQ(spy.count(), 0);
}

// Each row clicks boxes from the built state; the channel, the boxes left
// ticked and one histogram request per click follow.
TEST_F(TransferEditor, ChannelClicks)
{
    struct Case {
        std::vector<const char*> clicks;
        int channel;
        std::string ticked;
    };
    // Each case starts from a freshly built dialog. Clicking a colour selects that channel alone.
    // Intensity selects channel 2 and ticks every colour and Alpha. Clicking Intensity twice
    // leaves channel 2 with nothing ticked. Luminance followed by Red or Intensity comes back to
    // channel 1 with LRGB.
    const Case cases[] = {
        {{"Red"}, 3, "R"},
        {{"Green"}, 4, "G"},
        {{"Blue"}, 5, "B"},
        {{"Alpha"}, 6, "A"},
        {{"Intensity"}, 2, "IRGBA"},
        {{"Luminance"}, 1, ""},               // unticking it unticks the colours
        {{"Red", "Luminance"}, 1, "LRGB"},
        {{"Intensity", "Luminance"}, 1, "LRGB"},
        {{"Luminance", "Intensity"}, 2, "IRGBA"},
        {{"Intensity", "Intensity"}, 2, ""},
        {{"Red", "Green"}, 4, "G"},
    };
    for (const Case& c : cases) {
        QtTransferFunctionEditorDialogue d(nullptr, "QtTransferFunction");
        tab = d.transfertab;
        QSignalSpy rebuild(tab, &QtTransferFunctionWidget::rebuild_histogram_signal);
        std::string trace;
        for (const char* text : c.clicks) {
            trace += std::string(text) + " ";
            // Boxes are found by their visible text, and each click must emit exactly one
            // histogram rebuild request.
            for (QCheckBox* box : tab->findChildren<QCheckBox*>())
                if (box->text() == text)
                    box->click();
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(tab->channel, c.channel);
        EXPECT_EQ(tab->histogram->channel, c.channel);
        EXPECT_EQ(ticked(), c.ticked);
        EXPECT_EQ(rebuild.count(), int(c.clicks.size()));
    }
}

// Each view box toggles one integer flag on the histogram view. From the built state (on, off,
// on), one click on each gives 0, 1, 0, and a second Histogram click turns that flag back to 1.
TEST_F(TransferEditor, ViewBoxesToggleTheHistogramFlags)
{
    tab->histogramBox->click();
    tab->cumFrequencyBox->click();
    tab->transferFuncBox->click();
    EXPECT_EQ(tab->histogram->showHistogram, 0);
    EXPECT_EQ(tab->histogram->showCumulative, 1);
    EXPECT_EQ(tab->histogram->showTransferFunction, 0);
    tab->histogramBox->click();
    EXPECT_EQ(tab->histogram->showHistogram, 1);
}

// Apply on this page sends 256 samples, two fixed floats and the channel. The untouched curve is
// the identity ramp, with sample b at y = 318 - b: sample 0 is at 318 and sample 255 is at 63.
TEST_F(TransferEditor, ApplySendsTheCurrentCurve)
{
    QSignalSpy spy(tab, &QtTransferFunctionWidget::transfer_function_signal);
    dialog.showPage(tab);

    dialog.applyButton()->click();
    ASSERT_EQ(spy.count(), 1);
    QList<QVariant> args = spy.takeFirst();
    std::vector<Vector> samples = args[0].value<std::vector<Vector>>();
    ASSERT_EQ(samples.size(), 256u);
    for (int b = 0; b < 256; ++b)
        EXPECT_NEAR(samples[b].y, 318 - b, 1e-3) << b;
    EXPECT_EQ(args[1].toFloat(), 382.5f);
    EXPECT_EQ(args[2].toFloat(), 63.75f);
    EXPECT_EQ(args[3].toInt(), 1);

    // Red: drag its upper inner point down; Apply sends that curve with
    // channel 3, even once the curves are hidden.
    tab->redBox->click();
    // The press at (254, 127) falls within the pick radius of the point at (254.25, 126.75) on the
    // red curve.
    drag({254, 127}, {254, 250});
    // Hiding the curves changes only the drawing; Apply still sends the red curve.
    tab->transferFuncBox->click();
    dialog.applyButton()->click();
    ASSERT_EQ(spy.count(), 1);
    args = spy.takeFirst();
    samples = args[0].value<std::vector<Vector>>();
    EXPECT_EQ(args[3].toInt(), 3);
    // The red curve is curves[2], one below its channel number 3.
    const std::vector<Vector>& red = tab->histogram->curves[2].spline.samples;
    ASSERT_EQ(samples.size(), red.size());
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(samples[b].y, red[b].y);
    // Identity would put sample 200 at 118, so the curve must sit at least 20 above that.
    EXPECT_GT(samples[200].y, 318 - 200 + 20);   // darker than the identity
}

TEST_F(TransferEditor, ApplyGoesToTheCurrentPage)
{
    QSignalSpy transfer(tab, &QtTransferFunctionWidget::transfer_function_signal);
    QSignalSpy hsv(dialog.hsv_remap_tab, &QtHSVRemapWidget::hsv_remap_signal);
    QSignalSpy rgb(dialog.rgb_remap_tab, &QtRGBRemapWidget::rgb_remap_signal);
    QSignalSpy invert(dialog.misc_tab, &QtMiscWidget::rgb_invert_signal);
    QSignalSpy* spies[] = {&transfer, &hsv, &rgb, &invert};
    QWidget* pages[] = {tab, dialog.hsv_remap_tab, dialog.rgb_remap_tab, dialog.misc_tab};
    // apply_event emits only the current page's signal. The spies accumulate, so after page p each
    // of the first p + 1 spies holds exactly one emission.
    for (int p = 0; p < 4; ++p) {
        dialog.showPage(pages[p]);
        dialog.apply_event();
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(spies[s]->count(), s <= p ? 1 : 0) << "page " << p << ", spy " << s;
    }
}

// Undo and Reload emit their own dialog signals and keep the dialog open.
TEST_F(TransferEditor, UndoReloadAndCloseButtons)
{
    QSignalSpy undo(&dialog, &QtTransferFunctionEditorDialogue::undo_signal);
    QSignalSpy reload(&dialog, &QtTransferFunctionEditorDialogue::reload_signal);
    QSignalSpy close(&dialog, &QtTransferFunctionEditorDialogue::close_signal);
    dialog.show();
    dialog.defaultButton()->click();
    dialog.helpButton()->click();
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(reload.count(), 1);
    EXPECT_TRUE(dialog.isVisible());

    // Edit everything, then Close: every tab is back to its start.
    tab->greenBox->click();
    // The press at (127, 254) falls within the pick radius of the inner point at (126.75, 254.25)
    // on the green curve.
    drag({127, 254}, {127, 100});
    tab->cumFrequencyBox->click();
    dialog.hsv_remap_tab->dial->setValue(200);
    dialog.hsv_remap_tab->minSlider->setValue(50);
    dialog.rgb_remap_tab->maxSlider->setValue(70);
    // Emitting activated directly acts as if a user had picked item 2, so the page's reaction
    // runs.
    emit dialog.misc_tab->combo->activated(2);
    dialog.cancelButton()->click();
    EXPECT_EQ(close.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(tab->channel, 1);
    EXPECT_EQ(tab->histogram->channel, 1);
    EXPECT_EQ(ticked(), "LRGB");
    EXPECT_FALSE(tab->cumFrequencyBox->isChecked());
    EXPECT_EQ(tab->histogram->showCumulative, 0);
    // Every curve is back on the ramp: sample 100 lies at 318 - 100 = 218.
    for (const TransferCurve& c : tab->histogram->curves)
        EXPECT_NEAR(c.spline.samples[100].y, 218, 1e-3);
    EXPECT_EQ(dialog.hsv_remap_tab->hue, 1.0f);
    EXPECT_EQ(dialog.hsv_remap_tab->minThreshold, 0);
    EXPECT_EQ(dialog.rgb_remap_tab->maxThreshold, 255);
    EXPECT_EQ(dialog.misc_tab->operation, 0);

    // The next Apply sends the identity ramp again.
    QSignalSpy transfer(tab, &QtTransferFunctionWidget::transfer_function_signal);
    dialog.showPage(tab);
    dialog.apply_event();
    ASSERT_EQ(transfer.count(), 1);
    const auto samples = transfer.takeFirst()[0].value<std::vector<Vector>>();
    for (int b = 0; b < 256; b += 15)
        EXPECT_NEAR(samples[b].y, 318 - b, 1e-3);
}

// The counts land in the dialog's bins; after a count the renderer has the
// dialog show them and refresh the HSV tab (its slots rewrite the labels).
TEST_F(TransferEditor, HistogramCountsAreCopiedAndShown)
{
    int counts[256] = {};
    counts[7] = 5;
    counts[150] = 40;
    counts[255] = 9;
    // histogram_slot copies the 256 counts into the dialog's bins; bins not set here stay 0.
    tab->histogram_slot(counts);
    EXPECT_EQ(dialog.bins[7], 5);
    EXPECT_EQ(dialog.bins[255], 9);

    QtHSVRemapWidget* hsv = dialog.hsv_remap_tab;
    // The label as first built differs from the refreshed text below, so it can be told apart from
    // it.
    ASSERT_EQ(hsv->maxLabel->text(), "Max. Threshold:\t255");
    // Stale texts, which only the slots' refresh replaces.
    hsv->minLabel->setText("stale");
    hsv->maxLabel->setText("stale");
    dialog.update_histograms();
    // update_histograms redraws the view's pixmap from the bins; column 213 is 63 + 150, so it
    // belongs to bin 150.
    const QImage shown = tab->histogram->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(213, 300), QColor(Qt::black));   // the bar of bin 150
    EXPECT_EQ(hsv->minLabel->text(), "Min. Threshold:\t0");
    EXPECT_EQ(hsv->maxLabel->text(), "Max Threshold:\t255");   // as the slider's slot writes it

    // clear_histogram sets the dialog's bins back to zero.
    dialog.clear_histogram();
    EXPECT_EQ(dialog.bins[255], 0);
}
