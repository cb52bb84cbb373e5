#pragma once

#include <QChar>

class VolumeRenderer;

// What a key leaves for the view to do after it changed the renderer.
enum class ViewKeyEffect {
    Redraw,            // only draw again
    ResizeAndRedraw    // the projection changed: resizeGL first
};

// The view's key table, upper and lower case alike: a/d pan x +-5, w/s pan
// y +-5, x zoom -5, q/e field of view +-1, g/b brick draw limit +-1 kept
// within 0..n^3. Other keys change nothing.
ViewKeyEffect apply_view_key(VolumeRenderer& renderer, QChar key);
