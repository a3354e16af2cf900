// The first-person camera: eye height, lean, head bob, the weapon view with its
// recoil, the screen shake, scope sway, and the free-flight camera.
#include "game/CPlayer.h"

#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CPlayerInternal.h"
#include "input/EInput.h"

#include <algorithm>
#include <cmath>

using namespace player_detail;

namespace {

float MoveTowards(float value, float goal, float step) {
    return value < goal ? std::fmin(goal, value + step) : std::fmax(goal, value - step);
}

}  // namespace

void CPlayer::AdjustCamera() {
    const float dt = m_fFrameTime;
    // The eye moves towards the height of the body in use.
    m_fEyeOffset = MoveTowards(m_fEyeOffset, m_bCrouching ? kEyeCrouching : kEyeStanding, kEyeSpeed * dt);
    Vec3 eye = m_vPosition;
    eye.y += m_fEyeOffset;

    // Lean into a strafe.
    if (m_bStrafeLeft || m_bStrafeRight) {
        if (m_bStrafeLeft) m_fLean += 0.25f * dt;
        if (m_bStrafeRight) m_fLean -= 0.25f * dt;
        m_fLean = std::clamp(m_fLean, -kMaxLean, kMaxLean);
    } else {
        m_fLean = MoveTowards(m_fLean, 0.0f, 0.2f * dt);
    }

    // Head bob: a cycle once started runs to the next half (2 pi) or its end (4 pi).
    const float step = 11.5f * dt;
    const bool big = (m_bRunning && !m_bCrouching) || !m_bOnGround;
    const bool moving = m_bMovingOnGround || !m_bOnGround;
    const bool finishing = m_fBobPhase != 0 && m_fBobPhase <= 2 * kTwoPi &&
                           !(m_fBobPhase > kTwoPi && m_fBobPhase <= kTwoPi + step);
    float swayX = 0, swayY = 0;
    if (moving || finishing) {
        const float vertical = std::sin(m_fBobPhase) * 1.3f;
        const float lateral = std::sin(m_fBobPhase * 0.5f) * 1.3f;
        eye += m_ViewRotation.up * (vertical * (big ? 2.6f : 1.2f));
        eye += m_ViewRotation.right * (lateral * 1.5f);
        swayX = lateral * (big ? 0.3f : 0.1f);
        swayY = vertical * 0.05f;
        m_fBobPhase += step * (big ? 1.2f : 1.0f);
        if (m_fBobPhase > 2 * kTwoPi) m_fBobPhase = 0;
    } else {
        m_fBobPhase = 0;
    }

    // The weapon view: rolled by the lean, pitched by the recoil.
    ERotation weapon;
    Camera.GetRotation(&weapon);
    weapon.RotateAxisAngle(weapon.forward, m_fLean * 1.9f);
    KickAndShake(&eye, &weapon);
    const float zoom = Bronie.m_fAimBlend;

    // The weapon follows the eye and the view, swayed by the bob.
    Bronie.PlaceWeapon(&eye, &weapon, swayX, swayY);

    // Walking sways the view a little.
    const bool zoomed = Bronie.m_pCurrentWeapon && zoom > 0.5f;
    if (m_bMovingOnGround) {
        if (zoomed) {
            Mouse.m_Current.yaw += 0.05f * swayX;
            Mouse.m_Current.pitch -= 0.04f * swayY;
        } else {
            Mouse.m_Current.yaw += swayX * (m_bRunning ? 0.006f : 0.003f);
        }
    }

    // A scope held long starts to drift.
    if (zoomed) {
        m_fAimTime += dt;
        const float d = std::fmax(0.0f, m_fAimTime - 5.0f);
        const float e = std::fmin(1.0f, 0.03f * d);
        Mouse.m_Current.pitch += std::sin(0.9f * d) * e * 0.007f * dt;
    } else {
        m_fAimTime = 0;
    }

    // The camera takes the eye last, with the bob and the shake in it.
    Camera.SetPosition(&eye);
}

// The recoil pitches the weapon's view up, less through a scope; a shake
// moves the eye and turns the view along its axis.
void CPlayer::KickAndShake(Vec3* eye, ERotation* view) const {
    const float zoom = Bronie.m_fAimBlend;
    if (Bronie.m_fRecoil > 0) {
        float a = 0.05f, b = 0.04f;
        if (zoom >= 0.5f) {
            a = m_bCrouching ? 0.01f : 0.02f;
            b = m_bCrouching ? 0.01f : 0.015f;
        }
        view->RotateAxisAngle(view->right, -Bronie.m_fRecoil * (zoom * a + b));
    }
    *eye += m_vShakeAxis * m_fShakeAngle;
    if (m_fShakeAngle != 0) view->RotateAxisAngle(m_vShakeAxis, m_fShakeAngle * 0.01f);
}

void CPlayer::ShakeScreen(const Vec3& source) {
    Vec3 eye;
    Camera.GetPosition(&eye);
    const float distance = Length(source - eye);
    // A shake just started is not replaced by a farther one.
    if (m_fShakeElapsed < 2 * m_fFrameTime && distance > m_fShakeDistance) return;
    if (m_fShakeElapsed > m_fShakeDuration) m_fShakePhase = 0;
    m_fShakeElapsed = 0;
    m_vShakeSource = source;
    m_fShakeDistance = distance;
}

void CPlayer::UpdateShakeScreen() {
    m_fShakeAngle = 0;
    m_fShakeElapsed += 0.5f * m_fFrameTime;   // a shake lasts two seconds
    if (m_fShakeElapsed >= m_fShakeDuration) return;
    m_fShakePhase += (1.0f + RandomFloat(1.0f)) * m_fFrameTime * 16.0f;
    Vec3 eye;
    Camera.GetPosition(&eye);
    m_fShakeDistance = Length(m_vShakeSource - eye);
    if (m_fShakeDistance > kShakeRange) return;
    const float s = std::sin(m_fShakePhase);
    const float sign = s > 0 ? 1.0f : s < 0 ? -1.0f : 0.0f;
    m_fShakeAngle = (RandomFloat(1.0f) * 8.0f + 8.0f) * (m_fShakeDuration - m_fShakeElapsed) / m_fShakeDuration *
                    (kShakeRange - m_fShakeDistance) / kShakeRange * sign * std::sqrt(std::fabs(s));
    if ((m_fShakeAngle < 0) != m_bShakeSign) m_vShakeAxis = RandomAxis();
}

void CPlayer::FreeFlyCamera() {
    Camera.SetPosition(&m_vPosition);
    Camera.SetOrientation(&m_ViewRotation);
    Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
}
