// Measured lines and their exchange with the measure panel, and the
// micron scale.
#include <cmath>

#include "LineLength.h"
#include "QtGLWidget.h"

// Gives 0 whenever the product is not finite; otherwise, for example, volio.scale 1,
// base_pixel_size 10, objective 2 and magnification 5 give (1/1)·10/2/5 = 1.0 micron per voxel.
float QtGLWidget::microns_per_voxel() const
{
    const float s = (1.0f / volio.scale) * base_pixel_size / objective / magnification;
    // Until the scale panel has sent both factors there is no scale: report
    // 0 rather than an infinity that later becomes an int.
    return std::isfinite(s) ? s : 0.0f;
}

// Measures the polyline in voxel units against the working volume's texture dimensions; callers
// multiply by microns_per_voxel() to get microns.
float QtGLWidget::line_voxels(const std::vector<Vector>& points) const
{
    return polyline_voxels(points, working.texwidth, working.texheight, working.texdepth);
}

namespace {

// True only when i indexes an existing line and the names, colours and lengths vectors are exactly
// as long as lines, so every indexed access below stays in range.
bool valid_line(const LineSegmentObject& l, int i)
{
    const std::size_t n = l.lines.size();
    return i >= 0 && std::size_t(i) < n && l.names.size() == n && l.colours.size() == n && l.lengths.size() == n;
}

} // namespace

void QtGLWidget::linesegment_slot()
{
    if (working.has_voxels())
        emit start_linesegment_signal();
    else
        emit cancel_linesegment_signal();
}

void QtGLWidget::start_linesegment_slot(int, QString name)
{
    renderer.lines.currentName = name;
    renderer.lines.recording = 1;
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::end_linesegment_slot()
{
    LineSegmentObject& l = renderer.lines;
    // Ending needs a loaded volume, an active recording and at least one picked point; otherwise
    // the points gathered so far are kept and nothing is emitted.
    if (!working.has_voxels() || l.currentPoints.empty() || l.recording != 1)
        return;
    l.recording = 0;
    l.lines.push_back(l.currentPoints);
    // Stored in microns at the scale of this moment, so it is 0 while no scale has been set.
    l.lengths.push_back(line_voxels(l.currentPoints) * microns_per_voxel());
    l.names.push_back(l.currentName);
    // Every newly ended line starts red.
    l.colours.push_back(Vector(1, 0, 0));
    l.currentPoints.clear();
    emit end_linesegment_signal();
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::del_line_slot(int i)
{
    if (!working.has_voxels() || !valid_line(renderer.lines, i))
        return;
    renderer.lines.delete_line(i);
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::linesegment_getinfo_slot(int i)
{
    const LineSegmentObject& l = renderer.lines;
    if (!working.has_voxels() || !valid_line(l, i))
        return;
    // The length sent is recomputed at the current scale rather than read from lengths, so it
    // follows later scale changes.
    emit linesegment_sendinfo_signal(l.names[i], l.colours[i], line_voxels(l.lines[i]) * microns_per_voxel());
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::linesegment_setinfo_slot(int i, QString name, Vector colour)
{
    LineSegmentObject& l = renderer.lines;
    if (!working.has_voxels() || !valid_line(l, i) || l.lines[i].empty())
        return;
    l.names[i] = name;
    // Each channel is multiplied by the same factor, so a panel value of 255 becomes about 1.0.
    l.colours[i].x = colour.x * 0.00392156862745098f;
    l.colours[i].y = colour.y * 0.00392156862745098f;
    l.colours[i].z = colour.z * 0.00392156862745098f;
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::save_linesegments_slot(QString file)
{
    if (!working.has_voxels())
        return;
    if (!renderer.lines.save(file))
        report_save_error();
    redraw_event();
}

void QtGLWidget::load_linesegments_slot(QString file)
{
    if (!working.has_voxels())
        return;
    LineSegmentObject& l = renderer.lines;
    const std::size_t before = l.lines.size();
    l.load(file);
    // Only the new lines are announced, so the measure panel's list keeps
    // one entry per line; their lengths are in microns like recorded ones.
    for (std::size_t i = before; i < l.lines.size(); ++i) {
        // Stops at the first entry whose parallel vectors disagree, so later entries are neither
        // rescaled nor announced.
        if (!valid_line(l, int(i)))
            break;
        l.lengths[i] = line_voxels(l.lines[i]) * microns_per_voxel();
        emit linesegment_add_signal(l.names[i], l.colours[i], l.lengths[i]);
    }
    redraw_event();
}

void QtGLWidget::objectives_slot(float value)
{
    objective = value;
    emit scale_signal(objective, magnification, microns_per_voxel());
}

void QtGLWidget::magnifications_slot(float value)
{
    if (!working.has_voxels())
        return;
    magnification = value;
    emit scale_signal(objective, magnification, microns_per_voxel());
}
