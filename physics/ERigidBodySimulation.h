// ERigidBodySimulation: bodies of mesh objects. A stand-in doing the least until
// the rigid-body physics is built: it makes no body itself, a body is the record
// an object's slot points to, and the impulses it is given are only noted.
#pragma once
#include "base/CallNotes.h"
#include "engine/EMesh.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <vector>

// One rigid body; the player's movement reads only the general switch of the
// body's copy of its object's rigid-body parameters.
class ERigidBodyPhysics {
public:
    RigidBodyPhysicsParams m_Params;
};

class ERigidBodySimulation {
public:
    // An impulse as it was given, kept until the next Clear.
    struct ReceivedImpulse {
        HOBJECT object;
        Vec3 point;
        Vec3 impulse;
    };

    virtual ~ERigidBodySimulation() = default;
    void Reset() { *this = ERigidBodySimulation(); }   // every value back to its start

    void Init() { NoteCall("ERigidBodySimulation::Init"); }
    // One simulation step per frame: no bodies, nothing to step.
    void Update() { NoteCall("ERigidBodySimulation::Update"); }
    // Every body and the simulation's temporary objects go: only the notes do.
    void Clear() {
        NoteCall("ERigidBodySimulation::Clear");
        m_Received.clear();
    }
    void* AddObject(HOBJECT) { return nullptr; }
    void RemoveObject(void* /*body*/) { NoteCall("ERigidBodySimulation::RemoveObject"); }
    void ApplyImpulse(HOBJECT, const double /*point*/[3], const double /*impulse*/[3]) {
        NoteCall("ERigidBodySimulation::ApplyImpulse");
    }
    void ApplyImpulseFloat(HOBJECT object, const Vec3* point, const Vec3* impulse) {
        NoteCall("ERigidBodySimulation::ApplyImpulseFloat");
        if (!object || !point || !impulse) return;
        m_Received.push_back({object, *point, *impulse});
    }
    // The body of an object: the record its slot points to; false and null
    // when it has none (always, until the simulation makes bodies).
    bool GetPhysics(HOBJECT object, ERigidBodyPhysics** out) {
        ERigidBodyPhysics* body = object ? static_cast<ERigidBodyPhysics*>(object->pPhysicsBody) : nullptr;
        if (out) *out = body;
        return body != nullptr;
    }

    std::vector<ReceivedImpulse> m_Received;
};

inline ERigidBodySimulation RigidBodySimulation;
