/*
 * Records warnings and opened progress dialogs in its public fields, and answers the texture limit
 * and cancellation from them. It does this by replacing the global hooks with lambdas on `this`
 * until the destructor restores the copy it saved.
 */
#include "CoreHookCapture.h"

namespace {
class CountingProgress : public ProgressSink {
public:
    explicit CountingProgress(int cancel_after) : cancel_after_(cancel_after) {}
    // With cancel_after 2, the first two steps return false and the third true; 0 cancels at once,
    // a negative value never does.
    bool step(int) override { return cancel_after_ >= 0 && steps_++ >= cancel_after_; }

private:
    int cancel_after_;
    int steps_ = 0;
};
} // namespace

CoreHookCapture::CoreHookCapture() : saved_(core_hooks())
{
    CoreHooks& h = core_hooks();
    h.warning_box = [this](const QString& caption, const QString& text) { warnings.emplace_back(caption, text); };
    h.max_3d_texture_size = [this] { return texture_limit; };
    h.progress_dialog = [this](const QString& label, int total) -> std::unique_ptr<ProgressSink> {
        progress_opened.emplace_back(label, total);
        return std::make_unique<CountingProgress>(cancel_after);
    };
}

CoreHookCapture::~CoreHookCapture()
{
    core_hooks() = saved_;
}
