// Messages from a peer as the multiplayer session takes them: each goes
// through the dispatch of this side's role (a server hearing its clients, or
// a client hearing its server) and the queue is drained between them and at
// the end, so every handler meets whatever arrived. The input's first byte
// chooses the role and when to drain; then come messages, each a 16-bit
// little-endian length and its bytes, the first naming the sending
// connection.
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <cstddef>
#include <cstdint>

namespace {

// The players a server knows: itself in slot 0 and two clients.
constexpr net::DPNID kClients[] = {0, 101, 102, 999};

void Seat(int slot, net::DPNID id, const char* name) {
    strMultiPlayer& p = MultiTestAccess::Players()[slot];
    p.m_bActive = true;
    p.m_bIntroduced = true;
    p.m_Dpnid = id;
    CopyText(p.m_szName, sizeof p.m_szName, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    if (size < 1) return 0;
    MultiTestAccess::Reset();
    const uint8_t mode = data[0];
    MultiTestAccess::SetRole((mode & 1) ? NetRole::Client : NetRole::Server);
    MultiTestAccess::MySlot() = (mode & 1) ? 1 : 0;
    Seat(0, 0, "Host");
    Seat(1, 101, "Ala");
    Seat(2, 102, "Bob");
    const bool drainEach = (mode & 2) != 0;

    plat::ByteReader in(data + 1, size - 1);
    while (in.Remaining() >= 2) {
        const size_t length = in.ReadU16();
        if (length == 0 || length > in.Remaining()) break;
        const std::span<const uint8_t> message = in.Take(length);
        const net::DPNID sender = Multi.IsServer() ? kClients[message[0] % 4] : 0;
        MultiTestAccess::DispatchMessage(message.data() + 1, message.size() - 1, sender);
        if (drainEach) MultiTestAccess::UpdateKolejkeOgolna();
    }
    for (int i = 0; i < 3; ++i) MultiTestAccess::UpdateKolejkeOgolna();
    // The frame steps that use what the players' messages stored.
    MultiTestAccess::UpdateSoundEvents();
    MultiTestAccess::UpdatePlacingAvatars();
    MultiTestAccess::UpdateAvatarAnimations();
    MultiTestAccess::UpdateStateBroadcast();
    MultiTestAccess::Reset();
    return 0;
}
