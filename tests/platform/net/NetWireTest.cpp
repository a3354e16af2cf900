// The layer's own bytes: the host search's query and reply and the connect
// greeting, their stored layout and every way a damaged reply is refused.
#include "platform/net/NetWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr net::Guid kGame{{0xE5, 0xF2, 0x9F, 0xCA, 0x7B, 0xD2, 0x54, 0xFA, 0x53, 0x12, 0x7F, 0x2C, 0x22, 0x00, 0xC7, 0x23}};

// Kept small so that SmallReply can spell out its bytes by hand. The two functions describe the
// same session and must be changed together. The second name unit lies above 0xFF, which brings
// the byte order of the name into the check.
net::ApplicationDesc SmallDesc() {
    net::ApplicationDesc desc;
    desc.flags = net::kClientServer;
    desc.application = kGame;
    desc.maxPlayers = 16;
    desc.currentPlayers = 3;
    desc.sessionName[0] = u'A';
    desc.sessionName[1] = u'ż';
    desc.reserved[0] = 7;
    desc.reserved[1] = 8;
    desc.reservedSize = 2;
    return desc;
}

Bytes GuidBytes() { return Bytes(std::begin(kGame.bytes), std::end(kGame.bytes)); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The small description's reply, laid out by hand.
Bytes SmallReply() {
    // The fields start at 0 for the tag, 4 for the game, 20 for the flags, 32 for the port, 34 for
    // the name and 42 for the reserved size, 48 bytes in all. Numbers are stored lowest byte
    // first: port 0x1234 becomes 0x34, 0x12, and the name unit U+017C becomes 0x7C, 0x01. The
    // damage cases below use these offsets.
    return Join({{'Z', 'S', 'R', '1'},
                 GuidBytes(),
                 {1, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0},   // flags, max and current players
                 {0x34, 0x12},                             // session port
                 {3, 0, 'A', 0, 0x7C, 0x01, 0, 0},         // three name units, the terminator included
                 {2, 0, 0, 0, 7, 8}});                     // reserved size and bytes
}

TEST(NetWire, TheQueryAndTheReplyHaveTheirLayout) {
    EXPECT_EQ(net::EncodeSearchQuery(kGame), Join({{'Z', 'S', 'Q', '1'}, GuidBytes()}));
    EXPECT_EQ(net::EncodeSearchReply(SmallDesc(), 0x1234), SmallReply());
    EXPECT_EQ(net::EncodeHello(kGame), Join({{'Z', 'H', 'I', '1'}, GuidBytes()}));
    // Four different bytes in the id make a swapped order visible: 0x0D comes first and 0x0A last.
    EXPECT_EQ(net::EncodeConnectAnswer(net::ConnectAnswer::Accepted, 0x0A0B0C0D),
              (Bytes{'Z', 'A', 'N', '1', 1, 0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST(NetWire, AFullReplyReadsBackWhole) {
    net::ApplicationDesc desc = SmallDesc();
    // Fills all units but the last, which stays the terminator, so this is the longest name that
    // travels uncut.
    std::fill(std::begin(desc.sessionName), std::end(desc.sessionName) - 1, u'ś');
    for (int i = 0; i < net::kReservedDataMax; ++i) desc.reserved[i] = uint8_t(255 - i);
    desc.reservedSize = net::kReservedDataMax;
    Bytes bytes = net::EncodeSearchReply(desc, 24681);
    net::ApplicationDesc read;
    uint16_t port = 0;
    std::string error;
    ASSERT_TRUE(net::DecodeSearchReply(bytes.data(), bytes.size(), read, port, &error)) << error;
    EXPECT_EQ(port, 24681);
    EXPECT_EQ(read.application, desc.application);
    EXPECT_EQ(read.flags, desc.flags);
    EXPECT_EQ(read.maxPlayers, desc.maxPlayers);
    EXPECT_EQ(read.currentPlayers, desc.currentPlayers);
    EXPECT_TRUE(std::equal(std::begin(desc.sessionName), std::end(desc.sessionName), read.sessionName));
    EXPECT_EQ(read.reservedSize, desc.reservedSize);
    EXPECT_TRUE(std::equal(std::begin(desc.reserved), std::end(desc.reserved), read.reserved));
}

TEST(NetWire, AnUnterminatedNameIsSentCutAndTerminated) {
    net::ApplicationDesc desc = SmallDesc();
    std::fill(std::begin(desc.sessionName), std::end(desc.sessionName), u'x');
    desc.reservedSize = 9999;   // more than there is: only what there is goes out
    Bytes bytes = net::EncodeSearchReply(desc, 1);
    net::ApplicationDesc read;
    uint16_t port = 0;
    ASSERT_TRUE(net::DecodeSearchReply(bytes.data(), bytes.size(), read, port));
    // The encoder gives up the last unit of the full array to make room for the terminator, so one
    // unit fewer comes back.
    EXPECT_EQ(std::u16string(read.sessionName), std::u16string(net::kSessionNameChars - 1, u'x'));
    EXPECT_EQ(read.reservedSize, uint32_t(net::kReservedDataMax));
}

TEST(NetWire, DamagedRepliesAreRefusedAndLeaveTheDescriptionAlone) {
    // Offsets in the small reply: the name's unit count at 34, its units from
    // 36, the reserved size at 42.
    struct Case {
        const char* what;
        // Changes a fresh copy of the good reply in one respect. Setting the top byte of a number
        // makes it huge: 0x80 at offset 45 turns the reserved size 2 into 0x80000002. A 1 at
        // offset 30 raises the current players from 3 to 65539.
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"another tag", [](Bytes& b) { b[3] = '2'; }},
        {"cut in the header", [](Bytes& b) { b.resize(30); }},
        {"cut in the name", [](Bytes& b) { b.resize(39); }},
        {"cut before the reserved size", [](Bytes& b) { b.resize(42); }},
        {"cut in the reserved bytes", [](Bytes& b) { b.pop_back(); }},
        {"a byte beyond its sizes", [](Bytes& b) { b.push_back(0); }},
        {"no name units", [](Bytes& b) { b[34] = 0; }},
        {"more name units than a name holds", [](Bytes& b) { b[34] = 129; }},
        {"more name units than arrived", [](Bytes& b) { b[34] = 100; }},
        {"a name without terminator", [](Bytes& b) { b[40] = 'x'; }},
        {"more reserved bytes than a host announces", [](Bytes& b) {
             b[42] = net::kReservedDataMax + 1;
             // The buffer grows along with the count, so the claimed bytes are really there and
             // the reply cannot be refused for lack of them.
             b.resize(b.size() + net::kReservedDataMax);
         }},
        {"a reserved size beyond what arrived", [](Bytes& b) { b[42] = 3; }},
        {"a huge reserved size", [](Bytes& b) { b[45] = 0x80; }},
        // Flags at 20, the player counts at 24 and 28, the port at 32.
        {"an unknown flag", [](Bytes& b) { b[21] = 1; }},
        {"more players than any session holds", [](Bytes& b) { b[27] = 0x80; }},
        {"more current players than any session holds", [](Bytes& b) { b[30] = 1; }},
        {"no session port", [](Bytes& b) { b[32] = b[33] = 0; }},
    };
    for (const Case& c : cases) {
        Bytes bytes = SmallReply();
        c.damage(bytes);
        net::ApplicationDesc desc;
        // This 42 and the port's 7 are markers. The decoder must write to its outputs only when
        // the whole reply is good, so both have to survive the failed call.
        desc.maxPlayers = 42;
        uint16_t port = 7;
        std::string error;
        EXPECT_FALSE(net::DecodeSearchReply(bytes.data(), bytes.size(), desc, port, &error)) << c.what;
        // A refusal must also give its reason when the caller passes a string for it.
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(desc.maxPlayers, 42u) << c.what;
        EXPECT_EQ(port, 7) << c.what;
    }
    // Every shorter prefix of a good reply is refused too.
    Bytes good = SmallReply();
    // Runs over the lengths 0 to 47 of the 48-byte reply, so a cut at a field boundary is covered
    // as well as one inside a field.
    for (size_t size = 0; size < good.size(); ++size) {
        net::ApplicationDesc desc;
        uint16_t port = 0;
        EXPECT_FALSE(net::DecodeSearchReply(good.data(), size, desc, port)) << size;
    }
}

TEST(NetWire, QueriesGreetingsAndAnswersAreTakenOnlyWhole) {
    Bytes query = net::EncodeSearchQuery(kGame);
    Bytes hello = net::EncodeHello(kGame);
    net::Guid guid;
    ASSERT_TRUE(net::DecodeSearchQuery(query.data(), query.size(), guid));
    EXPECT_EQ(guid, kGame);
    // One kind is not taken for the other, nor a short or long one.
    EXPECT_FALSE(net::DecodeSearchQuery(hello.data(), hello.size(), guid));
    // Query and greeting have the same length, a tag and a game of 16 bytes, so only the tag tells
    // them apart.
    EXPECT_FALSE(net::DecodeHello(query.data(), query.size(), guid));
    EXPECT_FALSE(net::DecodeSearchQuery(query.data(), query.size() - 1, guid));
    query.push_back(0);
    EXPECT_FALSE(net::DecodeSearchQuery(query.data(), query.size(), guid));

    struct Case {
        const char* what;
        // Tag, one byte for the answer, then the id in four bytes. Id and answer must agree: an
        // accepted client has a nonzero id, while the other answers carry 0.
        Bytes bytes;
        bool ok;
    } answers[] = {
        {"accepted", {'Z', 'A', 'N', '1', 1, 5, 0, 0, 0}, true},
        {"refused", {'Z', 'A', 'N', '1', 2, 0, 0, 0, 0}, true},
        {"another game", {'Z', 'A', 'N', '1', 3, 0, 0, 0, 0}, true},
        {"accepted without an id", {'Z', 'A', 'N', '1', 1, 0, 0, 0, 0}, false},
        {"refused with an id", {'Z', 'A', 'N', '1', 2, 5, 0, 0, 0}, false},
        {"an unknown answer", {'Z', 'A', 'N', '1', 4, 0, 0, 0, 0}, false},
        {"short", {'Z', 'A', 'N', '1', 1, 5, 0, 0}, false},
        {"long", {'Z', 'A', 'N', '1', 1, 5, 0, 0, 0, 0}, false},
    };
    for (const Case& c : answers) {
        net::ConnectAnswer answer{};
        net::DPNID id = 99;
        EXPECT_EQ(net::DecodeConnectAnswer(c.bytes.data(), c.bytes.size(), answer, id), c.ok) << c.what;
        // The answer is compared only after success; what a refused one leaves in the outputs is
        // not checked here. The enumerators have the values of the stored byte, 1 to 3.
        if (c.ok) EXPECT_EQ(uint8_t(answer), c.bytes[4]) << c.what;
    }
}

}  // namespace
