// PlayerTestAccess: what a test or a benchmark sets or reads of the player
// beyond its public face. A test world places the player's bodies itself (they
// reach GameView as the game's would) and sets up or checks its state.
#pragma once
#include "game/CPlayer.h"

struct PlayerTestAccess {
    // The body in use; the standing and crouching bodies stay as they are.
    static void SetBody(HOBJECT body) { Player.SetBodies(body, Player.m_hStandingBody, Player.m_hCrouchingBody); }
    static void SetBodies(HOBJECT body, HOBJECT standing, HOBJECT crouching) {
        Player.SetBodies(body, standing, crouching);
    }

    // The player's state, each member by its name.
    static ERotation& LadderRotation() { return Player.m_LadderRotation; }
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
    static bool& WasOnGround() { return Player.m_bWasOnGround; }
    static bool& WeaponSlotKey() { return Player.m_bWeaponSlotKey; }
    static double& TotalTime() { return Player.m_dTotalTime; }
    static float& AimDistance() { return Player.m_fAimDistance; }
    static float& BobPhase() { return Player.m_fBobPhase; }
    static float& DeathTime() { return Player.m_fDeathTime; }
    static float& EyeOffset() { return Player.m_fEyeOffset; }
    static float& FallStartHeight() { return Player.m_fFallStartHeight; }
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
    static Vec3& PrevPosition() { return Player.m_vPrevPosition; }
    static Vec3& ShakeAxis() { return Player.m_vShakeAxis; }
    static Vec3& ShakeSource() { return Player.m_vShakeSource; }
    static Vec3& Velocity() { return Player.m_vVelocity; }
};
