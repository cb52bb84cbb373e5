/*
 * Wires the four dialog buttons to slots that either run the current page's apply() or re-emit a
 * signal for the view to handle.
 */
#include "EditTabDialog.h"

void EditTabDialog::set_edit_buttons()
{
    setApplyButton("Apply");
    setDefaultButton("Undo");
    setHelpButton("Reload");
    setCancelButton("Close");
    connect(this, &TabDialog::applyButtonPressed, this, &EditTabDialog::apply_event);
    connect(this, &TabDialog::defaultButtonPressed, this, &EditTabDialog::undo_event);
    connect(this, &TabDialog::helpButtonPressed, this, &EditTabDialog::reload_event);
    connect(this, &TabDialog::cancelButtonPressed, this, &EditTabDialog::close_event);
}

void EditTabDialog::apply_event()
{
    // Pages not added through add_edit_tab have no entry, so Apply does nothing while they are
    // shown.
    const auto applier = appliers_.find(currentPage());
    if (applier != appliers_.end())
        applier->second();
}

void EditTabDialog::undo_event()
{
    emit undo_signal();
}

void EditTabDialog::reload_event()
{
    emit reload_signal();
}

// The dialog hides itself after this, as Cancel does.
void EditTabDialog::close_event()
{
    // reset_tabs runs before close_signal, so receivers of the signal see the tabs already reset.
    reset_tabs();
    emit close_signal();
}
