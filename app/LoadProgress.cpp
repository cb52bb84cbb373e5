#include "LoadProgress.h"

#include <climits>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QProgressDialog>
#include <QSurface>
#include <QWidget>

// The dialog needs one round trip to the display and a paint after show():
// shown at 200 ms it is on screen well within half a second.
int LoadProgress::show_after_ms = 200;

namespace {

class StageSink : public ProgressSink {
public:
    StageSink(LoadProgress* load, const QString& label, int total) : load_(load) { load_->begin_stage(label, total); }
    bool step(int value) override { return load_->step(value); }

private:
    LoadProgress* load_;
};

} // namespace

LoadProgress::LoadProgress(QWidget* owner, Warnings warnings) : owner_(owner), warnings_(warnings)
{
    clock_.start();
    replaced_ = core_hooks();
    core_hooks().progress_dialog = [this](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<StageSink>(this, label, total);
    };
    core_hooks().warning_box = [this](const QString& caption, const QString& text) {
        end();
        if (warnings_ == Warnings::Shown && replaced_.warning_box)
            replaced_.warning_box(caption, text);
    };
}

LoadProgress::~LoadProgress()
{
    core_hooks().progress_dialog = replaced_.progress_dialog;
    core_hooks().warning_box = replaced_.warning_box;
    dialog_.reset();
}

void LoadProgress::end()
{
    ended_ = true;
    dialog_.reset();
}

void LoadProgress::create_dialog()
{
    dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, total_,
                                                owner_ ? owner_->window() : nullptr);
    dialog_->setObjectName(QStringLiteral("progress"));
    dialog_->setWindowTitle(QStringLiteral("Please Wait"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // The dialog's own timer would show it again after a hide (a Cancel
    // hides it) four seconds after construction: shown by poll() alone.
    dialog_->setMinimumDuration(INT_MAX);
    dialog_->reset();
    dialog_->setValue(value_);
    dialog_->show();
    dialog_->raise();
}

void LoadProgress::begin_stage(const QString& label, int total)
{
    label_ = label;
    total_ = total > 0 ? total : 1;
    value_ = 0;
    if (dialog_) {
        dialog_->reset();   // a cancel ends only its own stage
        dialog_->setLabelText(label_);
        dialog_->setRange(0, total_);
        dialog_->setValue(0);
        if (!dialog_->isVisible())   // hidden by the last stage's Cancel
            dialog_->show();
        // Each stage's label reaches the screen.
        last_events_ms_ = -1000;
    }
    poll();
}

bool LoadProgress::step(int value)
{
    if (value >= 0 && value <= total_)
        value_ = value;
    poll();
    if (!dialog_)
        return false;
    if (value_ != dialog_->value())
        dialog_->setValue(value_);
    return dialog_->wasCanceled();
}

void LoadProgress::poll()
{
    if (ended_)
        return;
    const qint64 now = clock_.elapsed();
    if (!dialog_ && now >= show_after_ms) {
        create_dialog();
        last_events_ms_ = -1000;
    }
    // Painting the dialog and answering "Cancel" (the dialog is modal: the
    // rest of the program takes no input meanwhile), a few times a second.
    if (dialog_ && now - last_events_ms_ >= 40) {
        last_events_ms_ = now;
        process_events();
    }
}

// Events may paint the 3D view, whose context then is no longer the one a
// texture build is using: make that one current again.
void LoadProgress::process_events()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QSurface* surface = context ? context->surface() : nullptr;
    QCoreApplication::processEvents();
    if (context && surface && QOpenGLContext::currentContext() != context)
        context->makeCurrent(surface);
}
