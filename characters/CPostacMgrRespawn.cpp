// Respawners put characters into the world.
// (Stand-in body until this file is written: the request is kept and nobody made.)
#include "characters/CPostacMgr.h"

#include "base/TextUtils.h"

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
