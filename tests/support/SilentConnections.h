// Connections to a session that never say a word: the network layer's own
// handshake is made and kept going, but no greeting ever follows, as a
// client bent on taking every connection of a host would do. Tests use them
// to show that such connections keep no honest player out.
#pragma once
#include <cstdint>
#include <memory>

namespace test {

class SilentConnections {
public:
    // Opens count connections to the session port of this machine.
    SilentConnections(uint16_t port, int count);
    ~SilentConnections();
    SilentConnections(const SilentConnections&) = delete;
    SilentConnections& operator=(const SilentConnections&) = delete;

    // Keeps the connections going (the layer's own traffic, never a greeting).
    void Service();
    // How many are connected now.
    int Connected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace test
