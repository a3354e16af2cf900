// CPlayer: the one player of the game, a first-person body that walks, runs,
// crouches, jumps, falls, takes damage, regenerates and dies. It owns no mesh the
// user sees: it drives two invisible collision bodies in the engine's object
// table (standing and crouching) and the engine camera.
//
// The work is split by topic: CPlayer.cpp (life cycle, frame order, bodies),
// CPlayerHealth.cpp (health, damage, death), CPlayerInput.cpp (mouse look, keys,
// crouch, specials), CPlayerMovement.cpp (gravity, friction, footsteps, the
// slide), CPlayerCamera.cpp (eye, bob, shake, free flight), CPlayerDetection.cpp
// (what the crosshair may use or pick up), CPlayerLadder.cpp (climbing ladders),
// CPlayerSave.cpp (the saved-game block).
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "game/PlayerStatus.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>

struct IntersectQuery;
struct IntersectResult;
struct ItemDescription;

class CPlayer {
public:
    // Key-binding actions the other folders read too.
    static constexpr int kActionJump = 8;
    static constexpr int kActionUse = 18;
    static constexpr int kActionFire = 19;

    CPlayer();
    virtual ~CPlayer() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // --- life cycle (CPlayer.cpp) ---
    void TeleportTo(const Vec3& position);
    bool IsPlayerObject(HOBJECT h) const;
    // Something changed around the body (it was moved or swapped, its platform
    // or a door beside it moved, it hangs over nothing): the next slide starts
    // afresh from where the body is, dropping what is left of an earlier
    // slide's continuation, and gathers its triangles anew.
    void ForceCollisionRefresh() { m_bForceCollisionRefresh = true; }

    // --- health and damage (CPlayerHealth.cpp) ---
    void HandleHealth(float change, bool headShot);
    void TakeDamage(const Vec3& source, float damage, bool headShot);
    bool NetworkBulletHit(const Vec3& hitPosition, uint8_t damage, const Vec3& source, bool headShot);

    // --- camera (CPlayerCamera.cpp) ---
    void ShakeScreen(const Vec3& source);

    // --- ladders (CPlayerLadder.cpp) ---
    // A scripted action hands the player its ladder object.
    void DrabinaStart(HOBJECT ladder);

    // The bodies: the one in use (standing or crouching, always named "hero")
    // and the two the player owns. GameView holds the same three for the
    // engine floor.
    HOBJECT Body() const { return m_hBody; }
    HOBJECT StandingBody() const { return m_hStandingBody; }
    HOBJECT CrouchingBody() const { return m_hCrouchingBody; }
    HOBJECT Platform() const { return m_hPlatform; }   // the object under the player

    // Where the player is and how it moves.
    const Vec3& Position() const { return m_vPosition; }
    const Vec3& PrevPosition() const { return m_vPrevPosition; }   // where the last update began
    bool IsCrouching() const { return m_bCrouching; }
    bool IsOnGround() const { return m_bOnGround; }
    bool IsRunning() const { return m_bRunning; }
    bool IsMovingOnGround() const { return m_bMovingOnGround; }
    bool IsMovingBack() const { return m_bMovingBack; }
    bool IsStrafingLeft() const { return m_bStrafeLeft; }
    bool IsStrafingRight() const { return m_bStrafeRight; }
    // A respawn hands the player its first velocity.
    void SetVelocity(const Vec3& velocity) { m_vVelocity = velocity; }

    // What the crosshair meets: its distance from the camera and the point.
    float AimDistance() const { return m_fAimDistance; }
    const Vec3& AimPoint() const { return m_vAimPoint; }

    // The slow-motion special, and the seconds since the last hit, the last
    // explosion near by, death and the last spawn.
    bool IsSpecialActive() const { return m_bSpecialActive; }
    float SlowMotionBlend() const { return m_fSlowMotionBlend; }
    float TimeSinceHit() const { return m_fTimeSinceHit; }
    float TimeSinceExplosion() const { return m_fTimeSinceExplosion; }
    float DeathTime() const { return m_fDeathTime; }
    void SetDeathTime(float seconds) { m_fDeathTime = seconds; }
    void SetTimeSinceSpawn(float seconds) { m_fTimeSinceSpawn = seconds; }

    // The menu, on closing, counts the menu key as held, so the Escape that
    // closed it, still down, does not open it again (see m_bMenuKey).
    void LatchMenuKey() { m_bMenuKey = true; }

private:
    friend struct PlayerInternal;     // the game folder's other files (CPlayerInternal.h)
    friend struct PlayerTestAccess;   // the tests' (tests/support/PlayerTestAccess.h)

    // Key-binding actions the player reads (the game's other files and the
    // tests reach some of them through the two friends).
    static constexpr int kActionWalk = 1;
    static constexpr int kActionRunToggle = 2;
    static constexpr int kActionForward = 3;
    static constexpr int kActionBackward = 4;
    static constexpr int kActionCrouch = 7;
    static constexpr int kActionMenu = 11;
    static constexpr int kActionMedkit = 17;
    static constexpr int kActionMelee = 22;
    static constexpr int kActionSpecial = 32;
    static constexpr int kActionQuickSave = 66;
    static constexpr int kActionQuickLoad = 67;

    // The bodies.
    static constexpr const char* kStandingMesh = "prefabs\\special\\hero.x";
    static constexpr const char* kCrouchingMesh = "prefabs\\special\\hero_kuca.x";
    static constexpr const char* kActiveName = "hero";
    static constexpr const char* kInactiveName = "___zz";
    static constexpr uint32_t kBodyFlags = 2048;
    static constexpr uint32_t kBodyFlags2 = 0x12000040;
    static constexpr uint32_t kActiveFlags = 4;             // colliding
    static constexpr uint32_t kInactiveFlags = 128;         // left out of segment tests
    static constexpr uint32_t kInactiveLoadedFlags = 1152;  // what a load gives the body put aside
    static constexpr uint32_t kInactiveFlags2 = 0x20001040;
    static constexpr Vec3 kStandingHalf{16, 59, 16};
    static constexpr Vec3 kCrouchingHalf{16, 24, 16};

    static constexpr float kNoFall = -100000000.0f;  // fall start height when no fall is counted

    // Movement.
    static constexpr float kGravity = 640.0f;
    static constexpr float kJumpSpeed = 230.0f;
    static constexpr float kJumpLift = 5.0f;

    // Camera.
    static constexpr float kEyeStanding = 46.0f;

    // Ladders.
    static constexpr float kLadderStandOff = 32.0f;   // the base lies this far in front of the ladder
    static constexpr float kLadderWalk = 128.0f;      // to the base and off again, per second
    static constexpr float kLadderSnap = 8.0f;
    static constexpr float kClimbUp = 32.0f;          // per second

    // --- saved games (CPlayerSave.cpp): the 890-byte block ---
    static constexpr int kSavedBytes = 890;
    bool SaveGame(plat::ByteWriter& out) const;
    bool LoadGame(plat::ByteReader& in);

    // The footstep sound stem and event kind of a ground surface kind.
    static const char* StepStem(int groundKind);
    static int StepEvent(int groundKind);

    // The menu key went down since the last call: the game opens the menu on
    // a press, not while the key is held (see m_bMenuKey).
    bool MenuKeyPressed() { return Latch(kActionMenu, &m_bMenuKey); }

    // The frame and the world's entry and exit, as the game runs them
    // (CPlayer.cpp), and the hits it routes to the player (CPlayerHealth.cpp).
    void OnEnterWorld();
    void OnExitWorld();
    void Update();
    void Render() { NoteCall("CPlayer::Render"); }
    bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter);
    void OnExplosion(const Vec3& centre, float power);

    // The steps of the frame in their topics: input (CPlayerInput.cpp),
    // movement (CPlayerMovement.cpp), camera (CPlayerCamera.cpp), what the
    // crosshair aims at, may use or pick up (CPlayerDetection.cpp).
    void PreUpdate();
    void ApplyMouseLook();
    void ProcessInput();
    bool CanStandUp();
    void UpdateMovement();
    void PhysicsUpdate();
    void ProbeGround();
    void AdjustCamera();
    void UpdateActionDetection();
    void UpdatePickupDetection();

    // Key-binding actions only the player's own files read.
    static constexpr int kActionStrafeLeft = 5;
    static constexpr int kActionStrafeRight = 6;
    static constexpr int kActionLight = 9;
    static constexpr int kActionAim = 14;
    static constexpr int kActionGroup = 15;       // with offsets 0..9, the ten weapon groups
    static constexpr int kActionGrenade = 16;
    static constexpr int kActionNextWeapon = 23;
    static constexpr int kActionPreviousWeapon = 24;
    static constexpr int kActionReload = 25;
    static constexpr int kWeaponGroups = 10;

    // World-entry frames that hold back the player's work.
    static constexpr uint32_t kFrameHealth = 60;     // health changes from here
    static constexpr uint32_t kFrameGravity = 100;   // gravity after this one
    static constexpr uint32_t kFrameInput = 150;     // input, mouse look and the update from here

    static constexpr uint32_t kBodyKind = 128;

    // Health.
    static constexpr float kRegeneration = 8.0f;     // per second, up to the cap
    static constexpr float kSlowRecovery = 1.0f;     // per second, standing still on the ground
    static constexpr float kSlowRecoveryLimit = 25.0f;
    static constexpr float kHeartbeatHigh = 50.0f;
    static constexpr float kHeartbeatLow = 20.0f;
    static constexpr float kSpawnProtection = 5.0f;  // seconds
    static constexpr float kFireAfterDeath = 2.0f;   // seconds before fire loads a save

    // Movement.
    static constexpr float kRunSpeed = 310.0f;
    static constexpr float kRunSpeedMulti = 340.0f;
    static constexpr float kWalkSpeed = 100.0f;
    static constexpr float kAcceleration = 9000.0f;
    static constexpr float kAirControl = 0.1f;
    static constexpr float kTerminalSpeed = -6400.0f;
    static constexpr float kSlopeSlide = -64.0f;
    static constexpr float kJumpSoundPause = 0.4f;
    static constexpr float kSafeDrop = 256.0f;
    static constexpr float kFallDamage = 0.65f;      // per unit of drop beyond kSafeDrop
    static constexpr float kStepInterval = 0.45f;
    static constexpr float kStepRange = 1024.0f;
    static constexpr float kMaxFrameForPhysics = 0.5f;
    static constexpr float kMaxStepXZ = 16.0f;       // per-frame move limits
    static constexpr float kMaxStepY = 18.0f;
    static constexpr float kRejectSlide = 64.0f;     // a slide ending this far from the target is refused
    static constexpr float kStandUpClearance = 38.0f;
    static constexpr float kGroundProbe = 72.0f;

    // Camera.
    static constexpr float kEyeCrouching = 20.0f;
    static constexpr float kEyeSpeed = 250.0f;
    static constexpr float kMaxLean = 0.04f;
    static constexpr float kPitchLimit = 1.5358897f;  // 88 degrees
    static constexpr float kShakeRange = 960.0f;

    // What the crosshair may use or pick up.
    static constexpr float kUseReach = 128.0f;        // the use prompt within this distance
    static constexpr float kPickupReach = 128.0f;
    static constexpr float kPickupCone = 0.9f;        // cosine from the view axis

    // Ladders.
    static constexpr float kLadderFloorLift = 64.0f;  // the bottom over the floor under the base
    static constexpr float kSlideDown = 256.0f;
    static constexpr float kLadderTopReach = 48.0f;   // over the top edge, along the ladder's axis
    static constexpr float kLadderTopLift = 16.0f;
    static constexpr float kLadderPushOff = 16.0f;    // speed away from the ladder on leaving it

    // The steps of the frame the player's own files call one another.
    void FirstUpdate();
    void Die(bool headShot);
    void UpdateDeath();
    void UpdateMouseLook();
    void HandleInput();
    void UpdateIconSpecial();
    void UpdateSlowMotionSpecial();
    void UpdateFreeFly();
    void FreeFlyPhysics() {}
    bool UpdatePlatform();
    void UpdateShakeScreen();
    void FreeFlyCamera();
    void DrabinaHandleInput();
    void DrabinaUpdate();
    void DrabinaAdjustCamera();
    void DrabinaApproach();
    void DrabinaLeave();
    void DrabinaExit();

    // The saved block's fields in stored order, walked by its writer and its
    // reader alike (CPlayerSave.cpp).
    template <class Walk, class Player>
    static void Fields(Walk& walk, Player& p);

    // --- the state ---
    bool m_bQuickSaveKey = false;       // key latches: act once per press
    bool m_bQuickLoadKey = false;
    // The menu key opens the menu once per press; the menu sets it when it
    // closes, so the Escape that closed it, still held, does not open it again.
    bool m_bMenuKey = false;
    Vec3 m_vGroundPoint{};              // where the last probe down hit the ground
    Vec3 m_vDeathCameraPosition{};
    Vec3 m_vShakeSource{};
    Vec3 m_vShakeAxis{};
    bool m_bShakeSign = false;
    float m_fShakeAngle = 0;
    bool m_bWeaponSlotKey = false;
    float m_fFrameTime = 0;
    double m_dTotalTime = 0;
    HOBJECT m_hUseTarget = nullptr;     // the object the use key triggers now
    bool m_bUseKey = false;
    HOBJECT m_hPickupTarget = nullptr;  // the item the use key picks up now
    bool m_bRunMode = true;             // run unless the walk key says otherwise
    bool m_bJumping = false;
    float m_fJumpSoundTimer = 0;
    bool m_bStepAlternate = false;
    float m_fMaxSpeed = 0;
    int32_t m_iGroundKind = 0;          // footstep surface kind: the ground texture's material
    bool m_bForceCollisionRefresh = false;
    float m_fLean = 0;
    float m_fEyeOffset = 0;
    float m_fBobPhase = 0;
    bool m_bCrouching = false;
    bool m_bOnGround = true;
    bool m_bWasOnGround = false;
    bool m_bRunning = false;
    bool m_bMovingOnGround = false;
    bool m_bMovingBack = false;
    bool m_bStrafeLeft = false;
    bool m_bStrafeRight = false;
    HOBJECT m_hPlatform = nullptr;      // the object under the player
    Vec3 m_vPosition{};
    Vec3 m_vPrevPosition{};
    Vec3 m_vVelocity{};
    Vec3 m_vBoxHalf = kStandingHalf;
    ERotation m_ViewRotation{};
    bool m_bOnLadder = false;
    Vec3 m_vLadderBase{};
    float m_fLadderTop = 0;
    float m_fLadderBottom = 0;
    float m_fLadderHeight = 0;
    int32_t m_iLadderPhase = 0;         // -1 approaching, 0 climbing, 1 leaving
    float m_fLadderWeaponBlend = 0;     // 0..4, the weapon is lowered by it
    ERotation m_LadderViewRotation{};
    ERotation m_LadderRotation{};
    Vec3 m_vLadderExit{};
    bool m_bFirstUpdateDone = false;
    float m_fTimeSinceSpawn = 0;
    float m_fAimDistance = 0;           // from the camera to what the crosshair meets
    Vec3 m_vAimPoint{};                 // where it meets it (the far end when nothing)
    bool m_bSpecialActive = false;
    float m_fSlowMotionBlend = 0;
    float m_fTimeSinceHit = 0;
    float m_fTimeSinceExplosion = 0;
    float m_fDeathTime = 0;
    float m_fFallStartHeight = kNoFall;
    bool m_bMedkitKey = false;          // key latches: act once per press
    float m_fAimTime = 0;               // seconds spent aiming zoomed
    ERotation m_DeathCameraRotation{};
    float m_fClimbPhase = 0;
    bool m_bJumpKey = false;
    float m_fShakeDuration = 1.0f;
    float m_fShakeElapsed = 100.0f;     // beyond the duration: no shake runs
    float m_fShakeDistance = 0;
    float m_fShakePhase = 0;
    bool m_bLightKey = false;
    bool m_bAimKey = false;
    double m_dEngineFrameTime = 0;
    bool m_bRunToggleKey = false;
    bool m_bMovedByInput = false;
    bool m_bResync = false;             // place the body at the position without moving it
    float m_fStepTimer = 0;
    Vec3 m_vPlatformLastPosition{};
    Vec3 m_vPlatformDelta{};
    bool m_bSpecialKey = false;
    Vec3 m_vViewForward{0, 0, 1};
    Vec3 m_vViewRight{1, 0, 0};
    float m_fSpecialTime = 0;
    // Kept only so the saved block keeps its layout.
    bool m_bReserved[3] = {};
    float m_fReserved[2] = {};

    HOBJECT m_hStandingBody = nullptr;  // mesh kStandingMesh
    HOBJECT m_hCrouchingBody = nullptr; // mesh kCrouchingMesh
    HOBJECT m_hBody = nullptr;          // the body in use, always named "hero"
    // The one writer of the three bodies: sets them here and in GameView, so
    // the two never differ.
    void SetBodies(HOBJECT body, HOBJECT standing, HOBJECT crouching);

    // Crouch swap: makes `active` the body in use at `position`.
    void SwapBodies(HOBJECT active, HOBJECT inactive, const Vec3& position, uint32_t inactiveFlags);
    void PlaceAtStart();
    void DeadUpdate();
    void UpdateFootsteps();
    // The recoil kick and the shake on a copy of the view, and the shake on the eye.
    void KickAndShake(Vec3* eye, ERotation* view) const;
    bool Gated() const;
    bool Latch(int action, bool* latch);
    bool HandleQuickKeys();
    void RefuseQuickKeys(const char* why);

    // The phases of ProcessInput, in the order it runs them.
    float ChooseSpeed(bool gate);
    void HandleWeaponKeys(bool gate);
    void HandleMedkitKey(bool gate);
    void HandleSpecialKey(bool gate);
    void HandleCrouchKey(bool gate);
    void ApplyMoveKeys(const Vec3& forward, const Vec3& right);
    void HandleJumpKey(bool gate);
    void HandleUseAndLightKeys(bool gate);
};

extern CPlayer Player;
