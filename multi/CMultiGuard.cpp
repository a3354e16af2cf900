// What the server holds against a client that sends what no honest game
// would: connections that never introduce themselves or fall silent, a
// flood of messages, a second introduction, a match started by a client,
// hits beyond what the carried weapon can do, and deaths credited to a
// player the server never saw hit the victim. Every refusal is a line in
// the log, folded per sender and kind (LogRefusal).
#include "multi/CMulti.h"
#include "multi/MultiInternal.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "collision/EIntersectSegment.h"
#include "engine/ObjectFilters.h"
#include "game/CItemMgr.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kHitOnPlayer = 1;
// The body factors of a hit (the shooter's): any zone but the head, the
// head, and the hero modes' factor at the highest difficulty.
constexpr float kBodyFactor = 0.8f;
constexpr float kHeadFactor = 10.0f;
constexpr float kHeroModesFactor = 0.75f * 1.5f;
// A hit lies within this angle's cosine of the shot's direction (the
// shotgun's spread and the aim's sway with room to spare).
constexpr float kHitCone = 0.7f;
// The line of fire stops this short of the hit point, so the surface the
// hit point lies on does not block it.
constexpr float kLineOfFireShort = 16.0f;
// A player's eye above its feet, and the height of its body.
constexpr float kEyeAboveFeet = 59.0f;
constexpr float kBodyHeight = 80.0f;
// How far below a dropped item the ground is looked for.
constexpr float kGroundProbeDown = 4096.0f;

uint32_t Now() { return plat::Milliseconds(); }
uint32_t Since(uint32_t at) { return uint32_t(Now() - at); }

// A budget that refills at rate per second up to its burst; false when it
// has nothing left for one more.
bool Take(MultiInternal::Budget& budget, float rate, float burst) {
    const uint32_t now = Now();
    if (!budget.primed) budget = MultiInternal::Budget{true, burst, now};
    const float refill = float(uint32_t(now - budget.at)) * 0.001f * rate;
    budget.left = std::min(burst, budget.left + refill);
    budget.at = now;
    if (budget.left < 1.0f) return false;
    budget.left -= 1.0f;
    return true;
}

Vec3 ReadVec(const uint8_t* at) {
    plat::ByteReader in(at, 12);
    return plat::ReadVector<Vec3>(in);
}

// Whether the still world lies between the two points.
bool Blocked(const Vec3& from, const Vec3& to) {
    return IntersectSegment.FirstHit(from, to, {.m_pFilter = FilterStaticMeshes}).m_bHit;
}

}  // namespace

void CMulti::ResetGuard() {
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        m_JoinedAtMs[slot] = m_LastHeardMs[slot] = 0;
        m_MessageBudget[slot] = strBudget();
        m_ShotBudget[slot] = strBudget();
        m_LastAcceptedHit[slot] = strAcceptedHit();
        m_bExplosiveSeen[slot] = false;
        m_LastExplosiveAt[slot] = 0;
    }
    for (strRefusalNote& note : m_RefusalNotes) note = strRefusalNote();
    m_fKeepAliveTimer = 0.0f;
}

// --- connections ---

void CMulti::NoteSlotTaken(uint32_t slot) {
    if (slot >= kNoSlot) return;
    const uint32_t now = Now();
    m_JoinedAtMs[slot] = m_LastHeardMs[slot] = now;
    m_MessageBudget[slot] = strBudget();
    m_ShotBudget[slot] = strBudget();
    m_LastAcceptedHit[slot] = strAcceptedHit();
    m_bExplosiveSeen[slot] = false;
}

bool CMulti::TakeMessageBudget(uint32_t slot) {
    if (slot == 0 || slot >= kNoSlot) return true;
    return Take(m_MessageBudget[slot], kMessagesPerSecond, kMessageBurst);
}

void CMulti::DropSilentPlayers() {
    std::lock_guard lock(m_Lock);
    if (!IsServer()) return;
    for (uint32_t slot = 1; slot < kNoSlot; ++slot) {
        const strMultiPlayer& p = m_Players[slot];
        if (!p.m_bActive) continue;
        const bool late = !p.m_bIntroduced && Since(m_JoinedAtMs[slot]) > m_IntroduceDeadlineMs;
        const bool idle = p.m_bIntroduced && Since(m_LastHeardMs[slot]) > m_IdleTimeoutMs;
        if (!late && !idle) continue;
        char line[Console.kMaxPrinted + 1];
        if (late)
            std::snprintf(line, sizeof line, "Player %u dropped: not introduced within %u s", unsigned(slot),
                          unsigned(m_IntroduceDeadlineMs / 1000));
        else
            std::snprintf(line, sizeof line, "Player %s (slot %u) dropped: nothing heard for %u s", p.m_szName,
                          unsigned(slot), unsigned(m_IdleTimeoutMs / 1000));
        // One line for many: a flood of connections comes from anywhere.
        LogRefusal(0, late ? kRefusalLate : kRefusalIdle, line);
        DisconnectPlayer(slot);
    }
}

const char* CMulti::SessionRefusal(const uint8_t* message, size_t /*size*/, uint32_t senderSlot) const {
    if (senderSlot >= kNoSlot) return nullptr;
    const strMultiPlayer& sender = m_Players[senderSlot];
    switch (message[0]) {
    case M_INTRODUCING:
        if (sender.m_bIntroduced) return "the player has introduced itself already";
        return nullptr;
    case M_GAME_STARTED:
        // The hero mode starts when the second hero has joined, and it is
        // that hero's game that says so; every other mode waits for the host.
        if (m_iGameMode != 0) return "only the host starts the match";
        if (!sender.m_bIntroduced) return "a player not yet introduced cannot start the match";
        return nullptr;
    case M_PLAYER_KILLED:
        if (!sender.m_bIntroduced || !sender.m_bSpawned) return "the player is not in the world to die";
        return nullptr;
    default: return nullptr;
    }
}

// --- hits and deaths ---

void CMulti::NoteAcceptedHit(uint32_t attacker, uint32_t victim) {
    if (attacker >= kNoSlot || victim >= kNoSlot) return;
    m_LastAcceptedHit[victim] = strAcceptedHit{attacker, Now()};
}

void CMulti::NoteExplosive(uint32_t attacker) {
    if (attacker >= kNoSlot) return;
    m_bExplosiveSeen[attacker] = true;
    m_LastExplosiveAt[attacker] = Now();
}

uint32_t CMulti::JudgeKiller(uint32_t claimed, uint32_t victim) {
    if (claimed >= kNoSlot || claimed == victim || victim >= kNoSlot) return claimed;
    const strAcceptedHit& hit = m_LastAcceptedHit[victim];
    const bool shot = hit.attacker == claimed && Since(hit.at) <= kKillCreditMs;
    const bool blast = m_bExplosiveSeen[claimed] && Since(m_LastExplosiveAt[claimed]) <= kKillCreditMs;
    if (shot || blast) {
        // One death for one hit.
        m_LastAcceptedHit[victim] = strAcceptedHit();
        return claimed;
    }
    char line[Console.kMaxPrinted + 1];
    std::snprintf(line, sizeof line, "Death of player %u by player %u not taken: no hit of that player on it",
                  unsigned(victim), unsigned(claimed));
    LogRefusal(m_Players[victim].m_Dpnid, kRefusalDeath, line);
    return kNoSlot;
}

bool CMulti::JudgeShot(uint8_t* shot, size_t& size, uint32_t senderSlot) {
    constexpr size_t kHeader = wire::kShotHeaderBytes;
    const uint8_t weapon = shot[25];
    const uint8_t shooterSlot = shot[26];
    const net::DPNID sender = senderSlot < kNoSlot ? m_Players[senderSlot].m_Dpnid : 0;
    char line[Console.kMaxPrinted + 1];
    auto refuse = [&](const char* why) {
        std::snprintf(line, sizeof line, "Shot of player %u refused: %s", unsigned(shooterSlot), why);
        LogRefusal(sender, M_SHOT, line);
        return false;
    };
    if (shooterSlot >= kMaxPlayers || int32_t(weapon) != m_Players[shooterSlot].m_iWeapon) {
        std::snprintf(line, sizeof line, "Shot of player %u refused: weapon %u is not the one it carries",
                      unsigned(shooterSlot), unsigned(weapon));
        LogRefusal(sender, M_SHOT, line);
        return false;
    }
    const ItemDescription* desc = ItemMgr.FindDescriptionById(weapon);
    const strMultiPlayer& shooter = m_Players[shooterSlot];
    const Vec3 origin = ReadVec(shot + 1);
    const Vec3 eye = shooter.m_vReceivedPos + Vec3{0.0f, kEyeAboveFeet, 0.0f};
    if (Length(origin - eye) > kMuzzleReach) return refuse("it starts far from where the player is");
    const float delay = std::max(desc ? desc->Shoot_Delay : 0.0f, kFastestShotDelay);
    if (!Take(m_ShotBudget[shooterSlot], 1.0f / delay, kShotBurst)) return refuse("faster than the weapon fires");
    Vec3 direction = ReadVec(shot + 13);
    const float directionLength = Length(direction);
    direction = directionLength > 1e-6f ? direction * (1.0f / directionLength) : Vec3{};

    // The most one hit of this weapon does to a player: a body hit, or the
    // head's tenfold in the modes where the head counts.
    const float hit = desc && desc->Hit > 0.0f ? desc->Hit : 0.0f;
    const bool heroModes = m_iGameMode == 0 || m_iGameMode == 1;
    const int count = std::min<int>(shot[28], int((size - kHeader) / wire::kShotHitBytes));
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t* record = shot + kHeader + size_t(i) * wire::kShotHitBytes;
        const uint8_t kind = record[0];
        const uint8_t target = record[1];
        uint8_t& damage = record[2];
        const bool headShot = record[3] != 0;
        const Vec3 point = ReadVec(record + 4);
        const char* why = nullptr;
        if (kind != 0) {
            const Vec3 toPoint = point - origin;
            const float distance = Length(toPoint);
            if (distance > kBulletReach)
                why = "beyond the weapon's reach";
            else if (distance > 1.0f && directionLength > 1e-6f && Dot(toPoint * (1.0f / distance), direction) < kHitCone)
                why = "not along the shot";
            else if (distance > kLineOfFireShort &&
                     Blocked(origin, origin + toPoint * ((distance - kLineOfFireShort) / distance)))
                why = "the world stands in the line of fire";
        }
        if (!why && kind == kHitOnPlayer) {
            const bool known = target < kMaxPlayers && target != shooterSlot && m_Players[target].m_bActive &&
                               m_Players[target].m_bIntroduced && m_Players[target].m_bSpawned;
            const Vec3 body = known ? m_Players[target].m_vReceivedPos + Vec3{0.0f, kBodyHeight / 2.0f, 0.0f} : Vec3{};
            if (!known)
                why = "the player hit is not in the world";
            else if (Length(point - body) > kTargetReach)
                why = "the hit is far from the player it hit";
        }
        if (why) {
            std::snprintf(line, sizeof line, "Hit of player %u on %u refused: %s", unsigned(shooterSlot),
                          unsigned(target), why);
            LogRefusal(sender, kRefusalHit, line);
            continue;
        }
        if (kind == kHitOnPlayer) {
            const float factor = heroModes ? kHeroModesFactor : (headShot ? kHeadFactor : kBodyFactor);
            const uint8_t most = uint8_t(std::clamp(hit * factor, 0.0f, 255.0f));
            if (damage > most) {
                std::snprintf(line, sizeof line, "Hit of player %u cut from %u to %u, the most weapon %u does",
                              unsigned(shooterSlot), unsigned(damage), unsigned(most), unsigned(weapon));
                LogRefusal(sender, kRefusalHit, line);
                damage = most;
            }
            if (damage > 0) NoteAcceptedHit(shooterSlot, target);
        }
        if (kept != i)
            std::memmove(shot + kHeader + size_t(kept) * wire::kShotHitBytes, record, wire::kShotHitBytes);
        ++kept;
    }
    shot[28] = uint8_t(kept);
    size = kHeader + size_t(kept) * wire::kShotHitBytes;
    return true;
}

// --- dropped items ---

Vec3 CMulti::RestingPlace(const Vec3& feet, const Vec3& otherwise) {
    // The probe a falling item makes (CItemMgr): the still world, skinned
    // meshes far off taken by their spheres.
    const SegmentHit hit =
        IntersectSegment.GroundBelow(feet, kEyeAboveFeet, kGroundProbeDown,
                                     {.m_pFilter = FilterStaticWorld, .m_bCoarseFar = 1, .m_fCoarseDistance = 1.0f});
    if (!hit.m_bHit) return otherwise;
    return Vec3{hit.m_vPoint.x, hit.m_vPoint.y + CItemMgr::kRestAbove, hit.m_vPoint.z};
}
