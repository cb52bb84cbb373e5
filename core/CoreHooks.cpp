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

std::unique_ptr<ProgressSink> open_progress_dialog(const QString& label, int total)
{
    if (core_hooks().progress_dialog)
        if (auto sink = core_hooks().progress_dialog(label, total))
            return sink;
    return std::make_unique<SilentProgress>();
}

int max_3d_texture_size()
{
    if (core_hooks().max_3d_texture_size)
        return core_hooks().max_3d_texture_size();
    return 2048;
}
