/*
 * This dialog has a Close button and no pages. reset_event passes the event on as reset_signal,
 * and apply_event does nothing.
 */
#include "QtViewEditorDialogue.h"

QtViewEditorDialogue::QtViewEditorDialogue(QWidget* parent, const QString& name, bool modal, Qt::WindowFlags flags)
    : TabDialog(parent, name, modal, flags)
{
    build_buttons();
}

void QtViewEditorDialogue::build_buttons()
{
    setCancelButton("Close");
}

void QtViewEditorDialogue::reset_event()
{
    emit reset_signal();
}
