// CPostacMgr: the characters of the level (people and creatures) with their
// table of 256 entries. A stand-in doing the least until the characters are
// built: the table stays empty unless something fills it (a name finds only
// what was put there), nothing is killed or moved, a respawn request is only
// kept (the last one and how many came) and makes nobody, and the debug
// drawing draws nothing.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

// A character's phase as far as others read it (stand-in: the one field the
// level scripts test).
struct ItemDescription;
struct IntersectResult;

struct CFaza {
    bool m_bImmortal = false;   // nothing kills a character in this phase
};

// One entry of the character table as the engine and the level scripts read it.
struct CPostac {
    static constexpr int kNameBytes = 64;
    bool m_bActive = false;
    bool m_bDead = false;
    char m_szRespawnerName[kNameBytes] = "";   // the respawner that made it
    Vec3 m_vPosition{};
    Vec3 m_vDirection{};
    // Stand-in members the level scripts read and write.
    char m_szName[kNameBytes] = "";
    bool m_bGhost = false;
    bool m_bPartner = false;
    const CFaza* m_pFaza = nullptr;         // the current phase; null: none
    float m_fTargetDistance = 1.0e30f;      // to its current target as last measured; very large: none
    bool m_bToDelete = false;               // the manager deletes it on its next update
};

class CPostacMgr {
public:
    static constexpr int kMaxCharacters = 256;

    virtual ~CPostacMgr() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // The character descriptions, read at the game's start and freed at its
    // end; world entry and exit; the per-frame step. With no descriptions and
    // an empty table they do nothing.
    void ReadDescriptions() { NoteCall("CPostacMgr::ReadDescriptions"); }
    void FreeDescriptions() { NoteCall("CPostacMgr::FreeDescriptions"); }
    void OnEnterWorld() { NoteCall("CPostacMgr::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CPostacMgr::OnExitWorld"); }
    void Update() { NoteCall("CPostacMgr::Update"); }

    // The first character in use of that name (ASCII case ignored); the table
    // is empty unless something fills it.
    CPostac* FindCharacterByName(const char* name);
    void Zabij(CPostac* /*character*/, const Vec3* /*position*/, void*, void*, void*, int) {
        NoteCall("CPostacMgr::Zabij");
    }
    void SetFazaByName(const char* /*character*/, const char* /*phase*/, int) { NoteCall("CPostacMgr::SetFazaByName"); }
    // Stand-in member: switching a character to a named phase; no phases yet.
    void SetFaza(CPostac* /*character*/, const char* /*phase*/, int) { NoteCall("CPostacMgr::SetFaza"); }
    void TeleportCharacter(const char* /*name*/, const Vec3* /*position*/) {
        NoteCall("CPostacMgr::TeleportCharacter");
    }
    void PartnerRunTo(const char* /*object*/, const char* /*path*/, const char* /*arrivalPhase*/) {
        NoteCall("CPostacMgr::PartnerRunTo");
    }
    void PrecacheDescription(const char* /*description*/) { NoteCall("CPostacMgr::PrecacheDescription"); }
    // A character of the description at a respawner; none is made yet.
    CPostac* RespawnCharacter(const char* description, const Vec3* position, const ERotation* rotation,
                              const char* startPhase, HOBJECT respawner);
    // A bullet or a melee blow on a character: none to take it yet.
    bool BulletHit(const ItemDescription* /*weapon*/, const IntersectResult* /*hit*/, HOBJECT /*shooter*/,
                   int /*hitCode*/) {
        NoteCall("CPostacMgr::BulletHit");
        return false;
    }
    bool MeleeHit(const ItemDescription* /*weapon*/, const IntersectResult* /*hit*/, HOBJECT /*attacker*/) {
        NoteCall("CPostacMgr::MeleeHit");
        return false;
    }
    // The characters' damage from an explosion: no characters yet.
    void HandleExplosion(const Vec3* /*centre*/, float /*power*/) { NoteCall("CPostacMgr::HandleExplosion"); }
    // Characters and their path points as lines, while their debug switch is on.
    void RenderDebug() { NoteCall("CPostacMgr::RenderDebug"); }
    // The character in use whose main engine object is the given one; none yet.
    CPostac* FindCharacterByObject(HOBJECT) { return nullptr; }

    CPostac m_Characters[kMaxCharacters];

    // The respawn requests received: how many, and what the last one asked for.
    struct RespawnRequest {
        char description[CPostac::kNameBytes] = "";
        Vec3 position{};
        ERotation rotation;
        char startPhase[CPostac::kNameBytes] = "";
        HOBJECT respawner = nullptr;
    };
    int32_t m_nRespawnRequests = 0;
    RespawnRequest m_LastRespawn;

    // The player died: every living character with a description goes to its
    // description's `smierc_gracza` phase (its `default_faza` when that is
    // empty). No characters yet, so nothing changes.
    void SetFazaOnPlayerDeath() { NoteCall("CPostacMgr::SetFazaOnPlayerDeath"); }
};

extern CPostacMgr PostacMgr;
