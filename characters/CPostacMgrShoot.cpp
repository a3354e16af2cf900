// How characters shoot: the pace of fire, the shot itself with its aim sway,
// shotgun pellets, bursts and the bots' reloads; how many enemies may fire at
// once; rockets fired by phases; and the laser sight's beam.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgrInternal.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/SaveMgr.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "platform/Text.h"
#include "render/CFX.h"
#include "render/ELaserMgr.h"
#include "skin/ESkinMesh.h"
#include "ui/Panel.h"

#include <cmath>

namespace {

using plat::Named;

// The pace of fire: a shotgun's holder fires again after this (bots are held
// back by the recoil instead); others after a share of the weapon's delay.
constexpr float kShotgunInterval = 0.1f;
constexpr float kBurstDelayShare = 0.8f;
constexpr float kDelayShare = 1.5f;

// After loading a saved game nobody fires until the world has settled.
constexpr uint32_t kFramesBeforeLoadedCharactersShoot = 240;

// Aim points: ahead of the muzzle while a cutscene plays, a named target
// character's chest, a rocket target character's chest.
constexpr float kCutsceneAimDistance = 1024.0f;
constexpr float kTargetCharacterAbove = 32.0f;
constexpr float kRocketTargetAbove = 64.0f;

// Sway: the aim wanders sideways at the pace 6 and up and down at the pace 7
// of the character's sway phases, by shares of the weapon's dispersion.
constexpr float kYawSwayPace = 6.0f;
constexpr float kPitchSwayPace = 7.0f;
constexpr float kYawSwayShare = 0.6f;
constexpr float kPitchSwayShare = 0.3f;
constexpr float kBurstSway = 0.6f;         // burst shooters hold their aim steadier
constexpr float kLaserSway = 0.5f;
// An explosion near the player shakes everyone's aim for a while.
constexpr float kShakenAfterExplosion = 10.0f;
constexpr float kShakenSway = 4.0f;
constexpr float kDegreesToRadians = kPi / 180.0f;

constexpr float kShotSoundRange = 6144.0f;
constexpr int kPellets = 6;
constexpr float kPelletJitter = 0.05f;     // radians at most, about each axis

// Bursts of three shots, then a pause.
constexpr int32_t kBurstShots = 3;
constexpr float kBurstPause = 0.5f;

// Bots reload at an empty magazine; their shotgun's recoil holds the next shot.
constexpr const char* kBotReload = "gora_bron_oko_reload";
constexpr const char* kBotRecoil = "gora_bron_oko_strzela";
constexpr float kBotReloadBlend = 0.2f;
constexpr float kBotReloadTime = 1.0f;
constexpr float kBotRecoilTime = 0.4f;

// A character's shot on the wire has no player as its owner.
constexpr uint8_t kNoPlayerSlot = 16;
constexpr float kNetworkShotLength = 10000.0f;

constexpr float kLaserLength = 4000.0f;
constexpr const char* kRocketEffect = "rakieta";
constexpr const char* kRocketWeapon = "rlauncher";

void Trace(const char* text) {
    if (GameSettings.Debug > kTraceAboveDebug) Console.Print(text);
}

void TraceNamed(const strpostac& c, const char* text) {
    if (GameSettings.Debug > kTraceAboveDebug) Console.PrintConcat2(c.name, text);
}

bool SinglePlayer() { return Multi.IsSinglePlayer(); }
bool Server() { return Multi.IsServer(); }
bool Client() { return Multi.IsClient(); }

// A shooting phase as this character fires it: phase entry put the held
// weapon's delay, or the phase's own interval, into `fShotInterval`.
bool InShootingPhase(const strpostac& c) { return c.pActFaza && c.fShotInterval > 0; }

bool InBotPhase(const strpostac& c) { return c.pActFaza && c.pActFaza->bot; }

const ItemDescription* HeldWeapon(const strpostac& c) { return c.pWeapon ? c.pWeapon->desc : nullptr; }

bool Shaken() { return Player.TimeSinceExplosion() < kShakenAfterExplosion; }

// Turns the aim about its own up axis, then about its own right axis, by
// the character's sway phases.
void Sway(ERotation& aim, const strpostac& c, float spread, float factor) {
    const Vec3 up = aim.up;
    aim.RotateAxisAngle(up, std::sin(kYawSwayPace * c.fSwayA) * spread * kYawSwayShare * factor);
    const Vec3 right = aim.right;
    aim.RotateAxisAngle(right, std::sin(kPitchSwayPace * c.fSwayB) * spread * kPitchSwayShare * factor);
}

// The first living character of that name.
strpostac* LivingCharacterNamed(const char* name) {
    for (strpostac& c : PostacMgr.Characters())
        if (c.IsLiving() && CompareNoCase(c.name, name) == 0) return &c;
    return nullptr;
}

// The first thing the segment meets other than the body (ladders let shots
// and beams through).
bool FirstHit(const Vec3& start, const Vec3& end, HOBJECT body, IntersectResult* hit) {
    IntersectQuery query;
    query.m_pStart = &start;
    query.m_pEnd = &end;
    query.m_pFilter = FilterExcludeSelfAndLadders;
    query.m_hUser = body;
    return IntersectSegment.Intersect(&query, hit) && hit->m_bHit;
}

// Where the shot goes: the target (its recorded point when it is not the
// player), ahead of the muzzle during a cutscene, or what the phase names.
Vec3 AimPoint(const strpostac& c, const Vec3& muzzle, const ERotation& muzzleRotation) {
    Vec3 point = muzzle + muzzleRotation.forward * kCutsceneAimDistance;
    if (c.hTarget) point = c.hTarget->m_nKind == KIND_PLAYER_BODY ? c.hTarget->m_vPosition : c.vTargetPoint;
    if (CutScene.IsPlaying()) point = muzzle + muzzleRotation.forward * kCutsceneAimDistance;
    const strFaza* phase = c.pActFaza;
    if (!phase) return point;
    if (const strpostac* target = PostacMgr.FindCharacterByName(phase->strzal_target))
        point = target->vPos + Vec3{0, kTargetCharacterAbove, 0};
    if (Named(phase->strzal_mesh))
        if (HOBJECT mesh = Engine.FindObject(phase->strzal_mesh)) point = mesh->m_vPosition;
    return point;
}

// Before a shot: a body, something to shoot at, a weapon, a settled world,
// no flinch.
bool ReadyToFire(const strpostac& c, bool cameraForced, bool atMesh) {
    if (!c.hObject) return false;
    if (!c.hTarget && !cameraForced && !atMesh) return false;
    const ItemInstance* held = c.pWeapon;
    if (!held || !held->object || !held->desc) return false;
    if (SaveMgr.m_bLoadedFromSave && MainGame.WorldFrame() < kFramesBeforeLoadedCharactersShoot) return false;
    if (const ESkinMesh* skin = SkinMeshOf(c.hObject); skin && skin->IsInHitReaction()) {
        Trace("wychodze - hit working");
        return false;
    }
    return true;
}

// The muzzle: the flash socket the description names, when the body has it.
void FindMuzzle(const strpostac& c, const char* socket, Vec3& muzzle, ERotation& muzzleRotation) {
    if (!Named(socket)) return;
    Vec3 at;
    ERotation turned;
    if (Engine.GetSocketPosition(c.hObject, socket, &at, &turned)) {
        muzzle = at;
        muzzleRotation = turned;
    } else {
        // The model lacks the socket the description names: the shot still
        // goes, from the feet.
        Console.PrintConcat4("Postac ", c.name, " nie czyta socketa strzalu: ", socket);
    }
}

// The aim, swayed by the character's sway phases over the weapon's spread.
ERotation SwayedAim(const strpostac& c, const Vec3& muzzle, const ERotation& muzzleRotation,
                    const ItemDescription& weapon, bool burst) {
    const Vec3 aimPoint = AimPoint(c, muzzle, muzzleRotation);
    ERotation aim(aimPoint - muzzle);
    const float spread = weapon.dispersion * kDegreesToRadians;
    const float steadiness = burst ? kBurstSway : 1.0f;
    Sway(aim, c, spread, Shaken() ? steadiness * kShakenSway : steadiness);
    return aim;
}

// The shot's origin goes on the wire from the server; its sound and muzzle
// flash play everywhere but on a client.
void AnnounceShot(const strpostac& c, const ItemDescription& weapon, const Vec3& muzzle, const ERotation& aim,
                  const char* socket) {
    if (Server()) {
        Multi.ClearShotHits();
        Multi.SetShotOrigin(muzzle, aim, uint8_t(weapon.Unique_Id), kNoPlayerSlot, c.netId);
    }
    if (!Client()) {
        const char* sound = weapon.EnemyShotSound();
        if (Named(sound)) SoundMgr.PlaySound3D(sound, &muzzle, kShotSoundRange);
        if (!weapon.Enemy_Shoot_FX.Empty()) FX.AddFX(weapon.Enemy_Shoot_FX.Pick(), c.hObject, socket, true);
    }
}

// After a shot: a round less, the bots' reload and recoil, bursts.
void CountRound(strpostac& c, ItemInstance& held, const ItemDescription& weapon, bool bot, bool burst) {
    --held.magazine;
    if (bot) {
        if (held.magazine <= 0) {
            held.magazine = weapon.Ammo;
            Engine.SetAnimationLayer1(c.hObject, kBotReload, true, kBotReloadBlend);
            CopyText(c.animBotUp, sizeof c.animBotUp, kBotReload);
            c.fUpperTimer = -kBotReloadTime;
            c.burstCount = 0;
        } else if (weapon.Shotgun) {
            Engine.SetAnimationLayer1(c.hObject, kBotRecoil, false, 0.0f);
            c.fUpperTimer = -kBotRecoilTime;
        }
    }
    if (burst && ++c.burstCount >= kBurstShots) {
        c.burstCount = 0;
        c.fBurstPause = kBurstPause;
    }
}

}  // namespace

void CPostacMgr::UpdateStrzal(strpostac* character) {
    NoteCall("CPostacMgr::UpdateStrzal");
    if (!character) return;
    strpostac& c = *character;
    TraceNamed(c, " - UpdateStrzal");
    if (c.bDead || !InShootingPhase(c)) return;

    // The shot waits for the phase's animation to blend in, unless the
    // character keeps firing from the phase before or shoots at an object.
    if (c.fBlendLeft > 0 && !c.bKeepFiring && !Named(c.pActFaza->strzal_mesh)) {
        Trace("wychodze 0");
        return;
    }
    c.fShotTimer += fFrameTime;
    if (c.fShotTimer < 0) {
        Trace("wychodze 1");
        return;
    }
    if (c.pDsc && c.pDsc->burst && c.fBurstPause > 0) {
        Trace("wychodze -burst wait");
        return;
    }

    const ItemDescription* weapon = HeldWeapon(c);
    const bool burst = c.pDsc && c.pDsc->burst;
    c.fShotTimer = -kShotgunInterval;
    if (weapon && !weapon->Shotgun) c.fShotTimer = -weapon->Shoot_Delay * (burst ? kBurstDelayShare : kDelayShare);

    if (c.pActFaza->bot && !c.bPartner && c.bFleeing) {
        Trace("wychodze - wrog ucieka");
        return;
    }
    StrzalWlasciwy(&c);
    TraceNamed(c, " -wychodze z UpdateStrzal");
}

int CPostacMgr::StrzalWlasciwy(strpostac* character) {
    NoteCall("CPostacMgr::StrzalWlasciwy");
    if (!character) return 0;
    strpostac& c = *character;
    TraceNamed(c, " - StrzalWlasciwy");
    const strFaza* phase = c.pActFaza;
    const bool cameraForced = Engine.CameraForced();
    const bool atMesh = phase && Named(phase->strzal_mesh);
    if (!ReadyToFire(c, cameraForced, atMesh)) return 0;
    ItemInstance* held = c.pWeapon;
    const ItemDescription& weapon = *held->desc;

    // An empty magazine costs the shot: the phase may go for cover first.
    const bool bot = InBotPhase(c);
    if (held->magazine <= 0 && !bot && !cameraForced) {
        if (phase && Named(phase->on_reload)) SetFaza(&c, phase->on_reload, 0);
        held->magazine = weapon.Ammo;
        Trace("wychodze - no ammo");
        return 0;
    }
    // A bot reloading or recoiling waits for its upper body.
    if (SinglePlayer() && bot && c.fUpperTimer < 0 && !cameraForced) return 0;

    TraceNamed(c, " strzela");
    Vec3 muzzle = c.vPos;
    ERotation muzzleRotation = c.rotCurrent;
    const char* socket = c.pDsc ? c.pDsc->socket_blik : "";
    FindMuzzle(c, socket, muzzle, muzzleRotation);

    // Without sight, a phase that names nothing to shoot at gives up.
    const bool namesTarget = phase && (Named(phase->strzal_target) || atMesh);
    if (!namesTarget && !c.bSeesTarget && !cameraForced) {
        if (SinglePlayer()) c.bCanShoot = false;
        TraceNamed(c, " wychodzi ze strzalu (nie widzi gracza)");
        return 0;
    }

    const bool burst = c.pDsc && c.pDsc->burst;
    const ERotation aim = SwayedAim(c, muzzle, muzzleRotation, weapon, burst);
    AnnounceShot(c, weapon, muzzle, aim, socket);
    FireBullets(c, phase, *held, weapon, muzzle, aim);
    if (Server()) Multi.SendShot();
    CountRound(c, *held, weapon, bot, burst);
    TraceNamed(c, " oddal strzal.");
    return 1;
}

// The bullets, or a shotgun's pellets, from the muzzle along the aim (the
// pellets turn it on). The shooter's own body never stops its bullet.
void CPostacMgr::FireBullets(strpostac& c, const strFaza* phase, const ItemInstance& held,
                             const ItemDescription& weapon, const Vec3& muzzle, ERotation aim) {
    uint32_t savedFlags = 0;
    Engine.GetObjectFlags(c.hObject, &savedFlags);
    Engine.SetObjectFlags(c.hObject, NOINTERSECT, NOINTERSECT);
    // A blind shot is all noise and flash; a cutscene's letterbox shows shots
    // that hit nothing.
    if (phase && !Panel.IsLetterbox() && !phase->strzal_slepy) {
        auto fire = [&](const ERotation& along) {
            if (SinglePlayer())
                Bronie.FireTracer(&held, &muzzle, &along, c.hObject);
            else if (Server())
                NetworkShotHit(&muzzle, &along, &weapon, &c);
        };
        if (weapon.Shotgun) {
            // The pellets spread from one another: each turns on from the last.
            for (int i = 0; i < kPellets; ++i) {
                const float sign = (RandomInt() & 1) ? -1.0f : 1.0f;
                const Vec3 up = aim.up;
                aim.RotateAxisAngle(up, sign * RandomFloat(kPelletJitter));
                const Vec3 right = aim.right;
                aim.RotateAxisAngle(right, sign * RandomFloat(kPelletJitter));
                fire(aim);
            }
        } else {
            fire(aim);
        }
    }
    Engine.SetObjectFlags(c.hObject, savedFlags, 0xFFFFFFFFu);
}

bool CPostacMgr::NetworkShotHit(const Vec3* muzzle, const ERotation* aim, const ItemDescription* weapon,
                                strpostac* character) {
    NoteCall("CPostacMgr::NetworkShotHit");
    if (!muzzle || !aim || !character) return false;
    const Vec3 end = *muzzle + aim->forward * kNetworkShotLength;
    IntersectResult hit;
    if (FirstHit(*muzzle, end, character->hObject, &hit)) MainGame.BulletHit(weapon, &hit, character->hObject, 0);
    return false;
}

void CPostacMgr::UpdateCanShoot(strpostac* character) {
    NoteCall("CPostacMgr::UpdateCanShoot");
    if (!character) return;
    strpostac& c = *character;
    c.bCanShoot = SinglePlayer() ? c.bPartner : c.bSeesTarget;
    if (!c.pActFaza || !c.bSeesTarget) return;
    if (c.pDsc && c.pDsc->burst && c.fBurstPause > 0) return;

    int shooters = 0;
    for (const strpostac& o : m_Characters)
        if (&o != &c && o.IsLiving() && InShootingPhase(o) && o.bCanShoot) ++shooters;
    if (shooters < GameSettings.Difficulty + 2) {
        c.bCanShoot = true;
        return;
    }

    // Too many fire already: a nearer character takes the right from the
    // farthest enemy that fires and sees its target (never the partner).
    strpostac* farthest = nullptr;
    for (strpostac& o : m_Characters) {
        if (&o == &c || !o.IsLiving() || !InShootingPhase(o) || !o.bCanShoot) continue;
        if (o.bPartner || !o.bSeesTarget) continue;
        if (!farthest || o.fTargetDist > farthest->fTargetDist) farthest = &o;
    }
    if (!farthest || farthest->fTargetDist < c.fTargetDist) return;
    c.bCanShoot = true;
    farthest->bCanShoot = false;
}

void CPostacMgr::FireRocket(strpostac* character, const char* socket, const char* target) {
    NoteCall("CPostacMgr::FireRocket");
    if (!character) return;
    strpostac& c = *character;
    Vec3 start;
    ERotation orientation;
    if (!c.hObject || !Engine.GetSocketPosition(c.hObject, socket, &start, &orientation)) {
        Console.PrintConcat3(c.name, " nie ma socketa rakiety ", socket ? socket : "");
        return;
    }

    if (Named(target)) {
        bool found = true;
        Vec3 aimPoint;
        if (const strpostac* aimed = LivingCharacterNamed(target))
            aimPoint = aimed->vPos + Vec3{0, kRocketTargetAbove, 0};
        else if (HOBJECT object = Engine.FindObject(target))
            aimPoint = object->m_vPosition;
        else
            found = false;
        if (found)
            orientation = ERotation(aimPoint - start);
        else
            Console.PrintConcat3(c.name, " nie ma celu rakiety: ", target);
    }

    // The rocket is an effect that flies, hits and explodes by itself.
    strFX* rocket = FX.AddFXAttached(kRocketEffect, nullptr, nullptr, false);
    if (!rocket || rocket == &FX.m_FX[0]) {
        Console.Print("Nie ma efektu!");
        return;
    }
    rocket->rocket = true;
    rocket->owner = c.hObject;
    rocket->position = start;
    rocket->orientation = orientation;
    rocket->weapon = ItemMgr.FindDescription(kRocketWeapon);
    if (rocket->meshObject) Engine.SetObjectPositionAndRotation(rocket->meshObject, &start, &orientation);
}

void CPostacMgr::UpdateLaser(strpostac* character) {
    NoteCall("CPostacMgr::UpdateLaser");
    if (!character) return;
    strpostac& c = *character;
    const ItemDescription* weapon = HeldWeapon(c);
    if (!weapon || !c.hObject || !c.pDsc) return;
    Vec3 start;
    ERotation aim;
    if (!Engine.GetSocketPosition(c.hObject, c.pDsc->laser, &start, &aim)) {
        c.bLaser = false;
        return;
    }
    // The beam wanders less than the shots, but a shaken hand shakes it as
    // much as any shot.
    Sway(aim, c, weapon->dispersion * kDegreesToRadians, Shaken() ? kShakenSway : kLaserSway);
    Vec3 end = start + aim.forward * kLaserLength;
    IntersectResult hit;
    if (FirstHit(start, end, c.hObject, &hit)) end = hit.m_vPoint;
    LaserMgr.SetLaser(c.laserSlot, start, end);
}
