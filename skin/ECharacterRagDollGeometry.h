// Small sums the rag doll's files (and the skinned mesh's files that pose it)
// share about points and bones. Included by skin/ only.
#pragma once
#include "base/Geometry.h"
#include "platform/math/Math.h"
#include "skin/ESkinMesh.h"

// The point halfway between two.
inline Vec3 Mid(const Vec3& a, const Vec3& b) { return (a + b) * 0.5f; }

// Divides by the length, or by 1 when the length is 0.
inline Vec3 Norm(const Vec3& v) {
    const float len = Length(v);
    return len != 0 ? v / len : v;
}

// The rotation that turns one direction onto another.
inline Mat4 Rot(const Vec3& from, const Vec3& to) {
    Mat4 m;
    RotationBetweenVectors(from, to, &m, nullptr, nullptr);
    return m;
}

// Where a bone stands in the world: the translation of its combined matrix.
inline Vec3 WorldPosition(const strSkinMeshNode* node) { return node->mCombined.Row3(3); }
