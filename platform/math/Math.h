// Vectors, matrices, quaternions and planes for the whole game: row vectors in a
// left-handed world with +Y up, so a point is transformed as v' = v * M and a world
// matrix is scale * rotation * translation, the convention every data file, shader
// and saved game of the game was made with.
//
// How the game code names things (decided once, here):
// - Types are plain records of floats in the global namespace, used on nearly every
//   line of spatial code: Vec3 (12 bytes), Vec4 (16), Quat (16, x y z w), Mat4
//   (64, m[row][column], row by row), Plane (16, a b c d for ax + by + cz + d = 0).
//   Vec3{} and Plane{} are zero; Quat{} and Mat4{} are the identity.
// - Vectors have the usual operators; Mat4 * Mat4 is "first a, then b" (the
//   product order of row vectors). Quaternions have no operator* on purpose: their
//   product is QuaternionMultiply (a, b), which likewise means "first a, then b".
// - The builders are named after what they make, prefix first (MatrixRotationAxis,
//   QuaternionSlerp, PlaneFromPoints) and return their result by value.
// - Angles are radians; a rotation by a positive angle about an axis turns
//   clockwise when looking along the axis towards the origin (left-handed), so a
//   positive yaw turns +Z towards +X.
// - A zero vector normalises to the zero vector; nothing here ever returns NaN for
//   finite input.
#pragma once

#include <cmath>

// pi as the float the game computes with, and twice that.
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend constexpr bool operator==(const Vec4&, const Vec4&) = default;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // The first three elements of a row: for a rotation, rows 0, 1 and 2 are the
    // local right, up and forward axes; row 3 is the translation.
    constexpr Vec3 Row3(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    constexpr void SetRow(int r, const Vec3& v, float w) {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
        m[r][3] = w;
    }
    friend constexpr bool operator==(const Mat4&, const Mat4&) = default;
};

struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
    constexpr Vec3 Normal() const { return {a, b, c}; }
    friend constexpr bool operator==(const Plane&, const Plane&) = default;
};

static_assert(sizeof(Vec3) == 12 && sizeof(Vec4) == 16 && sizeof(Quat) == 16);
static_assert(sizeof(Mat4) == 64 && sizeof(Plane) == 16);

// ---- 3-vectors -------------------------------------------------------------

constexpr Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(float s, const Vec3& a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator/(const Vec3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr Vec3& operator+=(Vec3& a, const Vec3& b) { return a = a + b; }
constexpr Vec3& operator-=(Vec3& a, const Vec3& b) { return a = a - b; }
constexpr Vec3& operator*=(Vec3& a, float s) { return a = a * s; }

constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float LengthSq(const Vec3& a) { return Dot(a, a); }
inline float Length(const Vec3& a) { return std::sqrt(LengthSq(a)); }
// Unit vector along a; the zero vector stays zero.
inline Vec3 Normalize(const Vec3& a) {
    float len = Length(a);
    return len > 0 ? a / len : Vec3{};
}
// a + (b - a) * t
constexpr Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
constexpr Vec3 Minimize(const Vec3& a, const Vec3& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr Vec3 Maximize(const Vec3& a, const Vec3& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

// ---- transforms of vectors -------------------------------------------------

// (v, 1) * m, the whole 4-vector.
constexpr Vec4 Transform(const Vec3& v, const Mat4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
}
// v * m for a 4-vector.
constexpr Vec4 Transform(const Vec4& v, const Mat4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}
// A point: (v, 1) * m, divided by the resulting w (projective). A w of exactly 0
// (a point on the camera plane) is not divided, so the result stays finite.
constexpr Vec3 TransformCoord(const Vec3& v, const Mat4& m) {
    Vec4 r = Transform(v, m);
    if (r.w == 0) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}
// A direction: (v, 0) * m, the translation row ignored.
constexpr Vec3 TransformNormal(const Vec3& v, const Mat4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// ---- matrices --------------------------------------------------------------

// a * b: a point transformed by the product is transformed by a, then by b.
constexpr Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}
constexpr Mat4& operator*=(Mat4& a, const Mat4& b) { return a = a * b; }

constexpr Mat4 MatrixIdentity() { return Mat4{}; }
Mat4 MatrixTranspose(const Mat4& m);
float MatrixDeterminant(const Mat4& m);
// The inverse of m into *out, with m's determinant into *determinant (either may
// be null). A singular matrix (determinant 0) returns false and leaves *out as it
// was; the determinant is still written.
bool MatrixInverse(const Mat4& m, Mat4* out, float* determinant = nullptr);

Mat4 MatrixTranslation(float x, float y, float z);
inline Mat4 MatrixTranslation(const Vec3& t) { return MatrixTranslation(t.x, t.y, t.z); }
Mat4 MatrixScaling(float sx, float sy, float sz);
Mat4 MatrixRotationX(float angle);
Mat4 MatrixRotationY(float angle);
Mat4 MatrixRotationZ(float angle);
// Rotation about any axis (normalised here; a zero axis gives the identity).
Mat4 MatrixRotationAxis(const Vec3& axis, float angle);
// Roll about Z first, then pitch about X, then yaw about Y:
// RotationZ (roll) * RotationX (pitch) * RotationY (yaw).
Mat4 MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
// The rotation of a unit quaternion; its fourth row is (0, 0, 0, 1).
Mat4 MatrixRotationQuaternion(const Quat& q);
// The transformation
//   Sc^-1 * SR^-1 * S * SR * Sc * Rc^-1 * R * Rc * T
// (scaling centre Sc, scaling rotation SR, scaling S, rotation centre Rc, rotation
// R, translation T); a null argument leaves its factor out.
Mat4 MatrixTransformation(const Vec3* scalingCentre, const Quat* scalingRotation, const Vec3* scaling,
                          const Vec3* rotationCentre, const Quat* rotation, const Vec3* translation);
// The usual world matrix: scale * rotation * translation.
Mat4 MatrixTransformation(const Vec3& scaling, const Quat& rotation, const Vec3& translation);
// View matrix of an eye at `eye` looking at `at`, with `up` telling which way is up.
Mat4 MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Projections map view-space depth zn..zf to 0..1.
Mat4 MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);
Mat4 MatrixOrthoLH(float width, float height, float zn, float zf);

// ---- quaternions -----------------------------------------------------------

constexpr Quat QuaternionIdentity() { return Quat{}; }
constexpr float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Length(const Quat& q) { return std::sqrt(Dot(q, q)); }
// q scaled to length 1; a zero quaternion gives the identity.
Quat QuaternionNormalize(const Quat& q);
constexpr Quat QuaternionConjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
// Rotation by angle about axis (normalised here; a zero axis gives the identity).
Quat QuaternionRotationAxis(const Vec3& axis, float angle);
// The same rotation as MatrixRotationYawPitchRoll.
Quat QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
// The rotation held in the upper 3 x 3 of m (expected orthonormal).
Quat QuaternionRotationMatrix(const Mat4& m);
// The rotation a followed by b: MatrixRotationQuaternion of the result equals
// MatrixRotationQuaternion (a) * MatrixRotationQuaternion (b).
Quat QuaternionMultiply(const Quat& a, const Quat& b);
// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc: when
// a and b lie in opposite hemispheres, -b (the same rotation) is the end point.
Quat QuaternionSlerp(const Quat& a, const Quat& b, float t);

// ---- planes ----------------------------------------------------------------

constexpr float PlaneDotCoord(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
constexpr float PlaneDotNormal(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z; }
constexpr Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal) {
    return {normal.x, normal.y, normal.z, -Dot(point, normal)};
}
// The plane through three points, with the unit normal (b - a) x (c - a).
Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c);
// The plane scaled so that its normal has length 1 (a zero normal stays as it is).
Plane PlaneNormalize(const Plane& p);
// The plane transformed by a matrix; m must be the inverse transpose of the matrix
// that transforms the points.
Plane PlaneTransform(const Plane& p, const Mat4& m);
// Where the line through p0 and p1 meets the plane; false when it is parallel.
bool PlaneIntersectLine(const Plane& p, const Vec3& p0, const Vec3& p1, Vec3* out);
