#pragma once

#include <vector>

#include <QString>

#include "PlaneWidget.h"
#include "Vector.h"

// A set of planes, normally six on the faces of a cube centred on the
// origin, each facing inwards. One plane may be selected and driven with the
// mouse; the first six bound the rendered volume as OpenGL clip planes.
class PlaneWidgetInCube {
public:
    int clip_set = 0;          // renderer: 0 this set clips, 1 the second set, other: none
    std::vector<Vector> section;
    int show_all = 0;
    Vector cube_corners[8];
    int current = -1;
    std::vector<PlaneWidget> planes;
    Vector centre;

    void build_planes(float size);
    void build_planes_from_origin(float size);
    void reset_current();
    void select_plane(int index);
    void click(const Vector& mouse, int mode);
    void drag(const Vector& mouse);
    void release();
    void update_section();
    void update_centre();
    void add_default_plane();

    // Null when `current` names no plane.
    PlaneWidget* current_plane();

    // OpenGL: need a current context.
    void apply_clip_planes() const;
    void enable_clip_planes() const;
    void disable_clip_planes() const;
    void draw_outlines() const;
    void draw_textured() const;
    void draw_section() const;

    // The ".slc" clipping-plane file. Both return false, and change nothing,
    // when the file cannot be written, opened or is not sound.
    bool save(const QString& file_name) const;
    bool load(const QString& file_name);

private:
    void set_cube_corners(float lo, float hi);
    std::vector<PlaneWidget> face_planes() const;
};
