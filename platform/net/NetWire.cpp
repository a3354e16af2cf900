/*
 * Turns search queries, search replies, greetings and connect answers into bytes and back. Each
 * encoder writes a four-byte tag and then its fields; the matching decoder checks the tag, reads
 * the fields in the same order into locals and assigns the caller's outputs only after the last
 * check, so a failed decode leaves them as they were. Query and greeting share one layout and one
 * pair of helpers, differing only in their tag. No state is kept between calls.
 */
#include "platform/net/NetWire.h"

#include "platform/Bytes.h"

#include <algorithm>
#include <cstring>

namespace net {
namespace {

constexpr char kQueryTag[4] = {'Z', 'S', 'Q', '1'};
constexpr char kReplyTag[4] = {'Z', 'S', 'R', '1'};
constexpr char kHelloTag[4] = {'Z', 'H', 'I', '1'};
constexpr char kAnswerTag[4] = {'Z', 'A', 'N', '1'};

bool ReadTag(plat::ByteReader& in, const char (&tag)[4]) {
    auto bytes = in.Take(4);
    // Ok is asked first, so an input shorter than the tag is never compared.
    return in.Ok() && std::memcmp(bytes.data(), tag, 4) == 0;
}

std::vector<uint8_t> TaggedGuid(const char (&tag)[4], const Guid& application) {
    std::vector<uint8_t> out;
    plat::ByteWriter w(out);
    w.WriteBytes(tag, 4);
    w.WriteBytes(application.bytes, sizeof application.bytes);
    return out;
}

bool ReadTaggedGuid(const uint8_t* data, size_t size, const char (&tag)[4], Guid& application) {
    plat::ByteReader in(data, size);
    if (!ReadTag(in, tag)) return false;
    Guid read;
    in.ReadBytes(read.bytes, sizeof read.bytes);
    // Only the exact length passes: 4 tag bytes and 16 id bytes. A 21st byte is refused just like
    // a missing one.
    if (!in.Ok() || in.Remaining() != 0) return false;
    application = read;
    return true;
}

bool Refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

std::vector<uint8_t> EncodeSearchQuery(const Guid& application) { return TaggedGuid(kQueryTag, application); }

bool DecodeSearchQuery(const uint8_t* data, size_t size, Guid& application) {
    return ReadTaggedGuid(data, size, kQueryTag, application);
}

std::vector<uint8_t> EncodeSearchReply(const ApplicationDesc& desc, uint16_t sessionPort) {
    std::vector<uint8_t> out;
    plat::ByteWriter w(out);
    w.WriteBytes(kReplyTag, 4);
    w.WriteBytes(desc.application.bytes, sizeof desc.application.bytes);
    w.WriteU32(desc.flags);
    w.WriteU32(desc.maxPlayers);
    w.WriteU32(desc.currentPlayers);
    w.WriteU16(sessionPort);
    // Counting stops at 127 units, so the terminator still fits in the 128 the decoder allows. A
    // name of 4 units is announced as 5 and followed by a 0.
    size_t length = 0;
    while (length < size_t(kSessionNameChars - 1) && desc.sessionName[length] != 0) ++length;
    w.WriteU16(uint16_t(length + 1));
    for (size_t i = 0; i < length; ++i) w.WriteU16(desc.sessionName[i]);
    w.WriteU16(0);
    // The clamped size is both announced and written, so the two agree: a reservedSize of 300
    // sends 236 and 236 bytes.
    uint32_t reservedSize = std::min<uint32_t>(desc.reservedSize, kReservedDataMax);
    w.WriteU32(reservedSize);
    w.WriteBytes(desc.reserved, reservedSize);
    return out;
}

bool DecodeSearchReply(const uint8_t* data, size_t size, ApplicationDesc& desc, uint16_t& sessionPort,
                       std::string* error) {
    plat::ByteReader in(data, size);
    if (!ReadTag(in, kReplyTag)) return Refuse(error, "not a search reply");
    ApplicationDesc read;
    in.ReadBytes(read.application.bytes, sizeof read.application.bytes);
    read.flags = in.ReadU32();
    read.maxPlayers = in.ReadU32();
    read.currentPlayers = in.ReadU32();
    uint16_t port = in.ReadU16();
    uint16_t nameUnits = in.ReadU16();
    // One check covers all the fixed fields read above; none of their values is used before it.
    if (!in.Ok()) return Refuse(error, "search reply too short");
    if ((read.flags & ~kClientServer) != 0) return Refuse(error, "search reply's flags unknown");
    if (read.maxPlayers > kMostAnnouncedPlayers || read.currentPlayers > kMostAnnouncedPlayers)
        return Refuse(error, "search reply's player counts out of range");
    if (port == 0) return Refuse(error, "search reply's session port is 0");
    if (nameUnits == 0 || nameUnits > kSessionNameChars) return Refuse(error, "search reply's name size out of range");
    // nameUnits is at most 128 here, so the loop below stays inside sessionName. A count of 5
    // needs 10 bytes left.
    if (in.Remaining() < size_t(nameUnits) * 2) return Refuse(error, "search reply's name goes past its end");
    bool terminated = false;
    for (uint16_t i = 0; i < nameUnits; ++i) {
        read.sessionName[i] = char16_t(in.ReadU16());
        // A zero at any position counts as the terminator, not just one in the last unit.
        terminated = terminated || read.sessionName[i] == 0;
    }
    if (!terminated) return Refuse(error, "search reply's name is not terminated");
    read.reservedSize = in.ReadU32();
    if (!in.Ok()) return Refuse(error, "search reply too short");
    // Must come before the copy, because the destination array holds only kReservedDataMax bytes.
    if (read.reservedSize > uint32_t(kReservedDataMax)) return Refuse(error, "search reply's reserved data too long");
    if (in.Remaining() < read.reservedSize) return Refuse(error, "search reply's reserved data goes past its end");
    in.ReadBytes(read.reserved, read.reservedSize);
    if (in.Remaining() != 0) return Refuse(error, "search reply longer than its sizes say");
    desc = read;
    sessionPort = port;
    return true;
}

std::vector<uint8_t> EncodeHello(const Guid& application) { return TaggedGuid(kHelloTag, application); }

bool DecodeHello(const uint8_t* data, size_t size, Guid& application) {
    return ReadTaggedGuid(data, size, kHelloTag, application);
}

// The pairing of answer and id is left to the caller: DecodeConnectAnswer refuses an acceptance
// with id 0 and a refusal with any other id.
std::vector<uint8_t> EncodeConnectAnswer(ConnectAnswer answer, DPNID player) {
    std::vector<uint8_t> out;
    plat::ByteWriter w(out);
    w.WriteBytes(kAnswerTag, 4);
    w.WriteU8(uint8_t(answer));
    w.WriteU32(player);
    return out;
}

bool DecodeConnectAnswer(const uint8_t* data, size_t size, ConnectAnswer& answer, DPNID& player) {
    plat::ByteReader in(data, size);
    if (!ReadTag(in, kAnswerTag)) return false;
    uint8_t code = in.ReadU8();
    DPNID id = in.ReadU32();
    if (!in.Ok() || in.Remaining() != 0) return false;
    // The range is checked on the raw byte, so only a named ConnectAnswer is ever cast.
    if (code < uint8_t(ConnectAnswer::Accepted) || code > uint8_t(ConnectAnswer::ForeignGame)) return false;
    // Both sides must agree: code 1 with id 0 fails, and so does code 2 with id 7.
    if ((code == uint8_t(ConnectAnswer::Accepted)) != (id != 0)) return false;
    answer = ConnectAnswer(code);
    player = id;
    return true;
}

}  // namespace net
