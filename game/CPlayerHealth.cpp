// The player's health: regeneration, damage from bullets, explosions and falls,
// death, the death camera and what fire does after death.
#include "game/CPlayer.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayerInternal.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "render/CFX.h"
#include "ui/Panel.h"

#include <cmath>
#include <cstdio>

using namespace player_detail;

namespace {

// The damage the player takes is scaled by the difficulty.
float DifficultyFactor() {
    switch (GameSettings.Difficulty) {
    case 0: return 0.45f;
    case 1: return 0.8f;
    case 2: return 1.8f;
    default: return 1.0f;
    }
}

// Hero modes 0 and 1 scale the damage of other players by the difficulty too.
float MultiDifficultyFactor() {
    // In any other mode the factor is 1, so only TakeDamage's own difficulty scaling is left.
    if (Multi.GameMode() != 0 && Multi.GameMode() != 1) return 1.0f;
    return GameSettings.Difficulty == 1 ? 1.2f : GameSettings.Difficulty == 2 ? 1.5f : 1.0f;
}

void PlayBodyHitSound(const Vec3& at) {
    char name[64];
    std::snprintf(name, sizeof name, "sounds\\hero\\wcialo%i.wav", 1 + plat::Random() % 3);
    SoundMgr.PlaySound3D(name, &at, 1024.0f);
}

}  // namespace

// Health follows a cap. A heal raises only the cap, and health then climbs to it at kRegeneration
// per second; damage lowers both by the same amount, so a hit does not grow back by itself. From
// 100/100 a hit of 30 gives 70/70; a heal of 20 then makes the cap 90, reached after 2.5 seconds.
// A change of 0 just runs the recovery for this frame.
void CPlayer::HandleHealth(float change, bool headShot) {
    // The variable PlayerStatus hides the type of the same name, so the type needs the struct
    // keyword.
    struct PlayerStatus& s = PlayerStatus;
    if (s.m_bDead || MainGame.WorldFrame() < kFrameHealth || Engine.CameraForced() || Panel.IsLetterbox()) return;
    // Spawn protection keeps damage off, not healing.
    if (!Multi.IsSinglePlayer() && change < 0 && m_fTimeSinceSpawn < kSpawnProtection) change = 0;

    const float before = s.m_fHealth;
    if (change > 0) {
        s.m_fHealthCap = std::fmin(s.m_fHealthCap + change, s.m_fMaxHealth);
    } else if (change < 0) {
        s.m_fHealth += change;
        s.m_fHealthCap += change;
    }
    s.m_fHealthCap = std::fmin(s.m_fHealthCap, s.m_fMaxHealth);
    if (s.m_fHealth < s.m_fHealthCap) s.m_fHealth = std::fmin(s.m_fHealth + kRegeneration * m_fFrameTime, s.m_fHealthCap);

    // Must come before the death test below: it holds health at 1, the lowest value that counts as
    // alive.
    if (GameSettings.God && s.m_fHealth < 1.0f) s.m_fHealth = 1.0f;
    if (s.m_fHealth < 0) s.m_fHealth = 0;
    if (s.m_fHealth > s.m_fMaxHealth) s.m_fHealth = s.m_fHealthCap = s.m_fMaxHealth;

    // One heartbeat per call, however many marks were passed.
    const bool crossedHigh = before >= kHeartbeatHigh && s.m_fHealth < kHeartbeatHigh;
    const bool crossedLow = before >= kHeartbeatLow && s.m_fHealth < kHeartbeatLow;
    if (crossedHigh || crossedLow) SoundMgr.PlaySound2D("sounds\\hero\\serducho.wav", 1.0f, 0.0f);

    // This recovery ignores the cap and may lift health over it; the last line of the method then
    // pulls the cap up to match.
    if (s.m_fHealth < kSlowRecoveryLimit && m_bOnGround && !m_bMovingOnGround)
        s.m_fHealth = std::fmin(s.m_fHealth + kSlowRecovery * m_fFrameTime, kSlowRecoveryLimit);

    if (s.m_fHealth < 1.0f && !GameSettings.God) Die(headShot);
    if (s.m_fHealthCap < s.m_fHealth) s.m_fHealthCap = s.m_fHealth;
}

void CPlayer::TakeDamage(const Vec3& source, float damage, bool headShot) {
    NoteCall("CPlayer::TakeDamage");
    // HandleHealth makes these tests too, but the screen blood below must also be held back.
    if (PlayerStatus.m_bDead || Panel.IsLetterbox() || Engine.CameraForced()) return;
    if (!Multi.IsSinglePlayer() && !Multi.IsOwnPlayerAlive()) return;
    // A hit of 10 at difficulty 2 becomes 18, and 5.4 on a level marked easy.
    damage *= DifficultyFactor();
    const strai* level = GameAI.GetCurrentLevel();
    if (level && level->easy) damage *= 0.3f;
    HandleHealth(-damage, headShot);
    Panel.AddScreenBlood(&source);
}

bool CPlayer::BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter) {
    // False means the bullet was not the player's to take: a shot of its own, or one that met
    // something other than the body in use.
    if (!shooter || shooter == m_hBody || !hit || !m_hBody || hit->m_hObject != m_hBody || !weapon) return false;
    // A friend's stray bullet (the partner's: on the player's side) is taken
    // without a word.
    if (Multi.IsSinglePlayer() && shooter->m_bSide) return true;
    PlayBodyHitSound(hit->m_vPoint);
    float damage;
    if (Multi.IsSinglePlayer()) {
        damage = weapon->Enemy_Hit * 1.5f;
    } else {
        // With Hit 40 in mode 1 at difficulty 1: 40 * 0.75 * 1.2 = 36, which TakeDamage scales by
        // 0.8 to 28.8.
        damage = weapon->Hit;
        if (Multi.GameMode() == 1) damage *= 0.75f;
        else if (Multi.GameMode() == 2 || Multi.GameMode() == 3) damage *= 0.5f;
        damage *= MultiDifficultyFactor();
    }
    TakeDamage(shooter->m_vPosition, damage, false);
    m_fTimeSinceHit = 0;
    return true;
}

bool CPlayer::NetworkBulletHit(const Vec3& hitPosition, uint8_t damage, const Vec3& source, bool headShot) {
    PlayBodyHitSound(hitPosition);
    TakeDamage(source, float(damage) * MultiDifficultyFactor(), headShot);
    m_fTimeSinceHit = 0;
    return true;
}

void CPlayer::OnExplosion(const Vec3& centre, float power) {
    const float radius = power * 640.0f;
    if (!(radius > 0)) return;
    const float d = Length(centre - m_vPosition);
    // A blast counts as near out to four radii but hurts only within one. Power 0.5 gives a radius
    // of 320, so the timer restarts up to 1280 away.
    if (d > 4.0f * radius) return;
    m_fTimeSinceExplosion = 0;
    if (d > radius) return;
    Vec3 a = centre + Vec3{0, 16, 0};
    Vec3 b = m_vPosition + Vec3{0, 64, 0};
    if (FX.FindSegmentHit(&a, &b, m_hBody, false, nullptr, false, false) || Panel.IsLetterbox() || Engine.CameraForced()) return;
    // Damage falls linearly from 20 at the centre to 0 at the radius. It goes straight to
    // HandleHealth, so TakeDamage's difficulty and easy-level factors do not apply on top of the
    // ones here.
    float damage = (1.0f - d / radius) * 20.0f;
    if (GameSettings.Difficulty == 1) damage *= 2.0f;
    else if (GameSettings.Difficulty == 2) damage *= 4.0f;
    if (!Multi.IsSinglePlayer()) damage *= 4.0f;
    HandleHealth(-damage, false);
}

void CPlayer::Die(bool headShot) {
    if (Multi.IsSinglePlayer()) {
        if (m_hPlatform && Engine.GetBezierMovingState(m_hPlatform) != 0) Engine.SlowDownBezierMoving(m_hPlatform, 0);
        for (int i = 0; i < kMaxObjects; ++i) {
            HOBJECT h = Engine.GetObject(i);
            if (h && h->m_bUsed && Engine.GetBezierMovingState(h) != 0) Engine.StartBezierMoving(h);
        }
    }
    Bronie.ReleaseCurrentWeapon();
    // The pose is stored before UpdateDeath first moves the camera, since each later frame is
    // worked out from it.
    Camera.GetRotation(&m_DeathCameraRotation);
    Camera.GetPosition(&m_vDeathCameraPosition);
    PlayerStatus.m_bDead = true;
    if (!Multi.IsSinglePlayer()) {
        Multi.SendPlayerKilled(headShot);
        return;
    }
    m_fDeathTime = 0;
    PostacMgr.SetFazaOnPlayerDeath();
    UpdateDeath();
}

// The view sinks to the ground and rolls over.
void CPlayer::UpdateDeath() {
    m_fDeathTime += m_fFrameTime;
    Vec3 eye = m_vDeathCameraPosition;
    // The drop is worked out from the total time, not added up per frame: 16 units after half a
    // second, 64 after one, stopping 24 above the last probed ground point.
    const float sink = 8.0f * m_fDeathTime;
    eye.y = std::fmax(eye.y - sink * sink, m_vGroundPoint.y + 24.0f);
    // The turn stops growing after about 1.57 seconds, at a roll of some 82 degrees and a pitch of
    // some 50.
    const float a = std::fmin(0.7f * m_fDeathTime, 1.0995574f);
    ERotation view = m_DeathCameraRotation;
    view.RotateAxisAngle(view.forward, -1.3f * a);
    view.RotateAxisAngle(view.right, 0.8f * a);
    Camera.SetPosition(&eye);
    Camera.SetOrientation(&view);
}

void CPlayer::DeadUpdate() {
    // This reads the key's state, not a press, so fire still held when the two seconds are over
    // loads at once.
    if (m_fDeathTime > kFireAfterDeath && CmdMgr.IsActionDown(kActionFire, 0)) {
        SaveMgr.AutoLoad();
        return;
    }
    if (Latch(kActionQuickLoad, &m_bQuickLoadKey)) {
        SaveMgr.QuickLoad();
        return;
    }
    // A quick save asked for now is refused, and says so.
    if (Latch(kActionQuickSave, &m_bQuickSaveKey)) SaveMgr.QuickSave();
    TraceTechs("Przed UpdateDeath");
    if (PlayerStatus.m_bDead) UpdateDeath();
    else m_fDeathTime += m_fFrameTime;
}

