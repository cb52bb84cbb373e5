/*
 * Applies one key press to the renderer's pan, zoom, field of view or brick draw limit, and tells
 * the caller whether the projection must be rebuilt.
 */
#include "ViewKeys.h"

#include "VolumeRenderer.h"

ViewKeyEffect apply_view_key(VolumeRenderer& r, QChar key)
{
    switch (key.toLower().unicode()) {
    case 'a': r.pan_x += 5; break;
    case 'd': r.pan_x -= 5; break;
    case 'w': r.pan_y += 5; break;
    case 's': r.pan_y -= 5; break;
    // The zoom reaches the projection only at the next resizeGL.
    case 'x': r.zoom -= 5; break;
    case 'q': r.camera.fov += 1; return ViewKeyEffect::ResizeAndRedraw;
    case 'e': r.camera.fov -= 1; return ViewKeyEffect::ResizeAndRedraw;
    case 'g': {
        // The product is taken in long long so that n cubed cannot overflow before the clamp.
        const long long n = r.bricks_per_axis;
        if (++r.brick_draw_limit > n * n * n)
            r.brick_draw_limit = int(n * n * n);
        break;
    }
    case 'b':
        if (--r.brick_draw_limit < 0)
            r.brick_draw_limit = 0;
        break;
    default: break;
    }
    return ViewKeyEffect::Redraw;
}
