#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QBoxLayout>
#include <QString>

class QDialog;
class QWidget;

// A short modal dialog of push buttons, built anew for each question. Each
// button runs its action and closes the dialog; closing the dialog any
// other way runs nothing.
struct ChooserButton {
    QString text;
    std::function<void()> action;
};

// Builds the chooser (caption and object name `name`, box layout
// `layout_name` with margin 4 and spacing 4), shows it modally and deletes
// it when it closes. `made`, when given, sees the dialog before it is shown.
void run_chooser(QWidget* parent, const QString& name, const QString& layout_name,
                 QBoxLayout::Direction direction, const std::vector<ChooserButton>& buttons,
                 const std::function<void(QDialog*)>& made = nullptr);
