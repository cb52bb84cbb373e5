#pragma once

#include <GL/gl.h>

#include <memory>

#include "GLTest.h"
#include "Volume.h"
#include "VolumeRenderer.h"

// A GLTest with an initialised renderer over the framebuffer and the
// orthographic box -256..256 (on the default 256 x 256 framebuffer the
// volume cube covers pixels 64..192 in both directions), slice planes off,
// drawing `volume`.
class RendererTest : public GLTest {
protected:
    std::unique_ptr<VolumeRenderer> r;
    Volume volume;

    void SetUp() override
    {
        GLTest::SetUp();
        const QSize size = framebuffer_size();
        r = std::make_unique<VolumeRenderer>();
        r->initializeGL();
        r->resizeGL(size.width(), size.height());
        r->slice_plane_mode = 0;
        r->volume = &volume;
    }
    void TearDown() override
    {
        r.reset();
        GLTest::TearDown();
    }

    // One frame on `background`, read back.
    QImage frame(const QColor& background = QColor(0, 0, 0))
    {
        glClearColor(background.redF(), background.greenF(), background.blueF(), 1);
        r->paintGL();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return gl().grab();
    }
};
