// EEngineObject: the per-object behaviour run each frame (movement, actions,
// lights and their lit lists). A stand-in doing the least until the object
// behaviour is built.
#pragma once
#include "engine/ObjectSlot.h"

class EEngineObject {
public:
    virtual ~EEngineObject() = default;

    void Update() {}
    void PreRender() {}
    void OnEnterWorld() {}
    void OnExitWorld() {}
    void RebuildLitList(HOBJECT) {}
    void OnObjectMoved(HOBJECT) {}
    void RunAction(HOBJECT, bool) {}

    float m_fRoll = 0;   // roll of scripted camera effects, radians
    // The use key or a platform runs the object's action (nothing yet).
    void TriggerAction(HOBJECT, bool) {}
};

inline EEngineObject EngineObject;
