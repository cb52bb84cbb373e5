/*
 * Implements the trackball. click stores the current rotation and the sphere point under the
 * mouse. drag turns the press and current sphere points into a quaternion, composes it with the
 * stored rotation and writes the result into transform's rotation part, keeping its scale.
 * mouse_move hands off to drag while rotating; otherwise it zooms through transform[14] or pans
 * through transform[12] and transform[13], once start_zoom or start_pan has set its flag and
 * last_mouse. Null or non-finite mouse positions are ignored.
 */
#include "ArcBall.h"

#include <cmath>

namespace {

bool finite_xy(const Vector* v)
{
    return v && std::isfinite(v->x) && std::isfinite(v->y);
}

// A window of one pixel or less would give an infinite or negative factor.
float bound_factor(float extent)
{
    // The negated test also catches NaN. Example: a width of 801 gives 1 / 400, so x = 0 maps to
    // -1 and x = 800 maps to +1.
    if (!(extent >= 2.0f))
        extent = 2.0f;
    return 1.0f / ((extent - 1.0f) * 0.5f);
}

} // namespace

ArcBall::ArcBall()
{
    matrix4_set_identity(transform);
    matrix3_set_identity(start_rotation);
    matrix3_set_identity(current_rotation);
}

ArcBall::ArcBall(float width, float height) : ArcBall()
{
    set_bounds(width, height);
}

void ArcBall::set_bounds(float width, float height)
{
    width_factor = bound_factor(width);
    height_factor = bound_factor(height);
}

Vector ArcBall::sphere_point(const Vector& mouse, float* l2_out) const
{
    float px = mouse.x, py = mouse.y;
    // Modes 1 and 2 leave the other coordinate in raw pixels, and the default case leaves both in
    // raw pixels.
    switch (map_mode) {
    case 0:
        px = mouse.x * width_factor - 1.0f;
        py = 1.0f - mouse.y * height_factor;
        break;
    case 1:
        py = 1.0f - mouse.y * height_factor;
        break;
    case 2:
        px = mouse.x * width_factor - 1.0f;
        break;
    default:
        break;
    }
    const float l2 = px * px + py * py;
    if (l2_out)
        *l2_out = l2;
    Vector p(px, py, 0.0f);
    // Outside the unit disc the point is pulled onto the rim at z = 0; inside it, z lifts the
    // point onto the sphere. Example: (0.6, 0) gets z = 0.8.
    if (l2 > 1.0f) {
        const float l = std::sqrt(l2);
        p.x = px / l;
        p.y = py / l;
    } else {
        p.z = std::sqrt(1.0f - l2);
    }
    return p;
}

void ArcBall::click(const Vector* mouse)
{
    if (!finite_xy(mouse))
        return;
    rotating = true;
    for (int i = 0; i < 9; ++i)
        start_rotation[i] = current_rotation[i];
    const Vector p = sphere_point(*mouse);
    start_point.x = p.x;
    start_point.y = p.y;
    start_point.z = p.z;
}

void ArcBall::mouse_move(const Vector* mouse)
{
    if (!finite_xy(mouse))
        return;
    if (rotating) {
        drag(mouse);
        return;
    }
    // Zoom shifts transform[14] by the vertical delta times 0.005, scaled by 1 + z: double at the
    // sphere's centre, single on or past the rim. last_mouse is not updated here, so each step is
    // measured from where the zoom started. Example: 10 pixels at the centre adds 0.1.
    if (zooming && mouse->y != last_mouse.y) {
        float l2 = 0.0f;
        sphere_point(*mouse, &l2);
        transform[14] += (mouse->y - last_mouse.y) * (1.0f + (l2 > 1.0f ? 0.0f : std::sqrt(1.0f - l2))) * 0.005f;
    } else if (panning) {
        // Pan moves an eighth of a unit per pixel. y is subtracted because window y grows
        // downwards.
        const float dx = (mouse->x - last_mouse.x) * 0.125f;
        const float dy = (mouse->y - last_mouse.y) * 0.125f;
        last_mouse.x = mouse->x;
        last_mouse.y = mouse->y;
        transform[12] += dx;
        transform[13] -= dy;
    }
}

void ArcBall::drag(const Vector* mouse)
{
    if (!finite_xy(mouse))
        return;
    const Vector p = sphere_point(*mouse);
    end_point.x = p.x;
    end_point.y = p.y;
    end_point.z = p.z;

    Vector perp;
    perp.cross(start_point, end_point);
    Vector q(0.0f, 0.0f, 0.0f, 0.0f);
    // The quaternion (cross, dot) of two unit vectors turns by twice the angle between them. When
    // the points are nearly parallel, q stays zero, which matrix3_from_quaternion turns into the
    // identity, so the rotation falls back to the one at the press. An axis_constraint outside 0-6
    // also leaves q zero.
    if (perp.length() > 0.00001f) {
        q.w = start_point.dot(end_point);
        switch (axis_constraint) {
        case 0: case 1: case 2:
            q.x = perp.x; q.y = perp.y; q.z = perp.z;
            break;
        case 3: case 4:
            q.x = perp.z; q.y = perp.y; q.z = perp.x;
            break;
        case 5: case 6:
            q.x = perp.x; q.y = perp.z; q.z = perp.y;
            break;
        default:
            break;
        }
    }
    float r[9];
    matrix3_from_quaternion(r, q);
    // r = r * start_rotation, so the drag's turn is applied on top of the rotation held at the
    // press.
    matrix3_multiply(r, start_rotation);
    for (float v : r) {
        if (!std::isfinite(v))
            return;   // keep the view matrix sound
    }
    for (int i = 0; i < 9; ++i)
        current_rotation[i] = r[i];
    matrix4_set_rotation_keep_scale(transform, current_rotation);
}

void ArcBall::start_zoom(const float* point)
{
    zooming = true;
    last_mouse.x = point[0];
    last_mouse.y = point[1];
}

void ArcBall::start_pan(const float* point)
{
    panning = true;
    last_mouse.x = point[0];
    last_mouse.y = point[1];
}

void ArcBall::translate(float dx, float dy, float dz)
{
    transform[12] += dx;
    transform[13] += dy;
    transform[14] += dz;
}
