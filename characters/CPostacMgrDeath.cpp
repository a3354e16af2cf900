// A character's death and its body: the rag doll, the dropped weapon and
// medkit, what its phase asks for at death, and the corpse that goes after a
// while when nobody stands near it.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgrInternal.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/ObjectFlags.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "render/ELaserMgr.h"
#include "skin/ESkinMesh.h"
#include "ui/Panel.h"

#include <algorithm>

namespace {

constexpr uint32_t kWholeWord = 0xFFFFFFFFu;

// A dead body is lit like the ground, casts no projector shadow and is seen
// through; segment filters know it by its kind.
constexpr uint32_t kCorpseFlags2 = OF2_GROUND_LIT | OF2_NO_PROJECTOR_SHADOW | CAN_SEE_THRU;
static_assert(kCorpseFlags2 == 0x22001000u);
// A corpse that has gone: nothing hits it and it carries no physics.
constexpr uint32_t kGoneFlags = NOINTERSECT;
constexpr uint32_t kGoneFlags2 = OF2_GONE | CAN_SEE_THRU | DISCARD_ALL_PHYSICS;
static_assert(kGoneFlags2 == 0x11040u);
// A dropped weapon lies visible and shadowed, never hit by a segment; rag
// dolls meet its box.
constexpr uint32_t kDroppedWeaponFlags = OF_VISIBLE | OF_SHADOW | NOINTERSECT | OF_RAGDOLL_BOX | OF_SKY_STENCIL;
static_assert(kDroppedWeaponFlags == 0x2291u);

// A death is heard and seen a little farther than a hit.
constexpr float kDeathAlarmAbove = 128.0f;
constexpr float kDeathHearing = 812.0f, kDeathClearLine = 812.0f, kDeathSight = 2048.0f;
constexpr int32_t kDeathAlarmLife = 2;
constexpr float kKilledAtAbove = 64.0f;   // where a kill is reported without a hit point

// Something a dying character held flies off and goes in a while.
constexpr float kAttachedDisappear = 90.0f;
constexpr float kAttachedThrow = 5.0f;

// The push that throws a body shot in a zone: sideways from its target, up a little.
constexpr float kZonePushAbove = 128.0f;
constexpr float kZonePushUp = 0.6f;
constexpr float kZonePushSpread = 1.2f, kZonePushBase = 0.6f, kZonePushTake = 1.0f;
// The velocity of a body killed any other way.
constexpr float kFallUp = 0.45f;
constexpr float kFallSpread = 1.0f, kFallBase = 2.0f, kFallTake = 0.9f;
constexpr float kFallWithoutShooter = 0.4f;
// The rag doll's start values; the rag doll keeps its own.
constexpr float kRagDollIterations = 20.0f, kRagDollDamping = 0.9f;

constexpr const char* kMedkit = "PainKiller";
constexpr float kMedkitAbove = 16.0f;
constexpr float kDroppedAbove = 32.0f;
constexpr float kDropLifetime = 150.0f;    // seconds a dropped item lies in a single-player world
constexpr float kPickupLifetime = 60.0f;   // and a multiplayer pickup
// One medkit in so many deaths, by difficulty.
constexpr int kMedkitOdds[] = {2, 3, 6};

constexpr float kCorpseKeptNear = 640.0f;
constexpr float kCorpseCentre = 64.0f;


void Trace(const char* text) {
    if (GameSettings.Debug > 0) Console.Print(text);
}

bool NamedGrenade(HOBJECT h) {
    return ContainsNoCase(h->m_szName, "granat") || ContainsNoCase(h->m_szName, "grenade");
}

// What a dying character held on a socket is let go: thrown away from the
// body to vanish later, or gone at once when it cannot be thrown.
void ThrowAttached(HOBJECT attached, const Vec3& body) {
    Trace("Wyrzucam attached object");
    Engine.LinkObjectBySocket(attached, false, nullptr, nullptr);
    if (attached->m_nType != OT_MESH || !attached->pObject) {
        Engine.DeleteObject(attached);
        return;
    }
    static_cast<EMesh*>(attached->pObject)->SetDisappear(true, kAttachedDisappear);
    if (NamedGrenade(attached)) {
        Engine.DeleteObject(attached);
        return;
    }
    Vec3 at{};
    Engine.GetObjectPosition(attached, &at);
    Engine.SetObjectFlags2(attached, OF2_PUSHED, OF2_PUSHED);
    const Vec3 force = Normalize(at - body) * kAttachedThrow;
    Engine.PutForceToObject(attached, &force, false);
    Trace("Wyrzucony");
}

// A dropped item lies in the world, thrown from where it fell, for a while.
void LeaveInWorld(ItemInstance* item) {
    ItemMgr.ThrowItem(item);
    item->state = ItemInstance::kStateInWorld;
    item->lifetime = kDropLifetime;
}

void DropMedkit(const strpostac& c) {
    const int odds = kMedkitOdds[std::clamp(GameSettings.Difficulty, 0, 2)];
    if (RandomInt() % odds != 0) return;
    Trace("wyrzucam apteczke");
    const Vec3 at = Raised(c.vPos, kMedkitAbove);
    if (Multi.IsSinglePlayer()) {
        if (ItemInstance* medkit = ItemMgr.AddItem(kMedkit, &at, &c.rotTarget)) LeaveInWorld(medkit);
    } else if (Multi.IsServer()) {
        Multi.AddPickup(kMedkit, at, &c.rotTarget, kPickupLifetime);
    }
    Trace("Apteczka wyrzucona");
}

void DropWeapon(strpostac& c) {
    Trace("przed bronia");
    ItemInstance* weapon = c.pWeapon;
    if (!weapon) return;
    c.pWeapon = nullptr;
    if (c.pDsc->nie_zostawiaj_gana) {
        ItemMgr.RemoveItem(weapon->index);
        return;
    }
    const ERotation upright;
    Vec3 at = Raised(c.vPos, kDroppedAbove);
    if (c.pDsc->socket_weapon[0]) Engine.GetSocketPosition(c.hObject, c.pDsc->socket_weapon, &at, nullptr);
    ItemMgr.SetItemTransform(weapon, &at, &upright);
    if (!Multi.IsSinglePlayer()) {
        // Every peer lets its copy go; the server offers the weapon as a pickup.
        if (Multi.IsServer()) Multi.AddPickup(weapon->desc->Name, at, &upright, kPickupLifetime);
        ItemMgr.RemoveItem(weapon->index);
        return;
    }
    Engine.SetObjectFlags(weapon->object, kDroppedWeaponFlags, kWholeWord);
    LeaveInWorld(weapon);
}

}  // namespace

void CPostacMgr::Zabij(strpostac* character, const Vec3* shooter, void* hitPoint, void*, void* zoneHit, int) {
    NoteCall("CPostacMgr::Zabij");
    if (!character || !character->pDsc || character->bDead) return;
    strpostac& c = *character;
    ESkinMesh* skin = SkinMeshOf(c.hObject);
    if (!skin) return;
    const strPostacDsc& d = *c.pDsc;
    const Vec3* hit = static_cast<const Vec3*>(hitPoint);
    const SkinMeshHit* zone = static_cast<const SkinMeshHit*>(zoneHit);
    if (GameSettings.Debug > 0) Console.PrintConcat2(c.name, " umiera!");

    c.suspendCount = 0;
    c.bSuspended = false;
    EngineObject.RequestLighting(c.hObject);
    if (c.pSound) SoundMgr.StopSound(c.pSound);

    // The partner's death ends the mission: the player can only load a game.
    if (c.bPartner && !(c.pActFaza && c.pActFaza->partner_death_ignored)) {
        Panel.SetMissionLost(true);
        Player.SetDeathTime(0);
    }
    if (Multi.IsServer())
        Multi.SendCharacterKilled(c.netId, shooter ? *shooter : c.vWeaponPos,
                                  hit ? *hit : Raised(c.vPos, kKilledAtAbove));

    if (c.bLaser) {
        LaserMgr.RemoveLaser(c.laserSlot);
        c.bLaser = false;
    }
    skin->SetAimYaw(0);
    skin->SetAimPitch(0);
    if (c.hAttached) ThrowAttached(c.hAttached, c.vPos);
    c.hAttached = nullptr;

    if (c.bOnBezier) StopBezier(&c);
    if (const strFaza* phase = c.pActFaza) {
        if (phase->on_death_activate[0]) {
            if (Multi.IsServer())
                EngineObject.TriggerActionByName(phase->on_death_activate);
            else
                Engine.RunObjectActionByName(phase->on_death_activate, false);
        }
        if (phase->on_death_destroy[0])
            EngineObject.HandleDeath(Engine.FindObject(phase->on_death_destroy), nullptr, nullptr);
    }

    const Vec3 alarm = Raised(c.vPos, kDeathAlarmAbove);
    AddAlarm(&alarm, kDeathHearing, kDeathClearLine, kDeathSight, kDeathAlarmLife);
    c.fCorpseTime = 0;
    c.bDead = true;

    Vec3 push{};
    if (zone) {
        Vec3 base = hit ? *hit : Raised(c.vPos, kZonePushAbove);
        if (c.hTarget) base = base - c.vTargetPoint;
        push = Level(base);
        push.y += kZonePushUp;
        float scale = RandomFloat(kZonePushSpread) + kZonePushBase;
        scale -= RandomFloat(kZonePushTake);
        push = push * scale;
    }

    if (d.destroy_on_death) {
        c.bDelete = true;
    } else {
        if (!d.nie_wyrzucaj_apteczki) DropMedkit(c);
        if (zone) {
            skin->StartPhysicsOLD(kRagDollIterations, kRagDollDamping, true, true);
            skin->RagDollHit(zone, &push);
        } else {
            Vec3 velocity = shooter ? c.vPos - *shooter : Camera.m_vForward;
            velocity = Level(velocity);
            velocity.y += kFallUp;
            if (shooter) {
                float scale = RandomFloat(kFallSpread) + kFallBase;
                scale -= RandomFloat(kFallTake);
                velocity = velocity * scale;
            } else {
                velocity = velocity * kFallWithoutShooter;
            }
            skin->StartPhysicsOLD(kRagDollIterations, kRagDollDamping, true, true);
            Trace("Fizyka smierci po StartPhysicsOLD");
            skin->AddRagDollVelocity(&velocity);
            Trace("Fizyka smierci ok");
        }
    }

    Engine.SetObjectFlags2(c.hObject, kCorpseFlags2, kWholeWord);
    Engine.SetObjectKind(c.hObject, KIND_DEAD_CHARACTER, kWholeWord);
    Engine.SetObjectFlags(c.hObject, 0, OF_COLLIDE);
    DropWeapon(c);
    Trace("Wychodze z ::Zabij");
}

void CPostacMgr::UpdateCorpse(strpostac* character) {
    NoteCall("CPostacMgr::UpdateCorpse");
    if (!character || !character->bDead || character->bGhost) return;
    strpostac& c = *character;
    c.fCorpseTime += fFrameTime;
    float limit = GameSettings.m_fCharacterValue30;
    const float own = c.pDsc ? c.pDsc->corpse_disappear_time : 0.0f;
    if (own > 0 && own < limit) limit = own;
    if (c.fCorpseTime <= limit) return;
    // Nobody sees a body vanish from under their nose.
    if (c.hTarget) {
        Vec3 target{};
        Engine.GetObjectPosition(c.hTarget, &target);
        if (Length(target - Raised(c.vPos, kCorpseCentre)) < kCorpseKeptNear) return;
    }
    c.bGhost = true;
    Engine.SetObjectFlags(c.hObject, kGoneFlags, kWholeWord);
    Engine.SetObjectFlags2(c.hObject, kGoneFlags2, kWholeWord);
    Engine.DeleteObject(c.hObject);
    Engine.DeleteObject(c.hGoggles);
    c.hObject = nullptr;
    c.hGoggles = nullptr;
}
