#pragma once

#include <functional>
#include <map>

#include "TabDialog.h"

// A tab dialog whose edits the view keeps, takes back or reloads: Undo,
// Reload and Close only emit their signals (Close after `reset_tabs`), and
// the view does the rest. Apply acts on the current page.
class EditTabDialog : public TabDialog {
    Q_OBJECT
public:
    using TabDialog::TabDialog;

    // What "Close" does to the tabs, without the signal; nothing by default.
    virtual void reset_tabs() {}

public slots:
    // The shown page's apply(), for pages added by add_edit_tab.
    virtual void apply_event();
    void undo_event();
    void reload_event();
    void close_event();

signals:
    void undo_signal();
    void reload_signal();
    void close_signal();

protected:
    // Adds `page` as the last tab; Apply calls its apply() while it is shown.
    template <class Page>
    void add_edit_tab(Page* page, const QString& label)
    {
        addTab(page, label);
        appliers_[page] = [page] { page->apply(); };
    }
    // "Apply", "Undo", "Reload" and "Close" in the apply, default, help and
    // cancel places, each wired to its slot.
    void set_edit_buttons();

private:
    std::map<const QWidget*, std::function<void()>> appliers_;
};
