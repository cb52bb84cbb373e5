#pragma once

#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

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

// One view shown and initialised for the whole suite (starting OpenGL
// dominates the run time). Derived fixtures call SharedViewTest::SetUp()
// first and return when it failed.
class SharedViewTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<QtGLWidget> shared;
    QtGLWidget* view = nullptr;

    static void SetUpTestSuite()
    {
        shared = std::make_unique<QtGLWidget>(nullptr, QStringLiteral("glvoxel"));
        shared->resize(160, 120);
    }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        view = shared.get();
        if (!view->context()) {
            ASSERT_TRUE(show_and_initialise(*view, *view));
        }
    }
};
