/*
 * Builds a modal dialog of push buttons in one box layout, runs it to completion and deletes it;
 * each button's click runs its action and then accepts the dialog, which ends the exec() call.
 */
#include "Chooser.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

void run_chooser(QWidget* parent, const QString& name, const QString& layout_name,
                 QBoxLayout::Direction direction, const std::vector<ChooserButton>& buttons,
                 const std::function<void(QDialog*)>& made)
{
    // Guarded so the delete below does nothing if the dialog is already gone when exec() returns.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(name);
    dialog->setModal(true);
    auto* layout = new QBoxLayout(direction, dialog);
    layout->setObjectName(layout_name);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    for (const ChooserButton& b : buttons) {
        auto* button = new QPushButton(b.text, dialog);
        button->setAutoDefault(false);
        layout->addWidget(button);
        QDialog* d = dialog;
        auto action = b.action;
        QObject::connect(button, &QPushButton::clicked, d, [d, action] {
            if (action)
                action();
            d->accept();
        });
    }
    if (made)
        made(dialog);
    dialog->exec();
    delete dialog.data();
}
