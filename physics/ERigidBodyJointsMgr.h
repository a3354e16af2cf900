// ERigidBodyJointsMgr: joints between engine objects with rigid bodies. A joint
// ties an anchor of one object to an anchor of another; both anchors and one
// axis per object come from the objects' mesh sockets. The manager keeps a fixed
// table of joints and, before and after the simulation's passes, moves joined
// bodies onto their joint points and cancels their relative velocity there.
//
// Files by concern:
//   ERigidBodyJointsMgr.cpp        the table, the joint points and the per-pass solve
//   ERigidBodyJointsGlobal.cpp     the joints solved as one linear system
#pragma once
#include "engine/ObjectSlot.h"

#include <cstdint>

class ERigidBodyPhysics;

// A point joint holds two anchors together; the distance kinds keep them at
// most or at least the joint's value apart.
enum RigidBodyJointType { JT_POINT = 0, JT_MAX_DISTANCE = 1, JT_MIN_DISTANCE = 2 };

// One joint. Vectors are x, y, z. Local anchors and axes are socket vectors as
// the socket files store them: (x, y, z) names the object-local point (x, z, y).
struct ERigidBodyJoint {
    bool m_bUsed = false;
    bool m_bActive = false;   // follows the wake and sleep of either body
    int32_t m_iKind = JT_POINT;
    double m_dValue = 0;      // the distance limit of kinds 0 and 1
    double m_dValue2 = 0;     // the minimum distance of kind 2
    double m_vLocalAnchorA[3] = {};
    double m_vLocalAnchorB[3] = {};
    double m_vOffsetA[3] = {};   // anchor from its object's centre, world orientation
    double m_vOffsetB[3] = {};
    double m_vWorldAnchorA[3] = {};
    double m_vWorldAnchorB[3] = {};
    double m_vDriftA[3] = {};
    double m_vDriftB[3] = {};
    double m_vPrevPoint[3] = {};
    double m_vPrevWorldAnchorA[3] = {};
    double m_vPrevWorldAnchorB[3] = {};
    double m_vDriftMomentumA[3] = {};
    double m_vDriftMomentumB[3] = {};
    double m_vLocalAxisA[3] = {};
    double m_vLocalAxisB[3] = {};
    double m_vWorldAxisA[3] = {};
    double m_vWorldAxisB[3] = {};
    ERigidBodyPhysics* m_pBodyA = nullptr;   // the bodies when the joint was made; not owned
    ERigidBodyPhysics* m_pBodyB = nullptr;
    // How DirectionRate reads the direction: 1 fixed in the second body, 2 the
    // normalised cross product of the two auxiliary vectors.
    int32_t m_iForm = 1;
    HOBJECT m_hObjectA = nullptr;   // not owned
    HOBJECT m_hObjectB = nullptr;
    double m_vPoint[3] = {};       // where the anchors are to meet, in the world
    double m_vDirection[3] = {};   // unit, or zero
    double m_vAux1[3] = {};
    double m_vAux2[3] = {};
    double m_dImpulse = 0;         // the last impulse solved for the joint
    // A joint with one null object holds its body at this fixed point: where
    // the body's anchor lay when the joint was made.
    double m_vOpenPoint[3] = {};
};

class ERigidBodyJointsMgr {
public:
    static constexpr int MAX_RIGIDBODY_JOINTS = 1000;
    // Objects one pass of SolveJoints handles; further ones are left out.
    static constexpr unsigned kMaxSolveObjects = 1000;
    // Objects and joints one pass of SolveJointsGlobal handles.
    static constexpr unsigned kMaxGlobalObjects = 100;
    static constexpr unsigned kMaxGlobalJoints = 100;
    // The largest group SolveJointGroup takes, and the bound of its impulses.
    static constexpr unsigned kMaxGroupJoints = 98;
    static constexpr double kMaxGroupImpulse = 50.0;
    // ResolveJointPositions visits the joint levels up to this one.
    static constexpr uint32_t kMaxResolvedLevel = 3;
    // The per-pass angular speed cap of joined bodies.
    static constexpr double kMaxAngularSpeed = 5.0;

    // Every slot free and the switches off.
    void Reset();

    // --- the table (ERigidBodyJointsMgr.cpp) ---
    // Joins objA's socket to objB's socket. True when the joint was made; a
    // null object, the same object twice, a full table or two objects without
    // bodies make none.
    bool AddJoint(HOBJECT objA, const char* socketA, HOBJECT objB, const char* socketB, int kind, double value,
                  const char* axisSocketA, const char* axisSocketB);
    // Frees every joint of the object and takes it out of its bodies' lists.
    void RemoveJoints(HOBJECT object);
    // Frees the joints between the two objects, in either order.
    void RemoveJoint(HOBJECT a, HOBJECT b);
    // Is there a used joint between the two objects, in either order?
    bool HasJoint(HOBJECT a, HOBJECT b) const;
    ERigidBodyJoint* GetJoint(int index) { return index >= 0 && index < MAX_RIGIDBODY_JOINTS ? &m_Joints[index] : nullptr; }

    // --- the per-pass solve ---
    void SolveJoints();
    // Recomputes offsets, world anchors, points and directions of the used,
    // active joints; the result is how many there are.
    unsigned UpdateJointPoints();
    // Where the joint's two anchors are now, whether the joint takes part in
    // the passes or not; the joint is left as it was.
    void CurrentAnchors(const ERigidBodyJoint& joint, double a[3], double b[3]);
    void ResolveJointPositions(unsigned count, const HOBJECT objects[], ERigidBodyPhysics* bodies[]);
    void MoveBodyIfFree(ERigidBodyPhysics* body, const double target[3]);
    // False for a joint that is not a point joint.
    bool ApplyJointImpulse(ERigidBodyJoint* joint);

    // --- operations the passes do not use ---
    void ApplyDistanceLimit(ERigidBodyJoint* joint);
    void ApplyMinimumDistance(ERigidBodyJoint* joint);
    void StorePreviousPoints();
    void ComputeDriftMomenta();
    void ApplyDriftImpulses();
    void AlignBodyPoint(ERigidBodyPhysics* body, const double point[3], const double target[3]);

    // --- the global solve (ERigidBodyJointsGlobal.cpp) ---
    void SolveJointsGlobal();
    // Solves the impulses of n joints together and applies them; false for a
    // group too large or a singular system.
    bool SolveJointGroup(unsigned n, ERigidBodyJoint* joints[]);
    // How much a unit impulse of the second joint changes the relative anchor
    // velocity of the first along its direction: from the bodies' inverse
    // masses and inertias, and by applying the impulse to copies of the bodies.
    double CouplingCoefficient(const ERigidBodyJoint* first, const ERigidBodyJoint* second);
    double CouplingCoefficientDirect(const ERigidBodyJoint* first, const ERigidBodyJoint* second);
    void DirectionRate(const ERigidBodyJoint* joint, double out[3]);
    void JointBias(unsigned n, const ERigidBodyJoint* const joints[], double out[]);

    // Set by the caller around SolveJoints: move bodies onto their joint points.
    bool m_bResolvePositions = false;
    // The frame step solves the joints as one system instead (a test switch).
    bool m_bGlobalSolve = false;

    ERigidBodyJoint m_Joints[MAX_RIGIDBODY_JOINTS];
    // A solve that leaves objects or joints out says so once.
    bool m_bObjectLimitReported = false;
    bool m_bJointLimitReported = false;

private:
    // The distinct objects of the used, active joints, at most `limit`, with
    // their bodies; the count.
    unsigned ListJointObjects(unsigned limit, HOBJECT objects[], ERigidBodyPhysics* bodies[]);
};

extern ERigidBodyJointsMgr RigidBodyJointsMgr;

// What the per-pass and the global solve share.
namespace rbjoint {
// The joint's bodies as the simulation knows them now (null: immovable, at rest).
void JointBodies(const ERigidBodyJoint& joint, ERigidBodyPhysics** a, ERigidBodyPhysics** b);
// The impulse at the point, on an awake or a sleeping body; null: nothing.
void PushBody(ERigidBodyPhysics* body, const double point[3], const double impulse[3]);
// impulse n at the point on the first body, -impulse n on the second.
void PushPair(ERigidBodyPhysics* a, ERigidBodyPhysics* b, const double point[3], const double n[3], double impulse);
// The body's velocity at a world point; zero for a null body.
void PointVelocity(const ERigidBodyPhysics* body, const double point[3], double out[3]);
// n . (n / m + (Iinv (r x n)) x r): the change of the body's point velocity
// along n for a unit impulse along n at the point; 0 for a null body.
double ImpulseResponse(const ERigidBodyPhysics* body, const double point[3], const double n[3]);
// At each corner of the object's mesh box the impulse -factor min(|u|, limit) u,
// u the corner's velocity; a sleeping body takes none.
void DampCorners(ERigidBodyPhysics* body, HOBJECT object, double limit, double factor);
}   // namespace rbjoint
