// Received messages: the dispatch by code and role, the queue and its drain,
// the messages refused, the chat lines and the receivers of the objects' and
// characters' messages.
#include "characters/CPostacMgr.h"
#include "game/CPlayer.h"
#include "tests/multi/MultiTestSupport.h"
#include "tests/support/CallLog.h"
#include "tests/support/MultiTestAccess.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace multitest;
using H = wire::Handling;

namespace {

// A well-formed message of the code from the sender in slot `slot`: its
// layout's bytes, the slot where the layout has one, texts empty, no records.
Bytes Minimal(uint8_t code, uint8_t slot) {
    // The bytes go in front to back: first the code, then the zeroed rest, and last the slot
    // written over one of those zeros. A zeroed text field counts as an empty, terminated one, and
    // a zeroed count as no records.
    Bytes m;
    m.u8(code);
    const wire::Rule& rule = wire::RuleOf(code);
    // minBytes includes the code byte already written, so a layout of 13 bytes gets 12 zeros. The
    // test for more than one keeps the subtraction from going below zero for a rule whose minimum
    // is 0 or 1.
    m.zeros(rule.minBytes > 1 ? rule.minBytes - 1 : 0);
    // slotAt is an offset from the start of the message, code byte included, and a negative one
    // marks a layout without a slot.
    if (rule.slotAt >= 0) m.v[size_t(rule.slotAt)] = slot;
    return m;
}

// The handling of each code as the protocol's table gives it: the server's,
// then the clients'.
struct Row {
    uint8_t code;
    H server;
    H client;
};
// This is a second statement of the handling, compared with wire::RuleOf below, so a change to a
// code's handling must be made in both places. The row for code 2, for example, says that a server
// queues it and a client ignores it.
const Row kTable[] = {
    {0, H::AtOnce, H::AtOnce},   {1, H::Ignored, H::AtOnce},  {2, H::Queued, H::Ignored},
    {3, H::Ignored, H::AtOnce},  {4, H::AtOnce, H::Ignored},  {5, H::AtOnce, H::Ignored},
    {6, H::Ignored, H::AtOnce},  {9, H::AtOnce, H::Ignored},  {10, H::Ignored, H::AtOnce},
    {11, H::Queued, H::Queued},  {12, H::Queued, H::Queued},  {13, H::Ignored, H::AtOnce},
    {14, H::Ignored, H::AtOnce}, {15, H::Ignored, H::AtOnce}, {16, H::Queued, H::Ignored},
    {17, H::Ignored, H::AtOnce}, {18, H::Ignored, H::AtOnce}, {19, H::Ignored, H::AtOnce},
    {20, H::Ignored, H::AtOnce}, {21, H::AtOnce, H::AtOnce},  {23, H::Queued, H::Ignored},
    {24, H::Ignored, H::Queued}, {25, H::Ignored, H::Queued}, {26, H::Ignored, H::Queued},
    {27, H::Ignored, H::Queued}, {28, H::Ignored, H::Queued}, {29, H::Ignored, H::Queued},
    {30, H::Ignored, H::Queued}, {31, H::Ignored, H::Queued}, {32, H::Queued, H::Queued},
    {36, H::Ignored, H::AtOnce}, {37, H::Ignored, H::AtOnce}, {38, H::Ignored, H::Queued},
    {39, H::Queued, H::Queued},  {40, H::Queued, H::Queued},  {41, H::Queued, H::Queued},
    {42, H::Queued, H::Queued},  {43, H::Queued, H::Queued},
};
// These are gaps between the table's codes (7, 8, 22, 33, 35), the first code after its last row
// (44), one well beyond, and the largest a byte can hold.
const uint8_t kUnused[] = {7, 8, 22, 33, 35, 44, 100, 255};

}  // namespace

// Each code from a client reaches the server's queue only when the server
// queues it, and from the server a client's only when the client queues it;
// the codes a role ignores, and the unused ones, change nothing.
TEST(Dispatch, EachCodeIsHandledAtOnceQueuedOrIgnoredByRole) {
    for (const Row& row : kTable) {
        for (NetRole role : {NetRole::Server, NetRole::Client}) {
            SCOPED_TRACE("code " + std::to_string(row.code) + " role " + std::to_string(int(role)));
            // A new session for each pair of code and role keeps the cases apart: the count
            // expected below is exactly 0 or 1, so nothing may be left in the queue by the case
            // before.
            Session session(role);
            // What the session's state allows: a connection introduces itself
            // once, and only a player in the world dies.
            if (row.code == M_INTRODUCING) MultiTestAccess::Players()[1].m_bIntroduced = 0;
            MultiTestAccess::Players()[1].m_bSpawned = 1;
            const H expected = role == NetRole::Server ? row.server : row.client;
            const wire::Rule& rule = wire::RuleOf(row.code);
            // The rule itself is checked first, then what the dispatch does with it, so a failure
            // shows which of the two went astray.
            EXPECT_EQ(role == NetRole::Server ? rule.onServer : rule.onClient, expected);
            // Slot 1 is the one kAla speaks from. On the server any other slot would be refused as
            // not the sender's, and a queued code would never reach the queue.
            const Bytes m = Minimal(row.code, 1);
            // The snapshot must follow the changes to the player above and come before the
            // dispatch, or the test's own preparation would count as a difference.
            const Snapshot before;
            MultiTestAccess::DispatchMessage(m.data(), m.size(), role == NetRole::Server ? kAla : 0);
            // No drain runs in this test, so a queued message is still there to be counted, while
            // one handled at once leaves the queue empty.
            EXPECT_EQ(QueuedCount(), expected == H::Queued ? 1 : 0);
            if (expected == H::Ignored) EXPECT_TRUE(Snapshot() == before);
            if (expected == H::Queued) EXPECT_EQ(test::QueuedOf(row.code)->sender, role == NetRole::Server ? kAla : 0u);
        }
    }
    for (uint8_t code : kUnused) {
        for (NetRole role : {NetRole::Server, NetRole::Client}) {
            Session session(role);
            const Bytes m = Bytes().u8(code).zeros(100);
            const Snapshot before;
            MultiTestAccess::DispatchMessage(m.data(), m.size(), role == NetRole::Server ? kAla : 0);
            EXPECT_TRUE(Snapshot() == before) << int(code);
        }
    }
}

TEST(Dispatch, NothingIsHandledOutsideASession) {
    Session session(NetRole::Server);
    // Only the role is taken away; the rest of the session stays as it was set up, so the role
    // alone must stop the messages. The snapshot comes after this change, and a single comparison
    // at the end covers the whole table.
    MultiTestAccess::SetRole(NetRole::Single);
    const Snapshot before;
    for (const Row& row : kTable) {
        const Bytes m = Minimal(row.code, 0);
        MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    }
    EXPECT_TRUE(Snapshot() == before);
}

// Whatever a peer sends that breaks its code's rules is refused with a
// console line, and nothing else changes.
TEST(Dispatch, MalformedAndMisaddressedMessagesAreRefused) {
    struct Case {
        const char* what;
        NetRole role;
        net::DPNID sender;
        Bytes message;
        bool logged = true;   // false: a code this side never handles, passed over silently
    };
    // Most cases differ from an accepted message in one respect. A whole kill is 21 bytes and the
    // truncated one 13. A name field holds 64 bytes with its terminator, so 64 letters are one too
    // many. A shot has a 29-byte header with the hit count in its last byte, then 32 bytes a hit:
    // the first bad shot counts two and brings one, the second brings all nine it counts but
    // exceeds the eight a shot may have. The kill report names the victim in byte 2, here slot 2,
    // while kAla is slot 1.
    const Case cases[] = {
        {"truncated kill", NetRole::Server, kAla, Bytes().u8s({11, 0, 1}).zeros(10)},
        {"truncated state", NetRole::Client, 0, Bytes().u8(20).u8(1).zeros(10)},
        {"truncated chat", NetRole::Server, kAla, Bytes().u8s({0, 1})},
        {"chat unterminated", NetRole::Server, kAla, Bytes().u8s({0, 1, 'a', 'b', 'c'})},
        {"object name unterminated", NetRole::Server, kAla, Bytes().u8s({23, 1}).u8s({'d', 'r', 'z', 'w', 'i'})},
        {"object name past its field", NetRole::Server, kAla, Bytes().u8s({23, 1}).text(std::string(64, 'd'))},
        {"character name unterminated", NetRole::Client, 0, Bytes().u8s({26, 9, 'w', 'r', 'o', 'g'})},
        {"effect name fills its field", NetRole::Server, kAla,
         Bytes().u8s({41, 1, 0, 0, 0}).u32(1).u8s({}).zeros(0).text(std::string(64, 'x')).vec(0, 0, 0)},
        {"shot counts more hits than came", NetRole::Server, kAla,
         Bytes().u8(39).vec(0, 0, 0).vec(0, 0, 1).u8s({7, 1, 0, 2}).zeros(32)},
        {"shot counts nine hits", NetRole::Server, kAla, Bytes().u8(39).vec(0, 0, 0).vec(0, 0, 1).u8s({7, 1, 0, 9}).zeros(9 * 32)},
        {"pickup list counts more than came", NetRole::Client, 0, Bytes().u8s({19, 3}).zeros(2 * 32)},
        {"player states count more than came", NetRole::Client, 0, Bytes().u8s({20, 2}).zeros(20)},
        {"sound in another's slot", NetRole::Server, kAla, Bytes().u8s({12, 2, 0}).vec(0, 0, 0)},
        {"kill reported for another", NetRole::Server, kAla, Bytes().u8s({11, 1, 2, 0, 0}).vec(0, 0, 0).zeros(4)},
        {"chat in the server's slot", NetRole::Server, kAla, Bytes().u8s({0, 0}).text("hej")},
        {"rocket in another's slot", NetRole::Server, kAla, Bytes().u8(40).u32(1).u8s({0, 0, 0, 0}).zeros(24)},
        {"unknown connection", NetRole::Server, 999, Bytes().u8s({12, 1, 0}).vec(0, 0, 0)},
        {"time limit from a client", NetRole::Server, kAla, Bytes().u8(17).f32(1), false},
        {"game over from a client", NetRole::Server, kAla, Bytes().u8(18), false},
        {"team scores from a client", NetRole::Server, kAla, Bytes().u8(37).f32(1).f32(2), false},
        {"flag states from a client", NetRole::Server, kAla, Bytes().u8(36).zeros(12), false},
        {"object action from a client", NetRole::Server, kAla, Bytes().u8s({24, 1}).text("drzwi"), false},
        {"second introduction from a client", NetRole::Server, kAla, Bytes().u8(34).zeros(364)},
        {"character id from a client", NetRole::Server, kAla, Bytes().u8s({26, 1}).text("wrog"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(c.role);
        const Snapshot before;
        MultiTestAccess::DispatchMessage(c.message.data(), c.message.size(), c.sender);
        // The drain runs before the comparison, so a change made later from the queue would show
        // as well as one made at once.
        MultiTestAccess::UpdateKolejkeOgolna();
        // The refusal's console line is not part of the snapshot: the two must be equal even where
        // a line was written.
        EXPECT_TRUE(Snapshot() == before);
        bool refused = false;
        for (const std::string& line : test::ConsoleLines()) refused |= line.find("refused") != std::string::npos;
        // This holds both ways: a refused message must leave a line, and one this side never
        // handles must leave none. Silent cases follow logged ones, so console lines must not
        // carry over from one session to the next.
        EXPECT_EQ(refused, c.logged);
    }
}

// A longer message than its layout is taken; the queue keeps what arrived, up
// to its slot's 1024 bytes.
TEST(Queue, KeepsTheLengthThatArrivedUpToItsSlot) {
    Session session(NetRole::Client);
    // The layout takes 13 bytes, the code and three floats; with five more the message is 18 long.
    const Bytes teleport = Bytes().u8(30).vec(1, 2, 3).zeros(5);
    MultiTestAccess::DispatchMessage(teleport.data(), teleport.size(), 0);
    ASSERT_NE(test::QueuedOf(M_PLAYER_TELEPORT), nullptr);
    EXPECT_EQ(test::QueuedOf(M_PLAYER_TELEPORT)->length, 18);
    // This comes to 29 + 8 * 32 + 3000 = 3285 bytes. The eight hits end at byte 285, so the cut at
    // 1024 takes only surplus bytes and the shot is still whole.
    const Bytes shot = Bytes().u8(39).vec(0, 0, 0).vec(0, 0, 1).u8s({7, 1, 0, 8}).zeros(8 * 32).zeros(3000);
    MultiTestAccess::DispatchMessage(shot.data(), shot.size(), 0);
    ASSERT_NE(test::QueuedOf(M_SHOT), nullptr);
    EXPECT_EQ(test::QueuedOf(M_SHOT)->length, 1024);
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_EQ(Player.Position(), (Vec3{1, 2, 3}));   // the teleport ran
}

TEST(Queue, TheTwoHundredFiftySeventhMessageIsDropped) {
    Session session(NetRole::Server);
    // Sent no faster than the sender's budget allows.
    uint32_t now = 0;
    // Each reading of the clock moves it on by 10 ms, which matches a budget of 100 messages a
    // second. Without it the sender's budget could drop messages before the queue is full. The
    // lambda refers to the local now, so the source is reset before the test ends.
    plat::SetMillisecondsSource([&now] { return now += 10; });
    for (int i = 0; i < 257; ++i) {
        // The third byte wraps, so message 256 carries 0 there just like message 0. The x
        // coordinate is what tells them apart.
        Bytes m = Bytes().u8s({12, 1, uint8_t(i % 256)}).vec(float(i), 0, 0);
        MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
    }
    plat::SetMillisecondsSource({});
    EXPECT_EQ(QueuedCount(), 256);
    // Finding no x of 256 in any slot shows that the newest message was dropped and did not
    // replace an older one.
    for (const MultiTestAccess::strQueuedMessage& slot : MultiTestAccess::Queue())
        EXPECT_NE(test::VecAt(slot.bytes, 3).x, 256.0f);
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(QueuedCount(), 0);
}

// A client's object action goes to every client as the action itself, and
// the server runs it from the same slot one drain later.
TEST(Queue, AnObjectActionRequestIsSentToAllAsTheActionAndRunsOnTheServerAtTheNextDrain) {
    Session session(NetRole::Server);
    test::CallLog calls;
    // Four bytes follow the name's terminator, to show below that they are not sent on.
    const Bytes request = Bytes().u8s({23, 1}).text("drzwi").zeros(4);
    const Bytes other = Bytes().u8s({12, 1, 0}).vec(0, 0, 0);
    MultiTestAccess::DispatchMessage(request.data(), request.size(), kAla);
    // The second message stands behind the request, so it shows whether the first drain goes past
    // it.
    MultiTestAccess::DispatchMessage(other.data(), other.size(), kAla);

    MultiTestAccess::UpdateKolejkeOgolna();
    const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_OBJECT_ACTION);
    ASSERT_NE(sent, nullptr);
    // The 12 bytes that arrived go out as 8: the code changes from 23 to 24, and the slot and the
    // name with its terminator stay.
    EXPECT_EQ(SentBytes(*sent), Bytes().u8s({24, 1}).text("drzwi").v);   // what followed the name stays here
    EXPECT_EQ(sent->route, MultiTestAccess::Route::All);
    EXPECT_EQ(QueuedCount(), 2);   // the drain stopped at the request
    EXPECT_EQ(test::QueuedOf(M_OBJECT_ACTION)->bytes[0], M_OBJECT_ACTION);
    // The action has been sent but not yet run here; the request's slot now holds the action for
    // the next drain.
    EXPECT_EQ(calls.Count("EEngineObject::RunAction"), 0);

    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(QueuedCount(), 0);
    // The action went out once; the server passes the sound on to all.
    EXPECT_EQ(test::CountSent(M_OBJECT_ACTION), 1);
    EXPECT_EQ(test::CountSent(M_PLAYER_SOUND), 1);
    // The total rules out any further message, such as the action being relayed again when the
    // server runs it.
    EXPECT_EQ(MultiTestAccess::SentCount(), 2);
}

TEST(Queue, ACharacterIdWaitsUntilItsCharacterExists) {
    Session session(NetRole::Client);
    const Bytes id = Bytes().u8s({26, 9}).text("wrog");
    MultiTestAccess::DispatchMessage(id.data(), id.size(), 0);
    // A dead character of the same name must not take the id, though it is in use and its name
    // matches.
    strpostac& dead = PostacMgr.Characters()[3];
    dead.used = true;
    dead.bDead = true;
    CopyText(dead.name, sizeof dead.name, "wrog");
    // Several drains show that the message is kept for as long as no living character matches, and
    // not given up after one try.
    for (int i = 0; i < 3; ++i) MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(QueuedCount(), 1);
    EXPECT_EQ(dead.netId, 0);

    // The living one stands at a higher index than the dead one, so a search that took the first
    // matching name from the front would give the id to the wrong character.
    strpostac& alive = PostacMgr.Characters()[5];
    alive.used = true;
    CopyText(alive.name, sizeof alive.name, "wrog");
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_EQ(alive.netId, 9);
    EXPECT_EQ(dead.netId, 0);
}

TEST(Receivers, AnObjectDeathIsPassedOnByTheServerAndAGrenadeExplosionIsNot) {
    Session session(NetRole::Server);
    test::CallLog calls;
    // The layout is 13 bytes, the code and three numbers; the seven extra bytes must not be in
    // what the server passes on.
    const Bytes death = Bytes().u8(32).u32(1).u32(2).u32(3).zeros(7);
    // A name of 63 letters with its terminator exactly fills the 64-byte field, the longest that
    // is accepted.
    const Bytes explosion = Bytes().u8s({43, 1, 0, 0, 0}).u32(5).text(std::string(63, 'g')).vec(0, 0, 0);
    MultiTestAccess::DispatchMessage(death.data(), death.size(), kAla);
    MultiTestAccess::DispatchMessage(explosion.data(), explosion.size(), kAla);
    MultiTestAccess::UpdateKolejkeOgolna();
    // Both messages were drained, so a count of one means the explosion was not relayed. The
    // assertion also guards the reading of the last sent message below.
    ASSERT_EQ(MultiTestAccess::SentCount(), 1);
    EXPECT_EQ(SentBytes(*MultiTestAccess::LastSent()), Bytes().u8(32).u32(1).u32(2).u32(3).v);
    EXPECT_TRUE(MultiTestAccess::LastSent()->highPriority);
    EXPECT_EQ(QueuedCount(), 0);
}

TEST(Chat, TheServerRelaysAClientsLineAndKeepsItUnderTheSpeakersName) {
    Session session(NetRole::Server);
    const Bytes line = Bytes().u8s({0, 1}).text("czesc").zeros(3);
    MultiTestAccess::DispatchMessage(line.data(), line.size(), kAla);
    // The line is already kept without a drain, since chat is handled at once.
    ASSERT_EQ(ChatCount(), 1);
    // The message carries only slot 1; the name comes from the player in that slot.
    EXPECT_STREQ(MultiTestAccess::Chat()[0].name, "Ala");
    EXPECT_STREQ(MultiTestAccess::Chat()[0].text, "czesc");
    ASSERT_EQ(MultiTestAccess::SentCount(), 1);
    EXPECT_EQ(MultiTestAccess::LastSent()->route, MultiTestAccess::Route::All);
    // The three bytes after the terminator are left out: 11 arrived and 8 go on.
    EXPECT_EQ(SentBytes(*MultiTestAccess::LastSent()), Bytes().u8s({0, 1}).text("czesc").v);

    // The server's own line: kept under its name and sent to all.
    Multi.SendChat("witam");
    ASSERT_EQ(ChatCount(), 2);
    EXPECT_STREQ(MultiTestAccess::Chat()[1].name, "Host");
    EXPECT_EQ(SentBytes(*MultiTestAccess::LastSent()), Bytes().u8s({0, 0}).text("witam").v);
}

TEST(Chat, AClientKeepsTheServersLinesCutToTheirFieldAndAFullTableDropsMore) {
    Session session(NetRole::Client);
    // The sender is 0, the server, while slot 2 names the speaker, so a client accepts lines in
    // other players' slots.
    const Bytes longLine = Bytes().u8s({0, 2}).text(std::string(200, 'z'));
    MultiTestAccess::DispatchMessage(longLine.data(), longLine.size(), 0);
    ASSERT_EQ(ChatCount(), 1);
    EXPECT_STREQ(MultiTestAccess::Chat()[0].name, "Bob");
    // Of 200 letters 127 are kept, which leaves the last byte of a 128-byte field for the
    // terminator.
    EXPECT_EQ(std::string(MultiTestAccess::Chat()[0].text), std::string(127, 'z'));
    EXPECT_EQ(MultiTestAccess::SentCount(), 0);   // a client passes nothing on

    for (int i = 0; i < 300; ++i) {
        const Bytes m = Bytes().u8s({0, 0}).text("x" + std::to_string(i));
        MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    }
    EXPECT_EQ(ChatCount(), 256);
    // One line was kept before the loop, so 255 more fit, x0 to x254, and the last of them is at
    // index 255. Lines x255 to x299 are dropped and the older ones stay.
    EXPECT_STREQ(MultiTestAccess::Chat()[255].text, "x254");

    const Bytes nobody = Bytes().u8s({0, 16}).text("kto");
    MultiTestAccess::DispatchMessage(nobody.data(), nobody.size(), 0);
    EXPECT_EQ(ChatCount(), 256);
}
