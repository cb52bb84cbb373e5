/*
 * Sets up an offscreen compatibility OpenGL context with a framebuffer object for tests, and pins
 * the driver libraries for LeakSanitizer. The constructor creates the context and a matching
 * offscreen surface, and makes the context current. It then rejects ES and core profiles and
 * builds the framebuffer object. Any failure prints a reason and leaves valid_ false, which turns
 * make_current and grab into no-ops. The destructor deletes the framebuffer while its context is
 * current, then releases the context before the surface.
 */
#include "GLHarness.h"

#include <cstdio>
#include <cstring>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <dlfcn.h>
#include <link.h>

namespace {

// Mesa unloads its driver when the application closes the display, before
// LeakSanitizer reports: the driver's own leaks then show as "<unknown
// module>" and escape the suppressions by library name. Keeping the driver
// libraries loaded for the life of the process keeps their names.
int pin_library(struct dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    // For a named object matching a driver pattern, RTLD_NOLOAD only takes a new reference to the
    // already loaded library, and RTLD_NODELETE keeps it mapped after the last dlclose.
    if (name && *name
        && (std::strstr(name, "_dri.so") || std::strstr(name, "gallium") || std::strstr(name, "libLLVM")
            || std::strstr(name, "GLX_mesa") || std::strstr(name, "glapi")))
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    // Returning zero continues the walk over every loaded object.
    return 0;
}

}  // namespace

void pin_gl_driver_libraries()
{
    dl_iterate_phdr(pin_library, nullptr);
}

GLHarness::GLHarness(int width, int height)
    : width_(width), height_(height)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // Raises depth and stencil to at least 24 and 8 bits without lowering larger defaults.
    if (format.depthBufferSize() < 24)
        format.setDepthBufferSize(24);
    if (format.stencilBufferSize() < 8)
        format.setStencilBufferSize(8);

    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(format);
    if (!context_->create()) {
        std::fprintf(stderr, "GLHarness: no OpenGL context (run under xvfb-run -a)\n");
        return;
    }
    surface_ = std::make_unique<QOffscreenSurface>();
    surface_->setFormat(context_->format());
    surface_->create();
    if (!surface_->isValid() || !context_->makeCurrent(surface_.get())) {
        std::fprintf(stderr, "GLHarness: cannot make the context current\n");
        return;
    }
    if (context_->isOpenGLES() || context_->format().profile() == QSurfaceFormat::CoreProfile) {
        std::fprintf(stderr, "GLHarness: no compatibility-profile desktop OpenGL\n");
        return;
    }
    QOpenGLFramebufferObjectFormat fbo_format;
    fbo_format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo_format.setInternalTextureFormat(GL_RGBA8);
    // Created only once the context is current, since the framebuffer's names belong to that
    // context.
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(width_, height_, fbo_format);
    if (!fbo_->isValid()) {
        std::fprintf(stderr, "GLHarness: framebuffer object incomplete\n");
        return;
    }
    pin_gl_driver_libraries();
    // Set before make_current, which does nothing while valid_ is false.
    valid_ = true;
    make_current();
    glViewport(0, 0, width_, height_);
}

GLHarness::~GLHarness()
{
    if (context_ && surface_ && surface_->isValid() && context_->makeCurrent(surface_.get()))
        fbo_.reset();   // the framebuffer's names belong to this context
    if (context_)
        context_->doneCurrent();
    context_.reset();
    surface_.reset();
}

void GLHarness::make_current()
{
    if (!valid_)
        return;
    context_->makeCurrent(surface_.get());
    fbo_->bind();
}

void GLHarness::done_current()
{
    if (context_)
        context_->doneCurrent();
}

void GLHarness::reset_matrices()
{
    glViewport(0, 0, width_, height_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

QImage GLHarness::grab()
{
    if (!valid_)
        return QImage();
    make_current();
    glFinish();
    QImage image(width_, height_, QImage::Format_RGBA8888);
    GLint old_alignment = 4;
    // Saves the caller's pack alignment and restores it after the read, so grabbing leaves that GL
    // state as it was.
    glGetIntegerv(GL_PACK_ALIGNMENT, &old_alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);   // QImage rows are 32-bit aligned
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glPixelStorei(GL_PACK_ALIGNMENT, old_alignment);
    // OpenGL's first row is the bottom one.
    return image.mirrored(false, true);
}
