// RigidBodyMath: the small double-precision vector and 3 x 3 matrix operations
// the rigid bodies compute with. Vectors are three doubles, matrices nine doubles
// row-major acting on column vectors (out = M v), as the body state stores them.
#pragma once
#include <cmath>

namespace rb {

inline void Set(double out[3], double x, double y, double z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
inline void Copy(double out[3], const double a[3]) { Set(out, a[0], a[1], a[2]); }
inline void Add(double out[3], const double a[3], const double b[3]) {
    Set(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}
inline void Sub(double out[3], const double a[3], const double b[3]) {
    Set(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
inline void Scale(double out[3], const double a[3], double k) { Set(out, a[0] * k, a[1] * k, a[2] * k); }
// out += k a
inline void AddScaled(double out[3], const double a[3], double k) {
    out[0] += a[0] * k;
    out[1] += a[1] * k;
    out[2] += a[2] * k;
}
inline double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// out may be a or b.
inline void Cross(double out[3], const double a[3], const double b[3]) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    Set(out, x, y, z);
}
inline double Length(const double a[3]) { return std::sqrt(Dot(a, a)); }
inline double Distance(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Length(d);
}
// The unit vector of a; a zero vector stays zero.
inline void Normalize(double out[3], const double a[3]) {
    const double len = Length(a);
    if (len > 0) Scale(out, a, 1.0 / len);
    else Set(out, 0, 0, 0);
}

// out = M v (out may be v).
inline void MulMatVec(double out[3], const double m[9], const double v[3]) {
    const double x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    const double y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    const double z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
    Set(out, x, y, z);
}
// out = A B (out must not be A or B).
inline void MulMat(double out[9], const double a[9], const double b[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
}
// out = A B^T (out must not be A or B).
inline void MulMatTransposed(double out[9], const double a[9], const double b[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = a[r * 3] * b[c * 3] + a[r * 3 + 1] * b[c * 3 + 1] + a[r * 3 + 2] * b[c * 3 + 2];
}
inline void Identity(double out[9]) {
    for (int i = 0; i < 9; ++i) out[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

}   // namespace rb
