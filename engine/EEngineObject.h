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
    void RunAction(HOBJECT, bool) {}

    float m_fRoll = 0;   // roll of scripted camera effects, radians

    // --- Lights (EEngineObjectLights.cpp) ---
    // Lit lists: every light and projector lights only the objects on its list,
    // drawn from its lit tables (engine/LightTables.h).
    static constexpr float kLitListMove = 128.0f;     // a light or object moved this far rebuilds lists
    static constexpr float kGroundTestMove = 64.0f;   // a ground-lit object moved this far looks down again
    static constexpr float kLightUpdatePeriod = 1.0f; // seconds between the light pass's table refreshes

    // The per-frame light pass: visibility tests, table refreshes, world-entry
    // preparation of objects not yet prepared. The last step of Update.
    void UpdateLights();
    // Moves the light's last lit-list position far away and rebuilds its list
    // at once when it is in view.
    void RebuildLitList(HOBJECT light);
    // Rebuilds the list of a light that moved at least 128 units since the last build.
    void UpdateLitList(HOBJECT light);
    // The lit tables from the lit list and the texture registry's user lists.
    void UpdateLitTables(HOBJECT light);
    // Empties the lit list and both tables.
    void ClearLitList(HOBJECT light);
    // The object's light-control names made handles.
    void ResolveLightControl(HOBJECT object);
    // Rebuilds the lists of every light whose sphere overlaps the object's.
    void RelightObject(HOBJECT object);
    // After a move of the object (the engine's position and rotation setters).
    void OnObjectMoved(HOBJECT object);
    // Steps of the object step: blinking, lighting like the ground below, and
    // the light's own step (list cleared, rebuilt or updated as its view changes).
    void UpdateBlinking(HOBJECT object);
    void UpdateGroundLight(HOBJECT object);
    void UpdateLightObject(HOBJECT light);
    // Once per object, at its first light pass in a world.
    void PrepareObjectForWorld(HOBJECT object);

    // What the light pass needs of the rest of the object behaviour: the
    // visibility verdicts of lights and objects and the refresh of the next
    // frame. Unset, the verdicts already in the slots stand.
    struct LightPassHooks {
        void (*testLightVisibility)(HOBJECT light) = nullptr;
        void (*testObjectVisibility)(HOBJECT object) = nullptr;
        void (*requestRefresh)() = nullptr;
    };
    LightPassHooks m_LightHooks;
    // --- end lights ---
};

inline EEngineObject EngineObject;
