// ERotation: the orientation of everything that turns (objects, the camera,
// effects, sockets, characters, bodies), kept in three equivalent forms so each
// user reads the one it needs: a unit quaternion, its rotation matrix and the
// three unit axes. It is a plain value, copied whole and saved as 116 bytes.
#pragma once

#include "platform/math/Math.h"

#include <cstddef>
#include <cstdint>

class ERotation {
public:
    // Field order is the saved layout: quaternion, matrix, forward, right, up.
    Quat quaternion;   // unit quaternion, x y z w
    Mat4 matrix;       // rows right, up, forward, then (0, 0, 0, 1); (0, 0, 0, 0) after a direction
    Vec3 forward{0, 0, 1}; // matrix row 2, local +Z
    Vec3 right{1, 0, 0};   // matrix row 0, local +X
    Vec3 up{0, 1, 0};      // matrix row 1, local +Y

    static constexpr std::size_t kBytes = 116;

    constexpr ERotation() = default;
    // Roll about Z first, then pitch about X, then yaw about Y (radians).
    ERotation(float yaw, float pitch, float roll);
    // Looking along the direction with world up +Y.
    explicit ERotation(const Vec3& direction);

    void SetYawPitchRoll(float yaw, float pitch, float roll);

    // Looks along the direction with world up (0, 1, 0), or with the given up:
    // right = up x direction, up = direction x right, all normalised. When the
    // direction is parallel to the up vector, world +X (or +Z when that is
    // parallel too) stands in as the right axis, so the quaternion is always a
    // rotation. The matrix is written from the axes with a zero fourth row and
    // the quaternion converted from it. A zero direction, or a null pointer,
    // changes nothing.
    void SetDirection(const Vec3& direction);
    void SetDirection(const Vec3* direction);
    void SetDirectionAndUp(const Vec3* direction, const Vec3* upVector);

    // Each of these changes the quaternion and rebuilds the matrix and the axes;
    // a null argument changes nothing.
    void SetQuaternion(const Quat* q);
    void SetQuaternion(const Quat& q) { SetQuaternion(&q); }
    // This rotation followed by q.
    void Multiply(const Quat* q);
    void Multiply(const Quat& q) { Multiply(&q); }
    // This rotation followed by a turn about axis by angle radians.
    void RotateAxisAngle(const Vec3* axis, float angle);
    void RotateAxisAngle(const Vec3& axis, float angle) { RotateAxisAngle(&axis, angle); }
    // Spherical interpolation towards q (t = 0 keeps this one, t = 1 gives q).
    void SlerpTo(const Quat* q, float t);
    void SlerpTo(const Quat& q, float t) { SlerpTo(&q, t); }
    void SlerpTo(const ERotation* goal, float t) { SlerpTo(goal ? &goal->quaternion : nullptr, t); }

    // Pitch, yaw and roll of the matrix, each in [0, 2 pi); nothing is written
    // unless all three outputs are given.
    void GetAngles(float* outPitch, float* outYaw, float* outRoll) const;

    // The saved form: 116 little-endian bytes, quaternion x y z w, the matrix row
    // by row, then forward, right and up. Reading takes the matrix and axes as
    // stored (they are not rebuilt) and refuses bytes holding a NaN or an
    // infinity, leaving the value unchanged.
    void ToBytes(uint8_t out[kBytes]) const;
    bool FromBytes(const uint8_t in[kBytes]);
    // Every one of the 29 floats is a finite number (what FromBytes accepts).
    bool AllFinite() const;

    friend bool operator==(const ERotation&, const ERotation&) = default;

private:
    // Matrix and axes from the quaternion.
    void Rebuild();
};

inline constexpr ERotation kIdentityRotation{};

static_assert(sizeof(ERotation) == ERotation::kBytes);
static_assert(offsetof(ERotation, quaternion) == 0 && offsetof(ERotation, matrix) == 16);
static_assert(offsetof(ERotation, forward) == 80 && offsetof(ERotation, right) == 92 && offsetof(ERotation, up) == 104);
