/*
 * Declares a 4x4 float matrix with value semantics, stored column-major, with builders for
 * rotations and basis changes, a product, a sum and the matrix–vector product. The default
 * constructor zeroes every element, so set_diagonal on a fresh matrix gives the identity.
 */
#pragma once

#include <ostream>

#include "Vector.h"

// 4x4 float matrix in OpenGL's column-major layout: element (r, c) at m[4c + r].
class Matrix4x4 {
public:
    float m[16];

    Matrix4x4();
    ~Matrix4x4() = default;
    Matrix4x4(const Matrix4x4&) = default;
    Matrix4x4& operator=(const Matrix4x4&) = default;

    float& operator[](int i) { return m[i]; }
    const float& operator[](int i) const { return m[i]; }

    void set_diagonal();
    void transpose();
    void set_rotation_euler(float ax, float ay, float az);
    static Matrix4x4 multiply(const Matrix4x4& a, const Matrix4x4& b);
    static Matrix4x4 add(const Matrix4x4& a, const Matrix4x4& b);
    void set_basis_change(Vector a1, Vector a2, Vector a3, Vector b1, Vector b2, Vector b3);
    void set_rotation_between(Vector a, Vector b);
};

Vector operator*(const Matrix4x4& m, const Vector& v);
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);
