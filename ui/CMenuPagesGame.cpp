// Pages 0, 1, 3, 4, 6, 7 and 18: main, new game, load, save, information, quit.
// The saved games themselves (slot list, files, thumbnails) belong to SaveMgr;
// these pages only list, select, save, load and delete through it.
#include "ui/CMenu.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CreditsScroll.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "platform/Files.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

const char* Text(const char* key) { return TextKeys.GetText(key); }

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr float kTextSize = 1.0f;

// Main page: the button column.
constexpr float kColumnX = 150.0f;
constexpr float kColumnTop = 200.0f;
constexpr float kColumnPitch = 56.0f;

// Load and save pages.
constexpr float kThumbnailX = 194.0f, kThumbnailY = 220.0f;
constexpr float kThumbnailWidth = 261.0f, kThumbnailHeight = 185.0f;
// The thumbnail of the game being saved passes through this file, so it is
// scaled by the same loader as the pictures of the saves on disk.
constexpr const char* kThumbnailFile = "tmp.bmp";
constexpr float kListLeft = 490.0f, kListRight = 810.0f;
constexpr float kListTop = 220.0f;     // a row's hit box starts here
constexpr float kRowTextTop = 230.0f;  // and its text 10 lower
constexpr float kRowPitch = 46.0f;
constexpr float kRowTextSize = 0.76f;
constexpr float kScrollX = 842.0f, kScrollWidth = 32.0f;
constexpr float kTrackTop = 251.0f, kTrackLength = 256.0f;
constexpr float kKnobSide = 32.0f;
constexpr float kKnobLowest = 475.0f;               // the knob's top never passes it
constexpr float kDragTop = 267.0f, kDragBottom = 491.0f;
constexpr float kArrowUpY = 219.0f, kArrowDownY = 507.0f;
constexpr float kDetailsRight = 448.0f;
constexpr float kDetailsY[3] = {422.0f, 456.0f, 490.0f};
constexpr float kDetailsSize = 0.9f;
constexpr float kDescriptionSize = 0.8f;

// The confirmations over the load and save pages: ids 5 to 7.
constexpr int kConfirmYes = 6;
constexpr int kConfirmNo = 7;

// Page ids shared by the load and save pages.
constexpr int kSlotAction = 1;   // ">LGMLoad" / ">SGMSave"
constexpr int kSlotBack = 2;
constexpr int kDescriptionEntry = 4;

// New-game page: the hero and difficulty choices' hit boxes.
constexpr float kHeroTop = 200.0f, kHeroBottom = 400.0f;
constexpr float kDifficultyTop = 540.0f, kDifficultyBottom = 600.0f;
constexpr float kDifficultyLeft[3] = {384.0f, 480.0f, 578.0f};
constexpr float kDifficultyRight[3] = {446.0f, 542.0f, 640.0f};

bool SaveAllowed() { return Engine.WorldLoaded() && !PlayerStatus.m_bDead && !Panel.IsMissionLost(); }

// A single-player game must not find a host chosen in the lobby still
// standing: entering its world would start a client that fails at once.
void ForgetSelectedHost() {
    Multi.ForgetSelectedHost();
}

// The list draws a slot only with a description: a file that cannot be read
// or is of another version has none, and takes no row. Positions in the list
// count these slots alone, so the row lit is the slot acted on.
bool Listed(const SaveSlot* slot) { return slot->description[0] != '\0'; }

// The listed slot at this position (0 the first); null past the last.
SaveSlot* ListedSlotAt(uint32_t index) {
    for (SaveSlot* slot = SaveMgr.m_pFileList; slot; slot = slot->next) {
        if (!Listed(slot)) continue;
        if (index == 0) return slot;
        --index;
    }
    return nullptr;
}

int32_t ListedSlots() {
    int32_t count = 0;
    for (const SaveSlot* slot = SaveMgr.m_pFileList; slot; slot = slot->next) count += Listed(slot) ? 1 : 0;
    return count;
}

// The main page's message line, under the buttons.
constexpr float kNoticeX = 512.0f, kNoticeY = 660.0f;

// The two files of a save; a failure is said, the rescan shows the rest.
void DeleteSaveFiles(const SaveSlot& slot) {
    for (const char* extension : {".sav", ".bmp"}) {
        char path[SaveSlot::kPathBytes];
        std::snprintf(path, sizeof path, "save\\%s%s", slot.name, extension);
        if (!plat::DeleteFile(path)) Console.PrintConcat2("Can't delete saved game file ", path);
    }
}

} // namespace

// ---- page 0, main ----

void CMenu::BuildMainPage() {
    struct Row {
        const char* key;
        int slot;
        bool greyed;
    };
    const Row rows[] = {
        {">MMNewGame", 0, false},
        // The lobby is offered only where multiplayer is switched on.
        {">MMMulti", 1, !GameSettings.EnableMultiplayer},
        {">MMLoad", 2, false},
        {">MMSave", 2, !SaveAllowed()},
        {">MMConfig", 3, false},
        {">MMInfo", 4, false},
        {">MMQuit", 5, false},
    };
    float y = kColumnTop;
    for (const Row& row : rows) {
        AddEntry(kButton, Text(row.key), kColumnX, y, kTextSize, false, row.slot, row.greyed, false, false);
        y += kColumnPitch;
    }
    if (m_szNotice[0]) {
        AddEntry(kLabel, m_szNotice, kNoticeX, kNoticeY, kTextSize, true, -1, false, false, false);
        m_szNotice[0] = '\0';
    }
}

void CMenu::ReturnToTitle(const char* notice) {
    On();
    if (!m_bOn) return;
    CopyText(m_szNotice, sizeof m_szNotice, notice ? notice : "");
}

void CMenu::OnMainPageRelease(int id) {
    switch (id) {
    case 0: GoToPage(Engine.WorldLoaded() ? kPageNewGameConfirm : kPageNewGame, true); break;
    case 1: GoToPage(kPageMultiplayer, true); break;
    case 2: GoToPage(kPageLoad, true); break;
    case 3: GoToPage(kPageSave, true); break;
    case 4: GoToPage(kPageOptions, true); break;
    case 5: GoToPage(kPageInformation, true); break;
    case 6: GoToPage(kPageQuit, true); break;
    default: break;
    }
}

// ---- page 18, new-game confirmation ----

void CMenu::BuildNewGameConfirmPage() {
    AddEntry(kLabel, Text(">MMNewGame"), 512, 300, kTextSize, true, -1, false, false, false);
    AddEntry(kLabel, Text(">MSure"), 512, 340, kTextSize, true, -1, false, false, false);
    AddEntry(kButton, Text(">MYes"), 460, 380, kTextSize, true, -1, false, false, false);
    AddEntry(kButton, Text(">MNo"), 560, 380, kTextSize, true, -1, false, false, false);
}

void CMenu::OnNewGameConfirmRelease(int id) {
    if (id == 2) GoToPage(kPageNewGame, true);
    else if (id == 3) GoToPage(kPageMain, true);
}

// ---- page 1, new game ----

void CMenu::BuildNewGamePage() {
    AddEntry(kButton, Text(">MMBack"), 150, 592, kTextSize, false, 5, false, false, false);
    AddEntry(kButton, Text(">MMStart"), 680, 592, kTextSize, false, 0, false, false, false);
}

void CMenu::OnNewGameRelease(int id) {
    if (id == 0) GoToPage(kPageMain, true);
    else if (id == 1) StartNewGame();
}

void CMenu::StartNewGame() {
    Off();
    Engine.StartWorld(kNewGameWorld);
    Bronie.m_pCurrentWeapon = nullptr;
    ItemMgr.RemoveAllItems();
    Bronie.ResetWeapons();
    GameAI.ResetVariables();

    PlayerStatus.m_bDead = false;
    Panel.SetMissionLost(false);   // the partner's death
    PlayerStatus.m_fHealth = PlayerStatus.m_fMaxHealth;
    constexpr int kGame = PlayerStatus::kGame;
    for (int32_t* statistic : {PlayerStatus.m_iShots, PlayerStatus.m_iHits, PlayerStatus.m_iShotKills,
                               PlayerStatus.m_iKills, PlayerStatus.m_iHeadShots, PlayerStatus.m_iMeleeHits,
                               PlayerStatus.m_iMedkitsUsed})
        statistic[kGame] = 0;

    // The stored session no longer hosts: the new world is a single-player one.
    Multi.LoadSessionSettings();
    Multi.GetSessionSettings(&m_Session);
    m_Session.m_bHost = 0;
    Multi.SetSessionSettings(&m_Session);
    Multi.SaveSessionSettings();
    Multi.DeinitInterfaces();
    ForgetSelectedHost();
}

void CMenu::PressHeroAndDifficulty() {
    if (PointerInside(220, kHeroTop, 480, kHeroBottom)) GameSettings.m_bFirstHero = false;
    else if (PointerInside(540, kHeroTop, 800, kHeroBottom)) GameSettings.m_bFirstHero = true;
    // The level set-up chooses the hero of a single-player world; the choice
    // above only lights its picture until the button is let go.
    GameSettings.m_bFirstHero = false;

    for (int32_t difficulty = 0; difficulty < 3; ++difficulty)
        if (PointerInside(kDifficultyLeft[difficulty], kDifficultyTop, kDifficultyRight[difficulty],
                          kDifficultyBottom))
            GameSettings.Difficulty = difficulty;
}

void CMenu::DrawNewGamePictures() {
    // These pictures were made where they are drawn; each still needs the
    // quad states (texture colour and alpha, blending) around its draw, which
    // whatever was drawn before has left otherwise.
    auto draw = [](ERect& picture) {
        if (!picture.IsCreated()) return;
        picture.SetRenderStates(false);
        picture.Render();
        picture.RestoreRenderStates();
    };
    const bool rusko = GameSettings.m_bFirstHero;
    draw(m_Pictures[rusko ? kPicDallan : kPicDallanLit]);
    draw(m_Pictures[rusko ? kPicRuskoLit : kPicRusko]);
    const Picture plain[3] = {kPicDiffEasy, kPicDiffNormal, kPicDiffHard};
    const Picture lit[3] = {kPicDiffEasyLit, kPicDiffNormalLit, kPicDiffHardLit};
    for (int32_t difficulty = 0; difficulty < 3; ++difficulty)
        draw(m_Pictures[GameSettings.Difficulty == difficulty ? lit[difficulty] : plain[difficulty]]);
}

void CMenu::DrawNewGameTexts() {
    DrawShadowedText(Text(">MS0"), 512, 148, kColorPageText, kTextSize, true, false);
    DrawShadowedText(Text(">MS1"), 512, 500, kColorPageText, kTextSize, true, false);
    static const char* const kRuskoLines[3] = {">MS2", ">MS3", ">MS4"};
    static const char* const kDallanLines[3] = {">MS5", ">MS6", ">MS7"};
    const char* const* lines = GameSettings.m_bFirstHero ? kRuskoLines : kDallanLines;
    for (int i = 0; i < 3; ++i)
        DrawShadowedText(Text(lines[i]), 240, 416.0f + 20.0f * float(i), kColorPageText, 0.9f, false, false);
}

// ---- pages 3 and 4, load and save ----

void CMenu::BuildSlotPage(bool save) {
    SaveMgr.ScanSaves();
    if (save) SaveMgr.AddNewSlotEntry();
    m_nSlots = ListedSlots();
    m_pSelectedSlot = ListedSlotAt(0);
    m_iFirstSlot = 0;
    m_iSelectedRow = 0;

    AddEntry(kLabel, Text(save ? ">SGMHeader" : ">LGMHeader"), 512, 140, kTextSize, true, -1, false, false, false);
    AddEntry(kButton, Text(save ? ">SGMSave" : ">LGMLoad"), 200, 604, kTextSize, false, 1, false, false, false);
    AddEntry(kButton, Text(">MBack"), 600, 604, kTextSize, false, 2, false, false, false);
    char details[submenu::kTextBytes];
    std::snprintf(details, sizeof details, "%s:", Text(">LGMDetails"));
    AddEntry(kLabel, details, 290, 554, kTextSize, false, -1, !save, true, false);
    // The description: the save page's one text field, a greyed label when loading.
    AddEntry(save ? kField : kLabel, "", 320, 554, kDescriptionSize, false, -1, !save, false, false);

    SelectSlot();
}

void CMenu::SelectSlot() {
    m_Description[0] = '\0';
    if (!SaveMgr.m_pFileList) return;
    m_SlotThumbnail.Release();
    const bool save = m_iPage == kPageSave;
    const int width = int(kThumbnailWidth * GameSettings.m_fScaleX);
    const int height = int(kThumbnailHeight * GameSettings.m_fScaleY);
    if (save && m_iFirstSlot == 0 && m_iSelectedRow == 0) {
        // The new-save entry shows the screen the menu opened on.
        SaveMgr.m_Thumbnail.Save(kThumbnailFile);
        m_SlotThumbnail.Load(kThumbnailFile, width, height);
        plat::DeleteFile(kThumbnailFile);
        m_pSelectedSlot = SaveMgr.m_pFileList;
    } else {
        m_pSelectedSlot = ListedSlotAt(m_iFirstSlot + m_iSelectedRow);
        if (!m_pSelectedSlot) return;
        m_SlotThumbnail.Load(m_pSelectedSlot->picturePath, width, height);
    }
    CopyText(m_Description, sizeof m_Description, m_pSelectedSlot->description);
    SetEntryText(kDescriptionEntry, m_Description, false, !save);
}

void CMenu::DrawSlotPage() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    m_SlotThumbnail.DrawAt(int(kThumbnailX * sx), int(kThumbnailY * sy));

    // The scroll bar: its knob follows a drag and picks the first visible slot.
    const float pointerY = sy > 0.0f ? m_fPointerY / sy : 0.0f;   // on the grid
    float knobTop = kTrackTop;
    if (m_nSlots > 0 && m_bButtonDown && PointerInside(kScrollX, kDragTop, kScrollX + kScrollWidth, kDragBottom)) {
        const int32_t first = std::min(int32_t(float(m_nSlots) * (pointerY - kDragTop) / kTrackLength), m_nSlots - 1);
        if (uint32_t(first) != m_iFirstSlot) {
            m_iFirstSlot = uint32_t(first);
            SelectSlot();
        }
        knobTop = pointerY - kKnobSide / 2.0f;
    } else if (m_nSlots > 0) {
        knobTop = kTrackTop + kTrackLength * float(m_iFirstSlot) / float(m_nSlots);
    }
    knobTop = std::min(knobTop, kKnobLowest);
    DrawPicture(m_SlotKnob, kScrollX, knobTop, kScrollX + kScrollWidth, knobTop + kKnobSide, kWhite);

    // The arrows: a step at once, then one every repeat time while held.
    const bool upHeld = m_bButtonDown && PointerInside(kScrollX, kArrowUpY, kScrollX + kScrollWidth, kArrowUpY + 32);
    const bool downHeld =
        m_bButtonDown && PointerInside(kScrollX, kArrowDownY, kScrollX + kScrollWidth, kArrowDownY + 32);
    if (upHeld) DrawPicture(m_ArrowUp, kScrollX, kArrowUpY, kScrollX + kScrollWidth, kArrowUpY + 32, kWhite);
    if (downHeld) DrawPicture(m_ArrowDown, kScrollX, kArrowDownY, kScrollX + kScrollWidth, kArrowDownY + 32, kWhite);
    if (upHeld || downHeld) {
        m_fArrowTimer -= m_fFrameTime;
        if (m_fArrowTimer <= 0.0f) {
            m_fArrowTimer = kArrowRepeatSeconds;
            bool moved = false;
            if (upHeld) {
                if (m_iSelectedRow > 0) --m_iSelectedRow, moved = true;
                else if (m_iFirstSlot > 0) --m_iFirstSlot, moved = true;
            } else if (int64_t(m_iFirstSlot) + m_iSelectedRow < int64_t(m_nSlots) - 1) {
                if (m_iSelectedRow < uint32_t(m_nVisibleRows - 1)) ++m_iSelectedRow;
                else ++m_iFirstSlot;
                moved = true;
            }
            if (moved) SelectSlot();
        }
    } else {
        m_fArrowTimer = 0.0f;
    }

    // Drawn twice over itself, which darkens its edges.
    for (int i = 0; i < 2; ++i)
        DrawPicture(m_TrashCan, m_TrashBox[0], m_TrashBox[1], m_TrashBox[2], m_TrashBox[3], kWhite);

    if (m_pSelectedSlot) {
        const char* details[3] = {m_pSelectedSlot->dateText, m_pSelectedSlot->difficultyText,
                                  m_pSelectedSlot->heroText};
        for (int i = 0; i < 3; ++i)
            DrawShadowedText(details[i], kDetailsRight, kDetailsY[i], kColorGrey, kDetailsSize, false, true);
    }

    // The rows: a slot without a description takes no row.
    const SaveSlot* slot = ListedSlotAt(m_iFirstSlot);
    int32_t rows = 0;
    for (; slot && rows < m_nVisibleRows; slot = slot->next) {
        if (!Listed(slot)) continue;
        const uint32_t color = uint32_t(rows) == m_iSelectedRow ? kColorPressed : kColorGrey;
        DrawShadowedText(slot->description, kListLeft, kRowTextTop + kRowPitch * float(rows), color, kRowTextSize,
                         false, false);
        ++rows;
    }
    m_nRowsDrawn = rows;
}

namespace {

// The label and the two answers of a question over the slot list: ids 5 to 7.
void OpenSlotQuestion(CMenu& menu, const char* question) {
    menu.AddEntry(CMenu::kLabel, question, 325, 250, kTextSize, true, -1, false, false, false);
    menu.AddEntry(CMenu::kButton, Text(">MYes"), 277, 282, kTextSize, true, -1, false, false, false);
    menu.AddEntry(CMenu::kButton, Text(">MNo"), 373, 282, kTextSize, true, -1, false, false, false);
    // The press that opened it must not also answer it.
    menu.m_bIgnoreButton = true;
}

// "Yes" to the delete question, which deletes the selected save, or "no" to
// either question: the page is built again without the question (and
// without the deleted slot).
void AnswerSlotQuestion(CMenu& menu, int id) {
    if (id == kConfirmYes) {
        if (!menu.m_bDeleteConfirm || !menu.m_pSelectedSlot) return;
        DeleteSaveFiles(*menu.m_pSelectedSlot);
    } else if (!menu.m_bOverwriteConfirm && !menu.m_bDeleteConfirm) {
        return;
    }
    menu.m_bOverwriteConfirm = menu.m_bDeleteConfirm = false;
    menu.GoToPage(menu.m_iPage, true);
}

// Loads the selected slot when its file passes the check; the menu stays
// open otherwise (the save manager says why). A save found damaged while it
// loads puts a running game back as it was; with none to go back to, the
// title menu opens again and says the save could not be loaded.
void LoadSelectedSlot(CMenu& menu) {
    if (!menu.m_pSelectedSlot) return;
    char name[SaveSlot::kTextBytes];
    CopyText(name, sizeof name, menu.m_pSelectedSlot->name);
    if (!SaveMgr.CheckSaveFile(name)) return;
    ForgetSelectedHost();
    menu.Off();
    if (SaveMgr.Load(name) || Engine.WorldLoaded()) return;
    menu.ReturnToTitle(Text(">S14"));
}

// Saves into the selected slot: a new save at once, an existing one after
// the question. The description: the save manager's own when null.
void SaveSelectedSlot(CMenu& menu, const char* description) {
    SaveSlot* slot = menu.m_pSelectedSlot;
    if (!slot) return;
    if (slot->previous) {
        OpenSlotQuestion(menu, Text(">SGMOv"));
        menu.m_bOverwriteConfirm = true;
        return;
    }
    menu.m_bOverwriteConfirm = menu.m_bDeleteConfirm = false;
    SaveMgr.Save(slot->name, false, description);
    menu.Off();
}

} // namespace

void CMenu::PressSlotList() {
    if (m_bOverwriteConfirm || m_bDeleteConfirm) return;
    bool onList = false;
    for (int32_t row = 0; row < m_nVisibleRows && !onList; ++row) {
        const float top = kListTop + kRowPitch * float(row);
        if (!PointerInside(kListLeft, top, kListRight, top + kRowPitch)) continue;
        onList = true;
        if (row >= m_nRowsDrawn) break;   // below the last drawn row
        m_iSelectedRow = uint32_t(row);
        SelectSlot();
        m_bDoubleClick = m_iLastClickedRow == row && m_fClickTimer < kDoubleClickSeconds;
        m_fClickTimer = 0.0f;
        m_iLastClickedRow = row;
    }
    if (!onList && PointerInside(m_TrashBox[0], m_TrashBox[1], m_TrashBox[2], m_TrashBox[3])) {
        char question[submenu::kTextBytes];
        std::snprintf(question, sizeof question, "%s?", Text(">CMDDelete"));
        OpenSlotQuestion(*this, question);
        m_bDeleteConfirm = true;
    }
    if (!m_bDoubleClick) return;
    if (m_iPage == kPageLoad) LoadSelectedSlot(*this);
    else if (m_iPage == kPageSave) SaveSelectedSlot(*this, nullptr);
}

void CMenu::OnLoadPageRelease(int id) {
    switch (id) {
    case kSlotAction: LoadSelectedSlot(*this); break;
    case kSlotBack: GoToPage(kPageMain, true); break;
    case kConfirmYes:
    case kConfirmNo: AnswerSlotQuestion(*this, id); break;
    default: break;
    }
}

void CMenu::OnSavePageRelease(int id) {
    switch (id) {
    case kSlotAction: SaveSelectedSlot(*this, GetEntryText(kDescriptionEntry)); break;
    case kSlotBack:
        m_bOverwriteConfirm = m_bDeleteConfirm = false;
        GoToPage(kPageMain, true);
        break;
    case kConfirmYes:
        if (m_bOverwriteConfirm) {
            if (!m_pSelectedSlot) break;
            m_bOverwriteConfirm = m_bDeleteConfirm = false;
            SaveMgr.Save(m_pSelectedSlot->name, false, GetEntryText(kDescriptionEntry));
            Off();
            break;
        }
        [[fallthrough]];
    case kConfirmNo: AnswerSlotQuestion(*this, id); break;
    default: break;
    }
}

// ---- page 6, information ----

void CMenu::BuildInformationPage() {
    // The press that opened the page would otherwise press its only button.
    m_bIgnoreButton = true;
    m_fCreditsScroll = credits::kStart;
    MainGame.FillCredits();
    AddEntry(kButton, Text(">MMBack"), 150, 648, kTextSize, false, 5, false, false, false);
}

void CMenu::OnInformationRelease(int id) {
    if (id == 0) GoToPage(kPageMain, true);
}

void CMenu::DrawCreditsPicture() { m_Credits.DrawAt(0, 0); }

void CMenu::DrawCredits() {
    credits::DrawRising(m_fCreditsScroll, m_fFrameTime, [this](const char* line, float top) {
        DrawShadowedText(line, credits::kColumn, top, credits::kColor, kTextSize, true, false);
    });
}

// ---- page 7, quit ----

void CMenu::BuildQuitPage() {
    AddEntry(kButton, Text(">MBack"), 512, 300, kTextSize, true, -1, false, false, false);
    AddEntry(kButton, Text(">MQQuit"), 512, 340, kTextSize, true, -1, false, false, false);
    // Back to the game, which needs one.
    AddEntry(kButton, Text(">MQBack"), 512, 380, kTextSize, true, -1, !Engine.WorldLoaded(), false, false);
}

void CMenu::OnQuitRelease(int id) {
    switch (id) {
    case 0:
        ClearEntries();
        GoToPage(kPageMain, true);
        break;
    case 1:
        Off();
        Engine.RequestQuit();
        break;
    case 2:
        ClearEntries();
        Off();
        break;
    default: break;
    }
}
