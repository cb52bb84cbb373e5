#pragma once

#include <utility>
#include <vector>

#include <QString>

#include "CoreHooks.h"

// Installs core hooks for one test and restores the previous ones after it:
// warning boxes are recorded instead of shown, the OpenGL 3D-texture limit
// is texture_limit, and a progress dialog reports "cancelled" once it has
// been stepped cancel_after times (never when negative).
class CoreHookCapture {
public:
    std::vector<std::pair<QString, QString>> warnings;      // caption, text
    std::vector<std::pair<QString, int>> progress_opened;   // label, total
    int texture_limit = 2048;
    int cancel_after = -1;

    CoreHookCapture();
    ~CoreHookCapture();
    CoreHookCapture(const CoreHookCapture&) = delete;
    CoreHookCapture& operator=(const CoreHookCapture&) = delete;

private:
    CoreHooks saved_;
};
