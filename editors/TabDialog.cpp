/*
 * Lays out a tab widget above a right-aligned row of optional buttons, all owned by the dialog.
 * Each setXButton call goes through set_button, which removes, renames or creates that button. A
 * new button is inserted at the place that keeps the order Apply, Default, Help, Cancel, and its
 * clicks are connected to the dialog's matching signal.
 */
#include "TabDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TabDialog::TabDialog(QWidget* parent, const QString& name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name);
    setModal(modal);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    // Stretch factor 1 gives the tab widget all the spare height, so the button row keeps its
    // natural height.
    layout->addWidget(tabs_, 1);
    buttons_ = new QHBoxLayout;
    // The stretch sits at index 0 of the row and pushes every button to the right.
    buttons_->addStretch(1);
    layout->addLayout(buttons_);
}

void TabDialog::addTab(QWidget* page, const QString& label)
{
    tabs_->addTab(page, label);
}

QWidget* TabDialog::currentPage() const
{
    return tabs_->currentWidget();
}

void TabDialog::showPage(QWidget* page)
{
    tabs_->setCurrentWidget(page);
}

void TabDialog::setApplyButton(const QString& text)
{
    set_button(apply_, text, 0, &TabDialog::applyButtonPressed);
}

void TabDialog::setDefaultButton(const QString& text)
{
    set_button(default_, text, 1, &TabDialog::defaultButtonPressed);
}

void TabDialog::setHelpButton(const QString& text)
{
    set_button(help_, text, 2, &TabDialog::helpButtonPressed);
}

void TabDialog::setCancelButton(const QString& text)
{
    set_button(cancel_, text, 3, &TabDialog::cancelButtonPressed);
}

// The row keeps the order Apply, Default, Help, Cancel whatever order the
// buttons are made in: `slot_index` is the button's place in that order.
void TabDialog::set_button(QPushButton*& button, const QString& text, int slot_index,
                           void (TabDialog::*pressed)())
{
    if (text.isEmpty()) {
        // Deleting the widget also takes it out of the button row; deleting a null pointer does
        // nothing when the button never existed.
        delete button;
        button = nullptr;
        return;
    }
    if (button) {
        button->setText(text);
        return;
    }
    button = new QPushButton(text, this);
    button->setAutoDefault(false);
    button->setDefault(false);
    // Example: creating Help while Apply and Cancel exist counts only Apply among the earlier
    // slots, so position is 2, after the stretch and Apply and before Cancel. The slot being
    // created is never counted, because the loop stops before slot_index.
    int position = 1;   // after the stretch
    QPushButton* const ordered[4] = {apply_, default_, help_, cancel_};
    for (int i = 0; i < slot_index; ++i)
        if (ordered[i])
            ++position;
    buttons_->insertWidget(position, button);
    connect(button, &QPushButton::clicked, this, pressed);
    // This connection is made after the signal's, so cancelButtonPressed is emitted before reject
    // hides the dialog.
    if (pressed == &TabDialog::cancelButtonPressed)
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
}
