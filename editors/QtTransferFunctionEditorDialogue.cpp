/*
 * The colour editor builds its four tabs and adds them in order. It owns a 256-int histogram array
 * and shares it with the transfer tab's histogram view by pointer. Filling that array is left to
 * outside code. Clearing it does not redraw; update_histograms redraws the transfer tab and
 * refreshes the HSV tab.
 */
#include "QtTransferFunctionEditorDialogue.h"

#include <algorithm>

#include "QtHSVRemapWidget.h"
#include "QtHistogram.h"
#include "QtMiscWidget.h"
#include "QtRGBRemapWidget.h"
#include "QtTransferFunctionWidget.h"

QtTransferFunctionEditorDialogue::QtTransferFunctionEditorDialogue(QWidget* parent, const QString& name, bool modal,
                                                                   Qt::WindowFlags flags)
    : EditTabDialog(parent, name, modal, flags)
{
    // The array is zeroed before build_tabs, because the transfer tab's build redraws a histogram
    // that already reads these bins.
    std::fill(bins, bins + 256, 0);
    build_tabs();
}

void QtTransferFunctionEditorDialogue::build_tabs()
{
    transfertab = new QtTransferFunctionWidget(this, "transfertab");
    // The pointer is set before build(), because build draws the histogram from it.
    transfertab->histogram->bins = bins;
    transfertab->build();
    hsv_remap_tab = new QtHSVRemapWidget(this, "hsv_remap_tab");
    hsv_remap_tab->build();
    rgb_remap_tab = new QtRGBRemapWidget(this, "rgb_remap_tab");
    rgb_remap_tab->build();
    misc_tab = new QtMiscWidget(this, "misc_tab");
    misc_tab->build();

    // The order of the add_edit_tab calls fixes the tab order.
    add_edit_tab(transfertab, "Transfer Function");
    add_edit_tab(hsv_remap_tab, "HSV Remap");
    add_edit_tab(rgb_remap_tab, "RGB Remap");
    add_edit_tab(misc_tab, "Misc");

    set_edit_buttons();
}

void QtTransferFunctionEditorDialogue::clear_histogram()
{
    // Nothing is redrawn here; call update_histograms afterwards to show the empty histogram.
    std::fill(bins, bins + 256, 0);
}

void QtTransferFunctionEditorDialogue::update_histograms()
{
    transfertab->redraw();
    hsv_remap_tab->refresh();
}

void QtTransferFunctionEditorDialogue::reset_tabs()
{
    // The transfer tab's reset also redraws its histogram; the other three only reset their own
    // state.
    transfertab->reset();
    hsv_remap_tab->reset();
    rgb_remap_tab->reset();
    misc_tab->reset();
}
