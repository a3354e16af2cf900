// A hostile client against a real host on this machine, through the network
// layer, beside honest joiners: silent connections that never greet, idle
// ones that take slots, repeated introductions, a client's start of the
// match, numbers no world holds, forged hits and deaths and a flood. The
// host keeps running, nothing forged takes effect, the honest joiners get in
// and each refusal is a line in the host's log. Bounded: a few dozen
// connections, each case a few seconds at most.
#include "base/Console.h"
#include "base/TextUtils.h"
#include "game/CItemMgr.h"
#include "multi/CMulti.h"
#include "tests/support/MultiTestAccess.h"
#include "platform/Bytes.h"
#include "tests/support/ConsoleLines.h"
#include "platform/Paths.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/SilentConnections.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Message = std::vector<uint8_t>;

// Runs the host's frames until the condition holds or the time is over.
bool HostUntil(const std::function<bool()>& condition, std::chrono::milliseconds time = 5000ms) {
    for (auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;) {
        Multi.Update();
        {
            const auto lock = Multi.LockTables();
            if (condition()) return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    const auto lock = Multi.LockTables();
    return condition();
}

// A value of the host's tables, read as the main thread reads them: under
// the session's lock, which the network thread's handlers hold.
template <class F>
auto Read(F read) {
    const auto lock = Multi.LockTables();
    return read();
}

// The host's frames for a while, whatever happens.
void HostFor(std::chrono::milliseconds time) {
    HostUntil([] { return false; }, time);
}

int LogLinesWith(const std::string& text);

// The host's frames until its log has the text (the messages that bring it
// may take a while on a loaded machine).
bool HostUntilLogged(const std::string& text) {
    return HostUntil([&] { return LogLinesWith(text) > 0; });
}

// The host's log: every console line of the run, in the file the console
// keeps in the data root (a fresh one per test).
std::string Log() {
    std::ifstream file(std::filesystem::path(plat::DataRoot()) / Console.kLogFile, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// How often the text stands in the host's log.
int LogLinesWith(const std::string& text) {
    const std::string all = Log();
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

// A client of the layer that joins as the game does (its slot, then its
// introduction) and then sends whatever the test tells it to.
struct Joiner {
    std::mutex lock;
    std::vector<Message> received;
    uint32_t slot = CMulti::kNoSlot;
    net::DPNID id = 0;
    net::Client client;

    Joiner() {
        client.Initialize([this](net::Event& e) {
            if (e.type != net::EventType::Receive || !e.data || e.size == 0) return;
            std::lock_guard<std::mutex> guard(lock);
            received.emplace_back(e.data, e.data + e.size);
            if (e.data[0] == M_PLAYER_SLOT && e.size >= 9) {
                slot = plat::LoadU32(e.data + 1);
                id = plat::LoadU32(e.data + 5);
            }
        });
    }
    bool Connect(uint16_t port) {
        net::ApplicationDesc desc;
        desc.application = MultiTestAccess::ApplicationGuid();
        net::Address host;
        CopyText(host.host, sizeof host.host, "127.0.0.1");
        host.port = port;
        return client.Connect(desc, host);
    }
    uint32_t Slot() {
        std::lock_guard<std::mutex> guard(lock);
        return slot;
    }
    void Send(const Message& m) { client.Send(m.data(), m.size(), 0, net::kGuaranteed); }
    void Introduce(const char* name) {
        strMultiPlayer profile;
        CopyText(profile.m_szName, sizeof profile.m_szName, name);
        {
            std::lock_guard<std::mutex> guard(lock);
            profile.m_Dpnid = id;
        }
        Message m(1 + strMultiPlayer::kBytes);
        m[0] = M_INTRODUCING;
        profile.Write(m.data() + 1);
        Send(m);
    }
    int ReceivedOf(uint8_t code) {
        std::lock_guard<std::mutex> guard(lock);
        int n = 0;
        for (const Message& m : received) n += m[0] == code;
        return n;
    }
};

struct HostileLoopback : testing::Test {
    test::TempTree tree;   // the data root, where the host's log goes
    uint16_t port = net::FindFreePortPair();
    void SetUp() override {
        ASSERT_NE(port, 0);
        test::ResetAllGlobals();
        Console.Create();
        Console.SetVariable("NetPort", float(port));
        CopyText(MultiTestAccess::Session().m_szWorld, sizeof MultiTestAccess::Session().m_szWorld, "worlds\\test.w");
        CopyText(MultiTestAccess::Profile().m_szName, sizeof MultiTestAccess::Profile().m_szName, "Host");
        MultiTestAccess::Session().m_iGameMode = 2;
        MultiTestAccess::Session().m_iMaxPlayers = 16;
        MultiTestAccess::Session().m_bHost = 1;
        MultiTestAccess::StartServer();
        MultiTestAccess::GameMode() = 2;
        ASSERT_EQ(Multi.Role(), NetRole::Server);
    }
    void TearDown() override {
        Multi.OnExitWorld();
        test::ResetAllGlobals();
        Console.Destroy();
    }
    // An honest joiner, in and welcomed.
    std::unique_ptr<Joiner> Join(const char* name) {
        auto joiner = std::make_unique<Joiner>();
        EXPECT_TRUE(joiner->Connect(port)) << name;
        EXPECT_TRUE(HostUntil([&] { return joiner->Slot() < CMulti::kNoSlot; })) << name;
        joiner->Introduce(name);
        const uint32_t slot = joiner->Slot();
        EXPECT_TRUE(HostUntil([&] { return slot < CMulti::kNoSlot && MultiTestAccess::Players()[slot].m_bIntroduced; }))
            << name;
        return joiner;
    }
};

Message Grenade(uint8_t slot, float x) {
    Message m(33, 0);
    m[0] = M_GRENADE;
    m[5] = slot;
    std::memcpy(m.data() + 9, &x, 4);
    return m;
}

Message State(uint8_t slot, float x) {
    Message m(21, 0);
    m[0] = M_PLAYER_STATE;
    m[1] = slot;
    std::memcpy(m.data() + 5, &x, 4);
    return m;
}

}  // namespace

// Sixty-four connections that never greet take no slot and no room from the
// honest: joiners get in while they are open, and the host drops them after
// a few seconds with one line for the lot.
TEST_F(HostileLoopback, SilentConnectionsKeepNobodyOut) {
    test::SilentConnections silent(port, 64);
    const auto start = std::chrono::steady_clock::now();
    while (silent.Connected() < 64 && std::chrono::steady_clock::now() - start < 5s) {
        silent.Service();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(silent.Connected(), 64);
    auto ala = Join("Ala");
    EXPECT_LT(ala->Slot(), CMulti::kNoSlot);
    auto bob = Join("Bob");
    EXPECT_LT(bob->Slot(), CMulti::kNoSlot);
    EXPECT_TRUE(HostUntil([&] {
        silent.Service();
        return silent.Connected() == 0;
    }, 8000ms));
    // The network thread writes its line just after it lets the connections
    // go, so the line may come a moment after the last of them has left.
    EXPECT_TRUE(HostUntilLogged("connection(s) dropped for not greeting within 3 s"));
    EXPECT_LE(LogLinesWith("connection(s) dropped for not greeting within 3 s"), 3);
}

// Idle connections that take slots and never introduce themselves are
// dropped; a connection introduced once counts once; a client's start of the
// match is refused: the honest joiner gets its slot back and the match waits
// for the host.
TEST_F(HostileLoopback, IdleSlotsRepeatedIntroductionsAndAStartAreRefused) {
    std::vector<std::unique_ptr<Joiner>> idle;
    for (int i = 0; i < 15; ++i) {
        idle.push_back(std::make_unique<Joiner>());
        ASSERT_TRUE(idle.back()->Connect(port));
    }
    EXPECT_TRUE(HostUntil([] { return MultiTestAccess::FirstFreeSlot() == CMulti::kNoSlot; }));
    // Every slot is taken: a deadline of a second clears them all.
    MultiTestAccess::IntroduceDeadlineMs() = 1000;
    EXPECT_TRUE(HostUntil([] {
        for (uint32_t slot = 1; slot < CMulti::kNoSlot; ++slot)
            if (MultiTestAccess::Players()[slot].m_bActive) return false;
        return true;
    }));
    EXPECT_GE(LogLinesWith("dropped: not introduced within 1 s"), 1);
    MultiTestAccess::IntroduceDeadlineMs() = MultiTestAccess::kIntroduceDeadlineMs;
    auto ala = Join("Ala");

    const int players = Read([] { return MultiTestAccess::Session().m_iCurrentPlayers; });
    for (int i = 0; i < 10; ++i) ala->Introduce("Ala");
    EXPECT_TRUE(HostUntilLogged("refused: the player has introduced itself already"));
    HostFor(200ms);
    EXPECT_EQ(Read([] { return MultiTestAccess::Session().m_iCurrentPlayers; }), players);

    ala->Send(Message{M_GAME_STARTED});
    EXPECT_TRUE(HostUntilLogged("refused: only the host starts the match"));
    EXPECT_FALSE(MultiTestAccess::GameStarted());
    EXPECT_EQ(Read([] { return MultiTestAccess::Session().m_bGameStarted; }), 0);
    EXPECT_EQ(LogLinesWith("refused: only the host starts the match"), 1);

    // An introduced player that falls silent goes too.
    MultiTestAccess::IdleTimeoutMs() = 1000;
    const uint32_t slot = ala->Slot();
    EXPECT_TRUE(HostUntil([&] { return !MultiTestAccess::Players()[slot].m_bActive; }, 4000ms));
    EXPECT_EQ(LogLinesWith("Player Ala (slot " + std::to_string(slot) + ") dropped: nothing heard for 1 s"), 1);
}

// Numbers no world holds stop at the host: neither the host nor the other
// joiner sees them, and the joiner's place stays a place.
TEST_F(HostileLoopback, NaNPositionsStopAtTheHost) {
    auto ala = Join("Ala");
    auto bob = Join("Bob");
    const uint8_t slot = uint8_t(ala->Slot());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ala->Send(Grenade(slot, nan));
    ala->Send(State(slot, nan));
    ala->Send(Grenade(slot, 1e30f));
    // An honest grenade after them still goes round; it arrives after them,
    // so once it is there any of them that went round would be there too.
    ala->Send(Grenade(slot, 10.0f));
    EXPECT_TRUE(HostUntil([&] { return bob->ReceivedOf(M_GRENADE) >= 1; }));
    HostFor(100ms);
    EXPECT_EQ(bob->ReceivedOf(M_GRENADE), 1);
    EXPECT_TRUE(std::isfinite(Read([&] { return MultiTestAccess::Players()[slot].m_vReceivedPos.x; })));
    EXPECT_EQ(LogLinesWith("refused: grenade start is not a finite number"), 1);
    EXPECT_EQ(LogLinesWith("refused: player position is not a finite number"), 1);
}

// A victim reporting its own deaths "by player X" gives X nothing, and a
// hit from across the world on the host is not passed on.
TEST_F(HostileLoopback, ForgedDeathsAndHitsTakeNoEffect) {
    auto ala = Join("Ala");
    auto bob = Join("Bob");
    const uint8_t a = uint8_t(ala->Slot());
    const uint8_t b = uint8_t(bob->Slot());
    {
        const auto lock = Multi.LockTables();
        MultiTestAccess::Players()[a].m_bSpawned = 1;   // as a respawn leaves it
        MultiTestAccess::Players()[0].m_bSpawned = 1;
    }
    Message death(21, 0);
    death[0] = M_PLAYER_KILLED;
    death[1] = b;
    death[2] = a;
    for (int i = 0; i < 50; ++i) ala->Send(death);
    EXPECT_TRUE(HostUntilLogged("not taken: no hit of that player on it"));
    HostFor(300ms);
    EXPECT_EQ(Read([&] { return MultiTestAccess::Players()[b].m_iFrags; }), 0);
    EXPECT_LE(Read([&] { return MultiTestAccess::Players()[a].m_iDeaths; }), 1);
    EXPECT_FALSE(MultiTestAccess::GameOver());
    EXPECT_EQ(LogLinesWith("by player " + std::to_string(b) + " not taken: no hit of that player on it"), 1);
    EXPECT_GE(LogLinesWith("refused: the player is not in the world to die"), 1);

    // A headshot on the host from five thousand units off the shooter's place.
    ItemDescription* desc = ItemMgr.AddDescription();
    desc->Unique_Id = 7;
    desc->Hit = 30.0f;
    Message anim = {M_PLAYER_ANIM, a, 0, 7};
    ala->Send(anim);
    Message shot(29 + 32, 0);
    shot[0] = M_SHOT;
    const float origin[3] = {5000.0f, 59.0f, 0.0f};
    std::memcpy(shot.data() + 1, origin, 12);
    shot[25] = 7;
    shot[26] = a;
    shot[28] = 1;
    shot[29] = 1;      // a player
    shot[30] = 0;      // the host
    shot[31] = 255;    // all it has
    shot[32] = 1;
    ala->Send(shot);
    EXPECT_TRUE(HostUntilLogged("refused: it starts far from where the player is"));
    HostFor(100ms);
    EXPECT_EQ(bob->ReceivedOf(M_SHOT), 0);
    EXPECT_EQ(LogLinesWith("Shot of player " + std::to_string(a) + " refused: it starts far from where the player is"),
              1);
    ItemMgr.Reset();
}

// A flood from one client reaches the others only up to its budget, and the
// host's log grows by a line or two, not one a message.
TEST_F(HostileLoopback, AFloodIsNeitherRelayedNorLoggedWithoutLimit) {
    auto ala = Join("Ala");
    auto bob = Join("Bob");
    const uint8_t slot = uint8_t(ala->Slot());
    Message chat = {M_CHAT, slot, 'x', 0};
    Message bad = Grenade(slot, std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 3000; ++i) {
        ala->Send(chat);
        ala->Send(bad);
    }
    EXPECT_TRUE(HostUntilLogged("the rest dropped"));
    HostFor(1000ms);
    const int relayed = bob->ReceivedOf(M_CHAT);
    EXPECT_GT(relayed, 0);
    EXPECT_LT(relayed, 1000);
    EXPECT_GE(LogLinesWith("sends more than 100 messages a second: the rest dropped"), 1);
    EXPECT_LE(LogLinesWith("refused") + LogLinesWith("the rest dropped"), 6);
    // The host still serves the honest.
    const Message hello = {M_CHAT, uint8_t(bob->Slot()), 'h', 'i', 0};
    bob->Send(hello);
    EXPECT_TRUE(HostUntil([&] {
        std::lock_guard<std::mutex> guard(bob->lock);
        return std::find(bob->received.begin(), bob->received.end(), hello) != bob->received.end();
    })) << Log();
}
