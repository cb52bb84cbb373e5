#pragma once

// The system's small value type: points, directions, normals, colours,
// quaternions and brick centres. Plain public data; `len` is only a cache
// written by length(), normalize() and divide_components().
class Vector {
public:
    float x, y, z, w;
    float len;

    Vector() : x(0), y(0), z(0), w(1) {}
    Vector(float x_, float y_) : x(x_), y(y_), z(0), w(1) {}
    Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(1) {}
    Vector(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Vector(int n)
        : x(float(n)), y(float(n)), z(float(n)), w(float(n)) {}
    Vector(const Vector& o) : x(o.x), y(o.y), z(o.z), w(o.w) {}

    Vector& operator=(const Vector& o) {
        x = o.x; y = o.y; z = o.z; w = o.w;
        return *this;
    }

    float length();
    void normalize();              // divides x, y, z and w by the 3D length
    Vector normalized() const;     // 4D length; result w = 1
    void cross(const Vector& a, const Vector& b);
    Vector crossed(Vector o) const;
    void cross_assign(Vector o);
    float cross2d(Vector o) const { return x * o.y - y * o.x; }
    void set_normal(const Vector& a, const Vector& b, const Vector& c);
    float dot(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector transform(const float* m) const;
    float& operator[](int i);
    void round(int n);

    bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector& o) const { return !(*this == o); }

    Vector negated() const { return Vector(-x, -y, -z, w); }
    Vector perpendicular() const { return Vector(-y, x, z, w); }

    Vector operator+(const Vector& o) const { return Vector(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vector operator-(const Vector& o) const { return Vector(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    Vector& set_all(const float& s) { x = y = z = w = s; return *this; }
    void set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; w = 0; }
    void lerp(const Vector& a, const Vector& b, float t, float total);
};

Vector operator*(float s, const Vector& v);
Vector operator*(const Vector& v, float s);
Vector operator*(int s, const Vector& v);
Vector operator*(const Vector& v, int s);
Vector operator/(const Vector& v, float s);
Vector operator/(const Vector& v, int s);

// x ascending, then y ascending, then z descending.
bool operator<(const Vector& a, const Vector& b);
bool operator>(const Vector& a, const Vector& b);

Vector multiply_components(const Vector& a, const Vector& b);
Vector add_components(const Vector& a, const Vector& b);
Vector subtract_components(const Vector& a, const Vector& b);
Vector divide_components(const Vector& a, Vector& b);

// Rounds half up for positive values; truncates the shifted value toward zero.
float round_to_decimals(float x, int n);

// Double-precision twin; nothing in the program uses it yet.
class VectorD {
public:
    double x, y, z, w;
    VectorD() : x(0), y(0), z(0), w(1) {}
    explicit VectorD(int n) : x(n), y(n), z(n), w(n) {}
    VectorD(double x_, double y_) : x(x_), y(y_), z(0), w(1) {}
    VectorD(double x_, double y_, double z_) : x(x_), y(y_), z(z_), w(1) {}
    VectorD(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
    VectorD transform(const double* m) const;
};
bool operator<(const VectorD& a, const VectorD& b);
