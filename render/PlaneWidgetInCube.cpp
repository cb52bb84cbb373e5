/*
 * Builds a set of PlaneWidgets on the faces of an axis-aligned cube and passes mouse input to the
 * plane that current indexes. After each change it recomputes section, the points where that plane
 * crosses the cube's twelve edges, together with centre. The first six planes are handed to OpenGL
 * as clip planes; the set can also be drawn as outlines, textured quads or the section, and saved
 * to or loaded from text. Face building and section building share cube_corners, so the build or
 * reset that ran last decides both.
 */
#include "PlaneWidgetInCube.h"

#include <cstdio>

#include <GL/gl.h>

#include "ClipPlaneFile.h"
#include "TextFileIO.h"

namespace {

// Face planes: corner indices 0..3 into the cube corners; face id = index + 1.
constexpr int face_corner_ids[6][4] = {
    {0, 1, 3, 2}, // z = h
    {6, 7, 5, 4}, // z = -h
    {1, 5, 7, 3}, // x = h
    {2, 6, 4, 0}, // x = -h
    {4, 5, 1, 0}, // y = h
    {3, 7, 6, 2}, // y = -h
};

constexpr int cube_edges[12][2] = {
    {0, 1}, {0, 2}, {0, 4}, {1, 5}, {2, 3}, {2, 6},
    {3, 1}, {3, 7}, {4, 5}, {4, 6}, {7, 5}, {7, 6},
};

} // namespace

// Corner i takes x from bit 0, y from bit 1 and z from bit 2: for example i = 5 gives (hi, hi,
// lo).
void PlaneWidgetInCube::set_cube_corners(float lo, float hi)
{
    // c0..c7: x alternates fastest, then y (hi first), then z (hi first).
    for (int i = 0; i < 8; ++i)
        cube_corners[i] = Vector((i & 1) ? hi : lo, (i & 2) ? lo : hi, (i & 4) ? lo : hi);
}

std::vector<PlaneWidget> PlaneWidgetInCube::face_planes() const
{
    std::vector<PlaneWidget> faces;
    faces.reserve(6);
    for (int i = 0; i < 6; ++i) {
        const int* k = face_corner_ids[i];
        // Constraint i + 1 matches PlaneWidget's face ids, so faces 1 and 2 (z = ±h) turn with z
        // held, 3 and 4 with x held, and 5 and 6 with y held.
        faces.emplace_back(cube_corners[k[0]], cube_corners[k[1]], cube_corners[k[2]], cube_corners[k[3]], i + 1);
    }
    return faces;
}

void PlaneWidgetInCube::build_planes(float size)
{
    const float h = size * 0.5f;
    // Every plane is replaced, but current and section keep their old values.
    set_cube_corners(-h, h);
    planes = face_planes();
}

void PlaneWidgetInCube::build_planes_from_origin(float size)
{
    set_cube_corners(0.0f, size);
    planes = face_planes();
}

void PlaneWidgetInCube::reset_current()
{
    // This leaves cube_corners at ±128 whatever size the planes were built with, rebuilds only the
    // current plane, and prints the index to stdout.
    set_cube_corners(-128.0f, 128.0f);
    const std::vector<PlaneWidget> faces = face_planes();
    std::printf("%d\n", current);
    std::fflush(stdout);
    if (current >= 0 && current < 6 && size_t(current) < planes.size())
        planes[size_t(current)] = faces[size_t(current)];
    update_section();
}

PlaneWidget* PlaneWidgetInCube::current_plane()
{
    if (current < 0 || size_t(current) >= planes.size())
        return nullptr;
    return &planes[size_t(current)];
}

void PlaneWidgetInCube::select_plane(int index)
{
    // An index out of range is still stored, after which click, drag and release do nothing.
    current = index;
    if (current_plane())
        update_section();
}

void PlaneWidgetInCube::click(const Vector& mouse, int mode)
{
    if (PlaneWidget* p = current_plane())
        p->click(mouse, mode);
}

void PlaneWidgetInCube::drag(const Vector& mouse)
{
    if (PlaneWidget* p = current_plane()) {
        p->drag(mouse);
        update_section();
    }
}

void PlaneWidgetInCube::release()
{
    if (PlaneWidget* p = current_plane())
        p->release();
}

void PlaneWidgetInCube::update_centre()
{
    Vector sum(0, 0, 0, 0);
    for (const PlaneWidget& p : planes)
        sum += p.centre;
    if (!planes.empty()) {
        const float n = float(planes.size());
        sum.x /= n; sum.y /= n; sum.z /= n;
    }
    centre = sum;
}

void PlaneWidgetInCube::update_section()
{
    update_centre();
    const PlaneWidget* p = current_plane();
    if (!p)
        return;
    const Vector n = p->normal;
    const Vector c = p->centre;
    section.clear();
    for (const auto& e : cube_edges) {
        const Vector& a = cube_corners[e[0]];
        const Vector& b = cube_corners[e[1]];
        const float den = n.dot(b - a);
        if (den == 0.0f)
            continue;   // edge parallel to the plane
        // t is where the edge meets the plane through the plane's centre. With normal (0,0,1),
        // centre at the origin and h = 128, the edge c0 (-128,128,128) to c4 (-128,128,-128) has
        // den -256 and t 0.5, which gives the point (-128,128,0).
        const float t = n.dot(c - a) / den;
        // Both ends are included, so a plane through a cube corner adds that corner once for each
        // edge it cuts there.
        if (t >= 0.0f && t <= 1.0f)
            section.push_back(a + (b - a) * t);
    }
    // A plane pushed out of the cube cuts no edge: keep the planes' mean.
    if (section.empty())
        return;
    Vector sum(0, 0, 0, 0);
    for (const Vector& s : section)
        sum += s;
    const float k = float(section.size());
    sum.x /= k; sum.y /= k; sum.z /= k;
    centre = sum;
}

void PlaneWidgetInCube::add_default_plane()
{
    planes.emplace_back();
}

void PlaneWidgetInCube::apply_clip_planes() const
{
    // Missing planes get an equation that keeps everything.
    static const double keep_all[4] = {0.0, 0.0, 0.0, 1.0};
    // Only indices 0 to 5 become clip planes. glClipPlane takes each equation through the
    // modelview matrix in effect at this call, so the caller must set that matrix first.
    for (int i = 0; i < 6; ++i) {
        const double* eq = size_t(i) < planes.size() ? planes[size_t(i)].equation() : keep_all;
        glClipPlane(GLenum(GL_CLIP_PLANE0 + i), eq);
    }
}

void PlaneWidgetInCube::enable_clip_planes() const
{
    for (int i = 0; i < 6; ++i)
        glEnable(GLenum(GL_CLIP_PLANE0 + i));
}

void PlaneWidgetInCube::disable_clip_planes() const
{
    for (int i = 0; i < 6; ++i)
        glDisable(GLenum(GL_CLIP_PLANE0 + i));
}

void PlaneWidgetInCube::draw_outlines() const
{
    glLineWidth(1.0f);
    for (size_t i = 0; i < planes.size(); ++i) {
        if (show_all != 0 || int(i) == current)
            planes[i].draw(GL_LINE_LOOP);
    }
}

void PlaneWidgetInCube::draw_textured() const
{
    // Every corner gets r = 0.5 and fixed s and t, so each quad shows the same texture layer
    // wherever it has been moved.
    static const float tex[4][3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}};
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_3D);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    for (const PlaneWidget& p : planes) {
        for (int k = 0; k < 4; ++k) {
            glTexCoord3fv(tex[k]);
            glVertex3f(p.corners[k].x, p.corners[k].y, p.corners[k].z);
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
}

void PlaneWidgetInCube::draw_section() const
{
    if (planes.empty())
        return;
    const PlaneWidget& p0 = planes[0];
    glPushMatrix();
    // Everything up to glPopMatrix, the section points included, is shifted by centre minus plane
    // 0's centre.
    glTranslatef(centre.x - p0.centre.x, centre.y - p0.centre.y, centre.z - p0.centre.z);
    glPointSize(10.0f);
    glColor4f(0, 1, 0, 1);
    glBegin(GL_POINTS);
    for (const Vector& s : section)
        glVertex3f(s.x, s.y, s.z);
    glEnd();
    glColor4f(1, 1, 0, 1);
    glBegin(GL_POINTS);
    glVertex3f(centre.x, centre.y, centre.z);
    glEnd();
    glColor4f(1, 1, 1, 1);
    p0.draw(GL_LINE_LOOP);
    glPopMatrix();
}

bool PlaneWidgetInCube::save(const QString& file_name) const
{
    const std::string text = format_clip_planes(planes);
    if (!write_file_replacing(file_name, QByteArray::fromStdString(text))) {
        std::fputs("ERROR: SAVING FILE .CLP File! PlaneWidgetInCube::save(QString filename)\n", stdout);
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool PlaneWidgetInCube::load(const QString& file_name)
{
    std::vector<QByteArray> lines;
    if (!read_file_lines(file_name, &lines)) {
        std::fputs("ERROR: OPENING FILE .CLP File! PlaneWidgetInCube::load() /n", stdout);
        std::fflush(stdout);
        return false;
    }
    // Parsing works on a copy, so planes are swapped and the section rebuilt only when the parse
    // succeeds.
    std::vector<PlaneWidget> loaded = planes;
    if (!parse_clip_planes(lines, loaded))
        return false;
    planes.swap(loaded);
    update_section();
    return true;
}
