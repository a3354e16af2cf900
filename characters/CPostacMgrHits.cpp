// What hurts characters: bullets by body zone, blows, hits a multiplayer client
// reports, explosions and hazard objects. Health thresholds switch phases;
// a character whose health runs out dies through Zabij.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgrInternal.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/ObjectFlags.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/HeroChatter.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "render/CFX.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Every hit is heard: near it always, farther off where nothing is between.
constexpr float kHitHearing = 640.0f, kHitClearLine = 1280.0f, kHitSight = 0.0f;
constexpr int32_t kHitAlarmLife = 2;
// An explosion is heard, and seen from far away.
constexpr float kBlastHearing = 640.0f, kBlastClearLine = 1200.0f, kBlastSight = 3000.0f;
constexpr int32_t kBlastAlarmLife = 1;
constexpr float kBlastRadiusPerPower = 1240.0f;
constexpr float kBlastDamagePerPower = 600.0f;
constexpr float kBlastFrom = 16.0f;    // the line test starts this far above the blast
constexpr float kBodyCentre = 64.0f;   // and ends this far above the feet

constexpr const char* kBloodEffect = "krew0";
constexpr const char* kSparksEffect = "z_emiter_metal";
constexpr int kBodySounds = 3;   // "wcialo1" .. "wcialo3"
constexpr float kBodySoundRange = 1024.0f;

constexpr float kArmDamage = 0.95f, kLegDamage = 0.85f;
constexpr float kArmourFactor = 0.15f;
constexpr float kArmourBreaker = 10.0f;       // explosive rounds, and the partner's shots, against armour
constexpr float kLethalFactor = 10.0f;
constexpr float kPartnerToughness = 0.3f;     // the partner takes this share, and this again from the player
constexpr float kPartnerCloseRange = 256.0f;
constexpr float kPartnerCloseFactor = 4.0f;
constexpr float kWoundedHealth = 50.0f;       // falling below it, a character cries out
constexpr int kWoundedVoice = 2;
constexpr float kPartnerFloor = 80.0f;        // on the two easier difficulties
constexpr int32_t kPartnerFloorUpTo = 1;
constexpr float kImmortalFloor = 1.0f;
constexpr float kMeleeWeaponDamage = 50.0f, kBareHandDamage = 200.0f;
constexpr float kLargestByte = 255.0f;
constexpr uint8_t kShotHitOnCharacter = 2;

// A hazard catches a body within this share of its own radius.
constexpr float kHazardReach = 1.2f;
// The partner caught by a hazard is put this far before (or past) the player.
constexpr float kPartnerRescueGap = 128.0f;
constexpr float kPartnerRescueFar = 1024.0f;
constexpr const char* kEstimatePhase = "estimate";

void CountBoth(int32_t (&pair)[2]) {
    ++pair[PlayerStatus::kWorld];
    ++pair[PlayerStatus::kGame];
}

bool IsZone(int32_t zone, int32_t first, int32_t second) { return zone == first || zone == second; }

// The first listed effect of the weapon's body hits sets off an explosion:
// its rounds break armour.
bool ExplosiveRounds(const ItemDescription& weapon) {
    const EffectList& body = weapon.BodyHits();
    return !body.Empty() && body.entries[0] && body.entries[0]->explosionPower > 0;
}

// The thud of a hit on a body.
void BodySound(const Vec3& at) {
    char sound[64];
    std::snprintf(sound, sizeof sound, "sounds\\hero\\wcialo%i.wav", 1 + RandomInt() % kBodySounds);
    SoundMgr.PlaySound3D(sound, &at, kBodySoundRange);
}

// Blood (one of the listed effects, the plain one when none is listed) and
// the thud.
void BodyHitEffects(const EffectList& effects, const Vec3& at) {
    if (effects.Empty())
        FX.AddFXByName(kBloodEffect, &at, nullptr);
    else
        FX.AddFXAt(effects.Pick(), &at, nullptr);
    BodySound(at);
}

enum class Shooter { Player, Partner, Other };

// What one bullet takes from a character: the weapon's damage for whoever
// fired it, scaled by where it hit and by what the character is.
struct BulletCase {
    const ItemDescription* weapon;
    bool partner, weak, armoured;
    float headShotMultiplier;
    int32_t zone;
    Shooter shooter;
    bool multiplayer;
    int32_t difficulty;
    bool partnerClose;   // the partner fired from within 256
};

float BulletDamage(const BulletCase& k) {
    const ItemDescription& w = *k.weapon;
    float m = 1.0f;
    if (k.zone == ZONE_HEAD && !k.partner) m = k.headShotMultiplier;
    if (k.difficulty > 0) {
        if (IsZone(k.zone, ZONE_LEFT_ARM, ZONE_RIGHT_ARM)) m = kArmDamage;
        if (IsZone(k.zone, ZONE_LEFT_LEG, ZONE_RIGHT_LEG)) m = kLegDamage;
    }
    float d = k.multiplayer || k.shooter == Shooter::Player ? w.Hit : w.Enemy_Hit;
    if (!k.multiplayer && k.shooter == Shooter::Partner) {
        d = w.Partner_Hit;
        if (k.partnerClose) d *= kPartnerCloseFactor;
        if (k.armoured) m *= kArmourBreaker;
    }
    if (k.armoured && ExplosiveRounds(w)) m *= kArmourBreaker;
    if (k.shooter == Shooter::Player && w.Lethal && k.zone == ZONE_OTHER && !k.armoured &&
        (!k.partner || k.multiplayer))
        m *= kLethalFactor;
    if (k.partner && !k.weak) {
        m *= kPartnerToughness;
        if (k.shooter == Shooter::Player) m *= kPartnerToughness;
    }
    if (k.armoured) m *= kArmourFactor;
    return d * m;
}

BulletCase CaseFor(const strpostac& c, const ItemDescription* weapon, int32_t zone, Shooter shooter,
                   bool partnerClose) {
    return BulletCase{weapon,
                      c.bPartner,
                      c.bWeak,
                      c.pDsc->zbrojny,
                      c.pDsc->head_shot_multiplier,
                      zone,
                      shooter,
                      !Multi.IsSinglePlayer(),
                      GameSettings.Difficulty,
                      partnerClose};
}

// The most one bullet of the weapon can take from this character: a client
// reports its hits, and reports no more than that are believed.
float LargestBulletDamage(const strpostac& c, const ItemDescription* weapon) {
    if (!weapon) return 0.0f;
    float largest = 0.0f;
    for (int32_t zone = ZONE_OTHER; zone <= ZONE_RIGHT_LEG; ++zone)
        largest = std::max(largest, BulletDamage(CaseFor(c, weapon, zone, Shooter::Player, false)));
    return std::min(largest, kLargestByte);
}

// The first health threshold of the description that the fall from `before`
// to `after` crossed, in the script's order; null when none.
const char* CrossedThreshold(const strPostacDsc& d, float before, float after) {
    const int count = std::clamp(d.health_detect_count, 0, strPostacDsc::kHealthPhases);
    for (int i = 0; i < count; ++i) {
        const float threshold = d.health_detect_threshold[i];
        if (before > threshold && threshold > after) return d.health_detect_faza[i];
    }
    return nullptr;
}

bool Immortal(const strpostac& c) { return c.pActFaza && c.pActFaza->immortal; }

}  // namespace

bool CPostacMgr::BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int) {
    NoteCall("CPostacMgr::BulletHit");
    if (!weapon || !hit) return false;
    strpostac* character = hit->m_hObject ? FindCharacterByObject(hit->m_hObject) : nullptr;
    AddAlarm(&hit->m_vPoint, kHitHearing, kHitClearLine, kHitSight, kHitAlarmLife);
    if (!character || !character->pDsc) return false;
    strpostac& c = *character;
    const strPostacDsc& d = *c.pDsc;
    const Vec3& at = hit->m_vPoint;

    if (c.bDead) {
        BodyHitEffects(weapon->BodyHits(), at);
        return true;
    }

    const bool byPlayer = shooter && Player.IsPlayerObject(shooter);
    if (byPlayer) CountBoth(PlayerStatus.m_iHits);
    if (d.zbrojny && !ExplosiveRounds(*weapon)) {
        FX.AddFXByName(kSparksEffect, &at, nullptr);
        BodySound(at);
    } else {
        BodyHitEffects(weapon->BodyHits(), at);
    }
    const int32_t zone = hit->m_iZone;
    if (byPlayer && zone == ZONE_HEAD && !c.bPartner) CountBoth(PlayerStatus.m_iHeadShots);

    // The partner's own shots, told apart by its body; in multiplayer every
    // bullet counts alike.
    Shooter who = byPlayer ? Shooter::Player : Shooter::Other;
    bool partnerClose = false;
    if (!byPlayer && shooter && Multi.IsSinglePlayer()) {
        const strpostac* by = FindCharacterByObject(shooter);
        if (by && by->bPartner) {
            who = Shooter::Partner;
            partnerClose = Length(by->vPos - c.vPos) < kPartnerCloseRange;
        }
    }
    const float damage = BulletDamage(CaseFor(c, weapon, zone, who, partnerClose));

    const float before = c.fHealth;
    if (!Multi.IsClient()) c.fHealth -= damage;
    if (!Multi.IsSinglePlayer()) {
        const Vec3 along = Normalize(hit->m_vSegmentEnd - hit->m_vSegmentStart);
        const auto byte = uint8_t(std::clamp(damage, 0.0f, kLargestByte));
        Multi.AddShotHit(kShotHitOnCharacter, c.netId, at, along, 0, byte, 0);
    }
    if (before > kWoundedHealth && c.fHealth < kWoundedHealth) PlayVoice(&c, kWoundedVoice);
    if (Immortal(c)) c.fHealth = std::max(c.fHealth, kImmortalFloor);
    if (c.bPartner && !c.bWeak && GameSettings.Difficulty <= kPartnerFloorUpTo)
        c.fHealth = std::max(c.fHealth, kPartnerFloor);

    if (c.fHealth <= 0) {
        Vec3 from = hit->m_vSegmentStart;
        if (shooter) from = ObjectPosition(shooter);
        const SkinMeshHit* zoneHit = hit->m_bSkinMesh ? &hit->m_SkinHit : nullptr;
        Zabij(&c, &from, const_cast<Vec3*>(&at), nullptr, const_cast<SkinMeshHit*>(zoneHit), 0);
        if (byPlayer) {
            CountBoth(PlayerStatus.m_iShotKills);
            HeroChatter.CountKill(true);
        } else if (who == Shooter::Partner) {
            HeroChatter.CountKill(false);
        }
        return true;
    }

    if (const char* phase = CrossedThreshold(d, before, c.fHealth)) {
        SetFaza(&c, phase, 0);
        return true;
    }

    const char* anyHit = c.pActFaza ? c.pActFaza->on_any_hit : "";
    if (!anyHit[0]) {
        if (!c.bPartner)
            if (ESkinMesh* skin = SkinMeshOf(c.hObject)) skin->StartHitReaction(hit);
        return true;
    }
    // The hit phase starts from where the character stands.
    c.pointCount = 0;
    c.placeCount = 0;
    c.pActPlace = nullptr;
    c.places[0] = nullptr;
    c.pGoalPlace = nullptr;
    c.points[0] = c.vPos;
    FindPlaceFor(&c);
    char phase[sizeof c.pActFaza->on_any_hit];
    CopyText(phase, sizeof phase, anyHit);   // the phase change replaces pActFaza
    SetFaza(&c, phase, 0);
    return true;
}

void CPostacMgr::ApplyNetworkHit(strpostac* character, const ItemDescription* weapon, HOBJECT shooter,
                                 uint8_t damage) {
    NoteCall("CPostacMgr::ApplyNetworkHit");
    if (!character || !character->IsLiving() || !character->pDsc || !Multi.IsServer()) return;
    strpostac& c = *character;
    const bool byPlayer = shooter && (shooter->m_nKind & KIND_PLAYER_BODY);
    if (byPlayer) CountBoth(PlayerStatus.m_iHits);

    // A client says how much its bullet took; the server believes no more
    // than the weapon can take in one hit.
    float taken = damage;
    const float largest = LargestBulletDamage(c, weapon);
    if (taken > largest) {
        char line[160];
        std::snprintf(line, sizeof line, "A reported hit on %s took %d, more than its weapon can: %d counted", c.name,
                      int(damage), int(largest));
        Console.Print(line);
        taken = largest;
    }

    const float before = c.fHealth;
    c.fHealth -= taken;
    if (before > kWoundedHealth && c.fHealth < kWoundedHealth) PlayVoice(&c, kWoundedVoice);
    if (c.fHealth > 0) return;
    Zabij(&c, nullptr, nullptr, nullptr, nullptr, 0);
    if (byPlayer) {
        CountBoth(PlayerStatus.m_iShotKills);
        HeroChatter.CountKill(true);
    } else if (const strpostac* by = FindCharacterByObject(shooter); by && by->bPartner) {
        HeroChatter.CountKill(false);
    }
}

bool CPostacMgr::MeleeHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT attacker) {
    NoteCall("CPostacMgr::MeleeHit");
    if (!weapon || !hit || !hit->m_hObject) return false;
    strpostac* character = FindCharacterByObject(hit->m_hObject);
    if (!character || !character->pDsc) return false;
    strpostac& c = *character;
    const Vec3& at = hit->m_vPoint;
    const EffectList& cuts = weapon->Cut_FX[kSurfaceBody];
    if (c.bDead) {
        BodyHitEffects(cuts, at);
        return true;
    }
    CountBoth(PlayerStatus.m_iMeleeHits);
    if (c.pDsc->zbrojny) {
        FX.AddFXByName(kSparksEffect, &at, nullptr);
        return true;
    }
    BodyHitEffects(cuts, at);
    // A weak partner is not hurt, and the blow goes on to whatever else it hits.
    if (c.bPartner && c.bWeak) return false;

    c.fHealth -= weapon->Melee ? kMeleeWeaponDamage : kBareHandDamage;
    if (c.fHealth <= 0) {
        Vec3 from{};
        if (attacker) from = ObjectPosition(attacker);
        const SkinMeshHit* zoneHit = hit->m_bSkinMesh ? &hit->m_SkinHit : nullptr;
        Zabij(&c, attacker ? &from : nullptr, const_cast<Vec3*>(&at), nullptr, const_cast<SkinMeshHit*>(zoneHit),
              0);
        CountBoth(PlayerStatus.m_iKills);
        HeroChatter.CountKill(attacker && Player.IsPlayerObject(attacker));
    }
    return true;
}

void CPostacMgr::HandleExplosion(const Vec3* centre, float power) {
    NoteCall("CPostacMgr::HandleExplosion");
    // No power, no blast: a zero radius would divide nothing by nothing.
    if (!centre || !(power > 0)) return;
    const float radius = power * kBlastRadiusPerPower;
    for (strpostac& c : m_Characters) {
        if (!c.used || c.bGhost || !c.pDsc || !c.hObject || c.bPartner) continue;
        const float distance = Length(c.vPos - *centre);
        if (distance > radius) continue;
        Vec3 a = Raised(*centre, kBlastFrom);
        Vec3 b = Raised(c.vPos, kBodyCentre);
        if (FX.FindSegmentHit(&a, &b, c.hObject, false, nullptr, false, false)) continue;

        const float before = c.fHealth;
        c.fHealth -= power * kBlastDamagePerPower * (radius - distance) / radius;
        if (Immortal(c)) c.fHealth = std::max(c.fHealth, kImmortalFloor);
        if (c.fHealth >= 1) {
            // A character that takes its threshold phase does not end the
            // blast: those behind it are hurt too, and the blast is heard.
            if (const char* phase = CrossedThreshold(*c.pDsc, before, c.fHealth)) SetFaza(&c, phase, 0);
            continue;
        }
        if (c.pDsc->destroy_on_death) {
            c.bDelete = true;
            continue;
        }
        // A corpse in reach counts in the statistics again;
        // the heroes comment only on a new death.
        const bool wasDead = c.bDead;
        Zabij(&c, centre, nullptr, nullptr, nullptr, 0);
        CountBoth(PlayerStatus.m_iKills);
        if (!wasDead) HeroChatter.CountKill(false);
    }
    AddAlarm(centre, kBlastHearing, kBlastClearLine, kBlastSight, kBlastAlarmLife);
}

void CPostacMgr::CheckHazards(strpostac* character) {
    NoteCall("CPostacMgr::CheckHazards");
    if (!character || !character->IsLiving()) return;
    strpostac& c = *character;
    const Vec3 body = Raised(c.vPos, kBodyCentre);
    HOBJECT caught = nullptr;
    for (HOBJECT h : hazards) {
        if (!h) break;
        if (Length(ObjectPosition(h) - body) >= kHazardReach * BoundingRadius(h)) continue;
        if (h->m_nType == OT_SKINMESH ||
            (h->m_nType == OT_MESH && h->pObject && static_cast<const EMesh*>(h->pObject)->IsPointInBounds(body))) {
            caught = h;
            break;
        }
    }
    if (!caught) return;

    if (!c.bPartner) {
        if (Immortal(c)) return;
        const Vec3 from = ObjectPosition(caught);
        Zabij(&c, &from, nullptr, nullptr, nullptr, 0);
        return;
    }
    // The partner is not lost to a hazard: it is put beside the player, a
    // little before a far player and a little past a near one.
    const Vec3 toPlayer = Player.Position() - c.vPos;
    const float distance = Length(toPlayer);
    const float step = distance > kPartnerRescueFar ? distance - kPartnerRescueGap : distance + kPartnerRescueGap;
    c.vPos = c.vPos + Normalize(toPlayer) * step;
    c.pointCount = 0;
    c.placeCount = 0;
    c.pointIndex = 0;
    c.pActPlace = nullptr;
    c.bMoving = false;
    c.bOnBezier = false;
    c.bPartnerRunning = false;
    c.bDoorAhead = false;
    Engine.SetObjectPosition(c.hObject, &c.vPos);
    PathMgr.FindPathAndPlaceFor(&c);
    SetFaza(&c, kEstimatePhase, 0);
}
