// The joint table, the joint points and directions, and the per-pass solve:
// position corrections, the velocity impulse of point joints, corner damping
// and the angular speed cap; also the distance, drift and alignment operations
// that the passes do not use.
#include "physics/ERigidBodyJointsMgr.h"

#include "base/Console.h"
#include "base/ERotation.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshSocketsMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/RigidBodyMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ERigidBodyJointsMgr RigidBodyJointsMgr;

namespace {

// Anchors closer than this give no direction of their own: an axis stands in.
constexpr double kCoincidentAnchors = 1.0;
// An axis socket shorter than this names no axis: the default one stands in.
constexpr float kShortestAxis = 0.1f;
// Corner damping of the per-pass solve: a tiny impulse against each corner's
// motion, its speed counted up to the body's own limit.
constexpr double kCornerDamping = 0.001;
// The distance limit pushes back with this much at most.
constexpr double kDistanceLimitStrength = 15.0;
constexpr double kShortestDistanceLimit = 0.1;
constexpr double kMinimumDistanceImpulse = 1.0;
// The drift operations spread a correction over this many seconds.
constexpr double kDriftTime = 0.025;
constexpr double kDriftGain = 0.0001;

// The socket vector (x, y, z) names the local point (x, z, y); scaled, then
// turned into world orientation by the body's rotation (world = R local).
void TurnByBody(double out[3], const double socket[3], const ERigidBodyPhysics& body) {
    const double local[3] = {socket[0] * body.m_vScale.x, socket[2] * body.m_vScale.y, socket[1] * body.m_vScale.z};
    rb::MulMatVec(out, body.m_State.R, local);
}

// The same with the object's current scale and orientation, for an object
// without a body (its rotation's rows are its turned local axes).
void TurnByObject(double out[3], const double socket[3], HOBJECT object) {
    float kx = 1, ky = 1, kz = 1;
    Engine.GetObjectScale(object, &kx, &ky, &kz);
    ERotation rotation;
    Engine.GetObjectRotation(object, &rotation);
    const double local[3] = {socket[0] * kx, socket[2] * ky, socket[1] * kz};
    for (int i = 0; i < 3; ++i)
        out[i] = local[0] * rotation.right[i] + local[1] * rotation.up[i] + local[2] * rotation.forward[i];
}

void Turn(double out[3], const double socket[3], const ERigidBodyPhysics* body, HOBJECT object) {
    if (body) TurnByBody(out, socket, *body);
    else TurnByObject(out, socket, object);
}

void ObjectPosition(HOBJECT object, double out[3]) {
    Vec3 at{};
    Engine.GetObjectPosition(object, &at);
    rb::Set(out, at.x, at.y, at.z);
}

// Where the side without a body stands: its object's place, or the joint's
// open point for a null object (whose anchor and offset are zero).
void SidePosition(const ERigidBodyJoint& joint, HOBJECT object, double out[3]) {
    if (object) ObjectPosition(object, out);
    else rb::Copy(out, joint.m_vOpenPoint);
}

// The socket's stored vector widened to double; zero when the object lacks it.
bool SocketVector(HOBJECT object, const char* socket, double out[3]) {
    rb::Set(out, 0, 0, 0);
    Vec3 v{};
    if (!socket || !MeshSocketsMgr.GetSocketVector(object, socket, &v)) return false;
    rb::Set(out, v.x, v.y, v.z);
    return true;
}

// The joint's entry goes into the first empty place of the body's list; a
// full list leaves it out. The list stays packed from the front.
void ListJoint(ERigidBodyPhysics* body, ERigidBodyJoint* joint) {
    if (!body) return;
    for (ERigidBodyJoint*& entry : body->m_pJoints) {
        if (!entry) {
            entry = joint;
            return;
        }
    }
}

void UnlistJoint(ERigidBodyPhysics* body, const ERigidBodyJoint* joint) {
    if (!body) return;
    ERigidBodyJoint** list = body->m_pJoints;
    constexpr int n = ERigidBodyPhysics::kMaxJoints;
    for (int i = 0; i < n && list[i]; ++i) {
        if (list[i] != joint) continue;
        for (int k = i; k + 1 < n; ++k) list[k] = list[k + 1];
        list[n - 1] = nullptr;
        return;
    }
}

// The eight world corners of the object's mesh box, or null.
const Vec3* MeshCorners(HOBJECT object) {
    if (!object || object->m_nType != OT_MESH || !object->pObject) return nullptr;
    return static_cast<const EMesh*>(object->pObject)->m_vWorldCorners;
}

}   // namespace

namespace rbjoint {

void JointBodies(const ERigidBodyJoint& joint, ERigidBodyPhysics** a, ERigidBodyPhysics** b) {
    RigidBodySimulation.GetPhysics(joint.m_hObjectA, a);
    RigidBodySimulation.GetPhysics(joint.m_hObjectB, b);
}

// The impulse changes momenta and velocities whether the body is awake or not.
void PushBody(ERigidBodyPhysics* body, const double point[3], const double impulse[3]) {
    if (!body) return;
    ERigidBodyState& s = body->m_State;
    double r[3], torque[3];
    rb::Sub(r, point, s.x);
    rb::Add(s.P, s.P, impulse);
    rb::Cross(torque, r, impulse);
    rb::Add(s.L, s.L, torque);
    rb::Scale(s.v, s.P, 1.0 / s.mass);
    rb::MulMatVec(s.omega, s.Iinv, s.L);
}

void PushPair(ERigidBodyPhysics* a, ERigidBodyPhysics* b, const double point[3], const double n[3], double impulse) {
    double J[3], minusJ[3];
    rb::Scale(J, n, impulse);
    rb::Scale(minusJ, J, -1);
    PushBody(a, point, J);
    PushBody(b, point, minusJ);
}

// The velocity of the body at a world point; a missing body is at rest.
void PointVelocity(const ERigidBodyPhysics* body, const double point[3], double out[3]) {
    if (body) RigidBodyPointVelocity(body->m_State, point, out);
    else rb::Set(out, 0, 0, 0);
}

// n . (1/m n + (Iinv (r x n)) x r): how the body's point velocity along n
// answers a unit impulse along n at the point.
double ImpulseResponse(const ERigidBodyPhysics* body, const double point[3], const double n[3]) {
    if (!body) return 0;
    const ERigidBodyState& s = body->m_State;
    double r[3], rn[3], turned[3], back[3];
    rb::Sub(r, point, s.x);
    rb::Cross(rn, r, n);
    rb::MulMatVec(turned, s.Iinv, rn);
    rb::Cross(back, turned, r);
    return rb::Dot(n, n) / s.mass + rb::Dot(n, back);
}

void DampCorners(ERigidBodyPhysics* body, HOBJECT object, double limit, double factor) {
    const Vec3* corners = MeshCorners(object);
    if (!body || !corners) return;
    for (int c = 0; c < 8; ++c) {
        const double corner[3] = {corners[c].x, corners[c].y, corners[c].z};
        double u[3];
        RigidBodyPointVelocity(body->m_State, corner, u);
        double impulse[3];
        rb::Scale(impulse, u, -factor * std::min(rb::Length(u), limit));
        body->ApplyImpulse(corner, impulse);
    }
}

}   // namespace rbjoint

using namespace rbjoint;

void ERigidBodyJointsMgr::Reset() {
    for (ERigidBodyJoint& joint : m_Joints) joint = ERigidBodyJoint{};
    m_bResolvePositions = false;
    m_bGlobalSolve = false;
    m_bObjectLimitReported = false;
    m_bJointLimitReported = false;
}

// ---- the table ----------------------------------------------------------------

bool ERigidBodyJointsMgr::AddJoint(HOBJECT objA, const char* socketA, HOBJECT objB, const char* socketB, int kind,
                                   double value, const char* axisSocketA, const char* axisSocketB) {
    if (objA == objB) return false;   // the same object twice, or two null objects
    ERigidBodyJoint* joint = nullptr;
    for (ERigidBodyJoint& slot : m_Joints) {
        if (!slot.m_bUsed) {
            joint = &slot;
            break;
        }
    }
    if (!joint) {
        Console.Print("ERROR in ERigidBodyJointsMgr::AddJoint(): MAX_RIGIDBODY_JOINTS exceeded!");
        return false;
    }
    ERigidBodyPhysics* bodyA = nullptr;
    ERigidBodyPhysics* bodyB = nullptr;
    RigidBodySimulation.GetPhysics(objA, &bodyA);
    RigidBodySimulation.GetPhysics(objB, &bodyB);
    // A joint moves bodies: without one on either side there is nothing to join.
    if (!bodyA && !bodyB) return false;

    // The previous points and the drift are left from the slot's last joint:
    // the drift operations always store before they read.
    joint->m_bUsed = true;
    joint->m_bActive = true;
    joint->m_iKind = kind;
    joint->m_dValue = joint->m_dValue2 = value;
    joint->m_dImpulse = 0;
    rb::Set(joint->m_vWorldAnchorA, 0, 0, 0);
    rb::Set(joint->m_vWorldAnchorB, 0, 0, 0);
    rb::Set(joint->m_vPoint, 0, 0, 0);
    rb::Set(joint->m_vDirection, 0, 0, 0);
    rb::Set(joint->m_vAux1, 0, 0, 0);
    rb::Set(joint->m_vAux2, 0, 0, 0);
    joint->m_hObjectA = objA;
    joint->m_hObjectB = objB;
    joint->m_iForm = 1;
    joint->m_pBodyA = bodyA;
    joint->m_pBodyB = bodyB;

    SocketVector(objA, socketA, joint->m_vLocalAnchorA);
    SocketVector(objB, socketB, joint->m_vLocalAnchorB);
    rb::Copy(joint->m_vOffsetA, joint->m_vLocalAnchorA);
    rb::Copy(joint->m_vOffsetB, joint->m_vLocalAnchorB);

    // A named axis that is missing or too short points along the depth axis of
    // the socket file, opposite ways for the two objects.
    const struct {
        HOBJECT object;
        const char* socket;
        double* axis;
        double fallback;
    } axes[] = {{objA, axisSocketA, joint->m_vLocalAxisA, 1.0}, {objB, axisSocketB, joint->m_vLocalAxisB, -1.0}};
    for (const auto& a : axes) {
        SocketVector(a.object, a.socket, a.axis);
        if (!a.socket) continue;
        const float x = float(a.axis[0]), y = float(a.axis[1]), z = float(a.axis[2]);
        if (std::sqrt(x * x + y * y + z * z) < kShortestAxis) rb::Set(a.axis, 0, 0, a.fallback);
    }
    rb::Copy(joint->m_vWorldAxisA, joint->m_vLocalAxisA);
    rb::Copy(joint->m_vWorldAxisB, joint->m_vLocalAxisB);
    rb::Set(joint->m_vOpenPoint, 0, 0, 0);
    if (!objA || !objB) {
        ERigidBodyPhysics* held = objA ? bodyA : bodyB;
        double offset[3];
        TurnByBody(offset, objA ? joint->m_vLocalAnchorA : joint->m_vLocalAnchorB, *held);
        rb::Add(joint->m_vOpenPoint, held->m_State.x, offset);
    }

    ListJoint(bodyA, joint);
    ListJoint(bodyB, joint);
    return true;
}

namespace {

bool Joins(const ERigidBodyJoint& joint, HOBJECT a, HOBJECT b) {
    return (joint.m_hObjectA == a && joint.m_hObjectB == b) || (joint.m_hObjectA == b && joint.m_hObjectB == a);
}

// The slot is free again and no body lists it; its other fields stay.
void FreeJoint(ERigidBodyJoint& joint) {
    joint.m_bUsed = false;
    UnlistJoint(joint.m_pBodyA, &joint);
    UnlistJoint(joint.m_pBodyB, &joint);
}

}   // namespace

void ERigidBodyJointsMgr::RemoveJoints(HOBJECT object) {
    if (!object) return;
    for (ERigidBodyJoint& joint : m_Joints)
        if (joint.m_bUsed && (joint.m_hObjectA == object || joint.m_hObjectB == object)) FreeJoint(joint);
}

void ERigidBodyJointsMgr::RemoveJoint(HOBJECT a, HOBJECT b) {
    if (!a || !b) return;
    for (ERigidBodyJoint& joint : m_Joints)
        if (joint.m_bUsed && Joins(joint, a, b)) FreeJoint(joint);
}

bool ERigidBodyJointsMgr::HasJoint(HOBJECT a, HOBJECT b) const {
    for (const ERigidBodyJoint& joint : m_Joints)
        if (joint.m_bUsed && Joins(joint, a, b)) return true;
    return false;
}

// ---- joint points -------------------------------------------------------------

unsigned ERigidBodyJointsMgr::UpdateJointPoints() {
    unsigned count = 0;
    for (ERigidBodyJoint& j : m_Joints) {
        if (!j.m_bUsed || !j.m_bActive) continue;
        ++count;
        ERigidBodyPhysics* a = j.m_pBodyA;
        ERigidBodyPhysics* b = j.m_pBodyB;
        Turn(j.m_vOffsetA, j.m_vLocalAnchorA, a, j.m_hObjectA);
        Turn(j.m_vOffsetB, j.m_vLocalAnchorB, b, j.m_hObjectB);
        Turn(j.m_vWorldAxisA, j.m_vLocalAxisA, a, j.m_hObjectA);
        Turn(j.m_vWorldAxisB, j.m_vLocalAxisB, b, j.m_hObjectB);

        double direction[3];
        if (a && b) {
            rb::Add(j.m_vWorldAnchorA, a->m_State.x, j.m_vOffsetA);
            rb::Add(j.m_vWorldAnchorB, b->m_State.x, j.m_vOffsetB);
            // The lower level holds: its anchor is the point the other is brought to.
            const uint32_t levelA = a->m_uJointLevel, levelB = b->m_uJointLevel;
            if (levelA < levelB) rb::Copy(j.m_vPoint, j.m_vWorldAnchorA);
            else if (levelB < levelA) rb::Copy(j.m_vPoint, j.m_vWorldAnchorB);
            else
                for (int i = 0; i < 3; ++i) j.m_vPoint[i] = (j.m_vWorldAnchorA[i] + j.m_vWorldAnchorB[i]) / 2;
            rb::Sub(direction, j.m_vWorldAnchorA, j.m_vWorldAnchorB);
            if (rb::Distance(j.m_vWorldAnchorA, j.m_vWorldAnchorB) <= kCoincidentAnchors) {
                if (levelA < levelB) rb::Scale(direction, j.m_vWorldAxisA, -1);
                else rb::Copy(direction, j.m_vWorldAxisB);
            }
        } else if (!a) {
            SidePosition(j, j.m_hObjectA, j.m_vPoint);
            rb::Add(j.m_vPoint, j.m_vPoint, j.m_vOffsetA);
            rb::Scale(direction, j.m_vWorldAxisA, -1);
            rb::Copy(j.m_vWorldAnchorA, j.m_vPoint);
            rb::Add(j.m_vWorldAnchorB, b->m_State.x, j.m_vOffsetB);
        } else {
            SidePosition(j, j.m_hObjectB, j.m_vPoint);
            rb::Add(j.m_vPoint, j.m_vPoint, j.m_vOffsetB);
            rb::Copy(direction, j.m_vWorldAxisB);
            rb::Add(j.m_vWorldAnchorA, a->m_State.x, j.m_vOffsetA);
            rb::Copy(j.m_vWorldAnchorB, j.m_vPoint);
        }
        rb::Normalize(j.m_vDirection, direction);
    }
    return count;
}

void ERigidBodyJointsMgr::CurrentAnchors(const ERigidBodyJoint& j, double a[3], double b[3]) {
    const struct {
        const ERigidBodyPhysics* body;
        HOBJECT object;
        const double* socket;
        double* out;
    } sides[] = {{j.m_pBodyA, j.m_hObjectA, j.m_vLocalAnchorA, a}, {j.m_pBodyB, j.m_hObjectB, j.m_vLocalAnchorB, b}};
    for (const auto& side : sides) {
        double offset[3], centre[3];
        Turn(offset, side.socket, side.body, side.object);
        if (side.body) rb::Copy(centre, side.body->m_State.x);
        else SidePosition(j, side.object, centre);
        rb::Add(side.out, centre, offset);
    }
}

unsigned ERigidBodyJointsMgr::ListJointObjects(unsigned limit, HOBJECT objects[], ERigidBodyPhysics* bodies[]) {
    unsigned count = 0;
    bool overflow = false;
    for (const ERigidBodyJoint& j : m_Joints) {
        if (!j.m_bUsed || !j.m_bActive) continue;
        for (HOBJECT object : {j.m_hObjectA, j.m_hObjectB}) {
            if (!object || std::find(objects, objects + count, object) != objects + count) continue;
            if (count >= limit) {
                overflow = true;
                continue;
            }
            objects[count] = object;
            RigidBodySimulation.GetPhysics(object, &bodies[count]);
            ++count;
        }
    }
    if (overflow && !m_bObjectLimitReported) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "ERigidBodyJointsMgr: over %u joined objects, some left unsolved", limit);
        Console.Print(line);
        m_bObjectLimitReported = true;
    }
    return count;
}

// ---- the per-pass solve -------------------------------------------------------

void ERigidBodyJointsMgr::SolveJoints() {
    if (UpdateJointPoints() == 0) return;
    HOBJECT objects[kMaxSolveObjects];
    ERigidBodyPhysics* bodies[kMaxSolveObjects];
    const unsigned count = ListJointObjects(kMaxSolveObjects, objects, bodies);

    if (m_bResolvePositions) ResolveJointPositions(count, objects, bodies);

    // The rag doll's parts are held by their own joint kinds.
    for (ERigidBodyJoint& j : m_Joints) {
        if (!j.m_bUsed || !j.m_bActive) continue;
        if ((j.m_pBodyA && j.m_pBodyA->m_bRagDollPart) || (j.m_pBodyB && j.m_pBodyB->m_bRagDollPart)) continue;
        if (j.m_iKind == JT_POINT) ApplyJointImpulse(&j);
    }

    for (unsigned i = 0; i < count; ++i) {
        ERigidBodyPhysics* body = bodies[i];
        if (!body) continue;
        DampCorners(body, objects[i], body->m_Params.jointValue, kCornerDamping);
        // A joined body spun up by its joints would tear them apart in one step.
        ERigidBodyState& s = body->m_State;
        const double speed = rb::Length(s.omega);
        if (speed > kMaxAngularSpeed) {
            rb::Scale(s.omega, s.omega, kMaxAngularSpeed / speed);
            double inertia[9], rI[9];
            rb::MulMat(rI, s.R, s.Ibody);
            rb::MulMatTransposed(inertia, rI, s.R);
            rb::MulMatVec(s.L, inertia, s.omega);
        }
    }
}

void ERigidBodyJointsMgr::ResolveJointPositions(unsigned count, const HOBJECT objects[], ERigidBodyPhysics* bodies[]) {
    if (!objects || !bodies) return;
    for (uint32_t level = 0; level <= kMaxResolvedLevel; ++level) {
        for (unsigned i = 0; i < count; ++i) {
            ERigidBodyPhysics* body = bodies[i];
            if (!body || !body->IsAwake() || body->m_uJointLevel != level) continue;
            const HOBJECT object = objects[i];
            bool moved = false;
            for (int k = 0; k < ERigidBodyPhysics::kMaxJoints && body->m_pJoints[k]; ++k) {
                ERigidBodyJoint* j = body->m_pJoints[k];
                if (!j->m_bActive || j->m_iKind != JT_POINT) continue;
                const double* ownOffset = nullptr;
                if (j->m_hObjectA == object) {
                    if (!j->m_pBodyB || (j->m_pBodyA && j->m_pBodyA->m_uJointLevel > j->m_pBodyB->m_uJointLevel))
                        ownOffset = j->m_vOffsetA;
                } else if (j->m_hObjectB == object) {
                    if (!j->m_pBodyA || (j->m_pBodyB && j->m_pBodyB->m_uJointLevel > j->m_pBodyA->m_uJointLevel))
                        ownOffset = j->m_vOffsetB;
                }
                if (!ownOffset) continue;
                // The first joint that holds the body places it; the points
                // of every joint follow each correction.
                if (!moved) {
                    double target[3];
                    rb::Sub(target, j->m_vPoint, ownOffset);
                    MoveBodyIfFree(body, target);
                    moved = true;
                }
                UpdateJointPoints();
            }
        }
    }
}

void ERigidBodyJointsMgr::MoveBodyIfFree(ERigidBodyPhysics* body, const double target[3]) {
    if (!body || !target) return;
    ERigidBodyState& s = body->m_State;
    double old[3];
    rb::Copy(old, s.x);
    rb::Copy(s.x, target);
    body->GatherCollisionTriangles(&s, &s, true);
    if (!body->IsCollision(&s, &s)) return;
    for (int i = 0; i < 3; ++i) s.x[i] = old[i] + (target[i] - old[i]) / 2;
    if (body->IsCollision(&s, &s)) rb::Copy(s.x, old);
}

bool ERigidBodyJointsMgr::ApplyJointImpulse(ERigidBodyJoint* joint) {
    if (!joint || joint->m_iKind != JT_POINT) return false;
    double n[3];
    rb::Normalize(n, joint->m_vDirection);
    const double* p = joint->m_vPoint;
    ERigidBodyPhysics *a = nullptr, *b = nullptr;
    JointBodies(*joint, &a, &b);

    double uA[3], uB[3], relative[3];
    PointVelocity(a, p, uA);
    PointVelocity(b, p, uB);
    rb::Sub(relative, uA, uB);
    const double approach = rb::Dot(n, relative);
    const double response = ImpulseResponse(a, p, n) + ImpulseResponse(b, p, n);
    joint->m_dImpulse = response != 0 ? -approach / response : 0;

    PushPair(a, b, p, n, joint->m_dImpulse);
    return true;
}

// ---- operations the passes do not use -----------------------------------------

namespace {

// The joint's anchors as the distance operations see them: n the unit vector
// from the second anchor to the first, their distance, and how fast they part
// (the bodies' velocities at their own anchors; below zero they close).
struct AnchorSeparation {
    ERigidBodyPhysics* a = nullptr;
    ERigidBodyPhysics* b = nullptr;
    double n[3] = {};
    double length = 0;
    double parting = 0;
};

AnchorSeparation Separation(const ERigidBodyJoint& joint) {
    AnchorSeparation s;
    double d[3], uA[3], uB[3], relative[3];
    rb::Sub(d, joint.m_vWorldAnchorA, joint.m_vWorldAnchorB);
    s.length = rb::Length(d);
    rb::Normalize(s.n, d);
    JointBodies(joint, &s.a, &s.b);
    PointVelocity(s.a, joint.m_vWorldAnchorA, uA);
    PointVelocity(s.b, joint.m_vWorldAnchorB, uB);
    rb::Sub(relative, uA, uB);
    s.parting = rb::Dot(s.n, relative);
    return s;
}

// k n to the first body at its anchor, -k n to the second at its; sleeping
// bodies take nothing.
void PushAnchors(const ERigidBodyJoint& joint, const AnchorSeparation& s, double k) {
    double toA[3], toB[3];
    rb::Scale(toA, s.n, k);
    rb::Scale(toB, s.n, -k);
    if (s.a) s.a->ApplyImpulse(joint.m_vWorldAnchorA, toA);
    if (s.b) s.b->ApplyImpulse(joint.m_vWorldAnchorB, toB);
}

}   // namespace

void ERigidBodyJointsMgr::ApplyDistanceLimit(ERigidBodyJoint* joint) {
    if (!joint || (joint->m_iKind != JT_POINT && joint->m_iKind != JT_MAX_DISTANCE)) return;
    if (joint->m_iKind == JT_POINT && joint->m_dValue < kShortestDistanceLimit) joint->m_dValue = kShortestDistanceLimit;
    const AnchorSeparation s = Separation(*joint);
    const double half = joint->m_dValue / 2;
    if (s.length <= half || s.parting < 0) return;
    // The pull grows from nothing at half the limit to full strength at the limit.
    const double strength =
        s.length < joint->m_dValue ? kDistanceLimitStrength * (s.length - half) / half : kDistanceLimitStrength;
    PushAnchors(*joint, s, -strength);
}

void ERigidBodyJointsMgr::ApplyMinimumDistance(ERigidBodyJoint* joint) {
    if (!joint || joint->m_iKind != JT_MIN_DISTANCE) return;
    const AnchorSeparation s = Separation(*joint);
    if (s.length >= joint->m_dValue2 || s.parting >= 0) return;
    PushAnchors(*joint, s, kMinimumDistanceImpulse);
}

void ERigidBodyJointsMgr::StorePreviousPoints() {
    UpdateJointPoints();
    for (ERigidBodyJoint& j : m_Joints) {
        if (!j.m_bUsed || !j.m_bActive) continue;
        rb::Copy(j.m_vPrevPoint, j.m_vPoint);
        rb::Copy(j.m_vPrevWorldAnchorA, j.m_vWorldAnchorA);
        rb::Copy(j.m_vPrevWorldAnchorB, j.m_vWorldAnchorB);
    }
}

void ERigidBodyJointsMgr::ComputeDriftMomenta() {
    UpdateJointPoints();
    for (ERigidBodyJoint& j : m_Joints) {
        if (!j.m_bUsed || !j.m_bActive) continue;
        // Each anchor drifts towards where its partner's anchor was.
        if (j.m_pBodyA) {
            rb::Sub(j.m_vDriftA, j.m_vPrevWorldAnchorB, j.m_vWorldAnchorA);
            rb::Scale(j.m_vDriftMomentumA, j.m_vDriftA, j.m_pBodyA->m_State.mass / kDriftTime);
        }
        if (j.m_pBodyB) {
            rb::Sub(j.m_vDriftB, j.m_vPrevWorldAnchorA, j.m_vWorldAnchorB);
            rb::Scale(j.m_vDriftMomentumB, j.m_vDriftB, j.m_pBodyB->m_State.mass / kDriftTime);
        }
    }
}

void ERigidBodyJointsMgr::ApplyDriftImpulses() {
    for (ERigidBodyJoint& j : m_Joints) {
        if (!j.m_bUsed || !j.m_bActive || j.m_iKind != JT_POINT) continue;
        double d[3];
        rb::Sub(d, j.m_vWorldAnchorB, j.m_vWorldAnchorA);
        if (ERigidBodyPhysics* a = j.m_pBodyA) {
            double impulse[3];
            rb::Scale(impulse, d, kDriftGain * a->m_State.mass / kDriftTime);
            a->ApplyImpulse(j.m_vPrevWorldAnchorA, impulse);
        }
        if (ERigidBodyPhysics* b = j.m_pBodyB) {
            double impulse[3];
            rb::Scale(impulse, d, -kDriftGain * b->m_State.mass / kDriftTime);
            b->ApplyImpulse(j.m_vPrevWorldAnchorB, impulse);
        }
    }
}

void ERigidBodyJointsMgr::AlignBodyPoint(ERigidBodyPhysics* body, const double point[3], const double target[3]) {
    if (!body || !point || !target) return;
    ERigidBodyState& s = body->m_State;
    double step[3], halfway[3], a[3], b[3];
    rb::Sub(step, target, point);
    rb::Scale(step, step, 0.5);
    rb::Add(s.x, s.x, step);
    // The body's point, halfway there, is turned about the new centre onto
    // the target.
    rb::Add(halfway, point, step);
    rb::Sub(a, halfway, s.x);
    rb::Sub(b, target, s.x);
    rb::Normalize(a, a);
    rb::Normalize(b, b);
    const double angle = std::acos(std::clamp(rb::Dot(a, b), -1.0, 1.0));
    double axis[3];
    rb::Cross(axis, a, b);
    rb::Normalize(axis, axis);
    // Without an axis (no turn, or exactly half a turn) the orientation stays.
    if (rb::Length(axis) > 0) {
        const double sine = std::sin(angle / 2);
        const double turn[4] = {axis[0] * sine, axis[1] * sine, axis[2] * sine, std::cos(angle / 2)};
        double q[4];
        QuaternionMultiplyDouble(q, turn, s.q);
        for (int i = 0; i < 4; ++i) s.q[i] = q[i];
    }
    body->SetNewState(&s);
}
