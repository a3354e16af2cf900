// The session's own rules, driven through the handlers the network layer
// calls: who may connect, which slot a connection gets, what leaving does to
// the player count, the end of a session seen by a client, the host list and
// joining one of its hosts, and leaving a world.
#include "engine/EEngine.h"
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/ResetGlobals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using test::ConsoleHasLine;

// The tests play the network layer: they build events and raw messages by hand, pass them to the
// server, client and slot handlers, and then look at the player table, the session, the host list
// and the console through MultiTestAccess. Some rules need a second step, as when a lost session
// is only noted by its event and cleaned up by the next Update, or when a host must be listed
// before it can be joined. All of this state is global, so the fixture resets it around each test
// and the loops over cases reset it again.
struct SessionTest : testing::Test {
    void SetUp() override { test::ResetAllGlobals(); }
    void TearDown() override { test::ResetAllGlobals(); }
};

// Sets just the type and the player; the other fields keep their initial values. The caller needs
// the event as a variable, because a handler may write its answer into it.
net::Event ServerEvent(net::EventType type, net::DPNID player) {
    net::Event e;
    e.type = type;
    e.player = player;
    return e;
}

TEST_F(SessionTest, AConnectionIsRefusedWhenTheTableIsFullOrTheGameIsOver) {
    struct Case { const char* what; int activeSlots; bool gameOver; bool refused; const char* line; };
    // Fifteen taken slots leave one free, sixteen leave none. The game-over case has a single
    // taken slot, so its refusal cannot come from a full table. A null line means that the console
    // must stay as it was.
    const Case cases[] = {
        {"a free slot", 15, false, false, nullptr},
        {"the seventeenth", 16, false, true, "Client tried to connect, but too many players already!"},
        {"after game over", 1, true, true, "Client tried to connect, but the game is over!"},
    };
    for (const Case& c : cases) {
        test::ResetAllGlobals();
        MultiTestAccess::SetRole(NetRole::Server);
        for (int i = 0; i < c.activeSlots; ++i) MultiTestAccess::Players()[i].m_bActive = 1;
        MultiTestAccess::GameOver() = c.gameOver;
        const std::vector<std::string> before = test::ConsoleLines();
        net::Event e = ServerEvent(net::EventType::IndicateConnect, 0);
        MultiTestAccess::OnServerEvent(e);
        // The handler answers through the event itself: refuse is what the layer gets back.
        EXPECT_EQ(e.refuse, c.refused) << c.what;
        // Comparing the full list catches an extra line as well as a missing one.
        std::vector<std::string> expected = before;
        if (c.line) expected.push_back(c.line);
        EXPECT_EQ(test::ConsoleLines(), expected) << c.what;
    }
}

TEST_F(SessionTest, ANewConnectionTakesTheFirstFreeSlotAndLeavesIt) {
    MultiTestAccess::SetRole(NetRole::Server);
    MultiTestAccess::Players()[0].m_bActive = 1;   // the server's own player
    MultiTestAccess::Players()[1].m_bActive = 1;
    MultiTestAccess::Players()[1].m_Dpnid = 5;
    MultiTestAccess::Players()[2].m_iFrags = 7;    // left over from an earlier player
    net::Event create = ServerEvent(net::EventType::CreatePlayer, 9);
    // Slots 0 and 1 are taken, so the new player with id 9 lands in slot 2.
    MultiTestAccess::OnServerEvent(create);
    EXPECT_EQ(MultiTestAccess::Players()[2].m_bActive, 1);
    EXPECT_EQ(MultiTestAccess::Players()[2].m_Dpnid, 9u);
    // Taking a slot has to clear the old record, or the newcomer would start with the 7 frags of
    // the player before.
    EXPECT_EQ(MultiTestAccess::Players()[2].m_iFrags, 0);
    EXPECT_EQ(MultiTestAccess::FindSlotByDpnid(9), 2u);
    // Slot 0 was given no id, so it is found under 0. An id that no slot has gives kNoSlot, which
    // callers must tell apart from a real index.
    EXPECT_EQ(MultiTestAccess::FindSlotByDpnid(0), 0u);   // the server itself
    EXPECT_EQ(MultiTestAccess::FindSlotByDpnid(77), CMulti::kNoSlot);
    EXPECT_EQ(MultiTestAccess::FirstFreeSlot(), 3u);

    net::Event destroy = ServerEvent(net::EventType::DestroyPlayer, 9);
    MultiTestAccess::OnServerEvent(destroy);
    EXPECT_EQ(MultiTestAccess::Players()[2].m_bActive, 0);
    // The freed slot is the first choice again, ahead of slot 3, which was next in line before.
    EXPECT_EQ(MultiTestAccess::FirstFreeSlot(), 2u);
    EXPECT_EQ(MultiTestAccess::Players()[1].m_bActive, 1);
    // A leaving id nobody has, or the server's own, frees nothing.
    for (net::DPNID id : {net::DPNID(0), net::DPNID(77)}) {
        // Id 0 would match the server's own slot in a plain search, so a leaving player with that
        // id must not be looked up and dropped like the rest.
        net::Event other = ServerEvent(net::EventType::DestroyPlayer, id);
        MultiTestAccess::OnServerEvent(other);
        EXPECT_EQ(MultiTestAccess::Players()[0].m_bActive, 1);
        EXPECT_EQ(MultiTestAccess::Players()[1].m_bActive, 1);
    }
}

TEST_F(SessionTest, OnlyIntroducedPlayersLowerTheCountWhenTheyLeave) {
    MultiTestAccess::SetRole(NetRole::Server);
    // Two counted players: the server's own and Borsuk in slot 1. The connection in slot 2 is
    // active but was never added to the count.
    MultiTestAccess::Session().m_iCurrentPlayers = 2;
    CopyText(MultiTestAccess::Players()[1].m_szName, sizeof MultiTestAccess::Players()[1].m_szName, "Borsuk");
    MultiTestAccess::Players()[1].m_bActive = 1;
    MultiTestAccess::Players()[1].m_bIntroduced = 1;
    MultiTestAccess::Players()[2].m_bActive = 1;   // connected, never introduced (or turned away)
    // Frees slot 2 while the count stays at 2; taking one off here would lose a player who is
    // still in the game.
    MultiTestAccess::DisconnectPlayer(2);
    EXPECT_EQ(MultiTestAccess::Session().m_iCurrentPlayers, 2);
    MultiTestAccess::DisconnectPlayer(1);
    EXPECT_EQ(MultiTestAccess::Session().m_iCurrentPlayers, 1);
    EXPECT_EQ(MultiTestAccess::Players()[1].m_bActive, 0);
    // With this flag cleared, the second call for slot 1 below no longer finds an introduced
    // player, and the count stays at 1 instead of falling to 0.
    EXPECT_EQ(MultiTestAccess::Players()[1].m_bIntroduced, 0);
    EXPECT_TRUE(ConsoleHasLine("Borsuk has been disconnected"));
    MultiTestAccess::DisconnectPlayer(16);   // the overflow record is no player
    MultiTestAccess::DisconnectPlayer(1);    // leaving twice counts once
    EXPECT_EQ(MultiTestAccess::Session().m_iCurrentPlayers, 1);
}

TEST_F(SessionTest, AClientTakesTheSlotTheServerGivesIt) {
    MultiTestAccess::SetRole(NetRole::Client);
    CopyText(MultiTestAccess::Profile().m_szName, sizeof MultiTestAccess::Profile().m_szName, "Borsuk");
    // Nine bytes: one leading byte, the slot as four bytes from offset 1, and the id as four bytes
    // from offset 5.
    uint8_t message[9] = {1};
    plat::StoreU32(message + 1, 3);
    plat::StoreU32(message + 5, 0x44);
    MultiTestAccess::HandlePlayerSlotMessage(message, sizeof message);
    EXPECT_EQ(MultiTestAccess::MySlot(), 3);
    EXPECT_EQ(MultiTestAccess::Profile().m_Dpnid, 0x44u);
    EXPECT_EQ(MultiTestAccess::Profile().m_bActive, 1);
    // The client's own profile is copied into the given slot, so name and id are found in the
    // table as well as in the profile.
    EXPECT_STREQ(MultiTestAccess::Players()[3].m_szName, "Borsuk");
    EXPECT_EQ(MultiTestAccess::Players()[3].m_Dpnid, 0x44u);

    // A slot outside the table, or a message cut short, is not taken.
    plat::StoreU32(message + 1, 16);
    // The table's players have the indices 0 to 15, so 16 is the first one refused.
    MultiTestAccess::HandlePlayerSlotMessage(message, sizeof message);
    EXPECT_TRUE(ConsoleHasLine("*** Player introducing with too big index!"));
    plat::StoreU32(message + 1, 5);
    // Slot 5 would be valid, so only the length can stop this message: 8 bytes cut off the last
    // byte of the id. The slot stays 3 after both bad messages.
    MultiTestAccess::HandlePlayerSlotMessage(message, 8);
    EXPECT_EQ(MultiTestAccess::MySlot(), 3);
}

TEST_F(SessionTest, TheEndOfASessionIsOnlyRecordedUntilTheNextUpdate) {
    // Local objects stand in for the engine's, with their addresses as handles. They start zeroed,
    // so a delete mark seen later was set by the code under test.
    ObjectSlot character{}, weapon{};
    MultiTestAccess::SetRole(NetRole::Client);
    MultiTestAccess::Players()[4].m_bActive = 1;
    MultiTestAccess::Players()[4].m_bIntroduced = 1;
    MultiTestAccess::Players()[4].m_hCharacter = &character;
    MultiTestAccess::Players()[4].m_hWeaponModel = &weapon;
    net::Event end;
    end.type = net::EventType::TerminateSession;
    // The handler may do no more than set the flag and write the line; the player and its objects
    // have to wait for Update.
    MultiTestAccess::OnClientEvent(end);
    EXPECT_TRUE(MultiTestAccess::SessionLost());
    EXPECT_TRUE(ConsoleHasLine("Session terminated"));
    // The network thread leaves the engine's objects alone.
    EXPECT_EQ(character.m_bDeleteMe, 0);
    EXPECT_EQ(MultiTestAccess::Players()[4].m_bActive, 1);

    Multi.Update();
    // Update marks the objects for deletion and does not free them itself, then drops the handles
    // so that the slot no longer points at objects about to go.
    EXPECT_EQ(character.m_bDeleteMe, 1);
    EXPECT_EQ(weapon.m_bDeleteMe, 1);
    EXPECT_EQ(MultiTestAccess::Players()[4].m_hCharacter, nullptr);
    EXPECT_EQ(MultiTestAccess::Players()[4].m_bActive, 0);
    EXPECT_EQ(MultiTestAccess::Players()[4].m_bIntroduced, 0);
}

TEST_F(SessionTest, UpdateDoesNothingInSinglePlayer) {
    ObjectSlot character{};
    MultiTestAccess::Players()[4].m_bActive = 1;
    MultiTestAccess::Players()[4].m_bIntroduced = 1;
    MultiTestAccess::Players()[4].m_hCharacter = &character;
    // The flag alone must not start the cleanup. No role is set here, so Update has to return
    // before it looks at the flag or the players.
    MultiTestAccess::Terminated() = true;
    Multi.Update();
    EXPECT_EQ(character.m_bDeleteMe, 0);
    EXPECT_EQ(MultiTestAccess::Players()[4].m_bActive, 1);
}

// A host's answer as the layer hands it over.
struct Answer {
    // The event built in Send points at these two members, so the Answer must live until the
    // handler returns.
    net::ApplicationDesc desc;
    net::Address address;
    Answer(const char* host, const strMultiSession& session) {
        desc.application = MultiTestAccess::ApplicationGuid();
        // The host's settings travel as a stored session record in the reserved bytes, and
        // reservedSize says how many of them count.
        session.Write(desc.reserved);
        desc.reservedSize = strMultiSession::kBytes;
        desc.sessionName[0] = u'G';
        CopyText(address.host, sizeof address.host, host);
        address.port = 4000;
    }
    void Send() {
        net::Event e;
        e.type = net::EventType::EnumHostsResponse;
        // Only pointers are handed over, so the handler has to copy what it keeps. The joining
        // test relies on this: its Answer is gone before JoinServer reads the list.
        e.desc = &desc;
        e.sender = &address;
        MultiTestAccess::OnClientEvent(e);
    }
};

// The caller picks the world and the mode, the two values that the list and joining tests look at;
// the rest is the same for every host.
strMultiSession HostedSession(const char* world, int32_t mode) {
    strMultiSession s;
    CopyText(s.m_szName, sizeof s.m_szName, "Nocna gra");
    CopyText(s.m_szWorld, sizeof s.m_szWorld, world);
    s.m_iGameMode = mode;
    s.m_iMaxPlayers = 8;
    return s;
}

TEST_F(SessionTest, TheHostListKeepsAnswersOfThisGameOnly) {
    Answer ours("10.0.0.2", HostedSession("worlds\\test.w", 1));
    ours.Send();
    ASSERT_EQ(MultiTestAccess::HostCount(), 1);
    EXPECT_STREQ(MultiTestAccess::Hosts()[0].address.host, "10.0.0.2");
    EXPECT_EQ(MultiTestAccess::Hosts()[0].address.port, 4000);
    EXPECT_STREQ(MultiTestAccess::Hosts()[0].session.m_szWorld, "worlds\\test.w");
    EXPECT_EQ(MultiTestAccess::Hosts()[0].session.m_iGameMode, 1);
    EXPECT_EQ(MultiTestAccess::Hosts()[0].sessionName[0], u'G');

    Answer foreign("10.0.0.3", HostedSession("worlds\\test.w", 1));
    // One changed bit makes the id that of another application, though the session inside is still
    // valid.
    foreign.desc.application.bytes[0] ^= 1;
    foreign.Send();
    Answer damaged("10.0.0.4", HostedSession("worlds\\test.w", 1));
    // The mode is stored at offset 212, and 9 is no known mode. The application id is right here,
    // so it is the session record that gets the answer dropped.
    plat::StoreU32(damaged.desc.reserved + 212, 9);
    damaged.Send();
    EXPECT_EQ(MultiTestAccess::HostCount(), 1);

    // Fewer reserved bytes than a session: the rest reads as zeros; more than
    // the field holds are never taken.
    Answer shortOne("10.0.0.5", HostedSession("worlds\\test.w", 2));
    // The world starts at 76, so 80 bytes carry just four of its characters, "worl". The mode at
    // 212 lies beyond the end and reads as 0 instead of 2.
    shortOne.desc.reservedSize = 80;
    shortOne.Send();
    ASSERT_EQ(MultiTestAccess::HostCount(), 2);
    EXPECT_STREQ(MultiTestAccess::Hosts()[1].session.m_szWorld, "worl");
    EXPECT_EQ(MultiTestAccess::Hosts()[1].session.m_iGameMode, 0);
    Answer longOne("10.0.0.6", HostedSession("worlds\\test.w", 2));
    // A size far beyond the field must be cut down to what is there; the mode 2 in the new entry
    // shows that the session still came through whole.
    longOne.desc.reservedSize = 100000;
    longOne.Send();
    EXPECT_EQ(MultiTestAccess::Hosts()[2].session.m_iGameMode, 2);

    // Repeated answers are kept again, up to 63 entries.
    for (int i = 0; i < 100; ++i) ours.Send();
    // Three entries and a hundred repeats would make 103, so the list has to stop by itself before
    // its array is full.
    EXPECT_EQ(MultiTestAccess::HostCount(), CMulti::kMaxHosts - 1);
}

TEST_F(SessionTest, JoiningTakesAListedHostWithAWorldOfOurs) {
    struct Case { const char* what; int index; const char* host; const char* world; bool joined; };
    // The index cases try both sides of the list. The world cases refuse a path that climbs out of
    // the tree, an absolute path and a file that is not a world, because this name comes from the
    // other machine and decides what the engine loads.
    const Case cases[] = {
        {"a listed host", 0, "10.0.0.2", "worlds\\test.w", true},
        {"host 64", 64, "10.0.0.2", "worlds\\test.w", false},
        {"a negative index", -1, "10.0.0.2", "worlds\\test.w", false},
        {"an entry without address", 0, "", "worlds\\test.w", false},
        {"a world above the tree", 0, "10.0.0.2", "..\\..\\etc\\test.w", false},
        {"an absolute world", 0, "10.0.0.2", "/tmp/test.w", false},
        {"no world file", 0, "10.0.0.2", "scripts\\sp.bin", false},
    };
    for (const Case& c : cases) {
        test::ResetAllGlobals();
        // Set beforehand so that both outcomes can be seen: joining clears the flag, and a refused
        // attempt has to leave it at 1.
        MultiTestAccess::Session().m_bHost = 1;
        // With an empty host no answer is sent, so index 0 is within the range but its entry was
        // never filled.
        if (c.host[0]) {
            Answer(c.host, HostedSession(c.world, 1)).Send();
        }
        Multi.JoinServer(c.index);
        EXPECT_EQ(MultiTestAccess::HostSelected(), c.joined) << c.what;
        EXPECT_EQ(MultiTestAccess::Session().m_bHost, c.joined ? 0 : 1) << c.what;
        if (c.joined) {
            // Joining does not load the world here; it leaves the name with the engine. After a
            // refusal that name must still be empty.
            EXPECT_STREQ(Engine.WorldToStart(), c.world);
            EXPECT_STREQ(MultiTestAccess::SelectedHost().host, c.host);
            EXPECT_STREQ(MultiTestAccess::JoinedSession().m_szWorld, c.world);
            EXPECT_EQ(MultiTestAccess::GameMode(), 1);
            EXPECT_TRUE(ConsoleHasLine("Joining to server \"Nocna gra\" on worlds\\test.w"));
        } else {
            EXPECT_STREQ(Engine.WorldToStart(), "") << c.what;
        }
    }
}

TEST_F(SessionTest, LeavingAWorldLeavesAFreshClientInterfaceAndNoSession) {
    Multi.OnEngineStart();
    // The engine start comes first so that hosting has a client interface to close; the two
    // asserts make sure that the test begins with only the server's.
    MultiTestAccess::InitInterfaces(NetRole::Server);
    ASSERT_EQ(MultiTestAccess::DPClient(), nullptr);   // hosting closes the client interface
    ASSERT_NE(MultiTestAccess::DPServer(), nullptr);
    MultiTestAccess::SetRole(NetRole::Server);
    MultiTestAccess::GameStarted() = true;
    MultiTestAccess::Players()[3].m_bActive = 1;
    // Leaving must undo the whole session: the role, the started match, the players and the server
    // interface. The client interface is made anew, so a search for hosts can follow at once.
    Multi.OnExitWorld();
    EXPECT_EQ(Multi.Role(), NetRole::Single);
    EXPECT_NE(MultiTestAccess::DPClient(), nullptr);
    EXPECT_EQ(MultiTestAccess::DPServer(), nullptr);
    EXPECT_FALSE(MultiTestAccess::GameStarted());
    EXPECT_EQ(MultiTestAccess::Players()[3].m_bActive, 0);
}

TEST_F(SessionTest, SearchingWithoutAClientInterfaceMakesOneAndDropsThePlayers) {
    MultiTestAccess::Players()[2].m_bActive = 1;
    MultiTestAccess::Players()[2].m_bIntroduced = 1;
    // Puts one entry in the list; without it the count of 0 at the end would say nothing about
    // clearing.
    Answer("10.0.0.2", HostedSession("worlds\\test.w", 1)).Send();
    ASSERT_EQ(MultiTestAccess::DPClient(), nullptr);
    // With no client interface yet, the search writes its line, makes the interface and drops the
    // players left in the table, here the one in slot 2.
    Multi.EnumHosts("127.0.0.1");
    EXPECT_TRUE(ConsoleHasLine("!Client"));
    EXPECT_NE(MultiTestAccess::DPClient(), nullptr);
    EXPECT_EQ(MultiTestAccess::Players()[2].m_bActive, 0);
    EXPECT_EQ(MultiTestAccess::HostCount(), 0);   // a new search starts a new list
}

}  // namespace
