// The larger math builders: inverse, rotations, view and projection matrices,
// quaternion conversions and interpolation, planes.
#include "platform/math/Math.h"

// Builds matrices, quaternions and planes for row vectors, and takes some of them apart again. The
// functions share no state: each works from its arguments and hands back a fresh value, so calls
// may come in any order. Most matrix builders start from a default Mat4, which is the identity,
// and overwrite just the elements that differ. Larger results are composed from smaller ones:
// determinant and inverse both go through Minors, the axis rotations through PlaneRotation, and
// the general transformation through the translation, scaling and quaternion builders.
Mat4 MatrixTranspose(const Mat4& m) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// The 2 x 2 sub-determinants of the lower two rows and of the upper two rows;
// every cofactor of a 4 x 4 matrix is a sum of three products of them.
struct Minors {
    // Both arrays list the column pairs in the order 01, 02, 03, 12, 13, 23, so hi[4] comes from
    // columns 1 and 3 of rows 0 and 1. Determinant and MatrixInverse depend on this order.
    float lo[6], hi[6];
    explicit Minors(const Mat4& a) {
        const float(*m)[4] = a.m;
        hi[0] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        hi[1] = m[0][0] * m[1][2] - m[0][2] * m[1][0];
        hi[2] = m[0][0] * m[1][3] - m[0][3] * m[1][0];
        hi[3] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
        hi[4] = m[0][1] * m[1][3] - m[0][3] * m[1][1];
        hi[5] = m[0][2] * m[1][3] - m[0][3] * m[1][2];
        lo[0] = m[2][0] * m[3][1] - m[2][1] * m[3][0];
        lo[1] = m[2][0] * m[3][2] - m[2][2] * m[3][0];
        lo[2] = m[2][0] * m[3][3] - m[2][3] * m[3][0];
        lo[3] = m[2][1] * m[3][2] - m[2][2] * m[3][1];
        lo[4] = m[2][1] * m[3][3] - m[2][3] * m[3][1];
        lo[5] = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    }
    float Determinant() const {
        // Expansion by pairs of rows: each upper minor meets the lower minor of the two columns it
        // does not use, which is why the indices of each product add up to 5. For the identity
        // just hi[0] and lo[5] are 1, giving 1.
        return hi[0] * lo[5] - hi[1] * lo[4] + hi[2] * lo[3] + hi[3] * lo[2] - hi[4] * lo[1] + hi[5] * lo[0];
    }
};

} // namespace

float MatrixDeterminant(const Mat4& m) { return Minors(m).Determinant(); }

bool MatrixInverse(const Mat4& a, Mat4* out, float* determinant) {
    const Minors k(a);
    const float det = k.Determinant();
    if (determinant) *determinant = det;
    // Besides the singular case this rejects a determinant that overflowed to infinity or became
    // NaN. The caller's determinant is already written by now, so it can be inspected after a
    // failure.
    if (det == 0 || !std::isfinite(det)) return false;
    // Without an output matrix the call is a plain test for invertibility.
    if (!out) return true;
    const float(*m)[4] = a.m;
    const float* s = k.hi;
    const float* c = k.lo;
    const float inv = 1.0f / det;
    // The result is collected in a local because m still points into a; this lets a caller pass
    // the same matrix as input and output.
    Mat4 r;
    // The transposed cofactors divided by the determinant. Result columns 0 and 1 use the lower
    // minors c, columns 2 and 3 the upper minors s. For a scaling by (2, 4, 8) the determinant is
    // 64 and c[5] is 8, so this element is 4 * 8 / 64 = 0.5.
    r.m[0][0] = (m[1][1] * c[5] - m[1][2] * c[4] + m[1][3] * c[3]) * inv;
    r.m[0][1] = (-m[0][1] * c[5] + m[0][2] * c[4] - m[0][3] * c[3]) * inv;
    r.m[0][2] = (m[3][1] * s[5] - m[3][2] * s[4] + m[3][3] * s[3]) * inv;
    r.m[0][3] = (-m[2][1] * s[5] + m[2][2] * s[4] - m[2][3] * s[3]) * inv;
    r.m[1][0] = (-m[1][0] * c[5] + m[1][2] * c[2] - m[1][3] * c[1]) * inv;
    r.m[1][1] = (m[0][0] * c[5] - m[0][2] * c[2] + m[0][3] * c[1]) * inv;
    r.m[1][2] = (-m[3][0] * s[5] + m[3][2] * s[2] - m[3][3] * s[1]) * inv;
    r.m[1][3] = (m[2][0] * s[5] - m[2][2] * s[2] + m[2][3] * s[1]) * inv;
    r.m[2][0] = (m[1][0] * c[4] - m[1][1] * c[2] + m[1][3] * c[0]) * inv;
    r.m[2][1] = (-m[0][0] * c[4] + m[0][1] * c[2] - m[0][3] * c[0]) * inv;
    r.m[2][2] = (m[3][0] * s[4] - m[3][1] * s[2] + m[3][3] * s[0]) * inv;
    r.m[2][3] = (-m[2][0] * s[4] + m[2][1] * s[2] - m[2][3] * s[0]) * inv;
    r.m[3][0] = (-m[1][0] * c[3] + m[1][1] * c[1] - m[1][2] * c[0]) * inv;
    r.m[3][1] = (m[0][0] * c[3] - m[0][1] * c[1] + m[0][2] * c[0]) * inv;
    r.m[3][2] = (-m[3][0] * s[3] + m[3][1] * s[1] - m[3][2] * s[0]) * inv;
    r.m[3][3] = (m[2][0] * s[3] - m[2][1] * s[1] + m[2][2] * s[0]) * inv;
    *out = r;
    return true;
}

Mat4 MatrixTranslation(float x, float y, float z) {
    Mat4 r;
    // Row 3 is what a point's implied w of 1 multiplies, so the offset is added to points while
    // TransformNormal ignores it.
    r.SetRow(3, {x, y, z}, 1);
    return r;
}

Mat4 MatrixScaling(float sx, float sy, float sz) {
    Mat4 r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

namespace {

// A turn in the plane of axes a and b, taking a towards b: the rotations about X
// (y towards z), Y (z towards x) and Z (x towards y).
Mat4 PlaneRotation(int a, int b, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Mat4 r;
    // With row vectors, row a is the image of axis a. For a = 0, b = 1 and a quarter turn, row 0
    // becomes (0, 1, 0): x lands on y. Swapping a and b reverses the turn.
    r.m[a][a] = c;
    r.m[a][b] = s;
    r.m[b][a] = -s;
    r.m[b][b] = c;
    return r;
}

} // namespace

Mat4 MatrixRotationX(float angle) { return PlaneRotation(1, 2, angle); }
// The axes are given as 2, 0 and not 0, 2, so that a positive angle takes z towards x.
Mat4 MatrixRotationY(float angle) { return PlaneRotation(2, 0, angle); }
Mat4 MatrixRotationZ(float angle) { return PlaneRotation(0, 1, angle); }

Mat4 MatrixRotationAxis(const Vec3& axis, float angle) {
    const Vec3 n = Normalize(axis);
    // Normalize returns exactly the zero vector when there is no direction, so an exact comparison
    // is enough here.
    if (n == Vec3{}) return Mat4{};
    const float c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    Mat4 r;
    // Each element is k times the product of two axis components, plus c on the diagonal and plus
    // or minus s times the third component off it. For the axis (0, 0, 1) this reduces to
    // MatrixRotationZ.
    r.m[0][0] = k * n.x * n.x + c;
    r.m[0][1] = k * n.x * n.y + s * n.z;
    r.m[0][2] = k * n.x * n.z - s * n.y;
    r.m[1][0] = k * n.x * n.y - s * n.z;
    r.m[1][1] = k * n.y * n.y + c;
    r.m[1][2] = k * n.y * n.z + s * n.x;
    r.m[2][0] = k * n.x * n.z + s * n.y;
    r.m[2][1] = k * n.y * n.z - s * n.x;
    r.m[2][2] = k * n.z * n.z + c;
    return r;
}

Mat4 MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

Mat4 MatrixRotationQuaternion(const Quat& q) {
    // Expects a unit quaternion, since the diagonal is written as 1 minus squares; another length
    // gives a matrix that is no pure rotation. For a turn by t about Z, z = sin(t/2) and w =
    // cos(t/2), so element [0][1] is 2wz = sin(t), as in MatrixRotationZ.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r.m[0][0] = 1 - 2 * (yy + zz);
    r.m[0][1] = 2 * (xy + wz);
    r.m[0][2] = 2 * (xz - wy);
    r.m[1][0] = 2 * (xy - wz);
    r.m[1][1] = 1 - 2 * (xx + zz);
    r.m[1][2] = 2 * (yz + wx);
    r.m[2][0] = 2 * (xz + wy);
    r.m[2][1] = 2 * (yz - wx);
    r.m[2][2] = 1 - 2 * (xx + yy);
    return r;
}

Mat4 MatrixTransformation(const Vec3* scalingCentre, const Quat* scalingRotation, const Vec3* scaling,
                          const Vec3* rotationCentre, const Quat* rotation, const Vec3* translation) {
    Mat4 r;
    // The scaling centre and scaling rotation count only when a scaling is given, just as the
    // rotation centre counts only with a rotation.
    if (scaling) {
        Mat4 s = MatrixScaling(scaling->x, scaling->y, scaling->z);
        // Turns the scaling axes onto the coordinate axes, scales, and turns back. The conjugate
        // is the inverse only for a unit quaternion.
        if (scalingRotation)
            s = MatrixRotationQuaternion(QuaternionConjugate(*scalingRotation)) * s *
                MatrixRotationQuaternion(*scalingRotation);
        // Keeps the centre fixed: scaling by 2 about x = 10 takes 11 to 1, then 2, then 12.
        if (scalingCentre) s = MatrixTranslation(-*scalingCentre) * s * MatrixTranslation(*scalingCentre);
        r = s;
    }
    if (rotation) {
        Mat4 rot = MatrixRotationQuaternion(*rotation);
        if (rotationCentre) rot = MatrixTranslation(-*rotationCentre) * rot * MatrixTranslation(*rotationCentre);
        r *= rot;
    }
    if (translation) r *= MatrixTranslation(*translation);
    return r;
}

Mat4 MatrixTransformation(const Vec3& scaling, const Quat& rotation, const Vec3& translation) {
    // Scaling the rows of the rotation is the same product without the multiplies.
    Mat4 r = MatrixRotationQuaternion(rotation);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] *= scaling[i];
    r.SetRow(3, translation, 1);
    return r;
}

Mat4 MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    // The up vector needs neither unit length nor a right angle to the line of sight, but it must
    // not be parallel to it, as the cross product then gives no x axis. y needs no normalising,
    // being the product of two perpendicular unit vectors.
    const Vec3 z = Normalize(at - eye);
    const Vec3 x = Normalize(Cross(up, z));
    const Vec3 y = Cross(z, x);
    Mat4 r;
    for (int i = 0; i < 3; ++i) {
        // The axes go into columns, the transpose of a world rotation, because a view matrix
        // undoes the eye's own orientation.
        r.m[i][0] = x[i];
        r.m[i][1] = y[i];
        r.m[i][2] = z[i];
    }
    // Minus the eye position expressed along the three axes, so that the eye itself maps to the
    // origin.
    r.SetRow(3, {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye)}, 1);
    return r;
}

Mat4 MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    // The cotangent of the half angle: a 90 degree field of view gives 1.
    const float yScale = 1.0f / std::tan(fovY / 2);
    Mat4 r;
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    // Together with [3][2] this maps depth after the division by w. With zn = 1 and zf = 101 the
    // two are 1.01 and -1.01: depth 1 gives 0, and depth 101 gives 101 / 101 = 1. The planes must
    // differ.
    r.m[2][2] = zf / (zf - zn);
    // Copies view depth into w for the perspective division; [3][3] must then lose the 1 it has
    // from the identity.
    r.m[2][3] = 1;
    r.m[3][2] = -zn * zf / (zf - zn);
    r.m[3][3] = 0;
    return r;
}

Mat4 MatrixOrthoLH(float width, float height, float zn, float zf) {
    Mat4 r;
    r.m[0][0] = 2 / width;
    r.m[1][1] = 2 / height;
    // Depth stays linear and w stays 1. With zn = 1 and zf = 5 the terms are 0.25 and -0.25, so
    // depth 1 gives 0 and depth 5 gives 1.
    r.m[2][2] = 1 / (zf - zn);
    r.m[3][2] = zn / (zn - zf);
    return r;
}

Quat QuaternionNormalize(const Quat& q) {
    const float len = Length(q);
    // Written as a negation so that a NaN length also ends in the identity.
    if (!(len > 0)) return Quat{};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat QuaternionRotationAxis(const Vec3& axis, float angle) {
    const Vec3 n = Normalize(axis);
    if (n == Vec3{}) return Quat{};
    // Half the angle, because MatrixRotationQuaternion multiplies components in pairs, which
    // doubles it again.
    const float s = std::sin(angle / 2);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle / 2)};
}

Quat QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll) {
    // Roll, then pitch, then yaw, multiplied out.
    const float sy = std::sin(yaw / 2), cy = std::cos(yaw / 2);
    const float sp = std::sin(pitch / 2), cp = std::cos(pitch / 2);
    const float sr = std::sin(roll / 2), cr = std::cos(roll / 2);
    return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
}

Quat QuaternionRotationMatrix(const Mat4& a) {
    const float(*m)[4] = a.m;
    // Each of 4w^2, 4x^2, 4y^2, 4z^2 can be read off the diagonal; solving from the
    // largest keeps the division well away from zero (the four add up to 4, so the
    // largest is at least 1, even for a matrix that is not a rotation).
    const float w4 = 1 + m[0][0] + m[1][1] + m[2][2];
    const float x4 = 1 + m[0][0] - m[1][1] - m[2][2];
    const float y4 = 1 - m[0][0] + m[1][1] - m[2][2];
    const float z4 = 1 - m[0][0] - m[1][1] + m[2][2];
    Quat q;
    // s is four times the chosen component, so s / 4 recovers it and the off-diagonal sums or
    // differences, each four times a product with it, give the others. A half turn about X has w4
    // = 0 and x4 = 4, so it takes the next branch and avoids dividing by 0.
    if (w4 >= x4 && w4 >= y4 && w4 >= z4) {
        const float s = std::sqrt(w4) * 2;
        q = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4};
    } else if (x4 >= y4 && x4 >= z4) {
        const float s = std::sqrt(x4) * 2;
        q = {s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
    } else if (y4 >= z4) {
        const float s = std::sqrt(y4) * 2;
        q = {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    } else {
        const float s = std::sqrt(z4) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[0][1] - m[1][0]) / s};
    }
    return q;
}

// Swapping a and b changes just the sign of the cross product terms.
Quat QuaternionMultiply(const Quat& a, const Quat& b) {
    // "a then b" is the Hamilton product b a.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quat QuaternionSlerp(const Quat& a, const Quat& b, float t) {
    float cosAngle = Dot(a, b);
    float sign = 1;
    // q and -q are the same rotation, so a negative dot product means that the negated b is
    // nearer. The sign is applied to kb at the end.
    if (cosAngle < 0) {
        cosAngle = -cosAngle;
        sign = -1;
    }
    float ka, kb;
    // Keeps sinAngle away from 0, and also keeps a dot product rounded slightly above 1 out of
    // acos, which would return NaN.
    if (cosAngle < 0.9999f) {
        const float angle = std::acos(cosAngle);
        const float sinAngle = std::sin(angle);
        // Weights for unit quaternions. At t = 0.5 and an angle of 90 degrees both are about
        // 0.707, which keeps the result at unit length.
        ka = std::sin((1 - t) * angle) / sinAngle;
        kb = std::sin(t * angle) / sinAngle;
    } else {
        // Nearly the same rotation: the arc is a straight line to float precision.
        ka = 1 - t;
        kb = t;
    }
    kb *= sign;
    return {ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
}

Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c) {
    // The order of the points picks the side the normal faces: (0,5,0), (0,5,1), (1,5,0) give
    // normal (0,1,0) and d = -5. Points on one line have a zero cross product and give a zero
    // normal.
    return PlaneFromPointNormal(a, Normalize(Cross(b - a, c - a)));
}

Plane PlaneNormalize(const Plane& p) {
    const float len = Length(p.Normal());
    if (!(len > 0)) return p;
    // d is divided as well, so the plane stays where it is: (0, 2, 0, -10) becomes (0, 1, 0, -5).
    return {p.a / len, p.b / len, p.c / len, p.d / len};
}

Plane PlaneTransform(const Plane& p, const Mat4& m) {
    // To move the plane y = 5 up by 3, the inverse transpose holds -3 in [1][3], so d goes from -5
    // to -8. The normal is not rescaled afterwards.
    const Vec4 r = Transform(Vec4{p.a, p.b, p.c, p.d}, m);
    return {r.x, r.y, r.z, r.w};
}

bool PlaneIntersectLine(const Plane& p, const Vec3& p0, const Vec3& p1, Vec3* out) {
    const Vec3 d = p1 - p0;
    // den is the change of the plane equation from p0 to p1, and is also 0 when the two points
    // coincide. For y = 5 and a line from the origin to (0, 10, 0), it is 10 and the value at p0
    // is -5, so the hit lies half way. The line has no ends: hits outside p0 to p1 count too.
    const float den = PlaneDotNormal(p, d);
    if (den == 0) return false;
    if (out) *out = p0 - d * (PlaneDotCoord(p, p0) / den);
    return true;
}
