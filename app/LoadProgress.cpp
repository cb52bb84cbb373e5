#include "LoadProgress.h"

#include <chrono>
#include <climits>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QSurface>
#include <QWidget>
#include <QWindow>

// The dialog needs one round trip to the display and a paint after show():
// shown at 200 ms it is on screen well within half a second.
int LoadProgress::show_after_ms = 200;

namespace {

class StageSink : public ProgressSink {
public:
    StageSink(LoadProgress* load, const QString& label, int total, bool cancellable) : load_(load)
    {
        load_->begin_stage(label, total, cancellable);
    }
    bool step(int value) override { return load_->step(value); }
    void long_step_ahead(int ms) override { load_->long_step_ahead(ms); }

private:
    LoadProgress* load_;
};

} // namespace

LoadProgress::LoadProgress(QWidget* owner, Warnings warnings) : owner_(owner), warnings_(warnings)
{
    clock_.start();
    replaced_ = core_hooks();
    core_hooks().progress_dialog = [this](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<StageSink>(this, label, total, true);
    };
    core_hooks().progress_stage = [this](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<StageSink>(this, label, total, false);
    };
    core_hooks().warning_box = [this](const QString& caption, const QString& text) {
        end();
        if (warnings_ == Warnings::Shown && replaced_.warning_box)
            replaced_.warning_box(caption, text);
    };
    hold_pictures();
}

LoadProgress::~LoadProgress()
{
    core_hooks().progress_dialog = replaced_.progress_dialog;
    core_hooks().progress_stage = replaced_.progress_stage;
    core_hooks().warning_box = replaced_.warning_box;
    end();
}

void LoadProgress::end()
{
    ended_ = true;
    dialog_.reset();
    cancel_ = nullptr;
    release_pictures();
}

// Updates are held on the widgets, not on the window: the window still
// puts back what it last drew wherever the dialog uncovers it.
void LoadProgress::hold_pictures()
{
    auto* window = owner_ ? qobject_cast<QMainWindow*>(owner_->window()) : nullptr;
    if (!window)
        return;
    for (QWidget* w : {window->centralWidget(), static_cast<QWidget*>(window->statusBar())})
        if (w && w->updatesEnabled()) {
            w->setUpdatesEnabled(false);
            held_.emplace_back(w);
        }
}

void LoadProgress::release_pictures()
{
    for (const QPointer<QWidget>& w : held_)
        if (w)
            w->setUpdatesEnabled(true);   // and repaints
    held_.clear();
}

void LoadProgress::create_dialog()
{
    dialog_ = std::make_unique<QProgressDialog>(owner_ ? owner_->window() : nullptr);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    dialog_->setCancelButton(cancel_);
    dialog_->setObjectName(QStringLiteral("progress"));
    dialog_->setWindowTitle(QStringLiteral("Please Wait"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // The dialog's own timer would show it again after a hide (a Cancel
    // hides it) four seconds after construction: shown by poll() alone.
    dialog_->setMinimumDuration(INT_MAX);
    dialog_->reset();
    show_stage();
    dialog_->show();
    dialog_->raise();
}

void LoadProgress::show_stage()
{
    dialog_->setLabelText(label_);
    dialog_->setRange(0, total_);
    dialog_->setValue(value_);
    cancel_->setEnabled(cancellable_);
}

void LoadProgress::begin_stage(const QString& label, int total, bool cancellable)
{
    label_ = label;
    total_ = total > 0 ? total : 0;
    value_ = 0;
    cancellable_ = cancellable;
    if (dialog_) {
        dialog_->reset();   // a cancel ends only its own stage
        show_stage();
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
    return cancellable_ && dialog_->wasCanceled();
}

void LoadProgress::long_step_ahead(int ms)
{
    if (ended_ || dialog_ || clock_.elapsed() + ms < show_after_ms)
        return;
    create_dialog();
    // Painted when the display has mapped it: wait for that, a little.
    QElapsedTimer waited;
    waited.start();
    QWindow* window = dialog_->windowHandle();
    while (window && !window->isExposed() && waited.elapsed() < 250) {
        process_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    process_events();
    last_events_ms_ = clock_.elapsed();
}

void LoadProgress::run_stage(const QString& label, const std::function<void()>& work)
{
    begin_stage(label, 0, false);
    std::future<void> done = std::async(std::launch::async, work);
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        poll();
    done.get();   // its exception, if any, is the caller's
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
        // Escape or the window's close button cancel whatever the stage:
        // a stage that cannot stop keeps its dialog.
        if (!cancellable_ && dialog_->wasCanceled()) {
            dialog_->reset();
            show_stage();
            dialog_->show();
        }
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
