// PlayerTestAccess: what a test or a benchmark sets or reads of the player
// beyond its public face. A test world places the player's bodies itself (they
// reach GameView as the game's would), sets up or checks its state, and runs
// the steps of the player's frame one by one with the player's own constants.
#pragma once
#include "game/CPlayer.h"

// Gives tests and benchmarks direct access to the one global Player: its private constants, the
// steps of its frame and its stored state. The steps call the player's real methods and the state
// accessors return references to its real members, so a value written through an accessor is the
// one the next step works with. Writing a member runs no player code; where bodies are concerned,
// SetBody and SetBodies go through the player's own method instead. Nothing here puts the state
// back, so a test sets every member its result depends on.
struct PlayerTestAccess {
    // Copied from CPlayer at compile time, so a test that presses an action by its constant keeps
    // working when the numbers change there.
    static constexpr int kActionWalk = CPlayer::kActionWalk;
    static constexpr int kActionRunToggle = CPlayer::kActionRunToggle;
    static constexpr int kActionForward = CPlayer::kActionForward;
    static constexpr int kActionBackward = CPlayer::kActionBackward;
    static constexpr int kActionCrouch = CPlayer::kActionCrouch;
    static constexpr int kActionMenu = CPlayer::kActionMenu;
    static constexpr int kActionMedkit = CPlayer::kActionMedkit;
    static constexpr int kActionMelee = CPlayer::kActionMelee;
    static constexpr int kActionSpecial = CPlayer::kActionSpecial;
    static constexpr int kActionQuickSave = CPlayer::kActionQuickSave;
    static constexpr int kActionQuickLoad = CPlayer::kActionQuickLoad;

    // These constants are pointers to text. Compare what they point to, with strcmp or a
    // std::string, since equal text elsewhere may sit at another address.
    static constexpr const char* kStandingMesh = CPlayer::kStandingMesh;
    static constexpr const char* kCrouchingMesh = CPlayer::kCrouchingMesh;
    static constexpr const char* kActiveName = CPlayer::kActiveName;
    static constexpr const char* kInactiveName = CPlayer::kInactiveName;
    static constexpr uint32_t kBodyFlags = CPlayer::kBodyFlags;
    static constexpr uint32_t kBodyFlags2 = CPlayer::kBodyFlags2;
    static constexpr uint32_t kActiveFlags = CPlayer::kActiveFlags;
    static constexpr uint32_t kInactiveFlags = CPlayer::kInactiveFlags;
    static constexpr uint32_t kInactiveLoadedFlags = CPlayer::kInactiveLoadedFlags;
    static constexpr uint32_t kInactiveFlags2 = CPlayer::kInactiveFlags2;
    // A constexpr copy of a Vec3 needs Vec3 to stay a literal type; giving it a constructor that
    // can't run at compile time would break these two lines.
    static constexpr Vec3 kStandingHalf = CPlayer::kStandingHalf;
    static constexpr Vec3 kCrouchingHalf = CPlayer::kCrouchingHalf;
    static constexpr float kNoFall = CPlayer::kNoFall;
    static constexpr float kGravity = CPlayer::kGravity;
    static constexpr float kJumpSpeed = CPlayer::kJumpSpeed;
    static constexpr float kJumpLift = CPlayer::kJumpLift;
    static constexpr float kEyeStanding = CPlayer::kEyeStanding;
    static constexpr float kLadderStandOff = CPlayer::kLadderStandOff;
    static constexpr float kLadderWalk = CPlayer::kLadderWalk;
    static constexpr float kLadderSnap = CPlayer::kLadderSnap;
    static constexpr float kClimbUp = CPlayer::kClimbUp;
    static constexpr int kSavedBytes = CPlayer::kSavedBytes;

    // ---- Steps -----------------------------------------------------------------
    static void OnEnterWorld() { Player.OnEnterWorld(); }
    static void OnExitWorld() { Player.OnExitWorld(); }
    static void PreUpdate() { Player.PreUpdate(); }
    // The wrappers run just the method they name. A test that calls one step alone gets no earlier
    // step of the frame with it, so it prepares what that step would have found.
    static void Update() { Player.Update(); }
    static void ApplyMouseLook() { Player.ApplyMouseLook(); }
    static void ProcessInput() { Player.ProcessInput(); }
    // Returns the player's answer unchanged, so a test can ask this question on its own, without
    // going through ProcessInput.
    static bool CanStandUp() { return Player.CanStandUp(); }
    static void UpdateMovement() { Player.UpdateMovement(); }
    static void PhysicsUpdate() { Player.PhysicsUpdate(); }
    static void ProbeGround() { Player.ProbeGround(); }
    static void AdjustCamera() { Player.AdjustCamera(); }
    static void UpdateActionDetection() { Player.UpdateActionDetection(); }
    static void UpdatePickupDetection() { Player.UpdatePickupDetection(); }
    // The weapon and the hit are pointers to const: the test keeps both objects, which must live
    // at least until the call returns, and can use the same ones for several shots.
    static bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter) {
        return Player.BulletHit(weapon, hit, shooter);
    }
    static void OnExplosion(const Vec3& centre, float power) { Player.OnExplosion(centre, power); }
    // Saving and loading both use the global player. A round-trip test therefore changes the state
    // between the two calls; otherwise the old values are still in place and a load that restored
    // nothing would look right.
    static bool SaveGame(plat::ByteWriter& out) { return Player.SaveGame(out); }
    static bool LoadGame(plat::ByteReader& in) { return Player.LoadGame(in); }
    // This and StepEvent are static members of CPlayer and get the kind of ground as an argument,
    // so a test can go through the kinds without writing to GroundKind().
    static const char* StepStem(int groundKind) { return CPlayer::StepStem(groundKind); }
    static int StepEvent(int groundKind) { return CPlayer::StepEvent(groundKind); }

    // The body in use; the standing and crouching bodies stay as they are.
    static void SetBody(HOBJECT body) { Player.SetBodies(body, Player.m_hStandingBody, Player.m_hCrouchingBody); }
    // Hands over all three handles at once, where SetBody reads the standing and crouching ones
    // back from the player. With standing body S and crouching body C, SetBody(C) comes to the
    // same as SetBodies(C, S, C).
    static void SetBodies(HOBJECT body, HOBJECT standing, HOBJECT crouching) {
        Player.SetBodies(body, standing, crouching);
    }

    // ---- State -----------------------------------------------------------------
    // The player's state, each member by its name.
    static ERotation& LadderRotation() { return Player.m_LadderRotation; }
    // The types are spelled out here, and a non-const reference binds only to a matching type. If
    // a member's type changes in CPlayer, its accessor stops compiling instead of quietly working
    // on a converted copy.
    static ERotation& LadderViewRotation() { return Player.m_LadderViewRotation; }
    static ERotation& ViewRotation() { return Player.m_ViewRotation; }
    static bool& Crouching() { return Player.m_bCrouching; }
    static bool& FirstUpdateDone() { return Player.m_bFirstUpdateDone; }
    static bool& ForceCollisionRefresh() { return Player.m_bForceCollisionRefresh; }
    static bool& Jumping() { return Player.m_bJumping; }
    static bool& MovingBack() { return Player.m_bMovingBack; }
    static bool& MovingOnGround() { return Player.m_bMovingOnGround; }
    static bool& OnGround() { return Player.m_bOnGround; }
    static bool& OnLadder() { return Player.m_bOnLadder; }
    static bool& RunMode() { return Player.m_bRunMode; }
    static bool& Running() { return Player.m_bRunning; }
    static bool& ShakeSign() { return Player.m_bShakeSign; }
    static bool& SpecialActive() { return Player.m_bSpecialActive; }
    static bool& StepAlternate() { return Player.m_bStepAlternate; }
    static bool& StrafeLeft() { return Player.m_bStrafeLeft; }
    static bool& StrafeRight() { return Player.m_bStrafeRight; }
    static bool& UseKey() { return Player.m_bUseKey; }
    // Held apart from OnGround(). To set up a change between two frames a test writes both, for
    // example true here and false there for a player who has just left the ground.
    static bool& WasOnGround() { return Player.m_bWasOnGround; }
    static bool& WeaponSlotKey() { return Player.m_bWeaponSlotKey; }
    static double& TotalTime() { return Player.m_dTotalTime; }
    static float& AimDistance() { return Player.m_fAimDistance; }
    static float& BobPhase() { return Player.m_fBobPhase; }
    static float& DeathTime() { return Player.m_fDeathTime; }
    static float& EyeOffset() { return Player.m_fEyeOffset; }
    static float& FallStartHeight() { return Player.m_fFallStartHeight; }
    // No step above takes a time or sets this one, so a test that needs a fixed frame length
    // writes it before the call.
    static float& FrameTime() { return Player.m_fFrameTime; }
    static float& JumpSoundTimer() { return Player.m_fJumpSoundTimer; }
    static float& LadderBottom() { return Player.m_fLadderBottom; }
    static float& LadderHeight() { return Player.m_fLadderHeight; }
    static float& LadderTop() { return Player.m_fLadderTop; }
    static float& LadderWeaponBlend() { return Player.m_fLadderWeaponBlend; }
    static float& Lean() { return Player.m_fLean; }
    static float& MaxSpeed() { return Player.m_fMaxSpeed; }
    static float& ShakeAngle() { return Player.m_fShakeAngle; }
    static float& SlowMotionBlend() { return Player.m_fSlowMotionBlend; }
    static float& TimeSinceExplosion() { return Player.m_fTimeSinceExplosion; }
    static float& TimeSinceHit() { return Player.m_fTimeSinceHit; }
    static float& TimeSinceSpawn() { return Player.m_fTimeSinceSpawn; }
    // A reference to the stored handle: assigning changes which object the player refers to and
    // leaves the object itself alone.
    static HOBJECT& PickupTarget() { return Player.m_hPickupTarget; }
    static HOBJECT& Platform() { return Player.m_hPlatform; }
    static HOBJECT& UseTarget() { return Player.m_hUseTarget; }
    static int32_t& GroundKind() { return Player.m_iGroundKind; }
    static int32_t& LadderPhase() { return Player.m_iLadderPhase; }
    static Vec3& AimPoint() { return Player.m_vAimPoint; }
    static Vec3& BoxHalf() { return Player.m_vBoxHalf; }
    static Vec3& DeathCameraPosition() { return Player.m_vDeathCameraPosition; }
    static Vec3& GroundPoint() { return Player.m_vGroundPoint; }
    static Vec3& LadderBase() { return Player.m_vLadderBase; }
    static Vec3& LadderExit() { return Player.m_vLadderExit; }
    static Vec3& Position() { return Player.m_vPosition; }
    // Separate from Position(). A test that moves the player by writing the position alone leaves
    // the old value here, so it writes both when the move should not look like travel.
    static Vec3& PrevPosition() { return Player.m_vPrevPosition; }
    static Vec3& ShakeAxis() { return Player.m_vShakeAxis; }
    static Vec3& ShakeSource() { return Player.m_vShakeSource; }
    static Vec3& Velocity() { return Player.m_vVelocity; }
};
