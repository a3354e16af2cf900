// CMainGame: the main game state. A stand-in doing the least until the game core
// is built: it keeps the few values the engine reads.
#pragma once
#include <cstdint>

class CMainGame {
public:
    virtual ~CMainGame() = default;

    void OnEngineInit() {}
    void PreUpdate() {}
    void OnStartWorld() {}
    void OnEnterWorld() {}
    void OnExitWorld() {}
    void OnKeyDown(int /*key*/) {}
    void OnKeyUp(int /*key*/) {}
    void PlayMusic(const char* /*file*/) {}
    bool IsLevelEndActive() const { return m_bLevelEnd; }
    bool IsChapterChoiceActive() const { return m_bChapterChoice; }

    uint32_t m_nWorldFrame = 0;   // frames since the current world was entered
    bool m_bLevelEnd = false;
    bool m_bChapterChoice = false;
};

inline CMainGame MainGame;
