/*
 * Routes every modal question of the editor panels through one process-wide set of hooks kept in a
 * function-local static, which starts out as the real Qt dialogs. The public calls choose_colour,
 * choose_file, ask_user, ask_text and run_modal look up the installed hook at call time and
 * forward to it. The default colour, file, message and text hooks show their dialogs through the
 * installed run_modal hook, so replacing run_modal alone changes how those real dialogs are run.
 * ScopedEditorChoosers swaps hooks in for its lifetime and then puts the whole previous set back.
 */
#include "EditorChoosers.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QColor colour_dialog(const QColor& initial, QWidget* parent, const QString& name)
{
    QColorDialog dialog(initial, parent);
    dialog.setObjectName(name);
    // A cancelled dialog gives a default-constructed, invalid QColor.
    return run_modal(&dialog) == QDialog::Accepted ? dialog.selectedColor() : QColor();
}

QString file_dialog(const FileRequest& r)
{
    // The request's name is both the window caption and the object name.
    QFileDialog dialog(r.parent, r.name, r.start, r.filter);
    dialog.setObjectName(r.name);
    switch (r.mode) {
    case FileMode::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileMode::Save:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    // Directory mode leaves the accept mode at its default.
    case FileMode::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (run_modal(&dialog) != QDialog::Accepted)
        return QString();
    // value(0) yields an empty string when nothing was selected, the same result as a cancelled
    // dialog.
    return dialog.selectedFiles().value(0);
}

QMessageBox::StandardButton message_box(const MessageRequest& r)
{
    QMessageBox box(r.icon, r.caption, r.text, r.buttons, r.parent);
    if (r.default_button != QMessageBox::NoButton)
        box.setDefaultButton(r.default_button);
    if (r.escape_button != QMessageBox::NoButton)
        box.setEscapeButton(r.escape_button);
    run_modal(&box);
    QAbstractButton* clicked = box.clickedButton();
    // When no button was clicked, for example because a run_modal hook never showed the box, the
    // escape button is returned, which is NoButton unless the request set one.
    return clicked ? box.standardButton(clicked) : r.escape_button;
}

// A box with the caption, a line edit named "text" and OK / Cancel.
std::optional<QString> text_box(const TextRequest& r)
{
    QDialog box(r.parent);
    box.setWindowTitle(r.caption);
    box.setObjectName(r.caption);
    auto* layout = new QVBoxLayout(&box);
    auto* edit = new QLineEdit(r.initial, &box);
    edit->setObjectName("text");
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    if (run_modal(&box) != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

} // namespace

EditorChoosers default_editor_choosers()
{
    EditorChoosers c;
    c.colour = colour_dialog;
    c.file = file_dialog;
    c.message = message_box;
    c.text = text_box;
    c.run_modal = [](QDialog* d) { return d->exec(); };
    return c;
}

EditorChoosers& editor_choosers()
{
    // Built on first use; the returned reference lets tests and ScopedEditorChoosers overwrite
    // single hooks in place.
    static EditorChoosers installed = default_editor_choosers();
    return installed;
}

QColor choose_colour(const QColor& initial, QWidget* parent, const QString& name)
{
    return editor_choosers().colour(initial, parent, name);
}

QString choose_file(const FileRequest& request)
{
    return editor_choosers().file(request);
}

QMessageBox::StandardButton ask_user(const MessageRequest& request)
{
    return editor_choosers().message(request);
}

std::optional<QString> ask_text(const TextRequest& request)
{
    return editor_choosers().text(request);
}

int run_modal(QDialog* dialog)
{
    return editor_choosers().run_modal(dialog);
}

ScopedEditorChoosers::ScopedEditorChoosers(const EditorChoosers& replacement)
    : saved_(editor_choosers())
{
    // Only set members replace hooks, while saved_ already holds the complete previous set.
    EditorChoosers& c = editor_choosers();
    if (replacement.colour)
        c.colour = replacement.colour;
    if (replacement.file)
        c.file = replacement.file;
    if (replacement.message)
        c.message = replacement.message;
    if (replacement.text)
        c.text = replacement.text;
    if (replacement.run_modal)
        c.run_modal = replacement.run_modal;
}

ScopedEditorChoosers::~ScopedEditorChoosers()
{
    // Restores every hook at once and discards changes made during the scope, so nested scopes
    // must end in reverse order of creation.
    editor_choosers() = saved_;
}
