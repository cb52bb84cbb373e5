#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// The modal questions that the editor panels ask: a colour, a file name, a
// message box with buttons, a line of text, and any small box a panel
// builds itself. Each goes through a replaceable hook, so that tests answer
// at once instead of blocking on a modal dialog. The defaults are the real
// modal dialogs. Process-wide, GUI thread only.

enum class FileMode { Open, Save, Directory };

struct FileRequest {
    FileMode mode = FileMode::Open;
    QWidget* parent = nullptr;
    QString name;        // object name and caption of the dialog
    QString start;       // starting directory (relative to the working directory) or file
    QString filter;      // for example "*.msr"
};

struct MessageRequest {
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::StandardButton escape_button = QMessageBox::NoButton;
};

struct TextRequest {
    QWidget* parent = nullptr;
    QString caption;
    QString initial;     // the line edit's starting text
};

struct EditorChoosers {
    // The chosen colour; an invalid colour when the dialog was cancelled.
    std::function<QColor(const QColor& initial, QWidget* parent, const QString& name)> colour;
    // The chosen path; empty when the dialog was cancelled.
    std::function<QString(const FileRequest&)> file;
    // The button that closed the box (the escape button, or NoButton
    // without one, when it was closed otherwise).
    std::function<QMessageBox::StandardButton(const MessageRequest&)> message;
    // The text of the line edit when the box was accepted; nothing otherwise.
    std::function<std::optional<QString>(const TextRequest&)> text;
    // Runs a box that a panel has built (its own buttons close it) and
    // returns its result code.
    std::function<int(QDialog*)> run_modal;
};

// The installed hooks.
EditorChoosers& editor_choosers();
// The real modal dialogs.
EditorChoosers default_editor_choosers();

QColor choose_colour(const QColor& initial, QWidget* parent, const QString& name = "Choose a colour");
QString choose_file(const FileRequest& request);
QMessageBox::StandardButton ask_user(const MessageRequest& request);
std::optional<QString> ask_text(const TextRequest& request);
int run_modal(QDialog* dialog);

// Installs the given hooks for its lifetime and restores the previous ones
// when it goes (tests). Unset members keep the previously installed hook.
class ScopedEditorChoosers {
public:
    explicit ScopedEditorChoosers(const EditorChoosers& replacement);
    ~ScopedEditorChoosers();
    ScopedEditorChoosers(const ScopedEditorChoosers&) = delete;
    ScopedEditorChoosers& operator=(const ScopedEditorChoosers&) = delete;

private:
    EditorChoosers saved_;
};
