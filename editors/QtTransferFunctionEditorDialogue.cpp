#include "QtTransferFunctionEditorDialogue.h"

#include <algorithm>

#include "QtHSVRemapWidget.h"
#include "QtHistogram.h"
#include "QtMiscWidget.h"
#include "QtRGBRemapWidget.h"
#include "QtTransferFunctionWidget.h"

QtTransferFunctionEditorDialogue::QtTransferFunctionEditorDialogue(QWidget* parent, const QString& name, bool modal,
                                                                   Qt::WindowFlags flags)
    : TabDialog(parent, name, modal, flags)
{
    std::fill(bins, bins + 256, 0);
    build_tabs();
}

void QtTransferFunctionEditorDialogue::build_tabs()
{
    transfertab = new QtTransferFunctionWidget(this, "transfertab");
    transfertab->histogram->bins = bins;
    transfertab->build();
    hsv_remap_tab = new QtHSVRemapWidget(this, "hsv_remap_tab");
    hsv_remap_tab->build();
    rgb_remap_tab = new QtRGBRemapWidget(this, "rgb_remap_tab");
    rgb_remap_tab->build();
    misc_tab = new QtMiscWidget(this, "misc_tab");
    misc_tab->build();

    addTab(transfertab, "Transfer Function");
    addTab(hsv_remap_tab, "HSV Remap");
    addTab(rgb_remap_tab, "RGB Remap");
    addTab(misc_tab, "Misc");

    setApplyButton("Apply");
    setDefaultButton("Undo");
    setHelpButton("Reload");
    setCancelButton("Close");
    connect(this, &TabDialog::applyButtonPressed, this, &QtTransferFunctionEditorDialogue::apply_event);
    connect(this, &TabDialog::defaultButtonPressed, this, &QtTransferFunctionEditorDialogue::undo_event);
    connect(this, &TabDialog::helpButtonPressed, this, &QtTransferFunctionEditorDialogue::reload_event);
    connect(this, &TabDialog::cancelButtonPressed, this, &QtTransferFunctionEditorDialogue::close_event);
}

void QtTransferFunctionEditorDialogue::clear_histogram()
{
    std::fill(bins, bins + 256, 0);
}

void QtTransferFunctionEditorDialogue::update_histograms()
{
    transfertab->redraw();
    hsv_remap_tab->refresh();
}

void QtTransferFunctionEditorDialogue::reset_tabs()
{
    transfertab->reset();
    hsv_remap_tab->reset();
    rgb_remap_tab->reset();
    misc_tab->reset();
}

void QtTransferFunctionEditorDialogue::apply_event()
{
    QWidget* page = currentPage();
    if (page == transfertab)
        transfertab->apply();
    else if (page == hsv_remap_tab)
        hsv_remap_tab->apply();
    else if (page == rgb_remap_tab)
        rgb_remap_tab->apply();
    else if (page == misc_tab)
        misc_tab->apply();
}

void QtTransferFunctionEditorDialogue::undo_event()
{
    emit undo_signal();
}

void QtTransferFunctionEditorDialogue::reload_event()
{
    emit reload_signal();
}

void QtTransferFunctionEditorDialogue::close_event()
{
    reset_tabs();
    emit close_signal();
}
