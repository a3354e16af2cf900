// The player's motion: landing and fall damage, gravity, friction and the speed
// limit, footsteps, the slide through the world, platforms and the ground probe.
#include "game/CPlayer.h"

#include "audio/SoundMgr.h"
#include "base/GameSettings.h"
#include "collision/EIntersectSegment.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/EEngine.h"
#include "engine/ObjectParams.h"
#include "game/CMainGame.h"
#include "game/CPlayerInternal.h"
#include "input/EInput.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "render/ERenderer.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace player_detail;

namespace {

struct StepSound {
    const char* stem;
    int event;   // the sound event sent to the other players
};

// By ground surface kind 0..4; any other kind uses the last entry.
constexpr StepSound kStepSounds[] = {
    {"sounds\\hero\\ekwip", 3}, {"sounds\\hero\\krokm", 4}, {"sounds\\hero\\krokd", 5},
    {"sounds\\hero\\ekwip", 6}, {"sounds\\hero\\kroks", 7}, {"sounds\\hero\\ekwip", 8},
};
constexpr int kKnownKinds = 5;

const StepSound& StepSoundOf(int kind) { return kStepSounds[kind >= 0 && kind < kKnownKinds ? kind : kKnownKinds]; }

}  // namespace

const char* CPlayer::StepStem(int groundKind) { return StepSoundOf(groundKind).stem; }
int CPlayer::StepEvent(int groundKind) { return StepSoundOf(groundKind).event; }

void CPlayer::UpdateMovement() {
    // Landing: a drop beyond the safe height hurts.
    if (m_bOnGround && !m_bWasOnGround) {
        const float drop = m_fFallStartHeight - m_vPosition.y - kSafeDrop;
        if (drop > 0) {
            // A deadly fall counts as the player's own kill.
            Multi.SetLastHit(int(Multi.OwnSlot()), m_vPosition);
            HandleHealth(-kFallDamage * drop, false);
            SoundMgr.PlaySound2D("sounds\\hero\\spad.wav", 1.0f, 0.0f);
            Multi.SendPlayerSound(1);
        }
    }
    // Leaving the ground starts a fall from where it was left.
    if (!m_bOnGround && m_bWasOnGround) m_fFallStartHeight = m_vPosition.y;
    m_bWasOnGround = m_bOnGround;

    // Gravity; steep ground slides the player down.
    if (MainGame.WorldFrame() > kFrameGravity) m_vVelocity.y -= kGravity * m_fFrameTime;
    if (m_bOnGround && m_vVelocity.y < 0) m_vVelocity.y = MovePlayerSlide.IsOnGround() ? 0.0f : kSlopeSlide;
    if (m_vVelocity.y < kTerminalSpeed) m_vVelocity.y = kTerminalSpeed;

    // Falls count from the top of a jump.
    if (m_bJumping && m_vVelocity.y <= 0) {
        m_bJumping = false;
        m_fFallStartHeight = m_vPosition.y;
    }

    // Friction without input on the ground, then the speed limit.
    Vec3 flat{m_vVelocity.x, 0, m_vVelocity.z};
    if (m_bOnGround && !m_bMovedByInput) flat *= (0.95f - m_fFrameTime) * 0.45f;
    const float speed = Length(flat);
    if (speed < 1.0f) flat = {};
    else if (speed > m_fMaxSpeed) flat *= m_fMaxSpeed / speed;
    m_vVelocity.x = flat.x;
    m_vVelocity.z = flat.z;
    m_bMovedByInput = false;

    // Footsteps, from what this frame's keys said about moving.
    UpdateFootsteps();
}

// A step every 0.45 s while moving on the ground; only running is heard, but
// every step changes feet.
void CPlayer::UpdateFootsteps() {
    m_fStepTimer -= m_fFrameTime;
    if (!m_bMovingOnGround || m_fStepTimer >= 0) return;
    m_fStepTimer = kStepInterval;
    if (m_bRunning) {
        const int number = m_bStepAlternate ? plat::Random() % 5 + 6 : plat::Random() % 5 + 1;
        if (!Engine.CameraForced() && !Panel.IsLetterbox()) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%i.wav", StepStem(m_iGroundKind), number);
            SoundMgr.PlaySound3D(name, &m_vPosition, kStepRange);
        }
        Multi.SendPlayerSound(StepEvent(m_iGroundKind));
    }
    m_bStepAlternate = !m_bStepAlternate;
}

void CPlayer::PhysicsUpdate() {
    // A long frame (a stall, a load) moves nothing; the body is placed again next frame.
    if (m_fFrameTime > kMaxFrameForPhysics) {
        m_bResync = true;
        return;
    }
    // In the world's first frames the body only follows the position: no
    // clicks are kept and no speed builds up.
    if (MainGame.WorldFrame() < kFrameInput) {
        std::memset(Mouse.m_Current.buttons, 0, sizeof Mouse.m_Current.buttons);
        m_bResync = true;
        m_vVelocity = {};
    }
    // A world still loading moves nothing either.
    if (!Engine.WorldReady()) {
        m_bResync = true;
        return;
    }
    if (!m_hBody) return;
    if (m_bResync) {
        m_bResync = false;
        Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
        return;
    }
    UpdatePlatform();
    Vec3 move = m_vVelocity * m_fFrameTime + m_vPlatformDelta;
    if (!GameSettings.NoClip) {
        move.x = std::clamp(move.x, -kMaxStepXZ, kMaxStepXZ);
        move.y = std::clamp(move.y, -kMaxStepY, kMaxStepY);
        move.z = std::clamp(move.z, -kMaxStepXZ, kMaxStepXZ);
    }
    const Vec3 wanted = m_vPosition + move;
    Vec3 target = wanted;
    // A continuation carries the body on without any collision test: after a
    // change around the body it would carry it through what is there now.
    if (m_bForceCollisionRefresh) MovePlayerSlide.ReleaseFinder(true);
    m_bForceCollisionRefresh = false;
    MovePlayerSlide.MovePlayerSlide(m_hBody, &target, &m_bOnGround, true);
    // A slide that ends far from where it was asked to go is a collision fault:
    // the player stays.
    if (Length(target - wanted) < kRejectSlide) {
        m_vPosition = target;
        Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
    }
    ProbeGround();
}

bool CPlayer::UpdatePlatform() {
    m_vPlatformDelta = {};
    if (!m_hPlatform) return false;
    if (m_hPlatform->m_nType == OT_MESH) {
        // An object that runs its action while stood on.
        const ActionParams action = Engine.GetActionParams(m_hPlatform);
        if (action.enabled && action.playerCanStart && action.general3[0])
            EngineObject.TriggerAction(m_hPlatform, true);
    }
    Vec3 at;
    Engine.GetObjectPosition(m_hPlatform, &at);
    const Vec3 moved = at - m_vPlatformLastPosition;
    if (Length(moved) < 0.001f) return false;
    m_vPlatformDelta = moved;
    m_vPlatformLastPosition = at;
    return true;
}

void CPlayer::ProbeGround() {
    if (MainGame.WorldFrame() < kFrameInput) {
        m_hPlatform = nullptr;
        return;
    }
    const SegmentHit hit = IntersectSegment.GroundBelow(
        m_vPosition, 0.0f, kGroundProbe, {.m_pFilter = FilterExcludeSelfAndLadders, .m_hUser = m_hBody});
    if (hit.m_bHit) {
        m_vGroundPoint = hit.m_vPoint;
        if (hit.m_hObject && hit.m_hObject->m_nType == OT_MESH) {
            // The texture script's material picks the steps: cement, metal,
            // wood, sand, snow (water, glass and coal fall back to equipment).
            if (const strtexture* texture = Renderer.GetTextureByID(hit.m_iTexture)) m_iGroundKind = texture->m_iMaterial;
            if (m_hPlatform != hit.m_hObject) {
                m_hPlatform = hit.m_hObject;
                Engine.GetObjectPosition(m_hPlatform, &m_vPlatformLastPosition);
            }
            return;
        }
    }
    m_hPlatform = nullptr;
}
