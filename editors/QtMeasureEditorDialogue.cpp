/*
 * Tabbed dialog for measuring: builds a "Measures" and a "Scale" tab, adds "Scale" first so it
 * opens on top, and passes its reset on as reset_signal.
 */
#include "QtMeasureEditorDialogue.h"

#include "QtMeasureWidget.h"
#include "QtScaleWidget.h"

QtMeasureEditorDialogue::QtMeasureEditorDialogue(QWidget* parent, const QString& name, bool modal,
                                                 Qt::WindowFlags flags)
    : TabDialog(parent, name, modal, flags)
{
    build_tabs();
}

void QtMeasureEditorDialogue::build_tabs()
{
    // Each tab is built before it is added, so its widgets exist when the dialog lays it out.
    measuretab = new QtMeasureWidget(this, "measuretab");
    measuretab->build();
    scaletab = new QtScaleWidget(this, "scaletab");
    scaletab->build();
    addTab(scaletab, "Scale");
    addTab(measuretab, "Measures");
    setCancelButton("Close");
}

void QtMeasureEditorDialogue::reset_event()
{
    emit reset_signal();
}

void QtMeasureEditorDialogue::apply_event() {}
