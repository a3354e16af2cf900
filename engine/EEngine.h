// EEngine: the engine object table and its lifecycle. For now only the world
// request the console makes and the quit request exist; the engine's own work
// fills this class.
#pragma once

class EEngine {
public:
    static constexpr int kMaxWorldName = 128;

    virtual ~EEngine() = default;

    // Records a world switch; the main loop performs it.
    void StartWorld(const char* fileName);
    // A fatal condition: the main loop ends after the current pass.
    void RequestQuit() { m_bQuit = true; }

    char m_WorldToStart[kMaxWorldName + 1] = "";   // empty: no request
    bool m_bWorldReady = false;
    bool m_bSwitchingWorld = false;
    bool m_bQuit = false;
};

extern EEngine Engine;
