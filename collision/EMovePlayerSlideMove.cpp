// The player's slide move: a level pass and a stepping pass (up 18, across, down
// 18), side steps around corners, large step-ups spread over later frames as a
// continuation, pushing loose bodies, and hurting or killing the player on
// flagged objects.
#include "base/Console.h"
#include "collision/EMovePlayerSlide.h"
#include "collision/EMovePlayerSlideInternal.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"

using slide::BoxesOverlap;
using slide::TriangleTouchesBox;

namespace {

// The gathered region around the start and target boxes: little below, since
// the steps below the body reach 18 units at most and the region grows on demand.
constexpr Vec3 kRegionBelow{38, 8, 38};
constexpr Vec3 kRegionAbove{38, 38, 38};

}  // namespace

void EMovePlayerSlide::GroundProbe(const Vec3& at, const Vec3* boxMin, const Vec3* boxMax) {
    const Vec3 down{0, -1, 0};
    if (!FindContactNormal(&at, boxMin, boxMax, &down, &m_vGroundNormal)) m_vGroundNormal = Vec3{0, 1, 0};
}

bool EMovePlayerSlide::PushRigidBodies(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax, const Vec3* push) {
    if (!pos || !boxMin || !boxMax || !push) return false;
    const Vec3 min = *pos + *boxMin;
    const Vec3 max = *pos + *boxMax;
    EnsureRegion(&min, &max);
    ClearTags();
    bool pushed = false;
    SlideNeighbours& n = Neighbours();
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        CollisionTriangle& t = m_pTriangles[i];
        if (t.iTag || !TriangleTouchesBox(t, min, max)) continue;
        t.iTag = 1;
        // One impulse per touched triangle, as the push was tuned with.
        const Vec3 point = (t.vA + t.vB + t.vC) * 0.33333f;
        const Vec3 impulse = *push * kPushFactor;
        if (t.hObject && n.IsPushable(t.hObject)) {
            n.ApplyImpulseFloat(t.hObject, &point, &impulse);
            pushed = true;
        }
    }
    return pushed;
}

void EMovePlayerSlide::HurtAndKill(const Vec3& hurtMin, const Vec3& hurtMax) {
    ClearTags();
    SlideNeighbours& n = Neighbours();
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        CollisionTriangle& t = m_pTriangles[i];
        if (!TriangleTouchesBox(t, hurtMin, hurtMax)) continue;
        t.iTag = 1;
        // Each owner counts once per move, however many of its triangles touch.
        bool seen = false;
        for (uint32_t j = 0; j < i && !seen; ++j) seen = m_pTriangles[j].iTag && m_pTriangles[j].hObject == t.hObject;
        if (seen || !t.hObject) continue;
        uint32_t flags2 = 0;
        Engine.GetObjectFlags2(t.hObject, &flags2);
        if (flags2 & HURT_PLAYER) {
            Console.PrintConcat2("HURT Player... ", t.hObject->m_szName);
            n.HandleHealth(-kHurtPerSecond * Engine.GetFrameTime(), false);
        }
        if (flags2 & KILL_PLAYER) {
            Console.PrintConcat2("KILL Player... ", t.hObject->m_szName);
            n.HandleHealth(-kKillCost, false);
        }
    }
}

bool EMovePlayerSlide::MovePlayerSlide(HOBJECT object, Vec3* target, bool* standing, bool force) {
    if (!object || !target) return false;
    Vec3& T = *target;

    // A pending continuation is consumed along its direction without collision
    // tests, at no less than kContinueSpeed.
    if (m_bContinuing) {
        Vec3 P;
        Engine.GetObjectPosition(object, &P);
        float d = Length(T - P);
        const float least = kContinueSpeed * Engine.GetFrameTime();
        if (d < least) d = least;
        if (d < m_fContinueRemaining) {
            T = P + m_vContinueDir * d;
            m_fContinueRemaining -= d;
            if (standing) *standing = true;
            return true;
        }
        const Vec3 end = P + m_vContinueDir * m_fContinueRemaining;
        Engine.SetObjectPosition(object, &end, false);
        m_fContinueRemaining = 0;
        m_vContinueDir = Vec3{};
        m_bContinuing = false;
    }

    Vec3 P;
    Engine.GetObjectPosition(object, &P);
    if (Length(T - P) < kTinyMove && !force) {
        T = P;
        return false;
    }
    if (!standing) return false;
    // The body must be a mesh: its box is what moves. Anything else is refused
    // before any state changes.
    Vec3 boxMin, boxMax;
    if (!slide::BodyBox(object, &boxMin, &boxMax)) return false;

    m_bOnGround = false;
    slide::CollisionBitOff ownBodies(Player.m_hStandingBody, Player.m_hCrouchingBody);
    *standing = false;
    const Vec3 T0 = T;

    // Gather around the start and the target.
    m_vRegionMin = Minimize(P + boxMin, T + boxMin) - kRegionBelow;
    m_vRegionMax = Maximize(P + boxMax, T + boxMax) + kRegionAbove;
    GatherRegion();
    if (m_iNumTriangles + kOverflowReserve > kMaxTriangles - 1)
        Console.Print("*** EMovePlayerSlide::MovePlayerSlide() ---> Collision Triangles Buffer OVERFLOW!");

    // Unstick: a start inside geometry is moved to the first free place the
    // searches find, or the move is refused.
    if (BoxTouchesTriangles(&P, &boxMin, &boxMax)) {
        using Search = void (EMovePlayerSlide::*)(Vec3*, const Vec3*, const Vec3*);
        const Search searches[3] = {&EMovePlayerSlide::FindFreeSpaceNear, &EMovePlayerSlide::FindFreeSpaceWide,
                                    &EMovePlayerSlide::PushOutAlongNormals};
        bool freed = false;
        for (Search search : searches) {
            Vec3 candidate = P;
            (this->*search)(&candidate, &boxMin, &boxMax);
            if (!BoxTouchesTriangles(&candidate, &boxMin, &boxMax) && !SegmentHitsMesh(&P, &candidate)) {
                P = candidate;
                freed = true;
                break;
            }
        }
        if (!freed) {
            Engine.GetObjectPosition(object, &T);
            return false;
        }
    }

    // Push what lies one unit ahead along the move.
    {
        float len = Length(T - P);
        if (len == 0) len = 1;
        const Vec3 dN = (T - P) / len;
        const Vec3 ahead = P + dN;
        PushRigidBodies(&ahead, &boxMin, &boxMax, &dN);
    }

    const Vec3 vm0 = T - P;
    SlideSweepResult r;

    // Level pass.
    Vec3 pos1 = P;
    Vec3 move = vm0;
    SlideBox(&pos1, &move, &boxMin, &boxMax);

    // Stepping pass: up, across, down again.
    Vec3 P2 = P + Vec3{0, kStepHeight, 0};
    if (BoxTouchesTriangles(&P2, &boxMin, &boxMax)) P2 = P;
    move = vm0;
    SlideBox(&P2, &move, &boxMin, &boxMax);
    {
        const Vec3 down = P2 - Vec3{0, kStepHeight, 0};
        SweepBox(&P2, &down, &boxMin, &boxMax, true, &r);
    }
    const Vec3 pos2 = r.end;
    m_vGroundNormal = r.normal;

    // The stepping pass wins ties; it loses on unwalkable ground or when the
    // level pass got further.
    const float d1 = Length(pos1 - P);
    const float d2 = Length(pos2 - P);
    if (m_vGroundNormal.y < kWalkable || d1 > d2) {
        T = pos1;
        GroundProbe(pos1 - Vec3{0, 2, 0}, &boxMin, &boxMax);
    } else {
        T = pos2;
    }

    // Side steps around a corner that stopped the body short of the target.
    m_iBumpLimit = kSideStepBumpLimit;
    float gap = Length(T0 - T);
    if (gap > 1) {
        const Vec3 offsets[4] = {{kSideStep, 0, 0}, {-kSideStep, 0, 0}, {0, 0, kSideStep}, {0, 0, -kSideStep}};
        for (const Vec3& offset : offsets) {
            Vec3 candidate = T + offset;
            if (m_vGroundNormal.y >= kWalkable) candidate.y += kSideStep;
            if (BoxTouchesTriangles(&candidate, &boxMin, &boxMax)) continue;
            Vec3 pos = candidate;
            move = T0 - pos;
            SlideBox(&pos, &move, &boxMin, &boxMax);
            const float left = Length(T0 - pos);
            if (left < gap) {
                gap = left;
                T = pos;
            }
        }
    }
    m_iBumpLimit = kBumpLimit;

    // Overshoot: a step-up that carried the body further than it wanted to go is
    // kept, but only the wanted distance is taken now; the rest follows as a
    // continuation over the next frames.
    const float wanted = Length(vm0);
    const float total = Length(T - P);
    if (wanted > 0 && total > 0 && total > wanted + kOvershootAllowance) {
        do {
            const Vec3 up = P + Vec3{0, kStepHeight, 0};
            SweepBox(&P, &up, &boxMin, &boxMax, false, &r);
            if (r.stuck) break;
            Vec3 q = r.end;
            const float L = wanted < kOvershootLength ? kOvershootLength : wanted;
            move = vm0 * L / wanted;
            SlideBox(&q, &move, &boxMin, &boxMax);
            const Vec3 down = q - Vec3{0, kStepHeight, 0};
            SweepBox(&q, &down, &boxMin, &boxMax, false, &r);
            if (r.stuck) break;
            q = r.end;
            const Vec3 diff = q - P;
            const float D = Length(diff);
            if (D < 0.01f) break;
            if (D < wanted) {
                T = q;
            } else {
                m_bContinuing = true;
                m_vContinueDir = diff / D;
                m_fContinueRemaining = D - wanted;
                T = P + m_vContinueDir * wanted;
            }
        } while (false);
    }

    // Standing: something one unit below; walkable ground is a separate matter.
    const Vec3 below = T - Vec3{0, 1, 0};
    if (BoxTouchesTriangles(&below, &boxMin, &boxMax)) {
        *standing = true;
        GroundProbe(below, &boxMin, &boxMax);
        m_bOnGround = m_vGroundNormal.y >= kWalkable;
    } else {
        m_bOnGround = false;
    }

    // Hurt and kill: only a body that tries to move is hurt, so standing still on
    // a hazard with no move at all costs nothing.
    if (wanted > 0) {
        Vec3 push = vm0;
        if (wanted > 1) push = push / wanted;
        const Vec3 at = below + push;
        HurtAndKill(at + boxMin, at + boxMax);
    }
    return true;
}
