// CMulti: the multiplayer session. One server and any number of clients over
// the network layer: hosting, finding hosts, joining, the player table, the
// handlers the layer calls on its own thread and the send primitives; the
// session settings and the player profile with their files. The class is split
// by concern: CMultiSession.cpp (life of a session, handlers), CMultiSend.cpp
// (send primitives and slots), CMultiSettings.cpp (records and their files).
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/TextUtils.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "platform/net/Net.h"
#include <cstddef>
#include <cstdint>
#include <mutex>

struct ItemDescription;
struct ItemInstance;
struct IntersectResult;

// One session's settings: kept in "scripts\sp.bin", announced to searching
// clients and copied from the chosen host when joining. Its stored form is
// 236 bytes (Write/Read); in memory it is a plain record.
struct strMultiSession {
    static constexpr size_t kBytes = 236;
    static constexpr int kNameBytes = 64;
    static constexpr int kWorldBytes = 132;

    char m_szName[kNameBytes] = "Orvenna Games";
    int32_t m_iFragLimit = 0;        // 0: none
    int32_t m_iTimeLimit = 0;        // minutes, 0: none
    int32_t m_iScoreLimit = 0;       // team scores and team points, 0: none
    char m_szWorld[kWorldBytes] = "";
    uint8_t m_bHost = 0;             // 1: this machine hosts when the world starts
    int32_t m_iGameMode = 0;         // 0, 1 hero modes, 2 map control, 3 team points
    int32_t m_iMaxPlayers = 2;
    int32_t m_iCurrentPlayers = 1;   // the server's own player counts
    uint8_t m_bHero = 0;             // the hero of game mode 0, read by the lobby when joining
    uint8_t m_bGameStarted = 0;
    int32_t m_iTeam1Players = 0;
    int32_t m_iTeam0Players = 0;

    // The 236 stored bytes, field by field; unused bytes are zeros.
    void Write(uint8_t out[kBytes]) const;
    // Takes 236 bytes from a file or a peer. False, with this record unchanged
    // and the reason in why, when the game mode is unknown; texts are always
    // terminated within their fields.
    bool Read(const uint8_t in[kBytes], const char** why = nullptr);
};

// One player: the own profile ("scripts\pp.bin", the introduction) and the
// record of each slot of the player table. Its stored and sent form is 364
// bytes, the three object handles written as zeros and never taken back.
struct strMultiPlayer {
    static constexpr size_t kBytes = 364;
    static constexpr int kNameBytes = 32;
    static constexpr int kSocketBytes = 32;
    static constexpr int kAnimNameBytes = 34;
    static constexpr int kModels = 4;

    uint8_t m_bActive = 0;        // the slot is in use
    uint8_t m_bIntroduced = 0;    // the player's profile is known
    uint8_t m_bSpawned = 0;       // the player is in the world
    uint8_t m_bTeam = 1;          // team 1 (else team 0) of the team modes
    net::DPNID m_Dpnid = 0;       // the player's connection
    char m_szName[kNameBytes] = "Valdrin";
    int32_t m_iModel = 0;         // 0..3
    int32_t m_iUnused48 = 0;      // kept as it came
    HOBJECT m_hCharacter = nullptr;
    Vec3 m_vReceivedPos{};        // feet, as last received
    uint8_t m_bYaw = 0;
    Vec3 m_vShownPos{};           // smoothed towards the received one
    ERotation m_Rotation;         // orientation shown
    int32_t m_iAnim = -1;         // lower-body animation index
    int32_t m_iWeapon = -1;       // item Unique_Id of the weapon carried
    HOBJECT m_hWeaponModel = nullptr;
    HOBJECT m_hGoggles = nullptr;
    char m_szWeaponSocket[kSocketBytes] = "";
    char m_szMuzzleSocket[kSocketBytes] = "";
    uint8_t m_bAnimChanged = 0;
    uint8_t m_bWeaponChanged = 0;
    float m_fThrowTime = 0.0f;    // grenade-throw animation left, seconds
    uint8_t m_bThrowing = 0;
    uint8_t m_bUnused293 = 0;
    char m_szAnimName[kAnimNameBytes] = "";
    int32_t m_iFrags = 0;
    int32_t m_iDeaths = 0;
    int32_t m_iUnused336 = 0;
    Vec3 m_vWeaponPos{};
    uint8_t m_bPitch = 0;
    int32_t m_iLobbyChoice = 0;
    int32_t m_iColor = 0;         // 0..11, index into the name colours

    strMultiPlayer() { Reset(); }
    // Every field that has a reset value back to it; the positions, the
    // throw time and the orientation keep theirs.
    void Reset();

    void Write(uint8_t out[kBytes]) const;
    // Takes 364 bytes from a file or a peer: the handles come back null and
    // the texts terminated. False, with this record unchanged and the reason
    // in why, for an unknown model, colour or team.
    bool Read(const uint8_t in[kBytes], const char** why = nullptr);
};

// A host that answered the search: where its session listens, its name as it
// announced it and its settings.
struct strMultiHost {
    net::Address address;         // empty host: no entry
    char16_t sessionName[net::kSessionNameChars] = {};
    strMultiSession session;
};

// A bot's move as the server sends it to the clients, read from its message:
// the character's network id, where it stands, where it goes (the vector's
// length is how far) and the session slot of the player it turns to (the
// receiver's own slot means the receiver's own player). The move with the
// animation also carries the walk's direction (0 back, 1 left, 2 forward,
// 3 right) and its gait and pose (0 run, 1 run crouching, 2 walk, 3 walk
// crouching, 4 walk low and crouching).
struct BotMoveRecord {
    uint8_t netId = 0;
    Vec3 position{};
    Vec3 move{};
    uint8_t targetSlot = 0;
};
struct BotMoveAnimRecord {
    uint8_t netId = 0;
    Vec3 position{};
    Vec3 move{};
    uint8_t direction = 0;
    uint8_t pose = 0;
    uint8_t targetSlot = 0;
};

class CMulti {
public:
    static constexpr int kMaxChat = 256;
    static constexpr int kMaxPlayers = 16;
    static constexpr uint32_t kNoSlot = 16;      // also the overflow record of the table
    static constexpr int kMaxHosts = 64;
    static constexpr int kNameColors = 12;
    static constexpr size_t kMaxReceived = 4097;  // bytes of one message taken from the layer
    static constexpr uint32_t kEnumTimeoutMs = 2000;
    static constexpr const char* kSessionFile = "scripts\\sp.bin";
    static constexpr const char* kProfileFile = "scripts\\pp.bin";
    // Only sessions of this game answer its search.
    static const net::Guid kApplicationGuid;

    CMulti();
    ~CMulti();
    CMulti(const CMulti&) = delete;
    CMulti& operator=(const CMulti&) = delete;

    // The state of one session back to its start: flags, timers and the
    // player table (also at construction and on every world exit).
    void Reset();
    // Everything back to its construction value, the interfaces released and
    // the settings and profile to their defaults (tests and a fresh start).
    void Shutdown();

    // --- life of the program and of a world ---
    // Program start makes the client interface, so that hosts can be searched
    // at any time; shutdown lets every interface go.
    void OnEngineStart();
    void OnEngineShutdown();
    void OnEngineInitialized();
    void OnEngineTerm();
    // World entry starts the server (host byte set) or the client (a host was
    // chosen); the world's exit ends the session and resets it.
    void OnEnterWorld();
    void OnExitWorld();
    // The per-frame step; nothing at all outside a session.
    void Update();
    void Render();

    // --- the network layer's objects ---
    enum Role { kRoleServer = 1, kRoleClient = 2 };
    // Makes the interface of the role, always letting the old ones go first.
    void InitInterfaces(int role);
    void DeinitInterfaces();
    void StartServer();
    void StartClient();
    void StopServer();
    void StopClient();

    // --- finding and joining hosts ---
    // Searches for hosts for two seconds (null: the local network; else that
    // host only) and keeps at most 63 answers in the host list.
    void EnumHosts(const char* hostName);
    // Chooses a host of the list and starts the world of its session; the
    // connection is made at world entry.
    void JoinServer(int index);

    // --- the handlers the layer calls on its network thread ---
    void OnServerEvent(net::Event& event);
    void OnClientEvent(net::Event& event);
    // The server tells a new connection its slot: the client takes it as its own.
    void HandlePlayerSlotMessage(const uint8_t* message, size_t size);

    // --- players and sends ---
    void SendToAll(const uint8_t* message, uint32_t payloadLength, bool guaranteed, bool highPriority);
    void SendToPlayer(uint32_t slot, const uint8_t* message, uint32_t payloadLength, bool guaranteed);
    void SendToServer(const uint8_t* message, uint32_t payloadLength, bool guaranteed);
    void SendToOthers(const uint8_t* message, uint32_t payloadLength, uint32_t exceptA, uint32_t exceptB,
                      bool guaranteed);
    uint32_t FirstFreeSlot() const;
    uint32_t FindSlotByDpnid(net::DPNID id) const;
    void DisconnectPlayer(uint32_t slot);
    // Announces the current settings to hosts that search later.
    void UpdateSessionDescription();
    // The session port ("NetPort", else the layer's default); the search
    // listens on the next one.
    static uint16_t SessionPort();

    // --- settings and profile ---
    void SetSessionSettings(const strMultiSession* settings);
    void GetSessionSettings(strMultiSession* out) const;
    void SaveSessionSettings() const;
    void LoadSessionSettings();
    void SetPlayerProfile(const strMultiPlayer* profile);
    void GetPlayerProfile(strMultiPlayer* out);
    void SavePlayerProfile() const;
    void LoadPlayerProfile();

    // The colour of a player's name by its colour index (white outside the table).
    uint32_t GetNameColor(int32_t index) const {
        return index >= 0 && index < kNameColors ? m_NameColors[index] : 0xFFFFFFFFu;
    }
    // The match has not started yet: object actions wait for it.
    bool IsMatchWaiting() const { return !m_bGameStarted; }

    // --- state ---
    // One lock for the whole life of CMulti: the network thread's handlers and
    // the main thread share the tables and flags below through it.
    std::recursive_mutex m_Lock;
    net::Server* m_pDPServer = nullptr;   // owned; only while hosting
    net::Client* m_pDPClient = nullptr;   // owned; normally always there
    net::ApplicationDesc m_AppDesc;       // what the server announces
    net::Address m_SelectedHost;          // the chosen host's session address

    int m_iNetMode = 0;    // 0 single player, 1 server, 2 client
    int m_iGameMode = 0;   // 0..3, the game mode of the running session
    bool m_bGameStarted = false;   // the host has started the match
    bool m_bGameOver = false;      // a limit ended the game
    bool m_bSessionLost = false;   // a client's connection failed or its session ended
    bool m_bServerReady = false;   // this program hosts a running session
    bool m_bClientReady = false;   // a host was joined
    bool m_bHostSelected = false;  // a host of the list was chosen: world entry connects to it
    bool m_bTerminated = false;    // the server ended the session: the next update clears the avatars
    int m_iMySlot = 0;             // the own player's slot in the session
    int m_iLastAttacker = -1;      // who last hurt the own player
    Vec3 m_vLastHitPosition{};
    float m_fFrameTime = 0.0f;     // this update's frame time, seconds
    int32_t m_iLastTeamCount[2] = {0, 0};
    bool m_bTimeLimitActive = false;
    float m_fSecondsLeft = 0.0f;

    strMultiSession m_Session;         // this machine's settings
    strMultiSession m_JoinedSession;   // the chosen host's
    strMultiPlayer m_Profile;          // the own player's profile
    strMultiPlayer m_Players[kMaxPlayers + 1];
    int m_nHosts = 0;
    strMultiHost m_Hosts[kMaxHosts];
    // Player names are drawn in these, by a player's colour number.
    uint32_t m_NameColors[kNameColors] = {
        0xFFFF0000, 0xFFFF7B00, 0xFFFFFA00, 0xFFB3FF00, 0xFF00FF00, 0xFF00FF80,
        0xFF00FFFF, 0xFF007FFF, 0xFF0000FF, 0xFF8000FF, 0xFFFF00FF, 0xFFFF0080,
    };

private:
    void ApplyTermination();
    void DispatchReceived(const net::Event& event, net::DPNID sender);
    void CreateClientInterface();

public:
    // ---- what other folders call (characters, weapons, engine, console):
    // each does the least until the wire messages send it ----
    // Sends a chat line to the other players. For now it only notes the line.
    bool SendChat(const char* text);
    char m_szLastChat[kMaxChat] = "";
    // The client's introduction to the server: nothing to send it over yet.
    void SendIntroducing() { NoteCall("CMulti::SendIntroducing"); }
    // The game starts for everyone; without a network only this side knows.
    void SendGameStarted() {
        NoteCall("CMulti::SendGameStarted");
        m_bGameStarted = true;
    }
    // The engine's messages when a kill countdown runs out: an object's death and
    // a grenade's explosion. No session to send them to yet: each keeps what it
    // was given, so the last message can be read back.
    void SendObjectDeath(HOBJECT object);
    void SendGrenadeExplosion(uint8_t thrower, int32_t throwerId, const char* effect, const Vec3& position);
    struct GrenadeExplosion {
        uint8_t thrower = 0;
        int32_t throwerId = 0;
        char effect[64] = "";
        Vec3 position{};
    };
    // An effect started here that the other players start too (a rocket's
    // impact). No session yet: the last one is kept.
    void SendEffect(uint8_t owner, int32_t effectId, const char* name, const Vec3& position);
    struct Effect {
        uint8_t owner = 0;
        int32_t effectId = 0;
        char name[64] = "";
        Vec3 position{};
    };
    Effect m_LastEffect;
    HOBJECT m_hLastObjectDeath = nullptr;
    GrenadeExplosion m_LastGrenadeExplosion;
    // An object's action asked for by this player (every peer runs it when the
    // message arrives), and the server moving the other players to a place.
    // No session yet: each keeps what it was given.
    void SendObjectAction(HOBJECT object, bool byPlayer);
    void SendPlayerTeleport(const Vec3& position);
    HOBJECT m_hLastObjectAction = nullptr;
    bool m_bLastObjectActionByPlayer = false;
    Vec3 m_vLastPlayerTeleport{};
    // --- what the player calls; each does the least until the session exists ---
    bool IsSessionLost() const { return m_bSessionLost; }   // the connection to the session is gone
    bool IsOwnPlayerAlive() const { return true; }
    bool IsGameOver() const { return m_bGameOver; }
    void CheckPlayerStuck() { NoteCall("CMulti::CheckPlayerStuck"); }
    // 0 jump, 1 landing, 3..8 footsteps.
    void SendPlayerSound(int /*kind*/) { NoteCall("CMulti::SendPlayerSound"); }
    void SendPlayerKilled(bool /*headShot*/) { NoteCall("CMulti::SendPlayerKilled"); }
    // --- what the weapons and items call; each keeps the least until the
    // session exists (the last values, for whoever watches) ---
    // Another player takes a bullet: no other players yet.
    bool BulletHit(const ItemDescription* /*weapon*/, const IntersectResult* /*hit*/, HOBJECT /*shooter*/,
                   int /*hitCode*/) {
        NoteCall("CMulti::BulletHit");
        return false;
    }
    // A replicated shot: its surface hits are cleared, its origin set, then it is sent.
    void ClearShotHits() { m_nShotHits = 0; }
    void AddShotHit(const Vec3& /*point*/, const Vec3& /*normal*/, uint32_t /*texture*/) { ++m_nShotHits; }
    void SetShotOrigin(const Vec3& muzzle, const ERotation& /*orientation*/, uint8_t weaponId, uint8_t /*owner*/,
                       int32_t /*extra*/) {
        m_vShotOrigin = muzzle;
        m_iShotWeaponId = weaponId;
    }
    void SendShot() { ++m_nShotsSent; }
    void SendRocket(uint32_t /*id*/, const Vec3& /*start*/, const Vec3& /*forward*/) { ++m_nRocketsSent; }
    void SendGrenade(uint32_t /*id*/, const Vec3& /*position*/, const Vec3& /*impulse*/) { ++m_nGrenadesSent; }
    // Pickups: one taken here, and a world item the server offers as a respawning pickup.
    void TakePickup(ItemInstance* /*item*/) { NoteCall("CMulti::TakePickup"); }
    void AddItemSpawn(const ItemDescription* /*desc*/, const Vec3& /*position*/, const ERotation& /*orientation*/) {
        ++m_nItemSpawns;
    }
    // The own player is in play (joined and spawned); always so until the session exists.
    bool IsOwnPlayerInPlay() const { return true; }
    // --- what the characters call; each notes itself until the session exists ---
    // A character's phase change, its walk and its bot animation sent to the
    // clients, and a new character's network id.
    void SendCharacterPhase(uint8_t /*netId*/, int32_t /*phaseId*/, const Vec3& /*position*/) {
        NoteCall("CMulti::SendCharacterPhase");
    }
    void SendBotMove(uint8_t /*netId*/, const Vec3& /*position*/, const Vec3& /*toNext*/, int /*targetPlayer*/) {
        NoteCall("CMulti::SendBotMove");
    }
    void SendBotMoveAnim(uint8_t /*netId*/, int /*pose*/, int /*direction*/, const Vec3& /*position*/,
                         const Vec3& /*toNext*/, int /*targetPlayer*/) {
        NoteCall("CMulti::SendBotMoveAnim");
    }
    void SendCharacterId(const char* /*name*/, uint8_t /*netId*/) { NoteCall("CMulti::SendCharacterId"); }
    // The character object of a remote player by slot (none until the session
    // exists), and the slot 0..15 of the player whose object that is (0 for the
    // local player's body or none).
    HOBJECT GetRemotePlayerObject(int /*slot*/) const {
        NoteCall("CMulti::GetRemotePlayerObject");
        return nullptr;
    }
    // Whether a remote player's object plays in the own team (no team mates
    // until the session exists), and that player's name and colour index
    // (an empty name).
    bool IsTeammate(HOBJECT /*object*/) const {
        NoteCall("CMulti::IsTeammate");
        return false;
    }
    void GetPlayerNameByObject(HOBJECT /*object*/, char* name, size_t capacity, int32_t* /*colorIndex*/) const {
        NoteCall("CMulti::GetPlayerNameByObject");
        if (name && capacity) name[0] = 0;
    }
    int PlayerIndexOfObject(HOBJECT /*object*/) const { return 0; }
    // --- what the characters' hits and deaths call; each counts and keeps its
    // last values until the session exists ---
    // A hit of the replicated shot: kind (2 a character), the target's network
    // id or slot, where and along what, the texture, the damage and headshot bytes.
    void AddShotHit(uint8_t kind, uint8_t target, const Vec3& point, const Vec3& /*normal*/, uint32_t /*texture*/,
                    uint8_t damage, uint8_t /*headShot*/) {
        ++m_nShotHits;
        m_LastShotHit = {kind, target, point, damage};
    }
    struct ShotHit {
        uint8_t kind = 0;
        uint8_t target = 0;
        Vec3 point{};
        uint8_t damage = 0;
    };
    ShotHit m_LastShotHit;
    // The server tells the clients a character died.
    void SendCharacterKilled(uint8_t /*netId*/, const Vec3& /*killer*/, const Vec3& /*hit*/) {
        ++m_nCharactersKilled;
    }
    int32_t m_nCharactersKilled = 0;
    // A pickup the server offers for this long; its slot, or 256 when none was made.
    int AddPickup(const char* name, const Vec3& /*position*/, const ERotation* /*orientation*/, float /*lifetime*/) {
        ++m_nPickups;
        CopyText(m_szLastPickup, sizeof m_szLastPickup, name ? name : "");
        return 256;
    }
    int32_t m_nPickups = 0;
    char m_szLastPickup[64] = "";
    int32_t m_nShotHits = 0;
    Vec3 m_vShotOrigin{};
    int32_t m_iShotWeaponId = 0;
    int32_t m_nShotsSent = 0;
    int32_t m_nRocketsSent = 0;
    int32_t m_nGrenadesSent = 0;
    int32_t m_nItemSpawns = 0;
    int32_t m_iWeaponState = 0;   // -1: the next state message carries the weapon in hand

    // ---- wire messages (CMultiMessages*.cpp) ----
    void DispatchMessage(const uint8_t* message, size_t size, net::DPNID sender);
    void QueueMessage(const uint8_t* message, size_t size, net::DPNID sender);
    void UpdateKolejkeOgolna();
};

extern CMulti Multi;
