// The partner's run to an object: a walk over the graph to the start of a
// Bezier path, a run along that path, then a walk to the object itself, where
// the partner takes the phase the object's action named. While it runs the
// partner keeps whatever phase it had and ignores new ones.
#include "characters/CPostacMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgrInternal.h"
#include "engine/EEngine.h"
#include "world/BezierMgr.h"

#include <algorithm>
#include <cmath>

namespace {

// The three legs of a run, in the order they come.
constexpr int32_t kToBezierStart = 0;
constexpr int32_t kAlongBezier = 1;
constexpr int32_t kToObject = 2;

// A Bezier path shorter than this is no path: the partner walks straight to the object.
constexpr double kShortestBezier = 1.0;
// The lower body is looked at again after this much of a graph segment, and
// after this much of the Bezier path, where the partner also looks around.
constexpr float kPathRefresh = 128.0f;
constexpr float kBezierRefresh = 64.0f;
// How far along the Bezier path its direction is taken, and a door looked for.
constexpr float kBezierLookAhead = 64.0f;
// The foot state's step length when a walk starts.
constexpr float kStartStep = 4.0f;


// Whether a distance went past a multiple of `every` (by its whole units).
bool Crossed(float before, float after, float every) {
    return std::floor(std::floor(before) / every) != std::floor(std::floor(after) / every);
}

void AppendPoint(strpostac& c, const Vec3& point) {
    if (c.pointCount < strpostac::kPoints) c.points[c.pointCount++] = point;
}

// Whether a character can stand with his feet at the point: the probe box
// resting on its level (a unit of air under it) touches nothing.
bool StandsAt(const Vec3& feet) {
    constexpr float kBoxCentreAboveFeet = 56.0f;   // the probe box's half height, and the unit of air
    const Vec3 box = Raised(feet, kBoxCentreAboveFeet);
    return !PathMgr.ProbeCollides(&box);
}

// The floor beside a goal no one can stand in (a crate's middle, say): from
// the graph's place nearest it, on the place's level, toward the goal for as
// long as a character's box stays clear.
Vec3 BesideGoal(const Vec3& place, const Vec3& goal) {
    constexpr float kStep = 4.0f;
    Vec3 toward{goal.x - place.x, 0.0f, goal.z - place.z};
    const float distance = Length(toward);
    if (distance < kStep) return place;
    toward = toward * (1.0f / distance);
    Vec3 end = place;
    for (float along = kStep; along < distance; along += kStep) {
        const Vec3 next = place + toward * along;
        if (!StandsAt(next)) break;
        end = next;
    }
    return end;
}

// The route to the goal over the graph with the goal as its last point. The
// first leg of a run adds the goal a second time one unit further, so the walk
// ends on a short segment right at it. A route that cannot be found leaves
// the goal alone (twice, so there is a segment to stand on): the partner is
// put there at once. A goal no one can stand in gives way to the floor beside it.
void FillRunToPath(strpostac& c, const Vec3& goal, bool goalTwice) {
    c.pointCount = 0;
    PathMgr.FillPathTo(c.pActPlace, &goal, &c, CPathMgr::kMaxRoutePlaces);
    if (c.pointCount < 2) {
        Console.Print("Znalezienie sciezki do mesha FAILED!");
        c.pointCount = 0;
    }
    Vec3 end = goal;
    if (c.pGoalPlace && !StandsAt(goal)) {
        end = BesideGoal(c.pGoalPlace->realpos, goal);
        goalTwice = true;   // the short last segment, and not one of no length onto the place itself
        if (c.pointCount > 0 && Length(c.points[c.pointCount - 1] - end) < 0.01f) --c.pointCount;
    }
    AppendPoint(c, end);
    if (goalTwice || c.pointCount < 2) AppendPoint(c, end + Vec3{0, 0, 1});
}

}  // namespace

// A closed door on the way ahead is opened for the partner; the run goes on.
void CPostacMgr::DoorAhead(const Vec3& from, const Vec3& to) {
    const Vec3 a = Raised(from, kDoorTestHeight);
    const Vec3 b = Raised(to, kDoorTestHeight);
    if (OpenDoorAhead(&a, &b, true) && GameSettings.Debug > kTraceAboveDebug)
        Console.Print("Przed drzwiami - przerywam!");
}

// The shooting phase a running partner is in looks at once and checks whether it may shoot.
void CPostacMgr::LookAndAim(strpostac& c) {
    if (c.fShotInterval <= 0) return;
    c.fVisTimer = kSightTestNow;
    c.bSeesTarget = UpdateVisibility(&c);
    UpdateCanShoot(&c);
}

// The walk of a leg starts on the first segment of the route just filled.
void CPostacMgr::StartRunToWalk(strpostac& c, bool refreshFeet) {
    c.pointIndex = 0;
    EnterSegment(&c, 0);
    c.fMoveTime = 0;
    c.suspendCount = 0;
    c.bPartnerRunning = true;
    c.bDoorAhead = false;
    if (refreshFeet) UpdateFootsteps(&c);
    c.fStepLen = kStartStep;
    BotUpdateWWezleBiegu(&c, false, false);
}

void CPostacMgr::PartnerRunTo(const char* meshName, const char* bezierName, const char* phaseOnArrival) {
    NoteCall("CPostacMgr::PartnerRunTo");
    if (!meshName || !bezierName || !phaseOnArrival) return;

    strpostac* partner = nullptr;
    for (strpostac& c : m_Characters) {
        if (c.IsLiving() && c.bPartner) {
            partner = &c;
            break;
        }
    }
    if (!partner) {
        Console.Print("Nie znalazlem partnera!");
        return;
    }
    strpostac& c = *partner;
    c.pActPath = nullptr;
    if (!FindPlaceFor(&c)) {
        Console.Print("Nie znalazlem place dla partnera!");
        return;
    }
    HOBJECT target = Engine.FindObject(meshName);
    if (!target) {
        Console.PrintConcat2("Nie ma mesha docelowego ", meshName);
        return;
    }

    // Whatever walk it was on is forgotten.
    c.fSegLen = 0;
    c.pGoalPlace = nullptr;
    c.vEndPoint = {};
    c.bMoving = false;
    c.placeCount = 0;
    c.pointCount = 0;
    c.pointIndex = 0;
    c.bSuspended = false;
    c.suspendCount = 0;
    const Vec3 targetPosition = ObjectPosition(target);
    c.fTargetDist = Length(targetPosition - c.vPos);
    CopyText(c.runToPhase, sizeof c.runToPhase, phaseOnArrival);
    CopyText(c.runToMesh, sizeof c.runToMesh, meshName);

    // The first leg goes to the start of the Bezier path, or with no usable
    // path straight to the object.
    Vec3 goal = targetPosition;
    c.runToMode = kToObject;
    c.runToBezierLen = bezierName[0] ? BezierMgr.GetPathLength(bezierName) : 0.0;
    if (bezierName[0] && c.runToBezierLen >= kShortestBezier) {
        Vec3 direction{};
        BezierMgr.GetPathPoint(bezierName, 0.0, &goal, &direction, kBezierLookAhead);
        c.runToMode = kToBezierStart;
        CopyText(c.runToBezier, sizeof c.runToBezier, bezierName);
    }

    c.animBotDn[0] = 0;
    c.botDir = -1;
    c.botPose = -1;
    FillRunToPath(c, goal, true);
    StartRunToWalk(c, true);
}

void CPostacMgr::PartnerUpdateRunTo(strpostac* character) {
    NoteCall("CPostacMgr::PartnerUpdateRunTo");
    if (!character || !character->bPartnerRunning) return;
    if (character->runToMode == kAlongBezier)
        PartnerRunAlongBezier(character);
    else
        PartnerRunAlongPath(character);
}

void CPostacMgr::PartnerRunAlongPath(strpostac* character) {
    NoteCall("CPostacMgr::PartnerRunAlongPath");
    if (!character || character->pointCount < 2) return;
    strpostac& c = *character;

    const float before = c.fSegPos;
    c.fSegPos += UpdateFootsteps(&c);
    if (Crossed(before, c.fSegPos, kPathRefresh)) BotUpdateWWezleBiegu(&c, false, false);
    if (c.fSegPos < c.fSegLen) {
        c.vPos = c.points[c.pointIndex] + c.vMoveDir * c.fSegPos;
        return;
    }

    // A waypoint: look around, and open a door ahead.
    const float rest = std::max(c.fSegPos - c.fSegLen, 0.0f);
    c.fVisTimer = 0;
    c.bSeesTarget = UpdateVisibility(&c);
    ++c.pointIndex;
    if (c.pointIndex + 1 < c.pointCount)
        DoorAhead(c.points[c.pointIndex], c.points[std::min(c.pointIndex + kDoorLookAhead, c.pointCount - 1)]);

    if (c.pointIndex + 1 >= c.pointCount) {
        c.pGoalPlace = nullptr;
        c.vPos = c.points[c.pointCount - 1];
        ProbeGround(&c.vPos);
        if (c.runToMode == kToObject) {
            // There: the run ends in the phase it was sent with.
            c.pActPath = nullptr;
            c.pActPlace = nullptr;
            FindPlaceFor(&c);
            c.bPartnerRunning = false;
            SetFaza(&c, c.runToPhase, 0);
            c.bMoving = false;
        } else {
            // At the start of the Bezier path, which it runs from the next frame.
            c.fSegPos = 0;
            c.runToMode = kAlongBezier;
        }
        return;
    }

    Vec3& next = c.points[c.pointIndex + 1];
    c.surface = ProbeGround(&next);
    LookAndAim(c);
    BotUpdateWWezleBiegu(&c, false, false);

    EnterSegment(&c, rest);
}

void CPostacMgr::PartnerRunAlongBezier(strpostac* character) {
    NoteCall("CPostacMgr::PartnerRunAlongBezier");
    if (!character) return;
    strpostac& c = *character;

    // fSegPos is the distance run along the path.
    const float before = c.fSegPos;
    c.fSegPos += UpdateFootsteps(&c);
    bool end = false;
    if (c.fSegPos >= c.runToBezierLen) {
        c.fSegPos = float(c.runToBezierLen - 1.0);
        end = true;
    }
    Vec3 direction{0, 0, 1};
    BezierMgr.GetPathPoint(c.runToBezier, c.fSegPos, &c.vPos, &direction, kBezierLookAhead);
    ProbeGround(&c.vPos);

    if (end || Crossed(before, c.fSegPos, kBezierRefresh)) {
        c.fVisTimer = 0;
        c.bSeesTarget = UpdateVisibility(&c);
        DoorAhead(c.vPos, c.vPos + direction * kBezierLookAhead);
    }

    if (end) {
        // The last leg: over the graph from here to the object.
        c.pGoalPlace = nullptr;
        c.pActPath = nullptr;
        c.pActPlace = nullptr;
        FindPlaceFor(&c);
        HOBJECT target = Engine.FindObject(c.runToMesh);
        if (!target) {
            Console.PrintConcat2("Nie ma mesha docelowego ", c.runToMesh);
            c.bPartnerRunning = false;
            return;
        }
        c.runToMode = kToObject;
        FillRunToPath(c, ObjectPosition(target), false);
        StartRunToWalk(c, false);
        return;
    }

    LookAndAim(c);
    if (!BotUpdateWWezleBiegu(&c, false, false)) {
        c.vMoveDir = c.vFaceDir = direction;
        c.bMoving = true;
    }
}
