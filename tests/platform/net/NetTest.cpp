// The network layer on loopback with the real library: hosting, the greeting
// and the refusable connect, player ids, sends both ways, the broadcast, the
// ways a session ends, and the host search.
#include "platform/net/Net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using net::DPNID;
using net::EventType;

// The default identity for hosting and joining. It differs from kOtherGame, so a client or a
// search that names the other one must find itself shut out.
constexpr net::Guid kGame{{0xE5, 0xF2, 0x9F, 0xCA, 0x7B, 0xD2, 0x54, 0xFA, 0x53, 0x12, 0x7F, 0x2C, 0x22, 0x00, 0xC7, 0x23}};
constexpr net::Guid kOtherGame{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
// Generous: a loaded machine under the sanitizers may be slow, but a passing
// run never waits this long.
constexpr auto kCap = std::chrono::seconds(20);

// What a handler was called with, kept beyond the call.
struct Seen {
    EventType type;
    DPNID player = 0;
    // An event that carries no data, description or sender leaves these three fields at their
    // empty defaults.
    std::vector<uint8_t> data;
    net::ApplicationDesc desc{};
    net::Address sender{};
};

// Records every event a handler gets; a test may act inside the handler
// (refuse, send) through react.
class Recorder {
public:
    // Called first for each event, on the thread that delivers it and with m_Mutex free, so it may
    // change the event or call back into the network layer. The mutex does not cover it: assign it
    // before hosting starts or while no client is connecting.
    std::function<void(net::Event&)> react;

    // The returned closure keeps a pointer to this Recorder, so the Recorder must stay at its
    // address and outlive the server or client that holds the handler. That is why the tests
    // declare the Recorder ahead of the network object.
    net::Handler Handler() {
        return [this](net::Event& event) {
            // The event is recorded only after react returns, so a test woken by the recorded
            // event knows that react has finished with it.
            if (react) react(event);
            Seen seen{event.type, event.player, {}, {}, {}};
            if (event.data) seen.data.assign(event.data, event.data + event.size);
            if (event.desc) seen.desc = *event.desc;
            if (event.sender) seen.sender = *event.sender;
            {
                // The lock ends with this inner block, before the notification, so a woken waiter
                // does not run straight into a mutex that is still held.
                std::lock_guard lock(m_Mutex);
                m_Events.push_back(std::move(seen));
            }
            m_Changed.notify_all();
        };
    }
    // Waits until the events seen so far satisfy done; false after the cap.
    bool WaitFor(const std::function<bool(const std::vector<Seen>&)>& done) {
        // The condition is tested before the first wait, so events that came earlier count too. It
        // runs with m_Mutex held: done must work on the vector it is given and must not call
        // Events or Of, which would lock the same mutex again.
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, kCap, [&] { return done(m_Events); });
    }
    // The count covers everything since the Recorder was made, not since this call, and more
    // events than asked for also satisfy it.
    bool WaitForCount(EventType type, size_t count) {
        return WaitFor([&](const std::vector<Seen>& events) { return CountIn(events, type) >= count; });
    }
    // Returns a copy taken under the lock, so a test can index it while further events come in.
    std::vector<Seen> Events() {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }
    // Keeps the order of arrival, so index 0 is the earliest event of that type.
    std::vector<Seen> Of(EventType type) {
        std::vector<Seen> out;
        for (Seen& seen : Events())
            if (seen.type == type) out.push_back(seen);
        return out;
    }
    // Takes the list as an argument instead of reading m_Events, so WaitForCount can use it while
    // the lock is already held.
    static size_t CountIn(const std::vector<Seen>& events, EventType type) {
        size_t n = 0;
        for (const Seen& seen : events) n += seen.type == type;
        return n;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<Seen> m_Events;
};

// Copies only the units and bytes it is given and leaves the other fields, currentPlayers among
// them, at their defaults. The name must fit sessionName with room for its terminator, and
// reserved must hold no more than kReservedDataMax bytes.
net::ApplicationDesc Describe(const net::Guid& game, const std::u16string& name, const std::vector<uint8_t>& reserved) {
    net::ApplicationDesc desc;
    desc.flags = net::kClientServer;
    desc.application = game;
    desc.maxPlayers = 16;
    std::copy(name.begin(), name.end(), desc.sessionName);
    std::copy(reserved.begin(), reserved.end(), desc.reserved);
    desc.reservedSize = uint32_t(reserved.size());
    return desc;
}

net::Address Loopback(uint16_t port) {
    net::Address address;
    std::strcpy(address.host, "127.0.0.1");
    address.port = port;
    return address;
}

// The first four bytes hold n itself and the rest repeat the low byte of n * 7, so both the order
// and the content of a message can be checked. Numbered(11, 20) is the number 11 followed by
// sixteen bytes of 77. A size below 4 is raised to 4 to make room for the number.
std::vector<uint8_t> Numbered(uint32_t n, size_t size = 4) {
    std::vector<uint8_t> bytes(std::max<size_t>(size, 4), uint8_t(n * 7));
    std::memcpy(bytes.data(), &n, 4);
    return bytes;
}

// Data shorter than four bytes gives 0, the same as message number 0. Tests that look for a
// message among all events therefore number theirs from 1.
uint32_t NumberOf(const Seen& seen) {
    uint32_t n = 0;
    if (seen.data.size() >= 4) std::memcpy(&n, seen.data.data(), 4);
    return n;
}

// A hosted session on free ports and a way to join it.
class NetSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The session uses m_Port and Search asks at m_Port + 1, so both ports of the pair must be
        // free. A result of 0 fails the setup, and the test body does not run.
        m_Port = net::FindFreePortPair();
        ASSERT_NE(m_Port, 0);
    }
    bool StartServer(const net::ApplicationDesc& desc = Describe(kGame, u"Arena", {})) {
        // Host is tried only when Initialize succeeded. Clients can be announced as soon as this
        // returns, so a test sets m_ServerEvents.react before calling it.
        return m_Server.Initialize(m_ServerEvents.Handler()) && m_Server.Host(desc, net::Address{"", m_Port});
    }
    struct Joiner {
        // Declared before the client so that it is destroyed after it: the client's handler points
        // into this Recorder.
        Recorder events;
        net::Client client;
    };
    // A client that connected (or, with expectConnected false, tried to).
    Joiner& Join(const net::Guid& game = kGame, bool expectConnected = true) {
        // Each Joiner gets its own allocation because its handler and the returned reference
        // depend on its address, which a growing vector would otherwise change.
        m_Joiners.push_back(std::make_unique<Joiner>());
        Joiner& joiner = *m_Joiners.back();
        EXPECT_TRUE(joiner.client.Initialize(joiner.events.Handler()));
        // Only the application is filled in, which is all these tests give a client to name the
        // session it wants.
        net::ApplicationDesc desc;
        desc.application = game;
        EXPECT_EQ(joiner.client.Connect(desc, Loopback(m_Port)), expectConnected);
        return joiner;
    }
    // The id the server gave its count-th player.
    DPNID PlayerId(size_t count) {
        // Waiting matters even for callers that drop the result: Connect returning on the client
        // does not show that the server's handler has recorded the player yet. The count starts at
        // 1, so PlayerId(2) returns created[1].
        EXPECT_TRUE(m_ServerEvents.WaitForCount(EventType::CreatePlayer, count));
        auto created = m_ServerEvents.Of(EventType::CreatePlayer);
        // The check above does not stop the function, so a missing player gives 0 here instead of
        // an index past the end.
        return created.size() >= count ? created[count - 1].player : 0;
    }
    std::vector<Seen> Search(net::Client& client, Recorder& events, const net::Guid& game, uint32_t timeoutMs = 300) {
        // Returns only the replies of this search. With one reply recorded earlier, before is 1
        // and the result starts at the second. The list is read as soon as EnumHosts returns,
        // without a wait, so the helper relies on that call covering the whole search time.
        size_t before = events.Of(EventType::EnumHostsResponse).size();
        EXPECT_TRUE(client.EnumHosts(game, "127.0.0.1", uint16_t(m_Port + 1), timeoutMs));
        auto replies = events.Of(EventType::EnumHostsResponse);
        return {replies.begin() + before, replies.end()};
    }

    uint16_t m_Port = 0;
    // Declared before m_Server, whose handler points into it, so it is destroyed later than the
    // server.
    Recorder m_ServerEvents;
    net::Server m_Server;
    // Declared after the server: the clients close before it does.
    std::vector<std::unique_ptr<Joiner>> m_Joiners;
};

TEST_F(NetSession, EachAcceptedClientBecomesAPlayerWithItsOwnNonzeroId) {
    ASSERT_TRUE(StartServer());
    Join();
    Join();
    // The joins ran one after the other, so the order of the CreatePlayer events is the order of
    // the clients. Waiting for the second also makes the event list below complete.
    DPNID first = PlayerId(1), second = PlayerId(2);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    // Each create was asked for first, and nothing announced the server's own player.
    auto events = m_ServerEvents.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, EventType::IndicateConnect);
    EXPECT_EQ(events[1].type, EventType::CreatePlayer);
    EXPECT_EQ(events[2].type, EventType::IndicateConnect);
    EXPECT_EQ(events[3].type, EventType::CreatePlayer);
}

TEST_F(NetSession, GuaranteedMessagesArriveAllAndInOrderBothWays) {
    ASSERT_TRUE(StartServer());
    Joiner& joiner = Join();
    DPNID player = PlayerId(1);
    constexpr uint32_t kCount = 400;
    for (uint32_t i = 0; i < kCount; ++i) {
        // Sizes vary so that some messages span several datagrams.
        auto bytes = Numbered(i, 4 + (i % 5) * 700);
        ASSERT_TRUE(joiner.client.Send(bytes.data(), bytes.size(), 0, net::kGuaranteed));
        ASSERT_TRUE(m_Server.SendTo(player, bytes.data(), bytes.size(), 0, net::kGuaranteed | net::kNoLoopback));
    }
    // Both sides must have everything before the loop below indexes the lists up to kCount.
    ASSERT_TRUE(m_ServerEvents.WaitForCount(EventType::Receive, kCount));
    ASSERT_TRUE(joiner.events.WaitForCount(EventType::Receive, kCount));
    auto atServer = m_ServerEvents.Of(EventType::Receive);
    auto atClient = joiner.events.Of(EventType::Receive);
    for (uint32_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(NumberOf(atServer[i]), i);
        EXPECT_EQ(atServer[i].player, player);
        EXPECT_EQ(atServer[i].data, Numbered(i, 4 + (i % 5) * 700));
        EXPECT_EQ(NumberOf(atClient[i]), i);
        // At a client the sender reads 0: what comes from the server carries no player id.
        EXPECT_EQ(atClient[i].player, 0u);
    }
}

TEST_F(NetSession, UnguaranteedMessagesArriveOnAnIdleLink) {
    ASSERT_TRUE(StartServer());
    Joiner& joiner = Join();
    DPNID player = PlayerId(1);
    auto up = Numbered(11, 20), down = Numbered(22, 20);
    // Neither direction sets kGuaranteed, so the waits below depend on the link being idle:
    // nothing queues long enough to expire.
    ASSERT_TRUE(joiner.client.Send(up.data(), up.size(), net::kUnguaranteedTimeoutMs, net::kPriorityHigh));
    ASSERT_TRUE(m_Server.SendTo(player, down.data(), down.size(), net::kUnguaranteedTimeoutMs, net::kNoLoopback));
    ASSERT_TRUE(m_ServerEvents.WaitForCount(EventType::Receive, 1));
    ASSERT_TRUE(joiner.events.WaitForCount(EventType::Receive, 1));
    EXPECT_EQ(m_ServerEvents.Of(EventType::Receive)[0].data, up);
    EXPECT_EQ(joiner.events.Of(EventType::Receive)[0].data, down);
}

TEST_F(NetSession, AnUnguaranteedMessageThatWaitedPastItsTimeOutIsDropped) {
    // Sends made inside the handler wait until it returns: the first message
    // is made to wait 30 ms there, then two more follow it in the same batch.
    struct Case {
        const char* what;
        uint32_t timeoutMs;
        uint32_t flags;
        bool arrives;
    } cases[] = {
        {"unguaranteed, waited past its time-out", 1, 0, false},
        {"unguaranteed without a time-out", 0, 0, true},
        {"guaranteed, whatever its time-out", 1, net::kGuaranteed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A server of its own for each case, on the fixture's port, so Join reaches this one;
        // m_Server is not started here. The Recorder again comes before the host that uses it.
        Recorder server;
        net::Server host;
        server.react = [&](net::Event& event) {
            if (event.type != EventType::CreatePlayer) return;
            auto waiting = Numbered(1);
            host.SendTo(event.player, waiting.data(), waiting.size(), c.timeoutMs, c.flags);
            // The 30 ms pause is far beyond the 1 ms time-out of two of the cases, so message 1
            // has expired by the time the handler returns and lets it go out.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            auto droppable = Numbered(2), guaranteed = Numbered(3);
            host.SendTo(event.player, droppable.data(), droppable.size(), 0, 0);
            host.SendTo(event.player, guaranteed.data(), guaranteed.size(), 0, net::kGuaranteed);
        };
        ASSERT_TRUE(host.Initialize(server.Handler()));
        ASSERT_TRUE(host.Host(Describe(kGame, u"Drop", {}), net::Address{"", m_Port}));
        Joiner& joiner = Join();
        auto has = [](const std::vector<Seen>& events, uint32_t n) {
            return std::any_of(events.begin(), events.end(), [n](const Seen& seen) { return NumberOf(seen) == n; });
        };
        // A message that was dropped cannot be waited for. Messages 2 and 3 were sent after
        // message 1, so once both are here, a missing message 1 counts as dropped. Where it should
        // arrive, the wait includes it.
        ASSERT_TRUE(joiner.events.WaitFor([&](const std::vector<Seen>& events) {
            return has(events, 2) && has(events, 3) && (!c.arrives || has(events, 1));
        }));
        EXPECT_EQ(has(joiner.events.Events(), 1), c.arrives);
        // Both ends close before the next round because the next host takes the same port. The
        // Joiner itself stays in m_Joiners until the fixture ends, after this round's host is
        // gone.
        joiner.client.Close();
        host.Close();
    }
}

TEST_F(NetSession, HighPriorityGoesOutBeforeNormalMessagesWaitingWithIt) {
    // Sends made inside the handler wait together until it returns.
    m_ServerEvents.react = [this](net::Event& event) {
        if (event.type != EventType::CreatePlayer) return;
        for (uint32_t n : {1u, 2u}) {
            auto bytes = Numbered(n);
            m_Server.SendTo(event.player, bytes.data(), bytes.size(), 0, net::kGuaranteed);
        }
        // Sent last and expected first: the sends go 1, 2, 3 and the arrivals must be 3, 1, 2,
        // with the two normal messages keeping their order.
        auto urgent = Numbered(3);
        m_Server.SendTo(event.player, urgent.data(), urgent.size(), 0, net::kGuaranteed | net::kPriorityHigh);
    };
    ASSERT_TRUE(StartServer());
    Joiner& joiner = Join();
    ASSERT_TRUE(joiner.events.WaitForCount(EventType::Receive, 3));
    auto got = joiner.events.Of(EventType::Receive);
    EXPECT_EQ(NumberOf(got[0]), 3u);
    EXPECT_EQ(NumberOf(got[1]), 1u);
    EXPECT_EQ(NumberOf(got[2]), 2u);
}

TEST_F(NetSession, ABroadcastReachesEveryClientAndNotTheServer) {
    ASSERT_TRUE(StartServer());
    Joiner& a = Join();
    Joiner& b = Join();
    // Called for its wait only: both clients must be players at the server before the broadcast,
    // or one could miss it.
    PlayerId(2);
    auto bytes = Numbered(77, 9);
    ASSERT_TRUE(m_Server.SendTo(net::kAllPlayers, bytes.data(), bytes.size(), 0, net::kGuaranteed | net::kNoLoopback));
    ASSERT_TRUE(a.events.WaitForCount(EventType::Receive, 1));
    ASSERT_TRUE(b.events.WaitForCount(EventType::Receive, 1));
    EXPECT_EQ(a.events.Of(EventType::Receive)[0].data, bytes);
    EXPECT_EQ(b.events.Of(EventType::Receive)[0].data, bytes);
    // A message behind the broadcast is the first the server receives.
    auto marker = Numbered(5);
    ASSERT_TRUE(a.client.Send(marker.data(), marker.size(), 0, net::kGuaranteed));
    ASSERT_TRUE(m_ServerEvents.WaitForCount(EventType::Receive, 1));
    auto atServer = m_ServerEvents.Of(EventType::Receive);
    // That something did not arrive can only be checked at a fixed point. With the marker in hand,
    // a count of one shows that the broadcast was not delivered to the server's own handler.
    ASSERT_EQ(atServer.size(), 1u);
    EXPECT_EQ(atServer[0].data, marker);
}

TEST_F(NetSession, ARefusedClientFailsToConnectAndNeverBecomesAPlayer) {
    m_ServerEvents.react = [](net::Event& event) {
        if (event.type == EventType::IndicateConnect) event.refuse = true;
    };
    ASSERT_TRUE(StartServer());
    Joiner& joiner = Join(kGame, false);
    // No wait is needed here: Connect has already failed on the handler's answer. The attempt was
    // announced once and led no further.
    EXPECT_EQ(m_ServerEvents.Of(EventType::IndicateConnect).size(), 1u);
    EXPECT_TRUE(m_ServerEvents.Of(EventType::CreatePlayer).empty());
    auto bytes = Numbered(1);
    EXPECT_FALSE(joiner.client.Send(bytes.data(), bytes.size(), 0, net::kGuaranteed));
    // No player exists at this point, so an id that was never handed out must be refused.
    EXPECT_FALSE(m_Server.SendTo(1, bytes.data(), bytes.size(), 0, net::kGuaranteed));
    // The refusal does not end a session the client never had.
    EXPECT_TRUE(joiner.events.Events().empty());
    // The server still takes the next client.
    m_ServerEvents.react = nullptr;
    Join();
    EXPECT_NE(PlayerId(1), 0u);
}

TEST_F(NetSession, AClientOfAnotherGameIsTurnedAwayWithoutAskingTheHandler) {
    ASSERT_TRUE(StartServer());
    Join(kOtherGame, false);
    // Not even IndicateConnect was recorded, so the game is compared before the handler gets a
    // say.
    EXPECT_TRUE(m_ServerEvents.Events().empty());
}

TEST_F(NetSession, ConnectingWhereNoSessionRunsFailsAfterItsTimeOut) {
    // SetUp found the port free and nothing is hosted on it, so Connect has to give up by itself
    // and return false.
    Join(kGame, false);
}

TEST_F(NetSession, APortAlreadyHostedOnCannotBeHostedAgain) {
    ASSERT_TRUE(StartServer());
    net::Server second;
    // This must succeed, so that the failure below can only come from hosting on the taken port.
    ASSERT_TRUE(second.Initialize([](net::Event&) {}));
    EXPECT_FALSE(second.Host(Describe(kGame, u"Twin", {}), net::Address{"", m_Port}));
}

TEST_F(NetSession, AClientLeavingGivesDestroyPlayerForItsId) {
    ASSERT_TRUE(StartServer());
    Joiner& leaving = Join();
    Join();
    // The ids are read while both clients are still connected, and the first belongs to the client
    // that leaves.
    DPNID gone = PlayerId(1), staying = PlayerId(2);
    leaving.client.Close();
    // The second call checks that closing a closed client does no harm; only one departure is
    // expected at the server.
    leaving.client.Close();
    // The server hears of the departure over the network, so the test waits before it checks that
    // the id is dead.
    ASSERT_TRUE(m_ServerEvents.WaitForCount(EventType::DestroyPlayer, 1));
    EXPECT_EQ(m_ServerEvents.Of(EventType::DestroyPlayer)[0].player, gone);
    auto bytes = Numbered(1);
    EXPECT_FALSE(m_Server.SendTo(gone, bytes.data(), bytes.size(), 0, net::kGuaranteed));
    EXPECT_TRUE(m_Server.SendTo(staying, bytes.data(), bytes.size(), 0, net::kGuaranteed));
    // Leaving on one's own is no terminated session.
    EXPECT_TRUE(leaving.events.Of(EventType::TerminateSession).empty());
}

TEST_F(NetSession, DestroyClientDropsThatPlayerOnly) {
    ASSERT_TRUE(StartServer());
    Joiner& dropped = Join();
    Joiner& kept = Join();
    DPNID id = PlayerId(1);
    PlayerId(2);
    ASSERT_TRUE(m_Server.DestroyClient(id));
    ASSERT_TRUE(dropped.events.WaitForCount(EventType::TerminateSession, 1));
    ASSERT_TRUE(m_ServerEvents.WaitForCount(EventType::DestroyPlayer, 1));
    EXPECT_EQ(m_ServerEvents.Of(EventType::DestroyPlayer)[0].player, id);
    // The id was used up by the first call and its DestroyPlayer has been recorded, so a second
    // drop finds no such player.
    EXPECT_FALSE(m_Server.DestroyClient(id));
    auto bytes = Numbered(8);
    ASSERT_TRUE(m_Server.SendTo(net::kAllPlayers, bytes.data(), bytes.size(), 0, net::kGuaranteed));
    // Receiving the broadcast shows that the second client's session still works after the drop,
    // and gives the check below a moment that is not too early.
    ASSERT_TRUE(kept.events.WaitForCount(EventType::Receive, 1));
    EXPECT_TRUE(kept.events.Of(EventType::TerminateSession).empty());
}

TEST_F(NetSession, ClosingTheServerEndsEveryClientsSessionOnce) {
    ASSERT_TRUE(StartServer());
    Joiner& a = Join();
    Joiner& b = Join();
    // Waits until both clients are players, so that the broadcast below is addressed to both.
    DPNID player = PlayerId(2);
    // A guaranteed message sent just before closing still arrives first.
    auto last = Numbered(99);
    ASSERT_TRUE(m_Server.SendTo(net::kAllPlayers, last.data(), last.size(), 0, net::kGuaranteed));
    m_Server.Close();
    // A repeated Close must be harmless; a second TerminateSession at a client would break the
    // count of two below.
    m_Server.Close();
    for (Joiner* joiner : {&a, &b}) {
        ASSERT_TRUE(joiner->events.WaitForCount(EventType::TerminateSession, 1));
        auto events = joiner->events.Events();
        // Exactly two events, the message and then the end. A client's handler is told nothing
        // about its own successful connect, or the list would be longer.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].data, last);
        EXPECT_EQ(events[1].type, EventType::TerminateSession);
        EXPECT_FALSE(joiner->client.Send(last.data(), last.size(), 0, net::kGuaranteed));
    }
    EXPECT_FALSE(m_Server.SendTo(player, last.data(), last.size(), 0, net::kGuaranteed));
    // The closed server may host again.
    EXPECT_TRUE(m_Server.Host(Describe(kGame, u"Again", {}), net::Address{"", m_Port}));
}

TEST_F(NetSession, ASearchByNameFindsTheHostWithItsDescription) {
    std::vector<uint8_t> reserved(net::kReservedDataMax);
    // Each byte depends on its position, 1, 4, 7 and so on, so a shifted or cut block would not
    // compare equal.
    for (size_t i = 0; i < reserved.size(); ++i) reserved[i] = uint8_t(i * 3 + 1);
    ASSERT_TRUE(StartServer(Describe(kGame, u"Zażółć arena", reserved)));
    Join();
    // The player count in the reply is checked below, so the client must be a player before the
    // search starts.
    PlayerId(1);
    Recorder events;
    net::Client searcher;
    ASSERT_TRUE(searcher.Initialize(events.Handler()));
    auto replies = Search(searcher, events, kGame);
    ASSERT_EQ(replies.size(), 1u);
    const Seen& reply = replies[0];
    EXPECT_EQ(std::u16string(reply.desc.sessionName), u"Zażółć arena");
    EXPECT_EQ(reply.desc.application, kGame);
    EXPECT_EQ(reply.desc.flags, net::kClientServer);
    EXPECT_EQ(reply.desc.maxPlayers, 16u);
    EXPECT_EQ(reply.desc.currentPlayers, 2u);   // the server's own player and the one client
    ASSERT_EQ(reply.desc.reservedSize, reserved.size());
    EXPECT_TRUE(std::equal(reserved.begin(), reserved.end(), reply.desc.reserved));
    EXPECT_STREQ(reply.sender.host, "127.0.0.1");
    // The query went to m_Port + 1, but the reply names the session's own port, so its sender can
    // be handed to Connect unchanged.
    EXPECT_EQ(reply.sender.port, m_Port);
    // The address found is one to join at.
    Recorder joinerEvents;
    net::Client joiner;
    ASSERT_TRUE(joiner.Initialize(joinerEvents.Handler()));
    net::ApplicationDesc desc;
    desc.application = reply.desc.application;
    EXPECT_TRUE(joiner.Connect(desc, reply.sender));
}

TEST_F(NetSession, ASearchForAnotherGameFindsNothing) {
    ASSERT_TRUE(StartServer());
    Recorder events;
    net::Client searcher;
    ASSERT_TRUE(searcher.Initialize(events.Handler()));
    // Search also expects EnumHosts to return true, so finding no host is an ordinary result and
    // not a failed call.
    EXPECT_TRUE(Search(searcher, events, kOtherGame).empty());
    // Nothing answers where no session runs.
    m_Server.Close();
    EXPECT_TRUE(Search(searcher, events, kGame).empty());
}

TEST_F(NetSession, ALaterSearchSeesTheChangedDescription) {
    ASSERT_TRUE(StartServer(Describe(kGame, u"Before", {1, 2, 3})));
    Recorder events;
    net::Client searcher;
    ASSERT_TRUE(searcher.Initialize(events.Handler()));
    auto first = Search(searcher, events, kGame);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(std::u16string(first[0].desc.sessionName), u"Before");
    // The description is replaced while the session runs, without hosting again.
    ASSERT_TRUE(m_Server.SetApplicationDesc(Describe(kGame, u"After", {9})));
    auto second = Search(searcher, events, kGame);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(std::u16string(second[0].desc.sessionName), u"After");
    // The reserved data shrinks from three bytes to one, which shows that the size is replaced
    // along with the bytes.
    ASSERT_EQ(second[0].desc.reservedSize, 1u);
    EXPECT_EQ(second[0].desc.reserved[0], 9);
}

// Without the fixture, as nothing here touches a port. Neither object has been initialized, so
// each request must return false, and Close must be harmless on something that never started.
TEST(Net, ObjectsRefuseWorkBeforeTheyAreReady) {
    net::Server server;
    auto bytes = Numbered(1);
    EXPECT_FALSE(server.SendTo(net::kAllPlayers, bytes.data(), bytes.size(), 0, net::kGuaranteed));
    EXPECT_FALSE(server.SetApplicationDesc(net::ApplicationDesc{}));
    EXPECT_FALSE(server.DestroyClient(1));
    server.Close();
    net::Client client;
    EXPECT_FALSE(client.Send(bytes.data(), bytes.size(), 0, net::kGuaranteed));
    client.Close();
}

}  // namespace
