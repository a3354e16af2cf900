// EEngine: the engine object table (4096 slots addressed by HOBJECT handles),
// the per-object accessors every component goes through, and the engine's
// lifecycle: start and shutdown of the engine components, the frame update with
// its variable frame time, the engine's share of the frame's drawing, key
// routing and the world switch.
#pragma once
#include "base/ERotation.h"
#include "engine/DebugLines.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"
#include "platform/Window.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct RigidBodyPhysicsParams;   // engine/EMesh.h
struct IntersectResult;          // collision/EIntersectSegment.h
struct path_generation;

// One past the highest used slot of each range. Loops over a type's objects run
// from the range's first slot to these, which keeps them short.
extern int32_t g_nMeshSlotsEnd;
extern int32_t g_nSkinSlotsEnd;
extern int32_t g_nLightSlotsEnd;
extern int32_t g_nSpriteSlotsEnd;

// The used slots of one type's range, its end counter clipped to the range.
struct SlotRange {
    int first;
    int end;
};
inline int ClipSlotEnd(int32_t end, int first, int limit) { return end < first ? first : end > limit ? limit : int(end); }
inline SlotRange MeshRange() { return {kMeshSlotsFirst, ClipSlotEnd(g_nMeshSlotsEnd, kMeshSlotsFirst, kSkinSlotsFirst)}; }
inline SlotRange SkinRange() { return {kSkinSlotsFirst, ClipSlotEnd(g_nSkinSlotsEnd, kSkinSlotsFirst, kLightSlotsFirst)}; }
inline SlotRange LightRange() {
    return {kLightSlotsFirst, ClipSlotEnd(g_nLightSlotsEnd, kLightSlotsFirst, kSpriteSlotsFirst)};
}
inline SlotRange SpriteRange() {
    return {kSpriteSlotsFirst, ClipSlotEnd(g_nSpriteSlotsEnd, kSpriteSlotsFirst, kMaxObjects)};
}

class EEngine {
public:
    static constexpr int kMaxWorldName = 128;       // m_WorldToStart
    static constexpr int kWorldNameBytes = 256;     // m_szCurrentWorld, m_szWorldTitle
    // Key-binding actions the engine reads itself.
    static constexpr int kActionScreenshot = 13;
    static constexpr int kActionGammaUp = 64;
    static constexpr int kActionGammaDown = 65;

    EEngine();
    virtual ~EEngine() = default;
    EEngine(const EEngine&) = delete;
    EEngine& operator=(const EEngine&) = delete;

    // Back to the state of construction: every object is deleted and the engine
    // state cleared, without starting or stopping any other component.
    void Reset();

    // --- object table ---
    HOBJECT AddObject(const ObjectDesc* desc);
    HOBJECT AddObjectFromFile(int32_t type, const char* file, uint32_t flags, uint32_t flags2,
                              const Vec3* position, const Vec3* scale);
    void DeleteObject(HOBJECT h);
    void DeleteWorldObjects(bool all);
    HOBJECT FindObject(const char* name, bool typedOnly = false);
    HOBJECT FindObjectByPesel(uint32_t time, uint32_t random, uint32_t index);
    void GetObjectPesel(HOBJECT h, uint32_t* time, uint32_t* random, uint32_t* index);
    void SetObjectName(HOBJECT h, const char* name);
    void Precache(const char* name, int kind);   // kind 1 texture, 2 sprite, 4 mesh, 8 sound, 16 skinned mesh
    HOBJECT GetObject(int index) { return index >= 0 && index < kMaxObjects ? &m_Objects[index] : nullptr; }
    int GetObjectCount() const { return m_nObjects; }
    // The whole table in slot order, for the loops over every slot or a range.
    ObjectSlot (&Objects())[kMaxObjects] { return m_Objects; }

    // --- per-object accessors (a null handle does nothing) ---
    void SetObjectPosition(HOBJECT h, const Vec3* position, bool keepStart = false);
    void SetObjectPositionAndRotation(HOBJECT h, const Vec3* position, const ERotation* rotation,
                                      bool keepStart = false);
    void GetObjectPosition(HOBJECT h, Vec3* out);
    void SetObjectRotation(HOBJECT h, const ERotation* rotation);
    void GetObjectRotation(HOBJECT h, ERotation* out);
    void SetObjectScale(HOBJECT h, float x, float y, float z);
    void GetObjectScale(HOBJECT h, float* x, float* y, float* z);
    // word = (word & ~mask) | (value & mask)
    void SetObjectFlags(HOBJECT h, uint32_t value, uint32_t mask);
    void GetObjectFlags(HOBJECT h, uint32_t* out);
    void SetObjectFlags2(HOBJECT h, uint32_t value, uint32_t mask);
    void GetObjectFlags2(HOBJECT h, uint32_t* out);
    void SetObjectKind(HOBJECT h, uint32_t value, uint32_t mask);
    void GetObjectKind(HOBJECT h, uint32_t* out);
    void SetDisappearRange(HOBJECT h, float range);
    void GetDisappearRange(HOBJECT h, float* out);

    void SetLightRange(HOBJECT h, float range);
    void SetLightCone(HOBJECT h, float cone);
    void SetLightPower(HOBJECT h, float power);
    void SetSurfaceDistance(HOBJECT h, float distance);
    void SetProjectorCone(HOBJECT h, float cone);
    void SetProjectorTexture(HOBJECT h, const char* name);
    void GetProjectorTexture(HOBJECT h, char* out, int capacity);
    void SetProjectorShadowMapSize(HOBJECT h, int size);   // 16, 32, ... 2048; others are ignored
    int GetProjectorShadowMapSize(HOBJECT h);
    void SetSpriteColor(HOBJECT h, float alpha, float red, float green, float blue);

    void SetObjectSound(HOBJECT h, const char* file, float range, const char* variable);
    void GetObjectSound(HOBJECT h, char* file, int fileCapacity, float* range, char* variable, int variableCapacity);
    void SetLightmapTexture(HOBJECT h, const char* name);
    const char* GetLightmapTexture(HOBJECT h);
    void SetObjectFX(HOBJECT h, const char* name);
    const char* GetObjectFX(HOBJECT h);
    // The object's live effect while it still runs, else null: an effect that
    // ended by itself has freed its record, which another effect may take.
    strFX* LiveFX(HOBJECT h);
    // Ends the object's live effect if it still runs and forgets it.
    void RemoveLiveFX(HOBJECT h);
    void SetActionParams(HOBJECT h, const ActionParams* params);
    ActionParams GetActionParams(HOBJECT h);
    void SetLightBlinking(HOBJECT h, const LightBlinking* blinking);
    void SetLightControlParams(HOBJECT h, const LightControlParams* params);
    LightControlParams GetLightControlParams(HOBJECT h);

    void LinkObjectBySocket(HOBJECT h, bool link, const char* objectName, const char* socketName);
    // Links the child to a socket of the parent by handle, so that another
    // object of the parent's name cannot take its place; the socket is not
    // checked. The child keeps the parent's name for the saved game; a null
    // parent leaves the name it had. A null child does nothing.
    void LinkObjectBySocket(HOBJECT child, HOBJECT parent, const char* socket);
    void GetObjectSocketLink(HOBJECT h, bool* linked, char* objectName, int objectCapacity, char* socketName,
                             int socketCapacity);
    void ResolveSocketLinks();
    bool GetSocketPosition(HOBJECT h, const char* socket, Vec3* out, ERotation* outRotation);
    bool GetBonePosition(HOBJECT h, const char* bone, Vec3* out);
    void UpdateSkinMeshMatrices(HOBJECT h);
    bool SetAnimation(HOBJECT h, const char* name, bool loop, float blend);
    bool SetAnimationLayer1(HOBJECT h, const char* name, bool loop, float blend);
    bool SetAnimationLayer2(HOBJECT h, const char* name, bool loop, float blend);
    bool SetAnimationLayer3(HOBJECT h, const char* name, bool loop, float blend);
    bool IsAnimationFinished(HOBJECT h);
    bool HasAnimation(HOBJECT h, const char* name);
    // Pushes a mesh, giving it a rigid body first when it has none.
    void PutForceToObject(HOBJECT h, const Vec3* force, bool flag);
    // A new rigid body for a mesh; with the flag, or for an object the world
    // did not make, the mesh first takes the default body parameters.
    void RecreatePhysics(HOBJECT h, bool flag);

    void SetBezierMoving(HOBJECT h, bool enabled, const char* startNode, int32_t loop, float param1, bool flag,
                         float param2, bool option1, bool option2, bool option3, float distanceToCalcRotation);
    void GetBezierMoving(HOBJECT h, bool* enabled, char* startNode, int startNodeCapacity, int32_t* loop,
                         float* param1, bool* flag, float* param2, bool* option1, bool* option2, bool* option3,
                         float* distanceToCalcRotation);
    void StartBezierMoving(HOBJECT h);
    void StopBezierMoving(HOBJECT h);
    int GetBezierMovingState(HOBJECT h);
    void SlowDownBezierMoving(HOBJECT h, float time);
    void SpeedUpBezierMoving(HOBJECT h, float time);
    void SetBezierOption3(HOBJECT h, bool flag);
    void RestartObjectTimers();

    // --- what other components set on an object (a null handle does nothing) ---
    // The world reader: the object's identifier, its base rotation (used from
    // then on), whether the world made it, a land mine with its laser switched
    // on with it, and the green and red points.
    void SetObjectPesel(HOBJECT h, uint32_t time, uint32_t random, uint32_t index);
    void SetObjectBaseRotation(HOBJECT h, const ERotation* rotation);
    void SetWorldObject(HOBJECT h, bool worldObject);
    void SetLandMine(HOBJECT h, bool mine);
    void SetGreenPoint(HOBJECT h, bool on);
    void SetRedPoint(HOBJECT h, bool on);
    // The body the player moves, and the side an object is on (true: the
    // player's side, which enemies target and the partner does not).
    void SetPlayerBody(HOBJECT h, bool playerBody);
    void SetObjectSide(HOBJECT h, bool playerSide);
    // Who threw a grenade in a network game: the player's slot and the throw's id.
    void SetThrower(HOBJECT h, uint8_t slot, int32_t id);
    // Seconds until the object dies by itself.
    void SetKillCountdown(HOBJECT h, float seconds);
    // The test for view: whether the object is hidden behind a blocker, the
    // seconds until it is tested again, and the x of the position it was last
    // refreshed at (far away: it counts as moved).
    void SetObjectOccluded(HOBJECT h, bool occluded);
    void SetOcclusionTimer(HOBJECT h, float seconds);
    void SetLastPositionX(HOBJECT h, float x);
    // The distance from the camera a skinned mesh measured this frame.
    void SetCameraDistance(HOBJECT h, float distance);
    // The renderer's marks for one frame: faces counted for the polygon count
    // (cleared for every object at once), a light pass counted once however
    // many lights reach the object, and a projector's shadow map drawn.
    void ClearCountedThisFrame();
    void SetCountedThisFrame(HOBJECT h);
    void CountLightPass(HOBJECT h);   // once until ClearLightCounted
    void ClearLightCounted(HOBJECT h);
    void SetProjectorDrawn(HOBJECT h);
    // Whether characters leave the object out of their targets.
    void SetIgnoredByEnemies(HOBJECT h, bool ignored);
    // The rigid body that moves the object, and the body the object is the
    // construction of (the rigid-body simulation's slots).
    void SetPhysicsBody(HOBJECT h, void* body);
    void SetConstructionBody(HOBJECT h, void* body);
    // A sprite object's record of the sprite manager, which is also its typed object.
    void SetSpriteRecord(HOBJECT h, void* record);
    // The path and place a respawner sends its characters to.
    void SetRespawnPath(HOBJECT h, void* path, void* place);
    // The path motion's events on an object: a wait of that many seconds at a
    // pause node, a stop at a blocker node, and the first frame's start done.
    void PauseBezierAtNode(HOBJECT h, float seconds);
    void SetBezierAtBlocker(HOBJECT h);
    void SetBezierStarted(HOBJECT h);

    // --- what the world reader and writer use (engine/EEngineWorldAccessors.cpp) ---
    // Ambient colour and fog setting of an object: index 0..3, larger values
    // are stored as 3. A null handle or output does nothing.
    void SetAmbientLightIdx(HOBJECT h, uint32_t index);
    void GetAmbientLightIdx(HOBJECT h, int* out);
    void SetFogIdx(HOBJECT h, uint32_t index);
    void GetFogIdx(HOBJECT h, int* out);
    // A light's diffuse colour, the range and power of a light or projector and
    // a projector's surface distance.
    void SetLightDiffuse(HOBJECT h, const float rgb[3]);
    void GetLightDiffuse(HOBJECT h, float rgb[3]);
    void GetLightRange(HOBJECT h, float* out);
    void GetLightPower(HOBJECT h, float* out);
    void GetSurfaceDistance(HOBJECT h, float* out);
    // Kept while the enable switch is on (or in editor mode), which also sets the
    // object's hit points from the record; otherwise the object's copy goes.
    void SetDeathParams(HOBJECT h, const DeathParams* params);
    DeathParams GetDeathParams(HOBJECT h);
    // Records a mesh object's mesh keeps; nothing for other objects or a mesh
    // payload that is not a static mesh (out is then left unchanged).
    void SetRigidBodyParams(HOBJECT h, const RigidBodyPhysicsParams* params);
    void GetRigidBodyParams(HOBJECT h, RigidBodyPhysicsParams* out);
    void SetPathGeneration(HOBJECT h, const path_generation* params);
    void GetPathGeneration(HOBJECT h, path_generation* out);
    void SetBushSound(HOBJECT h, const char* file, float range);
    void GetBushSound(HOBJECT h, char* file, int capacity, float* range);
    // The pitch, yaw and roll in degrees a world file gave a mesh, skinned mesh
    // or projector, kept on the typed object for the world writer.
    void SetObjectRotationAngles(HOBJECT h, const float degrees[3]);
    void GetObjectRotationAngles(HOBJECT h, float degrees[3]);
    // A projector's cone in degrees as the world file gave it.
    void SetProjectorConeDegrees(HOBJECT h, float degrees);
    float GetProjectorConeDegrees(HOBJECT h);
    // Set by the world reader when a world has been read: the Bezier motion
    // starts the objects that have a start node on the next frame and clears it.
    bool BezierWorldLoaded() const { return m_bBezierWorldLoaded != 0; }
    void SetBezierWorldLoaded(bool loaded) { m_bBezierWorldLoaded = loaded ? 1 : 0; }

    // --- lifecycle ---
    void Init(plat::WindowHandle hWnd);
    void Shutdown();
    bool Update();
    void PreRender();
    void Render();
    // The engine's own drawing after the scene passes: no depth bias, vertex
    // shader or vertex declaration is left for the effects and sprites.
    void ClearPassStates();
    // Two vertices a line: the projector's position, then the lit object's.
    std::vector<DebugLineVertex> ProjectorDebugLines() const;
    float GetFrameTime() const { return m_fFrameTime; }
    // A loaded game starts with a frame that advances nothing.
    void ClearFrameTime() { m_fFrameTime = 0; }
    void RequestQuit() { m_bQuit = true; }

    // --- the engine's state as the other components see it ---
    bool Initialized() const { return m_bInitialized; }
    bool KeyboardCreated() const { return m_bKeyboardCreated; }
    bool WorldLoaded() const { return m_bWorldLoaded; }
    bool QuitRequested() const { return m_bQuit; }
    bool SwitchingWorld() const { return m_bSwitchingWorld; }
    const char* WorldToStart() const { return m_WorldToStart; }   // empty: no request
    const char* CurrentWorld() const { return m_szCurrentWorld; }
    // A failed load with no game before it leaves no world named.
    void ForgetCurrentWorld() { m_szCurrentWorld[0] = '\0'; }
    const char* WorldTitle() const { return m_szWorldTitle; }
    void SetWorldTitle(const char* title);
    // The world is drawn: the main game and the saved-game loader say when.
    bool WorldReady() const { return m_bWorldReady; }
    void SetWorldReady(bool ready) { m_bWorldReady = ready; }
    bool CameraForced() const { return m_bCameraForced; }
    HOBJECT CameraFrom() const { return m_hCameraFrom; }
    HOBJECT CameraAt() const { return m_hCameraAt; }
    int32_t FrameNumber() const { return m_nFrame; }
    float FPS() const { return m_fFPS; }
    float TotalTime() const { return m_fTotalTime; }
    // A cutscene is skipped: the frame time runs faster until it ends.
    bool Skipping() const { return m_bSkipping; }
    void StartSkipping() { m_bSkipping = true; }
    bool CountTimes();

    // Records a world switch; the main loop performs it after the frame.
    void StartWorld(const char* fileName);
    bool ProcessStartWorld(const char* fileName);
    void OnExitWorld();

    void ForceCameraToLook(HOBJECT from, HOBJECT at);
    void OnKeyDown(int key);
    void OnKeyUp(int key);
    void CreateKeyboard();
    void ReleaseKeyboard();
    void LoseFocus();
    void OnResetDevice();
    void RunObjectAction(HOBJECT h, bool flag);
    void RunObjectActionByName(const char* name, bool flag);
    // --- saved games, hits, explosions, screenshots ---
    // The engine's block of a saved game: every world object in slot order
    // with its records, then the direction pointer (engine/EEngineSave.cpp).
    // False, with a console line and nothing written, when an object cannot
    // be written whole or the block would not load back.
    bool Save(plat::ByteWriter& out);
    // Reads the block and makes the live world match it; false, with a console
    // line and the world unchanged, when the block is damaged or cut short.
    bool Load(plat::ByteReader& in);
    // A bullet's damage to an object with death parameters (kind 0 or 1 picks
    // the hurt switch); true when the object died (objects/EEngineHits.cpp).
    bool HandleBulletHit(HOBJECT h, const IntersectResult* hit, const IntersectResult* hit2, float damage, int kind);
    // Pushes and damages the objects within 640 units of the centre.
    void HandleExplosion(const Vec3* centre, float power);
    // The back buffer into the first free "zq_screenNNNN.bmp" of the data
    // tree (engine/EEngineScreenshot.cpp).
    void SaveScreenshot();

private:
    friend struct EngineInternal;   // engine/EngineInternal.h
    friend struct EngineTestAccess;   // tests/support/EngineTestAccess.h

    // --- table ---
    ObjectSlot m_Objects[kMaxObjects];
    int32_t m_nObjects = 0;

    // --- engine state ---
    bool m_bInitialized = false;
    bool m_bKeyboardCreated = false;
    bool m_bWorldLoaded = false;
    bool m_bQuit = false;
    bool m_bSwitchingWorld = false;
    char m_WorldToStart[kMaxWorldName + 1] = "";   // empty: no request
    char m_szCurrentWorld[kWorldNameBytes] = "";
    char m_szWorldTitle[kWorldNameBytes] = "";
    bool m_bWorldReady = false;
    bool m_bCameraForced = false;
    HOBJECT m_hCameraFrom = nullptr;                // the forced camera sits in this object
    HOBJECT m_hCameraAt = nullptr;                  // and looks at this one
    int32_t m_nFrame = 0;
    float m_fFrameTime = 0;
    float m_fFPS = 0;
    bool m_bFirstUpdateDone = false;
    float m_fTotalTime = 0;
    bool m_bSkipping = false;
    int32_t m_nScreenshots = 0;                     // screenshot requests so far
    int32_t m_nProjectorDebugLines = 0;             // lines of the last projector debug drawing
    // Set by the world reader, cleared by the Bezier motion (BezierWorldLoaded()).
    uint8_t m_bBezierWorldLoaded = 0;

    static constexpr float kMaxFrameTime = 0.5f;    // a longer frame advances the world by this much
    static constexpr float kSkipFactor = 100.0f;    // frame-time factor while a cutscene is skipped
    static constexpr float kFpsWindow = 0.05f;      // seconds collected for each m_fFPS
    static constexpr float kFarZ = 10240.0f;        // the camera's far distance at start
    static constexpr uint32_t kProjectorDebugLineColour = 0xFF00FFFF;

    // The engine's own drawing around the scene: the frame's render states
    // first; last, with Debug at 13 or more, a line from every projector to
    // each object it lights.
    void SetFrameRenderStates();
    void RenderProjectorDebugLines();
    void FirstUpdate();
    void OnEnterWorld();
    void InitMouse();
    void ReleaseMouse();

    plat::WindowHandle m_hWnd = nullptr;
    uint32_t m_nCameraFromFlags = 0;                // the "from" object's flags before it was taken
    bool m_bScreenshotKey = false;
    double m_fClockStart = 0;                       // the clock's reading at Init
    double m_fLastTime = 0;                         // clock of the previous frame, seconds since Init
    float m_fFpsWindowTime = 0;
    int32_t m_nFpsWindowFrames = 0;

    void ApplyPosition(HOBJECT h);
    void ApplyRotation(HOBJECT h);
    void ReleaseSlotRecords(HOBJECT h);
    void ReleaseObjectSound(HOBJECT h);
    void DebugKeys();
};

extern EEngine Engine;
