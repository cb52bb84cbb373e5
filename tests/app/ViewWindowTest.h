#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "GLHarness.h"
#include "QtGLWidget.h"

// Runs the event loop in short slices until done() holds; false when it
// still does not after `rounds` slices.
template <class Done>
bool process_until(Done done, int rounds = 500)
{
    for (int i = 0; i < rounds && !done(); ++i)
        QTest::qWait(10);
    return done();
}

// Shows `window` and waits until `view` has initialised OpenGL and painted.
inline bool show_and_initialise(QWidget& window, QtGLWidget& view)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    const bool ready = process_until([&] { return view.context() && view.renderer.frames_drawn > 0; });
    pin_gl_driver_libraries();
    return ready;
}
