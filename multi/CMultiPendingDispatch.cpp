// Until the wire messages arrive: a client takes the slot the server gives it,
// everything else waits.
#include "multi/CMulti.h"

void CMulti::DispatchMessage(const uint8_t* message, size_t size, net::DPNID /*sender*/) {
    if (message && size > 0 && message[0] == 1 && m_iNetMode == 2) HandlePlayerSlotMessage(message, size);
}

void CMulti::QueueMessage(const uint8_t* /*message*/, size_t /*size*/, net::DPNID /*sender*/) {}

void CMulti::UpdateKolejkeOgolna() {}
