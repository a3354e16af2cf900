// CMulti: the multiplayer session. For now the session state the game and the
// console read, the chat send the console uses and the game's calls doing the
// least; there is no network session yet.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/TextUtils.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include <cstddef>
#include <cstdint>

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
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // Program start and exit: the network interfaces are made and let go here
    // once the session exists. For now they do nothing.
    void OnEngineStart();
    void OnEngineShutdown();

    // Sends a chat line to the other players. For now it only notes the line.
    bool SendChat(const char* text);
    // The engine's start and shutdown steps: nothing to do yet.
    void OnEngineInitialized() { NoteCall("CMulti::OnEngineInitialized"); }
    void OnEngineTerm() { NoteCall("CMulti::OnEngineTerm"); }

    // World entry starts the server or the client, exit ends the session's
    // world; the per-frame step and the overlay. No session yet: nothing.
    void OnEnterWorld() { NoteCall("CMulti::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CMulti::OnExitWorld"); }
    void Update() { NoteCall("CMulti::Update"); }
    void Render() { NoteCall("CMulti::Render"); }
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
    strMultiPlayer m_Players[kMaxPlayers];
    // Player names are drawn in these, by a player's colour number.
    uint32_t m_NameColors[kNameColors] = {
        0xFFFF0000, 0xFFFF7B00, 0xFFFFFA00, 0xFFB3FF00, 0xFF00FF00, 0xFF00FF80,
        0xFF00FFFF, 0xFF007FFF, 0xFF0000FF, 0xFF8000FF, 0xFFFF00FF, 0xFFFF0080,
    };
    char m_szLastChat[kMaxChat] = "";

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
    int m_iOwnSlot = 0;                               // the own player's slot in the session
    int m_iLastAttacker = -1;                         // who last hurt the own player
    Vec3 m_vLastHitPosition{};
};

extern CMulti Multi;
