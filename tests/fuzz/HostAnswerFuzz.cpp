// A host's answer to the search as the client's handler keeps it: the bytes
// are the announced session (its length first, as the layer reports it, then
// the reserved data) and the session name. A kept entry has its texts ended
// within their fields and a game mode the game knows; the list never grows
// past its 63 entries.
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    MultiTestAccess::HostCount() = 0;
    net::ApplicationDesc desc;
    desc.application = MultiTestAccess::ApplicationGuid();
    plat::ByteReader r(data, size);
    desc.reservedSize = r.ReadU32();
    const size_t reserved = r.Remaining() < sizeof desc.reserved ? r.Remaining() : sizeof desc.reserved;
    r.ReadBytes(desc.reserved, reserved);
    const size_t nameBytes = r.Remaining() < sizeof desc.sessionName ? r.Remaining() : sizeof desc.sessionName;
    r.ReadBytes(desc.sessionName, nameBytes);
    net::Address sender;
    std::memset(sender.host, 'h', sizeof sender.host);   // not ended: the handler must end it
    net::Event event;
    event.type = net::EventType::EnumHostsResponse;
    event.desc = &desc;
    event.sender = &sender;
    // The same answer again and again, as a host repeating itself.
    for (int i = 0; i < 70; ++i) MultiTestAccess::OnClientEvent(event);

    const char* fault = nullptr;
    if (MultiTestAccess::HostCount() < 0 || MultiTestAccess::HostCount() > CMulti::kMaxHosts - 1)
        fault = "the host list overflowed";
    for (int i = 0; i < MultiTestAccess::HostCount() && !fault; ++i) {
        const strMultiHost& h = MultiTestAccess::Hosts()[i];
        if (!std::memchr(h.session.m_szName, '\0', sizeof h.session.m_szName) ||
            !std::memchr(h.session.m_szWorld, '\0', sizeof h.session.m_szWorld) ||
            !std::memchr(h.address.host, '\0', sizeof h.address.host) ||
            h.sessionName[net::kSessionNameChars - 1] != 0)
            fault = "a kept text is not ended within its field";
        else if (h.session.m_iGameMode < 0 || h.session.m_iGameMode > 3)
            fault = "an unknown game mode was kept";
    }
    if (fault) {
        std::fprintf(stderr, "fuzz: %s\n", fault);
        std::abort();
    }
    return 0;
}
