#include "CoreHookDialogs.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "CoreHooks.h"
#include "WorkProgress.h"

namespace {

// A progress dialog opened outside any running work: work of its own, one
// stage long, that holds the program as every progress box does.
class DialogProgress : public ProgressSink {
public:
    DialogProgress(const QString& label, int total, QWidget* owner) : work_(owner)
    {
        work_.begin_stage(label, total, true);
    }
    bool step(int value) override { return work_.step(value); }
    void long_step_ahead(int ms) override { work_.long_step_ahead(ms); }

private:
    WorkProgress work_;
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
        return std::make_unique<DialogProgress>(label, total, guarded.data());
    };
}
