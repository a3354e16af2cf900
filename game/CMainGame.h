// CMainGame: the top-level game controller the engine driver calls at fixed
// points of the program's life. It starts the game, takes part in every world
// switch, runs the game's share of each frame in a fixed order and draws its
// share, and owns the world-entry frame counter that stages a new world's
// set-up, the music and ambient switches and the screens that replace play.
#pragma once
#include "base/CallNotes.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"
#include "render/ERect.h"
#include "render/ESurface.h"
#include "engine/GameView.h"
#include "engine/ObjectSlot.h"

#include <cstdint>
#include <cstdio>

struct strSound;
struct ItemDescription;
struct IntersectResult;
struct ObjectSlot;

class CMainGame {
public:
    static constexpr int kNameBytes = 256;        // music, ambient and next-world names
    static constexpr int kEndTextLines = 64;
    static constexpr int kEndTextLineBytes = 256;   // 255 characters and the terminator

    // World-entry frames that stage a world's set-up (the counter's value
    // after it has advanced, unless said otherwise).
    static constexpr uint32_t kFramePaths = 60;          // navigation graphs
    static constexpr uint32_t kFrameCleanUp = 100;       // "self_delete" objects go
    static constexpr uint32_t kFrameIntroduceMode0 = 99;     // a client introduces itself (on entry)
    static constexpr uint32_t kFrameIntroduceOther = 199;
    static constexpr uint32_t kFrameHostHold = 150;      // a mode-0 host waits here for the start
    static constexpr uint32_t kFrameScripts = 151;       // scripts on, music; play updates from here
    static constexpr uint32_t kFirstDrawnFrame = 200;    // the world is drawn from this frame on
    static constexpr uint32_t kFrameAutoSave = 220;      // the automatic save from here
    static constexpr uint32_t kAutoSaveRetryFrames = 300;  // after a refused or failed one, the next try
    static constexpr uint32_t kFrameStartHold = 300;     // every player of modes 1-3 waits here
    static constexpr float kEndDemoSeconds = 15.0f;      // the end-of-demo screen, then quit
    static constexpr float kCoCSize = 6.0f;              // depth of field during play
    // Key-binding actions read here.
    static constexpr int kActionMenu = 11;
    static constexpr int kActionFire = 19;

    CMainGame() = default;
    virtual ~CMainGame() = default;
    CMainGame(const CMainGame&) = delete;
    CMainGame& operator=(const CMainGame&) = delete;
    // Lets go of the pictures and the cursor and puts every value back to its
    // start, as before Init.
    void Reset();

    // --- called by the engine driver and the program entry ---
    void Init();                 // once, after the engine is up and one frame was drawn
    void OnEngineInit() { NoteCall("CMainGame::OnEngineInit"); }
    void OnStartWorld();         // before a new world file is read
    void OnEnterWorld();         // the new world's objects exist
    void OnExitWorld();          // before the old world's objects go
    void PreUpdate();            // early in the engine update: the player's mouse look
    void Update();               // each frame after the engine update
    void Render();               // each drawn frame, after the engine's scene, menu off
    void OnKeyDown(int key);
    void OnKeyUp(int key);
    void Shutdown();

    // --- offered to the rest of the game ---
    void PlayMusic(const char* file);     // null or empty: only stops
    void PlayAmbient(const char* file);   // null or empty: only stops
    void PrecacheSoundDir(const char* pattern, const char* folder);
    void CzytajSciezkiPostaci();          // the characters' navigation graphs
    void DeleteSelfDeleteObjects();
    // --- hit and explosion routing (CMainGameHits.cpp) ---
    // Who takes a bullet's hit: a cutscene actor (while a scene plays), a
    // character, the player, another player, else the world, which gets the
    // push of a loose body, the engine's damage, an impact effect by the
    // surface's material, a bullet hole and a ricochet. True when a handler
    // other than the world took it.
    bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int hitCode);
    // A melee blow: the characters, else only the surface's effect.
    void MeleeHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT attacker);
    // The game's share of an explosion, after the engine objects took theirs:
    // the player's damage, the characters', and the player's view shakes.
    void OnExplosion(const Vec3* centre, float power);
    // Signed angle between two directions seen from above, -pi/2..pi/2.
    static float SignedAngleXZ(const Vec3& a, const Vec3& b);

    // --- the world-entry counter, once per frame while the menu is off ---
    void SprawdzLicznik();

    // --- screens that replace play (level end, chapter choice, end game) ---
    static constexpr int kCreditsLines = 128;       // rows of the credits table
    static constexpr int kCreditsLineBytes = 128;   // 127 characters and the terminator
    static constexpr int kMaxCreditsLines = kCreditsLines - 1;
    // The statistics screen of a multiplayer game that ends by script: no OK,
    // only the menu leads away.
    void MultiLevelEnd();
    // Ends the level and leads to the named world: at once on a level without
    // statistics, else through the statistics screen. A null or empty name
    // does nothing; a name longer than the buffer is refused with a console line.
    void LevelEnd(const char* world);
    void EndGame();
    void UpdateLevelEnd();
    void UpdateChapterChoice();
    void UpdateEndGame();
    void RenderLevelEnd();
    void RenderChapterChoice();
    void RenderEndGame();
    void StartChapterChoice();
    // 1..4 when the current world leads to a chapter choice, else 0.
    int GetChapterIndex() const;
    void FillCredits();
    void AddCreditsLine(const char* line);
    // Moves the screens' cursor by this frame's mouse movement, kept on the screen.
    void UpdateCursor();
    int GetCreditsCount() const { return m_iCreditsCount; }
    const char* GetCreditsLine(int i) const { return i >= 0 && i < kCreditsLines ? m_szCredits[i] : ""; }
    // The game's block of a saved game: the music, the screen up and its next
    // world, the far clip and the special meter (game/CMainGameSave.cpp).
    // Loading reopens the screen the save was made on; false, with a console
    // line, for a block cut short or holding an impossible value.
    bool SaveGame(plat::ByteWriter& out);
    bool LoadGame(plat::ByteReader& in);

    bool IsLevelEndActive() const { return m_bLevelEndActive; }
    bool IsChapterChoiceActive() const { return m_bChapterChoiceActive; }
    const char* GetMusicName() const { return m_szMusicName; }
    const char* GetAmbientName() const { return m_szAmbientName; }
    const char* GetEndTextLine(int i) const { return i >= 0 && i < kEndTextLines ? m_szEndText[i] : ""; }
    // Frames since the current world was entered, read by the game floor; the
    // engine floor reads the same count in GameView.
    uint32_t WorldFrame() const { return m_worldFrame; }
    // The one writer of the world frame: sets it here and in GameView, so the
    // two never differ.
    void SetWorldFrame(uint32_t frame) {
        m_worldFrame = frame;
        GameView.worldFrame = frame;
    }

    bool m_bInitialized = false;
    bool m_bAutosaveDone = false;
    uint32_t m_iAutoSaveRetryFrame = 0;   // no automatic save is tried before this world frame
    char m_szMusicName[kNameBytes] = "";
    char m_szAmbientName[kNameBytes] = "";
    strSound* m_pAmbientSound = nullptr;
    ESurface m_EndDemoPicture;                        // "misc\bmp\end_screen.bmp"
    char m_szEndText[kEndTextLines][kEndTextLineBytes] = {};   // "end_text.txt"
    float m_fCreditsOffset = 0.0f;
    float m_fConnectTimer = 0.0f;
    int m_iConnectFrame = 0;                          // 1..6; 0 before the first step
    bool m_bLevelEndActive = false;
    char m_szNextWorld[kNameBytes] = "";
    ERect m_Cursor;                                   // "hud_kursor.tga"
    ESurface m_ScreenPicture;
    float m_fCursorX = 0.0f;
    float m_fCursorY = 0.0f;
    bool m_bChapterChoiceActive = false;
    bool m_bEndGameActive = false;
    char m_szCredits[kCreditsLines][kCreditsLineBytes] = {};
    int m_iCreditsCount = 0;

private:
    uint32_t m_worldFrame = 0;

    void GameplayStep();
    void AutoSaveStep();
    void MenuStep();
    void UpdateCharactersAndItems();
    void ReadEndText();
    void RenderConnecting();
    void RenderWaiting();
    void RenderPlay();
    void RenderEndDemo();
    // The screens' way to the menu: the menu action with the menu off and no
    // world switch pending. True when it opened the menu.
    bool OpenMenuOnAction();
    // The statistics screen with this picture, its cursor at the origin and its music.
    void OpenStatistics(const char* picture);
    void DrawCursor();
};

extern CMainGame MainGame;
