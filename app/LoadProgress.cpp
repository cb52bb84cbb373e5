#include "LoadProgress.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QProgressDialog>
#include <QSurface>
#include <QWidget>

int LoadProgress::show_after_ms = 500;

namespace {

class StageSink : public ProgressSink {
public:
    StageSink(LoadProgress* load, const QString& label, int total) : load_(load) { load_->begin_stage(label, total); }
    bool step(int value) override { return load_->step(value); }

private:
    LoadProgress* load_;
};

} // namespace

LoadProgress::LoadProgress(QWidget* owner) : owner_(owner)
{
    clock_.start();
    dialog_ = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, 1,
                                                owner ? owner->window() : nullptr);
    dialog_->setObjectName(QStringLiteral("progress"));
    dialog_->setWindowTitle(QStringLiteral("Please Wait"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    // Shown by poll() alone, after show_after_ms; never hidden between stages.
    dialog_->setMinimumDuration(1 << 30);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->hide();
    replaced_ = core_hooks().progress_dialog;
    core_hooks().progress_dialog = [this](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<StageSink>(this, label, total);
    };
}

LoadProgress::~LoadProgress()
{
    core_hooks().progress_dialog = replaced_;
    dialog_.reset();
}

void LoadProgress::begin_stage(const QString& label, int total)
{
    dialog_->reset();   // a cancel ends only its own stage
    dialog_->setLabelText(label);
    dialog_->setRange(0, total > 0 ? total : 1);
    dialog_->setValue(0);
    // Each stage's label reaches the screen.
    if (shown_)
        last_events_ms_ = -1000;
    poll();
}

bool LoadProgress::step(int value)
{
    poll();
    if (value != dialog_->value() && value >= dialog_->minimum() && value <= dialog_->maximum())
        dialog_->setValue(value);
    return dialog_->wasCanceled();
}

void LoadProgress::poll()
{
    const qint64 now = clock_.elapsed();
    if (!shown_ && now >= show_after_ms) {
        shown_ = true;
        dialog_->show();
        dialog_->raise();
        last_events_ms_ = -1000;
    }
    // Painting the dialog and answering "Cancel" (the dialog is modal: the
    // rest of the program takes no input meanwhile), a few times a second.
    if (shown_ && now - last_events_ms_ >= 40) {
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
