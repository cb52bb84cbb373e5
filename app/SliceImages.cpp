/*
 * Maps the three slice planes onto the volume's RGBA texture grid, where voxel (x, y, z) starts at
 * byte ((z*H + y)*W + x)*4. slice_size and slice_count pick the in-plane and normal axes, and
 * extract_slice copies one plane out using that layout. The two frame helpers find where a
 * letterboxed image is drawn and which pixel sits under a point. alpha_histogram reads the same
 * layout.
 */
#include "SliceImages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Volume.h"

SliceSize slice_size(const Volume& volume, int orientation)
{
    switch (orientation) {
    case SLICE_XY: return {volume.texwidth, volume.texheight};
    case SLICE_XZ: return {volume.texwidth, volume.texdepth};
    case SLICE_YZ: return {volume.texheight, volume.texdepth};
    default: return {};
    }
}

int slice_count(const Volume& volume, int orientation)
{
    switch (orientation) {
    case SLICE_XY: return volume.texdepth;
    case SLICE_XZ: return volume.texheight;
    case SLICE_YZ: return volume.texwidth;
    default: return 0;
    }
}

bool extract_slice(const Volume& volume, int orientation, int index, std::vector<unsigned char>& out)
{
    if (!volume.has_voxels() || index < 0 || index >= slice_count(volume, orientation))
        return false;
    const std::size_t W = std::size_t(volume.texwidth), H = std::size_t(volume.texheight),
                      D = std::size_t(volume.texdepth), i = std::size_t(index);
    const unsigned char* v = volume.voxels;

    if (orientation == SLICE_XY) {
        out.resize(W * H * 4);
        // An XY slice is one contiguous block, because z is the slowest axis.
        std::memcpy(out.data(), v + i * W * H * 4, W * H * 4);
    } else if (orientation == SLICE_XZ) {
        out.resize(W * D * 4);
        // Each XZ row is row y = index of layer z, with W voxels starting at voxel (index +
        // z*H)*W.
        for (std::size_t z = 0; z < D; ++z)
            std::memcpy(out.data() + z * W * 4, v + (i + z * H) * W * 4, W * 4);
    } else {
        out.resize(H * D * 4);
        unsigned char* o = out.data();
        // A YZ pixel is the single voxel at x = index, so it is copied four bytes at a time with a
        // stride of W voxels.
        for (std::size_t z = 0; z < D; ++z)
            for (std::size_t y = 0; y < H; ++y, o += 4)
                std::memcpy(o, v + (i + (y + z * H) * W) * 4, 4);
    }
    return true;
}

QString slice_number_text(int n)
{
    const QString digits = QString::number(n);
    if (n < 9)
        return QStringLiteral("    ") + digits;
    if (n < 99)
        return QStringLiteral("  ") + digits;
    return digits;
}

QPoint image_pixel_at(int px, int py, int fw, int fh, int iw, int ih)
{
    if (fw <= 0 || fh <= 0 || iw <= 0 || ih <= 0)
        return QPoint(0, 0);
    // For example, px 250 in a frame 500 wide over an image 100 wide gives 50; the clamp keeps px
    // == fw on the last pixel.
    const int x = int(double(px) / fw * iw);
    const int y = int(double(py) / fh * ih);
    return QPoint(std::clamp(x, 0, iw - 1), std::clamp(y, 0, ih - 1));
}

QRect shown_image_rect(int fw, int fh, int iw, int ih)
{
    if (fw <= 0 || fh <= 0 || iw <= 0 || ih <= 0)
        return QRect(0, 0, std::max(fw, 0), std::max(fh, 0));
    // Full width when the image is relatively wider than the frame, else full height.
    int w = fw, h = fh;
    // The cross-multiplication compares aspects without dividing, in 64 bits. For a 500x500 frame
    // and a 200x100 image, h = (50000 + 100) / 200 = 250, giving QRect(0, 125, 500, 250).
    if (std::int64_t(iw) * fh >= std::int64_t(ih) * fw)
        h = std::max(1, int((std::int64_t(fw) * ih + iw / 2) / iw));
    else
        w = std::max(1, int((std::int64_t(fh) * iw + ih / 2) / ih));
    return QRect((fw - w) / 2, (fh - h) / 2, w, h);
}

void alpha_histogram(const Volume& volume, int bins[256])
{
    std::fill(bins, bins + 256, 0);
    if (!volume.has_voxels())
        return;
    // Alpha is the fourth byte of each voxel.
    const unsigned char* p = volume.voxels + 3;
    for (std::size_t n = volume.voxel_count(); n > 0; --n, p += 4)
        ++bins[*p];
}
