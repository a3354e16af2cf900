// ERigidBodySimulation: bodies of mesh objects. A stand-in doing the least until
// the rigid-body physics is built: no body is ever made.
#pragma once
#include "base/CallNotes.h"
#include "engine/EMesh.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

// One rigid body; the player's movement reads only the general switch of the
// body's copy of its object's rigid-body parameters.
class ERigidBodyPhysics {
public:
    RigidBodyPhysicsParams m_Params;
};

class ERigidBodySimulation {
public:
    virtual ~ERigidBodySimulation() = default;

    void Init() { NoteCall("ERigidBodySimulation::Init"); }
    // One simulation step per frame: no bodies, nothing to step.
    void Update() { NoteCall("ERigidBodySimulation::Update"); }
    // Every body and the simulation's temporary objects go: there are none.
    void Clear() { NoteCall("ERigidBodySimulation::Clear"); }
    void* AddObject(HOBJECT) { return nullptr; }
    void RemoveObject(void* /*body*/) { NoteCall("ERigidBodySimulation::RemoveObject"); }
    void ApplyImpulse(HOBJECT, const double /*point*/[3], const double /*impulse*/[3]) {
        NoteCall("ERigidBodySimulation::ApplyImpulse");
    }
    void ApplyImpulseFloat(HOBJECT, const Vec3* /*point*/, const Vec3* /*impulse*/) {
        NoteCall("ERigidBodySimulation::ApplyImpulseFloat");
    }
    // The body of an object: none yet, so out is null and the result false.
    bool GetPhysics(HOBJECT, ERigidBodyPhysics** out) {
        if (out) *out = nullptr;
        return false;
    }
};

inline ERigidBodySimulation RigidBodySimulation;
