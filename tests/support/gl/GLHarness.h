#pragma once

#include <memory>

#include <QImage>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// An offscreen OpenGL compatibility context (fixed-function pipeline) drawing
// into a framebuffer object of a given size: RGBA8, depth 24 + stencil 8.
// Needs a display: GL tests run under `xvfb-run -a` (the "offscreen" Qt
// platform gives no context).
//
//   GLHarness gl(64, 64);           // current and bound after construction
//   ASSERT_TRUE(gl.is_valid());
//   glClearColor(1, 0, 0, 1); glClear(GL_COLOR_BUFFER_BIT);
//   QImage img = gl.grab();         // top row on top, straight RGBA8888
//
// With GoogleTest, derive from GLTest (GLTest.h) instead: it builds the
// harness per test and saves a PNG of the framebuffer when the test fails.
// Pixel checks by region live in PixelChecks.h.
// Keeps the loaded OpenGL driver libraries in memory until the process ends,
// so that LeakSanitizer can still name (and suppress) the driver's leaks.
// GLHarness calls it; a GL test that makes its own context (a QOpenGLWidget)
// calls it once the context exists.
void pin_gl_driver_libraries();

class GLHarness {
public:
    explicit GLHarness(int width = 256, int height = 256);
    ~GLHarness();
    GLHarness(const GLHarness&) = delete;
    GLHarness& operator=(const GLHarness&) = delete;

    bool is_valid() const { return valid_; }
    int width() const { return width_; }
    int height() const { return height_; }
    QOpenGLContext* context() const { return context_.get(); }
    QOpenGLFramebufferObject* fbo() const { return fbo_.get(); }

    // Makes the context current and binds the framebuffer object (the
    // constructor has done so and set the viewport to all of it).
    void make_current();
    void done_current();

    // Identity projection and modelview, viewport over the framebuffer.
    void reset_matrices();

    // Reads the framebuffer back: Format_RGBA8888 (not premultiplied), the
    // top row of the picture first.
    QImage grab();

private:
    int width_;
    int height_;
    bool valid_ = false;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};
