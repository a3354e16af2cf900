// The character manager (stand-in).
#include "characters/CPostacMgr.h"

#include "base/TextUtils.h"

CPostacMgr PostacMgr;

CPostac* CPostacMgr::RespawnCharacter(const char* description, const Vec3* position, const ERotation* rotation,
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

CPostac* CPostacMgr::FindCharacterByName(const char* name) {
    if (!name || !*name) return nullptr;
    for (CPostac& c : m_Characters)
        if (c.m_bActive && CompareNoCase(c.m_szName, name) == 0) return &c;
    return nullptr;
}

void CPostacMgr::Reset() { *this = CPostacMgr(); }
