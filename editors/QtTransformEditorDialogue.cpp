/*
 * The clipping editor builds one Clipping tab and a Close button, which is wired to close_event.
 * apply_event emits clip_signal only while that tab is the current page.
 */
#include "QtTransformEditorDialogue.h"

#include "QtCLippingWidget.h"

QtTransformEditorDialogue::QtTransformEditorDialogue(QWidget* parent, const QString& name, bool modal,
                                                     Qt::WindowFlags flags)
    : EditTabDialog(parent, name, modal, flags)
{
    // The tab is built before addTab, so it joins the dialog with its contents already complete.
    cliptab = new QtCLippingWidget(this, "cliptab");
    cliptab->build();
    addTab(cliptab, "Clipping");
    setCancelButton("Close");
    connect(this, &TabDialog::cancelButtonPressed, this, &QtTransformEditorDialogue::close_event);
    setWindowTitle("Clipping Editor");
}

void QtTransformEditorDialogue::apply_event()
{
    // On any other page nothing is emitted.
    if (currentPage() == cliptab)
        emit clip_signal();
}
