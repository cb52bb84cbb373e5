#pragma once

#include "Vector.h"

class QMouseEvent;

extern const Vector camera_up;
extern const Vector camera_y_axis;
extern const Vector camera_default_eye;
extern const Vector camera_origin;

// Look-at camera with a perspective projection and a smooth move of eye and
// target to a goal over `step_count` steps.
class Camera {
public:
    Vector eye = Vector(0, 0, 1);
    Vector start_eye = Vector(0, 0, 1);
    Vector goal_eye = Vector(0, 0, 1);
    Vector target = Vector(0, 0, 0);
    Vector start_target = Vector(0, 0, 0);
    Vector goal_target = Vector(0, 0, 0);
    Vector up = Vector(0, 1, 0);
    int steps_left = 0;
    int step_count = 50;
    bool smooth = true;
    float fov = 90.0f;
    float near_plane = 0.01f;
    float far_plane = 10000.0f;
    float focal_length = 10.0f;
    int width = 800;
    int height = 600;
    int mouse_mode = 0;   // 0 none, 1 look around, 2 orbit
    Vector screen_centre = Vector(0, 0, 0);
    Vector last_mouse = Vector(0, 0, 0);

    Camera() = default;
    explicit Camera(const Vector& eye_point);
    Camera(const Vector& eye_point, const Vector& target_point);
    Camera(const Vector& eye_point, const Vector& target_point, const Vector& up_direction);

    void set(const Vector& eye_point, const Vector& target_point, const Vector& up_direction);
    void set(const Vector& eye_point, const Vector& target_point);
    void set(const Vector& eye_point);

    // OpenGL: need a current context.
    void look() const;
    void draw_target() const;
    void resize(int w, int h);

    void move_to(const Vector& eye_goal, const Vector& target_goal);
    void move_up(float d);
    void move_forward(float d);
    void strafe(float d);
    void zoom(float d);
    void pitch(float angle);
    void yaw(float angle);
    void orbit_horizontal(float angle);
    void orbit_vertical(float angle);
    void look_around(float a, float b);
    void orbit(float a, float b);
    void step();

    void mouse_press(const QMouseEvent* event);
    void mouse_move(const QMouseEvent* event);
    void mouse_release();

    // Unit side axis (eye - target) x up, from the start points.
    Vector side_axis() const;
};
