#include "QtVolumeEditorDialogue.h"

#include <QSizePolicy>

#include "QtBrightContWidget.h"
#include "QtFilterWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtThresholdWidget.h"

QtVolumeEditorDialogue::QtVolumeEditorDialogue(QWidget* parent, const QString& name, bool modal,
                                               Qt::WindowFlags flags)
    : TabDialog(parent, name, modal, flags)
{
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    build_tabs();
}

void QtVolumeEditorDialogue::build_tabs()
{
    isovaluetab = new QtIsoSurfaceWidget(this, "isovaluetab");
    isovaluetab->build();
    threshold_tab = new QtThresholdWidget(this, "threshold_tab");
    threshold_tab->build();
    filter_tab = new QtFilterWidget(this, "filter_tab");
    filter_tab->build();
    bricon_tab = new QtBrightContWidget(this, "bricon_tab");
    bricon_tab->build();

    addTab(bricon_tab, "Brightness/Contrast");
    addTab(threshold_tab, "Threshold");
    addTab(isovaluetab, "IsoSurface");
    addTab(filter_tab, "3D Volume Filters");

    setApplyButton("Apply");
    setDefaultButton("Undo");
    setHelpButton("Reload");
    setCancelButton("Close");
    connect(this, &TabDialog::applyButtonPressed, this, &QtVolumeEditorDialogue::apply_event);
    connect(this, &TabDialog::defaultButtonPressed, this, &QtVolumeEditorDialogue::undo_event);
    connect(this, &TabDialog::helpButtonPressed, this, &QtVolumeEditorDialogue::reload_event);
    connect(this, &TabDialog::cancelButtonPressed, this, &QtVolumeEditorDialogue::close_event);
    resize(400, 400);
}

void QtVolumeEditorDialogue::reset_tabs()
{
    isovaluetab->reset();
    threshold_tab->reset();
    filter_tab->reset();
}

void QtVolumeEditorDialogue::apply_event()
{
    QWidget* page = currentPage();
    if (page == threshold_tab)
        threshold_tab->apply();
    else if (page == isovaluetab)
        isovaluetab->apply();
    else if (page == filter_tab)
        filter_tab->apply();
    else if (page == bricon_tab)
        bricon_tab->apply();
}

void QtVolumeEditorDialogue::undo_event()
{
    emit undo_signal();
}

void QtVolumeEditorDialogue::reload_event()
{
    emit reload_signal();
}

// The dialog hides itself after this, as Cancel does.
void QtVolumeEditorDialogue::close_event()
{
    reset_tabs();
    emit close_signal();
}
