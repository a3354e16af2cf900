// A segment prepared for many box tests in the segment query's trees: where it
// enters a box, with a margin that covers the rounding of the exact tests the
// trees stand in front of, so a tree never drops a box those tests would take.
#pragma once
#include "platform/math/Math.h"

#include <cfloat>
#include <cmath>

class SegmentSlabs {
public:
    // Past this size (in any coordinate of the segment or of a mesh) the margins
    // below no longer bound the rounding of the exact tests, so the callers walk
    // their data plainly instead.
    static constexpr float kMaxCoordinate = 1e8f;

    SegmentSlabs(const Vec3& start, const Vec3& end) {
        const float from[3] = {start.x, start.y, start.z}, to[3] = {end.x, end.y, end.z};
        float size = 0;
        m_bInRange = true;
        for (int a = 0; a < 3; ++a) {
            const float d = to[a] - from[a];
            m_bInRange = m_bInRange && std::fabs(from[a]) <= kMaxCoordinate && std::fabs(to[a]) <= kMaxCoordinate;
            size += std::fabs(from[a]) + std::fabs(d);
            // An axis the segment does not move along: a huge finite factor keeps
            // 0 * factor at 0 where an infinite one would give NaN.
            float inverse = 1.0f / d;
            if (!(std::fabs(inverse) < kHuge)) inverse = std::signbit(d) ? -kHuge : kHuge;
            m_Inverse[a] = inverse;
            // Where the near and the far plane of the axis lie among a box's six
            // numbers, so that a box test indexes them directly.
            const int nearSide = inverse < 0 ? 1 : 0;
            m_Near[a] = nearSide;
            m_NearAt[a] = 3 * nearSide + a;
            m_FarAt[a] = 3 * (1 - nearSide) + a;
        }
        // Rounding of the tests behind the trees grows with the size of the
        // numbers they work on; a few hundred units in the last place of the
        // largest is far more than they can lose.
        const float margin = kRoundingShare * size + FLT_MIN;
        // Each box plane is moved out by the margin and measured from the start.
        for (int a = 0; a < 3; ++a) {
            m_NearShift[a] = (m_Near[a] ? margin : -margin) - from[a];
            m_FarShift[a] = (m_Near[a] ? -margin : margin) - from[a];
        }
    }

    bool InRange() const { return m_bInRange; }

    // True when the segment may pass through the box (bounds[0] its minimum,
    // bounds[1] its maximum) grown by the margin; *entry
    // is then where it enters it (0 when it starts inside), never after where it
    // truly enters the box.
    // Always inline: the trees run it on every box they open.
    [[gnu::always_inline]] bool Enters(const float bounds[2][3], float* entry) const {
        const float* b = &bounds[0][0];
        float tNear = 0, tFar = 1;
        for (int a = 0; a < 3; ++a) {
            // Plain comparisons (a NaN never narrows the range) rather than
            // fmin and fmax, which are library calls here.
            const float enter = (b[m_NearAt[a]] + m_NearShift[a]) * m_Inverse[a];
            const float leave = (b[m_FarAt[a]] + m_FarShift[a]) * m_Inverse[a];
            tNear = enter > tNear ? enter : tNear;
            tFar = leave < tFar ? leave : tFar;
        }
        *entry = tNear;
        return tNear <= tFar;
    }

private:
    static constexpr float kHuge = 1e30f;
    static constexpr float kRoundingShare = 128 * FLT_EPSILON;
    float m_Inverse[3], m_NearShift[3], m_FarShift[3];
    int m_Near[3];   // the side of each axis the segment enters by: 0 the minimum, 1 the maximum
    int m_NearAt[3], m_FarAt[3];
    bool m_bInRange;
};
