// Tolerant comparisons of math values for tests: EXPECT_TRUE(Near(a, b)) prints
// both values when they differ by more than the tolerance in any component.
#pragma once

#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Gives gtest readable text for the math types and a check of them component by component. Each
// Near overload copies its operands into two float arrays and hands these to near_detail::Compare,
// which stops at the first component too far apart and prints both whole values through the stream
// operators. SameRotation tries the Quat overload with both signs of its second operand.
inline std::ostream& operator<<(std::ostream& os, const Vec3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Vec4& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Quat& q) {
    return os << "quat(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Plane& p) {
    return os << "plane(" << p.a << ", " << p.b << ", " << p.c << ", " << p.d << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Mat4& m) {
    os << "[";
    for (int r = 0; r < 4; ++r)
        os << (r ? "; " : "") << m.m[r][0] << " " << m.m[r][1] << " " << m.m[r][2] << " " << m.m[r][3];
    return os << "]";
}

namespace near_detail {
// a and b serve the message alone; the verdict comes from fa and fb, which must each hold at least
// n floats.
template <class T> ::testing::AssertionResult Compare(const T& a, const T& b, const float* fa, const float* fb,
                                                      int n, float tol) {
    // The test is a negated <= so that a NaN difference counts as a mismatch; written as > tol it
    // would let NaN pass. A difference of exactly tol passes.
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(fa[i] - fb[i]) <= tol))
            return ::testing::AssertionFailure() << a << " differs from " << b << " at component " << i;
    return ::testing::AssertionSuccess();
}
} // namespace near_detail

constexpr float kNearTolerance = 1e-5f;

inline ::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tol = kNearTolerance) {
    const float fa[] = {a.x, a.y, a.z}, fb[] = {b.x, b.y, b.z};
    return near_detail::Compare(a, b, fa, fb, 3, tol);
}
inline ::testing::AssertionResult Near(const Vec4& a, const Vec4& b, float tol = kNearTolerance) {
    const float fa[] = {a.x, a.y, a.z, a.w}, fb[] = {b.x, b.y, b.z, b.w};
    return near_detail::Compare(a, b, fa, fb, 4, tol);
}
inline ::testing::AssertionResult Near(const Quat& a, const Quat& b, float tol = kNearTolerance) {
    const float fa[] = {a.x, a.y, a.z, a.w}, fb[] = {b.x, b.y, b.z, b.w};
    return near_detail::Compare(a, b, fa, fb, 4, tol);
}
inline ::testing::AssertionResult Near(const Plane& a, const Plane& b, float tol = kNearTolerance) {
    const float fa[] = {a.a, a.b, a.c, a.d}, fb[] = {b.a, b.b, b.c, b.d};
    return near_detail::Compare(a, b, fa, fb, 4, tol);
}
inline ::testing::AssertionResult Near(const Mat4& a, const Mat4& b, float tol = kNearTolerance) {
    float fa[16], fb[16];
    // Flattened row by row, so a reported component 13 is m[3][1].
    for (int i = 0; i < 16; ++i) {
        fa[i] = a.m[i / 4][i % 4];
        fb[i] = b.m[i / 4][i % 4];
    }
    return near_detail::Compare(a, b, fa, fb, 16, tol);
}
// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quat& a, const Quat& b, float tol = kNearTolerance) {
    if (Near(a, b, tol)) return ::testing::AssertionSuccess();
    // If this fails too, the message shows b with its signs flipped.
    return Near(a, Quat{-b.x, -b.y, -b.z, -b.w}, tol);
}
