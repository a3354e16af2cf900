// What the server holds against a hostile client, message by message without
// a network: numbers that are no position, speed or time, a flood, a second
// introduction, a match started by a client, connections that stay silent,
// deaths credited to a player who never hit the victim and hits beyond what
// the carried weapon does. Each refusal is a line in the log, and a flood of
// them only a few.
#include "tests/multi/MultiTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace multitest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// How often the text stands in the log (the console splits a long line in
// pieces, which are joined again here).
int LinesWith(const std::string& text) {
    std::string all;
    for (const std::string& line : test::ConsoleLines()) all += line;
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

std::string Log() {
    std::string all;
    for (const std::string& line : test::ConsoleLines()) all += line + "\n";
    return all;
}

// A clock the test moves by hand, restored when it goes.
struct HandClock {
    uint32_t now = 100000;
    HandClock() {
        plat::SetMillisecondsSource([this] { return now; });
    }
    ~HandClock() { plat::SetMillisecondsSource({}); }
};

void PutFloat(Bytes& m, size_t at, float f) {
    std::memcpy(m.v.data() + at, &f, 4);
}

// A message of the code with zeros everywhere, the sender's slot where the
// code carries one and a count of one where it counts records.
Bytes Zeros(uint8_t code, uint8_t senderSlot) {
    const wire::Rule& rule = wire::RuleOf(code);
    Bytes m;
    m.u8(code);
    m.zeros(rule.minBytes - 1);
    if (rule.slotAt >= 0) m.v[size_t(rule.slotAt)] = senderSlot;
    if (rule.countAt >= 0) {
        m.v[size_t(rule.countAt)] = 1;
        m.zeros(rule.recordBytes);
    }
    return m;
}

}  // namespace

// Every float of a message that is a position, a direction, a speed, a
// capture or a time is checked before any handler or relay sees it: a NaN
// or a value beyond the world refuses the message with a line; zeros pass.
TEST(MessageNumbers, ANumberNoWorldHoldsRefusesTheMessageBeforeAnyHandler) {
    struct Case {
        NetRole role;
        uint8_t code;
        size_t at;            // the float's offset
        const char* field;    // as the refusal names it
    };
    const Case cases[] = {
        {NetRole::Server, M_PLAYER_STATE, 5, "player position"},
        {NetRole::Server, M_PLAYER_STATE, 13, "player position"},
        {NetRole::Server, M_PLAYER_KILLED, 9, "death position"},
        {NetRole::Server, M_PLAYER_SOUND, 3, "sound position"},
        {NetRole::Server, M_SHOT, 1, "shot origin"},
        {NetRole::Server, M_SHOT, 17, "shot direction"},
        {NetRole::Server, M_SHOT, wire::kShotHeaderBytes + 4, "hit point"},
        {NetRole::Server, M_ROCKET, 9, "rocket start"},
        {NetRole::Server, M_ROCKET, 25, "rocket direction"},
        {NetRole::Server, M_GRENADE, 13, "grenade start"},
        {NetRole::Server, M_GRENADE, 21, "grenade velocity"},
        {NetRole::Server, M_EFFECT, 73, "effect position"},
        {NetRole::Server, M_GRENADE_EXPLOSION, 77, "effect position"},
        {NetRole::Client, M_RESPAWNED, 2, "respawn position"},
        {NetRole::Client, M_PICKUP_ADDED, 5, "pickup position"},
        {NetRole::Client, M_PICKUP_ADDED, 29, "pickup orientation"},
        {NetRole::Client, M_PICKUP_LIST, 2 + 4, "pickup position"},
        {NetRole::Client, M_PLAYER_STATES, 2 + 8, "player position"},
        {NetRole::Client, M_TIME_LIMIT, 1, "time left"},
        {NetRole::Client, M_CHARACTER_KILLED, 17, "hit position"},
        {NetRole::Client, M_CHARACTER_PHASE, 5, "character position"},
        {NetRole::Client, M_BOT_MOVE_ANIM, 21, "bot move"},
        {NetRole::Client, M_BOT_MOVE, 5, "bot position"},
        {NetRole::Client, M_PLAYER_TELEPORT, 1, "teleport position"},
        {NetRole::Client, M_IMPULSE, 25, "impulse"},
        {NetRole::Client, M_FLAG_STATES, 5, "capture"},
        {NetRole::Client, M_TEAM_SCORES, 1, "team score"},
    };
    auto prepare = [](const Case& c) {
        MultiTestAccess::GameMode() = 2;
        MultiTestAccess::Players()[1].m_bSpawned = 1;
        MultiTestAccess::Players()[1].m_iWeapon = 0;
        Bytes m = Zeros(c.code, 1);
        if (c.code == M_SHOT) m.v[28] = 1;
        return m;
    };
    for (const Case& c : cases) {
        const net::DPNID sender = c.role == NetRole::Server ? kAla : 0;
        {
            SCOPED_TRACE(testing::Message() << int(c.code) << " zeros");
            // Zeros are a place and a speed like any other.
            Session session(c.role);
            const Bytes m = prepare(c);
            MultiTestAccess::DispatchMessage(m.data(), m.size(), sender);
            EXPECT_EQ(LinesWith("bytes) from player"), 0) << Log();
        }
        for (const float bad : {kNaN, std::numeric_limits<float>::infinity(), 3.0e9f}) {
            SCOPED_TRACE(testing::Message() << int(c.code) << " at " << c.at << " " << bad);
            Session session(c.role);
            Bytes m = prepare(c);
            PutFloat(m, c.at, bad);
            const Snapshot before;
            MultiTestAccess::DispatchMessage(m.data(), m.size(), sender);
            MultiTestAccess::UpdateKolejkeOgolna();
            EXPECT_TRUE(Snapshot() == before);
            EXPECT_EQ(LinesWith(std::string("refused: ") + c.field), 1);
        }
    }
}

// A player record with a NaN place is refused at the introduction, before
// the server keeps it and hands it on to every other player.
TEST(MessageNumbers, AnIntroductionWithANaNPlaceIsRefused) {
    Session session(NetRole::Server);
    MultiTestAccess::Players()[3].m_bActive = 1;
    MultiTestAccess::Players()[3].m_Dpnid = 103;
    strMultiPlayer profile;
    profile.m_vReceivedPos = Vec3{kNaN, 0.0f, 0.0f};
    Bytes m;
    m.u8(M_INTRODUCING).zeros(strMultiPlayer::kBytes);
    profile.Write(m.v.data() + 1);
    const int players = MultiTestAccess::Session().m_iCurrentPlayers;
    MultiTestAccess::DispatchMessage(m.data(), m.size(), 103);
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(MultiTestAccess::Players()[3].m_bIntroduced, 0);
    EXPECT_EQ(MultiTestAccess::Session().m_iCurrentPlayers, players);
    EXPECT_EQ(LinesWith("Introduction refused: a position or a time is not a number"), 1);
}

// A thousand bad messages in a moment: one line, then one more that counts
// what it folded once the moment is over.
TEST(RefusalLines, AFloodOfBadMessagesAddsALineNotALineEach) {
    Session session(NetRole::Server);
    HandClock clock;
    Bytes m = Zeros(M_GRENADE, 1);
    PutFloat(m, 9, kNaN);
    for (int i = 0; i < 150; ++i) MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
    EXPECT_EQ(LinesWith("refused"), 1);
    clock.now += MultiTestAccess::kRefusalFoldMs + 1;
    MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
    EXPECT_EQ(LinesWith("refused"), 2);
    EXPECT_EQ(LinesWith("grenade start is not a finite number (and 149 more like it)"), 1);
    // Another sender's refusals are its own lines.
    PutFloat(m, 9, 0.0f);
    m.v[5] = 1;
    MultiTestAccess::DispatchMessage(m.data(), m.size(), kBob);
    EXPECT_EQ(LinesWith("from player 102 refused: slot is not the sender's"), 1);
}

// Connections knocking at a full session are turned away, each of them, and
// the log says so once in a while, not once a knock.
TEST(RefusalLines, ConnectionsRefusedWhileEverySlotIsTakenAddALineNotALineEach) {
    Session session(NetRole::Server);
    for (int slot = 3; slot < CMulti::kMaxPlayers; ++slot) MultiTestAccess::Players()[slot].m_bActive = 1;
    int refused = 0;
    for (int i = 0; i < 50; ++i) {
        net::Event knock;
        knock.type = net::EventType::IndicateConnect;
        MultiTestAccess::OnServerEvent(knock);
        refused += knock.refuse;
    }
    EXPECT_EQ(refused, 50);
    EXPECT_EQ(LinesWith("Client tried to connect, but too many players already!"), 1);
}

// A client's flood is cut to its budget: what is over it is not relayed to
// the others, and the log says so once.
TEST(MessageBudget, AFloodIsNotRelayedBeyondTheSendersBudget) {
    Session session(NetRole::Server);
    HandClock clock;
    const Bytes chat = Bytes().u8s({M_CHAT, 1}).text("spam");
    const int sentBefore = MultiTestAccess::SentCount();
    for (int i = 0; i < 1000; ++i) MultiTestAccess::DispatchMessage(chat.data(), chat.size(), kAla);
    EXPECT_EQ(MultiTestAccess::SentCount() - sentBefore, int(MultiTestAccess::kMessageBurst));
    EXPECT_EQ(LinesWith("Player 1 sends more than 100 messages a second: the rest dropped"), 1);
    // The budget fills again with time; the other players' own is untouched.
    clock.now += 1000;
    const int sentLater = MultiTestAccess::SentCount();
    for (int i = 0; i < 1000; ++i) MultiTestAccess::DispatchMessage(chat.data(), chat.size(), kAla);
    EXPECT_EQ(MultiTestAccess::SentCount() - sentLater, int(MultiTestAccess::kMessagesPerSecond));
    const Bytes bob = Bytes().u8s({M_CHAT, 2}).text("hej");
    MultiTestAccess::DispatchMessage(bob.data(), bob.size(), kBob);
    EXPECT_EQ(MultiTestAccess::SentCount() - sentLater, int(MultiTestAccess::kMessagesPerSecond) + 1);
}

// One introduction per connection: a second one, queued behind the first or
// sent later, neither counts the player again nor replaces its record.
TEST(Introductions, AConnectionIntroducesItselfOnce) {
    Session session(NetRole::Server);
    MultiTestAccess::Session().m_iMaxPlayers = 16;
    MultiTestAccess::GameMode() = 2;
    MultiTestAccess::Players()[3].m_bActive = 1;
    MultiTestAccess::Players()[3].m_Dpnid = 103;
    strMultiPlayer profile;
    CopyText(profile.m_szName, sizeof profile.m_szName, "Cezary");
    Bytes m;
    m.u8(M_INTRODUCING).zeros(strMultiPlayer::kBytes);
    profile.Write(m.v.data() + 1);
    const int players = MultiTestAccess::Session().m_iCurrentPlayers;
    for (int i = 0; i < 5; ++i) MultiTestAccess::DispatchMessage(m.data(), m.size(), 103);
    for (int i = 0; i < 3; ++i) MultiTestAccess::UpdateKolejkeOgolna();
    for (int i = 0; i < 5; ++i) MultiTestAccess::DispatchMessage(m.data(), m.size(), 103);
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(MultiTestAccess::Session().m_iCurrentPlayers, players + 1);
    EXPECT_EQ(MultiTestAccess::Players()[3].m_bIntroduced, 1);
    EXPECT_GE(LinesWith("refused: the player has introduced itself already"), 1);
    EXPECT_EQ(LinesWith("server welcomes player Cezary"), 1);
}

// The host starts a match; a client's start is refused, except in the hero
// mode, where the joining hero's game starts it once that hero is in.
TEST(GameStart, OnlyTheHostStartsAMatch) {
    struct Case {
        int mode;
        bool introduced;
        bool started;
        const char* line;
    };
    const Case cases[] = {
        {2, true, false, "refused: only the host starts the match"},
        {1, true, false, "refused: only the host starts the match"},
        {0, false, false, "refused: a player not yet introduced cannot start the match"},
        {0, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Session session(NetRole::Server);
        MultiTestAccess::GameMode() = c.mode;
        MultiTestAccess::Players()[1].m_bIntroduced = c.introduced;
        const uint8_t started[1] = {M_GAME_STARTED};
        MultiTestAccess::DispatchMessage(started, 1, kAla);
        EXPECT_EQ(bool(MultiTestAccess::GameStarted()), c.started);
        EXPECT_EQ(MultiTestAccess::Session().m_bGameStarted, c.started ? 1 : 0);
        if (c.line) EXPECT_EQ(LinesWith(c.line), 1);
    }
}

// A connection that takes a slot and never introduces itself, and an
// introduced player that falls silent, are dropped by the server's update;
// a player who keeps talking stays.
TEST(SilentConnections, AreDroppedByTheServersUpdate) {
    Session session(NetRole::Server);
    HandClock clock;
    net::Event connect;
    connect.type = net::EventType::CreatePlayer;
    connect.player = 103;
    MultiTestAccess::OnServerEvent(connect);
    ASSERT_EQ(MultiTestAccess::Players()[3].m_bActive, 1);
    MultiTestAccess::LastHeardMs()[1] = MultiTestAccess::LastHeardMs()[2] = clock.now;
    const Bytes state = Bytes().u8s({M_PLAYER_STATE, 2, 0, 0, 0}).vec(1, 2, 3).u8s({0, 0, 0, 0});

    for (int second = 0; second < 62; ++second) {
        clock.now += 1000;
        MultiTestAccess::DispatchMessage(state.data(), state.size(), kBob);
        Multi.Update();
        if (second == 18) EXPECT_EQ(MultiTestAccess::Players()[3].m_bActive, 1);
    }
    EXPECT_EQ(MultiTestAccess::Players()[3].m_bActive, 0);
    EXPECT_EQ(LinesWith("Player 3 dropped: not introduced within 20 s"), 1);
    EXPECT_EQ(MultiTestAccess::Players()[1].m_bActive, 0);
    EXPECT_EQ(LinesWith("Player Ala (slot 1) dropped: nothing heard for 60 s"), 1);
    EXPECT_EQ(MultiTestAccess::Players()[2].m_bActive, 1);
    // Each one's leave goes to everyone.
    EXPECT_EQ(test::CountSent(M_PLAYER_LEFT), 2);
}

// A client that stands still, or lies dead, still tells the server it is
// there, so an honest player is never taken for a silent one.
TEST(SilentConnections, AClientStandingStillKeepsItsConnectionAlive) {
    Session session(NetRole::Client);
    PlayerStatus.m_bDead = true;
    EngineTestAccess::FrameTime() = 0.5f;
    for (int frame = 0; frame < 9; ++frame) Multi.Update();
    EXPECT_EQ(test::CountSent(M_PLAYER_STATE), 0);
    for (int frame = 0; frame < 2; ++frame) Multi.Update();
    EXPECT_EQ(test::CountSent(M_PLAYER_STATE), 1);
    EXPECT_EQ(test::LastSentOf(M_PLAYER_STATE)->route, MultiTestAccess::Route::Server);
}

// A victim names its killer; the server takes the name only when it passed
// a hit of that player on the victim, and a player not in the world cannot
// die again: fifty reported deaths "by player 2" give player 2 no frag.
TEST(ForgedDeaths, TheServerJudgesADeathByTheHitsItAccepted) {
    Session session(NetRole::Server);
    MultiTestAccess::GameMode() = 2;
    MultiTestAccess::Players()[1].m_bSpawned = 1;
    const Bytes death = Bytes().u8s({M_PLAYER_KILLED, 2, 1, 0, 0}).vec(0, 0, 0).u8s({0, 0, 0, 0});
    for (int i = 0; i < 50; ++i) MultiTestAccess::DispatchMessage(death.data(), death.size(), kAla);
    for (int i = 0; i < 3; ++i) MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(MultiTestAccess::Players()[2].m_iFrags, 0);
    EXPECT_EQ(MultiTestAccess::Players()[1].m_iDeaths, 1);
    EXPECT_EQ(MultiTestAccess::Players()[1].m_iFrags, -1);
    EXPECT_EQ(LinesWith("Death of player 1 by player 2 not taken: no hit of that player on it"), 1);
    EXPECT_EQ(LinesWith("refused: the player is not in the world to die (and 48 more like it)") +
                  LinesWith("refused: the player is not in the world to die"),
              1);
    // What the others are told names nobody as the killer.
    EXPECT_EQ(test::LastSentOf(M_PLAYER_KILLED)->bytes[1], CMulti::kNoSlot);

    // A hit of player 2 on player 1 the server passed: then the death is its kill.
    ItemDescription* desc = ItemMgr.AddDescription();
    desc->Unique_Id = 7;
    desc->Hit = 30.0f;
    MultiTestAccess::Players()[2].m_iWeapon = 7;
    MultiTestAccess::Players()[2].m_vReceivedPos = Vec3{0, 0, 0};
    MultiTestAccess::Players()[1].m_vReceivedPos = Vec3{0, 0, 200};
    MultiTestAccess::Players()[1].m_bSpawned = 1;
    Bytes shot;
    shot.u8(M_SHOT).vec(0, 59, 0).vec(0, 0, 1).u8s({7, 2, 0, 1});
    shot.u8s({1, 1, 24, 0}).vec(0, 40, 200).vec(0, 0, -1).u32(0);
    MultiTestAccess::DispatchMessage(shot.data(), shot.size(), kBob);
    MultiTestAccess::DispatchMessage(death.data(), death.size(), kAla);
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(MultiTestAccess::Players()[2].m_iFrags, 1);
    ItemMgr.Reset();
}

// Each hit of a client's shot on a player is bounded by the carried weapon:
// its damage for the zone, its reach, its direction, where the shooter and
// the target are known to be and how fast the weapon fires.
TEST(ForgedHits, EachHitIsBoundedByTheWeaponTheShooterCarries) {
    struct Case {
        const char* what;
        Vec3 origin;
        Vec3 point;
        uint8_t damage;
        uint8_t head;
        int relayedHits;
        uint8_t relayedDamage;
        const char* line;
    };
    const Case cases[] = {
        {"an honest body hit", {0, 59, 0}, {0, 40, 200}, 24, 0, 1, 24, nullptr},
        {"a headshot", {0, 59, 0}, {0, 70, 200}, 240, 1, 1, 240, nullptr},
        {"a body hit as hard as a headshot", {0, 59, 0}, {0, 40, 200}, 240, 0, 1, 24,
         "Hit of player 2 cut from 240 to 24, the most weapon 7 does"},
        {"from across the world", {0, 59, 0}, {0, 40, 20000}, 24, 0, 0, 0,
         "Hit of player 2 on 1 refused: beyond the weapon's reach"},
        {"from where the shooter is not", {5000, 59, 0}, {0, 40, 200}, 24, 0, -1, 0,
         "Shot of player 2 refused: it starts far from where the player is"},
        {"behind the shooter's back", {0, 59, 0}, {0, 40, -200}, 24, 0, 0, 0,
         "Hit of player 2 on 1 refused: not along the shot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Server);
        MultiTestAccess::GameMode() = 2;
        ItemDescription* desc = ItemMgr.AddDescription();
        desc->Unique_Id = 7;
        desc->Hit = 30.0f;
        MultiTestAccess::Players()[2].m_iWeapon = 7;
        MultiTestAccess::Players()[1].m_bSpawned = 1;
        MultiTestAccess::Players()[1].m_vReceivedPos = c.point.z < 0 ? Vec3{0, 0, -200} : Vec3{0, 0, c.point.z};
        Bytes shot;
        shot.u8(M_SHOT).vec(c.origin.x, c.origin.y, c.origin.z).vec(0, 0, 1).u8s({7, 2, 0, 1});
        shot.u8s({1, 1, c.damage, c.head}).vec(c.point.x, c.point.y, c.point.z).vec(0, 0, -1).u32(0);
        MultiTestAccess::DispatchMessage(shot.data(), shot.size(), kBob);
        MultiTestAccess::UpdateKolejkeOgolna();
        if (c.relayedHits < 0) {
            EXPECT_EQ(test::CountSent(M_SHOT), 0);
        } else {
            ASSERT_EQ(test::CountSent(M_SHOT), 1);
            const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_SHOT);
            EXPECT_EQ(sent->bytes[28], c.relayedHits);
            EXPECT_EQ(sent->length, wire::kShotHeaderBytes + size_t(c.relayedHits) * wire::kShotHitBytes);
            if (c.relayedHits) EXPECT_EQ(sent->bytes[wire::kShotHeaderBytes + 2], c.relayedDamage);
        }
        if (c.line) EXPECT_EQ(LinesWith(c.line), 1);
        ItemMgr.Reset();
    }

    // Faster than the weapon fires: a few bunched together pass, the rest not.
    Session session(NetRole::Server);
    HandClock clock;
    ItemDescription* desc = ItemMgr.AddDescription();
    desc->Unique_Id = 7;
    desc->Hit = 30.0f;
    desc->Shoot_Delay = 0.5f;
    MultiTestAccess::Players()[2].m_iWeapon = 7;
    Bytes shot;
    shot.u8(M_SHOT).vec(0, 59, 0).vec(0, 0, 1).u8s({7, 2, 0, 0});
    for (int i = 0; i < 20; ++i) MultiTestAccess::DispatchMessage(shot.data(), shot.size(), kBob);
    for (int i = 0; i < 3; ++i) MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(MultiTestAccess::SentCount(), int(MultiTestAccess::kShotBurst));
    EXPECT_EQ(LinesWith("Shot of player 2 refused: faster than the weapon fires"), 1);
    ItemMgr.Reset();
}
