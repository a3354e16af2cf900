// The network layer the multiplayer session talks to: a server object and a
// client object with player ids, a refusable connect, create and destroy
// events, guaranteed and droppable sends with priorities and handlers called
// on the layer's own network thread; on ENet, with a host search of our own
// over UDP (a query carrying the game's id, a reply carrying the session's
// description).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace net {

// A player's id in a session. The server's own player is 0 and never gets a
// create event; every connecting client gets a fresh nonzero id, never reused
// within one hosted session.
using DPNID = uint32_t;
// The target of a server's send that reaches every connected client.
inline constexpr DPNID kAllPlayers = 0;

// Identifies a game, so that a search finds only sessions of the same game.
struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid&) const = default;
};

// A session's port when the console variable "NetPort" does not name one; the
// host search listens on the next port.
inline constexpr uint16_t kDefaultSessionPort = 24680;

inline constexpr int kSessionNameChars = 128;   // UTF-16 units, the terminator included
inline constexpr int kReservedDataMax = 236;    // the game's own bytes a host announces

// What a host announces and a client asks for.
struct ApplicationDesc {
    uint32_t flags = 0;              // kClientServer
    Guid application{};              // the game's id
    uint32_t maxPlayers = 0;         // 0: no limit
    uint32_t currentPlayers = 0;
    char16_t sessionName[kSessionNameChars] = {};
    uint8_t reserved[kReservedDataMax] = {};
    uint32_t reservedSize = 0;       // bytes of reserved in use, at most kReservedDataMax
};
inline constexpr uint32_t kClientServer = 1;

// Where a host is: a host name or dotted address (empty: every local
// interface when hosting) and the session port.
struct Address {
    char host[256] = "";
    uint16_t port = kDefaultSessionPort;
};

// Send options.
enum SendFlags : uint32_t {
    kGuaranteed = 1,     // reliable and in order, never dropped
    kPriorityHigh = 2,   // goes out before normal-priority messages waiting with it
    kNoLoopback = 4,     // a server's send to every player skips the server itself
};
// How long an unguaranteed message may wait to go out before it is dropped.
inline constexpr uint32_t kUnguaranteedTimeoutMs = 120;

enum class EventType {
    IndicateConnect,     // server: a client asks to join; set refuse to turn it away
    CreatePlayer,        // server: an accepted client is now a player
    DestroyPlayer,       // server: a player left or its connection broke
    Receive,             // both: a message arrived (client: always from the server)
    EnumHostsResponse,   // client: a host answered the search
    TerminateSession,    // client: the server closed the session or the connection broke
};

// One event for a handler. Pointers stay valid only during the handler call.
struct Event {
    EventType type = EventType::Receive;
    DPNID player = 0;                         // IndicateConnect: 0; Create/Destroy/Receive on a server: the client
    const uint8_t* data = nullptr;            // Receive: the message
    size_t size = 0;
    const ApplicationDesc* desc = nullptr;    // EnumHostsResponse: the host's description
    const Address* sender = nullptr;          // EnumHostsResponse: where its session listens
    bool refuse = false;                      // IndicateConnect: the handler's answer
};
// Called on the layer's network thread, one event at a time per object. A
// handler may send (the message waits until it returns) but not Close.
using Handler = std::function<void(Event&)>;

class Server {
public:
    Server();
    ~Server();   // closes the session
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Initialize(Handler handler);
    // Opens the session on device.port (UDP) and answers searches on the next
    // port; returns at once. False when a port is taken or the layer failed.
    bool Host(const ApplicationDesc& desc, const Address& device);
    // Later search replies carry this description.
    bool SetApplicationDesc(const ApplicationDesc& desc);
    // To one player or to kAllPlayers. An unguaranteed message not sent within
    // timeoutMs is dropped. False for an unknown player or a closed session.
    bool SendTo(DPNID target, const void* data, size_t size, uint32_t timeoutMs, uint32_t flags);
    // Drops one player's connection (it gets a DestroyPlayer).
    bool DestroyClient(DPNID player);
    // Ends the session: messages sent before it still go out, then every
    // client gets TerminateSession. The handler is not called again (no
    // DestroyPlayer for the players it drops). Safe to call twice; not from
    // inside the handler, whose thread it waits for.
    void Close();

private:
    struct Impl;
    Impl* m_pImpl = nullptr;
};

class Client {
public:
    Client();
    ~Client();   // closes the connection
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Initialize(Handler handler);
    // Searches for hosts of the given game for timeoutMs and returns after it;
    // each answer arrives meanwhile as an EnumHostsResponse. A null or empty
    // host name broadcasts on the local network; a name asks that host only.
    // searchPort is the session port + 1 of the hosts asked.
    bool EnumHosts(const Guid& application, const char* hostName, uint16_t searchPort, uint32_t timeoutMs);
    // Connects and returns when the server accepted (true) or refused, or the
    // host did not answer in time (false).
    bool Connect(const ApplicationDesc& desc, const Address& host);
    bool Send(const void* data, size_t size, uint32_t timeoutMs, uint32_t flags);
    // Leaves the session (the server gets a DestroyPlayer; this client no
    // TerminateSession). Safe to call twice; not from inside the handler.
    void Close();

private:
    struct Impl;
    Impl* m_pImpl = nullptr;
};

// A UDP port whose next port is free too, for a session and its search (tests
// take free ports this way); 0 when none was found.
uint16_t FindFreePortPair();

}  // namespace net
