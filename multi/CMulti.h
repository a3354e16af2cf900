// CMulti: the multiplayer session. One server and any number of clients over
// the network layer: hosting, finding hosts, joining, the player table, the
// handlers the layer calls on its own thread and the send primitives; the
// session settings and the player profile with their files. The class is split
// by concern: CMultiSession.cpp (life of a session, handlers), CMultiSend.cpp
// (send primitives and slots), CMultiSettings.cpp (records and their files),
// CMultiMessages*.cpp (the wire messages: dispatch, queue, senders, receivers).
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/TextUtils.h"
#include "engine/GameView.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "platform/net/Net.h"
#include "multi/CMultiMessages.h"
#include "multi/MultiOverlay.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>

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
    uint8_t m_Team = 1;           // team 1 (else team 0) of the team modes
    net::DPNID m_Dpnid = 0;       // the player's connection
    char m_szName[kNameBytes] = "Valdrin";
    int32_t m_iModel = 0;         // 0..3
    int32_t m_iUnused48 = 0;      // kept as it came
    HOBJECT m_hCharacter = nullptr;
    Vec3 m_vReceivedPos{};        // feet, as last received
    uint8_t m_YawByte = 0;        // the facing's yaw, AngleToByte of it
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
    uint8_t m_PitchByte = 0;      // the aim's pitch, AngleToByte of it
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
    static constexpr int kMaxPlayers = 16;
    static constexpr uint32_t kNoSlot = 16;      // also the overflow record of the table
    static constexpr int kMaxHosts = 64;
    static constexpr int kNameColors = 12;
    static constexpr int kFlags = 3;   // the flags of map control

    CMulti();
    ~CMulti();
    CMulti(const CMulti&) = delete;
    CMulti& operator=(const CMulti&) = delete;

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
    void DeinitInterfaces();

    // --- finding and joining hosts ---
    // Searches for hosts for two seconds (null: the local network; else that
    // host only) and keeps at most 63 answers in the host list.
    void EnumHosts(const char* hostName);
    // Chooses a host of the list and starts the world of its session; the
    // connection is made at world entry.
    void JoinServer(int index);
    // The hosts the search found, as many as HostCount says (read them under
    // LockTables: the network thread adds answers).
    int HostCount() const { return m_nHosts; }
    const strMultiHost& Host(int index) const { return m_Hosts[index]; }
    // A host chosen in the lobby is forgotten: world entry connects to none.
    void ForgetSelectedHost();

    // --- settings and profile ---
    void SetSessionSettings(const strMultiSession* settings);
    void GetSessionSettings(strMultiSession* out) const;
    void SaveSessionSettings() const;
    void LoadSessionSettings();
    void SetPlayerProfile(const strMultiPlayer* profile);
    void GetPlayerProfile(strMultiPlayer* out);
    void SavePlayerProfile() const;
    void LoadPlayerProfile();
    // This machine's session settings as they stand.
    const strMultiSession& Session() const { return m_Session; }
    // A joiner takes the host's game mode as its own settings' mode.
    void SetSessionGameMode(int32_t mode);

    // The tables and flags the network thread's handlers share with the main
    // thread, held for as long as the returned lock lives.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockTables() { return std::unique_lock(m_Lock); }

    // This program's part in the session; the session alone changes it.
    NetRole Role() const { return m_Role; }
    bool IsServer() const { return m_Role == NetRole::Server; }
    bool IsClient() const { return m_Role == NetRole::Client; }
    bool IsSinglePlayer() const { return m_Role == NetRole::Single; }

    // The colour of a player's name by its colour index (white outside the table).
    uint32_t GetNameColor(int32_t index) const {
        return index >= 0 && index < kNameColors ? m_NameColors[index] : 0xFFFFFFFFu;
    }
    bool IsSessionLost() const { return m_bSessionLost; }   // the connection to the session is gone
    bool IsGameOver() const { return m_bGameOver; }
    bool IsServerReady() const { return m_bServerReady; }   // this program hosts a running session
    // 0..3, the game mode of the running session.
    int GameMode() const { return m_iGameMode; }
    // The own slot, safe to index with.
    uint32_t OwnSlot() const { return m_iMySlot >= 0 && m_iMySlot < kMaxPlayers ? uint32_t(m_iMySlot) : kNoSlot; }
    // The own profile's team (1, else 0).
    uint8_t OwnTeam() const { return m_Profile.m_Team; }
    // The player record of a slot 0..15 (kNoSlot: the empty overflow record);
    // read it under LockTables.
    const strMultiPlayer& PlayerRecord(uint32_t slot) const {
        return m_Players[slot < uint32_t(kMaxPlayers) ? slot : kNoSlot];
    }
    // The match has not started yet: object actions wait for it.
    bool IsMatchWaiting() const { return !m_bGameStarted; }
    // A game set up or joined in the lobby waits for its match to start.
    void SetMatchWaiting() { m_bGameStarted = false; }

    // The slot that last hurt the own player (16: none) and where: its death
    // names them. A deadly fall is the own slot's.
    int LastAttacker() const { return m_iLastAttacker; }
    void SetLastAttacker(int slot) { m_iLastAttacker = slot; }
    void SetLastHit(int slot, const Vec3& position) {
        m_iLastAttacker = slot;
        m_vLastHitPosition = position;
    }
    // The next own-state message carries the weapon in hand, whatever it is.
    void ResendOwnWeapon() { m_iOwnWeapon = -1; }
    // Seconds since the own player died.
    float TimeSinceDeath() const { return m_fTimeSinceDeath; }

    // The flags of map control: the world's flag, its model (null when the
    // world has none) and how far it is captured, [-1, 1], negative: team 0.
    HOBJECT Flag(int i) const { return m_hFlags[i]; }
    HOBJECT FlagModel(int i) const { return m_hFlagModels[i]; }
    float FlagCapture(int i) const { return m_fCapture[i]; }

private:
    friend struct MultiTestAccess;
    friend struct MultiInternal;
    // Only sessions of this game answer its search.
    static const net::Guid kApplicationGuid;

    // The state of one session back to its start: flags, timers and the
    // player table (also at construction and on every world exit).
    void Reset();
    // Everything back to its construction value, the interfaces released and
    // the settings and profile to their defaults (tests and a fresh start).
    void Shutdown();

    // Makes the interface of the role, always letting the old ones go first.
    void InitInterfaces(NetRole role);
    void StartServer();
    void StartClient();
    void StopClient();

    // --- the handlers the layer calls on its network thread ---
    void OnServerEvent(net::Event& event);
    void OnClientEvent(net::Event& event);
    // The server tells a new connection its slot: the client takes it as its own.
    void HandlePlayerSlotMessage(const uint8_t* message, size_t size);

    // --- players and sends ---
    void SendToAll(const uint8_t* message, uint32_t payloadLength, bool guaranteed, bool highPriority);
    void SendToPlayer(uint32_t slot, const uint8_t* message, uint32_t payloadLength, bool guaranteed);
    void SendToServer(const uint8_t* message, uint32_t payloadLength, bool guaranteed);
    uint32_t FirstFreeSlot() const;
    uint32_t FindSlotByDpnid(net::DPNID id) const;
    void DisconnectPlayer(uint32_t slot);

    // --- state ---
    // One lock for the whole life of CMulti: the network thread's handlers and
    // the main thread share the tables and flags below through it.
    std::recursive_mutex m_Lock;
    // The layer's objects: the handlers send through them on the network
    // thread, so they are set and cleared under the lock.
    net::Server* m_pDPServer = nullptr;   // owned; only while hosting
    net::Client* m_pDPClient = nullptr;   // owned; normally always there
    net::Address m_SelectedHost;          // the chosen host's session address

    int m_iGameMode = 0;   // 0..3, the game mode of the running session
    // Set by the network thread's handlers and read on the main thread by the
    // frame, the drawing and the objects without the lock: atomic.
    std::atomic<bool> m_bGameStarted = false;   // the host has started the match
    std::atomic<bool> m_bGameOver = false;      // a limit ended the game
    std::atomic<bool> m_bSessionLost = false;   // a client's connection failed or its session ended
    bool m_bServerReady = false;   // this program hosts a running session
    bool m_bClientReady = false;   // a host was joined
    bool m_bHostSelected = false;  // a host of the list was chosen: world entry connects to it
    bool m_bTerminated = false;    // the server ended the session: the next update clears the avatars
    int m_iMySlot = 0;             // the own player's slot in the session
    int m_iLastAttacker = int(kNoSlot);   // the slot that last hurt the own player (16: none)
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

    static constexpr int kMaxChat = 256;
    static constexpr size_t kMaxReceived = 4097;  // bytes of one message taken from the layer
    static constexpr uint32_t kEnumTimeoutMs = 2000;
    static constexpr const char* kSessionFile = "scripts\\sp.bin";
    static constexpr const char* kProfileFile = "scripts\\pp.bin";

    void StopServer();
    void SendToOthers(const uint8_t* message, uint32_t payloadLength, uint32_t exceptA, uint32_t exceptB,
                      bool guaranteed);
    // Announces the current settings to hosts that search later.
    void UpdateSessionDescription();
    // The session port ("NetPort", else the layer's default); the search
    // listens on the next one.
    static uint16_t SessionPort();
    net::ApplicationDesc m_AppDesc;       // what the server announces

    // The role and the engine floor's copy of it (GameView.netRole), together.
    void SetRole(NetRole role);
    NetRole m_Role = NetRole::Single;

    void ApplyTermination();
    void PrecachePlayerModels();
    std::minstd_rand m_Random{20261217u};   // the death camera's direction
    void DispatchReceived(const net::Event& event, net::DPNID sender);
    void CreateClientInterface();

    // ---- remote players (CMultiPlayers.cpp) ----
    // Per slot: the join of the slot's player was announced (once per stay,
    // even when its avatar could not be made).
    bool m_bJoinShown[kMaxPlayers] = {};
    // Per slot: the objects of a record that a newer one replaced on the
    // network thread (character, weapon model, goggles); the next update
    // deletes them.
    HOBJECT m_hRetired[kMaxPlayers][3] = {};
    // The skinned model of a player record's model number 0..3, and the
    // goggles model 1 wears.
    static const char* const kPlayerModels[strMultiPlayer::kModels];

    static constexpr int kAnimations = 17;        // lower-body animations, by index
    static constexpr int kSoundEvents = 256;
    static constexpr const char* kGogglesModel = "prefabs\\postacie\\rusko_gogle.x";
    // A carried weapon's look on an avatar, by weapon number (the item's
    // Unique_Id): its model, the character's socket it sits in and the
    // upper-body animation. Numbers without a row show no weapon.
    struct strWeaponLook {
        const char* model;
        const char* socket;
        const char* animation;
    };
    static const strWeaponLook* WeaponLook(int32_t weapon);   // null for 0, 1 and above 12
    static bool IsStandingAnimation(int32_t index) { return index == 0 || index == 13 || index == 14 || index == 16; }

    // The avatar of a slot: a skinned character at the slot's last received
    // position, named "multi<slot>", with goggles for model 1.
    void CreatePlayerCharacter(uint32_t slot);

public:
    // The character object of a player by slot (null outside the table or
    // without one), and the slot 0..15 whose character the object is (0 for
    // the own body or none).
    HOBJECT GetRemotePlayerObject(int slot) const;
    int PlayerIndexOfObject(HOBJECT object) const;
    // The name (empty when no player's character is the object) and colour
    // number of the player whose character the object is.
    void GetPlayerNameByObject(HOBJECT object, char* name, size_t capacity, int32_t* colorIndex) const;
    // The object is the character of an active player of the own team.
    bool IsTeammate(HOBJECT object) const;
    // The own player without ground below gets its collision data refreshed.
    void CheckPlayerStuck();

private:
    // Steps of the per-frame update, in the order Update calls them.
    void UpdateJoiningAndLeaving();
    void UpdateOwnState();
    void UpdatePlacingAvatars();
    void UpdateGrenadeThrows();
    void UpdateOwnAnimation();
    void UpdateAvatarAnimations();
    void UpdateStateBroadcast();
    void UpdateSoundEvents();
    void ReceivePlayerLeft(const uint8_t* message, size_t size);    // at once, client
    // Receivers (the dispatch has checked each message against its layout).
    void ReceiveIntroducing(uint8_t* message, size_t size, net::DPNID sender);    // queued, server
    void ReceiveIntroducing2(const uint8_t* message, size_t size, net::DPNID sender);   // queued, server
    void ReceivePlayerInfo(const uint8_t* message, size_t size);    // at once, client
    void ReceivePlayerState(const uint8_t* message, size_t size);   // at once, server
    void SendOwnState(const Vec3& feet, uint8_t yaw, uint8_t pitch);   // client
    void ReceivePlayerStates(const uint8_t* message, size_t size);  // at once, client
    void ReceivePlayerAnim(const uint8_t* message, size_t size);    // at once, server
    void ReceivePlayerSound(const uint8_t* message, size_t size);   // queued, both

    // The lower-body animations by index (Reset fills them).
    const char* m_AnimNames[kAnimations] = {};
    float m_fOwnStateTimer = 0.0f;    // own state goes out at most every 0.15 s
    float m_fBroadcastTimer = 0.0f;   // the server's state broadcast, every 0.15 s
    float m_fStuckTimer = 0.0f;       // the stuck check, every 0.5 s
    // The own state as last sent.
    Vec3 m_vLastSentPos{};
    uint8_t m_LastSentYawByte = 0;     // AngleToByte of the yaw
    uint8_t m_LastSentPitchByte = 0;   // AngleToByte of the pitch
    // The own lower-body animation index and weapon number as last chosen
    // (-1: the next choice goes out whatever it is).
    int32_t m_iOwnAnim = -1;
    int32_t m_iOwnWeapon = -1;
    // What the server last broadcast of each slot.
    struct strBroadcastState {
        Vec3 position{};
        uint8_t yaw = 0;
        uint8_t pitch = 0;
        int32_t anim = -1;
        int32_t weapon = -1;
    };
    strBroadcastState m_LastBroadcast[kMaxPlayers];
    // Other players' sound events waiting for the next frame.
    struct strSoundEvent {
        bool used = false;
        uint8_t slot = 0;
        uint8_t kind = 0;
        Vec3 position{};
    };
    strSoundEvent m_SoundEvents[kSoundEvents];

public:
    // ---- shots, deaths, respawns and corpses (CMultiCombat.cpp) ----
    // A local shot's hit on another player's avatar: the hit is recorded for
    // the shot and shown here. False when the object is nobody's avatar.
    bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int hitCode);
    // The own player is alive in the session (always outside one), and in play:
    // joined and spawned.
    bool IsOwnPlayerAlive() const { return IsSinglePlayer() || m_bOwnAlive; }
    bool IsOwnPlayerInPlay() const { return IsSinglePlayer() || (m_bOwnAlive && m_Players[OwnSlot()].m_bSpawned); }

private:
    static constexpr int kRespawnEntries = 256;
    static constexpr int kCorpses = 256;
    static constexpr float kCorpseSeconds = 30.0f;
    static constexpr float kRespawnDelay = 6.0f;
    // The death camera while the own player is dead or the game is over.
    void ReadMultiCamera();
    void AddCorpse(uint32_t slot, const Vec3& position);
    void DeleteCorpses(int slot);   // -1: all
    void StworzWlasciwegoTrupa(int corpse);
    void Zrespawnuj(int task);
    // The server takes a respawn request of a slot.
    void QueueRespawnRequest(uint32_t slot);
    // Steps of the per-frame update.
    void UpdateRespawnInput();      // also the first spawn
    void UpdateZadaniaRespawnu();   // server
    void UpdateCorpses();           // also the frag limit
    void UpdateRespawnTasks();
    // Receivers.
    void ReceiveShot(const uint8_t* message, size_t size, net::DPNID sender);   // queued
    void ReceiveRocket(const uint8_t* message, size_t size);                    // queued
    void ReceiveEffect(const uint8_t* message, size_t size);                    // queued
    void ReceiveGrenade(const uint8_t* message, size_t size);                   // queued
    void ReceivePlayerKilled(const uint8_t* message, size_t size);              // queued; the server's own at once
    void ReceiveRespawnRequest(const uint8_t* message, size_t size);            // at once, server
    void ReceiveRespawned(const uint8_t* message, size_t size);                 // at once, both

    bool m_bOwnAlive = false;          // the own player is in the world and alive
    bool m_bRespawnRequested = false;
    bool m_bFirstSpawnPending = false;
    float m_fTimeAlive = 0.0f;
    float m_fTimeSinceDeath = 0.0f;
    Vec3 m_vDeathCamPos{};
    Vec3 m_vDeathCamDir{0.0f, -1.0f, 0.0f};
    HOBJECT m_hMultiCamera = nullptr;   // the world's "multi_camera", when it has one
    uint32_t m_RespawnRequests[kRespawnEntries] = {};   // a slot 0..15, else free (255 reset, 256 served)
    struct strRespawnTask {
        bool used = false;
        uint32_t slot = 0;
        Vec3 position{};
    };
    strRespawnTask m_RespawnTasks[kRespawnEntries];
    struct strCorpse {
        bool used = false;
        int32_t slot = 0;
        HOBJECT object = nullptr;
        float age = 0.0f;
        Vec3 position{};
    };
    strCorpse m_Corpses[kCorpses];

public:
    // ---- pickups (CMultiPickups.cpp) ----
    // A pickup the server offers for this long; its slot, or 256 when none was made.
    int AddPickup(const char* name, const Vec3& position, const ERotation* orientation, float lifetime);
    // The local player took this item.
    void TakePickup(ItemInstance* item);
    // A world item the server offers as a respawning pickup.
    void AddItemSpawn(const ItemDescription* desc, const Vec3& position, const ERotation& orientation);

private:
    static constexpr int kPickups = 256;
    static constexpr int kNoPickup = 256;
    static constexpr int kItemSpawns = 256;
    static constexpr float kPickupReturn = 20.0f;   // a world item comes back this long after it was taken
    // Every pickup in use to one slot (a late joiner), in as many lists as it takes.
    void SendPickupList(uint32_t slot);
    // At world exit: no pickup keeps its instance.
    void ForgetPickups();
    // Steps of the per-frame update.
    void UpdatePickups();
    void UpdateItemSpawns();   // server
    // Receivers.
    void ReceivePickupAdded(const uint8_t* message, size_t size);     // at once, client
    void ReceivePickupMoved(const uint8_t* message, size_t size);     // at once, client
    void ReceivePickupRemoved(const uint8_t* message, size_t size);   // at once, client
    void ReceivePickupList(const uint8_t* message, size_t size);      // at once, client
    void ReceivePickupTaken(const uint8_t* message, size_t size);     // queued, server

    struct strPickup {
        bool removed = false;
        bool used = false;
        bool fromSpawn = false;
        uint8_t item = 0;                 // the description's Unique_Id
        ItemInstance* instance = nullptr;
        Vec3 spawnPosition{};
        Vec3 position{};
        ERotation orientation;
        float timeLeft = 0.0f;
    };
    strPickup m_Pickups[kPickups];
    struct strItemSpawn {
        bool used = false;
        bool present = false;
        char name[32] = "";
        Vec3 position{};
        ERotation orientation;
        float timer = 0.0f;
        int32_t pickup = kNoPickup;
    };
    strItemSpawn m_ItemSpawns[kItemSpawns];

    // ---- game modes, scores and the overlay (CMultiModes.cpp, CMultiOverlay.cpp) ----
    // At world entry: the time and team quads; the flags of map control; the
    // connection quad. At world exit all of them go.
    void CreateTeamIcons();
    void SetUpMapControl();
    void CreateConnectionQuad();
    void ReleaseOverlay();
    // Team points change by a kill (server, mode 3).
    void AddTeamPoints(int team, int change);
    // Steps of the per-frame update.
    void UpdateGameOver();
    void UpdateTimeLimit();
    void UpdateMapControl();
    void UpdateChatLines();
    void UpdateTeamHeadCounts();   // server, modes 2 and 3
    // Receivers (at once unless said).
    void ReceiveTimeLimit(const uint8_t* message, size_t size);
    void ReceiveGameOver(const uint8_t* message, size_t size);
    void ReceiveGameStarted(const uint8_t* message, size_t size);
    void ReceiveFlagStates(const uint8_t* message, size_t size);
    void ReceiveTeamScores(const uint8_t* message, size_t size);
    void ReceiveTeamPoints(const uint8_t* message, size_t size);   // queued, client

    bool m_bGameOverHandled = false;
    HOBJECT m_hFlags[kFlags] = {};        // "mc_flag0".."mc_flag2", when the world has them
    HOBJECT m_hFlagModels[kFlags] = {};
    float m_fCapture[kFlags] = {};        // [-1, 1]; negative: held by team 0
    int32_t m_iOwnerSign[kFlags] = {-1, -1, -1};
    float m_fFlagSendTimer = 0.0f;
    float m_fLastSentCapture[kFlags] = {9999.0f, 9999.0f, 9999.0f};
    Vec3 m_vLastFlagModelPos[kFlags] = {};
    float m_fTeamScore[2] = {0.0f, 0.0f};    // map control, team 0 then team 1
    int32_t m_iTeamPoints[2] = {0, 0};       // team points, team 0 then team 1
    MultiOverlay m_Overlay;

    // ---- wire messages (CMultiMessages*.cpp) ----
    // A received message: handled at once (on the network thread, under the
    // lock), put in the queue for the main thread, or ignored, by its code and
    // this side's role; a message that breaks its code's rules is refused with
    // a console line. The sender is the connection the layer named (0: the
    // server itself).
    void DispatchMessage(const uint8_t* message, size_t size, net::DPNID sender);
    // Keeps the message's first 1024 bytes, its length and its sender in a
    // free slot of the queue; a full queue drops it.
    void QueueMessage(const uint8_t* message, size_t size, net::DPNID sender);
    // The main thread's drain of the queue, once per update.
    void UpdateKolejkeOgolna();

    // Angles travel as one byte over [-pi, pi].
    static uint8_t AngleToByte(float angle);
    static float ByteToAngle(uint8_t value);

public:
    // The senders other folders call; each does nothing outside a session,
    // and the ones only a server sends nothing on a client.
    void SendChat(const char* text);
    void SendPlayerSound(int kind);   // 0 jump, 1 landing, 2..8 footsteps and rattles, 9 silent
    void SendPlayerKilled(bool headShot);
    // The replicated shot: cleared, its origin set, its hits added (at most
    // eight), then sent. A surface hit, or a hit on a player (kind 1) or a
    // character (kind 2) with its damage and headshot bytes.
    void ClearShotHits();
    void SetShotOrigin(const Vec3& muzzle, const ERotation& orientation, uint8_t weaponId, uint8_t shooterSlot,
                       int32_t shooterNetId);
    void AddShotHit(const Vec3& point, const Vec3& normal, uint32_t texture);
    void AddShotHit(uint8_t kind, uint8_t target, const Vec3& point, const Vec3& normal, uint32_t texture,
                    uint8_t damage, uint8_t headShot);
    void SendShot();
    void SendRocket(uint32_t id, const Vec3& start, const Vec3& direction);
    void SendGrenade(uint32_t id, const Vec3& start, const Vec3& velocity);
    void SendEffect(uint8_t owner, int32_t effectId, const char* name, const Vec3& position);
    void SendGrenadeExplosion(uint8_t owner, int32_t effectId, const char* name, const Vec3& position);
    void SendObjectAction(HOBJECT object, bool flag);
    void SendObjectDeath(HOBJECT object);
    void SendPlayerTeleport(const Vec3& position);
    void SendCharacterKilled(uint8_t netId, const Vec3& killer, const Vec3& hit);
    void SendCharacterId(const char* name, uint8_t netId);
    void SendCharacterPhase(uint8_t netId, int32_t phaseId, const Vec3& position);
    void SendBotMoveAnim(uint8_t netId, int pose, int direction, const Vec3& position, const Vec3& move,
                         int targetSlot);
    void SendBotMove(uint8_t netId, const Vec3& position, const Vec3& move, int targetSlot);
    void SendGameStarted();
    void SendIntroducing();

private:
    void SendImpulse(HOBJECT object, const Vec3& point, const Vec3& impulse);

    // The chat lines, the queue, the shot under construction and the sent
    // messages emptied (the session's Reset calls it).
    void ResetMessages();

    // The chat lines waiting for the HUD: the speaker's name and the text.
    struct strChatLine {
        bool used = false;
        char name[32] = "";
        char text[wire::kChatTextChars + 1] = "";
    };
    strChatLine m_Chat[kMaxChat];

    // The queue between the network thread and the main thread. A slot keeps
    // the length that arrived, so no handler reads past it.
    static constexpr int kQueueSlots = 256;
    struct strQueuedMessage {
        bool used = false;
        uint16_t length = 0;
        net::DPNID sender = 0;
        uint8_t bytes[wire::kQueuedBytes] = {};
    };
    strQueuedMessage m_Queue[kQueueSlots];

    // The shot being put together until SendShot.
    struct strShotHit {
        uint8_t kind = 0;
        uint8_t target = 0;
        uint8_t damage = 0;
        uint8_t headShot = 0;
        Vec3 point{};
        Vec3 normal{};
        uint32_t texture = 0;
    };
    struct strShot {
        Vec3 origin{};
        Vec3 direction{};
        uint8_t weapon = 0;
        uint8_t shooterSlot = 0;
        uint8_t shooterNetId = 0;
        int32_t hitCount = 0;
        strShotHit hits[wire::kMaxShotHits];
    };
    strShot m_Shot;

    // The last messages this side handed to the send primitives, newest last:
    // what a frame sent can be read back (the harness and tests do).
    enum class Route : uint8_t { All, Player, Server, Others };
    struct strSentMessage {
        Route route = Route::All;
        uint32_t slot = 0;        // Player: the slot; Others: the first excepted slot
        bool guaranteed = false;
        bool highPriority = false;
        uint16_t length = 0;      // code byte included
        uint8_t bytes[wire::kQueuedBytes] = {};
    };
    static constexpr int kSentKept = 16;
    strSentMessage m_Sent[kSentKept];
    int m_nSent = 0;   // every message sent since the last Reset (the newest is m_Sent[(m_nSent - 1) % kSentKept])
    const strSentMessage* LastSent(int back = 0) const;

    // One message out through the primitive of its route, kept in m_Sent.
    void Post(Route route, const uint8_t* message, size_t length, bool guaranteed, bool highPriority,
              uint32_t slot = 0, uint32_t exceptB = kNoSlot);
    void PostBoth(const uint8_t* message, size_t length, bool highPriority);
    void HandleAtOnce(const uint8_t* message, size_t size, net::DPNID sender);
    // False when the message must stay in the queue for a later drain.
    bool HandleQueued(uint8_t* message, size_t size, net::DPNID sender);
    void ReceiveChat(const uint8_t* message, size_t size);
    bool ReceiveCharacterId(const uint8_t* message, size_t size);
    void RefuseMessage(const uint8_t* message, size_t size, net::DPNID sender, const char* why);
    // A refusal's line in the log, folded with the sender's others of the same
    // kind (a message code, or one of the kinds below) for kRefusalFoldMs.
    void LogRefusal(net::DPNID sender, uint32_t kind, const char* line);

    static constexpr uint32_t kRefusalFoldMs = 2000;
    static constexpr uint32_t kRefusalFlood = 256;      // messages over the sender's rate
    static constexpr uint32_t kRefusalHit = 257;        // a hit beyond the weapon's bounds
    static constexpr uint32_t kRefusalDeath = 258;      // a death's killer not taken
    static constexpr uint32_t kRefusalLate = 259;       // a connection not introduced in time
    static constexpr uint32_t kRefusalIdle = 260;       // a player silent too long
    static constexpr uint32_t kRefusalFull = 261;       // a connection while every slot is taken
    static constexpr uint32_t kRefusalOver = 262;       // a connection after the game's end
    struct strRefusalNote {
        bool used = false;
        net::DPNID sender = 0;
        uint32_t kind = 0;
        uint32_t printedAt = 0;
        uint32_t folded = 0;
    };
    strRefusalNote m_RefusalNotes[64];

    // ---- what the server holds against a hostile client (CMultiGuard.cpp) ----
    // A connection that has not introduced itself this long after it got its
    // slot is dropped; so is an introduced player not heard from this long
    // (a client's state goes out at least every kKeepAliveSeconds, so only a
    // silent connection is). Members, so tests may shorten them.
    static constexpr uint32_t kIntroduceDeadlineMs = 20000;
    static constexpr uint32_t kIdleTimeoutMs = 60000;
    uint32_t m_IntroduceDeadlineMs = kIntroduceDeadlineMs;
    uint32_t m_IdleTimeoutMs = kIdleTimeoutMs;
    static constexpr float kKeepAliveSeconds = 5.0f;
    // Each client's messages: kMessagesPerSecond on average, bursts of
    // kMessageBurst; what comes faster is dropped, not handled or relayed.
    static constexpr float kMessagesPerSecond = 100.0f;
    static constexpr float kMessageBurst = 200.0f;
    // A claimed killer is taken only when the server accepted a hit of it on
    // the victim, or an explosive of it, this recently.
    static constexpr uint32_t kKillCreditMs = 10000;
    // A shot's origin lies this near the shooter's known place, and its hits
    // within the weapon's reach of it.
    static constexpr float kMuzzleReach = 256.0f;
    static constexpr float kBulletReach = 10000.0f * 1.05f;
    // A hit point lies this near the known place of the player it hit.
    static constexpr float kTargetReach = 256.0f;
    // Shots of a weapon come no faster than its delay allows, a few at once
    // for what the network bunched together.
    static constexpr float kShotBurst = 4.0f;
    static constexpr float kFastestShotDelay = 0.05f;

    // A slot was given to a new connection: its clocks start.
    void NoteSlotTaken(uint32_t slot);
    // The sender's budget allows one more message (taken from it).
    bool TakeMessageBudget(uint32_t slot);
    // Server, every frame: connections silent too long are dropped.
    void DropSilentPlayers();
    // Why the server does not take a client's message in this session's
    // state (a second introduction, a match started by a client), or null.
    const char* SessionRefusal(const uint8_t* message, size_t size, uint32_t senderSlot) const;
    // The server's checks of a client's shot: hits beyond the weapon's
    // damage, reach, rate or line of fire are taken out (the count lowered);
    // false when the whole shot is refused.
    bool JudgeShot(uint8_t* shot, size_t& size, uint32_t senderSlot);
    // The server accepted a hit of the attacker on the victim, or an
    // explosive of the attacker.
    void NoteAcceptedHit(uint32_t attacker, uint32_t victim);
    void NoteExplosive(uint32_t attacker);
    // The killer the server takes for a victim's reported death: the claimed
    // one when the server knows of its hit, else nobody (16).
    uint32_t JudgeKiller(uint32_t claimed, uint32_t victim);
    // Where an item dropped by a player whose feet were last known here comes
    // to rest: the ground below the player's eye, found as a falling item
    // finds it (the feet themselves may lie a little inside the ground on a
    // slope or a step, where a fall would never meet it); the place given
    // when the still world has no ground within reach.
    static Vec3 RestingPlace(const Vec3& feet, const Vec3& otherwise);

    uint32_t m_LastHeardMs[kMaxPlayers] = {};
    struct strBudget {
        bool primed = false;   // a fresh budget starts full
        float left = 0.0f;
        uint32_t at = 0;
    };
    uint32_t m_JoinedAtMs[kMaxPlayers] = {};
    strBudget m_MessageBudget[kMaxPlayers];
    strBudget m_ShotBudget[kMaxPlayers];
    struct strAcceptedHit {
        uint32_t attacker = kNoSlot;
        uint32_t at = 0;
    };
    strAcceptedHit m_LastAcceptedHit[kMaxPlayers];
    bool m_bExplosiveSeen[kMaxPlayers] = {};
    uint32_t m_LastExplosiveAt[kMaxPlayers] = {};
    float m_fKeepAliveTimer = 0.0f;
    // Resets the guard's tables (the session's Reset calls it).
    void ResetGuard();
};

extern CMulti Multi;
