// The view's volume edits, undo, reload, close and the domain reset. The
// byte work itself is in core (VolumeEdits) and segmentation (Filter3D).
#include <cstdio>

#include "QtGLWidget.h"
#include "VolumeEdits.h"

namespace {

// Points the filter at the working volume for one call: between calls it
// holds no pointer to a volume that a load or a close may replace.
class FilterOn {
public:
    // Meant to be used as a temporary, as in FilterOn(filter, working)->gaussian(...): the
    // temporary lives to the end of the full expression, so the pointer is set for exactly that
    // one call and cleared right after it.
    FilterOn(Filter3D& filter, Volume& volume) : filter_(filter) { filter_.volume = &volume; }
    ~FilterOn() { filter_.volume = nullptr; }
    FilterOn(const FilterOn&) = delete;
    FilterOn& operator=(const FilterOn&) = delete;
    Filter3D* operator->() const { return &filter_; }

private:
    Filter3D& filter_;
};

} // namespace

bool QtGLWidget::any_side_one() const
{
    // Threshold, colour remap, Gaussian and Sobel skip a grid that is one voxel thick in any
    // direction.
    return working.texwidth == 1 || working.texheight == 1 || working.texdepth == 1;
}

void QtGLWidget::finish_edit()
{
    // Textures are rebuilt before the slice views and the 3D view are told to redraw, so both show
    // the changed bytes; before the GL context exists the rebuild does nothing and only the
    // redraws happen.
    rebuild_textures();
    emit frames_redraw_signal();
    redraw_event();
}

// An inversion that stopped (too few voxels) rebuilds no textures.
void QtGLWidget::finish_inversion(bool changed)
{
    if (changed)
        rebuild_textures();
    emit frames_redraw_signal();
    redraw_event();
}

// ---- The edits on the bytes ----

void QtGLWidget::apply_threshold(int min, int max)
{
    // The range 0..255 keeps every byte, so nothing is done and the backup is not overwritten;
    // threshold_slot still rebuilds and redraws.
    if ((min == 0 && max == 255) || any_side_one())
        return;
    std::printf("Applying THRESHOLD to volume... \n");
    backup = working;
    threshold_volume(working, min, max);
    std::printf("\n");
}

void QtGLWidget::apply_transfer_function(const std::vector<Vector>& samples, float, float margin, int channel)
{
    std::printf("Applying TRANSFER FUNCTION to volume... \n");
    // Unlike threshold, this backs up and runs whatever the grid's shape.
    backup = working;
    transfer_function_volume(working, samples, margin, channel);
    std::printf("\n");
}

void QtGLWidget::apply_colour_remap(int mode, Vector colour, float hue, float min, float max)
{
    // Mode 0 or a thin grid leaves the bytes alone; hsv_remap_slot has already overwritten the
    // backup with an identical copy.
    if (any_side_one() || mode == 0)
        return;
    std::printf("Applying COLOUR REMAP to volume... \n");
    colour_remap_volume(working, mode, colour, hue, min, max);
    std::printf("\n");
}

void QtGLWidget::convert_to_intensity()
{
    std::printf("Converting to INTENSITY SPACE... \n");
    intensity_volume(working);
}

bool QtGLWidget::apply_rgb_invert()
{
    std::printf("Applying RGB INVERT to volume... \n");
    // A grid reporting 4 voxels returns false here, so finish_inversion skips the texture rebuild;
    // the caller's backup has still been taken.
    if (working.voxel_count() < 5)
        return false;
    rgb_invert_volume(working);
    std::printf("\n");
    return true;
}

bool QtGLWidget::apply_hsv_invert()
{
    std::printf("Applying HSV INVERT to volume... \n");
    if (working.voxel_count() < 5)
        return false;
    hsv_invert_volume(working);
    std::printf("\n");
    return true;
}

void QtGLWidget::apply_clipping()
{
    std::printf("Applying CLIPPING planes... \n");
    std::vector<ClipPlaneEquation> planes;
    // Each plane of the set becomes one equation from its normal and centre; clip_set, set by
    // cutplane_invert_slot, is passed on with them.
    for (const PlaneWidget& p : renderer.clip_planes.planes)
        planes.push_back({p.normal, p.centre});
    clip_volume(working, planes, renderer.clip_planes.clip_set);
    std::printf("\n");
}

void QtGLWidget::gaussian_bytes(int size, float sigma)
{
    // The backup is taken even when the filter is skipped, whereas sobel_bytes backs up only when
    // it filters, so a Sobel on a thin grid keeps the earlier backup for undo.
    backup = working;
    if (!any_side_one()) {
        FilterOn(filter, working)->gaussian(size, sigma);
    }
}

void QtGLWidget::sobel_bytes()
{
    if (!any_side_one()) {
        backup = working;
        FilterOn(filter, working)->sobel(4);
    }
}

void QtGLWidget::apply_gaussian(int size, float sigma)
{
    // Unlike gaussian_slot and sobel_slot, these two emit no frames_redraw_signal, so the slice
    // views are not told to refresh.
    if (!working.has_voxels())
        return;
    gaussian_bytes(size, sigma);
    rebuild_textures();
    redraw_event();
}

void QtGLWidget::apply_sobel()
{
    if (!working.has_voxels())
        return;
    sobel_bytes();
    rebuild_textures();
    redraw_event();
}

// ---- The edit slots ----

void QtGLWidget::threshold_slot(int min, int max)
{
    if (!working.has_voxels())
        return;
    apply_threshold(min, max);
    finish_edit();
}

void QtGLWidget::transfer_function_slot(std::vector<Vector> samples, float pixmap_size, float margin, int channel)
{
    if (!working.has_voxels())
        return;
    apply_transfer_function(samples, pixmap_size, margin, channel);
    finish_edit();
}

void QtGLWidget::hsv_remap_slot(int mode, Vector colour, float hue, float min, float max)
{
    if (!working.has_voxels())
        return;
    // The backup is taken before apply_colour_remap's own checks, so a remap that changes nothing
    // still replaces the previous undo level.
    backup = working;
    apply_colour_remap(mode, colour, hue, min, max);
    finish_edit();
}

void QtGLWidget::rgb_invert_slot()
{
    if (!working.has_voxels())
        return;
    backup = working;
    finish_inversion(apply_rgb_invert());
}

void QtGLWidget::hsv_invert_slot()
{
    if (!working.has_voxels())
        return;
    backup = working;
    finish_inversion(apply_hsv_invert());
}

void QtGLWidget::i_convert_slot()
{
    if (!working.has_voxels())
        return;
    backup = working;
    convert_to_intensity();
    finish_edit();
}

void QtGLWidget::brightcontrast_slot(int brightness, int contrast)
{
    if (!working.has_voxels())
        return;
    backup = working;
    std::printf("Applying Brightness & Contrast to volume... \n");
    brightness_contrast_volume(working, brightness, contrast);
    finish_edit();
}

void QtGLWidget::clip_slot()
{
    if (!working.has_voxels())
        return;
    backup = working;
    apply_clipping();
    finish_edit();
}

void QtGLWidget::gaussian_slot(int size, float sigma)
{
    if (!working.has_voxels())
        return;
    gaussian_bytes(size, sigma);
    finish_edit();
}

void QtGLWidget::unsharp_slot(int size, float sigma, int brightness, int contrast)
{
    if (!working.has_voxels())
        return;
    backup = working;
    // The filter takes the two percentages negated and does not use them.
    FilterOn(filter, working)->unsharp(-brightness, -contrast, sigma, size);
    finish_edit();
}

void QtGLWidget::sobel_slot()
{
    if (!working.has_voxels())
        return;
    sobel_bytes();
    finish_edit();
}

void QtGLWidget::auto_levels_slot()
{
    if (!working.has_voxels())
        return;
    backup = working;
    FilterOn(filter, working)->histogram_equalise();
    finish_edit();
}

void QtGLWidget::auto_cont_slot()
{
    if (!working.has_voxels())
        return;
    backup = working;
    FilterOn(filter, working)->contrast_stretch();
    finish_edit();
}

// ---- Undo, reload, close, domain reset ----
// With no volume loaded none of them changes anything.

// Without a working volume it returns as every edit does; without a
// loaded one it would empty the working volume.
void QtGLWidget::reload_slot()
{
    if (!working.has_voxels() || !loaded.has_voxels())
        return;
    working = loaded;
    // The backup equals the reloaded volume, so an undo straight after a reload changes nothing
    // and the earlier edits cannot be recovered.
    backup = working;
    rebuild_textures();
    // Reload and undo clear the renderer's meshes; domainreset keeps them.
    renderer.meshes.clear();
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::undo_slot()
{
    if (!working.has_voxels() || !backup.has_voxels())
        return;
    // An exchange of the two blocks: no voxel is copied.
    working.swap(backup);
    rebuild_textures();
    renderer.meshes.clear();
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::close_slot()
{
    // After this, working and backup are equal, so undo_slot has nothing to take back until the
    // next edit.
    if (working.has_voxels())
        backup = working;
}

void QtGLWidget::domainreset_slot()
{
    if (!working.has_voxels() || !backup.has_voxels())
        return;
    // The backup is copied, not exchanged, so calling this twice gives the same result as calling
    // it once.
    working = backup;
    rebuild_textures();
    emit frames_redraw_signal();
    redraw_event();
}
