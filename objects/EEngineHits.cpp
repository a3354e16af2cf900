// Bullet hits and explosions on engine objects: the hit points their death
// parameters give them, the deaths that follow, and the push an explosion gives
// the loose rigid bodies nearby.
#include "engine/EEngine.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EMesh.h"
#include "game/CMainGame.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Text.h"
#include "render/CFX.h"

#include <cstdio>

namespace {

using plat::Named;

constexpr float kExplosionReach = 640.0f;    // objects this far or farther are untouched
constexpr float kExplosionPushReach = 256.0f;
constexpr float kExplosionPush = 2000.0f;    // impulse per unit of power
constexpr float kExplosionDamage = 600.0f;   // hit points per unit of power at the centre
constexpr float kKillDelay = 0.1f;           // the nearest victims die this long after the blast

// An object whose hit points fell below the threshold of its death parameters
// takes the object they name with it.
void KillOtherBelowThreshold(HOBJECT h) {
    const DeathParams& d = *h->pDeathParams;
    if (!Named(d.killOtherIfHpLessThanObject) || !(h->m_fHP < d.killOtherIfHpLessThanHp)) return;
    if (GameSettings.Debug > 0) {
        char line[256];
        std::snprintf(line, sizeof line, "%s zabija %s bo HP ponizej progu %f", h->m_szName,
                      d.killOtherIfHpLessThanObject, d.killOtherIfHpLessThanHp);
        Console.Print(line);
    }
    EngineObject.HandleDeath(Engine.FindObject(d.killOtherIfHpLessThanObject), nullptr, nullptr);
}

// Kind 0 is an ordinary bullet; the other kind has a switch of its own.
bool HurtByBulletKind(const DeathParams& d, int kind) { return kind == 0 ? d.bulletHurts : d.secondKindHurts; }

bool TakesBulletHit(HOBJECT h, int kind) {
    if (!h || !h->pDeathParams) return false;
    const DeathParams& d = *h->pDeathParams;
    if (!d.enabled || !HurtByBulletKind(d, kind) || h->m_bKilled) return false;
    return !Named(d.handleDeathIf) || GameAI.IsVariableSet(d.handleDeathIf);
}

// What every accepted hit does besides the damage: the hit effect, the
// script variables and the hit animation the death parameters name.
void ShowHit(HOBJECT h) {
    if (!h->pDeathParams) return;   // a chained death took the object with it
    const DeathParams& d = *h->pDeathParams;
    Engine.SetObjectFX(h, d.fxOnHit);
    if (Named(d.setWhenHit)) GameAI.SetVariable(d.setWhenHit);
    if (Named(d.unsetWhenHit)) GameAI.UnsetVariable(d.unsetWhenHit);
    if (d.hitAnimationOn && Named(d.hitAnimName)) Engine.SetAnimation(h, d.hitAnimName, false, 0.0f);
}

bool HasExplosionPhysics(HOBJECT h) {
    if (h->m_nType != OT_MESH || !h->pPhysicsBody || !h->pObject) return false;
    return static_cast<const EMesh*>(h->pObject)->m_RigidBodyParams.reactAfterExplosion != 0;
}

void PushByExplosion(HOBJECT h, const Vec3& centre, const Vec3& position, float power) {
    char line[128];
    std::snprintf(line, sizeof line, "Przed impulsem z eksplozji %s", h->m_szName);
    TraceTechs(line);
    const Vec3 away = position - centre;
    float length = Length(away);
    if (length == 0.0f) length = 1.0f;
    const Vec3 impulse = away * (power * kExplosionPush / length);
    RigidBodySimulation.ApplyImpulseFloat(h, &position, &impulse);
    TraceTechs("Po impulsie");
}

// Damage to an object in the open; a fatal one kills it a little later, the
// farther the later, through the object step's kill countdown.
void DamageByExplosion(HOBJECT h, const Vec3& centre, const Vec3& position, float distance, float power) {
    const DeathParams* d = h->pDeathParams;
    if (!d || !d->enabled || !d->explosionHurts) return;
    Vec3 from = centre, to = position;
    if (FX.FindSegmentHit(&from, &to, h, false, nullptr, false, false)) return;
    const float r = distance / kExplosionReach;
    h->m_fHP -= power * kExplosionDamage * (1.0f - r);
    KillOtherBelowThreshold(h);
    if (h->m_bUsed && h->m_fHP <= 0.0f) {
        h->m_bRemoteKill = 1;
        h->m_fKillCountdown = r + kKillDelay;
    }
}

}  // namespace

bool EEngine::HandleBulletHit(HOBJECT h, const IntersectResult* hit, const IntersectResult* hit2, float damage,
                              int kind) {
    if (!TakesBulletHit(h, kind)) return false;
    TraceTechs("Engine.HandleBulletHit");
    h->m_fHP -= damage;
    KillOtherBelowThreshold(h);
    ShowHit(h);
    if (h->m_fHP > 0.0f) {
        TraceTechs("exiting Engine.HandleBulletHit (object alive)");
        return false;
    }
    if (!Multi.IsSinglePlayer()) Multi.SendObjectDeath(h);
    EngineObject.HandleDeath(h, hit, hit2);
    TraceTechs("exiting Engine.HandleBulletHit");
    return true;
}

void EEngine::HandleExplosion(const Vec3* centre, float power) {
    TraceTechs("Engine::HandleExplosion");
    if (!centre) return;
    const Vec3 at = *centre;
    const bool singlePlayer = Multi.IsSinglePlayer();
    for (int i = 0; i < g_nLightSlotsEnd; ++i) {
        HOBJECT h = &m_Objects[i];
        if (!h->m_bUsed) continue;
        Vec3 position;
        GetObjectPosition(h, &position);
        const float distance = Length(position - at);
        if (!(distance < kExplosionReach)) continue;
        if (singlePlayer && distance < kExplosionPushReach && HasExplosionPhysics(h))
            PushByExplosion(h, at, position, power);
        DamageByExplosion(h, at, position, distance, power);
    }
    MainGame.OnExplosion(&at, power);
    TraceTechs("exiting EEngine::HandleExplosion");
}
