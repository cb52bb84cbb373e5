#include "WorkProgress.h"

#include <chrono>
#include <climits>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>
#include <QWindow>

#include "GLContextKept.h"

// The dialog needs one round trip to the display and a paint after show():
// shown at 200 ms it is on screen well within half a second.
int WorkProgress::show_after_ms = 200;

namespace {

// A stage of the work. One kept past the end of its work (its owner let
// the work go first) steps nothing.
class StageSink : public ProgressSink {
public:
    StageSink(std::weak_ptr<WorkProgress*> work, const QString& label, int total, bool cancellable)
        : work_(std::move(work))
    {
        if (WorkProgress* w = get())
            w->begin_stage(label, total, cancellable);
    }
    bool step(int value) override
    {
        WorkProgress* w = get();
        return w && w->step(value);
    }
    void long_step_ahead(int ms) override
    {
        if (WorkProgress* w = get())
            w->long_step_ahead(ms);
    }

private:
    std::weak_ptr<WorkProgress*> work_;
    WorkProgress* get() const
    {
        const std::shared_ptr<WorkProgress*> w = work_.lock();
        return w ? *w : nullptr;
    }
};

int running_count = 0;

// The work's dialog: its "Cancel", its title-bar close and Escape all ask
// for a cancel (canceled()); none of them hides it.
//
// It keeps the "Cancel" button that QProgressDialog makes for itself:
// setCancelButton() would add a second Escape shortcut beside the first
// one, and a key that two shortcuts claim activates neither.
//
// It offers its title and its close button only. Minimised, it would take
// with it, under a window manager, the main window it belongs to, for the
// rest of the work: minimised anyway (from the window manager's own menu),
// it is shown again at once.
class WorkBox : public QProgressDialog {
public:
    explicit WorkBox(QWidget* parent)
        : QProgressDialog(parent,
                          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    {
        setCancelButtonText(QStringLiteral("Cancel"));
        // Made by name in QProgressDialog: undone by name.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    }
    QPushButton* cancel_button() const { return findChild<QPushButton*>(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        emit canceled();
    }
    void changeEvent(QEvent* event) override
    {
        QProgressDialog::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && isMinimized()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
        }
    }
    // Escape, when no shortcut took it first.
    void reject() override { emit canceled(); }
};

} // namespace

WorkProgress::WorkProgress(QWidget* owner, Warnings warnings)
    : owner_(owner), warnings_(warnings), shut_out_(std::make_unique<InputShutOut>())
{
    ++running_count;
    clock_.start();
    replaced_ = core_hooks();
    core_hooks().progress_dialog = [this](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<StageSink>(self_, label, total, true);
    };
    core_hooks().progress_stage = [this](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<StageSink>(self_, label, total, false);
    };
    core_hooks().warning_box = [this](const QString& caption, const QString& text) {
        if (warnings_ == Warnings::Shown)
            warn(caption, text);
        else
            end();
    };
    hold_pictures();
}

WorkProgress::~WorkProgress()
{
    self_.reset();
    core_hooks().progress_dialog = replaced_.progress_dialog;
    core_hooks().progress_stage = replaced_.progress_stage;
    core_hooks().warning_box = replaced_.warning_box;
    if (background_.valid())
        background_.wait();
    end();
    shut_out_->end();
    --running_count;
    if (!end_text_.isEmpty() && replaced_.warning_box)
        replaced_.warning_box(end_caption_, end_text_);
}

bool WorkProgress::running()
{
    return running_count > 0;
}

void WorkProgress::warn_at_end(const QString& caption, const QString& text)
{
    // One box at the end says everything the work had to say, in order.
    if (end_text_.isEmpty()) {
        end_caption_ = caption;
        end_text_ = text;
    } else {
        end_text_ += "\n\n" + text;
    }
}

void WorkProgress::warn(const QString& caption, const QString& text)
{
    end();
    shut_out_->end();   // the box is answered as any other window
    if (replaced_.warning_box)
        replaced_.warning_box(caption, text);
}

void WorkProgress::end()
{
    ended_ = true;
    shut_out_->allow(nullptr);
    dialog_.reset();
    cancel_ = nullptr;
    release_pictures();
}

// Updates are held on the widgets, not on the window: the window still
// puts back what it last drew wherever the dialog uncovers it.
void WorkProgress::hold_pictures()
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

void WorkProgress::release_pictures()
{
    for (const QPointer<QWidget>& w : held_)
        if (w)
            w->setUpdatesEnabled(true);   // and repaints
    held_.clear();
}

void WorkProgress::create_dialog()
{
    auto box = std::make_unique<WorkBox>(owner_ ? owner_->window() : nullptr);
    cancel_ = box->cancel_button();
    dialog_ = std::move(box);
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { request_cancel(); });
    shut_out_->allow(dialog_.get());
    dialog_->setObjectName(QStringLiteral("progress"));
    dialog_->setWindowTitle(QStringLiteral("Please Wait"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // Shown by poll() alone, never by the dialog's own timer.
    dialog_->setMinimumDuration(INT_MAX);
    dialog_->reset();
    show_stage();
    dialog_->show();
    dialog_->raise();
}

void WorkProgress::show_stage()
{
    dialog_->setLabelText(label_);
    dialog_->setRange(0, total_);
    dialog_->setValue(value_);
    cancel_->setEnabled(cancellable_ && !cancel_requested_);
}

// Answered at once: the button greys out, and the stage stops at its next step.
void WorkProgress::request_cancel()
{
    if (!cancellable_ || cancel_requested_)
        return;
    cancel_requested_ = true;
    if (cancel_)
        cancel_->setEnabled(false);
}

void WorkProgress::begin_stage(const QString& label, int total, bool cancellable)
{
    label_ = label;
    total_ = total > 0 ? total : 0;
    value_ = 0;
    cancellable_ = cancellable;
    cancel_requested_ = false;   // a cancel ends only its own stage
    if (dialog_) {
        dialog_->reset();
        show_stage();
        // Each stage's label reaches the screen.
        last_events_ms_ = -1000;
    }
    poll();
}

bool WorkProgress::step(int value)
{
    if (value >= 0 && value <= total_)
        value_ = value;
    poll();
    if (!dialog_)
        return false;
    if (value_ != dialog_->value())
        dialog_->setValue(value_);
    return cancellable_ && cancel_requested_;
}

void WorkProgress::long_step_ahead(int ms)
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

void WorkProgress::start_background(std::function<void()> work)
{
    background_ = std::async(std::launch::async, std::move(work));
}

void WorkProgress::finish_background(const QString& label)
{
    if (!background_.valid())
        return;
    if (background_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        begin_stage(label, 0, false);
        while (background_.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            poll();
    }
    background_.get();   // its exception, if any, is the caller's
}

void WorkProgress::poll()
{
    if (ended_)
        return;
    const qint64 now = clock_.elapsed();
    if (!dialog_ && now >= show_after_ms) {
        create_dialog();
        last_events_ms_ = -1000;
    }
    // Painting the dialog and answering "Cancel" (no other window takes
    // input meanwhile), a few times a second.
    if (dialog_ && now - last_events_ms_ >= 40) {
        last_events_ms_ = now;
        process_events();
    }
}

void WorkProgress::process_events()
{
    const GLContextKept kept;
    QCoreApplication::processEvents();
}
