// Shooters (objects that fire a weapon at a target object, one shot per the
// weapon's interval) and laser tripwires (a beam from the object's "laser"
// socket whose crossing kills the emitter and hurts the player once).
#include "objects/EEngineObject.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "render/CFX.h"
#include "render/ELaserMgr.h"

namespace {

// Shots.
constexpr float kTracerSpeed = 4400.0f;
constexpr float kFastTracerSpeed = 14000.0f;   // objects named with "_fastshot"
constexpr float kShotSoundRange = 6144.0f;
constexpr const char* kRocketEffect = "rakieta";

// Tripwires.
constexpr const char* kLaserSocket = "laser";
constexpr float kBeamLength = 4096.0f;
constexpr uint32_t kBeamColour = 0x600000;
constexpr float kCrossingTestRange = 4096.0f;  // single player: farther from the player, nobody is tested
constexpr float kCrossingDamage = 50.0f;
constexpr float kCrossingDeathDelay = 0.1f;

bool FastShooter(const HOBJECT h) { return ContainsNoCase(h->m_szName, "_fastshot"); }

void FireRocket(HOBJECT h, const ItemDescription* weapon, const ERotation& orientation) {
    strFX* rocket = FX.AddFXAttached(kRocketEffect, nullptr, nullptr, false);
    if (!rocket) return;
    rocket->rocket = true;
    rocket->owner = h;
    rocket->position = h->m_vPosition;
    rocket->orientation = orientation;
    rocket->weapon = weapon;
    if (rocket->meshObject) Engine.SetObjectPositionAndRotation(rocket->meshObject, &h->m_vPosition, &orientation);
}

void FireTracer(HOBJECT h, const ItemDescription* weapon, const Vec3& direction, const ERotation& orientation) {
    const float speed = FastShooter(h) ? kFastTracerSpeed : kTracerSpeed;
    FX.AddTracer(h->m_vPosition, direction * speed, orientation, weapon, h, false);
}

// One of the weapon's shot sounds at random, else its one shot sound; one of
// its muzzle effects at random.
void SoundAndMuzzle(HOBJECT h, const ItemDescription* weapon) {
    const char* sound = weapon->EnemyShotSound();
    if (sound[0]) SoundMgr.PlaySound3D(sound, &h->m_vPosition, kShotSoundRange);
    if (!weapon->Enemy_Shoot_FX.Empty()) {
        if (const strFXDesc* muzzle = weapon->Enemy_Shoot_FX.Pick()) FX.AddFXAt(muzzle, &h->m_vPosition, nullptr);
    }
}

// The beam starts at the "laser" socket (the object's own position without
// one) and runs forward until the first static mesh.
void MakeBeam(HOBJECT h) {
    Vec3 start = h->m_vPosition;
    Engine.GetSocketPosition(h, kLaserSocket, &start, nullptr);
    Vec3 end = start + h->m_Rotation.forward * kBeamLength;
    const SegmentHit wall =
        IntersectSegment.FirstHit(start, end, {.m_pFilter = FilterStaticMeshes, .m_hUser = h, .m_bTestHidden = 1});
    if (wall.m_bHit) end = wall.m_vPoint;
    h->m_vLaser[0] = start;
    h->m_vLaser[1] = end;
    h->m_nLaserIndex = LaserMgr.AddLaser(start, end, kBeamColour);
}

}  // namespace

void EEngineObject::UpdateShooter(HOBJECT h) {
    NoteCall("EEngineObject::UpdateShooter");
    if (!h || !h->m_Action.shooterOn) return;
    ActionState& s = h->m_Action;
    s.shooterTimer -= m_fFrameTime;
    if (s.shooterTimer > 0) return;

    const ActionParams* a = h->pActionParams;
    const ItemDescription* weapon = a ? ItemMgr.FindDescription(a->shootWeapon) : nullptr;
    HOBJECT target = a ? Engine.FindObject(a->shootTarget) : nullptr;
    if (!weapon || !target) {
        s.shooterOn = 0;
        return;
    }
    const Vec3 direction = Normalize(target->m_vPosition - h->m_vPosition);
    const ERotation orientation(direction);
    if (weapon->Rocket_Launcher)
        FireRocket(h, weapon, orientation);
    else
        FireTracer(h, weapon, direction, orientation);
    SoundAndMuzzle(h, weapon);

    // The shots still to fire count down; the last one switches the shooter off.
    s.shooterTimer = weapon->Shoot_Delay;
    if (--s.shotsLeft <= 0) s.shooterOn = 0;
}

void EEngineObject::UpdateLaser(HOBJECT h) {
    NoteCall("EEngineObject::UpdateLaser");
    if (!h || !h->m_bLaserOn) return;
    if (h->m_nLaserIndex >= kNoLaser) MakeBeam(h);

    const NetRole netMode = Multi.Role();
    if (netMode == NetRole::Client) return;   // the server decides who crossed
    if (netMode == NetRole::Single && (h->m_bOccluded || h->m_fPlayerDistance > kCrossingTestRange)) return;

    const SegmentHit crossing = IntersectSegment.FirstHit(
        h->m_vLaser[0], h->m_vLaser[1], {.m_pFilter = FilterActorsItemsAndBodies, .m_hUser = h, .m_bTestHidden = 1});
    if (!crossing.m_bHit) return;

    h->m_bRemoteKill = 1;
    // The tripwire dies on the frames after its countdown starts; the player
    // pays for the crossing once, on the frame it starts, whatever the frame rate.
    if (h->m_fKillCountdown > 0) return;
    if (netMode == NetRole::Single && crossing.m_hObject && crossing.m_hObject == Player.Body())
        Player.HandleHealth(-kCrossingDamage, false);
    h->m_fKillCountdown = kCrossingDeathDelay;
}
