#pragma once

#include "TabDialog.h"

class QtDomainWidget;
class QtFloodFillWidget;

// The domain editor: "Create Domain" (the flood-fill panel) and "Domain
// List", over "Apply", "Preview", "Reset" and "Close". Apply and Preview
// act on the current page; Reset asks the view to drop fills and domain
// displays.
class QtDomainEditorDialogue : public TabDialog {
    Q_OBJECT
public:
    QtDomainWidget* domaintab = nullptr;          // "domaintab"
    QtFloodFillWidget* floodfill_tab = nullptr;   // "floodfill_tab"

    explicit QtDomainEditorDialogue(QWidget* parent = nullptr, const QString& name = QString(), bool modal = false,
                                    Qt::WindowFlags flags = Qt::WindowFlags());

    void build_tabs();

public slots:
    void apply_event();
    void preview_event();
    void reset_event();
    void close_event();

signals:
    void reset_signal();
};
