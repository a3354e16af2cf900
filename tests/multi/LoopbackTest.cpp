// The session through the real network layer on this machine: a host found by
// the search of this game only, a client joining it and given its slot, the
// senders of each role, a client leaving, and the server's close reaching the
// client as the session lost.
#include "base/CallNotes.h"
#include "base/Console.h"
#include "game/CMainGame.h"
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "platform/net/NetWire.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/SearchAnswerer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits up to five seconds for the condition.
bool WaitFor(const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// A bare client of the layer that keeps what it is told.
struct Peer {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> received;
    std::vector<strMultiSession> answers;
    bool terminated = false;
    net::Client client;

    Peer() {
        client.Initialize([this](net::Event& e) {
            std::lock_guard<std::mutex> guard(lock);
            if (e.type == net::EventType::Receive) received.emplace_back(e.data, e.data + e.size);
            if (e.type == net::EventType::TerminateSession) terminated = true;
            if (e.type == net::EventType::EnumHostsResponse) {
                strMultiSession s;
                if (s.Read(e.desc->reserved)) answers.push_back(s);
            }
        });
    }
    std::vector<std::vector<uint8_t>> Received() {
        std::lock_guard<std::mutex> guard(lock);
        return received;
    }
    size_t ReceivedCount() {
        std::lock_guard<std::mutex> guard(lock);
        return received.size();
    }
    bool Terminated() {
        std::lock_guard<std::mutex> guard(lock);
        return terminated;
    }
};

struct LoopbackTest : testing::Test {
    uint16_t port = net::FindFreePortPair();
    void SetUp() override {
        ASSERT_NE(port, 0);
        test::ResetAllGlobals();
        Console.SetVariable("NetPort", float(port));
    }
    void TearDown() override { test::ResetAllGlobals(); }
};

TEST_F(LoopbackTest, AHostIsFoundJoinedAndLeft) {
    CopyText(MultiTestAccess::Session().m_szWorld, sizeof MultiTestAccess::Session().m_szWorld, "worlds\\test.w");
    MultiTestAccess::Session().m_iGameMode = 1;
    MultiTestAccess::Session().m_iMaxPlayers = 8;
    MultiTestAccess::Session().m_bHost = 1;
    MultiTestAccess::StartServer();
    ASSERT_EQ(Multi.Role(), NetRole::Server);
    EXPECT_EQ(MultiTestAccess::Players()[0].m_bActive, 1);

    Peer peer;
    net::Guid other = MultiTestAccess::ApplicationGuid();
    other.bytes[15] ^= 0xFF;
    peer.client.EnumHosts(other, "127.0.0.1", uint16_t(port + 1), 500);
    EXPECT_TRUE(peer.answers.empty());   // another game's search finds nothing
    peer.client.EnumHosts(MultiTestAccess::ApplicationGuid(), "127.0.0.1", uint16_t(port + 1), 500);
    ASSERT_FALSE(peer.answers.empty());
    EXPECT_STREQ(peer.answers[0].m_szWorld, "worlds\\test.w");
    EXPECT_EQ(peer.answers[0].m_iMaxPlayers, 8);

    net::ApplicationDesc desc;
    desc.application = MultiTestAccess::ApplicationGuid();
    net::Address host;
    CopyText(host.host, sizeof host.host, "127.0.0.1");
    host.port = port;
    ASSERT_TRUE(peer.client.Connect(desc, host));
    // The new connection is told its slot and its id.
    ASSERT_TRUE(WaitFor([&] { return !peer.Received().empty(); }));
    const std::vector<uint8_t> slotMessage = peer.Received()[0];
    ASSERT_EQ(slotMessage.size(), 9u);
    EXPECT_EQ(slotMessage[0], 1);
    EXPECT_EQ(plat::LoadU32(slotMessage.data() + 1), 1u);
    {
        const auto lock = Multi.LockTables();
        EXPECT_EQ(MultiTestAccess::Players()[1].m_bActive, 1);
        EXPECT_EQ(MultiTestAccess::Players()[1].m_Dpnid, plat::LoadU32(slotMessage.data() + 5));
    }

    // Only the server's senders speak on a server: a message the client
    // should not see, then one it must see, in order.
    const uint8_t wrong[2] = {40, 1};
    MultiTestAccess::SendToServer(wrong, 1, true);
    MultiTestAccess::SetRole(NetRole::Client);
    MultiTestAccess::SendToAll(wrong, 1, true, false);
    MultiTestAccess::SendToPlayer(1, wrong, 1, true);
    MultiTestAccess::SetRole(NetRole::Server);
    MultiTestAccess::SendToPlayer(16, wrong, 1, true);
    const uint8_t right[3] = {41, 2, 3};
    MultiTestAccess::SendToAll(right, 2, true, false);
    MultiTestAccess::SendToPlayer(1, right, 2, true);
    ASSERT_TRUE(WaitFor([&] { return peer.Received().size() >= 3; }));
    std::this_thread::sleep_for(100ms);
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 3u);
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(received[i], std::vector<uint8_t>(right, right + 3));

    peer.client.Close();
    EXPECT_TRUE(WaitFor([] {
        const auto lock = Multi.LockTables();
        return MultiTestAccess::Players()[1].m_bActive == 0;
    }));
    EXPECT_EQ(MultiTestAccess::Players()[0].m_bActive, 1);
}

TEST_F(LoopbackTest, AClosingServerEndsTheClientsSession) {
    CopyText(MultiTestAccess::Session().m_szWorld, sizeof MultiTestAccess::Session().m_szWorld, "worlds\\test.w");
    MultiTestAccess::StartServer();
    ASSERT_EQ(Multi.Role(), NetRole::Server);
    EXPECT_TRUE(GameView.IsServer()) << "the engine floor's copy of the role follows the session";
    Peer peer;
    net::ApplicationDesc desc;
    desc.application = MultiTestAccess::ApplicationGuid();
    net::Address host;
    CopyText(host.host, sizeof host.host, "127.0.0.1");
    host.port = port;
    ASSERT_TRUE(peer.client.Connect(desc, host));
    ASSERT_TRUE(WaitFor([&] { return !peer.Received().empty(); }));
    Multi.OnExitWorld();
    EXPECT_TRUE(WaitFor([&] { return peer.Terminated(); }));
    EXPECT_EQ(Multi.Role(), NetRole::Single);
    EXPECT_TRUE(GameView.IsSinglePlayer());
    EXPECT_NE(MultiTestAccess::DPClient(), nullptr);
}

// The game as a client of a bare server of the layer.
struct BareHost {
    std::recursive_mutex lock;
    std::vector<net::DPNID> players;
    net::Server server;
    explicit BareHost(uint16_t port, const strMultiSession& session) {
        server.Initialize([this](net::Event& e) {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (e.type == net::EventType::CreatePlayer) players.push_back(e.player);
        });
        net::ApplicationDesc desc;
        desc.flags = net::kClientServer;
        desc.application = MultiTestAccess::ApplicationGuid();
        desc.maxPlayers = 16;
        session.Write(desc.reserved);
        desc.reservedSize = strMultiSession::kBytes;
        net::Address device;
        device.port = port;
        EXPECT_TRUE(server.Host(desc, device));
    }
    net::DPNID Player() {
        std::lock_guard<std::recursive_mutex> guard(lock);
        return players.empty() ? 0 : players[0];
    }
};

TEST_F(LoopbackTest, AClientJoinsTakesItsSlotAndLosesTheSession) {
    strMultiSession session;
    CopyText(session.m_szWorld, sizeof session.m_szWorld, "worlds\\test.w");
    session.m_iGameMode = 2;
    BareHost host(port, session);
    Multi.OnEngineStart();
    Multi.EnumHosts("127.0.0.1");
    ASSERT_GE(MultiTestAccess::HostCount(), 1);
    EXPECT_EQ(MultiTestAccess::Hosts()[0].session.m_iGameMode, 2);
    Multi.JoinServer(0);
    ASSERT_TRUE(MultiTestAccess::HostSelected());
    MultiTestAccess::StartClient();
    ASSERT_EQ(Multi.Role(), NetRole::Client);
    EXPECT_TRUE(GameView.IsClient());
    ASSERT_FALSE(MultiTestAccess::SessionLost());
    ASSERT_TRUE(WaitFor([&] { return host.Player() != 0; }));

    uint8_t slotMessage[9] = {1};
    plat::StoreU32(slotMessage + 1, 5);
    plat::StoreU32(slotMessage + 5, host.Player());
    host.server.SendTo(host.Player(), slotMessage, sizeof slotMessage, 0, net::kGuaranteed);
    EXPECT_TRUE(WaitFor([] {
        const auto lock = Multi.LockTables();
        return MultiTestAccess::MySlot() == 5;
    }));

    host.server.Close();
    EXPECT_TRUE(WaitFor([] {
        const auto lock = Multi.LockTables();
        return bool(MultiTestAccess::SessionLost());
    }));
    // A lost session sends nothing more.
    const uint8_t message[2] = {9, 5};
    MultiTestAccess::SendToServer(message, 1, true);
}

// The messages of the threads' tests, as the other side sends them.
std::vector<uint8_t> PlayerInfo(uint32_t slot, const std::string& name, int team) {
    strMultiPlayer record;
    CopyText(record.m_szName, sizeof record.m_szName, name.c_str());
    record.m_Team = uint8_t(team);
    record.m_iColor = int32_t(slot);
    std::vector<uint8_t> m(2 + strMultiPlayer::kBytes);
    m[0] = M_PLAYER_INFO;
    record.Write(m.data() + 1);
    m.back() = uint8_t(slot);
    return m;
}
std::vector<uint8_t> Chat(uint8_t slot, const char* text) {
    std::vector<uint8_t> m = {M_CHAT, slot};
    m.insert(m.end(), text, text + std::strlen(text) + 1);
    return m;
}

// How often the waiting screen was drawn: counted from any thread.
std::atomic<int> g_waitingDrawn{0};
void CountWaitingScreens(const char* call) {
    if (std::strcmp(call, "CMainGame::RenderWaiting") == 0) ++g_waitingDrawn;
}

// A client waits for the host's start of a team session behind the list of
// the players, while its network thread takes each player's record as the
// server sends it, then the start: the frames drawn meanwhile read the table
// and the flags the thread writes.
TEST_F(LoopbackTest, TheWaitingScreenIsDrawnWhileThePlayersRecordsArrive) {
    strMultiSession session;
    CopyText(session.m_szWorld, sizeof session.m_szWorld, "worlds\\test.w");
    session.m_iGameMode = 2;
    BareHost host(port, session);
    g_waitingDrawn = 0;
    // Watched before the network thread runs, which notes calls too.
    const CallObserver previous = SetCallObserver(CountWaitingScreens);
    Multi.OnEngineStart();
    Multi.EnumHosts("127.0.0.1");
    ASSERT_GE(MultiTestAccess::HostCount(), 1);
    Multi.JoinServer(0);
    MultiTestAccess::Session().m_iGameMode = 2;
    MultiTestAccess::StartClient();
    ASSERT_EQ(Multi.Role(), NetRole::Client);
    ASSERT_TRUE(WaitFor([&] { return host.Player() != 0; }));
    uint8_t slotMessage[9] = {1};
    plat::StoreU32(slotMessage + 1, 5);
    plat::StoreU32(slotMessage + 5, host.Player());
    host.server.SendTo(host.Player(), slotMessage, sizeof slotMessage, 0, net::kGuaranteed);

    // The frame where every player waits for the start.
    MainGame.m_bInitialized = true;
    MainGame.SetWorldFrame(CMainGame::kFrameStartHold);
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round)
        for (uint32_t slot = 1; slot <= 4; ++slot) {
            const std::vector<uint8_t> m = PlayerInfo(slot, "Gracz" + std::to_string(slot * 100 + round), int(slot % 2));
            host.server.SendTo(host.Player(), m.data(), m.size(), 0, net::kGuaranteed);
        }
    const uint8_t started[1] = {M_GAME_STARTED};
    host.server.SendTo(host.Player(), started, sizeof started, 0, net::kGuaranteed);
    const std::string last = "Gracz" + std::to_string(400 + kRounds - 1);
    // Frames one after another, as fast as they come, while the records arrive.
    bool arrived = false;
    for (auto end = std::chrono::steady_clock::now() + 10s; !arrived && std::chrono::steady_clock::now() < end;) {
        MainGame.Render();
        const auto lock = Multi.LockTables();
        arrived = MultiTestAccess::GameStarted() && last == MultiTestAccess::Players()[4].m_szName;
    }
    MultiTestAccess::StopClient();
    SetCallObserver(previous);
    ASSERT_TRUE(arrived);
    EXPECT_GT(g_waitingDrawn.load(), 0);
    for (uint32_t slot = 1; slot <= 4; ++slot) {
        EXPECT_EQ(MultiTestAccess::Players()[slot].m_bIntroduced, 1) << slot;
        EXPECT_EQ(MultiTestAccess::Players()[slot].m_szName, "Gracz" + std::to_string(slot * 100 + kRounds - 1))
            << slot;
    }
}

// Holds the session's lock on a thread of its own for a moment, as a frame
// of the main thread does, so that the network thread's next handler waits.
struct LockHolder {
    std::atomic<bool> held{false};
    std::thread thread;
    explicit LockHolder(std::chrono::milliseconds time) {
        thread = std::thread([this, time] {
            const auto lock = Multi.LockTables();
            held = true;
            std::this_thread::sleep_for(time);
        });
        while (!held) std::this_thread::yield();
    }
    ~LockHolder() { thread.join(); }
};

// A bare client that keeps sending chat lines, a burst every millisecond,
// from a thread of its own until it is stopped: the server relays each one
// from its network thread.
struct ChattingPeer : Peer {
    std::atomic<bool> stop{false};
    std::thread sender;
    void Start() {
        sender = std::thread([this] {
            const std::vector<uint8_t> line = Chat(1, "raz dwa");
            while (!stop) {
                for (int i = 0; i < 20; ++i) client.Send(line.data(), line.size(), 0, net::kGuaranteed);
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~ChattingPeer() {
        stop = true;
        if (sender.joinable()) sender.join();
    }
};

// The host ends its session, by leaving the world or by the program's end,
// while a client chats: the network thread, its relaying handler waiting for
// the session's lock, sends through the server object that the main thread
// lets go meanwhile.
TEST_F(LoopbackTest, TheServerStopsWhileItsNetworkThreadRelaysChat) {
    struct Case {
        const char* what;
        void (*stop)();
    } cases[] = {
        {"the world's exit", [] { Multi.OnExitWorld(); }},
        {"the program's end", [] { Multi.OnEngineShutdown(); }},
    };
    CopyText(MultiTestAccess::Session().m_szWorld, sizeof MultiTestAccess::Session().m_szWorld, "worlds\\test.w");
    for (const Case& c : cases) {
        MultiTestAccess::StartServer();
        ASSERT_EQ(Multi.Role(), NetRole::Server) << c.what;
        ChattingPeer peer;
        net::ApplicationDesc desc;
        desc.application = MultiTestAccess::ApplicationGuid();
        net::Address host;
        CopyText(host.host, sizeof host.host, "127.0.0.1");
        host.port = port;
        ASSERT_TRUE(peer.client.Connect(desc, host)) << c.what;
        ASSERT_TRUE(WaitFor([&] { return peer.ReceivedCount() > 0; })) << c.what;
        peer.Start();
        // The relayed lines come back to the peer.
        ASSERT_TRUE(WaitFor([&] { return peer.ReceivedCount() > 50; })) << c.what;
        {
            LockHolder holder(100ms);
            std::this_thread::sleep_for(20ms);   // the next relay waits meanwhile
            c.stop();
        }
        EXPECT_EQ(MultiTestAccess::DPServer(), nullptr) << c.what;
        EXPECT_EQ(Multi.Role(), NetRole::Single) << c.what;
        EXPECT_TRUE(WaitFor([&] { return peer.Terminated(); })) << c.what;
    }
}

// A client leaves its world while its network thread takes the server's chat.
TEST_F(LoopbackTest, TheClientStopsWhileItsNetworkThreadTakesChat) {
    strMultiSession session;
    CopyText(session.m_szWorld, sizeof session.m_szWorld, "worlds\\test.w");
    session.m_iGameMode = 2;
    BareHost host(port, session);
    Multi.OnEngineStart();
    Multi.EnumHosts("127.0.0.1");
    ASSERT_GE(MultiTestAccess::HostCount(), 1);
    Multi.JoinServer(0);
    MultiTestAccess::StartClient();
    ASSERT_EQ(Multi.Role(), NetRole::Client);
    ASSERT_TRUE(WaitFor([&] { return host.Player() != 0; }));
    const net::DPNID player = host.Player();
    uint8_t slotMessage[9] = {1};
    plat::StoreU32(slotMessage + 1, 3);
    plat::StoreU32(slotMessage + 5, player);
    host.server.SendTo(player, slotMessage, sizeof slotMessage, 0, net::kGuaranteed);
    const std::vector<uint8_t> line = Chat(0, "hej");
    for (int i = 0; i < 2000; ++i) host.server.SendTo(player, line.data(), line.size(), 0, net::kGuaranteed);
    ASSERT_TRUE(WaitFor([] {
        const auto lock = Multi.LockTables();
        return MultiTestAccess::MySlot() == 3 && MultiTestAccess::Chat()[0].used;
    }));
    {
        LockHolder holder(100ms);
        std::this_thread::sleep_for(20ms);   // the network thread's next handler waits meanwhile
        Multi.OnExitWorld();
    }
    EXPECT_NE(MultiTestAccess::DPClient(), nullptr);   // ready for the next search
    EXPECT_FALSE(MultiTestAccess::ClientReady());
    EXPECT_EQ(Multi.Role(), NetRole::Single);
}

// Whether the console says the layer could not send a search at all, as a
// machine without a network that takes broadcasts does.
bool SearchWasNotSent() {
    for (const std::string& line : test::ConsoleLines())
        if (line.find("cannot send a host search") != std::string::npos) return true;
    return false;
}

TEST_F(LoopbackTest, ASearchOfTheLocalNetworkFindsAHostOnThisMachine) {
    strMultiSession session;
    CopyText(session.m_szWorld, sizeof session.m_szWorld, "worlds\\test.w");
    session.m_iGameMode = 3;
    session.m_iMaxPlayers = 16;
    BareHost host(port, session);
    Multi.OnEngineStart();
    Multi.EnumHosts(nullptr);
    if (MultiTestAccess::HostCount() == 0 && SearchWasNotSent())
        GTEST_SKIP() << "this machine refuses to send a broadcast, so no search of the local network can go out";
    // Hosts of other runs on this machine listen on other ports; ours is the
    // one whose session is on the port searched.
    int found = -1;
    for (int i = 0; i < MultiTestAccess::HostCount(); ++i)
        if (MultiTestAccess::Hosts()[i].address.port == port) found = i;
    ASSERT_GE(found, 0) << MultiTestAccess::HostCount() << " hosts answered, none on port " << port;
    EXPECT_EQ(MultiTestAccess::Hosts()[found].session.m_iGameMode, 3);
    EXPECT_STREQ(MultiTestAccess::Hosts()[found].session.m_szWorld, "worlds\\test.w");
    // The answer names where the host is, so that joining it connects there.
    EXPECT_NE(MultiTestAccess::Hosts()[found].address.host[0], 0);
    Multi.JoinServer(found);
    ASSERT_TRUE(MultiTestAccess::HostSelected());
    MultiTestAccess::StartClient();
    EXPECT_EQ(Multi.Role(), NetRole::Client);
    EXPECT_TRUE(WaitFor([&] { return host.Player() != 0; }));
}

// What a host of the given game answers a search with, its session named by
// the name and holding the test room.
std::vector<uint8_t> SearchReply(const net::Guid& game, const char* name, uint16_t sessionPort) {
    strMultiSession session;
    CopyText(session.m_szName, sizeof session.m_szName, name);
    CopyText(session.m_szWorld, sizeof session.m_szWorld, "worlds\\test.w");
    net::ApplicationDesc desc;
    desc.flags = net::kClientServer;
    desc.application = game;
    desc.maxPlayers = 8;
    desc.currentPlayers = 1;
    for (size_t i = 0; name[i] && i + 1 < std::size(desc.sessionName); ++i) desc.sessionName[i] = char16_t(name[i]);
    session.Write(desc.reserved);
    desc.reservedSize = strMultiSession::kBytes;
    return net::EncodeSearchReply(desc, sessionPort);
}

// A search is answered first by a host of another game, then by one of
// ours: only ours is listed, so joining the first answer joins ours.
TEST_F(LoopbackTest, ASearchListsNoHostOfAnotherGame) {
    net::Guid other = MultiTestAccess::ApplicationGuid();
    other.bytes[0] ^= 0x5A;
    test::SearchAnswerer answerer(uint16_t(port + 1), {SearchReply(other, "Another game", port),
                                                      SearchReply(MultiTestAccess::ApplicationGuid(), "Ours", port)});
    ASSERT_TRUE(answerer.Listening());
    Multi.OnEngineStart();
    Multi.EnumHosts("127.0.0.1");
    EXPECT_EQ(answerer.Heard(), 1);
    ASSERT_EQ(MultiTestAccess::HostCount(), 1);
    EXPECT_STREQ(MultiTestAccess::Hosts()[0].session.m_szName, "Ours");
    EXPECT_EQ(MultiTestAccess::Hosts()[0].address.port, port);
}

}  // namespace
