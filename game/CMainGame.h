// CMainGame: the top-level game controller the engine driver calls at fixed
// points of the program's life, and the owner of the world-entry frame counter.
// Stand-in doing the least: the game's start loads the key bindings and then
// opens the menu or asks for the start world; its frame, drawing, world hooks
// and screens come with the game's own work.
#pragma once
#include <cstdint>

class CMainGame {
public:
    static constexpr uint32_t kFirstDrawnFrame = 200;   // the world is drawn from this frame on
    static constexpr float kStandInEyeHeight = 64.0f;   // the view above the start point

    virtual ~CMainGame() = default;

    // Once, after the engine is up and the first frame was drawn.
    void Init();
    void Update();
    void Render();   // the game's drawing over the world (nothing yet)
    void Shutdown();

    void OnEngineInit() {}
    void PreUpdate() {}
    void OnStartWorld() {}
    void OnEnterWorld();
    void OnExitWorld() {}
    void OnKeyDown(int /*key*/) {}
    void OnKeyUp(int /*key*/) {}
    void PlayMusic(const char* /*file*/) {}

    bool IsLevelEndActive() const { return m_bLevelEndActive; }
    bool IsChapterChoiceActive() const { return m_bChapterChoiceActive; }

    bool m_bInitialized = false;
    bool m_bLevelEndActive = false;
    bool m_bChapterChoiceActive = false;
    uint32_t worldFrame = 0;   // frames since the current world was entered
};

extern CMainGame MainGame;
