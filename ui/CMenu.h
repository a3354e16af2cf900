// CMenu: the full-screen menu. While it is on it replaces the game view,
// takes the keyboard and mouse and shows one page at a time. A page is a short
// list of entries (labels, buttons, text fields) built afresh each time it is
// entered; pressing and releasing the mouse button over a button runs the
// page's handler with the entry's id. Around that core the pages draw their
// own pictures, and MenuBackground animates behind them.
//
// Layout: every position is written on the 1024 x 768 grid and multiplied by
// GameSettings.m_fScaleX (sx) for horizontal and m_fScaleY (sy) for vertical
// values, unless a comment says otherwise.
//
// Code by concern:
//   CMenu.cpp              life, entries, page changes, pointer, buttons,
//                          sliders, text editing, keys, Update and Render
//   MenuBackground.cpp     the animated background
//   CMenuPagesGame.cpp     pages 0, 1, 3, 4, 6, 7, 18: main, new game, load,
//                          save, information, quit
//   CMenuPagesOptions.cpp  pages 5, 9, 10, 11, 16, 17: options and key setup
//   CMenuPagesMulti.cpp    pages 2, 12, 13, 14, 15, 19, 20: the lobby
//   MenuWorldLists.cpp     "scripts\worlds0.txt" .. "worlds3.txt"
#pragma once
#include "multi/CMulti.h"
#include "render/ERect.h"
#include "render/ESurface.h"
#include "ui/MenuBackground.h"

#include <cstdint>

struct SaveSlot;

// One menu entry. Entries form one doubly linked list owned by the menu,
// newest at the head; lookups go by id.
struct submenu {
    static constexpr int kTextBytes = 131;

    int32_t id = 0;          // 0 for the first entry after a clear, then 1, 2, ...
    int32_t kind = 0;        // CMenu::kLabel, kButton, kField
    int32_t slot = -1;       // -1 free; 0..5 a button in that frame (picture and slide timing)
    bool greyed = false;     // drawn grey, neither hovered nor pressed
    char text[kTextBytes] = "";   // the entry's own copy (a text field edits it)
    float x = 0.0f;          // current left edge, pixels
    float y = 0.0f;          // top edge, pixels
    float targetX = 0.0f;    // left edge it slides to, pixels
    float width = 0.0f;      // drawn width with font 2 at its size, pixels
    float size = 1.0f;       // text scale
    submenu* previous = nullptr;   // towards the head
    submenu* next = nullptr;       // towards the tail
};

// The class and its one global object share the name (`Menu.IsOn()`); say
// `class CMenu` where the type itself is meant.
class CMenu {
public:
    // Entry kinds.
    static constexpr int kLabel = 0;
    static constexpr int kButton = 1;
    static constexpr int kField = 2;

    // Page numbers (there is no page 8).
    enum Page {
        kPageMain = 0,
        kPageNewGame = 1,
        kPageMultiplayer = 2,
        kPageLoad = 3,
        kPageSave = 4,
        kPageOptions = 5,
        kPageInformation = 6,
        kPageQuit = 7,
        kPageVideo = 9,
        kPageAudio = 10,
        kPageGameOptions = 11,
        kPageHostSettings = 12,
        kPageJoin = 13,
        kPagePlayerSettings = 14,
        kPageHostHero = 15,
        kPageKeys = 16,
        kPageKeysMore = 17,
        kPageNewGameConfirm = 18,
        kPageHostTeam = 19,
        kPageJoinTeam = 20,
    };

    // The shared pictures, by index into m_Pictures.
    enum Picture {
        kPicPanel2Lines = 0,   // "menu_load_2lines.tga": confirmation, quit and new-game panels
        kPicSquare,            // "hud_menu_square.tga": check box off
        kPicSquareCheck,       // "hud_menu_square_check.tga": check box on
        kPicSliderBar,         // "menu_slider_bar.tga"
        kPicSlider,            // "menu_slider.tga": the slider's fill
        kPicWhite,             // "siberia_bialy.tga": the colour swatches
        kPicPanel,             // "menu_tlo1.tga": panels of pages 9 to 14, 16, 17
        kPicDallan,            // "menu_character_dallan.tga" (0, 0) .. (512, 512)
        kPicDallanLit,         // "menu_character_dallan_lit.tga"
        kPicRusko,             // "menu_character_rusko.tga" (512, 0) .. (1024, 512)
        kPicRuskoLit,          // "menu_character_rusko_lit.tga"
        kPicMarine,            // "menu_team_marine.tga": team 1, (0, 0) .. (512, 512)
        kPicMarineLit,         // "menu_team_marine_lit.tga"
        kPicMerc,              // "menu_team_merc.tga": team 0, (512, 0) .. (1024, 512)
        kPicMercLit,           // "menu_team_merc_lit.tga"
        kPicDiffEasy,          // "menu_diff_easy.tga" (384, 540) .. (448, 604)
        kPicDiffEasyLit,       // "menu_diff_easy_lit.tga"
        kPicDiffNormal,        // "menu_diff_normal.tga" (480, 540) .. (544, 604)
        kPicDiffNormalLit,     // "menu_diff_normal_lit.tga"
        kPicDiffHard,          // "menu_diff_hard.tga" (576, 540) .. (640, 604)
        kPicDiffHardLit,       // "menu_diff_hard_lit.tga"
        kPicLogo,              // "menu_logo.tga": made and let go, never drawn
        kPictures,
    };

    // Colours.
    static constexpr uint32_t kColorLabel = 0xFFFAF7A6;     // labels, and the check boxes' tint
    static constexpr uint32_t kColorGrey = 0xFFA0A0A0;
    static constexpr uint32_t kColorHovered = 0xFFE0D040;
    static constexpr uint32_t kColorPressed = 0xFFF0E0A0;   // pressed and selected
    static constexpr uint32_t kColorButton = 0xFFFAF7A6;
    static constexpr uint32_t kColorEdited = 0xFF20FFD0;
    static constexpr uint32_t kColorShadow = 0x60000000;    // the shadows of panels and frames
    static constexpr uint32_t kColorPageText = 0xFFE1EFF4;  // new-game and team page texts

    static constexpr int kFont = 2;             // the menu's font slot
    // A check box is this square on the grid; the indent of an option's text
    // leaves it and a small gap free.
    static constexpr float kCheckBoxSize = 26.0f;
    static constexpr float kCheckBoxRoom = kCheckBoxSize + 6.0f;
    static constexpr int kMaxFieldChars = 31;   // a text field holds at most this many
    static constexpr int kMaxSliders = 16;
    static constexpr int kButtonFrames = 6;
    static constexpr int kVisibleRows = 7;      // save slot rows
    static constexpr int kDescriptionBytes = 34;
    static constexpr float kDoubleClickSeconds = 0.4f;
    static constexpr float kArrowRepeatSeconds = 0.3f;
    // The multiplayer world lists: four (one per game mode) of at most 127
    // kept lines of at most 127 characters; shown name and world path in pairs.
    static constexpr int kWorldLists = 4;
    static constexpr int kWorldLines = 128;
    static constexpr int kWorldLineBytes = 128;
    // Limit tables of the host settings page; index 0 means no limit.
    static constexpr int kTimeLimits = 10;
    static constexpr int kScoreLimits = 11;   // frags and score alike
    static constexpr int32_t kTimeLimitValues[kTimeLimits] = {0, 5, 10, 15, 30, 45, 60, 90, 120, 180};
    static constexpr int32_t kFragLimitValues[kScoreLimits] = {0, 5, 10, 20, 50, 100, 150, 200, 300, 500, 1000};
    static constexpr int32_t kScoreLimitValues[kScoreLimits] = {0,   50,   100,  150,  200, 300,
                                                                500, 1000, 2000, 5000, 10000};
    // The world a new game starts in.
    static constexpr const char* kNewGameWorld = "worlds\\05_siberia_02_tobiah.w";
    // Key setup: the commands of the ten rows of pages 16 and 17.
    static constexpr int kKeyRows = 10;
    static constexpr int32_t kKeyCommands[2][kKeyRows] = {{3, 4, 5, 6, 1, 2, 7, 8, 19, 22},
                                                          {14, 9, 25, 16, 23, 24, 17, 18, 32, 69}};

    CMenu();
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    // Off, every picture and entry let go and every value back to its start
    // (the opening animation not seen): for the globals' reset between tests.
    void Reset();

    // ---- called from outside (CMenu.cpp) ----
    // Refused while on, under a script's forced camera, or after "end_demo".
    void On();
    void Off();
    bool IsOn() const { return m_bOn; }
    void Update();
    void Render();
    // Windows virtual-key codes (platform/Keys.h), routed by the engine while on.
    void OnKeyDown(int virtualKey);
    void OnKeyUp(int virtualKey);
    void OnEnterWorld();   // trace line only
    void OnExitWorld();    // trace line only
    void LoadResources();
    void UnloadResources();

    // ---- entries and pages (CMenu.cpp) ----
    // x and y on the grid, kept by the entry in pixels (times sx and sy);
    // the text is drawn as given (pass it through TextKeys.GetText).
    // Returns the new entry's id.
    int AddEntry(int kind, const char* text, float x, float y, float size, bool centred, int slot, bool greyed,
                 bool rightAligned, bool indented);
    // Null when no entry has that id.
    submenu* SetEntryText(int id, const char* text, bool recentre, bool greyed);
    // "" when no entry has that id.
    const char* GetEntryText(int id) const;
    submenu* FindEntry(int id) const;
    void ClearEntries();
    void GoToPage(int page, bool animated);
    // Makes the pending page current and builds its entries.
    void BuildPage();
    // Runs the current page's handler for a released entry.
    void OnRelease(submenu* entry);
    // One key for the edited text field.
    void EditKey(int virtualKey);
    // Registers a slider over a float 0..1 (ignored past 16); positions on the grid.
    void AddSlider(float x, float y, float width, float height, float* value);
    // The steps of Update, in their order (added with the framework).
    void SlideIn();         // framed buttons towards their places
    void SlideOut();        // framed buttons away; builds the pending page once all are gone
    void UpdatePointer();   // from the mouse's yaw and pitch, which are kept clamped
    void UpdateButtons();   // button, hovered, pressed and edited entries, dragging, page presses
    void DragSliders();

    // ---- drawing helpers shared by the pages (CMenu.cpp); grid positions ----
    // A picture placed over (x1, y1) .. (x2, y2) in one colour.
    void DrawPicture(ERect& picture, float x1, float y1, float x2, float y2, uint32_t color);
    // A panel: first its shadow moved (4, 8) in kColorShadow, then in white.
    void DrawPanel(ERect& picture, float x1, float y1, float x2, float y2);
    // Font 2: a black shadow moved (2 sx, 2 sx), then the text in its colour.
    void DrawShadowedText(const char* text, float x, float y, uint32_t color, float size, bool centred,
                          bool rightAligned);
    // The pointer inside (x1, y1) .. (x2, y2), bounds excluded.
    bool PointerInside(float x1, float y1, float x2, float y2) const;
    // The button went down in this frame.
    bool ButtonWentDown() const { return m_bButtonDown && !m_bButtonWasDown; }
    // The steps of Render (added with the framework).
    void DrawPage();         // everything of the page between the key table and the swatches
    void DrawEntryTexts();   // the entries' texts with shadows, states and the caret
    void DrawSliders();

    // ---- pages 0, 1, 3, 4, 6, 7, 18 (CMenuPagesGame.cpp) ----
    void BuildMainPage();
    void BuildNewGameConfirmPage();
    void BuildNewGamePage();
    void BuildSlotPage(bool save);   // pages 3 and 4
    void BuildInformationPage();
    void BuildQuitPage();
    void OnMainPageRelease(int id);
    void OnNewGameConfirmRelease(int id);
    void OnNewGameRelease(int id);
    void OnLoadPageRelease(int id);
    void OnSavePageRelease(int id);
    void OnInformationRelease(int id);
    void OnQuitRelease(int id);
    // A new game in the Part's order: menu off, new-game world, weapons and
    // items cleared, AI reset, status and statistics, session host byte 0.
    void StartNewGame();
    // Selects the slot drawn at first visible + row (the new-save entry on the
    // save page's first row). Rows and the first visible slot count only the
    // slots the list draws: those with a description.
    void SelectSlot();
    // Back to the main page with a line saying why (a saved game that could
    // not be loaded with no game running to go back to).
    void ReturnToTitle(const char* notice);
    void PressSlotList();             // the button went down on page 3 or 4
    void PressHeroAndDifficulty();    // pages 1 and 15, while the button is down
    void DrawSlotPage();              // pages 3 and 4: thumbnail, scroll bar, arrows, slot rows
    void DrawCreditsPicture();        // page 6, behind the entries
    void DrawCredits();               // page 6, after the entries
    void DrawNewGamePictures();       // pages 1 and 15
    void DrawNewGameTexts();          // pages 1 and 15

    // ---- pages 5, 9, 10, 11, 16, 17 (CMenuPagesOptions.cpp) ----
    void BuildOptionsPage();
    void BuildVideoPage();
    void BuildAudioPage();
    void BuildGameOptionsPage();
    void BuildKeyPage(int page);      // 16 or 17
    void OnOptionsRelease(int id);
    void OnVideoRelease(int id);
    void OnAudioRelease(int id);
    void OnGameOptionsRelease(int id);
    void OnKeyPageRelease(int page, int id);
    void DrawOptionPictures();        // pages 9, 10, 11: panel and check boxes
    void DrawCheckBox(float x, float y, bool on);
    void DrawKeyTable();              // pages 16, 17: the table and the key capture step

    // ---- pages 2, 12, 13, 14, 15, 19, 20 (CMenuPagesMulti.cpp) ----
    void BuildMultiplayerPage();
    void BuildHostSettingsPage();
    void BuildJoinPage();
    void BuildPlayerSettingsPage();
    void BuildHostHeroPage();
    void BuildHostTeamPage();
    void BuildJoinTeamPage();
    void OnMultiplayerRelease(int id);
    void OnHostSettingsRelease(int id);
    void OnJoinRelease(int id);
    void OnPlayerSettingsRelease(int id);
    void OnHostHeroRelease(int id);
    void OnHostTeamRelease(int id);
    void OnJoinTeamRelease(int id);
    // Starts hosting the selected world of the current mode: with heroes
    // (pages 15) or teams (page 19).
    void HostGame(bool teams);
    void PressTeams();                // pages 19 and 20, while the button is down
    void PressColorSwatches();        // page 14, while the button is down
    void PressServerList();           // page 13, while the button is down
    void DrawTeamPictures();          // pages 19 and 20
    void DrawTeamTexts();             // pages 19 and 20
    void DrawColorSwatches();         // page 14
    void DrawServerList();            // page 13

    // ---- the world lists (MenuWorldLists.cpp) ----
    // Reads one list into lines; the number of complete pairs (0 for a
    // missing file).
    static int ReadWorldList(const char* file, char (*lines)[kWorldLineBytes]);
    // All four, "scripts\worlds0.txt" .. "worlds3.txt", with their counts.
    void ReadWorldLists();

    // ---- the record ----
    ERect m_SlotKnob;                 // "menu_load_slider.tga"
    ERect m_TrashCan;                 // "menu_ico_trashcan.tga"
    float m_TrashBox[4] = {740.0f, 550.0f, 778.0f, 588.0f};   // grid
    ESurface m_Credits;               // "misc\bmp\credits.bmp" at screen size
    float m_fCreditsScroll = 768.0f;
    bool m_bIgnoreButton = false;     // the button counts as up until really released

    char m_WorldLists[kWorldLists][kWorldLines][kWorldLineBytes] = {};
    int32_t m_WorldCounts[kWorldLists] = {};
    int32_t m_iSelectedWorld = 0;
    int32_t m_iGameMode = 0;          // 0..3
    int32_t m_iTeamChoice = 1;        // 1 the left team ("marine"), 0 the right ("merc")
    int32_t m_iTimeLimit = 0;         // indices into the limit tables
    int32_t m_iFragLimit = 0;
    int32_t m_iScoreLimit = 0;
    int32_t m_nRowsDrawn = 0;         // slot rows drawn on page 3 or 4
    int32_t m_iLastClickedRow = -1;
    float m_fClickTimer = 0.0f;       // since the last row click
    bool m_bDoubleClick = false;

    char m_szNotice[submenu::kTextBytes] = "";   // the next main page's message line; shown once
    uint32_t m_iFirstSlot = 0;        // first visible save slot (counting the listed ones)
    uint32_t m_iSelectedRow = 0;      // within the visible rows
    ESurface m_SlotThumbnail;
    SaveSlot* m_pSelectedSlot = nullptr;
    int32_t m_nSlots = 0;             // listed slots: those the list draws
    int32_t m_nVisibleRows = kVisibleRows;
    bool m_bOverwriteConfirm = false;
    bool m_bDeleteConfirm = false;
    ERect m_ArrowUp, m_ArrowDown;     // "menu_load_arrow_up.tga", "menu_load_arrow_down.tga"
    char m_Description[kDescriptionBytes] = "";
    float m_fArrowTimer = 0.0f;

    ERect m_Pictures[kPictures];

    float m_SliderX[kMaxSliders] = {}, m_SliderY[kMaxSliders] = {};   // pixels
    float m_SliderWidth[kMaxSliders] = {}, m_SliderHeight[kMaxSliders] = {};
    float* m_pSliderValues[kMaxSliders] = {};
    uint32_t m_nSliders = 0;
    float m_fGammaFraction = 1.0f / 3.0f;   // the video page's slider: gamma / 3
    float m_fGammaApplied = 1.0f / 3.0f;

    ERect m_ButtonFrames[kButtonFrames];   // "menu_button1_0.tga" .. "menu_button6_0.tga"

    submenu* m_pHead = nullptr;
    submenu* m_pHovered = nullptr;
    submenu* m_pPressed = nullptr;
    int32_t m_iNextId = 0;

    // The working copies the lobby pages edit.
    strMultiPlayer m_Profile;
    strMultiSession m_Session;

    submenu* m_pEdited = nullptr;
    uint32_t m_iCaret = 0;
    bool m_bShift = false;
    bool m_bCaps = false;

    bool m_bOn = false;

    float m_fFrameTime = 0.0f;
    float m_fTotalTime = 0.0f;        // since On
    float m_fPointerX = 0.0f, m_fPointerY = 0.0f;   // pixels

    bool m_bButtonDown = false;       // this frame
    bool m_bButtonWasDown = false;    // the previous frame

    int32_t m_iPage = kPageMain;
    ERect m_Pointer;                  // "hud_kursor.tga"

    bool m_bResourcesLoaded = false;
    int32_t m_iPendingPage = -1;      // -1: no page change pending
    bool m_bPendingAnimated = false;

    // Key setup.
    bool m_bCapturing = false;
    bool m_bWaitRelease = false;
    int32_t m_iCaptureRow = -1;
    int32_t m_iCaptureColumn = 0;     // 0 first key, 1 second key
    bool m_bCaptureStarted = false;   // the capture began in this frame

    MenuBackground m_Background;

    uint32_t m_iFirstHost = 0;
    uint32_t m_iSelectedHost = 0;
};

extern class CMenu Menu;
