#include "CoreHookDialogs.h"

#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include "CoreHooks.h"

namespace {

class DialogProgress : public ProgressSink {
public:
    DialogProgress(const QString& label, int total, QWidget* parent)
        : dialog_(label, QStringLiteral("Cancel"), 0, total, parent)
    {
        dialog_.setObjectName(QStringLiteral("progress"));
        dialog_.setWindowTitle(QStringLiteral("Please Wait"));
        dialog_.setWindowModality(Qt::ApplicationModal);
    }

    // setValue on a modal dialog also runs the pending events, so "Cancel"
    // is polled once per step.
    bool step(int value) override
    {
        dialog_.setValue(value);
        return dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
};

QWidget* window_of(const QPointer<QWidget>& owner)
{
    return owner ? owner->window() : nullptr;
}

} // namespace

void install_dialog_hooks(QWidget* owner)
{
    QPointer<QWidget> guarded(owner);
    core_hooks().warning_box = [guarded](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, window_of(guarded));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    };
    core_hooks().progress_dialog = [guarded](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<DialogProgress>(label, total, window_of(guarded));
    };
}
