#pragma once

#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "CoreHooks.h"
#include "InputShutOut.h"

class QProgressDialog;
class QPushButton;
class QWidget;

// One "Please Wait" progress dialog (object name "progress") over a whole
// piece of work that holds the program: a load (reading, converting,
// building textures, keeping the copies) or a texture rebuild. While it
// lives, every progress dialog that the loaders and the renderer open
// becomes a stage of this one dialog (its label, count and "Cancel", which
// still ends only that stage), and so does every stage that cannot be
// cancelled (its "Cancel" is then disabled). The dialog shows once the work
// has run for show_after_ms, so long work is never a frozen window.
//
// The dialog exists only while it is shown: nothing of it is left to open
// later. A warning box that the work opens ends it first, so no progress
// box ever stands over a warning or outlives the work.
//
// From the start of the work to its end no input reaches any window but
// the dialog (InputShutOut), and the dialog itself cannot be closed or
// hidden: its title-bar close and Escape act as its "Cancel" in a stage
// that can stop and do nothing in one that cannot. A cancel ends the
// stage, never the dialog.
//
// Until the work ends, the owner window's pictures (its central widget and
// its status bar) are held as they were: nothing half-made shows while the
// dialog may stand over the window, and the dialog is gone before the new
// picture is drawn.
class WorkProgress {
public:
    // Milliseconds from the start of the work to the dialog: late enough
    // that work that is over at once shows none, early enough that the
    // dialog is on screen within half a second of the start.
    static int show_after_ms;

    // What becomes of a warning box of the work: shown as it comes, or
    // withheld, for a caller that shows one box of its own with the reason.
    enum class Warnings { Shown, Withheld };

    explicit WorkProgress(QWidget* owner, Warnings warnings = Warnings::Shown);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Whether one is running: work inside it shows as its stages, and
    // opens no second one.
    static bool running();

    // Shows the dialog once the work has run long enough, and then keeps it
    // painted and its "Cancel" answered. Called at every stage step and
    // between the stages of the work.
    void poll();

    // A stage: the dialog's label and count (0: no count, a busy bar), and
    // whether its "Cancel" works.
    void begin_stage(const QString& label, int total, bool cancellable);
    // One step of the current stage; true when the stage was cancelled.
    bool step(int value);
    // The next piece of work holds the program for up to about `ms`
    // milliseconds: a dialog that would be due by its end is put on screen
    // now, so that it does not come late.
    void long_step_ahead(int ms);
    // Work that cannot be cancelled, started now on a thread of its own
    // while the caller goes on with work that neither writes what it reads
    // nor reads what it writes. finish_background() waits for it, in a
    // stage named `label` when it is not over yet, and passes its exception
    // on. Work that ends without finishing it waits for it unpolled.
    void start_background(std::function<void()> work);
    void finish_background(const QString& label);

    // A warning of the work's own, shown whatever `Warnings` says, once the
    // work is over and input is let through again (when this goes). Several
    // are said in one box, in the order given, under the first caption.
    void warn_at_end(const QString& caption, const QString& text);

    // The work is over, or it failed: the dialog goes and does not
    // come back, and the window's pictures are drawn again. Input stays
    // shut out until the WorkProgress itself goes (or a warning box opens).
    void end();

private:
    QElapsedTimer clock_;
    qint64 last_events_ms_ = 0;
    QPointer<QWidget> owner_;
    std::unique_ptr<QProgressDialog> dialog_;
    QPushButton* cancel_ = nullptr;   // owned by the dialog
    std::vector<QPointer<QWidget>> held_;
    CoreHooks replaced_;
    Warnings warnings_;
    bool ended_ = false;
    std::unique_ptr<InputShutOut> shut_out_;
    std::future<void> background_;
    // The current stage, for a dialog created in the middle of it.
    QString label_;
    int total_ = 1;
    int value_ = 0;
    bool cancellable_ = true;
    bool cancel_requested_ = false;   // this stage's "Cancel" was pressed
    QString end_caption_, end_text_;  // the warning for the end, if any
    // What the stages hold of the work: gone with it, so that a stage kept
    // longer steps nothing.
    std::shared_ptr<WorkProgress*> self_ = std::make_shared<WorkProgress*>(this);

    void hold_pictures();
    void release_pictures();
    void create_dialog();
    void show_stage();
    void request_cancel();
    void warn(const QString& caption, const QString& text);
    void process_events();
};
