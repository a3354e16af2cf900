// The session's send primitives and slot look-ups as the wire messages need
// them, until the session's own arrive: nothing leaves this program.
#include "multi/CMulti.h"

void CMulti::SendToAll(const uint8_t*, uint32_t, bool, bool) {}
void CMulti::SendToPlayer(uint32_t, const uint8_t*, uint32_t, bool) {}
void CMulti::SendToServer(const uint8_t*, uint32_t, bool) {}
void CMulti::SendToOthers(const uint8_t*, uint32_t, uint32_t, uint32_t, bool) {}

uint32_t CMulti::FirstFreeSlot() const {
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        if (!m_Players[i].m_bActive) return i;
    return kNoSlot;
}

uint32_t CMulti::FindSlotByDpnid(net::DPNID id) const {
    if (id == 0) return 0;
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        if (m_Players[i].m_bActive && m_Players[i].m_Dpnid == id) return i;
    return kNoSlot;
}
