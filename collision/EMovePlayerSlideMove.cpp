// The player's slide move: a level pass and a stepping pass (up 18, across, down
// 18), side steps around corners, large step-ups spread over later frames as a
// continuation, pushing loose bodies, and hurting or killing the player on
// flagged objects.
#include "base/Console.h"
#include "collision/EMovePlayerSlide.h"
#include "collision/EMovePlayerSlideInternal.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "game/CPlayer.h"
#include "physics/ERigidBodySimulation.h"

#include <algorithm>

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
    for (uint32_t i = 0; i < m_iNumTriangles; ++i) {
        CollisionTriangle& t = m_pTriangles[i];
        if (t.iTag || !TriangleTouchesBox(t, min, max)) continue;
        t.iTag = 1;
        // One impulse per touched triangle, as the push was tuned with.
        const Vec3 point = (t.vA + t.vB + t.vC) * 0.33333f;
        const Vec3 impulse = *push * kPushFactor;
        if (t.hObject && IsPushable(t.hObject)) {
            RigidBodySimulation.ApplyImpulseFloat(t.hObject, &point, &impulse);
            pushed = true;
        }
    }
    return pushed;
}

// Only a body with its general switch on is pushed by the player.
bool EMovePlayerSlide::IsPushable(HOBJECT object) {
    ERigidBodyPhysics* body = nullptr;
    return RigidBodySimulation.GetPhysics(object, &body) && body && body->m_Params.generalSwitch;
}

void EMovePlayerSlide::HurtAndKill(const Vec3& hurtMin, const Vec3& hurtMax) {
    ClearTags();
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
            Player.HandleHealth(-kHurtPerSecond * Engine.GetFrameTime(), false);
        }
        if (flags2 & KILL_PLAYER) {
            Console.PrintConcat2("KILL Player... ", t.hObject->m_szName);
            Player.HandleHealth(-kKillCost, false);
        }
    }
}

bool EMovePlayerSlide::MovePlayerSlide(HOBJECT object, Vec3* target, bool* standing, bool force) {
    if (!object || !target) return false;
    if (m_bContinuing && ContinueSlide(object, target, standing)) return true;

    Vec3 start;
    Engine.GetObjectPosition(object, &start);
    if (Length(*target - start) < kTinyMove && !force) {
        *target = start;
        return false;
    }
    if (!standing) return false;
    // The body must be a mesh: its box is what moves. Anything else is refused
    // before any state changes.
    Vec3 boxMin, boxMax;
    if (!slide::BodyBox(object, &boxMin, &boxMax)) return false;

    m_bOnGround = false;
    slide::CollisionBitOff ownBodies(GameView.playerStandingBody, GameView.playerCrouchingBody);
    *standing = false;
    const Vec3 wantedEnd = *target;

    GatherAroundMove(start, wantedEnd, &boxMin, &boxMax);
    if (!FreeStuckStart(&start, &boxMin, &boxMax)) {
        Engine.GetObjectPosition(object, target);
        return false;
    }
    PushAhead(start, wantedEnd, &boxMin, &boxMax);

    const Vec3 wantedMove = wantedEnd - start;
    Vec3 reached = LevelOrSteppingPass(start, wantedMove, &boxMin, &boxMax);
    reached = SideStepAroundCorner(reached, wantedEnd, &boxMin, &boxMax);
    reached = SpreadOvershoot(start, wantedMove, reached, &boxMin, &boxMax);
    *standing = SettleOnGround(reached, &boxMin, &boxMax);
    HurtOnTheWay(reached, wantedMove, &boxMin, &boxMax);
    *target = reached;
    return true;
}

// A pending continuation is consumed along its direction without collision
// tests, at no less than kContinueSpeed. True when this frame's move stays
// inside it; otherwise the body is placed at its end and a normal move follows.
bool EMovePlayerSlide::ContinueSlide(HOBJECT object, Vec3* target, bool* standing) {
    Vec3 at;
    Engine.GetObjectPosition(object, &at);
    const float least = kContinueSpeed * Engine.GetFrameTime();
    const float step = std::max(Length(*target - at), least);
    if (step < m_fContinueRemaining) {
        *target = at + m_vContinueDir * step;
        m_fContinueRemaining -= step;
        if (standing) *standing = true;
        return true;
    }
    const Vec3 end = at + m_vContinueDir * m_fContinueRemaining;
    Engine.SetObjectPosition(object, &end, false);
    m_fContinueRemaining = 0;
    m_vContinueDir = Vec3{};
    m_bContinuing = false;
    return false;
}

void EMovePlayerSlide::GatherAroundMove(const Vec3& start, const Vec3& end, const Vec3* boxMin, const Vec3* boxMax) {
    m_vRegionMin = Minimize(start + *boxMin, end + *boxMin) - kRegionBelow;
    m_vRegionMax = Maximize(start + *boxMax, end + *boxMax) + kRegionAbove;
    GatherRegion();
    if (m_iNumTriangles + kOverflowReserve > kMaxTriangles - 1)
        Console.Print("*** EMovePlayerSlide::MovePlayerSlide() ---> Collision Triangles Buffer OVERFLOW!");
}

// A start inside geometry is moved to the first free place the searches find,
// as long as no mesh stands between; false when none frees it.
bool EMovePlayerSlide::FreeStuckStart(Vec3* start, const Vec3* boxMin, const Vec3* boxMax) {
    if (!BoxTouchesTriangles(start, boxMin, boxMax)) return true;
    using Search = void (EMovePlayerSlide::*)(Vec3*, const Vec3*, const Vec3*);
    const Search searches[3] = {&EMovePlayerSlide::FindFreeSpaceNear, &EMovePlayerSlide::FindFreeSpaceWide,
                                &EMovePlayerSlide::PushOutAlongNormals};
    for (Search search : searches) {
        Vec3 candidate = *start;
        (this->*search)(&candidate, boxMin, boxMax);
        if (!BoxTouchesTriangles(&candidate, boxMin, boxMax) && !SegmentHitsMesh(start, &candidate)) {
            *start = candidate;
            return true;
        }
    }
    return false;
}

// Pushes what lies one unit ahead along the move.
void EMovePlayerSlide::PushAhead(const Vec3& start, const Vec3& end, const Vec3* boxMin, const Vec3* boxMax) {
    float length = Length(end - start);
    if (length == 0) length = 1;
    const Vec3 direction = (end - start) / length;
    const Vec3 ahead = start + direction;
    PushRigidBodies(&ahead, boxMin, boxMax, &direction);
}

// Two tries at the move: level, and stepping (up kStepHeight, across, down
// again). The stepping pass wins ties; it loses on unwalkable ground or when
// the level pass got further. Leaves the ground normal of the winner.
Vec3 EMovePlayerSlide::LevelOrSteppingPass(const Vec3& start, const Vec3& move, const Vec3* boxMin,
                                           const Vec3* boxMax) {
    Vec3 levelEnd = start;
    Vec3 levelMove = move;
    SlideBox(&levelEnd, &levelMove, boxMin, boxMax);

    Vec3 raised = start + Vec3{0, kStepHeight, 0};
    if (BoxTouchesTriangles(&raised, boxMin, boxMax)) raised = start;
    Vec3 steppingMove = move;
    SlideBox(&raised, &steppingMove, boxMin, boxMax);
    const Vec3 lowered = raised - Vec3{0, kStepHeight, 0};
    SlideSweepResult down;
    SweepBox(&raised, &lowered, boxMin, boxMax, true, &down);
    const Vec3 steppingEnd = down.end;
    m_vGroundNormal = down.normal;

    if (m_vGroundNormal.y < kWalkable || Length(levelEnd - start) > Length(steppingEnd - start)) {
        GroundProbe(levelEnd - Vec3{0, 2, 0}, boxMin, boxMax);
        return levelEnd;
    }
    return steppingEnd;
}

// A corner that stopped the body more than a unit short of where it wanted to
// be is tried from four places kSideStep aside (lifted as much on walkable
// ground); each try starts beside the best end so far, and the one that ends
// closest to the wanted end wins.
Vec3 EMovePlayerSlide::SideStepAroundCorner(const Vec3& reached, const Vec3& wantedEnd, const Vec3* boxMin,
                                            const Vec3* boxMax) {
    m_iBumpLimit = kSideStepBumpLimit;
    Vec3 best = reached;
    float gap = Length(wantedEnd - reached);
    if (gap > 1) {
        const Vec3 offsets[4] = {{kSideStep, 0, 0}, {-kSideStep, 0, 0}, {0, 0, kSideStep}, {0, 0, -kSideStep}};
        for (const Vec3& offset : offsets) {
            Vec3 from = best + offset;
            if (m_vGroundNormal.y >= kWalkable) from.y += kSideStep;
            if (BoxTouchesTriangles(&from, boxMin, boxMax)) continue;
            Vec3 end = from;
            Vec3 move = wantedEnd - from;
            SlideBox(&end, &move, boxMin, boxMax);
            const float left = Length(wantedEnd - end);
            if (left < gap) {
                gap = left;
                best = end;
            }
        }
    }
    m_iBumpLimit = kBumpLimit;
    return best;
}

// A step-up that carried the body further than it wanted to go is kept, but
// only the wanted distance is taken now; the rest follows as a continuation
// over the next frames.
Vec3 EMovePlayerSlide::SpreadOvershoot(const Vec3& start, const Vec3& move, const Vec3& reached, const Vec3* boxMin,
                                       const Vec3* boxMax) {
    const float wanted = Length(move);
    const float travelled = Length(reached - start);
    if (!(wanted > 0 && travelled > 0 && travelled > wanted + kOvershootAllowance)) return reached;

    // The step again from the start: up, a move of at least kOvershootLength,
    // down; any of it stuck keeps what was reached.
    SlideSweepResult sweep;
    const Vec3 up = start + Vec3{0, kStepHeight, 0};
    SweepBox(&start, &up, boxMin, boxMax, false, &sweep);
    if (sweep.stuck) return reached;
    Vec3 across = sweep.end;
    const float length = wanted < kOvershootLength ? kOvershootLength : wanted;
    Vec3 longMove = move * length / wanted;
    SlideBox(&across, &longMove, boxMin, boxMax);
    const Vec3 down = across - Vec3{0, kStepHeight, 0};
    SweepBox(&across, &down, boxMin, boxMax, false, &sweep);
    if (sweep.stuck) return reached;

    const Vec3 landed = sweep.end;
    const Vec3 way = landed - start;
    const float distance = Length(way);
    if (distance < 0.01f) return reached;
    if (distance < wanted) return landed;
    m_bContinuing = true;
    m_vContinueDir = way / distance;
    m_fContinueRemaining = distance - wanted;
    return start + m_vContinueDir * wanted;
}

// Standing: something one unit below; walkable ground is a separate matter.
bool EMovePlayerSlide::SettleOnGround(const Vec3& reached, const Vec3* boxMin, const Vec3* boxMax) {
    const Vec3 below = reached - Vec3{0, 1, 0};
    if (!BoxTouchesTriangles(&below, boxMin, boxMax)) {
        m_bOnGround = false;
        return false;
    }
    GroundProbe(below, boxMin, boxMax);
    m_bOnGround = m_vGroundNormal.y >= kWalkable;
    return true;
}

// Only a body that tries to move is hurt, so standing still on a hazard with
// no move at all costs nothing. The hurt box is the body's box one unit down
// and one unit (at most) along the move.
void EMovePlayerSlide::HurtOnTheWay(const Vec3& reached, const Vec3& move, const Vec3* boxMin, const Vec3* boxMax) {
    const float wanted = Length(move);
    if (!(wanted > 0)) return;
    Vec3 push = move;
    if (wanted > 1) push = push / wanted;
    const Vec3 at = reached - Vec3{0, 1, 0} + push;
    HurtAndKill(at + *boxMin, at + *boxMax);
}
