// The messages this side builds: angle bytes, the bytes of every sender's
// layout, and which roles send at all.
#include "engine/ObjectSlot.h"
#include "game/CPlayer.h"
#include "tests/multi/MultiTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace multitest;

// The range from -pi to pi is spread over 255 steps and the fraction is dropped: 0 lies at step
// 127.5 and gives 127. The upper end has to stay 255 and not wrap to the 0 of -pi, although both
// name the same direction.
TEST(AngleBytes, TheHalfTurnsMapToTheEndsAndAnglesWrap) {
    EXPECT_EQ(MultiTestAccess::AngleToByte(-kPi), 0);
    EXPECT_EQ(MultiTestAccess::AngleToByte(0.0f), 127);
    EXPECT_EQ(MultiTestAccess::AngleToByte(kPi), 255);
    // 127 / 255 of a turn less half a turn is about -0.0123, so a zero angle comes back slightly
    // negative.
    EXPECT_NEAR(MultiTestAccess::ByteToAngle(127), -0.0123f, 1e-4f);
    // Whole turns added or taken away change nothing.
    for (float a : {-2.5f, -1.0f, 0.3f, 2.0f, 3.0f}) {
        // The bytes must be equal, so a sample has to lie clear of a step's edge, where the
        // rounding of the sum could tip it into the next byte. 0.3, for example, sits at step
        // 139.7.
        EXPECT_EQ(MultiTestAccess::AngleToByte(a + 2 * kPi), MultiTestAccess::AngleToByte(a)) << a;
        // Three turns down: 0.3 becomes about -18.5, which a single added turn would not bring
        // back into range.
        EXPECT_EQ(MultiTestAccess::AngleToByte(a - 6 * kPi), MultiTestAccess::AngleToByte(a)) << a;
        // A byte brings the angle back within one step.
        EXPECT_NEAR(MultiTestAccess::ByteToAngle(MultiTestAccess::AngleToByte(a)), a, 2 * kPi / 255 + 1e-5f) << a;
    }
}

namespace {

// One sender call and the whole message it must produce, from the type byte to the last padding
// byte.
struct Golden {
    const char* what;
    NetRole role;
    // A plain function pointer, so the lambdas cannot capture; whatever a sender needs besides its
    // arguments goes through global state.
    void (*send)();
    Bytes expected;
    MultiTestAccess::Route route;
    // Compared for Route::All rows alone; in a Route::Server row the value has no effect.
    bool highPriority;
};

// Hands out the same static object on each call, so a pointer to it stays valid after the lambda
// returns, but the next call replaces its name. The 1, 2, 3 of m_Pesel are what the object death
// and impulse rows expect as three 32-bit numbers.
ObjectSlot& NamedObject(const char* name) {
    static ObjectSlot object;
    object = ObjectSlot();
    CopyText(object.m_szName, sizeof object.m_szName, name);
    object.m_Pesel = PESEL{1, 2, 3};
    return object;
}

// Fills up to one byte less than width, which leaves the last byte for the terminator: "wybuch"
// with width 64 gets 57 zeros and becomes 63 characters. s must be shorter than width, or the
// unsigned subtraction wraps round and the string constructor throws.
std::string Padded(const std::string& s, size_t width) { return s + std::string(width - s.size() - 1, '\0'); }

}  // namespace

TEST(MessageLayouts, EverySenderWritesItsFieldsAtTheirOffsetsAndZerosTheUnusedBytes) {
    using R = MultiTestAccess::Route;
    // The expected bytes are spelled out as numbers rather than taken from the message structs, so
    // that a moved field or a changed type number shows up as a difference.
    const Golden cases[] = {
        {"chat", NetRole::Client, [] { Multi.SendChat("hej"); }, Bytes().u8s({0, 1}).text("hej"), R::Server, false},
        {"sound", NetRole::Server, [] { Multi.SendPlayerSound(4); }, Bytes().u8s({12, 0, 4}).vec(1, 2, 3), R::All, false},
        {"killed by a player",
         NetRole::Client,
         [] {
             // The attacker and the hit position are not arguments of SendPlayerKilled; it picks
             // them up from this state, so they must be set first.
             MultiTestAccess::LastAttacker() = 2;
             MultiTestAccess::LastHitPosition() = {1, 2, 3};
             Multi.SendPlayerKilled(true);
         },
         Bytes().u8s({11, 2, 1, 0, 0}).vec(1, 2, 3).u8s({1, 0, 0, 0}),
         R::Server,
         false},
        {"killed by nobody",
         NetRole::Server,
         [] {
             // No attacker, -1 here, travels as 16 in the second byte.
             MultiTestAccess::LastAttacker() = -1;
             MultiTestAccess::LastHitPosition() = {1, 2, 3};
             Multi.SendPlayerKilled(false);
         },
         Bytes().u8s({11, 16, 0, 0, 0}).vec(1, 2, 3).u8s({0, 0, 0, 0}),
         R::All,
         false},
        {"shot",
         NetRole::Server,
         [] {
             // Hits pile up between shots, so the order is clear, set the origin, add hits, send.
             Multi.ClearShotHits();
             // A default rotation is expected on the wire as the direction (0, 0, 1).
             Multi.SetShotOrigin({1, 2, 3}, ERotation(), 7, 16, 42);
             // The arguments are not in wire order: the 9 goes out last, as a 32-bit number after
             // both vectors, while 200 and 1 sit in the hit's first four bytes.
             Multi.AddShotHit(2, 42, {4, 5, 6}, {0, 1, 0}, 9, 200, 1);
             Multi.SendShot();
         },
         Bytes().u8(39).vec(1, 2, 3).vec(0, 0, 1).u8s({7, 16, 42, 1, 2, 42, 200, 1}).vec(4, 5, 6).vec(0, 1, 0).u32(9),
         R::All,
         true},
        {"rocket",
         NetRole::Server,
         [] { Multi.SendRocket(0x01020304, {1, 2, 3}, {0, 0, 1}); },
         Bytes().u8(40).u32(0x01020304).u8s({0, 0, 0, 0}).vec(1, 2, 3).vec(0, 0, 1),
         R::All,
         true},
        {"grenade",
         NetRole::Client,
         [] { Multi.SendGrenade(5, {1, 2, 3}, {4, 5, 6}); },
         Bytes().u8(42).u32(5).u8s({1, 0, 0, 0}).vec(1, 2, 3).vec(4, 5, 6),
         R::Server,
         true},
        {"effect",
         NetRole::Server,
         [] { Multi.SendEffect(3, -1, "wybuch", {7, 8, 9}); },
         Bytes().u8s({41, 3, 0, 0, 0}).u32(0xFFFFFFFF).text(Padded("wybuch", 64)).vec(7, 8, 9),
         R::All,
         true},
        {"grenade explosion",
         NetRole::Server,
         [] { Multi.SendGrenadeExplosion(1, 42, "wybuch_granat", {7, 8, 9}); },
         Bytes().u8s({43, 1, 0, 0, 0}).u32(42).text(Padded("wybuch_granat", 64)).vec(7, 8, 9),
         R::All,
         true},
        {"object action",
         NetRole::Client,
         [] { Multi.SendObjectAction(&NamedObject("drzwi"), true); },
         Bytes().u8s({23, 1}).text("drzwi"),
         R::Server,
         false},
        {"object death",
         NetRole::Server,
         [] { Multi.SendObjectDeath(&NamedObject("beczka")); },
         Bytes().u8(32).u32(1).u32(2).u32(3),
         R::All,
         true},
        {"impulse",
         NetRole::Server,
         [] { MultiTestAccess::SendImpulse(&NamedObject("skrzynia"), {4, 5, 6}, {7, 8, 9}); },
         Bytes().u8(31).u32(1).u32(2).u32(3).vec(4, 5, 6).vec(7, 8, 9),
         R::All,
         false},
        {"teleport", NetRole::Server, [] { Multi.SendPlayerTeleport({4, 5, 6}); }, Bytes().u8(30).vec(4, 5, 6), R::All, false},
        {"character killed",
         NetRole::Server,
         [] { Multi.SendCharacterKilled(9, {1, 2, 3}, {4, 5, 6}); },
         Bytes().u8s({25, 9, 0, 0, 0}).vec(1, 2, 3).vec(4, 5, 6),
         R::All,
         false},
        {"character id", NetRole::Server, [] { Multi.SendCharacterId("wrog", 9); }, Bytes().u8s({26, 9}).text("wrog"), R::All, true},
        {"character phase",
         NetRole::Server,
         [] { Multi.SendCharacterPhase(9, -2, {1, 2, 3}); },
         Bytes().u8s({27, 9, 0, 0, 0}).vec(1, 2, 3).u32(0xFFFFFFFE),
         R::All,
         true},
        {"bot move with its gait",
         NetRole::Server,
         [] { Multi.SendBotMoveAnim(9, 3, 2, {1, 2, 3}, {4, 5, 6}, 1); },
         Bytes().u8s({28, 9, 0, 0, 0}).vec(1, 2, 3).vec(4, 5, 6).u8s({2, 3, 1, 0}),
         R::All,
         true},
        {"bot move",
         NetRole::Server,
         [] { Multi.SendBotMove(9, {1, 2, 3}, {4, 5, 6}, 1); },
         Bytes().u8s({29, 9, 0, 0, 0}).vec(1, 2, 3).vec(4, 5, 6).u8s({1, 0, 0, 0}),
         R::All,
         true},
        {"game started by the server", NetRole::Server, [] { Multi.SendGameStarted(); }, Bytes().u8(21), R::All, true},
        {"game started by a client", NetRole::Client, [] { Multi.SendGameStarted(); }, Bytes().u8(21), R::Server, false},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each row, since exactly one sent message is demanded below.
        Session session(c.role);
        // The sound message takes no position argument; the vector (1, 2, 3) expected in its row
        // is this one.
        PlayerTestAccess::Position() = {1, 2, 3};
        c.send();
        // Fatal, because the next line dereferences the last message; a failing row therefore ends
        // the whole table.
        ASSERT_EQ(MultiTestAccess::SentCount(), 1);
        const MultiTestAccess::strSentMessage& sent = *MultiTestAccess::LastSent();
        EXPECT_EQ(SentBytes(sent), c.expected.v);
        EXPECT_EQ(sent.route, c.route);
        EXPECT_TRUE(sent.guaranteed);
        if (c.route == MultiTestAccess::Route::All) EXPECT_EQ(sent.highPriority, c.highPriority);
        // What one side sends, the other side's checks accept.
        const bool toServer = c.route == MultiTestAccess::Route::Server;
        // The check runs in the receiver's role: a client's message is judged by a server as
        // coming from slot 1, a server's message by a client with no slot. A null result means
        // accepted.
        EXPECT_EQ(wire::CheckMessage(sent.bytes, sent.length, toServer ? wire::Role::Server : wire::Role::Client,
                                     false, toServer ? 1 : CMulti::kNoSlot),
                  nullptr);
    }
}

TEST(MessageLayouts, AShotCarriesAtMostEightHits) {
    Session session(NetRole::Server);
    Multi.ClearShotHits();
    // The counter doubles as the x of each hit, so the message shows which hits were kept.
    for (uint8_t i = 0; i < 10; ++i) Multi.AddShotHit(Vec3{float(i), 0, 0}, Vec3{0, 1, 0}, i);
    Multi.SendShot();
    const MultiTestAccess::strSentMessage* shot = test::LastSentOf(M_SHOT);
    ASSERT_NE(shot, nullptr);
    // The count follows the type byte, two vectors and three single bytes: 1 + 12 + 12 + 3 = 28.
    EXPECT_EQ(shot->bytes[28], 8);
    EXPECT_EQ(shot->length, wire::kShotHeaderBytes + 8 * wire::kShotHitBytes);
    // Hits start at 29 and take 32 bytes each, with the position 4 bytes in. Finding x = 7 in the
    // eighth place shows that hits 8 and 9 were dropped and did not overwrite earlier ones.
    EXPECT_EQ(test::VecAt(shot->bytes, 29 + 7 * 32 + 4), (Vec3{7, 0, 0}));   // the eighth hit is the last
}

TEST(MessageLayouts, ALongChatLineIsCutTo127CharactersAndALongObjectNameTo63) {
    Session session(NetRole::Client);
    Multi.SendChat(std::string(300, 'x').c_str());
    const MultiTestAccess::strSentMessage* chat = test::LastSentOf(M_CHAT);
    ASSERT_NE(chat, nullptr);
    // Two leading bytes, 127 characters and the terminating zero, which counts towards the length.
    EXPECT_EQ(chat->length, 2 + 127 + 1);
    EXPECT_EQ(chat->bytes[chat->length - 1], 0);
    // NamedObject already bounds the name by the size of m_szName, so the 63 below is the result
    // of that copy and the sender together.
    Multi.SendObjectAction(&NamedObject(std::string(70, 'd').c_str()), false);
    const MultiTestAccess::strSentMessage* action = test::LastSentOf(M_OBJECT_ACTION_REQUEST);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(test::TextAt(action->bytes, action->length, 2), std::string(63, 'd'));
}

// Every sender does nothing in single player, and the ones only the server
// sends do nothing on a client; a server's own chat line and object action
// take the path of a client's (stored and relayed, queued).
TEST(MessageSenders, SendOnlyInTheirRoles) {
    // Single player has no column, because there the expected answer is no for each sender.
    struct Case {
        const char* what;
        void (*send)();
        bool onServer;
        bool onClient;
    };
    const Case cases[] = {
        {"chat", [] { Multi.SendChat("a"); }, true, true},
        {"sound", [] { Multi.SendPlayerSound(0); }, true, true},
        {"killed", [] { Multi.SendPlayerKilled(false); }, true, true},
        {"shot", [] { Multi.SendShot(); }, true, true},
        {"rocket", [] { Multi.SendRocket(1, {}, {}); }, true, true},
        {"grenade", [] { Multi.SendGrenade(1, {}, {}); }, true, true},
        {"effect", [] { Multi.SendEffect(0, 1, "a", {}); }, true, true},
        {"explosion", [] { Multi.SendGrenadeExplosion(0, 1, "a", {}); }, true, true},
        {"object action", [] { Multi.SendObjectAction(&NamedObject("a"), false); }, true, true},
        {"object death", [] { Multi.SendObjectDeath(&NamedObject("a")); }, true, true},
        {"game started", [] { Multi.SendGameStarted(); }, true, true},
        {"impulse", [] { MultiTestAccess::SendImpulse(&NamedObject("a"), {}, {}); }, true, false},
        {"teleport", [] { Multi.SendPlayerTeleport({}); }, true, false},
        {"character killed", [] { Multi.SendCharacterKilled(1, {}, {}); }, true, false},
        {"character id", [] { Multi.SendCharacterId("a", 1); }, true, false},
        {"character phase", [] { Multi.SendCharacterPhase(1, 1, {}); }, true, false},
        {"bot move anim", [] { Multi.SendBotMoveAnim(1, 0, 0, {}, {}, 0); }, true, false},
        {"bot move", [] { Multi.SendBotMove(1, {}, {}, 0); }, true, false},
    };
    for (const Case& c : cases) {
        for (NetRole role : {NetRole::Single, NetRole::Server, NetRole::Client}) {
            SCOPED_TRACE(std::string(c.what) + " in role " + std::to_string(int(role)));
            // The session is set up as a server for all three roles and the role switched
            // afterwards, so the role is the one thing that differs between runs.
            Session session(NetRole::Server);
            MultiTestAccess::SetRole(role);
            c.send();
            const bool expected = role == NetRole::Server ? c.onServer : role == NetRole::Client ? c.onClient : false;
            // Either trace counts as sending, since some calls leave their message in a queue
            // instead of the sent list.
            EXPECT_EQ(MultiTestAccess::SentCount() + QueuedCount() > 0, expected);
        }
    }
}
