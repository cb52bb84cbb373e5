#pragma once

#include "TabDialog.h"

// An editor with no pages and a single "Close" button. Nothing shows it
// and its signal reaches nothing; it stands beside the other editors.
class QtViewEditorDialogue : public TabDialog {
    Q_OBJECT
public:
    QtViewEditorDialogue(QWidget* parent = nullptr, const QString& name = QString(), bool modal = false,
                         Qt::WindowFlags flags = Qt::WindowFlags());

    void build_buttons();

public slots:
    void reset_event();
    void apply_event() {}

signals:
    void reset_signal();
};
