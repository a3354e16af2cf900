// The level-end statistics screen and the chapter choice that may follow it.
// Both replace play with a full-screen picture and a mouse cursor; positions
// are laid out on the 1024 x 768 grid and scaled by the settings' factors.
#include "game/CMainGame.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "game/PlayerStatus.h"
#include "input/EInput.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "render/EFont.h"
#include "ui/CMenu.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kTextColor = 0xFFC86304;
constexpr unsigned kNeatFont = 2;
constexpr float kCursorSize = 48.0f;          // drawn size on the 1024 x 768 grid
constexpr float kCursorMargin = 32.0f;        // how near the right and bottom edges it may go
constexpr float kChapterCursorTexels = 64.0f; // the chapter screen creates it at this size
constexpr const char* kCursorTexture = "hud_kursor.tga";
constexpr const char* kEndMusic = "music\\MineExit.ogg";
constexpr int kLeftMouseButton = 0;

// The OK button of the statistics screen; a click must land strictly inside.
constexpr float kOkLeft = 420.0f, kOkRight = 580.0f, kOkTop = 706.0f, kOkBottom = 740.0f;
// The band of the chapter screen that takes a click, strictly between these.
constexpr float kChoiceTop = 168.0f, kChoiceBottom = 532.0f;
constexpr float kScreenMiddle = 512.0f;

// The worlds that lead to a chapter choice, in pairs, and where each half of
// the choice goes. The left half is always the second hero's world, the right
// half the main hero's (which is why the third chapter lists 23 before 22).
struct Chapter {
    const char* from[2];
    const char* left;
    const char* right;
};
constexpr Chapter kChapters[] = {
    {{"worlds\\07_siberia_03_Tobiah.w", "worlds\\08_siberia_03_Rusko.w"},
     "worlds\\09_Tavesh_intro_Tobiah.w", "worlds\\10_Tavesh_intro_Rusko.w"},
    {{"worlds\\15_iraq_village_Tobiah.w", "worlds\\16_iraq_village_Rusko.w"},
     "worlds\\17_zamek_niski_Tobiah.w", "worlds\\18_zamek_niski_Rusko.w"},
    {{"worlds\\20_zamek_powrot.w", "worlds\\21_do_morza_Tobiah.w"},
     "worlds\\23_lotniskowiec_02_Tobiah.w", "worlds\\22_lotniskowiec_01_Rusko.w"},
    {{"worlds\\25_lotniskowiec_03_Tobiah.w", "worlds\\26_lotniskowiec_03_Rusko.w"},
     "worlds\\27_tankowiec_01_Tobiah.w", "worlds\\28_tankowiec_01_Rusko.w"},
};
constexpr int kChapterCount = int(sizeof kChapters / sizeof kChapters[0]);

bool SinglePlayer() { return Multi.IsSinglePlayer(); }

void DrawLine(const char* text, float x, float y, bool centre, bool alignRight) {
    EFont.DrawText(text, x, y, kTextColor, kNeatFont, 1.0f, centre, alignRight);
}

// Two digits with a leading zero, in the caller's own buffer: the minutes and
// the seconds of one line must not share one.
void TwoDigits(char (&out)[16], int value) { std::snprintf(out, sizeof out, "%02i", value); }

// The screens share the picture and the cursor: the picture at screen size,
// the cursor from its texture at the given size.
void OpenScreen(ESurface& picture, ERect& cursor, const char* file, float cursorWidth, float cursorHeight) {
    cursor.Create(kCursorTexture, 0.0f, 0.0f, cursorWidth, cursorHeight, kWhite);
    picture.Load(file, GameSettings.screenwidth, GameSettings.screenheight);
}

}  // namespace

// --- the statistics screen ---

void CMainGame::LevelEnd(const char* world) {
    NoteCall("CMainGame::LevelEnd");
    if (!world || !world[0]) return;
    // The name comes from a world file's action: one that does not fit would be
    // cut into the name of another world.
    if (std::strlen(world) >= sizeof m_szNextWorld) {
        Console.PrintConcat2("LevelEnd: world name too long: ", world);
        return;
    }
    const strai* level = GameAI.GetCurrentLevel();
    if (level && level->noStats) {
        Engine.StartWorld(world);
        // The weapons in hand go on to the next world.
        Bronie.RememberWeapons();
        m_bLevelEndActive = false;
        return;
    }
    CopyText(m_szNextWorld, sizeof m_szNextWorld, world);
    OpenStatistics("misc\\bmp\\stats.bmp");
}

void CMainGame::MultiLevelEnd() {
    OpenStatistics("misc\\bmp\\stats1.bmp");
}

void CMainGame::OpenStatistics(const char* picture) {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    OpenScreen(m_ScreenPicture, m_Cursor, picture, kCursorSize * sx, kCursorSize * sy);
    m_bLevelEndActive = true;
    m_fCursorX = m_fCursorY = 0.0f;
    SoundMgr.StopAllSounds();
    PlayMusic(kEndMusic);
}

void CMainGame::UpdateLevelEnd() {
    NoteCall("CMainGame::UpdateLevelEnd");
    if (OpenMenuOnAction()) return;
    UpdateCursor();
    // The multiplayer screen has no button: only the menu leads away.
    if (!SinglePlayer() || !Mouse.m_Current.buttons[kLeftMouseButton]) return;
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    const bool onOk = m_fCursorX > kOkLeft * sx && m_fCursorX < kOkRight * sx && m_fCursorY > kOkTop * sy &&
                      m_fCursorY < kOkBottom * sy;
    if (!onOk) return;
    if (GetChapterIndex() != 0) {
        StartChapterChoice();
    } else {
        Bronie.RememberWeapons();
        Engine.StartWorld(m_szNextWorld);
    }
    m_bLevelEndActive = false;
}

void CMainGame::RenderLevelEnd() {
    NoteCall("CMainGame::RenderLevelEnd");
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    m_ScreenPicture.DrawAt(0, 0);
    EFont.SetRenderStates();

    const float middle = kScreenMiddle * sx;
    float y = 120.0f * sy;
    DrawLine(TextKeys.GetText(">LE01"), middle, y, true, false);
    y += 32.0f * sy;
    DrawLine(TextKeys.GetText(">LE02"), middle, y, true, false);
    y += 32.0f * sy;
    const int seconds = int(PlayerStatus.m_fPlayTime);
    char minutesText[16], secondsText[16], line[256];
    TwoDigits(minutesText, seconds / 60 % 60);
    TwoDigits(secondsText, seconds % 60);
    std::snprintf(line, sizeof line, "%s %i:%s:%s", TextKeys.GetText(">LE03"), seconds / 3600, minutesText,
                  secondsText);
    DrawLine(line, middle, y, true, false);

    const float labels = 580.0f * sx, levelColumn = 720.0f * sx, gameColumn = 860.0f * sx;
    y += 64.0f * sy;
    DrawLine(TextKeys.GetText(">LE14"), labels, y, false, true);
    DrawLine(TextKeys.GetText(">LE04"), levelColumn, y, false, true);
    DrawLine(TextKeys.GetText(">LE05"), gameColumn, y, false, true);

    const struct PlayerStatus& s = PlayerStatus;
    auto accuracy = [&](int half) {
        return s.m_iShots[half] > 0 ? int(int64_t(s.m_iHits[half]) * 100 / s.m_iShots[half]) : 0;
    };
    const struct {
        const char* label;
        int level, game;
        bool percent;
    } rows[] = {
        {">LE06", s.m_iShots[0], s.m_iShots[1], false},
        {">LE07", s.m_iHits[0], s.m_iHits[1], false},
        {">LE08", accuracy(0), accuracy(1), true},
        {">LE09", s.m_iMeleeHits[0], s.m_iMeleeHits[1], false},
        {">LE10", s.m_iShotKills[0], s.m_iShotKills[1], false},
        {">LE11", s.m_iHeadShots[0], s.m_iHeadShots[1], false},
        {">LE12", s.m_iKills[0], s.m_iKills[1], false},
        {">LE13", s.m_iMedkitsUsed[0], s.m_iMedkitsUsed[1], false},
    };
    y += 48.0f * sy;
    for (const auto& row : rows) {
        DrawLine(TextKeys.GetText(row.label), labels, y, false, true);
        const char* format = row.percent ? "%i%%" : "%i";
        std::snprintf(line, sizeof line, format, row.level);
        DrawLine(line, levelColumn, y, false, true);
        std::snprintf(line, sizeof line, format, row.game);
        DrawLine(line, gameColumn, y, false, true);
        y += 32.0f * sy;
    }
    if (SinglePlayer()) DrawLine(TextKeys.GetText(">MMOK"), 500.0f * sx, 706.0f * sy, true, false);
    EFont.RestoreRenderStates();
    DrawCursor();
}

// --- the chapter choice ---

int CMainGame::GetChapterIndex() const {
    for (int i = 0; i < kChapterCount; ++i)
        for (const char* world : kChapters[i].from)
            if (CompareNoCase(world, Engine.CurrentWorld()) == 0) return i + 1;
    return 0;
}

void CMainGame::StartChapterChoice() {
    // The cursor keeps its place from the statistics screen.
    OpenScreen(m_ScreenPicture, m_Cursor, "misc\\bmp\\new_chapter.bmp", kChapterCursorTexels, kChapterCursorTexels);
    m_bChapterChoiceActive = true;
}

void CMainGame::UpdateChapterChoice() {
    NoteCall("CMainGame::UpdateChapterChoice");
    if (OpenMenuOnAction()) return;
    UpdateCursor();
    if (!Mouse.m_Current.buttons[kLeftMouseButton]) return;
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    if (m_fCursorY <= kChoiceTop * sy || m_fCursorY >= kChoiceBottom * sy) return;
    const float middle = kScreenMiddle * sx;
    if (m_fCursorX == middle) return;
    const bool right = m_fCursorX > middle;
    // A save may reopen the choice in a world that has no row: no world
    // outside the table is ever started, so the click does nothing.
    const int chapter = GetChapterIndex();
    if (chapter < 1 || chapter > kChapterCount) return;
    const Chapter& row = kChapters[chapter - 1];
    Engine.StartWorld(right ? row.right : row.left);
    GameSettings.m_bFirstHero = right;
    Bronie.ResetWeapons();
    ItemMgr.RemoveAllItems();
    PlayerStatus.m_fHealth = 100.0f;
    m_bChapterChoiceActive = false;
}

void CMainGame::RenderChapterChoice() {
    NoteCall("CMainGame::RenderChapterChoice");
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    m_ScreenPicture.DrawAt(0, 0);
    // Chapters 1 to 3 have their own texts; any other shares the last pair.
    static const char* const kHeadings[] = {">LE20", ">LE21", ">LE22", ">LE23"};
    static const char* const kSecondLines[] = {">LE25", ">LE26", ">LE27", ">LE28"};
    const int chapter = GetChapterIndex();
    const int text = chapter >= 1 && chapter <= 3 ? chapter - 1 : 3;
    const float middle = kScreenMiddle * sx;
    EFont.SetRenderStates();
    DrawLine(TextKeys.GetText(kHeadings[text]), middle, 110.0f * sy, true, false);
    DrawLine(TextKeys.GetText(">LE24"), middle, 546.0f * sy, true, false);
    DrawLine(TextKeys.GetText(kSecondLines[text]), middle, 578.0f * sy, true, false);
    EFont.RestoreRenderStates();
    DrawCursor();
}

// --- shared by the screens ---

void CMainGame::UpdateCursor() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    m_fCursorX += float(Mouse.m_Current.dX);
    m_fCursorY += float(Mouse.m_Current.dY);
    const float right = float(GameSettings.screenwidth) - kCursorMargin * sx;
    const float bottom = float(GameSettings.screenheight) - kCursorMargin * sy;
    if (m_fCursorX > right) m_fCursorX = right;
    if (m_fCursorY > bottom) m_fCursorY = bottom;
    if (m_fCursorX < 0.0f) m_fCursorX = 0.0f;
    if (m_fCursorY < 0.0f) m_fCursorY = 0.0f;
}

bool CMainGame::OpenMenuOnAction() {
    if (Menu.IsOn() || Engine.SwitchingWorld() || !PlayerInternal::MenuKeyPressed()) return false;
    Menu.On();
    return true;
}

void CMainGame::DrawCursor() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    m_Cursor.SetRect(m_fCursorX, m_fCursorY, m_fCursorX + kCursorSize * sx, m_fCursorY + kCursorSize * sy);
    m_Cursor.SetRenderStates(false);
    m_Cursor.Render();
    m_Cursor.RestoreRenderStates();
}
