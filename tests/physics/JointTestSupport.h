// Pieces of the joint tests: a scene of crates with bodies and of hooks that
// have none, socket files written for their meshes, and bodies set moving by hand.
#pragma once
#include "engine/EMeshSocketsMgr.h"
#include "physics/ERigidBodyJointsMgr.h"
#include "tests/physics/SimulationSupport.h"

#include <string>

namespace jointtest {

class JointScene : public simtest::SimScene {
public:
    JointScene() { RigidBodyJointsMgr.Reset(); }

    // The sockets of a model ("lamp.x" for an object named "lamp"), as a
    // socket file states them: "NAME x y z" per line, the file's axes.
    void Sockets(const std::string& object, const std::string& lines) {
        Write("scripts/mesh_sockets/" + object + ".txt", "mesh_filename " + object + ".x\n" + lines);
        MeshSocketsMgr.Init();
    }

    // An object without a body and without collision: a hook, a ceiling beam.
    static HOBJECT AddHook(const char* name, const Vec3& position, const ERotation& rotation = ERotation{}) {
        const std::string model = std::string(name) + ".x";
        coltest::MakeBox(model, {-4, -4, -4}, {4, 4, 4});
        HOBJECT h = AddMesh(model.c_str(), position, OF_VISIBLE, 0, rotation);
        if (h) Engine.SetObjectName(h, name);
        return h;
    }

    // A crate with its body, awake and at rest.
    static ERigidBodyPhysics* AddBody(const char* name, const Vec3& position, const Vec3& scale = {1, 1, 1}) {
        RigidBodyPhysicsParams params = physicstest::BoxParams(8.0f);
        HOBJECT h = AddBodyObject(name, {-16, -16, -16}, {16, 16, 16}, position, params, scale);
        if (!h || !GiveBody(h)) return nullptr;
        ERigidBodyPhysics* body = nullptr;
        RigidBodySimulation.GetPhysics(h, &body);
        if (body) body->WakeUpSilent();
        return body;
    }
};

// Velocities set by hand: momenta to match, derived state refreshed.
inline void SetMotion(ERigidBodyPhysics& body, const double v[3], const double omega[3]) {
    ERigidBodyState& s = body.m_State;
    rb::Scale(s.P, v, s.mass);
    double inertia[9], rI[9];
    rb::MulMat(rI, s.R, s.Ibody);
    rb::MulMatTransposed(inertia, rI, s.R);
    rb::MulMatVec(s.L, inertia, omega);
    body.SetNewState(&s);
}

// Two crates joined side to side, each moving and turning its own way: the
// joint point lies off both centres.
struct TwoMovingBodies {
    JointScene scene;
    ERigidBodyPhysics* a = nullptr;
    ERigidBodyPhysics* b = nullptr;
    ERigidBodyJoint* joint = nullptr;

    TwoMovingBodies() {
        scene.Sockets("crate", "socket side 16 4 0\n");
        scene.Sockets("other", "socket side -16 -4 2\n");
        a = scene.AddBody("crate", {0, 100, 0});
        b = scene.AddBody("other", {40, 103, 5});
        if (!a || !b ||
            !RigidBodyJointsMgr.AddJoint(a->m_hObject, "side", b->m_hObject, "side", JT_POINT, 10, "side", "side"))
            return;
        const double vA[3] = {5, -2, 1}, wA[3] = {0.3, -0.2, 0.5};
        const double vB[3] = {-4, 1, 0}, wB[3] = {0, 0.7, -0.1};
        SetMotion(*a, vA, wA);
        SetMotion(*b, vB, wB);
        joint = &RigidBodyJointsMgr.m_Joints[0];
        RigidBodyJointsMgr.UpdateJointPoints();
    }
};

inline double Gap(const ERigidBodyJoint& j) { return rb::Distance(j.m_vWorldAnchorA, j.m_vWorldAnchorB); }

// The relative velocity of the joint's bodies at its point along its direction.
inline double ApproachSpeed(const ERigidBodyJoint& j) {
    ERigidBodyPhysics *a = nullptr, *b = nullptr;
    rbjoint::JointBodies(j, &a, &b);
    double uA[3], uB[3], d[3];
    rbjoint::PointVelocity(a, j.m_vPoint, uA);
    rbjoint::PointVelocity(b, j.m_vPoint, uB);
    rb::Sub(d, uA, uB);
    return rb::Dot(d, j.m_vDirection);
}

}   // namespace jointtest
