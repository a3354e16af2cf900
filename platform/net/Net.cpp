// The server and client objects on ENet. Each live object owns one network
// thread, the only thread that touches its ENet host: it sends what the other
// threads queued, services the host and calls the handler. Sends from the
// main thread or from inside a handler only put the message on the queue
// under the object's mutex, so the handler is never called with that mutex
// held and may send freely.
//
// Channel 0 carries the greeting, the server's answer and every guaranteed
// message (reliable, in order); channel 1 the unguaranteed ones (unsequenced).
#include "platform/net/Net.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/net/NetWire.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace net {
namespace {

constexpr uint8_t kOrderedChannel = 0;
constexpr uint8_t kDroppableChannel = 1;
// Client and server both create their ENet hosts with this count. ENet refuses a send on a channel
// number at or past the connection's count, so a further channel constant needs this raised too.
constexpr size_t kChannelCount = 2;
// Room for every player and many connections besides that have not yet
// greeted (each gets kGreetingMs to do so), so that connections which never
// greet cannot keep a real player out.
constexpr size_t kMaxPeers = 256;
// A connection that has not greeted as a client of this game this long after
// it connected is dropped; the game's client greets at once.
constexpr uint32_t kGreetingMs = 3000;
// Dropped connections are told in the log at most once in this long, with
// the count of those that went meanwhile.
constexpr uint32_t kDropLineMs = 2000;
// How long the network thread waits for traffic before it looks at the queue
// again: the most a queued message waits to go out.
constexpr uint32_t kServiceWaitMs = 2;
// How long Connect waits for the server's answer.
constexpr uint32_t kConnectTimeoutMs = 5000;
// How long Close lets queued messages and the goodbye go out.
constexpr uint32_t kCloseWaitMs = 1000;

// Runs before any other ENet call in Host, Connect, EnumHosts and FindFreePortPair. The once flag
// makes it one start for the whole process, however many objects and threads arrive together; a
// failed start is logged and not tried again.
void EnsureEnet() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0) plat::LogLine("Net: the network library did not start");
    });
}

// An empty or null host means every interface when emptyIsAny is set, as for a server's own
// device, and is an error when it is not, since a client needs somewhere to connect. The port is
// stored in out even when the result is false.
bool Resolve(const char* host, uint16_t port, bool emptyIsAny, ENetAddress& out) {
    out.port = port;
    if (!host || !*host) {
        if (!emptyIsAny) return false;
        out.host = ENET_HOST_ANY;
        return true;
    }
    if (enet_address_set_host(&out, host) != 0) {
        plat::LogLine(std::string("Net: cannot resolve host \"") + host + "\"");
        return false;
    }
    return true;
}

std::string Describe(const ENetAddress& address) {
    char ip[64] = "?";
    enet_address_get_host_ip(&address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(address.port);
}

// The unsigned subtraction keeps this right when the millisecond counter wraps: from 0xFFFFFFF0 to
// 0x00000010 it gives 32 ms, where comparing the two times directly would fail.
bool Elapsed(uint32_t since, uint32_t ms) { return uint32_t(plat::Milliseconds() - since) >= ms; }

// One message waiting for the network thread.
struct Outgoing {
    DPNID target = 0;
    std::vector<uint8_t> bytes;
    uint32_t flags = 0;
    // Set when the message is queued, so timeoutMs measures the wait in this queue and not the
    // time on the wire.
    uint32_t queuedAt = 0;
    uint32_t timeoutMs = 0;
};

// The bytes are copied, so the caller may reuse its buffer as soon as the send returns. Null data
// gives an empty message whatever the size says.
Outgoing MakeOutgoing(DPNID target, const void* data, size_t size, uint32_t timeoutMs, uint32_t flags) {
    Outgoing out;
    out.target = target;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes) out.bytes.assign(bytes, bytes + size);
    out.flags = flags;
    out.queuedAt = plat::Milliseconds();
    out.timeoutMs = timeoutMs;
    return out;
}

// The batch in the order it goes out (high priority first, each group in the
// order it was sent), without the droppable messages that waited too long.
void PrepareBatch(std::vector<Outgoing>& batch) {
    // A guaranteed message never expires here, and a timeout of 0 means no limit. With a timeout
    // of 100, a droppable message queued at 5000 is discarded by a batch prepared at 5100 or
    // later.
    std::erase_if(batch, [](const Outgoing& m) {
        return !(m.flags & kGuaranteed) && m.timeoutMs != 0 && Elapsed(m.queuedAt, m.timeoutMs);
    });
    // Stable, so order within each group survives: normal A, high B, normal C, high D go out as B,
    // D, A, C. The priority reaches no further than this batch, since earlier batches have already
    // been handed to ENet.
    std::stable_partition(batch.begin(), batch.end(), [](const Outgoing& m) { return (m.flags & kPriorityHigh) != 0; });
}

// ENet copies the bytes into the packet, so the batch may be freed afterwards. The new packet has
// no owner until a send accepts it; the caller must destroy it if none does. Null when it cannot
// be created.
ENetPacket* MakePacket(const Outgoing& m) {
    bool guaranteed = (m.flags & kGuaranteed) != 0;
    return enet_packet_create(m.bytes.data(), m.bytes.size(),
                              guaranteed ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
}

// Must agree with the flag MakePacket chooses: the greeting's order towards later guaranteed
// messages holds only because they share one channel.
uint8_t ChannelOf(const Outgoing& m) { return (m.flags & kGuaranteed) ? kOrderedChannel : kDroppableChannel; }

// Hands the bytes to ENet at once, past the object's queue, so it is for the network thread alone.
// ENet takes the packet over only when the send succeeds; otherwise it is still ours to free.
void SendRaw(ENetPeer* peer, const std::vector<uint8_t>& bytes) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(peer, kOrderedChannel, packet) != 0) enet_packet_destroy(packet);
}

// A peer's standing on the server, kept in its data pointer.
constexpr uintptr_t kGreetingAwaited = 0;
// Player ids count up from 1, so neither this value nor 0 is taken for a player. A peer with this
// standing is on its way out: its messages are ignored and its disconnect reaches no handler.
constexpr uintptr_t kTurnedAway = UINTPTR_MAX;

uintptr_t StandingOf(const ENetPeer* peer) { return reinterpret_cast<uintptr_t>(peer->data); }
void SetStanding(ENetPeer* peer, uintptr_t standing) { peer->data = reinterpret_cast<void*>(standing); }

// Lets the goodbyes queued on the host's peers go out, dropping whatever
// arrives meanwhile, until every peer has gone or the wait is over.
void WaitForGoodbyes(ENetHost* host) {
    uint32_t start = plat::Milliseconds();
    // Goodbyes need the host serviced to be sent and acknowledged, so this keeps servicing in
    // steps of up to 2 ms. A peer that never acknowledges holds the caller for about 1000 ms at
    // most.
    while (!Elapsed(start, kCloseWaitMs)) {
        bool anyLeft = false;
        for (size_t i = 0; i < host->peerCount; ++i) {
            // A zombie peer has finished disconnecting and only its event is still to be fetched,
            // so it counts as gone.
            ENetPeerState state = host->peers[i].state;
            anyLeft = anyLeft || (state != ENET_PEER_STATE_DISCONNECTED && state != ENET_PEER_STATE_ZOMBIE);
        }
        if (!anyLeft) break;
        ENetEvent event;
        if (enet_host_service(host, &event, kServiceWaitMs) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
}

// The network thread's loop until stop is set: each round first does the
// round's own work (the queued messages go out), then waits a moment for
// traffic and hands every event that came in to onEvent; a received packet
// is freed after it.
template <class Round, class OnEvent>
void ServiceUntilStopped(ENetHost* host, const std::atomic<bool>& stop, Round round, OnEvent onEvent) {
    while (!stop.load()) {
        // Runs before the wait, so that what was queued during the last wait is given to ENet and
        // leaves with the service call that follows.
        round();
        ENetEvent event;
        int got = enet_host_service(host, &event, kServiceWaitMs);
        // The service call yields one event; the others that came in with it are taken without
        // waiting, so a burst is handled in one round instead of one event per round.
        while (got > 0) {
            // A handler or another thread may set stop between two events. The event in hand is
            // then not passed on, but its packet is still freed below.
            if (!stop.load()) onEvent(event);
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            got = stop.load() ? 0 : enet_host_check_events(host, &event);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Server

struct Server::Impl {
    Handler handler;
    ENetHost* host = nullptr;
    ENetSocket search = ENET_SOCKET_NULL;
    uint16_t sessionPort = 0;
    std::thread thread;
    std::atomic<bool> stop{false};

    // Shared with the callers' threads, under mutex.
    std::mutex mutex;
    // True from a successful Host until Close. SendTo, DestroyClient and SetApplicationDesc are
    // refused outside that time, and Initialize within it.
    bool open = false;
    std::vector<Outgoing> queue;
    std::vector<DPNID> toDrop;
    // The ids of peers, repeated here under the mutex so that SendTo and DestroyClient can check a
    // target from any thread without touching the network thread's map. Greet adds to both and
    // Forget removes from both.
    std::set<DPNID> players;
    ApplicationDesc desc;

    // The network thread's own.
    std::map<DPNID, ENetPeer*> peers;
    // Starts at 1 because 0 in a peer's data pointer means that the greeting is awaited. Ids are
    // not reused within a session.
    DPNID nextPlayer = 1;
    // Connections waiting for their greeting, with the time they connected.
    std::map<ENetPeer*, uint32_t> awaiting;
    // Drops counted since the last log line; DropUngreeted sets it back to 0 when it writes one.
    uint32_t droppedUntold = 0;
    uint32_t lastDropLine = 0;
    // Lets the first drop of a session be logged at once, when lastDropLine holds no time from
    // this session to compare with.
    bool dropToldOnce = false;

    void Call(Event& event) {
        if (handler) handler(event);
    }
    void Run();
    void SendQueued();
    void OnReceive(ENetPeer* peer, const uint8_t* data, size_t size);
    void Greet(ENetPeer* peer, const uint8_t* data, size_t size);
    // A player's connection is gone: the handler gets its DestroyPlayer.
    void Forget(ENetPeer* peer);
    void AnswerSearches();
    // Drops the connections that did not greet in time.
    void DropUngreeted();
    void Shutdown();
};

void Server::Impl::Run() {
    auto round = [this] {
        AnswerSearches();
        DropUngreeted();
        SendQueued();
    };
    ServiceUntilStopped(host, stop, round, [this](const ENetEvent& event) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // ENet reuses peer slots, and a slot may still carry the standing of the connection
            // before it, such as turned away; without this reset the newcomer's greeting would be
            // ignored.
            SetStanding(event.peer, kGreetingAwaited);
            awaiting[event.peer] = plat::Milliseconds();
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnReceive(event.peer, event.packet->data, event.packet->dataLength);
            break;
        // Comes for a peer that left and for one that timed out. Either may not have greeted yet,
        // so the waiting list is cleared too; Forget tells the handler only if the peer was a
        // player.
        case ENET_EVENT_TYPE_DISCONNECT:
            awaiting.erase(event.peer);
            Forget(event.peer);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    });
}

// Takes both lists in one short lock and works on its own copies, so callers are not held up and
// the handler, reached through Forget, may queue more. Drops come after the messages, so whatever
// was queued for a player before its DestroyClient is still handed to ENet first.
void Server::Impl::SendQueued() {
    std::vector<Outgoing> batch;
    std::vector<DPNID> drops;
    {
        std::lock_guard lock(mutex);
        batch.swap(queue);
        drops.swap(toDrop);
    }
    PrepareBatch(batch);
    for (const Outgoing& m : batch) {
        ENetPacket* packet = MakePacket(m);
        if (!packet) continue;
        if (m.target == kAllPlayers) {
            // One packet is shared by all the peers; ENet counts a reference for each send it
            // accepts and frees the packet when the last is done.
            for (auto& [id, peer] : peers) enet_peer_send(peer, ChannelOf(m), packet);
        } else if (auto found = peers.find(m.target); found != peers.end()) {
            enet_peer_send(found->second, ChannelOf(m), packet);
        }
        // No reference means nobody took it: the target has left, there are no players, or each
        // send failed. ENet will not free it then.
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }
    for (DPNID id : drops) {
        auto found = peers.find(id);
        // The player may have left by itself, or have been named twice, since the drop was asked
        // for.
        if (found == peers.end()) continue;
        ENetPeer* peer = found->second;
        // The later form lets what is already queued for the peer go out before the disconnect.
        enet_peer_disconnect_later(peer, 0);
        // Forget must come before the new standing: it reads the player's id from the standing,
        // and would return early on a peer marked as turned away, leaving the player listed.
        // Marking it afterwards silences its remaining messages and keeps the later disconnect
        // event from reporting the player a second time.
        Forget(peer);
        SetStanding(peer, kTurnedAway);
    }
}

void Server::Impl::OnReceive(ENetPeer* peer, const uint8_t* data, size_t size) {
    uintptr_t standing = StandingOf(peer);
    if (standing == kTurnedAway) return;
    if (standing == kGreetingAwaited) {
        Greet(peer, data, size);
        return;
    }
    // The data points into the ENet packet, which is freed once the handler returns; a handler
    // that needs it longer must copy it.
    Event event;
    event.type = EventType::Receive;
    event.player = DPNID(standing);
    event.data = data;
    event.size = size;
    Call(event);
}

// Checks each waiting connection once a round. With the limit at 3000 ms, one that connected at
// 10000 stays at 12999 and is dropped at 13000.
void Server::Impl::DropUngreeted() {
    const uint32_t now = plat::Milliseconds();
    std::string last;
    for (auto it = awaiting.begin(); it != awaiting.end();) {
        if (uint32_t(now - it->second) < kGreetingMs) {
            ++it;
            continue;
        }
        ENetPeer* peer = it->first;
        it = awaiting.erase(it);
        if (StandingOf(peer) != kGreetingAwaited) continue;
        last = Describe(peer->address);
        SetStanding(peer, kTurnedAway);
        // ENet gives no disconnect event for this immediate form, so the entry has to leave the
        // waiting list here.
        enet_peer_disconnect_now(peer, 0);
        ++droppedUntold;
    }
    if (droppedUntold == 0) return;
    // The count is kept and told later. If one connection is dropped and four more within the next
    // two seconds, the log gets a line for 1 and, once the time is up, a line for 4.
    if (dropToldOnce && uint32_t(now - lastDropLine) < kDropLineMs) return;
    // The held-back count can fall due in a round that dropped nothing itself, and the address is
    // not kept between rounds.
    if (last.empty()) last = "a peer";
    plat::LogLine("Net: " + std::to_string(droppedUntold) + " connection(s) dropped for not greeting within " +
                  std::to_string(kGreetingMs / 1000) + " s (the last from " + last + ")");
    droppedUntold = 0;
    lastDropLine = now;
    dropToldOnce = true;
}

// Takes a connection from its first message to a player, or turns it away. The order is fixed: the
// message must decode, the application must match, then the handler may refuse; only after that is
// an id spent.
void Server::Impl::Greet(ENetPeer* peer, const uint8_t* data, size_t size) {
    awaiting.erase(peer);
    Guid application;
    if (!DecodeHello(data, size, application)) {
        plat::LogLine("Net: " + Describe(peer->address) + " did not greet as a client of this game; dropped");
        SetStanding(peer, kTurnedAway);
        // There is no answer to deliver, so this form, which discards anything still queued for
        // the peer, is enough. The two refusals below use the later form, since this one would
        // discard their answer.
        enet_peer_disconnect(peer, 0);
        return;
    }
    Guid ours;
    {
        std::lock_guard lock(mutex);
        // Copied under the mutex because SetApplicationDesc may replace the description from
        // another thread.
        ours = desc.application;
    }
    if (!(application == ours)) {
        SetStanding(peer, kTurnedAway);
        SendRaw(peer, EncodeConnectAnswer(ConnectAnswer::ForeignGame, 0));
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    Event ask;
    ask.type = EventType::IndicateConnect;
    // Called without the mutex and before the peer has an id, so the handler can only accept or
    // refuse here; there is no player yet to send to.
    Call(ask);
    if (ask.refuse) {
        SetStanding(peer, kTurnedAway);
        SendRaw(peer, EncodeConnectAnswer(ConnectAnswer::Refused, 0));
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    DPNID id = nextPlayer++;
    // The answer goes before anything the handler sends the new player.
    SendRaw(peer, EncodeConnectAnswer(ConnectAnswer::Accepted, id));
    SetStanding(peer, id);
    peers[id] = peer;
    {
        std::lock_guard lock(mutex);
        // Must precede CreatePlayer, or SendTo would refuse the new id when the handler greets the
        // player from that event.
        players.insert(id);
    }
    Event created;
    created.type = EventType::CreatePlayer;
    created.player = id;
    Call(created);
}

// Takes the player out of both lists before calling the handler, so a SendTo to that id from
// inside DestroyPlayer returns false. For a peer that is no player it only resets the standing.
void Server::Impl::Forget(ENetPeer* peer) {
    uintptr_t standing = StandingOf(peer);
    SetStanding(peer, kGreetingAwaited);
    if (standing == kGreetingAwaited || standing == kTurnedAway) return;
    DPNID id = DPNID(standing);
    peers.erase(id);
    {
        std::lock_guard lock(mutex);
        players.erase(id);
    }
    Event event;
    event.type = EventType::DestroyPlayer;
    event.player = id;
    Call(event);
}

// Reads searches until the non-blocking socket has none left, then lets the round go on. Malformed
// ones are logged, and ones for another application get no reply.
void Server::Impl::AnswerSearches() {
    for (;;) {
        uint8_t bytes[512];
        ENetBuffer buffer{bytes, sizeof bytes};
        ENetAddress from{};
        int got = enet_socket_receive(search, &from, &buffer, 1);
        if (got <= 0) return;
        Guid application;
        if (!DecodeSearchQuery(bytes, size_t(got), application)) {
            plat::LogLine("Net: a malformed host search from " + Describe(from) + " ignored");
            continue;
        }
        std::vector<uint8_t> reply;
        {
            std::lock_guard lock(mutex);
            if (!(application == desc.application)) continue;
            ApplicationDesc announced = desc;
            // Counts one more than the connected clients and replaces the caller's own figure:
            // with three clients the reply says 4.
            announced.currentPlayers = uint32_t(players.size() + 1);
            reply = EncodeSearchReply(announced, sessionPort);
        }
        ENetBuffer out{reply.data(), reply.size()};
        enet_socket_send(search, &from, &out, 1);
    }
}

// Closing twice, or without a session, does nothing. Clearing open first makes further sends fail,
// so the queue can no longer grow while it is emptied.
void Server::Impl::Shutdown() {
    {
        std::lock_guard lock(mutex);
        if (!open) return;
        open = false;
    }
    stop.store(true);
    // From here on the calling thread is the only one using the host, which is why it may call
    // SendQueued itself. Drops still queued then give their DestroyPlayer on this thread; players
    // who are still connected at the close get none.
    if (thread.joinable()) thread.join();
    // What was sent before Close still goes out, then every client is told.
    SendQueued();
    for (auto& [id, peer] : peers) enet_peer_disconnect_later(peer, 0);
    WaitForGoodbyes(host);
    peers.clear();
    awaiting.clear();
    enet_host_destroy(host);
    host = nullptr;
    enet_socket_destroy(search);
    search = ENET_SOCKET_NULL;
    std::lock_guard lock(mutex);
    players.clear();
    queue.clear();
    toDrop.clear();
}

Server::Server() : m_pImpl(new Impl) {}

Server::~Server() {
    Close();
    delete m_pImpl;
}

// Refused while a session is open, because the network thread reads the handler without taking the
// mutex.
bool Server::Initialize(Handler handler) {
    std::lock_guard lock(m_pImpl->mutex);
    if (m_pImpl->open) return false;
    m_pImpl->handler = std::move(handler);
    return true;
}

// Opens the session on the given port and the search socket on the next one, for instance 5000 and
// 5001, and starts the thread last, when everything it reads is in place. Each failure closes what
// was opened before it, so Host can be tried again.
bool Server::Host(const ApplicationDesc& desc, const Address& device) {
    Impl& s = *m_pImpl;
    {
        std::lock_guard lock(s.mutex);
        if (s.open) return false;
    }
    EnsureEnet();
    ENetAddress address{};
    if (!Resolve(device.host, device.port, true, address)) return false;
    // Adding 1 to 65535 would wrap to 0 in 16 bits, which asks the system for a port of its
    // choosing where no client would search.
    if (device.port == 0xFFFF) {
        plat::LogLine("Net: port 65535 leaves no next port for the host search");
        return false;
    }
    s.host = enet_host_create(&address, kMaxPeers, kChannelCount, 0, 0);
    if (!s.host) {
        plat::LogLine("Net: cannot open the session on port " + std::to_string(device.port));
        return false;
    }
    s.search = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    // Searches are broadcast, which only a socket bound to every interface hears.
    ENetAddress searchAddress{};
    searchAddress.host = ENET_HOST_ANY;
    searchAddress.port = uint16_t(device.port + 1);
    if (s.search == ENET_SOCKET_NULL || enet_socket_bind(s.search, &searchAddress) != 0) {
        plat::LogLine("Net: cannot answer host searches on port " + std::to_string(searchAddress.port));
        if (s.search != ENET_SOCKET_NULL) enet_socket_destroy(s.search);
        s.search = ENET_SOCKET_NULL;
        enet_host_destroy(s.host);
        s.host = nullptr;
        return false;
    }
    // AnswerSearches runs in every round and reads until nothing is left; on a blocking socket it
    // would stop the whole network thread there.
    enet_socket_set_option(s.search, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(s.search, ENET_SOCKOPT_BROADCAST, 1);
    s.sessionPort = device.port;
    s.peers.clear();
    s.awaiting.clear();
    s.droppedUntold = 0;
    s.dropToldOnce = false;
    s.nextPlayer = 1;
    {
        std::lock_guard lock(s.mutex);
        s.desc = desc;
        s.players.clear();
        s.queue.clear();
        s.toDrop.clear();
        s.open = true;
    }
    s.stop.store(false);
    s.thread = std::thread([&s] { s.Run(); });
    return true;
}

bool Server::SetApplicationDesc(const ApplicationDesc& desc) {
    std::lock_guard lock(m_pImpl->mutex);
    if (!m_pImpl->open) return false;
    m_pImpl->desc = desc;
    return true;
}

// True means queued, not delivered: the player may leave before the network thread gets to the
// message, which is then dropped without a word.
bool Server::SendTo(DPNID target, const void* data, size_t size, uint32_t timeoutMs, uint32_t flags) {
    std::lock_guard lock(m_pImpl->mutex);
    if (!m_pImpl->open) return false;
    if (target != kAllPlayers && !m_pImpl->players.contains(target)) return false;
    m_pImpl->queue.push_back(MakeOutgoing(target, data, size, timeoutMs, flags));
    return true;
}

// Only notes the wish; the disconnect and the DestroyPlayer event follow on the network thread.
bool Server::DestroyClient(DPNID player) {
    std::lock_guard lock(m_pImpl->mutex);
    if (!m_pImpl->open || !m_pImpl->players.contains(player)) return false;
    m_pImpl->toDrop.push_back(player);
    return true;
}

void Server::Close() { m_pImpl->Shutdown(); }

// ---------------------------------------------------------------------------
// Client

struct Client::Impl {
    // Connect sets Connecting; the server's answer leads to Connected or TurnedAway, and a
    // disconnect leads from Connecting to TurnedAway or from Connected to Lost. Shutdown returns
    // to Idle.
    enum class State { Idle, Connecting, Connected, TurnedAway, Lost };

    Handler handler;
    // Also marks the object as in use: while it is set, Initialize and Connect refuse. A lost
    // connection leaves it set, so Close must come before the next Connect.
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    Guid application;
    std::thread thread;
    std::atomic<bool> stop{false};
    // One handler call at a time, whether from the connection's thread or
    // from a search's.
    std::mutex handlerMutex;

    // Shared with the callers' threads, under mutex.
    std::mutex mutex;
    // Wakes Connect, which waits for the state to leave Connecting.
    std::condition_variable changed;
    State state = State::Idle;
    std::vector<Outgoing> queue;

    void Call(Event& event) {
        std::lock_guard lock(handlerMutex);
        if (handler) handler(event);
    }
    void SetState(State next) {
        {
            std::lock_guard lock(mutex);
            state = next;
        }
        changed.notify_all();
    }
    State GetState() {
        std::lock_guard lock(mutex);
        return state;
    }
    void Run();
    void SendQueued();
    void OnReceive(const uint8_t* data, size_t size);
    void OnDisconnect();
    void Shutdown();
};

void Client::Impl::Run() {
    ServiceUntilStopped(host, stop, [this] { SendQueued(); }, [this](const ENetEvent& event) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // ENet's own connection is only the first half; the state stays Connecting until the
            // server has answered this greeting.
            SendRaw(peer, EncodeHello(application));
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnReceive(event.packet->data, event.packet->dataLength);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect();
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    });
}

void Client::Impl::SendQueued() {
    std::vector<Outgoing> batch;
    {
        std::lock_guard lock(mutex);
        // Until the server has accepted us nothing may go ahead of the greeting, and after a loss
        // there is nobody to send to.
        if (state != State::Connected) return;
        batch.swap(queue);
    }
    PrepareBatch(batch);
    for (const Outgoing& m : batch) {
        ENetPacket* packet = MakePacket(m);
        // With a single receiver the packet is either taken by ENet or still ours, so the result
        // of the send decides, with no reference count to look at.
        if (packet && enet_peer_send(peer, ChannelOf(m), packet) != 0) enet_packet_destroy(packet);
    }
}

// The first message while Connecting is taken as the server's answer, later ones as the game's. A
// malformed answer is treated like a refusal, so Connect ends at once instead of waiting out its
// time.
void Client::Impl::OnReceive(const uint8_t* data, size_t size) {
    State now = GetState();
    if (now == State::Connecting) {
        ConnectAnswer answer{};
        DPNID id = 0;
        if (!DecodeConnectAnswer(data, size, answer, id)) {
            plat::LogLine("Net: the server's answer to connecting is malformed");
            answer = ConnectAnswer::Refused;
        }
        if (answer == ConnectAnswer::Accepted) {
            SetState(State::Connected);
        } else {
            if (answer == ConnectAnswer::ForeignGame) plat::LogLine("Net: the server runs another game");
            enet_peer_disconnect(peer, 0);
            SetState(State::TurnedAway);
        }
        return;
    }
    // Messages may still arrive after we were turned away; they are not for the handler.
    if (now != State::Connected) return;
    Event event;
    event.type = EventType::Receive;
    event.data = data;
    event.size = size;
    Call(event);
}

void Client::Impl::OnDisconnect() {
    State now = GetState();
    // ENet also reports a connection attempt that failed this way, so this ends Connect's wait
    // early.
    if (now == State::Connecting) {
        SetState(State::TurnedAway);
    } else if (now == State::Connected) {
        // Set before the call, so a Send from inside the handler already fails, and
        // TerminateSession is given once for a connection.
        SetState(State::Lost);
        Event event;
        event.type = EventType::TerminateSession;
        Call(event);
    }
}

void Client::Impl::Shutdown() {
    if (!host) return;
    stop.store(true);
    if (thread.joinable()) thread.join();
    // Only a live connection has anybody to say goodbye to; otherwise the wait would be for
    // nothing. If the server never answered the greeting, SendQueued returns at once and just the
    // goodbye goes out.
    if (peer->state == ENET_PEER_STATE_CONNECTED) {
        SendQueued();
        enet_peer_disconnect_later(peer, 0);
        WaitForGoodbyes(host);
    }
    // The peer lives in the host's memory, so both pointers are cleared together.
    enet_host_destroy(host);
    host = nullptr;
    peer = nullptr;
    std::lock_guard lock(mutex);
    state = State::Idle;
    queue.clear();
}

Client::Client() : m_pImpl(new Impl) {}

Client::~Client() {
    Close();
    delete m_pImpl;
}

// The handler mutex keeps the handler from being replaced in the middle of a call from a search.
bool Client::Initialize(Handler handler) {
    if (m_pImpl->host) return false;
    std::lock_guard lock(m_pImpl->handlerMutex);
    m_pImpl->handler = std::move(handler);
    return true;
}

// Blocks until the server accepts, turns us away, or 5000 ms have passed. On each failure the host
// is gone again and the object is ready for another try.
bool Client::Connect(const ApplicationDesc& desc, const Address& hostAddress) {
    Impl& c = *m_pImpl;
    if (c.host || !c.handler) return false;
    EnsureEnet();
    ENetAddress address{};
    if (!Resolve(hostAddress.host, hostAddress.port, false, address)) return false;
    c.host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!c.host) {
        plat::LogLine("Net: cannot open a connection");
        return false;
    }
    // Only starts the attempt; nothing is exchanged until the network thread services the host.
    c.peer = enet_host_connect(c.host, &address, kChannelCount, 0);
    if (!c.peer) {
        enet_host_destroy(c.host);
        c.host = nullptr;
        return false;
    }
    c.application = desc.application;
    // Before the thread starts: otherwise the wait below could see Idle and end at once, or an
    // early answer be taken for no answer and ignored.
    c.SetState(Impl::State::Connecting);
    c.stop.store(false);
    c.thread = std::thread([&c] { c.Run(); });
    Impl::State outcome;
    {
        std::unique_lock lock(c.mutex);
        c.changed.wait_for(lock, std::chrono::milliseconds(kConnectTimeoutMs),
                           [&c] { return c.state != Impl::State::Connecting; });
        outcome = c.state;
    }
    if (outcome == Impl::State::Connected) return true;
    // Still Connecting means that the wait ran out; the other outcomes mean that the connection
    // ended or was refused.
    plat::LogLine(outcome == Impl::State::Connecting ? "Net: no session answered at " + Describe(address)
                                                     : "Net: the session at " + Describe(address) + " turned us away");
    c.Shutdown();
    return false;
}

// The target is filled in only because the message type has one; the client's SendQueued has a
// single peer and does not look at it.
bool Client::Send(const void* data, size_t size, uint32_t timeoutMs, uint32_t flags) {
    std::lock_guard lock(m_pImpl->mutex);
    if (m_pImpl->state != Impl::State::Connected) return false;
    m_pImpl->queue.push_back(MakeOutgoing(kAllPlayers, data, size, timeoutMs, flags));
    return true;
}

void Client::Close() { m_pImpl->Shutdown(); }

// The search runs on a thread of its own, so that the handler is called on a
// network thread here too; EnumHosts waits for it.
bool Client::EnumHosts(const Guid& application, const char* hostName, uint16_t searchPort, uint32_t timeoutMs) {
    Impl& c = *m_pImpl;
    if (!c.handler) return false;
    EnsureEnet();
    ENetAddress target{};
    target.port = searchPort;
    if (!hostName || !*hostName) {
        target.host = ENET_HOST_BROADCAST;
    } else if (!Resolve(hostName, searchPort, false, target)) {
        return false;
    }
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return false;
    // Without this option the system refuses to send to the broadcast address.
    enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    std::vector<uint8_t> query = EncodeSearchQuery(application);
    ENetBuffer out{query.data(), query.size()};
    if (enet_socket_bind(socket, &any) != 0 || enet_socket_send(socket, &target, &out, 1) < 0) {
        plat::LogLine("Net: cannot send a host search to " + Describe(target));
        enet_socket_destroy(socket);
        return false;
    }
    std::thread searcher([&] {
        uint32_t start = plat::Milliseconds();
        for (;;) {
            uint32_t waited = plat::Milliseconds() - start;
            if (waited >= timeoutMs) break;
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            // Waits in slices of at most 50 ms, the last one cut to what remains: a timeout of 120
            // gives about 50, 50 and 20 when nothing arrives.
            if (enet_socket_wait(socket, &condition, std::min<uint32_t>(timeoutMs - waited, 50)) != 0) break;
            if (!(condition & ENET_SOCKET_WAIT_RECEIVE)) continue;
            for (;;) {
                uint8_t bytes[1024];
                ENetBuffer buffer{bytes, sizeof bytes};
                ENetAddress from{};
                int got = enet_socket_receive(socket, &from, &buffer, 1);
                if (got <= 0) break;
                ApplicationDesc desc;
                uint16_t sessionPort = 0;
                std::string error;
                if (!DecodeSearchReply(bytes, size_t(got), desc, sessionPort, &error)) {
                    plat::LogLine("Net: " + error + " from " + Describe(from) + "; ignored");
                    continue;
                }
                // The reply's application is compared again here, so an answer for another game
                // does not reach the handler.
                if (!(desc.application == application)) continue;
                Address sender;
                enet_address_get_host_ip(&from, sender.host, sizeof sender.host);
                // The reply comes from the server's search socket, so its source port is not the
                // one to connect to; the session port is taken from the reply itself.
                sender.port = sessionPort;
                Event event;
                event.type = EventType::EnumHostsResponse;
                // Both pointers lead to locals of this loop, so the handler must copy what it
                // keeps.
                event.desc = &desc;
                event.sender = &sender;
                c.Call(event);
            }
        }
    });
    searcher.join();
    enet_socket_destroy(socket);
    return true;
}

// ---------------------------------------------------------------------------

uint16_t FindFreePortPair() {
    EnsureEnet();
    for (int attempt = 0; attempt < 50; ++attempt) {
        ENetSocket first = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (first == ENET_SOCKET_NULL) return 0;
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = 0;
        uint16_t port = 0;
        if (enet_socket_bind(first, &address) == 0 && enet_socket_get_address(first, &address) == 0)
            port = address.port;
        bool found = false;
        // 65535 has no successor, and 0 means that the bind or the query failed; either way the
        // next attempt starts over.
        if (port != 0 && port != 0xFFFF) {
            ENetSocket second = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
            ENetAddress next{};
            next.host = ENET_HOST_ANY;
            next.port = uint16_t(port + 1);
            found = second != ENET_SOCKET_NULL && enet_socket_bind(second, &next) == 0;
            if (second != ENET_SOCKET_NULL) enet_socket_destroy(second);
        }
        enet_socket_destroy(first);
        if (found) return port;
    }
    return 0;
}

}  // namespace net
