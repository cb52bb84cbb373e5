#pragma once

#include "Vector.h"

// Rotation quaternion: x, y, z the vector part, w the scalar part. Never
// normalised implicitly.
class Quaternion {
public:
    Vector q;

    Quaternion() : q(0, 0, 0, 1) {}

    void set_axis_angle(Vector axis, float degrees);
    Quaternion operator*(Quaternion o) const;
    Vector rotate(const Vector& v) const;
    void to_matrix(float* m) const;
    void to_euler(Vector* out) const;   // radians
};

void slerp(const Quaternion& a, const Quaternion& b, float t, Quaternion* out);
