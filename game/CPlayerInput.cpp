// The player's input: mouse look, the keys (run and walk, weapons, medkit,
// specials, crouch, moving, jumping, use, light), the heroes' specials and the
// free-flight movement.
#include "game/CPlayer.h"

#include "app/EInput.h"
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayerInternal.h"
#include "multi/CMulti.h"
#include "ui/Panel.h"
#include "world/CutScene.h"

#include <algorithm>
#include <cmath>

using namespace player_detail;

void CPlayer::PreUpdate() {
    NoteCall("CPlayer::PreUpdate");
    UpdateMouseLook();
}

void CPlayer::UpdateMouseLook() {
    if (Engine.m_bCameraForced || !GameSettings.m_bGameActive || MainGame.worldFrame < kFrameInput ||
        CutScene.IsPlaying() || PlayerStatus.m_bDead || Panel.m_bMissionLost)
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
    if (Engine.m_bCameraForced || !GameSettings.m_bGameActive || MainGame.worldFrame < kFrameInput) return;
    if (CutScene.IsPlaying()) {
        if (Neighbours().IsActionDown(kActionJump, 0)) Engine.m_bSkipping = true;
        return;
    }
    const bool quickLoad = Latch(kActionQuickLoad, &m_bQuickLoadKey);
    const bool quickSave = Latch(kActionQuickSave, &m_bQuickSaveKey);
    if (quickLoad) {
        Neighbours().QuickLoad();
        return;
    }
    if (quickSave) {
        Neighbours().QuickSave();
        return;
    }
    ProcessInput();
}

void CPlayer::ProcessInput() {
    PlayerNeighbours& n = Neighbours();
    // 1., 2.
    if (Panel.m_fFade > 0.5f || !m_hBody) return;
    const bool gate = Gated();
    const bool single = Multi.m_iNetMode == 0;

    // 3. Move directions from the camera, flattened.
    float speed = (single ? kRunSpeed : kRunSpeedMulti) - Bronie.GetSlowDown();
    Vec3 forward = Camera.m_vForward;
    forward.y = 0;
    forward = Normalize(forward);
    const Vec3 right = Camera.m_vRight;
    m_bRunning = true;
    m_bMovingOnGround = m_bMovingBack = m_bStrafeLeft = m_bStrafeRight = false;

    // 4. Run mode; the walk key turns it round while on the ground.
    if (Latch(kActionRunToggle, &m_bRunToggleKey)) m_bRunMode = !m_bRunMode;
    const bool walk = (n.IsActionDown(kActionWalk, 0) && m_bOnGround) ? m_bRunMode : !m_bRunMode;
    if (walk) {
        speed = kWalkSpeed;
        m_bRunning = false;
    }

    // 5. Aim.
    if (Latch(kActionAim, &m_bAimKey) && gate && Bronie.m_pCurrentWeapon && Bronie.CanAim()) Bronie.ToggleAim();
    if (Bronie.IsAiming()) {
        speed = kWalkSpeed;
        m_bRunning = false;
    }

    // 6. Weapon groups: the first digit down.
    int group = -1;
    for (int i = 0; i < kWeaponGroups && group < 0; ++i)
        if (n.IsActionDown(kActionGroup, i)) group = i;
    if (group >= 0 && !m_bWeaponSlotKey && gate) Bronie.SelectGroup(group);
    m_bWeaponSlotKey = group >= 0;

    // 7. Held weapon commands.
    if (gate) {
        if (n.IsActionDown(kActionNextWeapon, 0)) Bronie.NextWeapon();
        if (n.IsActionDown(kActionPreviousWeapon, 0)) Bronie.PreviousWeapon();
        if (n.IsActionDown(kActionFire, 0)) Bronie.Fire();
        if (single && n.IsActionDown(kActionMelee, 0)) Bronie.QuickMelee();
        if (n.IsActionDown(kActionGrenade, 0)) Bronie.HoldGrenade();
        if (n.IsActionDown(kActionReload, 0)) Bronie.Reload();
    }

    // 8. Medkit.
    struct PlayerStatus& s = PlayerStatus;
    if (Latch(kActionMedkit, &m_bMedkitKey) && gate && s.m_fHealthCap < s.m_fMaxHealth && s.m_iMedkits > 0) {
        HandleHealth(50.0f, false);
        --s.m_iMedkits;
        ++s.m_iMedkitsUsed[PlayerStatus::kWorld];
        ++s.m_iMedkitsUsed[PlayerStatus::kGame];
    }

    // 9. Specials.
    if (Latch(kActionSpecial, &m_bSpecialKey) && gate && (single || Multi.m_iGameMode == 0 || Multi.m_iGameMode == 1)) {
        const bool secondHero = single && !GameSettings.m_bFirstHero;
        if (!m_bSpecialActive) {
            if (s.m_fSpecial > (secondHero ? 0.25f : 0.1f)) {
                m_bSpecialActive = true;
                m_fSpecialTime = 0;
                m_fSlowMotionBlend = 0;
                if (secondHero) {
                    n.PlaySound2D("sounds\\hero\\DallanSpecial.wav", 1.0f, 0.0f);
                    s.m_fSpecial -= 0.25f;
                }
            }
        } else if (!secondHero) {
            m_bSpecialActive = false;
        }
    }

    // 10. Crouch by swapping the bodies; standing up needs room.
    if (gate && m_hStandingBody && m_hCrouchingBody) {
        const bool crouchKey = n.IsActionDown(kActionCrouch, 0);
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
    if (m_bCrouching) {
        speed = kWalkSpeed;
        m_bRunning = false;
    }

    // 11., 12. Moving.
    m_fMaxSpeed = speed;
    if (gate) {
        const float push = kAcceleration * m_fFrameTime * (m_bOnGround ? 1.0f : kAirControl);
        struct Key {
            int action;
            Vec3 direction;
            bool* flag;
        };
        const Key keys[] = {{kActionForward, forward, nullptr},
                            {kActionBackward, -forward, &m_bMovingBack},
                            {kActionStrafeRight, right, &m_bStrafeRight},
                            {kActionStrafeLeft, -right, &m_bStrafeLeft}};
        for (const Key& k : keys) {
            if (!n.IsActionDown(k.action, 0)) continue;
            m_vVelocity += k.direction * push;
            if (m_bOnGround) {
                m_bMovingOnGround = true;
                if (k.flag) *k.flag = true;
            }
            m_bMovedByInput = true;
        }
    }

    // 13. Jump.
    const bool jumpKey = n.IsActionDown(kActionJump, 0);
    if (gate && jumpKey && m_bOnGround && !m_bJumping && n.IsOnWalkableGround() && !m_bJumpKey) {
        Multi.SendPlayerSound(0);
        m_bJumpKey = true;
        m_vVelocity.y = kJumpSpeed;
        m_vPosition.y += kJumpLift;
        Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
        m_bMovedByInput = true;
        m_bJumping = true;
        m_fFallStartHeight = kNoFall;
        if (m_fJumpSoundTimer > kJumpSoundPause) {
            n.PlaySound2D("sounds\\hero\\skok.wav", 1.0f, 0.0f);
            m_fJumpSoundTimer = 0;
        }
    }
    if (!jumpKey) m_bJumpKey = false;

    // 14. Use: the target's action and the item under the crosshair.
    if (Latch(kActionUse, &m_bUseKey) && gate) {
        if (m_hUseTarget) EngineObject.TriggerAction(m_hUseTarget, true);
        if (m_hPickupTarget) ItemMgr.PickUp(m_hPickupTarget);
    }

    // 15. Weapon light.
    if (Latch(kActionLight, &m_bLightKey) && single) Bronie.ToggleLight();
}

bool CPlayer::CanStandUp() {
    const Vec3 at = m_vPosition + Vec3{0, kStandUpClearance, 0};
    return Neighbours().IsSpaceFree(m_hStandingBody, &at);
}

void CPlayer::UpdateIconSpecial() {
    if (CutScene.IsPlaying() || Engine.m_bCameraForced || !m_bSpecialActive) return;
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
    if (Engine.m_bCameraForced || !GameSettings.m_bGameActive || MainGame.worldFrame < kFrameInput) return;
    PlayerNeighbours& n = Neighbours();
    m_ViewRotation = ERotation(float(Mouse.m_Current.yaw), float(Mouse.m_Current.pitch), 0.0f);
    m_vViewForward = m_ViewRotation.forward;
    m_vViewRight = m_ViewRotation.right;
    const float step = m_fFrameTime * GameSettings.NoClipSpeed;
    // Of two opposite keys held together the backward or left one wins.
    if (n.IsActionDown(kActionBackward, 0)) m_vPosition -= m_vViewForward * step;
    else if (n.IsActionDown(kActionForward, 0)) m_vPosition += m_vViewForward * step;
    if (n.IsActionDown(kActionStrafeLeft, 0)) m_vPosition -= m_vViewRight * step;
    else if (n.IsActionDown(kActionStrafeRight, 0)) m_vPosition += m_vViewRight * step;
    if (Latch(kActionUse, &m_bUseKey) && m_hUseTarget) EngineObject.TriggerAction(m_hUseTarget, true);
}
