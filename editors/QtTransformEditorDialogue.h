#pragma once

#include "EditTabDialog.h"

class QtCLippingWidget;

// The clipping editor: one "Clipping" tab and a "Close" button. Close
// emits close_signal (the view commits the working volume) and hides the
// dialog. Undo, reload and apply have slots but no button.
class QtTransformEditorDialogue : public EditTabDialog {
    Q_OBJECT
public:
    QtCLippingWidget* cliptab = nullptr;

    explicit QtTransformEditorDialogue(QWidget* parent = nullptr, const QString& name = QString(),
                                       bool modal = false, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void apply_event() override;   // clip_signal while the clipping tab is shown

signals:
    void clip_signal();
};
