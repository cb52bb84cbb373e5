#pragma once

#include "EditTabDialog.h"

class QtBrightContWidget;
class QtFilterWidget;
class QtIsoSurfaceWidget;
class QtThresholdWidget;

// The volume editor: brightness/contrast, threshold, iso-surface and 3D
// filter tabs over the buttons Apply (the current page), Undo, Reload and
// Close. Its panels only emit; the main window wires them to the view.
class QtVolumeEditorDialogue : public EditTabDialog {
    Q_OBJECT
public:
    QtBrightContWidget* bricon_tab = nullptr;
    QtThresholdWidget* threshold_tab = nullptr;
    QtIsoSurfaceWidget* isovaluetab = nullptr;
    QtFilterWidget* filter_tab = nullptr;

    QtVolumeEditorDialogue(QWidget* parent = nullptr, const QString& name = QString(), bool modal = false,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    void build_tabs();
    // After every load: the iso-surface, threshold and filter tabs return
    // to their defaults; the brightness/contrast tab keeps its values.
    void reset_tabs() override;
    void volume_loaded() {}
};
