#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "GLHarness.h"
#include "QtGLWidget.h"

// Runs the event loop in short slices until done() holds; false when it
// still does not after `timeout_ms` of wall time. The bound is generous: a
// loaded machine running the suite in parallel under the sanitizers can take
// seconds to show a window or compile a shader.
template <class Done>
bool process_until(Done done, int timeout_ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Shows `window` and waits until `view` has initialised OpenGL and painted.
inline bool show_and_initialise(QWidget& window, QtGLWidget& view)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000))
        return false;
    const bool ready = process_until([&] { return view.context() && view.renderer.frames_drawn > 0; });
    pin_gl_driver_libraries();
    return ready;
}
