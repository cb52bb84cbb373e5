/*
 * Keeps a look-at camera as three point pairs: the shown eye and target, the start points each
 * move is measured from, and the goal points a move heads for. Every move method builds a new eye
 * and target from the start points and hands them to move_to, which jumps at once when smooth is
 * off or else arms a countdown; repeated calls to step then slide eye and target from start to
 * goal. look and resize drive the OpenGL view and projection, and the mouse handlers turn pointer
 * motion into look-around or orbit moves.
 */
#include "Camera.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>
#include <QMouseEvent>

#include "Quaternion.h"

const Vector camera_up(0, 1, 0);
const Vector camera_y_axis(0, 1, 0);
const Vector camera_default_eye(0, 0, 1);
const Vector camera_origin(0, 0, 0);

namespace {

// Three-dimensional unit vector; w set to 1. A zero vector stays zero.
Vector unit3(const Vector& v)
{
    // Length over x, y and z only, so w never takes part; for example (3, 4, 0) has length 5 and
    // becomes (0.6, 0.8, 0).
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l == 0.0f)
        return Vector(0, 0, 0);
    return Vector(v.x / l, v.y / l, v.z / l);
}

Vector xyz(const Vector& v) { return Vector(v.x, v.y, v.z); }

Quaternion turn(const Vector& axis, float degrees)
{
    Quaternion q;
    q.set_axis_angle(axis, degrees);
    return q;
}

} // namespace

Camera::Camera(const Vector& eye_point) : Camera(eye_point, camera_origin, camera_y_axis) {}

Camera::Camera(const Vector& eye_point, const Vector& target_point)
    : Camera(eye_point, target_point, camera_y_axis) {}

Camera::Camera(const Vector& eye_point, const Vector& target_point, const Vector& up_direction)
    : eye(eye_point), start_eye(eye_point), goal_eye(eye_point),
      target(target_point), start_target(target_point), goal_target(target_point),
      up(unit3(up_direction)) {}

void Camera::set(const Vector& eye_point, const Vector& target_point, const Vector& up_direction)
{
    // With start, goal and shown point all equal, a step still pending interpolates between
    // identical points and leaves the camera where set put it.
    eye = start_eye = goal_eye = eye_point;
    target = start_target = goal_target = target_point;
    // Normalised in three dimensions: w would otherwise shorten the up.
    up = unit3(up_direction);
    fov = 90.0f;
    width = 800;
    height = 600;
    near_plane = 0.01f;
    far_plane = 10000.0f;
    step_count = 50;
    focal_length = 10.0f;
    smooth = false;
}

void Camera::set(const Vector& eye_point, const Vector& target_point)
{
    set(eye_point, target_point, camera_y_axis);
}

void Camera::set(const Vector& eye_point)
{
    set(eye_point, camera_origin, camera_y_axis);
}

void Camera::look() const
{
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    draw_target();
}

void Camera::draw_target() const
{
    glPushMatrix();
    glTranslatef(target.x, target.y, target.z);
    glColor3f(1, 1, 1);
    glBegin(GL_LINES);
    glVertex3f(0, -0.5f, 0); glVertex3f(0, 0.5f, 0);
    glVertex3f(-0.5f, 0, 0); glVertex3f(0.5f, 0, 0);
    glVertex3f(0, 0, -0.5f); glVertex3f(0, 0, 0.5f);
    glEnd();
    glPopMatrix();
}

void Camera::resize(int w, int h)
{
    // A zero size becomes 1, keeping the aspect ratio below finite.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // Integer halves: an 801 by 600 window gives a centre of (400, 300), the point look-around
    // measures from.
    screen_centre = Vector(float(w / 2), float(h / 2), 0);
    width = w;
    height = h;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The window's own aspect, so that the picture keeps its proportions.
    gluPerspective(fov, double(w) / double(h), near_plane, far_plane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Camera::move_to(const Vector& eye_goal, const Vector& target_goal)
{
    goal_eye = eye_goal;
    goal_target = target_goal;
    if (!smooth) {
        eye = start_eye = goal_eye;
        target = start_target = goal_target;
        return;
    }
    // A move arriving mid-slide restarts from where the camera is shown now, so the motion does
    // not jump back to the old start.
    if (steps_left > 0) {
        start_eye = eye;
        start_target = target;
    }
    steps_left = step_count;
}

void Camera::move_up(float d)
{
    const Vector off = d * xyz(up);
    move_to(xyz(start_eye + off), xyz(start_target + off));
}

void Camera::move_forward(float d)
{
    const Vector off = d * unit3(start_target - start_eye);
    move_to(xyz(start_eye + off), xyz(start_target + off));
}

void Camera::strafe(float d)
{
    // When the view runs parallel to up the cross product is zero and unit3 keeps it zero, so the
    // strafe moves nothing.
    const Vector off = d * unit3(xyz(up).crossed(start_target - start_eye));
    move_to(xyz(start_eye + off), xyz(start_target + off));
}

void Camera::zoom(float d)
{
    // Only the eye moves, so the distance to the fixed target shrinks by d; a d larger than that
    // distance carries the eye past the target.
    const Vector off = d * unit3(start_target - start_eye);
    move_to(xyz(start_eye + off), start_target);
}

Vector Camera::side_axis() const
{
    return unit3(xyz(start_eye - start_target).crossed(up));
}

void Camera::pitch(float angle)
{
    // The view vector is turned about the side axis and re-attached at the eye, so the eye stays
    // put, the target swings and its distance is kept.
    const Vector dir = turn(side_axis(), angle).rotate(start_target - start_eye);
    move_to(start_eye, xyz(start_eye + dir));
}

void Camera::yaw(float angle)
{
    const Vector dir = turn(up, angle).rotate(start_target - start_eye);
    move_to(start_eye, xyz(start_eye + dir));
}

void Camera::orbit_horizontal(float angle)
{
    // Here the arm from target to eye is turned, so the target stays put and the eye circles it at
    // a fixed distance.
    const Vector arm = turn(up, angle).rotate(start_eye - start_target);
    move_to(xyz(start_target + arm), start_target);
}

void Camera::orbit_vertical(float angle)
{
    const Vector arm = turn(side_axis(), angle).rotate(start_eye - start_target);
    move_to(xyz(start_target + arm), start_target);
}

void Camera::look_around(float a, float b)
{
    // Both turns go into one quaternion, so a single move_to carries the whole look; a turns about
    // up and b about the side axis.
    const Quaternion q = turn(side_axis(), b) * turn(up, a);
    const Vector dir = q.rotate(start_target - start_eye);
    move_to(start_eye, xyz(start_eye + dir));
}

void Camera::orbit(float a, float b)
{
    const Quaternion q = turn(up, b) * turn(side_axis(), a);
    const Vector arm = q.rotate(start_eye - start_target);
    move_to(xyz(start_target + arm), start_target);
}

void Camera::step()
{
    // With no steps left the slide is over: start takes the goal so later moves are measured from
    // it.
    if (steps_left < 1) {
        start_eye = goal_eye;
        start_target = goal_target;
        steps_left = 0;
        return;
    }
    // s runs from 1 down to 1/step_count: with step_count 50, steps_left 50 gives s = 1 and eye at
    // start, 25 gives s = 0.5 and eye halfway.
    const float s = float(steps_left) / float(step_count);
    eye = goal_eye + (start_eye - goal_eye) * s;
    target = goal_target + (start_target - goal_target) * s;
    --steps_left;
}

void Camera::mouse_press(const QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        mouse_mode = 1;
    } else if (event->button() == Qt::LeftButton) {
        mouse_mode = 2;
        last_mouse = Vector(float(event->position().toPoint().x()), float(event->position().toPoint().y()), 0);
    }
}

void Camera::mouse_move(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const Vector pos(float(p.x()), float(p.y()), 0);
    if (mouse_mode == 1) {
        // The offset from the window centre sets the turn: a pointer 80 pixels right of centre
        // gives look_around(-10, 0).
        const Vector d = pos - screen_centre;
        if (d.x != 0.0f || d.y != 0.0f)
            look_around(-d.x * 0.125f, d.y * 0.125f);
    } else if (mouse_mode == 2) {
        const Vector d = pos - last_mouse;
        if (d.x != 0.0f || d.y != 0.0f) {
            // last_mouse advances only when the pointer moved, so each orbit uses the motion since
            // the previous event.
            last_mouse = pos;
            orbit(-d.y * 0.125f, d.x * 0.125f);
        }
    }
}

void Camera::mouse_release()
{
    mouse_mode = 0;
}
