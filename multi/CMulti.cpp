// The one multiplayer manager, and what other folders call on it that the
// wire messages will send: until then each keeps what it was given.
#include "multi/CMulti.h"

#include "base/CallNotes.h"
#include "base/TextUtils.h"

CMulti Multi;

bool CMulti::SendChat(const char* text) {
    CopyText(m_szLastChat, sizeof m_szLastChat, text);
    return false;
}

void CMulti::SendObjectDeath(HOBJECT object) {
    NoteCall("CMulti::SendObjectDeath");
    m_hLastObjectDeath = object;
}

void CMulti::SendGrenadeExplosion(uint8_t thrower, int32_t throwerId, const char* effect, const Vec3& position) {
    NoteCall("CMulti::SendGrenadeExplosion");
    m_LastGrenadeExplosion.thrower = thrower;
    m_LastGrenadeExplosion.throwerId = throwerId;
    CopyText(m_LastGrenadeExplosion.effect, sizeof m_LastGrenadeExplosion.effect, effect);
    m_LastGrenadeExplosion.position = position;
}

void CMulti::SendEffect(uint8_t owner, int32_t effectId, const char* name, const Vec3& position) {
    NoteCall("CMulti::SendEffect");
    m_LastEffect.owner = owner;
    m_LastEffect.effectId = effectId;
    CopyText(m_LastEffect.name, sizeof m_LastEffect.name, name ? name : "");
    m_LastEffect.position = position;
}

void CMulti::SendObjectAction(HOBJECT object, bool byPlayer) {
    NoteCall("CMulti::SendObjectAction");
    m_hLastObjectAction = object;
    m_bLastObjectActionByPlayer = byPlayer;
}

void CMulti::SendPlayerTeleport(const Vec3& position) {
    NoteCall("CMulti::SendPlayerTeleport");
    m_vLastPlayerTeleport = position;
}
