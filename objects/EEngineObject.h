// EEngineObject (global `EngineObject`): the per-object behaviour run once per
// engine frame. It decides when the camera moved enough for lights and
// visibility to be refreshed, walks the object table (linear movers, HUD points,
// kill countdowns, camera-facing and socket-linked objects, each object's own
// step), gives every light and object its in-view verdict, approves the lights
// nearest the camera, and keeps the scripted camera effects and the HUD's
// direction-pointer target.
#pragma once
#include "base/CallNotes.h"
#include "engine/GameView.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

struct CollisionFinder;
struct IntersectResult;

class EEngineObject {
public:
    // Camera-moved thresholds: position and far distance in units, forward and
    // field-of-view factor as plain differences; a refresh at least this often.
    static constexpr float kMovedDistance = 64.0f;
    static constexpr float kMovedForward = 0.1f;
    static constexpr float kMovedFarZ = 64.0f;
    static constexpr float kMovedFov = 0.1f;
    static constexpr float kRefreshPeriod = 0.2f;
    static constexpr uint32_t kMovedFrame = 151;      // world-entry frame that always refreshes
    static constexpr uint32_t kRespawnerFrame = 100;  // world-entry frame of the respawner cache
    static constexpr uint32_t kRelightFrame = 170;    // world-entry frame that rebuilds every lit list
    static constexpr uint32_t kActionsFrame = 150;    // actions and occlusion count after this frame
    static constexpr int kMaxHudPoints = 9;           // red and green HUD points each
    static constexpr int kMaxApprovedLights = 32;
    static constexpr int kLastDirectionPointer = 999; // numbers from here on are never chosen
    static constexpr float kViewConeRange = 10000.0f; // the view cone at world entry
    static constexpr const char* kGrenadeEffect = "wybuch_emiter_granat_z";

    virtual ~EEngineObject() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // --- the frame (EEngineObject.cpp) ---
    void Update();
    void TestCameraMoved();
    void UpdateObjects();
    void UpdateObject(HOBJECT h);
    void OnEnterWorld();
    void OnExitWorld();
    // A random far point as the last camera position, so the next camera test
    // counts as moved; callers also set the refresh flag.
    void InvalidateLastCameraPosition();
    float GetCameraRoll() const { return m_fRoll; }
    // Null at world entry; else the object whose action has the pointer switch.
    void UpdateDirectionPointer(HOBJECT h);
    void PreRender() { NoteCall("EEngineObject::PreRender"); }
    bool IsCameraMotionBlur() const { return m_bCameraPositioning && m_CameraPositioning.motionBlur; }

    // --- in-view verdicts (EEngineObjectVisibility.cpp) ---
    void TestLightVisibility(HOBJECT h);
    void TestObjectVisibility(HOBJECT h);
    void SelectApprovedLights();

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
    // The object's lights are looked for anew on its next update: the ground
    // below it and the lights whose lists it is on (a character entering a
    // phase or a world).
    void RequestLighting(HOBJECT object);
    // Steps of the object step: blinking, lighting like the ground below, and
    // the light's own step (list cleared, rebuilt or updated as its view changes).
    void UpdateBlinking(HOBJECT object);
    void UpdateGroundLight(HOBJECT object);
    void UpdateLightObject(HOBJECT light);
    // Once per object, at its first light pass in a world.
    void PrepareObjectForWorld(HOBJECT object);
    // --- end lights ---

    // --- scripted actions (EEngineObjectActions.cpp) ---
    // Single player runs the action at once; multiplayer checks the same
    // conditions and sends the request, and every peer runs it on arrival.
    void TriggerAction(HOBJECT h, bool byPlayer);
    void TriggerActionByName(const char* name);
    // The conditions, then the action's effects in their fixed order; the
    // movement to the other state follows frame by frame.
    void RunAction(HOBJECT h, bool byPlayer);
    // 0: no usable action; 1: usable now; 2: present but running or its
    // conditions fail (0 instead when the action hides its use hint then).
    int GetActionAvailability(HOBJECT h);
    // Player contact, partner contact and a door's auto-close.
    void UpdateContactTriggers(HOBJECT h);

    // --- action movement, doors, scripted camera positions (EEngineObjectActionMovement.cpp) ---
    // The delayed pass-on, the slide, the turns and the door, frame by frame.
    void UpdateActionMovement(HOBJECT h);
    // One axis of the turn towards `target` (or back to 0 from the
    // destination); `moving` is set while the axis is not yet at its end.
    void RotateActionAxis(HOBJECT h, float target, float& angle, bool& moving);
    // A door starts its swing away from the player, knob first; its step
    // returns true while the knob or the door is still on its way.
    void StartDoor(HOBJECT h);
    bool UpdateDoor(HOBJECT h);
    void StartCameraPositioning(HOBJECT h);
    void UpdateCameraPositioning();

    // --- deaths (EEngineObjectDeath.cpp) ---
    void HandleDeath(HOBJECT h, const IntersectResult* hit, const IntersectResult* hit2);

    // --- shooters and laser tripwires (EEngineObjectShooters.cpp) ---
    void UpdateShooter(HOBJECT h);
    void UpdateLaser(HOBJECT h);

    // --- object sounds and voice lines (EEngineObjectSounds.cpp) ---
    void UpdateObjectSound(HOBJECT h);
    // The voice line of an action, with its subtitle.
    void PlayVoice(HOBJECT h);

    // --- respawners and their cache file (EEngineObjectRespawners.cpp) ---
    // One character made by a respawner.
    void RespawnCharacter(HOBJECT h);
    void UpdateRespawner(HOBJECT h);
    bool HasRespawnerData();
    void ReadRespawnerData();
    void BuildRespawnerData();
    void WriteRespawnerData();
    // Removes the world's respawner cache: it names places of a navigation
    // graph that is being built again.
    void DeleteRespawnerData();

    // --- state ---
    float m_fFrameTime = 0;                       // the engine frame time of this update
    CollisionFinder* m_pViewFinder = nullptr;     // the camera's view cone in the collision manager
    Vec3 m_vLastCameraPosition{};                 // camera state at the last refresh
    Vec3 m_vLastCameraForward{};
    float m_fLastFarZ = 0;
    float m_fLastFov = 0;
    float m_fTimeSinceRefresh = 0;
    Vec3 m_vApprovedCameraPosition{};             // camera state at the last approved-light selection
    Vec3 m_vApprovedCameraForward{};
    float m_fRoll = 0;                            // camera roll of scripted camera effects, radians
    uint8_t m_bCameraPositioning = 0;             // a scripted camera position is in force
    CameraPositioningParams m_CameraPositioning;  // its live parameters
    uint8_t m_bRefresh = 0;                       // lights and visibility are recomputed this frame
    int32_t m_nDirectionPointer = 0;
    Vec3 m_vDirectionPointer{};

private:
    void ExpireKillCountdown(HOBJECT h, NetRole netMode);
    bool KillIfPlayerClose(HOBJECT h);
};

inline EEngineObject EngineObject;
