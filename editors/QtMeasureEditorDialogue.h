#pragma once

#include "TabDialog.h"

class QtMeasureWidget;
class QtScaleWidget;

// The measure editor: the "Scale" tab first, then "Measures", over a
// "Close" button that hides it.
class QtMeasureEditorDialogue : public TabDialog {
    Q_OBJECT
public:
    QtMeasureWidget* measuretab = nullptr;
    QtScaleWidget* scaletab = nullptr;

    explicit QtMeasureEditorDialogue(QWidget* parent = nullptr, const QString& name = QString(),
                                     bool modal = false, Qt::WindowFlags flags = Qt::WindowFlags());

    void build_tabs();

public slots:
    void reset_event();
    void apply_event();

signals:
    void reset_signal();
};
