// Objects travelling the Bezier paths: the walk that turns a distance along a
// path into a point, a speed and an orientation, and the per-frame movement
// with its ramps, pauses, laps, blockers and node events.
#include "world/BezierMgr.h"

#include "base/CallNotes.h"
#include "engine/EEngine.h"
#include "level/GameAI.h"

#include <algorithm>
#include <cmath>

namespace {

using State = BezierMovingState;

constexpr float kDegrees = kPi / 180.0f;

BezierNode* StartNodeOf(const State& b) { return static_cast<BezierNode*>(b.currentNode); }
BezierNode* CurrentNodeOf(const State& b) { return static_cast<BezierNode*>(b.triggerNode); }

Quat YawPitchRollDegrees(const Vec3& angles) {
    return QuaternionRotationYawPitchRoll(angles.y * kDegrees, angles.x * kDegrees, angles.z * kDegrees);
}

}  // namespace

// --- the path walk ---

void BezierMgr::EvaluatePath(BezierNode* start, double* distance, BezierPathPoint* out, int32_t* blockerCount) {
    if (!out || !start || !distance) return;
    double& travelled = *distance;
    if (!(travelled >= 0)) travelled = 0;

    Vec3 lastPosition = start->pos;
    BezierNode* lastNode = start;
    double total = 0;   // length of the path's nodes walked so far, each once
    double rest = travelled;
    int32_t blockers = 0;
    out->dontFollow = false;
    out->end = false;
    out->emitCount = 0;
    ClearVisited();
    // On a closed path the walk goes round again from the first node it meets
    // twice. A round that takes nothing off the distance (its segments all of
    // length 0) would go on for ever, so the walk ends there; once a round has
    // been measured, further whole rounds change nothing but the counts and
    // are left out, so that a short loop cannot keep the walk going for long.
    const BezierNode* roundEntry = nullptr;
    double restAtEntry = 0;

    for (BezierNode* n = start; n; n = n->nextInPath) {
        if (n->visited) {
            if (!roundEntry) {
                roundEntry = n;
                restAtEntry = rest;
            } else if (n == roundEntry) {
                const double round = restAtEntry - rest;
                if (!(round > 0)) {
                    lastPosition = n->pos;
                    lastNode = n;
                    break;
                }
                rest = std::fmod(rest, round);
                restAtEntry = rest;
            }
        }
        if (m_bEditMode) {
            n->length = ComputeSegmentLength(n, kEditSteps);
            BuildArcLengthTable(n, kEditSteps);
        }
        const double length = n->length;
        if (n->blocker) {
            ++blockers;
            // A blocker not yet counted holds the object at its node.
            if (blockerCount && blockers > *blockerCount) {
                *blockerCount = blockers;
                rest = 0;
                travelled = total;
            }
        }
        if (n->emit_bomb) ++out->emitCount;

        if (rest < length && length > 0) {
            const BezierNode* to = n->nextInPath ? n->nextInPath : n;
            const float f = float(rest / length);
            out->dontFollow = n->dont_follow != 0;
            out->speed = n->values[0] + (to->values[0] - n->values[0]) * f;
            out->roll = n->values[1] + (to->values[1] - n->values[1]) * f;
            out->rotation = n->interpolation_rotation + (to->interpolation_rotation - n->interpolation_rotation) * f;

            // The two table entries around the distance, and the straight line
            // between their curve points.
            constexpr int kLast = BezierNode::kArcEntries - 1;
            const double place = rest * kLast / length;
            const int k = place >= kLast ? kLast : place > 0 ? int(place) : 0;
            const int k2 = std::min(k + 1, kLast);
            Vec3 a, b;
            GetCurvePoint(n, n->arcTable[k], 1, &a);
            GetCurvePoint(n, n->arcTable[k2], 1, &b);
            const double step = length / kLast;
            const float w = float((rest - k * step) / step);
            out->position = a + (b - a) * w;
            if (n->visited) {   // once round a closed path: the distance wraps by a lap
                out->end = true;
                travelled -= total;
            }
            out->current = n;
            return;
        }

        if (!n->visited) total += length;
        n->visited = 1;
        rest -= length;
        if (!n->nextInPath) lastPosition = n->pos;
        lastNode = n;
    }
    // Past the path's end: the object stands at the last node and the pass is over.
    out->current = lastNode;
    travelled = 0;
    out->position = lastPosition;
    out->end = true;
}

void BezierMgr::EvaluatePathPose(BezierNode* start, double* distance, ERotation* orientation, BezierPathPoint* out,
                                 int32_t* blockerCount, const Quat& startOrientation, float lookAhead) {
    if (!start || !distance || !out) return;
    double ahead = *distance + lookAhead;
    out->rotation = Vec3{};
    EvaluatePath(start, distance, out, blockerCount);
    if (!orientation || out->dontFollow || out->end || !out->current) return;

    BezierPathPoint front;
    EvaluatePath(start, &ahead, &front, nullptr);
    const Vec3 direction = front.position - out->position;
    if (Length(direction) < 1.0f) return;

    // The start orientation, then the node's fixed turn, then the turn
    // interpolated along the segment, then the heading along the path.
    const ERotation heading(direction);
    Quat q = QuaternionMultiply(startOrientation, YawPitchRollDegrees(out->current->fixed_rotation));
    q = QuaternionMultiply(q, YawPitchRollDegrees(out->rotation));
    q = QuaternionMultiply(q, heading.quaternion);
    orientation->SetQuaternion(q);
    orientation->RotateAxisAngle(direction, out->roll * kDegrees);
}

// --- queries ---

void BezierMgr::GetPathPoint(const char* startNode, double distance, Vec3* position, Vec3* direction,
                             double lookAhead) {
    if (!position || !direction) return;
    BezierNode* start = startNode ? FindNode(startNode) : nullptr;
    if (!start) {
        *position = Vec3{};
        *direction = Vec3{0, 0, 1};
        return;
    }
    ERotation orientation;
    BezierPathPoint point;
    EvaluatePathPose(start, &distance, &orientation, &point, nullptr, Quat{}, float(lookAhead));
    *position = point.position;
    const float length = Length(orientation.forward);
    *direction = orientation.forward / (length > 0 ? length : 1.0f);
}

double BezierMgr::GetPathLength(const char* startNode) {
    if (!startNode) return 0;
    ClearVisited();
    double sum = 0;
    for (BezierNode* n = FindNode(startNode); n && !n->visited; n = n->nextInPath) {
        n->visited = 1;
        sum += n->length;
    }
    return sum;
}

// --- what happens at the nodes ---

void BezierMgr::FireNodeEvents(HOBJECT h, BezierNode* node) {
    if (node->gameai_set[0]) GameAI.SetVariable(node->gameai_set, nullptr);
    if (node->gameai_unset[0]) GameAI.UnsetVariable(node->gameai_unset, nullptr);
    if (node->give_action_to_mesh[0]) Engine.RunObjectActionByName(node->give_action_to_mesh, false);
    if (node->pause_in_node) {
        Engine.PauseBezierAtNode(h, node->pause_pause_time);
        Engine.SetObjectPosition(h, &node->pos, false);
    }
}

// Held at the node as by a slow-down of no time, facing along the next segment.
void BezierMgr::StopAtBlocker(HOBJECT h, BezierNode* blocker) {
    Engine.SlowDownBezierMoving(h, 0);
    Engine.SetObjectPosition(h, &blocker->pos, false);
    if (blocker->nextInPath) {
        const ERotation facing(blocker->nextInPath->pos - blocker->pos);
        Engine.SetObjectRotation(h, &facing);
    }
    Engine.SetBezierAtBlocker(h);
}

// The object stops at the first blocker from `from` on (`skip` excepted),
// looking no further than `until`.
void BezierMgr::BlockerWalk(HOBJECT h, BezierNode* from, BezierNode* skip, BezierNode* until) {
    ClearVisited();
    for (BezierNode* n = from; n && !n->visited; n = n->nextInPath) {
        n->visited = 1;
        if (n != skip && n->blocker) {
            StopAtBlocker(h, n);
            return;
        }
        if (n == until) return;
    }
}

// --- the frame ---

namespace {

// Counts down a pause at a node; true while the object still waits there.
bool WaitingAtPause(State& b, float dt) {
    if (!b.flag3) return false;
    b.value5 -= dt;
    if (b.value5 >= 0) return true;
    b.flag3 = 0;
    return false;
}

// Runs the slow-down and the speed-up ramps and gives the factor on the
// speed; false when a slow-down has ended and holds the object.
bool RampSpeed(State& b, float dt, float* factor) {
    if (b.stateFlags[State::kSlowing]) {
        if (b.speedChangeDone <= 0) {   // the slow-down has ended: held
            b.state = 0;
            return false;
        }
        b.speedChangeDone -= dt;
        if (b.speedChangeTotal > 0) *factor = std::clamp(b.speedChangeDone / b.speedChangeTotal, 0.0f, 1.0f);
        b.state = 2;
    }
    if (b.stateFlags[State::kSpeeding]) {
        if (b.speedChangeDone <= b.speedChangeTotal) {
            b.speedChangeDone += dt;
            if (b.speedChangeTotal > 0)
                *factor = std::min(b.speedChangeDone, b.speedChangeTotal) / b.speedChangeTotal;
            b.state = 3;
        } else {
            b.stateFlags[State::kSpeeding] = 0;
            b.state = 1;
        }
    }
    return true;
}

// A timed path's lap: once its time is up the next lap starts from the
// path's beginning, or the motion stops after the last lap. False when the
// object does not move this frame.
bool RunLapTimer(HOBJECT h, State& b) {
    if (b.flag2 && b.value2 < b.param2) return false;   // at the end, waiting for the next pass
    if (b.value2 >= b.param2) {
        if (b.loop > 0 && b.counter + 1 >= b.loop) {
            Engine.StopBezierMoving(h);
            return false;
        }
        b.pathTime = 0;
        ++b.counter;
        b.value2 = 0;
        b.value3 = 0;
        b.flag2 = 0;
    }
    return true;
}

// On along the path at the speed of the last evaluation; the object is
// placed and turned where the path puts it.
BezierPathPoint StepAlongPath(class BezierMgr& mgr, HOBJECT h, State& b, BezierNode* start, float dt, float factor,
                              int32_t* blockers) {
    b.pathTime += double(dt) * b.value1 * factor;
    ERotation orientation;
    Engine.GetObjectRotation(h, &orientation);
    BezierPathPoint point;
    point.speed = b.value1;
    *blockers = b.value4;
    mgr.EvaluatePathPose(start, &b.pathTime, &orientation, &point, blockers, b.startOrientation,
                         b.distanceToCalcRotation);
    b.value1 = point.speed;
    Engine.SetObjectPositionAndRotation(h, &point.position, &orientation, false);
    return point;
}

// An untimed path's pass has reached the end: one more lap counted, and the
// motion stops after the last. False when it stopped.
bool FinishPass(HOBJECT h, State& b) {
    ++b.counter;
    b.value2 = 0;
    b.value3 = 0;
    if (b.loop > 0 && b.counter >= b.loop) {
        Engine.StopBezierMoving(h);
        return false;
    }
    return true;
}

}  // namespace

void BezierMgr::MoveObject(HOBJECT h, float dt) {
    State& b = h->m_Bezier;
    b.state = 0;
    BezierNode* start = StartNodeOf(b);
    if (!b.stateFlags[State::kMoving] || !start) return;
    b.state = 1;

    if (WaitingAtPause(b, dt)) return;
    float factor = 1;
    if (!RampSpeed(b, dt, &factor)) return;
    b.value2 += dt;   // the lap timer stands still while paused or held

    const bool timed = b.flag1 != 0;
    if (timed && !RunLapTimer(h, b)) return;

    BezierNode* previous = CurrentNodeOf(b);
    int32_t blockers = 0;
    const BezierPathPoint point = StepAlongPath(*this, h, b, start, dt, factor, &blockers);

    if (timed) {
        // Only the node the object is on now fires; nodes crossed within the
        // frame do not.
        if (point.current != previous) {
            b.triggerNode = point.current;
            if (point.current) FireNodeEvents(h, point.current);
            if (!b.stateFlags[State::kMoving]) return;   // an event stopped it
        }
        b.value3 = point.emitCount;
        if (point.end) b.flag2 = 1;
        if (blockers != b.value4) {
            BezierNode* from = (previous ? previous : start)->nextInPath;
            if (!b.option3) BlockerWalk(h, from, nullptr, point.current);
            b.value4 = blockers;
        }
        return;
    }

    // One pass after the other: every node from the last one the object was on
    // up to the new one becomes current in turn and fires.
    if (point.current != previous) {
        BezierNode* n = previous ? previous : start;
        for (int guard = m_nNodes; n && guard >= 0; --guard) {
            b.triggerNode = n;
            if (n != previous) FireNodeEvents(h, n);
            if (n == point.current) break;
            n = n->nextInPath;
        }
        if (!b.stateFlags[State::kMoving]) return;   // an event stopped it
    }
    b.value3 = point.emitCount;
    if (point.end && !FinishPass(h, b)) return;
    if (blockers != b.value4) {
        if (!b.option3) BlockerWalk(h, previous ? previous : start, previous, point.current);
        b.value4 = blockers;
    }
    // An open path's pass is over: the next pass walks its nodes again from
    // the start node, so their events fire on every lap.
    if (point.end && point.current && !point.current->nextInPath) b.triggerNode = nullptr;
}

void BezierMgr::UpdateMovingObjects() {
    NoteCall("BezierMgr::UpdateMovingObjects");
    const bool firstFrame = Engine.BezierWorldLoaded();
    if (firstFrame) {
        for (ObjectSlot& slot : Engine.Objects()) {
            const State& b = slot.m_Bezier;
            if (!slot.m_bUsed || !b.enabled || b.stateFlags[State::kStarted] || b.stateFlags[State::kMoving]) continue;
            Engine.StartBezierMoving(&slot);
            Engine.SetBezierStarted(&slot);
        }
    }

    m_nNodes = 0;
    for (const BezierNode* n = m_pNodes; n; n = n->next) ++m_nNodes;
    const float dt = Engine.GetFrameTime();
    for (ObjectSlot& slot : Engine.Objects())
        if (slot.m_bUsed) MoveObject(&slot, dt);

    if (firstFrame) {
        // Objects that do not start with the world wait at their start for a speed-up.
        for (ObjectSlot& slot : Engine.Objects())
            if (slot.m_bUsed && !slot.m_Bezier.option1) Engine.SlowDownBezierMoving(&slot, 0);
        Engine.SetBezierWorldLoaded(false);
    }
}

void BezierMgr::PlaceMovingObjects() {
    for (ObjectSlot& slot : Engine.Objects()) {
        const State& b = slot.m_Bezier;
        BezierNode* start = StartNodeOf(b);
        if (!slot.m_bUsed || !b.enabled || !b.stateFlags[State::kMoving] || !start) continue;
        // Copies: the stored distance, speed and counts stay as they are.
        double distance = b.pathTime;
        int32_t blockers = b.value4;
        BezierPathPoint point;
        point.speed = b.value1;
        ERotation orientation;
        Engine.GetObjectRotation(&slot, &orientation);
        EvaluatePathPose(start, &distance, &orientation, &point, &blockers, b.startOrientation,
                         b.distanceToCalcRotation);
        Engine.SetObjectPositionAndRotation(&slot, &point.position, &orientation, false);
    }
}
