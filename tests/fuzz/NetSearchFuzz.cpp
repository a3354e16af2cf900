// A datagram as the network layer takes one from outside: as a host search's
// reply and query, a client's greeting and the server's answer to it. What is
// taken must come out again as the same bytes.
#include "platform/net/NetWire.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void MustMatch(const std::vector<uint8_t>& again, const uint8_t* data, size_t size, const char* what) {
    if (again.size() == size && std::memcmp(again.data(), data, size) == 0) return;
    std::fprintf(stderr, "fuzz: a %s taken and written again changes its bytes\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    net::ApplicationDesc desc;
    uint16_t port = 0;
    std::string error;
    if (net::DecodeSearchReply(data, size, desc, port, &error)) {
        // What the host list keeps must mean something.
        if (!fuzz::Within(desc.maxPlayers, 0, net::kMostAnnouncedPlayers) ||
            !fuzz::Within(desc.currentPlayers, 0, net::kMostAnnouncedPlayers))
            fuzz::Implausible("search reply: player count " + std::to_string(desc.maxPlayers) + " / " +
                              std::to_string(desc.currentPlayers));
        if (port == 0 || (desc.flags & ~net::kClientServer) != 0 || desc.reservedSize > uint32_t(net::kReservedDataMax))
            fuzz::Implausible("search reply: port " + std::to_string(port) + ", flags " + std::to_string(desc.flags) +
                              ", reserved " + std::to_string(desc.reservedSize));
        // A name with units after its terminator reads back cut at it, so only
        // the description it gave is compared.
        std::vector<uint8_t> again = net::EncodeSearchReply(desc, port);
        net::ApplicationDesc reread;
        uint16_t portAgain = 0;
        if (!net::DecodeSearchReply(again.data(), again.size(), reread, portAgain) || portAgain != port ||
            reread.reservedSize != desc.reservedSize || std::memcmp(reread.reserved, desc.reserved, desc.reservedSize) != 0 ||
            std::u16string(reread.sessionName) != std::u16string(desc.sessionName)) {
            std::fprintf(stderr, "fuzz: a search reply written again reads back otherwise\n");
            std::abort();
        }
    } else if (error.empty()) {
        std::fprintf(stderr, "fuzz: a refused search reply gave no reason\n");
        std::abort();
    }
    net::Guid guid;
    if (net::DecodeSearchQuery(data, size, guid)) MustMatch(net::EncodeSearchQuery(guid), data, size, "search query");
    if (net::DecodeHello(data, size, guid)) MustMatch(net::EncodeHello(guid), data, size, "greeting");
    net::ConnectAnswer answer{};
    net::DPNID player = 0;
    if (net::DecodeConnectAnswer(data, size, answer, player))
        MustMatch(net::EncodeConnectAnswer(answer, player), data, size, "connect answer");
    return 0;
}
