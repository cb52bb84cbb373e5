#pragma once

#include <QOpenGLContext>
#include <QSurface>

// Keeps the OpenGL context current across event processing: a paint of
// the 3D view makes its own context current, and a texture build that let
// events through would then go on in the wrong one.
class GLContextKept {
public:
    GLContextKept() : context_(QOpenGLContext::currentContext()), surface_(context_ ? context_->surface() : nullptr) {}
    ~GLContextKept()
    {
        if (context_ && surface_ && QOpenGLContext::currentContext() != context_)
            context_->makeCurrent(surface_);
    }
    GLContextKept(const GLContextKept&) = delete;
    GLContextKept& operator=(const GLContextKept&) = delete;

private:
    QOpenGLContext* context_;
    QSurface* surface_;
};
