#pragma once

#include <functional>
#include <memory>

#include <QString>

// The core library links no widgets and no OpenGL. The application installs
// these hooks: a modal warning box, a modal progress dialog and the OpenGL
// 3D-texture size limit. The defaults print, never cancel and assume 2048.

// One running progress dialog. step() sets the progress and reports
// whether the user cancelled.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual bool step(int value) = 0;   // true: cancelled
    // The next piece of work runs for up to about `ms` milliseconds
    // without a step: a dialog that would be due by then is shown first.
    virtual void long_step_ahead(int ms) { (void)ms; }
};

struct CoreHooks {
    std::function<void(const QString& caption, const QString& text)> warning_box;
    std::function<std::unique_ptr<ProgressSink>(const QString& label, int total)> progress_dialog;
    // A step of longer work that cannot be cancelled, shown in a progress
    // dialog already open (a load's); unset when none is.
    std::function<std::unique_ptr<ProgressSink>(const QString& label, int total)> progress_stage;
    std::function<int()> max_3d_texture_size;
};

// The installed hooks (process-wide, GUI thread only).
CoreHooks& core_hooks();

void show_warning_box(const QString& caption, const QString& text);
std::unique_ptr<ProgressSink> open_progress_dialog(const QString& label, int total);
// A stage of the dialog open at the time, never cancelled; does nothing
// when no dialog is open.
std::unique_ptr<ProgressSink> open_progress_stage(const QString& label, int total);
int max_3d_texture_size();
