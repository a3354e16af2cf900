// CMulti: the multiplayer session. For now the session state the game and the
// console read, the chat send the console uses and the game's calls doing the
// least; there is no network session yet.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/TextUtils.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "platform/net/Net.h"
#include "multi/CMultiMessages.h"
#include <cstddef>
#include <cstdint>
#include <mutex>

// The session settings of this machine, as far as the game reads them: whether
// it hosts and the game mode chosen for the session.
struct ItemDescription;
struct ItemInstance;
struct IntersectResult;

struct strMultiSession {
    uint8_t m_bHost = 0;      // 1: this machine hosts the session when the world starts
    int32_t m_iGameMode = 0;  // 0, 1, 2 map control, 3 team points
};

// One player record of the session as the waiting screen reads it.
struct strMultiPlayer {
    static constexpr int kNameBytes = 32;
    bool m_bActive = false;
    bool m_bIntroduced = false;   // its introduction has arrived
    char m_szName[kNameBytes] = "";
    int32_t m_iColor = 0;         // index into the name colours
    bool m_bTeam = false;         // team 1 (else team 0) of the team modes
    net::DPNID m_Dpnid = 0;       // the player's connection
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
    static constexpr int kNameColors = 12;

    virtual ~CMulti() = default;
    // Every member back to its start value.
    void Reset();

    // Program start and exit: the network interfaces are made and let go here
    // once the session exists. For now they do nothing.
    void OnEngineStart();
    void OnEngineShutdown();

    // The engine's start and shutdown steps: nothing to do yet.
    void OnEngineInitialized() { NoteCall("CMulti::OnEngineInitialized"); }
    void OnEngineTerm() { NoteCall("CMulti::OnEngineTerm"); }

    // World entry starts the server or the client, exit ends the session's
    // world; the per-frame step and the overlay. No session yet: nothing.
    void OnEnterWorld() { NoteCall("CMulti::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CMulti::OnExitWorld"); }
    void Update() { NoteCall("CMulti::Update"); }
    void Render() { NoteCall("CMulti::Render"); }
    // The match has not started yet: object actions wait for it.
    bool IsMatchWaiting() const { return !m_bGameStarted; }
    // The colour of a player's name by its colour index (white outside the table).
    uint32_t GetNameColor(int32_t index) const {
        return index >= 0 && index < kNameColors ? m_NameColors[index] : 0xFFFFFFFFu;
    }

    int m_iNetMode = 0;    // 0 single player, 1 server, 2 client
    int m_iGameMode = 0;   // 0..3, the game mode of the running session
    bool m_bGameStarted = false;   // the host has started the match (the menu pages clear it)
    bool m_bServerReady = false;   // the server interface exists: this program hosts
    bool m_bGameOver = false;      // a limit ended the game (scoreboard only)
    bool m_bSessionLost = false;   // a client's connection failed or its session ended
    strMultiSession m_Session;
    strMultiPlayer m_Players[kMaxPlayers + 1];   // the last takes a connection that finds no slot
    // Player names are drawn in these, by a player's colour number.
    uint32_t m_NameColors[kNameColors] = {
        0xFFFF0000, 0xFFFF7B00, 0xFFFFFA00, 0xFFB3FF00, 0xFF00FF00, 0xFF00FF80,
        0xFF00FFFF, 0xFF007FFF, 0xFF0000FF, 0xFF8000FF, 0xFFFF00FF, 0xFFFF0080,
    };

    // --- what the player calls; each does the least until the session exists ---
    bool IsSessionLost() const { return m_bSessionLost; }   // the connection to the session is gone
    bool IsOwnPlayerAlive() const { return true; }
    bool IsGameOver() const { return m_bGameOver; }
    void CheckPlayerStuck() { NoteCall("CMulti::CheckPlayerStuck"); }
    // --- what the weapons and items call; each keeps the least until the
    // session exists (the last values, for whoever watches) ---
    // Another player takes a bullet: no other players yet.
    bool BulletHit(const ItemDescription* /*weapon*/, const IntersectResult* /*hit*/, HOBJECT /*shooter*/,
                   int /*hitCode*/) {
        NoteCall("CMulti::BulletHit");
        return false;
    }
    // Pickups: one taken here, and a world item the server offers as a respawning pickup.
    void TakePickup(ItemInstance* /*item*/) { NoteCall("CMulti::TakePickup"); }
    void AddItemSpawn(const ItemDescription* /*desc*/, const Vec3& /*position*/, const ERotation& /*orientation*/) {
        ++m_nItemSpawns;
    }
    // The own player is in play (joined and spawned); always so until the session exists.
    bool IsOwnPlayerInPlay() const { return true; }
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
    // --- what the characters' deaths call; each counts and keeps its last
    // values until the session exists ---
    // A pickup the server offers for this long; its slot, or 256 when none was made.
    int AddPickup(const char* name, const Vec3& /*position*/, const ERotation* /*orientation*/, float /*lifetime*/) {
        ++m_nPickups;
        CopyText(m_szLastPickup, sizeof m_szLastPickup, name ? name : "");
        return 256;
    }
    int32_t m_nPickups = 0;
    char m_szLastPickup[64] = "";
    int32_t m_nItemSpawns = 0;
    int32_t m_iWeaponState = 0;   // -1: the next state message carries the weapon in hand
    int m_iMySlot = 0;                               // the own player's slot in the session
    int m_iLastAttacker = -1;                         // who last hurt the own player
    Vec3 m_vLastHitPosition{};

    // ---- the session's sends and slots (CMultiPendingSend.cpp until the
    // session's own arrive) ----
    static constexpr uint32_t kNoSlot = 16;
    void SendToAll(const uint8_t* message, uint32_t payloadLength, bool guaranteed, bool highPriority);
    void SendToPlayer(uint32_t slot, const uint8_t* message, uint32_t payloadLength, bool guaranteed);
    void SendToServer(const uint8_t* message, uint32_t payloadLength, bool guaranteed);
    void SendToOthers(const uint8_t* message, uint32_t payloadLength, uint32_t exceptA, uint32_t exceptB,
                      bool guaranteed);
    uint32_t FirstFreeSlot() const;
    uint32_t FindSlotByDpnid(net::DPNID id) const;
    std::recursive_mutex m_Lock;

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
    void SendImpulse(HOBJECT object, const Vec3& point, const Vec3& impulse);
    void SendPlayerTeleport(const Vec3& position);
    void SendCharacterKilled(uint8_t netId, const Vec3& killer, const Vec3& hit);
    void SendCharacterId(const char* name, uint8_t netId);
    void SendCharacterPhase(uint8_t netId, int32_t phaseId, const Vec3& position);
    void SendBotMoveAnim(uint8_t netId, int pose, int direction, const Vec3& position, const Vec3& move,
                         int targetSlot);
    void SendBotMove(uint8_t netId, const Vec3& position, const Vec3& move, int targetSlot);
    void SendGameStarted();
    void SendIntroducing();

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

private:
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
};

extern CMulti Multi;
