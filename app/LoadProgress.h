#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QPointer>

#include "CoreHooks.h"

class QProgressDialog;
class QWidget;

// One "Please Wait" progress dialog (object name "progress") over a whole
// load: reading, converting, building textures, refreshing the views.
// While it lives, every progress dialog that the loaders and the renderer
// open becomes a stage of this one dialog (its label, count and "Cancel",
// which still ends only that stage), and the dialog shows as soon as the
// load has run for show_after_ms, so a long load is never a frozen window.
class LoadProgress {
public:
    // Milliseconds from the start of the load to the dialog.
    static int show_after_ms;

    explicit LoadProgress(QWidget* owner);
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // Shows the dialog once the load has run long enough, and then keeps it
    // painted and its "Cancel" answered. Called at every stage step and
    // between the stages of the load.
    void poll();

    // A stage: the dialog's label and count (open_progress_dialog's arguments).
    void begin_stage(const QString& label, int total);
    // One step of the current stage; true when the stage was cancelled.
    bool step(int value);

private:
    QElapsedTimer clock_;
    qint64 last_events_ms_ = 0;
    QPointer<QWidget> owner_;
    std::unique_ptr<QProgressDialog> dialog_;
    std::function<std::unique_ptr<ProgressSink>(const QString&, int)> replaced_;
    bool shown_ = false;

    void process_events();
};
