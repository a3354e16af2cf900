// The player's input: mouse look, the keys (run and walk, weapons, medkit,
// specials, crouch, moving, jumping, use, light), the heroes' specials and the
// free-flight movement.
#include "game/CPlayer.h"

#include "audio/SoundMgr.h"
#include "base/GameSettings.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayerInternal.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>

using namespace player_detail;

void CPlayer::PreUpdate() {
    UpdateMouseLook();
}

void CPlayer::UpdateMouseLook() {
    if (Engine.CameraForced() || !GameSettings.m_bGameActive || MainGame.WorldFrame() < kFrameInput ||
        CutScene.IsPlaying() || PlayerStatus.m_bDead || Panel.IsMissionLost())
        return;
    ApplyMouseLook();
}

void CPlayer::ApplyMouseLook() {
    const float pitch = std::clamp(float(Mouse.m_Current.pitch), -kPitchLimit, kPitchLimit);
    Camera.SetAngles(float(Mouse.m_Current.yaw), pitch);
    Camera.GetRotation(&m_ViewRotation);
    const float recoil = Bronie.m_fRecoil;
    if (recoil > 0) {
        // The kick lifts the view; aiming through a scope keeps it small.
        const float zoom = Bronie.m_fAimBlend;
        float a = 0.06f, b = 0.08f;
        if (zoom > 0.9f) {
            a = m_bCrouching ? 0.005f : 0.01f;
            b = m_bCrouching ? 0.005f : 0.02f;
        }
        m_ViewRotation.RotateAxisAngle(m_ViewRotation.right, -recoil * (zoom * a + b));
        Camera.SetOrientation(&m_ViewRotation);
    }
    m_vViewForward = m_ViewRotation.forward;
    m_vViewRight = m_ViewRotation.right;
}

void CPlayer::HandleInput() {
    // With the menu up the keys are the menu's.
    if (!GameSettings.m_bGameActive) return;
    // While the game takes no input a quick key is refused out loud, not lost.
    const char* closed = Engine.CameraForced()          ? "while a scene or a script holds the camera"
                         : MainGame.WorldFrame() < kFrameInput ? "while the world is being set up"
                         : CutScene.IsPlaying()              ? "during a scene"
                                                             : nullptr;
    if (closed) {
        RefuseQuickKeys(closed);
        if (CutScene.IsPlaying() && !Engine.CameraForced() && MainGame.WorldFrame() >= kFrameInput &&
            CmdMgr.IsActionDown(kActionJump, 0))
            Engine.StartSkipping();
        return;
    }
    if (HandleQuickKeys()) return;
    ProcessInput();
}

// The quick keys pressed while they cannot act: each press gets its line.
void CPlayer::RefuseQuickKeys(const char* why) {
    if (Latch(kActionQuickLoad, &m_bQuickLoadKey)) SaveMgr.RefuseQuickKey(true, why);
    if (Latch(kActionQuickSave, &m_bQuickSaveKey)) SaveMgr.RefuseQuickKey(false, why);
}

// The quick-load and quick-save keys, once per press; a load wins over a save
// pressed in the same frame. True when one of them acted.
bool CPlayer::HandleQuickKeys() {
    const bool quickLoad = Latch(kActionQuickLoad, &m_bQuickLoadKey);
    const bool quickSave = Latch(kActionQuickSave, &m_bQuickSaveKey);
    if (quickLoad) SaveMgr.QuickLoad();
    else if (quickSave) SaveMgr.QuickSave();
    return quickLoad || quickSave;
}

// The keys of one frame, in a fixed order: the speed first, since aiming and
// crouching lower it, the move keys once the crouch is settled.
void CPlayer::ProcessInput() {
    // Nothing while the screen is fading or before the bodies exist.
    if (Panel.Fade() > 0.5f || !m_hBody) return;
    const bool gate = Gated();

    // The move directions come from the camera, flattened onto the ground.
    Vec3 forward = Camera.m_vForward;
    forward.y = 0;
    forward = Normalize(forward);
    const Vec3 right = Camera.m_vRight;
    m_bRunning = true;
    m_bMovingOnGround = m_bMovingBack = m_bStrafeLeft = m_bStrafeRight = false;

    float speed = ChooseSpeed(gate);
    HandleWeaponKeys(gate);
    HandleMedkitKey(gate);
    HandleSpecialKey(gate);
    HandleCrouchKey(gate);
    if (m_bCrouching) {
        speed = kWalkSpeed;
        m_bRunning = false;
    }
    m_fMaxSpeed = speed;
    if (gate) ApplyMoveKeys(forward, right);
    HandleJumpKey(gate);
    HandleUseAndLightKeys(gate);
}

// Running is the rule; the run-mode key turns it round, the walk key turns it
// round again while on the ground, and aiming walks.
float CPlayer::ChooseSpeed(bool gate) {
    float speed = (Multi.IsSinglePlayer() ? kRunSpeed : kRunSpeedMulti) - Bronie.GetSlowDown();
    if (Latch(kActionRunToggle, &m_bRunToggleKey)) m_bRunMode = !m_bRunMode;
    const bool walk = (CmdMgr.IsActionDown(kActionWalk, 0) && m_bOnGround) ? m_bRunMode : !m_bRunMode;
    if (walk) {
        speed = kWalkSpeed;
        m_bRunning = false;
    }
    if (Latch(kActionAim, &m_bAimKey) && gate && Bronie.m_pCurrentWeapon && Bronie.CanAim()) Bronie.ToggleAim();
    if (Bronie.IsAiming()) {
        speed = kWalkSpeed;
        m_bRunning = false;
    }
    return speed;
}

// The weapon groups (the first digit down picks once per press) and the
// weapon commands that act for as long as their key is held.
void CPlayer::HandleWeaponKeys(bool gate) {
    int group = -1;
    for (int i = 0; i < kWeaponGroups && group < 0; ++i)
        if (CmdMgr.IsActionDown(kActionGroup, i)) group = i;
    if (group >= 0 && !m_bWeaponSlotKey && gate) Bronie.SelectGroup(group);
    m_bWeaponSlotKey = group >= 0;

    if (!gate) return;
    if (CmdMgr.IsActionDown(kActionNextWeapon, 0)) Bronie.NextWeapon();
    if (CmdMgr.IsActionDown(kActionPreviousWeapon, 0)) Bronie.PreviousWeapon();
    if (CmdMgr.IsActionDown(kActionFire, 0)) Bronie.Fire();
    if (Multi.IsSinglePlayer() && CmdMgr.IsActionDown(kActionMelee, 0)) Bronie.QuickMelee();
    if (CmdMgr.IsActionDown(kActionGrenade, 0)) Bronie.HoldGrenade();
    if (CmdMgr.IsActionDown(kActionReload, 0)) Bronie.Reload();
}

// A medkit raises the health cap by 50 when there is room under the maximum.
void CPlayer::HandleMedkitKey(bool gate) {
    struct PlayerStatus& s = PlayerStatus;
    if (!(Latch(kActionMedkit, &m_bMedkitKey) && gate && s.m_fHealthCap < s.m_fMaxHealth && s.m_iMedkits > 0))
        return;
    HandleHealth(50.0f, false);
    --s.m_iMedkits;
    ++s.m_iMedkitsUsed[PlayerStatus::kWorld];
    ++s.m_iMedkitsUsed[PlayerStatus::kGame];
}

// The special key starts the hero's special when the meter allows; the first
// hero's icon special is switched off by it again, the second hero's slow
// motion runs out by itself.
void CPlayer::HandleSpecialKey(bool gate) {
    const bool single = Multi.IsSinglePlayer();
    if (!Latch(kActionSpecial, &m_bSpecialKey) || !gate ||
        !(single || Multi.GameMode() == 0 || Multi.GameMode() == 1))
        return;
    struct PlayerStatus& s = PlayerStatus;
    const bool secondHero = single && !GameSettings.m_bFirstHero;
    if (m_bSpecialActive) {
        if (!secondHero) m_bSpecialActive = false;
        return;
    }
    if (!(s.m_fSpecial > (secondHero ? 0.25f : 0.1f))) return;
    m_bSpecialActive = true;
    m_fSpecialTime = 0;
    m_fSlowMotionBlend = 0;
    if (secondHero) {
        SoundMgr.PlaySound2D("sounds\\hero\\DallanSpecial.wav", 1.0f, 0.0f);
        s.m_fSpecial -= 0.25f;
    }
}

// Crouching swaps the bodies; standing up needs room above.
void CPlayer::HandleCrouchKey(bool gate) {
    if (!gate || !m_hStandingBody || !m_hCrouchingBody) return;
    const bool crouchKey = CmdMgr.IsActionDown(kActionCrouch, 0);
    if (crouchKey && !m_bCrouching) {
        Vec3 at;
        Engine.GetObjectPosition(m_hBody, &at);
        SwapBodies(m_hCrouchingBody, m_hStandingBody, at, kInactiveFlags);
        m_bCrouching = true;
        m_bMovingOnGround = true;
        m_bForceCollisionRefresh = true;
        m_vVelocity.y += 8.0f;
    } else if (!crouchKey && m_bCrouching && CanStandUp()) {
        Vec3 at;
        Engine.GetObjectPosition(m_hBody, &at);
        at.y += 4.0f;
        SwapBodies(m_hStandingBody, m_hCrouchingBody, at, kInactiveFlags);
        m_bCrouching = false;
        m_vVelocity.y -= 8.0f;
        m_bMovingOnGround = true;
        m_bForceCollisionRefresh = true;
    }
}

// Each move key held pushes the velocity its way, fully on the ground and a
// tenth in the air.
void CPlayer::ApplyMoveKeys(const Vec3& forward, const Vec3& right) {
    const float push = kAcceleration * m_fFrameTime * (m_bOnGround ? 1.0f : kAirControl);
    struct MoveKey {
        int action;
        Vec3 direction;
        bool* flag;   // what the key says about the move, for the bob and the footsteps
    };
    const MoveKey keys[] = {{kActionForward, forward, nullptr},
                            {kActionBackward, -forward, &m_bMovingBack},
                            {kActionStrafeRight, right, &m_bStrafeRight},
                            {kActionStrafeLeft, -right, &m_bStrafeLeft}};
    for (const MoveKey& key : keys) {
        if (!CmdMgr.IsActionDown(key.action, 0)) continue;
        m_vVelocity += key.direction * push;
        if (m_bOnGround) {
            m_bMovingOnGround = true;
            if (key.flag) *key.flag = true;
        }
        m_bMovedByInput = true;
    }
}

// A jump leaves walkable ground once per press; its sound waits for a pause
// after the last one.
void CPlayer::HandleJumpKey(bool gate) {
    const bool jumpKey = CmdMgr.IsActionDown(kActionJump, 0);
    if (gate && jumpKey && m_bOnGround && !m_bJumping && MovePlayerSlide.IsOnGround() && !m_bJumpKey) {
        Multi.SendPlayerSound(0);
        m_bJumpKey = true;
        m_vVelocity.y = kJumpSpeed;
        m_vPosition.y += kJumpLift;
        Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
        m_bMovedByInput = true;
        m_bJumping = true;
        m_fFallStartHeight = kNoFall;
        if (m_fJumpSoundTimer > kJumpSoundPause) {
            SoundMgr.PlaySound2D("sounds\\hero\\skok.wav", 1.0f, 0.0f);
            m_fJumpSoundTimer = 0;
        }
    }
    if (!jumpKey) m_bJumpKey = false;
}

// The use key triggers the target's action and picks up the item under the
// crosshair; the light key switches the weapon light in single player.
void CPlayer::HandleUseAndLightKeys(bool gate) {
    if (Latch(kActionUse, &m_bUseKey) && gate) {
        if (m_hUseTarget) EngineObject.TriggerAction(m_hUseTarget, true);
        if (m_hPickupTarget) ItemMgr.PickUp(m_hPickupTarget);
    }
    if (Latch(kActionLight, &m_bLightKey) && Multi.IsSinglePlayer()) Bronie.ToggleLight();
}

bool CPlayer::CanStandUp() {
    const Vec3 at = m_vPosition + Vec3{0, kStandUpClearance, 0};
    return MovePlayerSlide.IsSpaceFree(m_hStandingBody, &at);
}

void CPlayer::UpdateIconSpecial() {
    if (CutScene.IsPlaying() || Engine.CameraForced() || !m_bSpecialActive) return;
    PlayerStatus.m_fSpecial -= m_fFrameTime / 20.0f;
    if (PlayerStatus.m_fSpecial < 0.02f) {
        PlayerStatus.m_fSpecial = 0.02f;
        m_bSpecialActive = false;
    }
}

void CPlayer::UpdateSlowMotionSpecial() {
    if (m_bSpecialActive) {
        m_fSlowMotionBlend = std::fmin(0.7f, m_fSlowMotionBlend + m_fFrameTime);
        m_fSpecialTime += m_fFrameTime;
        if (m_fSpecialTime > 3.0f) m_bSpecialActive = false;
    } else {
        m_fSlowMotionBlend = std::fmax(0.0f, m_fSlowMotionBlend - m_fFrameTime);
    }
    GameSettings.GlobalTimeSpeed = 1.0f - m_fSlowMotionBlend;
}

void CPlayer::UpdateFreeFly() {
    if (Engine.CameraForced() || !GameSettings.m_bGameActive || MainGame.WorldFrame() < kFrameInput) return;
    m_ViewRotation = ERotation(float(Mouse.m_Current.yaw), float(Mouse.m_Current.pitch), 0.0f);
    m_vViewForward = m_ViewRotation.forward;
    m_vViewRight = m_ViewRotation.right;
    const float step = m_fFrameTime * GameSettings.NoClipSpeed;
    // Of two opposite keys held together the backward or left one wins.
    if (CmdMgr.IsActionDown(kActionBackward, 0)) m_vPosition -= m_vViewForward * step;
    else if (CmdMgr.IsActionDown(kActionForward, 0)) m_vPosition += m_vViewForward * step;
    if (CmdMgr.IsActionDown(kActionStrafeLeft, 0)) m_vPosition -= m_vViewRight * step;
    else if (CmdMgr.IsActionDown(kActionStrafeRight, 0)) m_vPosition += m_vViewRight * step;
    if (Latch(kActionUse, &m_bUseKey) && m_hUseTarget) EngineObject.TriggerAction(m_hUseTarget, true);
}
