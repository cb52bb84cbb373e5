/*
 * Sets the process-wide default OpenGL format: compatibility profile 2.1 with 24-bit depth, 8-bit
 * stencil and 8-bit alpha buffers.
 */
#include "SurfaceFormat.h"

#include <QSurfaceFormat>

void set_default_surface_format()
{
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}
