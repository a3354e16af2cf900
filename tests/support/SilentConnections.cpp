/*
 * Opens a batch of ENet connections to one port of this machine. The constructor only starts them;
 * the handshakes advance through repeated calls of Service, and Connected counts the peers that
 * have got through.
 */
#include "tests/support/SilentConnections.h"

#include <enet/enet.h>

#include <vector>

namespace test {

struct SilentConnections::Impl {
    ENetHost* host = nullptr;
    std::vector<ENetPeer*> peers;
};

SilentConnections::SilentConnections(uint16_t port, int count) : m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->host = enet_host_create(nullptr, size_t(count), 2, 0, 0);
    if (!m_pImpl->host) return;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    for (int i = 0; i < count; ++i)
        if (ENetPeer* peer = enet_host_connect(m_pImpl->host, &address, 2, 0)) m_pImpl->peers.push_back(peer);
}

SilentConnections::~SilentConnections() {
    if (m_pImpl->host) enet_host_destroy(m_pImpl->host);
}

void SilentConnections::Service() {
    ENetEvent event;
    // The zero timeout ends the loop as soon as no event waits; a received packet belongs to the
    // caller, hence the destroy.
    while (m_pImpl->host && enet_host_service(m_pImpl->host, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
}

int SilentConnections::Connected() const {
    int n = 0;
    for (const ENetPeer* peer : m_pImpl->peers) n += peer->state == ENET_PEER_STATE_CONNECTED;
    return n;
}

}  // namespace test
