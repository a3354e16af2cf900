// Ladders: a scripted action hands the player a ladder object; the player walks
// to the foot of it, climbs with the move keys (slowly up, quickly down), and
// steps off over the top, at the bottom or with a jump. While on a ladder the
// normal input, movement, physics and camera steps stand aside.
#include "game/CPlayer.h"

#include "base/CallNotes.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "game/CBronie.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "multi/CMulti.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxWeaponBlend = 4.0f;
constexpr float kBlendSpeed = 4.0f;      // per second
constexpr float kViewTurn = 4.0f;        // the view turns by this times the frame time
constexpr float kBobFrequency = 6.0f;    // of the climb phase
constexpr float kBobDepth = 8.0f;        // the eye sinks this far at the bottom of a bob
constexpr float kBobPitch = 0.05f;

// Moves `from` towards `to` by at most `step`, never past it.
Vec3 StepTowards(const Vec3& from, const Vec3& to, float step) {
    const Vec3 way = to - from;
    const float distance = Length(way);
    if (distance <= step) return to;
    return from + way * (step / distance);
}

}  // namespace

void CPlayer::DrabinaStart(HOBJECT ladder) {
    NoteCall("CPlayer::DrabinaStart");
    if (!ladder || m_bOnLadder || ladder->m_nType != OT_MESH || !ladder->pObject || !Multi.IsSinglePlayer()) return;
    const EMesh* mesh = static_cast<const EMesh*>(ladder->pObject);
    if (!mesh->m_pSystemMesh) return;

    // The foot stands in front of the ladder; the ladder reaches half its
    // height above and below it.
    Vec3 position;
    ERotation rotation;
    Engine.GetObjectPosition(ladder, &position);
    Engine.GetObjectRotation(ladder, &rotation);
    m_vLadderBase = position - rotation.forward * kLadderStandOff;
    float sx = 1, sy = 1, sz = 1;
    Engine.GetObjectScale(ladder, &sx, &sy, &sz);
    const float half = std::fabs(mesh->m_vMax.y - mesh->m_vMin.y) * 0.5f * sy;

    // A floor under the foot sets the bottom a body's height above it.
    const SegmentHit hit = IntersectSegment.GroundBelow(m_vLadderBase, 0.0f, half + kLadderFloorLift,
                                                        {.m_pFilter = FilterStaticWorld, .m_hUser = ladder});
    m_fLadderBottom = hit.m_bHit ? hit.m_vPoint.y + kLadderFloorLift : m_vLadderBase.y - half;
    m_fLadderTop = m_vLadderBase.y + half;

    m_bOnLadder = true;
    m_iLadderPhase = -1;
    m_fLadderWeaponBlend = 0;
    m_fLadderHeight = std::clamp(m_vPosition.y, m_fLadderBottom, std::max(m_fLadderBottom, m_fLadderTop));
    Camera.GetRotation(&m_LadderViewRotation);
    m_LadderRotation = rotation;
}

void CPlayer::DrabinaUpdate() {
    m_fLadderWeaponBlend = std::fmin(kMaxWeaponBlend, m_fLadderWeaponBlend + kBlendSpeed * m_fFrameTime);
    // The quick keys work on a ladder too.
    if (HandleQuickKeys()) return;
    switch (m_iLadderPhase) {
    case -1: DrabinaApproach(); break;
    case 1: DrabinaLeave(); break;
    // While climbing the view settles here and once more after this step.
    case 0: DrabinaAdjustCamera(); break;
    default: break;
    }
}

void CPlayer::DrabinaApproach() {
    const Vec3 foot{m_vLadderBase.x, m_fLadderHeight, m_vLadderBase.z};
    m_fFallStartHeight = m_fLadderHeight;
    if (Length(foot - m_vPosition) < kLadderSnap) {
        m_vPosition = foot;
        m_iLadderPhase = 0;
    } else {
        m_vPosition = StepTowards(m_vPosition, foot, kLadderWalk * m_fFrameTime);
    }
    Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
    m_fFallStartHeight = m_vPosition.y;
}

void CPlayer::DrabinaHandleInput() {
    const float dt = m_fFrameTime;
    const bool up = CmdMgr.IsActionDown(kActionForward, 0);
    const bool down = CmdMgr.IsActionDown(kActionBackward, 0);
    // The body stays where it was until the player leaves: only the
    // position member climbs.
    if (up) {
        m_vPosition.y += kClimbUp * dt;
        if (m_vPosition.y > m_fLadderTop) {
            m_vPosition.y = m_fLadderTop + 1;
            DrabinaExit();
        }
    }
    if (down && m_iLadderPhase == 0) {
        m_vPosition.y -= kSlideDown * dt;
        if (m_vPosition.y < m_fLadderBottom) {
            m_vPosition.y = m_fLadderBottom + 1;
            DrabinaExit();
        }
    }
    if (CmdMgr.IsActionDown(kActionJump, 0) && m_iLadderPhase == 0) DrabinaExit();

    if (up || down) {
        m_fClimbPhase += dt;
        if (m_fClimbPhase > kTwoPi) m_fClimbPhase -= kTwoPi;
    } else {
        m_fClimbPhase = std::fmax(0.0f, m_fClimbPhase - dt);
    }
}

void CPlayer::DrabinaExit() {
    const Vec3& forward = m_LadderRotation.forward;
    if (m_vPosition.y > m_fLadderTop) {
        // Over the top edge onto what the ladder leans on.
        m_vLadderExit = m_vLadderBase + forward * kLadderTopReach;
        m_vLadderExit.y = m_fLadderTop + kLadderTopReach * forward.y + kLadderTopLift;
    } else {
        m_vLadderExit = m_vPosition - forward * kLadderStandOff;
    }
    m_iLadderPhase = 1;
}

void CPlayer::DrabinaLeave() {
    if (Length(m_vLadderExit - m_vPosition) < kLadderSnap) {
        m_vPosition = m_vLadderExit;
        Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
        m_vVelocity = m_LadderRotation.forward * -kLadderPushOff;
        m_bForceCollisionRefresh = true;
        m_bOnLadder = false;
        return;
    }
    m_vPosition = StepTowards(m_vPosition, m_vLadderExit, kLadderWalk * m_fFrameTime);
    Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
    m_fFallStartHeight = m_vPosition.y;
}

void CPlayer::DrabinaAdjustCamera() {
    const float dt = m_fFrameTime;
    // The view turns to face the ladder, and on leaving back to where the
    // mouse looks.
    ERotation goal = m_LadderRotation;
    if (m_iLadderPhase == 1)
        goal = ERotation(float(Mouse.m_Current.yaw), std::clamp(float(Mouse.m_Current.pitch), -kPitchLimit, kPitchLimit),
                         0.0f);
    m_LadderViewRotation.SlerpTo(&goal, kViewTurn * dt);

    m_fEyeOffset = std::fmin(kEyeStanding, m_fEyeOffset + kEyeSpeed * dt);
    Vec3 eye = m_vPosition;
    eye.y += m_fEyeOffset;
    ERotation weaponView = m_LadderViewRotation;
    KickAndShake(&eye, &weaponView);

    // Each rung lowers the head a little and nods it.
    const float bob = std::sin(kBobFrequency * m_fClimbPhase);
    eye.y -= kBobDepth * bob;
    Bronie.PlaceWeapon(&eye, &weaponView, 0.0f, 0.0f);
    Camera.SetPosition(&eye);
    ERotation view = m_LadderViewRotation;
    view.RotateAxisAngle(view.right, kBobPitch * bob);
    Camera.SetOrientation(&view);
}
