// ERotation: quaternion changes with their rebuild, looking along a direction,
// angles, and the 116-byte saved form.
#include "base/ERotation.h"

#include "base/Geometry.h"
#include "platform/Bytes.h"

#include <cmath>
#include <initializer_list>

ERotation::ERotation(float yaw, float pitch, float roll) { SetYawPitchRoll(yaw, pitch, roll); }

ERotation::ERotation(const Vec3& direction) { SetDirection(direction); }

void ERotation::Rebuild() {
    matrix = MatrixRotationQuaternion(quaternion);
    // Normalize keeps a zero axis zero.
    forward = Normalize(matrix.Row3(2));
    right = Normalize(matrix.Row3(0));
    up = Normalize(matrix.Row3(1));
}

void ERotation::SetYawPitchRoll(float yaw, float pitch, float roll) {
    quaternion = QuaternionRotationYawPitchRoll(yaw, pitch, roll);
    Rebuild();
}

void ERotation::SetDirection(const Vec3& direction) {
    const Vec3 worldUp{0, 1, 0};
    SetDirectionAndUp(&direction, &worldUp);
}

void ERotation::SetDirection(const Vec3* direction) {
    if (direction) SetDirection(*direction);
}

void ERotation::SetDirectionAndUp(const Vec3* direction, const Vec3* upVector) {
    if (!direction || !upVector) return;
    // Axes of zero length would make a matrix whose quaternion is no rotation
    // at all (a mesh turned by it is drawn squashed and tilted half way, and a
    // saved one is refused): a zero direction changes nothing, and along the
    // up vector another right axis is taken.
    const Vec3 f = Normalize(*direction);
    if (f == Vec3{}) return;
    const Vec3 rawRight = Cross(*upVector, *direction);
    Vec3 r = Normalize(rawRight);
    Vec3 u = Normalize(Cross(*direction, rawRight));
    if (r == Vec3{}) {
        // Looking along the up vector itself: up x direction says nothing about
        // which way is right. World +X stays right (as a pitch of a quarter
        // turn up or down does), or +Z when looking along X.
        r = Normalize(Vec3{1, 0, 0} - f * f.x);
        if (r == Vec3{}) r = Normalize(Vec3{0, 0, 1} - f * f.z);
        u = Normalize(Cross(f, r));
    }
    forward = f;
    right = r;
    up = u;
    // Rows right, up, forward and a zero fourth row: the last element is 0
    // after a direction, not 1 as after a quaternion change.
    matrix = Mat4{};
    matrix.SetRow(0, right, 0);
    matrix.SetRow(1, up, 0);
    matrix.SetRow(2, forward, 0);
    matrix.SetRow(3, Vec3{}, 0);
    // The matrix is taken as it is: the quaternion follows it, not the reverse.
    quaternion = QuaternionRotationMatrix(matrix);
}

void ERotation::SetQuaternion(const Quat* q) {
    if (!q) return;
    quaternion = *q;
    Rebuild();
}

void ERotation::Multiply(const Quat* q) {
    if (!q) return;
    quaternion = QuaternionMultiply(quaternion, *q);
    Rebuild();
}

void ERotation::RotateAxisAngle(const Vec3* axis, float angle) {
    if (!axis) return;
    quaternion = QuaternionMultiply(quaternion, QuaternionRotationAxis(*axis, angle));
    Rebuild();
}

void ERotation::SlerpTo(const Quat* q, float t) {
    if (!q) return;
    quaternion = QuaternionSlerp(quaternion, *q, t);
    Rebuild();
}

void ERotation::GetAngles(float* outPitch, float* outYaw, float* outRoll) const {
    if (!outPitch || !outYaw || !outRoll) return;
    AnglesFromMatrix(matrix, outPitch, outYaw, outRoll);
}

namespace {

// Calls f on each of the 29 floats in saved order.
template <class R, class F> void ForEachFloat(R& r, F f) {
    f(r.quaternion.x);
    f(r.quaternion.y);
    f(r.quaternion.z);
    f(r.quaternion.w);
    for (auto& row : r.matrix.m)
        for (auto& v : row) f(v);
    for (auto* axis : {&r.forward, &r.right, &r.up}) {
        f(axis->x);
        f(axis->y);
        f(axis->z);
    }
}

} // namespace

void ERotation::ToBytes(uint8_t out[kBytes]) const {
    plat::ByteWriter w(out, kBytes);
    ForEachFloat(*this, [&w](float v) { w.WriteF32(v); });
}

bool ERotation::AllFinite() const {
    bool finite = true;
    ForEachFloat(*this, [&finite](float v) { finite = finite && std::isfinite(v); });
    return finite;
}

bool ERotation::FromBytes(const uint8_t in[kBytes]) {
    ERotation read;
    plat::ByteReader r(in, kBytes);
    ForEachFloat(read, [&r](float& v) { v = r.ReadF32(); });
    if (!read.AllFinite()) return false;
    *this = read;
    return true;
}
