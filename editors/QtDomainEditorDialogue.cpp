/*
 * Hosts the flood-fill and domain-list panels as tabs and routes the TabDialog's four bottom
 * buttons to them. The constructor builds each panel before adding it, and Apply and Preview reach
 * only the panel on the current page.
 */
#include "QtDomainEditorDialogue.h"

#include "QtDomainWidget.h"
#include "QtFloodFillWidget.h"

QtDomainEditorDialogue::QtDomainEditorDialogue(QWidget* parent, const QString& name, bool modal,
                                               Qt::WindowFlags flags)
    : TabDialog(parent, name, modal, flags)
{
    build_tabs();
}

void QtDomainEditorDialogue::build_tabs()
{
    domaintab = new QtDomainWidget(this, "domaintab");
    domaintab->build();
    floodfill_tab = new QtFloodFillWidget(this, "floodfill_tab");
    floodfill_tab->build();
    // Tabs appear in the order they are added, so "Create Domain" comes first.
    addTab(floodfill_tab, "Create Domain");
    addTab(domaintab, "Domain List");
    setApplyButton("Apply");
    setDefaultButton("Preview");
    setHelpButton("Reset");
    setCancelButton("Close");
    connect(this, &TabDialog::applyButtonPressed, this, &QtDomainEditorDialogue::apply_event);
    connect(this, &TabDialog::defaultButtonPressed, this, &QtDomainEditorDialogue::preview_event);
    connect(this, &TabDialog::helpButtonPressed, this, &QtDomainEditorDialogue::reset_event);
    connect(this, &TabDialog::cancelButtonPressed, this, &QtDomainEditorDialogue::close_event);
}

void QtDomainEditorDialogue::apply_event()
{
    // A current page that is neither panel gets no action.
    if (currentPage() == domaintab)
        domaintab->apply();
    else if (currentPage() == floodfill_tab)
        floodfill_tab->apply();
}

void QtDomainEditorDialogue::preview_event()
{
    // Preview has an effect only on the flood-fill page.
    if (currentPage() == floodfill_tab)
        floodfill_tab->preview();
}

void QtDomainEditorDialogue::reset_event()
{
    emit reset_signal();
}

// The "Close" button hides the dialog by itself.
void QtDomainEditorDialogue::close_event() {}
