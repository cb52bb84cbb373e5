#pragma once

#include "EditTabDialog.h"

class QtHSVRemapWidget;
class QtMiscWidget;
class QtRGBRemapWidget;
class QtTransferFunctionWidget;

// The colour editor: transfer curves over the histogram, HSV and RGB
// remaps of an alpha window, and the misc whole-volume operations. It owns
// the 256-bin histogram of the working volume, which the renderer fills.
// Apply, "Undo", "Reload" and "Close" sit in the tab dialog's apply,
// default, help and cancel places.
class QtTransferFunctionEditorDialogue : public EditTabDialog {
    Q_OBJECT
public:
    QtTransferFunctionWidget* transfertab = nullptr;
    QtHSVRemapWidget* hsv_remap_tab = nullptr;
    QtRGBRemapWidget* rgb_remap_tab = nullptr;
    QtMiscWidget* misc_tab = nullptr;
    int bins[256];

    explicit QtTransferFunctionEditorDialogue(QWidget* parent = nullptr, const QString& name = QString(),
                                              bool modal = false, Qt::WindowFlags flags = Qt::WindowFlags());

    void build_tabs();
    void clear_histogram();
    // Redraws the transfer tab's histogram and refreshes the HSV tab.
    void update_histograms();
    void reset_tabs() override;
};
