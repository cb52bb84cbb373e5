/*
 * Default behaviour behind the application's hooks: each entry point calls the hook held in
 * core_hooks() when one is set. Otherwise it prints the warning to stdout, returns a progress sink
 * that never cancels, or reports a 3D-texture limit of 2048.
 */
#include "CoreHooks.h"

#include <cstdio>

namespace {
class SilentProgress : public ProgressSink {
public:
    bool step(int) override { return false; }
};
} // namespace

CoreHooks& core_hooks()
{
    // Built on the first call; every caller shares this one instance.
    static CoreHooks hooks;
    return hooks;
}

void show_warning_box(const QString& caption, const QString& text)
{
    if (core_hooks().warning_box) {
        core_hooks().warning_box(caption, text);
        return;
    }
    std::printf("%s: %s", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stdout);
}

namespace {
using ProgressHook = std::function<std::unique_ptr<ProgressSink>(const QString&, int)>;

// The hook is called through a copy of its own: a dialog it opens may put
// other hooks in place while it runs.
std::unique_ptr<ProgressSink> open_through(ProgressHook hook, const QString& label, int total)
{
    if (hook)
        if (auto sink = hook(label, total))
            return sink;
    // Also reached when the hook returns null, so callers always get a sink to step.
    return std::make_unique<SilentProgress>();
}
} // namespace

std::unique_ptr<ProgressSink> open_progress_dialog(const QString& label, int total)
{
    return open_through(core_hooks().progress_dialog, label, total);
}

std::unique_ptr<ProgressSink> open_progress_stage(const QString& label, int total)
{
    return open_through(core_hooks().progress_stage, label, total);
}

int max_3d_texture_size()
{
    if (core_hooks().max_3d_texture_size)
        return core_hooks().max_3d_texture_size();
    return 2048;
}
