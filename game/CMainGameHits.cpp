// Hit and explosion routing: every shot, melee blow and explosion of the game
// ends here, and the first handler that takes it stops the search. A bullet no
// one takes hits the world: a loose body is pushed, the engine deals its damage,
// the surface shows the weapon's impact for its material, keeps a bullet hole
// and rings with a ricochet.
#include "game/CMainGame.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "physics/ERigidBodySimulation.h"
#include "render/CFX.h"
#include "render/ERenderer.h"

#include <cstdio>

namespace {

constexpr float kBulletPush = 1000.0f;        // length of the impulse a shot gives a loose body
constexpr float kEffectLift = 8.0f;           // impacts start this far off the surface
constexpr float kRicochetRange = 1024.0f;     // nearer hits ring out, and this far they are heard
constexpr int kRicochetSounds = 4;            // "ryko0" .. "ryko3"

// The impact of a bullet (or, for a melee blow, of a blade) on the hit surface:
// one of the weapon's concrete effects, replaced by one of the effects it lists
// for the surface's material when it lists any.
const strFXDesc* ImpactEffect(const ItemDescription& weapon, const IntersectResult& hit, bool melee) {
    const EffectList& concrete = melee ? weapon.Cut_FX[kSurfaceConcrete] : weapon.Hit_FX[kSurfaceConcrete];
    const strFXDesc* chosen = concrete.Pick();
    if (const strtexture* texture = Renderer.GetTextureByID(hit.m_iTexture)) {
        const EffectList& list = weapon.SurfaceList(texture->m_iMaterial, melee);
        if (!list.Empty()) chosen = list.Pick();
    }
    return chosen;
}

// A mesh lying loose in the simulation whose body is set to react to bullets.
bool PushedByBullets(HOBJECT h) {
    if (h->m_nType != OT_MESH || !h->pPhysicsBody || !h->pObject) return false;
    return static_cast<const EMesh*>(h->pObject)->m_RigidBodyParams.reactAfterBulletHit != 0;
}

float DistanceToCamera(const Vec3& point) {
    Vec3 eye{};
    Camera.GetPosition(&eye);
    return Length(point - eye);
}

float CameraFarZ() {
    float farZ = 0.0f;
    Camera.GetFarZ(&farZ);
    return farZ;
}

// What the world does with a bullet no one else took.
void WorldBulletHit(const ItemDescription& weapon, const IntersectResult& hit, HOBJECT shooter) {
    HOBJECT h = hit.m_hObject;
    // The shot's direction runs from the shooter; a shot without one (a stray
    // streak) is taken from where its segment began.
    Vec3 from = hit.m_vSegmentStart;
    if (shooter) Engine.GetObjectPosition(shooter, &from);
    Vec3 along = hit.m_vPoint - from;
    float length = Length(along);
    if (length == 0.0f) length = 1.0f;
    const Vec3 push = along * (kBulletPush / length);
    if (Multi.IsSinglePlayer() && PushedByBullets(h)) RigidBodySimulation.ApplyImpulseFloat(h, &hit.m_vPoint, &push);

    // The engine's damage goes by the object's death parameters; it may
    // delete the object, so nothing below reads it again but the hole's
    // test, which asks whether its slot is still in use.
    IntersectResult source;
    source.m_vPoint = from;
    Engine.HandleBulletHit(h, &hit, &source, weapon.Hit, 0);

    const Vec3 at = hit.m_vPoint + hit.m_vNormal * kEffectLift;
    if (!Multi.IsSinglePlayer()) Multi.AddShotHit(at, hit.m_vNormal, hit.m_iTexture);

    const float distance = DistanceToCamera(hit.m_vPoint);
    if (distance < CameraFarZ()) {
        FX.AddFXAt(ImpactEffect(weapon, hit, false), &at, nullptr);
        Bronie.HoleSurfaceHit(&weapon, &hit);
    }
    if (distance < kRicochetRange) {
        char sound[64];
        std::snprintf(sound, sizeof sound, "sounds\\weapons\\ryko%i.wav", RandomInt() % kRicochetSounds);
        SoundMgr.PlaySound3D(sound, &at, kRicochetRange);
    }
}

}  // namespace

bool CMainGame::BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int hitCode) {
    NoteCall("CMainGame::BulletHit");
    if (!weapon || !hit || !hit->m_hObject) return false;
    TraceTechs("MainGame.BulletHit");
    if (CutScene.IsPlaying() && CutScene.BulletHit(weapon, hit, shooter, hitCode)) {
        TraceTechs("exiting MainGame.BulletHit bo CutScene.BulletHit");
        return true;
    }
    if (PostacMgr.BulletHit(weapon, hit, shooter, hitCode)) {
        TraceTechs("exiting MainGame.BulletHit bo PostacMgr.BulletHit");
        return true;
    }
    if (PlayerInternal::BulletHit(weapon, hit, shooter)) {
        TraceTechs("exiting MainGame.BulletHit bo Player.BulletHit");
        return true;
    }
    if (Multi.BulletHit(weapon, hit, shooter, hitCode)) {
        TraceTechs("exiting MainGame.BulletHit bo Multi.BulletHit");
        return true;
    }
    WorldBulletHit(*weapon, *hit, shooter);
    TraceTechs("exiting MainGame.BulletHit");
    return false;
}

void CMainGame::MeleeHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT attacker) {
    NoteCall("CMainGame::MeleeHit");
    if (!weapon || !hit) return;
    TraceTechs("MainGame.MeleeHit");
    if (PostacMgr.MeleeHit(weapon, hit, attacker)) {
        TraceTechs("exiting MainGame.MeleeHit bo PostacMgr.MeleeHit");
        return;
    }
    // A blade on the world only shows on the surface: no sound, no push, no damage.
    const Vec3 at = hit->m_vPoint + hit->m_vNormal * kEffectLift;
    if (DistanceToCamera(hit->m_vPoint) < CameraFarZ()) FX.AddFXAt(ImpactEffect(*weapon, *hit, true), &at, nullptr);
    TraceTechs("exiting MainGame.MeleeHit");
}

void CMainGame::OnExplosion(const Vec3* centre, float power) {
    if (!centre) return;
    TraceTechs("MainGame.OnExplosion");
    PlayerInternal::OnExplosion(*centre, power);
    PostacMgr.HandleExplosion(centre, power);
    Player.ShakeScreen(*centre);
    TraceTechs("exiting MainGame.OnExplosion");
}
