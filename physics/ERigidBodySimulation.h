// ERigidBodySimulation: bodies of mesh objects. A stand-in doing the least until
// the rigid-body physics is built: no body is ever made.
#pragma once
#include "engine/ObjectSlot.h"

class ERigidBodySimulation {
public:
    virtual ~ERigidBodySimulation() = default;

    void Init() {}
    void* AddObject(HOBJECT) { return nullptr; }
    void RemoveObject(void* /*body*/) {}
    void ApplyImpulse(HOBJECT, const double /*point*/[3], const double /*impulse*/[3]) {}
};

inline ERigidBodySimulation RigidBodySimulation;
