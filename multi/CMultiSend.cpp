// The send primitives of each role, the slots of the player table and the
// session description the server announces.
#include "multi/CMulti.h"

#include "base/Console.h"

namespace {

uint32_t SendOptions(bool guaranteed, bool highPriority, bool noLoopback) {
    uint32_t flags = 0;
    if (guaranteed) flags |= net::kGuaranteed;
    if (highPriority) flags |= net::kPriorityHigh;
    if (noLoopback) flags |= net::kNoLoopback;
    return flags;
}

// Guaranteed messages wait as long as they must; the others are worth
// nothing once stale.
uint32_t SendTimeout(bool guaranteed) { return guaranteed ? 0 : net::kUnguaranteedTimeoutMs; }

}  // namespace

void CMulti::SendToAll(const uint8_t* message, uint32_t payloadLength, bool guaranteed, bool highPriority) {
    if (!IsServer() || !message || !m_pDPServer) return;
    m_pDPServer->SendTo(net::kAllPlayers, message, size_t(payloadLength) + 1, SendTimeout(guaranteed),
                        SendOptions(guaranteed, highPriority, true));
}

void CMulti::SendToPlayer(uint32_t slot, const uint8_t* message, uint32_t payloadLength, bool guaranteed) {
    if (!IsServer() || !message || !m_pDPServer || slot >= kNoSlot) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const strMultiPlayer& p = m_Players[slot];
    // The server's own slot has no connection to send over.
    if (!p.m_bActive || p.m_Dpnid == 0) return;
    m_pDPServer->SendTo(p.m_Dpnid, message, size_t(payloadLength) + 1, SendTimeout(guaranteed),
                        SendOptions(guaranteed, true, true));
}

void CMulti::SendToServer(const uint8_t* message, uint32_t payloadLength, bool guaranteed) {
    if (!IsClient() || !message || m_bSessionLost || !m_pDPClient) return;
    m_pDPClient->Send(message, size_t(payloadLength) + 1, SendTimeout(guaranteed), SendOptions(guaranteed, true, false));
}

void CMulti::SendToOthers(const uint8_t* message, uint32_t payloadLength, uint32_t exceptA, uint32_t exceptB,
                          bool guaranteed) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (uint32_t slot = 0; slot < kMaxPlayers; ++slot) {
        const strMultiPlayer& p = m_Players[slot];
        if (p.m_bActive && p.m_bIntroduced && slot != exceptA && slot != exceptB)
            SendToPlayer(slot, message, payloadLength, guaranteed);
    }
}

uint32_t CMulti::FirstFreeSlot() const {
    for (uint32_t slot = 0; slot < kMaxPlayers; ++slot)
        if (!m_Players[slot].m_bActive) return slot;
    return kNoSlot;
}

uint32_t CMulti::FindSlotByDpnid(net::DPNID id) const {
    if (id == 0) return 0;
    for (uint32_t slot = 0; slot < kMaxPlayers; ++slot)
        if (m_Players[slot].m_bActive && m_Players[slot].m_Dpnid == id) return slot;
    return kNoSlot;
}

void CMulti::DisconnectPlayer(uint32_t slot) {
    if (slot >= kNoSlot) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    strMultiPlayer& p = m_Players[slot];
    Console.PrintConcat2(p.m_szName, " has been disconnected");
    // Only an introduced player was counted in; one turned away at its
    // introduction, or gone before it, never was.
    if (IsServer() && p.m_bIntroduced && m_Session.m_iCurrentPlayers > 0) --m_Session.m_iCurrentPlayers;
    const net::DPNID connection = p.m_Dpnid;
    p.m_bActive = 0;
    p.m_bIntroduced = 0;
    // A player the server turns away must not stay connected.
    if (IsServer() && connection != 0 && m_pDPServer) m_pDPServer->DestroyClient(connection);
    const uint8_t message[2] = {M_PLAYER_LEFT, uint8_t(slot)};
    if (IsServer()) Post(Route::All, message, sizeof message, true, false);
}

void CMulti::UpdateSessionDescription() {
    if (!m_pDPServer) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Session.Write(m_AppDesc.reserved);
    m_AppDesc.reservedSize = strMultiSession::kBytes;
    m_pDPServer->SetApplicationDesc(m_AppDesc);
}
