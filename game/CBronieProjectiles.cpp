// Rockets, grenade projectiles and the hand grenade.
//
// Rockets and grenade projectiles are live effects the effect manager flies;
// the launcher only starts them. A hand grenade is a small rigid body with
// death parameters: its kill countdown runs out and the engine's death of the
// object is the explosion.
#include "game/CBronie.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Clock.h"
#include "render/CFX.h"
#include "render/ERenderer.h"

namespace {

constexpr float kProjectileClearance = 128.0f;   // a nearer hit starts no projectile
constexpr float kNearImpactAt = 0.8f;             // of the way to that hit
constexpr float kRocketProbe = 10240.0f;
constexpr float kGrenadeProjectileSpeed = 1400.0f;
constexpr const char* kRocketEffect = "rakieta";
constexpr const char* kGrenadeProjectileEffect = "granat_pocisk";

// The hand grenade's sequence.
constexpr float kHandSpeed = 8.0f;        // weapon lowered and hand hidden, per second
constexpr float kThrowBase = 4000.0f;     // the impulse of a grenade thrown at once
constexpr float kThrowCooked = 18000.0f;  // added by a full second of cooking
constexpr float kThrowLift = 0.1f;        // the throw aims a little above the view
constexpr float kThrowRight = 18.0f;      // where the grenade leaves the hand
constexpr float kThrowForward = 20.0f;
constexpr float kFuse = 2.5f;             // seconds to the explosion
constexpr uint32_t kGrenadeFlags = 0x2191;
constexpr uint32_t kGrenadeFlags2 = 0x20008020;
constexpr int32_t kGrenadeBodyKind = 4;
constexpr float kGrenadeMass = 15.0f;
constexpr float kGrenadeFriction = 0.75f;
constexpr float kGrenadeHitPoints = 5.0f;
constexpr const char* kHandHold = "trzyma";
constexpr const char* kHandPin = "odbezpiecza";
constexpr const char* kHandThrow = "rzuca";

// An effect the effect manager did not start: no record, or its empty one.
bool Refused(const strFX* fx) { return !fx || fx == &FX.m_FX[0]; }

}  // namespace

void CBronie::FireProjectile() {
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon || !weapon->desc || m_bHidden) return;
    const ItemDescription& desc = *weapon->desc;
    StartShotEffects();
    // A launcher kicks even through a scope.
    KickView(true);

    Vec3 muzzle = Camera.m_vPosition;
    Engine.GetSocketPosition(weapon->model, desc.Shoot_Socket, &muzzle, nullptr);
    Renderer.AddStrobo(&muzzle);
    Vec3 aim = Camera.m_vPosition + Camera.m_vForward * kShotLength;

    const SegmentHit hit = IntersectSegment.FirstHit(muzzle, aim, {.m_pFilter = FilterExcludePlayer});
    if (hit.m_bHit) {
        if (Length(hit.m_vPoint - muzzle) < kProjectileClearance) {
            // Too close for the projectile to fly: it goes off in front of the muzzle.
            const Vec3 at = muzzle + (hit.m_vPoint - muzzle) * kNearImpactAt;
            const strFXDesc* impact = FX.ProjectileImpact(&desc, hit.m_iTexture);
            if (impact) FX.AddFXAt(impact, &at, nullptr);
            if (!Multi.IsSinglePlayer()) Multi.SendEffect(uint8_t(Multi.OwnSlot()), -1, impact ? impact->name : "", at);
            return;
        }
        aim = hit.m_vPoint;
    }

    const Vec3 direction = Normalize(aim - muzzle);
    ERotation orientation;
    orientation.SetDirection(direction);
    const Vec3 start = muzzle + direction * kProjectileClearance;
    if (desc.Grenade_Launcher) {
        LaunchGrenadeProjectile(weapon, &start, &orientation, Player.Body());
    } else {
        LaunchRocket(weapon, &start, &orientation, Player.Body());
    }
}

void CBronie::LaunchRocket(const ItemInstance* weapon, const Vec3* start, const ERotation* orientation,
                           HOBJECT owner) {
    if (!weapon || !weapon->desc || !start || !orientation) return;

    // A scripted object that reacts to rockets takes the shot instead.
    const Vec3 end = *start + orientation->forward * kRocketProbe;
    const SegmentHit hit = IntersectSegment.FirstHit(
        *start, end,
        {.m_pFilter = FilterNoActorsNoItems, .m_hUser = owner, .m_bCoarseFar = 1, .m_fCoarseDistance = 1.0f});
    if (hit.m_bHit && hit.m_hObject) {
        const ActionParams* action = hit.m_hObject->pActionParams;
        if (action && action->enabled && action->actionIfAimedAndShotWithRocket) {
            EngineObject.TriggerAction(hit.m_hObject, true);
            return;
        }
    }

    strFX* fx = FX.AddFXByName(kRocketEffect, start, orientation);
    if (Refused(fx)) return;
    const uint32_t launchId = plat::Milliseconds();
    fx->rocket = true;
    fx->owner = owner;
    fx->position = *start;
    fx->orientation = *orientation;
    fx->effectId = int32_t(launchId);
    fx->ownerByte = uint8_t(Multi.OwnSlot());
    Engine.SetObjectRotation(fx->meshObject, orientation);
    fx->weapon = weapon->desc;

    if (!Multi.IsSinglePlayer()) {
        Multi.SetShotOrigin(*start, *orientation, uint8_t(weapon->desc->Unique_Id), uint8_t(Multi.OwnSlot()), 0);
        Multi.SendRocket(launchId, *start, orientation->forward);
    }
}

void CBronie::LaunchGrenadeProjectile(const ItemInstance* weapon, const Vec3* start, const ERotation* orientation,
                                      HOBJECT owner) {
    if (!weapon || !weapon->desc || !start || !orientation) return;
    strFX* fx = FX.AddFXByName(kGrenadeProjectileEffect, start, orientation);
    if (Refused(fx)) {
        // The cartridge is spent all the same.
        Console.Print("granat_pocisk nie dodany!");
        return;
    }
    fx->grenade = true;
    fx->owner = owner;
    fx->position = *start;
    fx->orientation = *orientation;
    Engine.SetObjectRotation(fx->meshObject, orientation);
    fx->velocity = orientation->forward * kGrenadeProjectileSpeed;
    fx->weapon = weapon->desc;
}

void CBronie::HoldGrenade() {
    NoteCall("CBronie::HoldGrenade");
    m_bAiming = false;
    // Busy hands: reloading, switching, shooting, striking or drawing.
    if (m_iAction >= kActionReload && m_iAction <= kActionDraw) return;
    m_bGrenadeKeyHeld = true;
    if (m_iAction != kActionNone || PlayerStatus.m_iGrenades < 1) return;
    m_fHandHidden = 1.0f;
    m_fWeaponLowered = 0.0f;
    m_iAction = kActionGrenadeRaise;
    Engine.SetAnimation(m_hGrenadeHand, kHandHold, true, 0.0f);
}

void CBronie::UpdateGrenade() {
    const float dt = Engine.GetFrameTime();
    switch (m_iAction) {
    case kActionGrenadeRaise:
        // The weapon in hand goes down first, then the hand comes up.
        m_fGrenadeCooking = 0.0f;
        if (m_pCurrentWeapon) {
            m_fWeaponLowered += kHandSpeed * dt;
            if (m_fWeaponLowered < 1.0f) return;
        }
        m_fWeaponLowered = 1.0f;
        m_fHandHidden = 1.0f;
        m_bHandShown = true;
        m_iAction = kActionGrenadeHold;
        return;

    case kActionGrenadeHold:
        if (m_fHandHidden > 0.0f) {
            m_fHandHidden -= kHandSpeed * dt;
            if (m_fHandHidden > 0.0f) return;
            // The hand is up: the pin comes out.
            Engine.SetAnimation(m_hGrenadeHand, kHandPin, false, 0.0f);
            m_fHandHidden = 0.0f;
            m_fGrenadeCooking = 0.0f;
            return;
        }
        if (!Engine.IsAnimationFinished(m_hGrenadeHand)) return;
        // Held on, the grenade cooks for up to a second and flies farther.
        if (m_bGrenadeKeyHeld) {
            m_fGrenadeCooking += dt;
            if (m_fGrenadeCooking < 1.0f) return;
            m_fGrenadeCooking = 1.0f;
        }
        ThrowGrenade();
        PlayerStatus.m_iGrenades -= 1;
        m_iAction = kActionGrenadeThrow;
        Engine.SetAnimation(m_hGrenadeHand, kHandThrow, false, 0.0f);
        return;

    case kActionGrenadeThrow:
        if (Engine.IsAnimationFinished(m_hGrenadeHand)) m_iAction = kActionGrenadeLower;
        return;

    default:
        break;
    }

    // The hand goes down, then the weapon comes back up.
    if (m_fHandHidden < 1.0f) {
        m_fHandHidden += kHandSpeed * dt;
        if (m_fHandHidden < 1.0f) return;
        m_fHandHidden = 1.0f;
    }
    m_bHandShown = false;
    if (!m_pCurrentWeapon) {
        m_iAction = kActionNone;
        m_fWeaponLowered = 0.0f;
        return;
    }
    m_fWeaponLowered -= kHandSpeed * dt;
    if (m_fWeaponLowered < 0.0f) {
        m_fWeaponLowered = 0.0f;
        m_iAction = kActionNone;
    }
}

HOBJECT CBronie::MakeGrenade(const Vec3& position, const Vec3& impulse) {
    HOBJECT grenade = Engine.AddObjectFromFile(OT_MESH, kGrenadeMesh, kGrenadeFlags, kGrenadeFlags2, nullptr, nullptr);
    if (!grenade) return nullptr;
    Engine.SetObjectKind(grenade, KIND_GRENADE, 0xFFFFFFFFu);
    Engine.SetObjectPosition(grenade, &position);

    // A sphere-built body, so the physics treats it as a grenade.
    RigidBodyPhysicsParams body;
    body.bodyKind = kGrenadeBodyKind;
    body.generalValue = kGrenadeMass;
    body.reactAfterBulletHit = 1;
    body.frictionCoef = kGrenadeFriction;
    body.bAsSphere = 1;
    CopyText(body.szConstructionPrefab, sizeof body.szConstructionPrefab, kGrenadePhysics);
    Engine.SetRigidBodyParams(grenade, &body);
    Engine.SetPhysicsBody(grenade, RigidBodySimulation.AddObject(grenade));
    const Vec3 at = position + Vec3{1.0f, 1.0f, 1.0f};
    RigidBodySimulation.ApplyImpulseFloat(grenade, &at, &impulse);

    // Its death after the fuse is the explosion; bullets and blasts do not set it off.
    DeathParams death;
    death.enabled = 1;
    death.deleteAtDeath = 1;
    death.bulletHurts = death.explosionHurts = death.secondKindHurts = 0;
    death.hitPoints = kGrenadeHitPoints;
    CopyText(death.fxOnDeath, sizeof death.fxOnDeath, kGrenadeExplosion);
    Engine.SetDeathParams(grenade, &death);
    Engine.SetWorldObject(grenade, true);
    EngineObject.InvalidateLastCameraPosition();
    Engine.SetKillCountdown(grenade, kFuse);
    return grenade;
}

void CBronie::ThrowGrenade() {
    const Vec3 direction = Normalize(Camera.m_vForward + Vec3{0.0f, kThrowLift, 0.0f});
    const Vec3 impulse = direction * (m_fGrenadeCooking * kThrowCooked + kThrowBase);

    const Vec3 position = Camera.m_vPosition + Camera.m_vRight * kThrowRight + Camera.m_vForward * kThrowForward;
    HOBJECT grenade = MakeGrenade(position, impulse);
    if (!grenade) {
        // Nothing left the hand; the throw still counts the grenade spent.
        Console.Print("Nie dodalem granatu!");
        return;
    }

    if (!Multi.IsSinglePlayer()) {
        const uint32_t launchId = plat::Milliseconds();
        Multi.SendGrenade(launchId, position, impulse);
        Engine.SetThrower(grenade, uint8_t(Multi.OwnSlot()), int32_t(launchId));
    }
}
