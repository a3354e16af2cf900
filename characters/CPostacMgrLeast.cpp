// What the rest of the game already calls of the characters' update, phase
// changes, movement, combat, respawning and debug drawing: each does the least
// until the characters are built, and notes its call.
#include "characters/CPostacMgr.h"

#include "base/TextUtils.h"
#include "engine/EEngine.h"

void CPostacMgr::SetFaza(strpostac* character, const char* phase, int) {
    NoteCall("CPostacMgr::SetFaza");
    if (!character || !character->pDsc) return;
    if (strFaza* found = FindPhase(character->pDsc, phase)) {
        character->pActFaza = found;
        character->fPhaseTime = 0;
    }
}

void CPostacMgr::SetFazaByName(const char* name, const char* phase, int flags) {
    NoteCall("CPostacMgr::SetFazaByName");
    if (strpostac* character = FindCharacterByName(name)) SetFaza(character, phase, flags);
}

void CPostacMgr::StartSuspended(strpostac* character) {
    NoteCall("CPostacMgr::StartSuspended");
    if (character) character->bSuspended = true;
}

void CPostacMgr::ChooseTarget(strpostac*) { NoteCall("CPostacMgr::ChooseTarget"); }
void CPostacMgr::ProbeGround(Vec3*) { NoteCall("CPostacMgr::ProbeGround"); }
void CPostacMgr::Zabij(strpostac*, const Vec3*, void*, void*, void*, int) { NoteCall("CPostacMgr::Zabij"); }
void CPostacMgr::TeleportCharacter(const char*, const Vec3*) { NoteCall("CPostacMgr::TeleportCharacter"); }
void CPostacMgr::PartnerRunTo(const char*, const char*, const char*) { NoteCall("CPostacMgr::PartnerRunTo"); }

strpostac* CPostacMgr::RespawnCharacter(const char* description, const Vec3* position, const ERotation* rotation,
                                        const char* startPhase, HOBJECT respawner) {
    NoteCall("CPostacMgr::RespawnCharacter");
    ++m_nRespawnRequests;
    m_LastRespawn = RespawnRequest{};
    CopyText(m_LastRespawn.description, sizeof m_LastRespawn.description, description);
    if (position) m_LastRespawn.position = *position;
    if (rotation) m_LastRespawn.rotation = *rotation;
    CopyText(m_LastRespawn.startPhase, sizeof m_LastRespawn.startPhase, startPhase);
    m_LastRespawn.respawner = respawner;
    return nullptr;
}

bool CPostacMgr::BulletHit(const ItemDescription*, const IntersectResult*, HOBJECT, int) {
    NoteCall("CPostacMgr::BulletHit");
    return false;
}

bool CPostacMgr::MeleeHit(const ItemDescription*, const IntersectResult*, HOBJECT) {
    NoteCall("CPostacMgr::MeleeHit");
    return false;
}

void CPostacMgr::HandleExplosion(const Vec3*, float) { NoteCall("CPostacMgr::HandleExplosion"); }
void CPostacMgr::RenderDebug() { NoteCall("CPostacMgr::RenderDebug"); }

void CPostacMgr::SetFazaOnPlayerDeath() {
    NoteCall("CPostacMgr::SetFazaOnPlayerDeath");
    for (strpostac& c : m_Characters) {
        if (!c.IsLiving() || !c.pDsc) continue;
        SetFaza(&c, c.pDsc->smierc_gracza[0] ? c.pDsc->smierc_gracza : c.pDsc->default_faza, 0);
    }
}

void CPostacMgr::Update() {
    NoteCall("CPostacMgr::Update");
    fFrameTime = Engine.m_fFrameTime;
    // The alarms age once a frame, after every character had its step, and
    // only then go the characters that asked to be removed.
    TnijAlarmy();
    for (strpostac& c : m_Characters)
        if (c.used && c.bDelete) DeleteCharacter(&c);
}
