// CMulti: the multiplayer session. For now only the session state and the chat
// send the console uses; there is no network session yet.
#pragma once
#include "platform/math/Math.h"

class CMulti {
public:
    static constexpr int kMaxChat = 256;

    virtual ~CMulti() = default;

    // Program start and exit: the network interfaces are made and let go here
    // once the session exists. For now they do nothing.
    void OnEngineStart();
    void OnEngineShutdown();

    // Sends a chat line to the other players. For now it only notes the line.
    bool SendChat(const char* text);
    void OnEngineInitialized() {}   // engine start and shutdown steps: nothing to do yet
    void OnEngineTerm() {}

    int m_iNetMode = 0;    // 0 single player, 1 server, 2 client
    int m_iGameMode = 0;   // 0..3, copied from the session settings
    bool m_bGameStarted = false;   // the host has started the match (the menu pages clear it)
    char m_szLastChat[kMaxChat] = "";

    // --- what the player calls; each does the least until the session exists ---
    bool IsSessionLost() const { return false; }      // the connection to the session is gone
    bool IsOwnPlayerAlive() const { return true; }
    bool IsGameOver() const { return false; }
    void CheckPlayerStuck() {}
    void SendPlayerSound(int /*kind*/) {}             // 0 jump, 1 landing, 3..8 footsteps
    void SendPlayerKilled(bool /*headShot*/) {}
    int m_iOwnSlot = 0;                               // the own player's slot in the session
    int m_iLastAttacker = -1;                         // who last hurt the own player
    Vec3 m_vLastHitPosition{};
};

extern CMulti Multi;
