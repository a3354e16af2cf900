// The layer's own bytes beside the game's messages: the host search's query
// and reply (plain UDP on the session port + 1) and the greeting a client
// sends on connecting with the server's answer to it. Pure functions over
// bytes, so a damaged or hostile datagram is refused here before anything
// acts on it.
//
// Query:  "ZSQ1", the game's Guid (16 bytes).
// Reply:  "ZSR1", Guid, flags u32, max players u32, current players u32,
//         session port u16, name units u16 (terminator included, 1..128),
//         the name's UTF-16 units, reserved size u32 (at most 236), the
//         reserved bytes; nothing after them.
// Hello:  "ZHI1", Guid: the first message a client sends on its connection.
// Answer: "ZAN1", answer u8, the client's player id u32 (0 unless accepted).
// Every number is little-endian.
#pragma once
#include "platform/net/Net.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

inline constexpr size_t kSearchQuerySize = 20;
inline constexpr size_t kHelloSize = 20;
inline constexpr size_t kAnswerSize = 9;
// A reply's player counts are at most this (a session holds far fewer); its
// flags only kClientServer and its session port is never 0.
inline constexpr uint32_t kMostAnnouncedPlayers = 4096;

std::vector<uint8_t> EncodeSearchQuery(const Guid& application);
bool DecodeSearchQuery(const uint8_t* data, size_t size, Guid& application);

// The name is cut to 127 units when it is not terminated sooner; reserved
// bytes beyond kReservedDataMax are not sent.
std::vector<uint8_t> EncodeSearchReply(const ApplicationDesc& desc, uint16_t sessionPort);
// False, with the reason in error when given, for a reply that is short,
// longer than its sizes say, announces more than kReservedDataMax reserved
// bytes or more than kSessionNameChars name units, or whose name has no
// terminator. desc is filled only on success.
bool DecodeSearchReply(const uint8_t* data, size_t size, ApplicationDesc& desc, uint16_t& sessionPort,
                       std::string* error = nullptr);

enum class ConnectAnswer : uint8_t {
    Accepted = 1,
    Refused = 2,       // the server's handler turned the client away
    ForeignGame = 3,   // the greeting named another game
};

std::vector<uint8_t> EncodeHello(const Guid& application);
bool DecodeHello(const uint8_t* data, size_t size, Guid& application);
std::vector<uint8_t> EncodeConnectAnswer(ConnectAnswer answer, DPNID player);
bool DecodeConnectAnswer(const uint8_t* data, size_t size, ConnectAnswer& answer, DPNID& player);

}  // namespace net
