// The searches that free a body box that starts a move inside geometry: near
// candidates (straight up, then small rings), wide rings, and pushing out along
// the normals of what it touches.
#include "collision/EMovePlayerSlide.h"

namespace {

// Ring directions as (x, z) unit steps, in the order they are tried.
constexpr float kRing[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr int kPushOutSteps = 60;

}  // namespace

// A candidate is taken when the box there is free and the straight way from the
// start to it crosses no static mesh (so a body is never freed into the room
// behind a wall).
bool EMovePlayerSlide::AcceptCandidate(const Vec3& start, const Vec3& candidate, const Vec3* boxMin,
                                       const Vec3* boxMax) {
    return !BoxTouchesTriangles(&candidate, boxMin, boxMax) && !SegmentHitsMesh(&start, &candidate);
}

void EMovePlayerSlide::FindFreeSpaceNear(Vec3* pos, const Vec3* boxMin, const Vec3* boxMax) {
    if (!pos || !boxMin || !boxMax) return;
    const Vec3 start = *pos;
    for (int h = 3; h <= 39; h += 4) {
        const Vec3 candidate = start + Vec3{0, float(h), 0};
        if (AcceptCandidate(start, candidate, boxMin, boxMax)) {
            *pos = candidate;
            return;
        }
    }
    for (int d = 1; d <= 12; ++d) {
        const float lift = 0.5f * float((d - 1) / 3 + 1);   // 0.5 for 1-3, 1 for 4-6, 1.5, 2
        for (const auto& dir : kRing) {
            const Vec3 candidate = start + Vec3{dir[0] * float(d), lift, dir[1] * float(d)};
            if (AcceptCandidate(start, candidate, boxMin, boxMax)) {
                *pos = candidate;
                return;
            }
        }
    }
}

void EMovePlayerSlide::FindFreeSpaceWide(Vec3* pos, const Vec3* boxMin, const Vec3* boxMax) {
    if (!pos || !boxMin || !boxMax) return;
    const Vec3 start = *pos;
    for (int i = 0; i < 16; ++i) {
        const float d = 12.0f * float(i + 1);
        const float lift = 1.0f + 1.5f * float(i / 4);   // 1 to 48, 2.5 to 96, 4 to 144, 5.5 to 192
        for (const auto& dir : kRing) {
            const Vec3 candidate = start + Vec3{dir[0] * d, lift, dir[1] * d};
            if (AcceptCandidate(start, candidate, boxMin, boxMax)) {
                *pos = candidate;
                return;
            }
        }
    }
}

void EMovePlayerSlide::PushOutAlongNormals(Vec3* pos, const Vec3* boxMin, const Vec3* boxMax) {
    if (!pos || !boxMin || !boxMax) return;
    const Vec3 start = *pos;
    Vec3 normal{};
    for (int i = 0; i < kPushOutSteps; ++i) {
        const bool touching = FacingContact(pos, boxMin, boxMax, &normal, false);
        const bool blocked = SegmentHitsMesh(&start, pos) != nullptr;
        if (!touching && !blocked) return;
        // Never downwards: the body is pushed out sideways or up, not into the floor.
        if (normal.y < 0) normal.y = 0;
        *pos += normal;
    }
}
