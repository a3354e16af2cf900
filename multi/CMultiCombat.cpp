// Shots, deaths, respawns and corpses: the replicated shot and the hits the
// shooter judges, rockets, effects and grenades replayed on every peer, the
// kill accounting, the respawn requests the server serves at start points,
// and the rag-doll corpses the dead leave for 30 s.
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"

#include <cstring>

using wire::Built;

void CMulti::SendPlayerKilled(bool headShot) {
    NoteCall("CMulti::SendPlayerKilled");
    if (m_iNetMode == 0) return;
    Built m(M_PLAYER_KILLED);
    const bool byPlayer = m_iLastAttacker >= 0 && m_iLastAttacker < kMaxPlayers;
    m.out.WriteU8(byPlayer ? uint8_t(m_iLastAttacker) : uint8_t(kNoSlot));
    m.out.WriteU8(uint8_t(m_iMySlot));
    m.out.WriteZeros(2);
    plat::WriteVector(m.out, Player.m_vPosition);
    m.out.WriteU8(headShot ? 1 : 0);
    m.out.WriteZeros(3);
    PostBoth(m.bytes, m.Size(), false);
}

// PENDING: everything below is built by the shots and deaths' work.
bool CMulti::BulletHit(const ItemDescription* /*weapon*/, const IntersectResult* /*hit*/, HOBJECT /*shooter*/,
                       int /*hitCode*/) {
    NoteCall("CMulti::BulletHit");
    return false;
}
void CMulti::ReadMultiCamera() {}
void CMulti::AddCorpse(uint32_t /*slot*/, const Vec3& /*position*/) {}
void CMulti::DeleteCorpses(int /*slot*/) {}
void CMulti::StworzWlasciwegoTrupa(int /*corpse*/) {}
void CMulti::Zrespawnuj(int /*task*/) {}
void CMulti::QueueRespawnRequest(uint32_t /*slot*/) {}
void CMulti::UpdateRespawnInput() {}
void CMulti::UpdateZadaniaRespawnu() {}
void CMulti::UpdateCorpses() {}
void CMulti::UpdateRespawnTasks() {}
void CMulti::ReceiveShot(const uint8_t* /*message*/, size_t /*size*/, net::DPNID /*sender*/) {}
void CMulti::ReceiveRocket(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveEffect(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveGrenade(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePlayerKilled(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveRespawnRequest(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveRespawned(const uint8_t* /*message*/, size_t /*size*/) {}
