// The engine object record (`ObjectSlot`), its handle (`HOBJECT`), the object
// types with their slot ranges, the creation descriptor (`ObjectDesc`) and the
// small records a slot owns. Every subsystem reads slots directly, so the fields
// keep the names, order and widths of the saved object record; pointers are
// native here and written as 4 zero bytes by the saved-game writer.
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectFlags.h"
#include "engine/ObjectParams.h"
#include "platform/math/Math.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

struct ObjectSlot;
using HOBJECT = ObjectSlot*;   // null: no object

// Object types (`m_nType`, `ObjectDesc::type`).
inline constexpr int32_t OT_MESH = 0;
inline constexpr int32_t OT_PROJECTOR = 1;
inline constexpr int32_t OT_LIGHT = 2;
inline constexpr int32_t OT_SPRITE = 5;
inline constexpr int32_t OT_SKINMESH = 6;

// The table and its fixed ranges: a type is created only in its range.
inline constexpr int kMaxObjects = 4096;
inline constexpr int kMeshSlotsFirst = 0;      // meshes 0-2047
inline constexpr int kSkinSlotsFirst = 2048;   // skinned meshes 2048-2559
inline constexpr int kLightSlotsFirst = 2560;  // lights and projectors 2560-3071
inline constexpr int kSpriteSlotsFirst = 3072; // sprites 3072-4095
inline constexpr int kNoLight = 4096;          // `m_nLightIndex` when no light lights the object
inline constexpr int kNoLaser = 256;           // laser index of an object without a laser
inline constexpr int MAX_LIT_OBJECTS = 256;

// First slot and one past the last slot of a type's range; false for an unknown type.
bool SlotRangeOfType(int32_t type, int* first, int* end);

// Identifier of an object that outlives the session: creation time in
// milliseconds, a random number and the slot index. World files and saved games
// match objects by it.
struct PESEL {
    uint32_t time = 0;
    uint32_t random = 0;
    uint32_t index = 0;
    friend bool operator==(const PESEL&, const PESEL&) = default;
};

struct strSound;   // a sound of the sound manager; only passed back to it
struct strFX;      // a live effect

// The looping sound an object plays (328 bytes in a saved game).
struct ObjectSound {
    static constexpr int kFileBytes = 256;
    static constexpr int kVariableBytes = 64;
    strSound* handle = nullptr;
    char file[kFileBytes] = "";
    float range = 0;
    char variable[kVariableBytes] = "";   // level-script variable that must be set for it to play
};

// The blinking of a light (28 bytes in a saved game: the switch, three bytes
// of padding, then the six values): whether it blinks, then the low intensity,
// its random addition, the high intensity, its random addition, the period in
// seconds and its random addition.
struct LightBlinking {
    enum Value { kLow = 0, kLowRandom, kHigh, kHighRandom, kPeriod, kPeriodRandom, kValues };
    bool on = false;
    float values[kValues] = {0.0f, 0.0f, 2.0f, 0.0f, 1.0f, 0.0f};

    bool On() const { return on; }
    void SetOn(bool blinks) { on = blinks; }
    float Get(Value v) const { return values[v]; }
    void Set(Value v, float f) { values[v] = f; }
};

// Bezier movement state of an object (248 bytes in a saved game): the settings
// a world file gives, then the running state the path motion keeps
// (level/BezierMgrMotion.cpp).
struct BezierMovingState {
    // stateFlags: the first frame's start is done; the object is on its path; a
    // slow-down runs or has ended (held); stopped at a blocker node; a speed-up runs.
    static constexpr int kStarted = 0, kMoving = 1, kSlowing = 2, kAtBlocker = 3, kSpeeding = 4;

    int32_t state = 0;            // 0 still, 1 moving, 2 slowing down, 3 speeding up
    uint8_t enabled = 0;
    uint8_t option1 = 0;          // starts moving with the world (off: held at the start)
    uint8_t option2 = 0;          // stored only
    uint8_t option3 = 0;          // passes blocker nodes
    char startNode[132] = "";
    int32_t loop = 0;             // passes before the movement stops; 0: no end
    float param1 = 0;             // stored only
    uint8_t flag1 = 0;            // timed laps: a pass starts every param2 seconds
    float param2 = 0;             // lap period, seconds
    float distanceToCalcRotation = 0;   // look-ahead along the path for the heading
    Quat startOrientation{};
    uint8_t stateFlags[5] = {};
    float speedChangeDone = 0;    // ramp timer
    float speedChangeTotal = 0;   // ramp time
    void* currentNode = nullptr;  // the path's start node (a BezierNode)
    double pathTime = 0;          // distance travelled in this pass
    float value1 = 0;             // speed from the last evaluation, units per second
    float value2 = 0;             // seconds since this pass began
    int32_t counter = 0;          // passes completed
    uint8_t flag2 = 0;            // timed laps: the pass reached the end and waits
    int32_t value3 = 0;           // emit_bomb nodes up to the current node in this pass
    int32_t value4 = 0;           // blocker nodes reached since the start
    void* triggerNode = nullptr;  // the node whose segment the object is on (a BezierNode)
    uint8_t flag3 = 0;            // waiting at a pause node
    float value5 = 0;             // seconds left of that wait
};

// The running state of an object's scripted action, its door, its respawner
// and its shooter (slot offsets 196 to 283). Saved with the slot in this
// order and width.
struct ActionState {
    uint8_t giveActionPending = 0;   // the action is passed on to another object after a delay
    uint8_t cameraPositioningUsed = 0;   // the action made the camera look from another object
    // Set while the object's action is running its effects, so that an action
    // passed back to it at once is refused instead of recursing. Never saved:
    // it is clear whenever a game can be saved.
    uint8_t runInProgress = 0;
    uint8_t pad0 = 0;
    float timeSinceStart = 0;        // seconds since the action started
    float giveActionTimer = 0;       // seconds since the delayed pass-on was armed
    uint8_t running = 0;             // the action's movement is under way
    uint8_t atDestination = 0;       // the object is in its destination state (a door is open)
    uint8_t used = 0;                // the action has run at least once
    uint8_t pad1 = 0;
    Vec3 moveOffset{};               // translation from the base position
    float moveProgress = 0;          // distance travelled along the move direction
    float angles[3] = {};            // degrees about the forward, right and up axes
    float doorTarget = 0;            // signed opening angle of this swing, degrees
    float doorAngle = 0;
    float knobAngle = 0;
    uint8_t knobMoving = 0;
    uint8_t pad2[3] = {};
    float autoCloseTimer = 0;        // seconds an open door has stood still
    int32_t respawnCount = 0;
    float respawnTimer = 0;
    int32_t shooterOn = 0;
    float shooterTimer = 0;
    float shooterTimer2 = 0;
    int32_t shotsLeft = 0;
};
static_assert(sizeof(ActionState) == 88);
static_assert(offsetof(ActionState, timeSinceStart) == 4 && offsetof(ActionState, giveActionTimer) == 8 &&
              offsetof(ActionState, running) == 12 && offsetof(ActionState, moveOffset) == 16 &&
              offsetof(ActionState, moveProgress) == 28 && offsetof(ActionState, angles) == 32 &&
              offsetof(ActionState, doorTarget) == 44 && offsetof(ActionState, knobMoving) == 56 &&
              offsetof(ActionState, autoCloseTimer) == 60 && offsetof(ActionState, respawnCount) == 64 &&
              offsetof(ActionState, shooterOn) == 72 && offsetof(ActionState, shotsLeft) == 84);

// One engine object. All fields are zero (identity orientations) after a clear.
struct ObjectSlot {
    static constexpr int kNameBytes = 64;
    static constexpr int kFileBytes = 128;
    static constexpr int kFXNameBytes = 64;

    uint8_t m_bUsed = 0;
    int32_t m_nIndex = 0;
    uint8_t m_bPlayerBody = 0;
    uint8_t m_bOccluded = 0;
    float m_fOcclusionTimer = 0;
    float m_fLightUpdateTimer = 0;
    uint8_t m_bLandMine = 0;             // world key "land_mine"
    uint8_t m_bInFront = 0;
    uint8_t m_bVisible = 0;
    uint8_t m_bThrower = 0;
    int32_t m_nThrowerId = 0;
    uint8_t m_bLightOn = 0;
    uint8_t m_bRedPoint = 0;
    uint8_t m_bGreenPoint = 0;
    LightBlinking* pLightBlinking = nullptr;
    int32_t m_BlinkState[2] = {};
    uint8_t m_bApprovedLight = 0;
    uint8_t m_bCountedThisFrame = 0;
    int32_t m_nAmbientIndex = 0;
    int32_t m_nFogIndex = 0;
    int32_t m_nLightIndex = 0;
    void* pPhysicsBody = nullptr;
    void* pPhysicsBody2 = nullptr;
    ObjectSound* pObjectSound = nullptr;
    uint8_t m_bVisibleLastFrame = 0;
    Vec3 m_vLastPosition{};
    uint8_t m_bGroundTestDone = 0;
    uint8_t m_bHasLitList = 0;
    int32_t m_nIndexCopy = 0;
    PESEL m_Pesel{};
    char m_szName[kNameBytes] = "";
    char* pFXName = nullptr;             // kFXNameBytes when set
    strFX* pLiveFX = nullptr;
    void* pRespawnPlace = nullptr;
    void* pRespawnPath = nullptr;
    uint8_t m_bLoaded = 0;
    uint8_t m_bLightCounted = 0;
    uint8_t m_bPrepared = 0;
    ActionParams* pActionParams = nullptr;
    ActionState m_Action;                // running state of the object's action (record offsets 196-283)
    DeathParams* pDeathParams = nullptr;
    void* pVideoMesh = nullptr;
    void* pShadowMesh = nullptr;
    float m_fCameraDistance = 0;
    float m_fPlayerDistance = 0;
    float m_fRange = 0;
    float m_fPower = 0;
    float m_fCone = 0;
    float m_fSurfaceDistance = 0;
    float m_fHalfConeCos = 0;
    uint8_t m_bProjectorDrawn = 0;
    Vec3 m_vDiffuse{};
    int32_t m_nLightPasses = 0;          // the per-frame accumulator
    void* pLightFinder = nullptr;
    void* pLightOptSkin = nullptr;
    void* pLightOpt = nullptr;
    HOBJECT m_LitObjects[MAX_LIT_OBJECTS] = {};
    int32_t m_nLitCount = 0;
    Vec3 m_vLastLitPosition{};
    Vec3 m_vLastLitDirection{};
    LightControlParams* pLightControlParams = nullptr;
    Vec3 m_vLastLitPositionOfObject{};
    Vec3 m_vLastLightingTestPosition{};
    uint8_t m_bDeleteMe = 0;
    char m_szAnimation[kNameBytes] = "";
    uint8_t m_bAnimationLoops = 0;
    char m_szFileName[kFileBytes] = "";
    char m_szLightmapTexture[kFileBytes] = "";
    void* pSpriteRecord = nullptr;
    int32_t m_nType = 0;
    uint32_t m_nFlags = 0;
    uint32_t m_nFlags2 = 0;
    uint32_t m_nKind = 0;
    uint8_t m_bWorldObject = 0;
    Vec3 m_vBasePosition{};
    Vec3 m_vPosition{};
    Vec3 m_vA{};
    Vec3 m_vB{};
    ERotation m_Rotation{};
    ERotation m_BaseRotation{};
    uint8_t m_bUseBaseRotation = 0;
    uint8_t m_bSocketLinked = 0;
    HOBJECT m_hSocketParent = nullptr;
    char m_szParentSocket[kNameBytes] = "";
    char m_szParentObject[kNameBytes] = "";
    void* pObject = nullptr;             // the typed object (see the type table)
    uint8_t m_bLinearMotion = 0;
    Vec3 m_vVelocity{};
    float m_fMaxDistance = 0;
    float m_fElapsed = 0;
    uint8_t m_bStopAtEnd = 0;
    uint8_t m_bStopped = 0;
    float m_fDisappearRange = 0;
    float m_fHP = 0;
    float m_fKillCountdown = 0;
    uint8_t m_bRemoteKill = 0;
    uint8_t m_bKilled = 0;
    uint8_t m_bSide = 0;                 // 1: on the player's side (the partner, the player's body)
    uint8_t m_bIgnoredByEnemies = 0;     // characters do not take it as a target
    BezierMovingState m_Bezier{};
    char* pPendingLinkObject = nullptr;  // kNameBytes when set
    char* pPendingLinkSocket = nullptr;
    uint8_t m_bLaserOn = 0;
    int32_t m_nLaserIndex = 0;
    Vec3 m_vLaser[2] = {};
};

// Flags an object for the engine to delete once the frame is done with it, and
// forgets the handle. Main thread only.
inline void DeleteLater(HOBJECT& h) {
    if (h) h->m_bDeleteMe = 1;
    h = nullptr;
}

class ESkinMesh;
// The skinned mesh of a skinned-mesh object; null for a null handle or any
// other kind of object.
inline ESkinMesh* SkinMeshOf(HOBJECT h) {
    return h && h->m_nType == OT_SKINMESH ? static_cast<ESkinMesh*>(h->pObject) : nullptr;
}

class EProjector;
// The projector of a projector object; null for a null handle or any other
// kind of object.
inline EProjector* ProjectorOf(HOBJECT h) {
    return h && h->m_nType == OT_PROJECTOR ? static_cast<EProjector*>(h->pObject) : nullptr;
}

// Where each field lies in the 2592-byte saved object record: offset and width.
struct SlotFieldPlace {
    uint16_t offset;
    uint16_t width;
};
inline constexpr int kSavedSlotBytes = 2592;

namespace slot_layout {
// Fields in record order. Pointers take 4 bytes in the saved record.
inline constexpr SlotFieldPlace kPlaces[] = {
    {0, 1},      {4, 4},      {8, 1},      {9, 1},     {12, 4},    {16, 4},   {20, 1},   {21, 1},   {22, 1},
    {23, 1},     {24, 4},     {28, 1},     {29, 1},    {30, 1},    {32, 4},   {36, 8},   {44, 1},
    {45, 1},     {48, 4},     {52, 4},     {56, 4},    {60, 4},    {64, 4},   {68, 4},   {72, 1},
    {76, 12},    {88, 1},     {89, 1},     {92, 4},    {96, 12},   {108, 64}, {172, 4},  {176, 4},
    {180, 4},    {184, 4},    {188, 1},    {189, 1},   {190, 1},   {192, 4},  {196, 88}, {284, 4},
    {288, 4},    {292, 4},    {296, 4},    {300, 4},   {304, 4},   {308, 4},  {312, 4},  {316, 4},
    {320, 4},    {324, 1},    {328, 12},   {340, 4},   {344, 4},   {348, 4},  {352, 4},  {356, 1024},
    {1380, 4},   {1384, 12},  {1396, 12},  {1408, 4},  {1412, 12}, {1424, 12}, {1436, 1}, {1437, 64},
    {1501, 1},   {1502, 128}, {1630, 128}, {1760, 4},  {1764, 4},  {1768, 4}, {1772, 4}, {1776, 4},
    {1788, 1},   {1792, 12},  {1804, 12},  {1816, 12}, {1828, 12}, {1840, 116}, {1956, 116}, {2072, 1},
    {2073, 1},   {2076, 4},   {2080, 64},  {2144, 64}, {2208, 4},  {2212, 1}, {2216, 12}, {2228, 4},
    {2232, 4},   {2236, 1},   {2237, 1},   {2240, 4},  {2244, 4},  {2248, 4}, {2252, 1},  {2253, 1},  {2254, 1},  {2255, 1},
    {2280, 248}, {2548, 4},   {2552, 4},   {2556, 1},  {2560, 4},  {2564, 24},
};

constexpr bool InOrderAndApart() {
    int end = 0;
    for (const SlotFieldPlace& p : kPlaces) {
        if (p.offset < end) return false;
        end = p.offset + p.width;
    }
    return end <= kSavedSlotBytes;
}
static_assert(InOrderAndApart(), "saved object fields overlap or overrun the record");
static_assert(std::size(kPlaces) == 105, "one place per ObjectSlot field");
}  // namespace slot_layout

// The in-memory record keeps each value field's saved width (pointers aside)
// and the saved field order.
static_assert(sizeof(PESEL) == 12);
static_assert(sizeof(ObjectSound::file) == 256 && sizeof(ObjectSound::variable) == 64);
static_assert(offsetof(ObjectSound, file) < offsetof(ObjectSound, range) &&
              offsetof(ObjectSound, range) < offsetof(ObjectSound, variable));
static_assert(sizeof(LightBlinking) == 28 && offsetof(LightBlinking, values) == 4);
static_assert(sizeof(ActionParams) == 3780 && sizeof(DeathParams) == 1720);
static_assert(sizeof(ObjectSlot::m_szName) == 64 && sizeof(ObjectSlot::m_szFileName) == 128 &&
              sizeof(ObjectSlot::m_szLightmapTexture) == 128 && sizeof(ObjectSlot::m_szAnimation) == 64 &&
              sizeof(ObjectSlot::m_szParentSocket) == 64 && sizeof(ObjectSlot::m_szParentObject) == 64);
static_assert(sizeof(ObjectSlot::m_Action) == 88 && sizeof(ObjectSlot::m_vLaser) == 24 &&
              sizeof(ObjectSlot::m_BlinkState) == 8);
static_assert(sizeof(ObjectSlot::m_Rotation) == ERotation::kBytes && sizeof(ObjectSlot::m_vPosition) == 12);
static_assert(std::size(ObjectSlot{}.m_LitObjects) == MAX_LIT_OBJECTS);
static_assert(offsetof(ObjectSlot, m_bUsed) == 0 && offsetof(ObjectSlot, m_nIndex) == 4);
static_assert(offsetof(ObjectSlot, m_nIndex) < offsetof(ObjectSlot, m_Pesel) &&
              offsetof(ObjectSlot, m_Pesel) < offsetof(ObjectSlot, m_szName) &&
              offsetof(ObjectSlot, m_szName) < offsetof(ObjectSlot, m_szFileName) &&
              offsetof(ObjectSlot, m_szFileName) < offsetof(ObjectSlot, m_nType) &&
              offsetof(ObjectSlot, m_nType) < offsetof(ObjectSlot, m_nFlags) &&
              offsetof(ObjectSlot, m_nFlags) < offsetof(ObjectSlot, m_nFlags2) &&
              offsetof(ObjectSlot, m_nFlags2) < offsetof(ObjectSlot, m_nKind) &&
              offsetof(ObjectSlot, m_nKind) < offsetof(ObjectSlot, m_vPosition) &&
              offsetof(ObjectSlot, m_vPosition) < offsetof(ObjectSlot, m_Rotation) &&
              offsetof(ObjectSlot, m_Rotation) < offsetof(ObjectSlot, pObject) &&
              offsetof(ObjectSlot, pObject) < offsetof(ObjectSlot, m_Bezier) &&
              offsetof(ObjectSlot, m_Bezier) < offsetof(ObjectSlot, m_vLaser));

// The creation descriptor passed to EEngine::AddObject.
struct ObjectDesc {
    static constexpr int kFileBytes = 128;

    int32_t type;
    uint32_t flags;
    uint32_t flags2;
    uint32_t kind;
    char fileName[kFileBytes];
    char secondName[kFileBytes];
    Vec3 position;
    Vec3 scale;
    ERotation rotation;
    float range;
    float power;
    float reserved[3];
    float fov;
    float disappearRange;

    ObjectDesc() { Reset(); }
    void Reset();
};
