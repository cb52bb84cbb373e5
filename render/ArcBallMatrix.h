#pragma once

// Small matrix helpers on plain float arrays in OpenGL's column-major order:
// a 4x4 matrix has element (r, c) at m[4c + r], a 3x3 matrix at m[3c + r].

#include "Vector.h"

void matrix4_set_identity(float* m);
void matrix3_set_identity(float* m);
void matrix4_set_zero(float* m);
void matrix3_set_zero(float* m);

// r = rotation of the quaternion q = (x, y, z, w); a zero q gives the identity.
void matrix3_from_quaternion(float* r, const Vector& q);

// a = a * b.
void matrix3_multiply(float* a, const float* b);

// Mean length of the first three columns of m's upper-left 3x3. When given,
// r3 receives those columns normalised, and m4 a copy of m with them
// normalised.
float matrix4_scale(const float* m, float* r3 = nullptr, float* m4 = nullptr);

// m's upper-left 3x3 = matrix4_scale(m) * r; translation and last row stay.
void matrix4_set_rotation_keep_scale(float* m, const float* r);

// v = (rotation part of m read row by row) * v + translation of m; w = 1.
void matrix4_transform_point(const float* m, Vector* v);

float matrix4_determinant3(const float* m);
void matrix4_inverse3(float* out, const float* m);
void matrix4_transpose(float* out, const float* m);
void matrix4_copy_rotation(float* out, const float* m);
void matrix4_set_rotation(float* m, const float* r);
void matrix4_scale_rotation(float* m, float s);
void matrix3_transform(const float* r, Vector* v);
