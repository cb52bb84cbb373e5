#include "VoxelPick.h"

#include <algorithm>

#include "SliceImages.h"
#include "Volume.h"

namespace {

float centred(float v, int n)
{
    return (v / float(n) - 0.5f) * 256.0f;
}

} // namespace

VoxelPick pick_voxel(int orientation, int x, int y, int z, int cx, int cy, int w, int h,
                     const Volume& volume)
{
    const int W = volume.texwidth, H = volume.texheight, D = volume.texdepth;
    const float rx = w > 0 ? float(cx) / float(w) : 0.0f;
    const float ry = h > 0 ? float(cy) / float(h) : 0.0f;
    // The picked voxel is the one the slice view shows under the mouse, the
    // pixel whose colour comes with the click; the out-of-plane coordinate is
    // the view's slice. The click is not rescaled onto the data size: a
    // volume centred in a larger grid would then pick a voxel away from the
    // mouse.
    VoxelPick p;
    float px = float(x), py = float(y), pz = float(z);
    float ux = float(x), uy = float(y), uz = float(z);   // cursor, grid units
    switch (orientation) {
    case 0: {
        const QPoint q = image_pixel_at(cx, cy, w, h, W, H);
        px = float(q.x()); py = float(q.y());
        ux = float(int(rx * W + 0.5f)); uy = float(int(ry * H + 0.5f));
        break;
    }
    case 1: {
        const QPoint q = image_pixel_at(cx, cy, w, h, W, D);
        px = float(q.x()); pz = float(q.y());
        ux = float(int(rx * W + 0.5f)); uz = float(int(ry * D + 0.5f));
        break;
    }
    default: {
        const QPoint q = image_pixel_at(cx, cy, w, h, H, D);
        py = float(q.x()); pz = float(q.y());
        uy = float(int(rx * H + 0.5f)); uz = float(int(ry * D + 0.5f));
        break;
    }
    }
    p.voxel = Vector(px, py, pz);
    p.cursor = Vector(centred(ux, W), centred(uy, H), centred(uz, D));
    return p;
}
