// The menu's life, entries, page changes, pointer, buttons, sliders, text
// editing, keys, Update and Render. The pages themselves live in the
// CMenuPages*.cpp files; this file only calls them by page number.
#include "ui/CMenu.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "platform/Keys.h"
#include "render/EFont.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>

// Keeps the game's menu as one global object that holds one page at a time. A page is a linked
// list of entries plus a table of sliders; its builder adds them, and the ids they get, counted
// from 0, are what the page's release handler receives. On opens the menu and asks for the main
// page, then Update moves entries and reads the pointer, and Render draws the result. An animated
// page change is only noted by GoToPage; Update slides the old page out first and then calls
// BuildPage. A release handler may close the menu through Off, which deletes the entries, so
// Update tests m_bOn again after calling one.
CMenu Menu;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWarningColor = 0xFFFF0000;

// Pixels per second of the page animations, before sx.
constexpr float kSlideInSpeed = 2440.0f;
// The frame in slot 3 leaves at 1820 + 3 * 264 = 2612 pixels per second, the one in slot 0 at
// 1820.
constexpr float kSlideOutSpeed = 1820.0f;        // plus kSlideOutPerSlot for each frame further down
constexpr float kSlideOutPerSlot = 264.0f;
constexpr float kSlideOutDone = -456.0f;         // every framed button left of this: the next page comes
// The frame in slot 2 starts 220 + 2 * 126 = 472 to the left of its place.
constexpr float kSlideInStart = 220.0f;          // a new framed button starts this far left of its place,
constexpr float kSlideInStartPerSlot = 126.0f;   // and this much further per frame down

// The edited text never grows past this; and a text this long is not touched.
constexpr size_t kLongestEditable = 78;

// A picture over a pixel rectangle, with the quad states around it.
void DrawQuad(ERect& picture, float x1, float y1, float x2, float y2, uint32_t color) {
    // A picture that was not created is passed over, so the rest of the page is still drawn.
    if (!picture.IsCreated()) return;
    picture.SetRect(x1, y1, x2, y2);
    picture.SetColor(color);
    // The states set here must be put back after the drawing, so each call leaves the renderer as
    // it found it.
    picture.SetRenderStates(false);
    picture.Render();
    picture.RestoreRenderStates();
}

// The blanks in front of an option's words: at least two, and enough of the
// font's blanks to span a check box and its gap.
int IndentBlanks(float size) {
    // The upper limit bounds the loop below when the font's blank is very narrow, and keeps the
    // indent from eating up the entry's text buffer.
    constexpr int kLeast = 2, kMost = 16;
    const float blank = EFont.GetTextWidth(" ", CMenu::kFont, size);
    const float room = CMenu::kCheckBoxRoom * Sx();
    // With a blank 5 pixels wide and 32 pixels of room, the count goes from 2 up to 7, the first
    // that reaches the room (35 pixels).
    int blanks = kLeast;
    // A blank measured as zero wide can't fill the room however many are added, so the count then
    // stays at two instead of running to the limit.
    if (blank > 0.0f)
        while (blanks < kMost && blank * float(blanks) < room) ++blanks;
    return blanks;
}

// Points on the border count as outside. The pointer starts at 0, 0 when the menu opens, so it
// doesn't touch a rectangle that begins in that corner.
bool InsideStrict(float px, float py, float x1, float y1, float x2, float y2) {
    return px > x1 && px < x2 && py > y1 && py < y2;
}

// Virtual key codes of letters and digits equal their upper-case character codes, so a key can be
// compared with a character directly. The lower-case codes belong to other keys, such as the
// number pad, and must not pass as letters.
bool IsLetter(int key) { return key >= 'A' && key <= 'Z'; }
bool IsDigit(int key) { return key >= '0' && key <= '9'; }

} // namespace

CMenu::CMenu() = default;

// The list owns its entries, so they are deleted with the menu.
CMenu::~CMenu() { ClearEntries(); }

void CMenu::Reset() {
    // No Off: a test's globals go back to the start without writing the key
    // file or touching the mouse, the camera or the music.
    ClearEntries();
    UnloadResources();
    m_SlotThumbnail.Release();
    m_Background.Clear();
    // Ending the object and making it anew in the same storage gives the members their starting
    // values while the address of Menu stays valid. The destructor clears the entries a second
    // time, which does nothing on an empty list.
    this->~CMenu();
    ::new (this) CMenu();
}

// ---------------------------------------------------------------------------
// Switching on and off

void CMenu::On() {
    // A script's camera drive and the end-of-demo screen keep the menu shut.
    if (m_bOn || Engine.CameraForced() || GameSettings.m_bDemoEnded) return;
    TraceTechs("CMenu::On()");
    m_bOverwriteConfirm = false;
    m_bDeleteConfirm = false;

    // The picture and the mouse a save made from this menu keeps.
    SaveMgr.CaptureThumbnail();
    SaveMgr.m_MouseStats = Mouse.m_Current;

    // The pause has its counterpart in Off, which resumes the music under the same condition.
    if (Engine.WorldLoaded()) SoundMgr.Music_Pause();
    // The font may still be there from the last time, since Off releases it only when no world is
    // loaded.
    if (!EFont.IsLoaded()) EFont.Init();
    if (!m_bResourcesLoaded) LoadResources();

    float gamma = 1.0f;
    Camera.GetGamma(&gamma);
    // The gamma slider works on 0..1 and stands for a gamma of 0..3: a gamma of 1.5 gives 0.5
    // here, and Render multiplies by 3 again.
    m_fGammaFraction = gamma / 3.0f;

    // The keyboard state is the game's; the menu takes key messages. The
    // pointer starts at the top left corner.
    Engine.ReleaseKeyboard();
    // The game's mouse values must be saved before they are zeroed, because the menu uses yaw and
    // pitch as the pointer's position. Off restores them.
    Mouse.SaveStats();
    Mouse.m_Current.yaw = 0.0;
    Mouse.m_Current.pitch = 0.0;
    Camera.StoreOrientation();

    m_fTotalTime = 0.0f;
    m_bOn = true;
    GameSettings.m_bGameActive = false;
    m_iPendingPage = -1;
    // Being animated, the page isn't built here. The list is empty at this point, so the first
    // Update that gets past the background finds nothing to slide out and builds the page at once.
    GoToPage(kPageMain, true);
    m_Background.Reset();
    m_pEdited = nullptr;
    // Shift and Caps Lock are followed through key messages alone, starting as off each time the
    // menu opens.
    m_bShift = false;
    m_bCaps = false;

    ReadWorldLists();
    m_iSelectedWorld = 0;
    TraceTechs("exiting CMenu::On()");
}

void CMenu::Off() {
    // A second call does nothing; otherwise the mouse, keyboard and camera would be restored
    // twice.
    if (!m_bOn) return;
    UnloadResources();
    TraceTechs("CMenu::Off()");
    // When a release handler closes the menu, Update returns before it sets the volumes, so the
    // last slider values are applied here.
    SoundMgr.Music_SetVolume(GameSettings.m_fMusicVolume);
    SoundMgr.SetMasterVolume(GameSettings.m_fSoundVolume);
    m_bOverwriteConfirm = false;
    m_bDeleteConfirm = false;
    m_SlotThumbnail.Release();
    SaveMgr.ReleaseThumbnail();

    CmdMgr.SaveCfg();
    // With a world loaded the font stays; without one it goes, and On loads it again.
    if (!Engine.WorldLoaded()) EFont.Release();

    Mouse.RestoreStats();
    Engine.CreateKeyboard();
    // A key still held from the menu (the Escape that closed it) must be let go
    // before the player's menu key opens it again.
    Player.LatchMenuKey();
    GameSettings.m_bGameActive = true;
    m_bOn = false;
    Camera.RestoreOrientation();
    // This deletes the entry whose release may have led here, so a page's handler must not use an
    // entry's pointer after calling Off.
    ClearEntries();

    if (Engine.WorldLoaded()) SoundMgr.Music_Resume();
    TraceTechs("exiting CMenu::Off()");
}

void CMenu::OnEnterWorld() {
    NoteCall("CMenu::OnEnterWorld");
    TraceTechs("CMenu::OnEnterWorld");
}

void CMenu::OnExitWorld() {
    NoteCall("CMenu::OnExitWorld");
    TraceTechs("CMenu::OnExitWorld");
}

// ---------------------------------------------------------------------------
// Pictures

void CMenu::LoadResources() {
    TraceTechs("CMenu::LoadResources()");
    // The scale is read once for this load. Pictures made through `placed` keep the pixel size
    // they get here, so after a change of screen size they fit only once the resources are loaded
    // again.
    const float sx = Sx(), sy = Sy();
    // Most pictures are placed again before each draw; only the hero, team and
    // difficulty pictures stay where they are made.
    auto make = [](ERect& picture, const char* texture, uint32_t color = kWhite) {
        // The 64 by 64 rectangle is only a start value; DrawQuad sets the real one at each draw.
        picture.Create(texture, 0, 0, 64, 64, color);
    };
    auto placed = [sx, sy](ERect& picture, const char* texture, float x1, float y1, float x2, float y2) {
        // Positions are given on the menu's grid and scaled to pixels: with sx at 0.5, a picture
        // from 512 to 1024 covers pixels 256 to 512.
        picture.Create(texture, x1 * sx, y1 * sy, x2 * sx, y2 * sy, kWhite);
    };

    make(m_Pictures[kPicPanel2Lines], "menu_load_2lines.tga");
    m_Credits.Load("misc\\bmp\\credits.bmp", GameSettings.screenwidth, GameSettings.screenheight);
    make(m_Pointer, "hud_kursor.tga");
    make(m_Pictures[kPicSquare], "hud_menu_square.tga", kColorLabel);
    make(m_Pictures[kPicSquareCheck], "hud_menu_square_check.tga", kColorLabel);
    make(m_Pictures[kPicSliderBar], "menu_slider_bar.tga");
    make(m_Pictures[kPicSlider], "menu_slider.tga");
    make(m_SlotKnob, "menu_load_slider.tga");
    make(m_TrashCan, "menu_ico_trashcan.tga");
    make(m_Pictures[kPicWhite], "siberia_bialy.tga");
    make(m_ArrowUp, "menu_load_arrow_up.tga");
    make(m_ArrowDown, "menu_load_arrow_down.tga");
    for (int i = 0; i < kButtonFrames; ++i) {
        char name[32];
        // Slots count from 0 but the file names from 1, so slot 0 gets menu_button1_0.tga.
        std::snprintf(name, sizeof name, "menu_button%d_0.tga", i + 1);
        make(m_ButtonFrames[i], name);
    }
    make(m_Pictures[kPicPanel], "menu_tlo1.tga");
    placed(m_Pictures[kPicDallan], "menu_character_dallan.tga", 0, 0, 512, 512);
    placed(m_Pictures[kPicDallanLit], "menu_character_dallan_lit.tga", 0, 0, 512, 512);
    placed(m_Pictures[kPicRusko], "menu_character_rusko.tga", 512, 0, 1024, 512);
    placed(m_Pictures[kPicRuskoLit], "menu_character_rusko_lit.tga", 512, 0, 1024, 512);
    placed(m_Pictures[kPicMarine], "menu_team_marine.tga", 0, 0, 512, 512);
    placed(m_Pictures[kPicMarineLit], "menu_team_marine_lit.tga", 0, 0, 512, 512);
    placed(m_Pictures[kPicMerc], "menu_team_merc.tga", 512, 0, 1024, 512);
    placed(m_Pictures[kPicMercLit], "menu_team_merc_lit.tga", 512, 0, 1024, 512);
    placed(m_Pictures[kPicDiffEasy], "menu_diff_easy.tga", 384, 540, 448, 604);
    placed(m_Pictures[kPicDiffEasyLit], "menu_diff_easy_lit.tga", 384, 540, 448, 604);
    placed(m_Pictures[kPicDiffNormal], "menu_diff_normal.tga", 480, 540, 544, 604);
    placed(m_Pictures[kPicDiffNormalLit], "menu_diff_normal_lit.tga", 480, 540, 544, 604);
    placed(m_Pictures[kPicDiffHard], "menu_diff_hard.tga", 576, 540, 640, 604);
    placed(m_Pictures[kPicDiffHardLit], "menu_diff_hard_lit.tga", 576, 540, 640, 604);
    make(m_Pictures[kPicLogo], "menu_logo.tga");

    m_Background.LoadResources();
    m_bResourcesLoaded = true;
    TraceTechs("exiting CMenu::LoadResources()");
}

void CMenu::UnloadResources() {
    TraceTechs("CMenu::UnloadResources()");
    m_Credits.Release();
    for (ERect& picture : m_Pictures) picture.Release();
    m_Pointer.Release();
    m_SlotKnob.Release();
    m_TrashCan.Release();
    m_ArrowUp.Release();
    m_ArrowDown.Release();
    m_Background.UnloadResources();
    // Without this On would skip LoadResources the next time and the pages would be drawn without
    // their pictures.
    m_bResourcesLoaded = false;
    for (ERect& frame : m_ButtonFrames) frame.Release();
    TraceTechs("exiting CMenu::UnloadResources()");
}

// ---------------------------------------------------------------------------
// Entries

int CMenu::AddEntry(int kind, const char* text, float x, float y, float size, bool centred, int slot, bool greyed,
                    bool rightAligned, bool indented) {
    // The list owns the new entry until ClearEntries deletes it. It goes in at the head, so walks
    // through the list meet the newest entry first; UpdateButtons relies on that order.
    submenu* entry = new submenu();
    entry->next = m_pHead;
    if (m_pHead) m_pHead->previous = entry;
    m_pHead = entry;

    entry->size = size;
    entry->x = x * Sx();
    // targetX keeps the place asked for, before the slide, centring or right alignment below move
    // x. SlideIn moves framed buttons towards it, and SetEntryText centres on it.
    entry->targetX = entry->x;
    entry->y = y * Sy();
    entry->kind = kind;
    entry->slot = slot;
    entry->greyed = greyed;
    // The indent leaves room for a check box: two blanks, and as many more as
    // a font with narrow blanks needs to clear the box.
    const int blanks = indented ? IndentBlanks(size) : 0;
    // The width argument pads an empty string, which writes exactly that many blanks. A null text
    // becomes an empty one, and text too long for the buffer is cut off with its terminator in
    // place.
    std::snprintf(entry->text, sizeof entry->text, "%*s%s", blanks, "", text ? text : "");
    // Ids follow the order in which a page adds its entries. Adding or moving an entry in a
    // builder shifts the ids after it, and the page's release handler must change with it.
    entry->id = m_iNextId++;
    // The width is measured on the stored text, indent included, because centring and the pointer
    // test both use it.
    entry->width = EFont.GetTextWidth(entry->text, kFont, size);

    // A framed button of an animated page starts left of its place and slides in.
    if (slot >= 0 && m_bPendingAnimated) entry->x -= (kSlideInStart + kSlideInStartPerSlot * float(slot)) * Sx();
    if (centred) entry->x -= entry->width / 2.0f;
    else if (rightAligned) entry->x -= entry->width;
    return entry->id;
}

// Replaces an entry's text in place and returns the entry, or null when the id isn't on the page.
// The indent that AddEntry can add is not added here, so a caller that needs one must put the
// blanks in its text.
submenu* CMenu::SetEntryText(int id, const char* text, bool recentre, bool greyed) {
    submenu* entry = FindEntry(id);
    if (!entry) return nullptr;
    std::snprintf(entry->text, sizeof entry->text, "%s", text ? text : "");
    entry->width = EFont.GetTextWidth(entry->text, kFont, entry->size);
    // With the target at 512 and a new width of 100, the text starts at 462. Without recentring
    // its left edge stays where it was.
    if (recentre) entry->x = entry->targetX - entry->width / 2.0f;
    entry->greyed = greyed;
    return entry;
}

// An unknown id gives an empty string, not null. The pointer leads into the entry itself, so it is
// good only until the entry is deleted, and it shows later edits.
const char* CMenu::GetEntryText(int id) const {
    const submenu* entry = FindEntry(id);
    return entry ? entry->text : "";
}

// The search goes through the list by id; ids are unique because the counter restarts only when
// the list is emptied.
submenu* CMenu::FindEntry(int id) const {
    for (submenu* entry = m_pHead; entry; entry = entry->next)
        if (entry->id == id) return entry;
    return nullptr;
}

void CMenu::ClearEntries() {
    while (m_pHead) {
        submenu* next = m_pHead->next;
        delete m_pHead;
        m_pHead = next;
    }
    // The next page's ids must start at 0 again, as its release handler expects.
    m_iNextId = 0;
    // These three point into the deleted list, so they must be dropped with it.
    m_pHovered = nullptr;
    m_pPressed = nullptr;
    m_pEdited = nullptr;
    m_nSliders = 0;
}

// The slider keeps the caller's pointer and DragSliders writes through it, so the value must
// outlive the page. A null pointer, or a slider beyond the table's size, is ignored without
// notice.
void CMenu::AddSlider(float x, float y, float width, float height, float* value) {
    if (m_nSliders >= uint32_t(kMaxSliders) || !value) return;
    const uint32_t i = m_nSliders++;
    m_SliderX[i] = x * Sx();
    m_SliderY[i] = y * Sy();
    m_SliderWidth[i] = width * Sx();
    m_SliderHeight[i] = height * Sy();
    m_pSliderValues[i] = value;
}

// ---------------------------------------------------------------------------
// Pages

void CMenu::GoToPage(int page, bool animated) {
    // An animated change waits here until SlideOut calls BuildPage from a later step of Update;
    // until then the old page stays in the list. An unanimated one is built before this call
    // returns.
    m_iPendingPage = page;
    m_bPendingAnimated = animated;
    if (!animated) BuildPage();
}

void CMenu::BuildPage() {
    m_iPage = m_iPendingPage;
    // -1 means that no change is waiting. It has to be set before the builder runs, or a new
    // request made by the builder would be lost.
    m_iPendingPage = -1;
    m_bOverwriteConfirm = false;
    m_bDeleteConfirm = false;
    // Only an animated change empties the list here. On an unanimated one the builder starts with
    // the old entries, sliders and id counter still in place.
    if (m_bPendingAnimated) ClearEntries();
    // The key-setup pages make the keyboard again for the key capture.
    Engine.ReleaseKeyboard();
    switch (m_iPage) {
    case kPageMain: BuildMainPage(); break;
    case kPageNewGame: BuildNewGamePage(); break;
    case kPageMultiplayer: BuildMultiplayerPage(); break;
    case kPageLoad: BuildSlotPage(false); break;
    case kPageSave: BuildSlotPage(true); break;
    case kPageOptions: BuildOptionsPage(); break;
    case kPageInformation: BuildInformationPage(); break;
    case kPageQuit: BuildQuitPage(); break;
    case kPageVideo: BuildVideoPage(); break;
    case kPageAudio: BuildAudioPage(); break;
    case kPageGameOptions: BuildGameOptionsPage(); break;
    case kPageHostSettings: BuildHostSettingsPage(); break;
    case kPageJoin: BuildJoinPage(); break;
    case kPagePlayerSettings: BuildPlayerSettingsPage(); break;
    case kPageHostHero: BuildHostHeroPage(); break;
    case kPageKeys:
    case kPageKeysMore: BuildKeyPage(m_iPage); break;
    case kPageNewGameConfirm: BuildNewGameConfirmPage(); break;
    case kPageHostTeam: BuildHostTeamPage(); break;
    case kPageJoinTeam: BuildJoinTeamPage(); break;
    default: break;   // no page 8, nor any other
    }
}

void CMenu::OnRelease(submenu* entry) {
    NoteCall("CMenu::OnRelease");
    if (!entry) return;
    // The id is copied and handed over by value, since a handler can close the menu and so delete
    // the entry.
    const int id = entry->id;
    switch (m_iPage) {
    case kPageMain: OnMainPageRelease(id); break;
    case kPageNewGame: OnNewGameRelease(id); break;
    case kPageMultiplayer: OnMultiplayerRelease(id); break;
    case kPageLoad: OnLoadPageRelease(id); break;
    case kPageSave: OnSavePageRelease(id); break;
    case kPageOptions: OnOptionsRelease(id); break;
    case kPageInformation: OnInformationRelease(id); break;
    case kPageQuit: OnQuitRelease(id); break;
    case kPageVideo: OnVideoRelease(id); break;
    case kPageAudio: OnAudioRelease(id); break;
    case kPageGameOptions: OnGameOptionsRelease(id); break;
    case kPageHostSettings: OnHostSettingsRelease(id); break;
    case kPageJoin: OnJoinRelease(id); break;
    case kPagePlayerSettings: OnPlayerSettingsRelease(id); break;
    case kPageHostHero: OnHostHeroRelease(id); break;
    case kPageKeys:
    case kPageKeysMore: OnKeyPageRelease(m_iPage, id); break;
    case kPageNewGameConfirm: OnNewGameConfirmRelease(id); break;
    case kPageHostTeam: OnHostTeamRelease(id); break;
    case kPageJoinTeam: OnJoinTeamRelease(id); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Keys

void CMenu::EditKey(int virtualKey) {
    if (!m_pEdited) return;
    char* text = m_pEdited->text;
    const size_t length = std::strlen(text);
    // The text may have been replaced by a shorter one since the caret was set, and the moves
    // below count on the caret lying within it.
    if (m_iCaret > length) m_iCaret = uint32_t(length);
    if (length > kLongestEditable) return;

    // The punctuation keys give their characters; Delete is an action.
    int key = virtualKey;
    // Delete has the same code as the character '.', so it is turned into a flag before the
    // character test; otherwise it would type a full stop.
    bool erase = false;
    if (key == plat::VK_OEM_PERIOD) key = '.';
    else if (key == plat::VK_DELETE) erase = true, key = 0;
    else if (key == plat::VK_OEM_MINUS) key = '-';
    else if (key == plat::VK_OEM_5) key = '\\';

    if (IsLetter(key) || IsDigit(key) || key == ' ' || key == '-' || key == '.' || key == '\\') {
        // A full field takes no more characters, but erasing and moving the caret still work.
        if (length >= size_t(kMaxFieldChars)) return;
        char c = char(key);
        // Upper case when exactly one of Shift and Caps Lock says so.
        if (IsLetter(key) && m_bShift == m_bCaps) c = char(c - 'A' + 'a');
        // The tail moves one place right together with its terminator, hence the + 1. In "ABD"
        // with the caret at 2, two bytes move, C goes in at 2 and the caret ends at 3.
        std::memmove(text + m_iCaret + 1, text + m_iCaret, length - m_iCaret + 1);
        text[m_iCaret++] = c;
        return;
    }
    if (erase) {
        // The count takes in the terminator: in "ABC" with the caret at 1, two bytes move left and
        // "AC" remains. At the end of the text there is nothing to erase.
        if (m_iCaret < length) std::memmove(text + m_iCaret, text + m_iCaret + 1, length - m_iCaret);
        return;
    }
    switch (key) {
    case plat::VK_BACK:
        // In "ABC" with the caret at 2, the C and the terminator move left over the B, leaving
        // "AC" with the caret at 1. At the start of the text nothing happens.
        if (m_iCaret > 0) {
            std::memmove(text + m_iCaret - 1, text + m_iCaret, length - m_iCaret + 1);
            --m_iCaret;
        }
        break;
    case plat::VK_LEFT:
        if (m_iCaret > 0) --m_iCaret;
        break;
    case plat::VK_RIGHT:
        if (m_iCaret < length) ++m_iCaret;
        break;
    case plat::VK_RETURN: m_pEdited = nullptr; break;
    default: break;
    }
}

void CMenu::OnKeyDown(int virtualKey) {
    // During the opening these two keys only skip it, and don't also act on the page.
    if ((virtualKey == plat::VK_ESCAPE || virtualKey == plat::VK_SPACE) && m_Background.IsOpening()) {
        m_Background.Skip();
        return;
    }
    // The first Escape only ends the editing and keeps the text; it takes another one to leave the
    // page.
    if (virtualKey == plat::VK_ESCAPE && m_pEdited) {
        m_pEdited = nullptr;
        return;
    }
    // The key goes on to the switch below as well, so that Shift and Caps Lock are followed while
    // text is typed.
    if (m_pEdited) EditKey(virtualKey);
    switch (virtualKey) {
    case plat::VK_ESCAPE:
        // With a world loaded Escape goes back to the game. Without one there is no game to return
        // to, so it leads to the main page, and from there to the quit page.
        if (Engine.WorldLoaded()) Off();
        else GoToPage(m_iPage == kPageMain ? kPageQuit : kPageMain, true);
        break;
    case plat::VK_F1 + 7: Engine.SaveScreenshot(); break;   // F8
    case plat::VK_SHIFT: m_bShift = true; break;
    case plat::VK_CAPITAL: m_bCaps = !m_bCaps; break;
    default: break;
    }
}

void CMenu::OnKeyUp(int virtualKey) {
    if (virtualKey == plat::VK_SHIFT) m_bShift = false;
}

// ---------------------------------------------------------------------------
// The frame

void CMenu::Update() {
    NoteCall("CMenu::Update");
    if (!m_bOn) return;
    TraceTechs("CMenu::Update");
    // Done on each update, so the option can't stay on where pixel shader 3.0 is missing, whatever
    // the video page or the settings say.
    if (!GameSettings.m_bPixelShader30) GameSettings.m_bVideoOption6 = false;

    m_fFrameTime = Engine.GetFrameTime();
    m_fTotalTime += m_fFrameTime;
    m_fClickTimer += m_fFrameTime;
    // A double click lasts for one update: it is cleared here before the buttons are read.
    m_bDoubleClick = false;

    // While the background answers false, the page, the pointer and the volumes are left alone;
    // only the timers above have moved on.
    if (!m_Background.Update()) return;

    TraceTechs("CMenu::Update 1");
    // The answer is kept for the whole update. SlideOut may build the new page and clear the
    // request, and without the copy the click handling below would run on a page whose buttons
    // haven't been tested against the pointer yet.
    const bool pending = m_iPendingPage >= 0;
    if (!pending) SlideIn();
    if (!m_bOn) return;

    UpdatePointer();
    // While a page change runs the old page only slides away: no input.
    if (pending) SlideOut();
    else UpdateButtons();
    TraceTechs("CMenu::Update 2");

    if (!pending) {
        // A click counts when the button is let go over an entry, so a press can be called off by
        // moving away first.
        if (m_bButtonWasDown && !m_bButtonDown && m_pHovered) OnRelease(m_pHovered);
        if (m_bOn && ButtonWentDown() && (m_iPage == kPageLoad || m_iPage == kPageSave)) PressSlotList();
        // Off has set the volumes and the music for the game, and the lines below must not
        // override that.
        if (!m_bOn) return;
    }

    TraceTechs("CMenu::Update 3");
    // Set on each update, so a volume slider is heard while it is dragged.
    SoundMgr.Music_SetVolume(GameSettings.m_fMusicVolume);
    SoundMgr.SetMasterVolume(GameSettings.m_fSoundVolume);
    if (GameSettings.m_bMusic) SoundMgr.Music_Resume();
    else SoundMgr.Music_Pause();
    TraceTechs("CMenu::Update exit");
}

void CMenu::SlideIn() {
    // At 60 frames per second and sx = 1 a step is about 41 pixels, so the 472 pixels of slot 2
    // take 12 frames.
    const float step = kSlideInSpeed * Sx() * m_fFrameTime;
    for (submenu* entry = m_pHead; entry; entry = entry->next) {
        if (entry->slot < 0 || entry->x >= entry->targetX) continue;
        // The minimum stops the button exactly at its place, even after a long frame.
        entry->x = std::min(entry->x + step, entry->targetX);
    }
}

void CMenu::SlideOut() {
    bool framed = false;
    for (submenu* entry = m_pHead; entry; entry = entry->next) framed = framed || entry->slot >= 0;
    // A page without framed buttons, or an empty list as when the menu opens, has nothing to
    // slide, so the new page comes at once.
    if (!framed) {
        BuildPage();
        return;
    }
    // The lower frames leave faster.
    const float sx = Sx();
    for (submenu* entry = m_pHead; entry; entry = entry->next)
        if (entry->slot >= 0) entry->x -= (kSlideOutSpeed + kSlideOutPerSlot * float(entry->slot)) * sx * m_fFrameTime;
    // One framed button still in view holds the change back. The test follows the move, so the new
    // page is built in the same update in which the last button leaves.
    for (submenu* entry = m_pHead; entry; entry = entry->next)
        if (entry->slot >= 0 && entry->x > kSlideOutDone * sx) return;
    BuildPage();
}

void CMenu::UpdatePointer() {
    // The accumulators keep their clamped values, so the pointer never has
    // to travel back from beyond an edge.
    MouseStats& mouse = Mouse.m_Current;
    mouse.yaw = std::clamp(mouse.yaw, 0.0, std::numbers::pi);
    mouse.pitch = std::clamp(mouse.pitch, 0.0, std::numbers::pi);
    const float width = float(GameSettings.screenwidth), height = float(GameSettings.screenheight);
    // Half of pi puts the pointer mid-screen, at 512 on a width of 1024. The limit keeps 8 grid
    // units of its picture in view at the right and lower edges.
    m_fPointerX = std::min(float(mouse.yaw / std::numbers::pi) * width, width - 8.0f * Sx());
    m_fPointerY = std::min(float(mouse.pitch / std::numbers::pi) * height, height - 8.0f * Sy());
}

void CMenu::UpdateButtons() {
    // The old state must be kept before the new one is read, as Update finds the release by
    // comparing the two.
    m_bButtonWasDown = m_bButtonDown;
    const bool held = CmdMgr.IsMouseButtonDown(0);
    // A button that is to be ignored counts as up until it is really let go; only the next press
    // is seen.
    if (!held) m_bIgnoreButton = false;
    m_bButtonDown = held && !m_bIgnoreButton;

    // The list runs newest first: the last match is the one made first.
    const float sx = Sx(), sy = Sy();
    m_pHovered = nullptr;
    for (submenu* entry = m_pHead; entry; entry = entry->next) {
        // Labels and greyed entries can't be hovered, and so can't be pressed, edited or released
        // either.
        if (entry->kind == kLabel || entry->greyed) continue;
        // A framed button is tested against a fixed box of 216 by 48 grid units around its text,
        // whatever the words' length; an unframed entry against its measured width and a height of
        // 32.
        const bool inside =
            entry->slot >= 0
                ? InsideStrict(m_fPointerX, m_fPointerY, entry->x - 16 * sx, entry->y - 8 * sy, entry->x + 200 * sx,
                               entry->y + 40 * sy)
                : InsideStrict(m_fPointerX, m_fPointerY, entry->x, entry->y, entry->x + entry->width,
                               entry->y + 32 * sy);
        if (inside) m_pHovered = entry;
    }

    m_pPressed = m_bButtonDown ? m_pHovered : nullptr;
    // Pressing a field starts editing with the caret at the end, and pressing another kind of
    // entry ends it. A press on empty space, or on the field already edited, changes neither the
    // field nor the caret.
    if (m_pPressed && m_pPressed != m_pEdited) {
        if (m_pPressed->kind == kField) {
            m_pEdited = m_pPressed;
            m_iCaret = uint32_t(std::strlen(m_pEdited->text));
        } else {
            m_pEdited = nullptr;
        }
    }
    // What follows runs on each update while the button is held, not once per press, so the page
    // functions called here must bear being repeated.
    if (!m_bButtonDown) return;

    DragSliders();
    switch (m_iPage) {
    case kPageNewGame:
    case kPageHostHero: PressHeroAndDifficulty(); break;
    case kPageHostTeam:
    case kPageJoinTeam: PressTeams(); break;
    case kPagePlayerSettings: PressColorSwatches(); break;
    case kPageJoin: PressServerList(); break;
    default: break;
    }
}

void CMenu::DragSliders() {
    for (uint32_t i = 0; i < m_nSliders; ++i) {
        const float x = m_SliderX[i], y = m_SliderY[i], w = m_SliderWidth[i], h = m_SliderHeight[i];
        // The borders count as inside here, so both 0 and 1 can be reached. With x = 200 and w =
        // 400, a pointer at 300 sets 0.25. The width test also keeps the division below from
        // dividing by zero.
        if (m_fPointerX < x || m_fPointerX > x + w || m_fPointerY < y || m_fPointerY > y + h || w <= 0.0f) continue;
        *m_pSliderValues[i] = std::clamp((m_fPointerX - x) / w, 0.0f, 1.0f);
    }
}

void CMenu::Render() {
    NoteCall("CMenu::Render");
    if (!m_bOn) return;
    TraceTechs("CMenu::Render");
    // The gamma is sent to the camera only when the slider's value differs from the one last
    // applied.
    if (m_fGammaFraction != m_fGammaApplied) {
        Camera.SetGamma(3.0f * m_fGammaFraction);
        m_fGammaApplied = m_fGammaFraction;
    }

    // The background reads these flags when it draws, so they must be set before its Render.
    m_Background.m_bCharacterFrame = m_iPage == kPageNewGame || m_iPage == kPageHostTeam || m_iPage == kPageJoinTeam;
    m_Background.m_bLoadFrame = m_iPage == kPageLoad || m_iPage == kPageSave;
    if (!m_Background.Render()) return;

    if (m_iPage == kPageKeys || m_iPage == kPageKeysMore) DrawKeyTable();
    DrawPage();
    if (m_iPage == kPagePlayerSettings) DrawColorSwatches();
    if (m_iPage == kPageJoin) DrawServerList();

    // Drawn last, so that it lies over the page. Its top left corner is the point that the hit
    // tests use.
    DrawQuad(m_Pointer, m_fPointerX, m_fPointerY, m_fPointerX + 32 * Sx(), m_fPointerY + 32 * Sy(), kWhite);
    TraceTechs("exiting CMenu::Render");
}

void CMenu::DrawPage() {
    // Until the first page has been built there are no entries, and nothing of a page is drawn.
    if (!m_pHead) return;
    const float sx = Sx(), sy = Sy();

    // Behind the entries.
    if (m_iPage == kPageLoad || m_iPage == kPageSave) DrawSlotPage();
    if (m_iPage == kPageInformation) DrawCreditsPicture();

    for (submenu* entry = m_pHead; entry; entry = entry->next) {
        // The slot indexes the frame pictures, so one outside the array must be passed over.
        if (entry->slot < 0 || entry->slot >= kButtonFrames) continue;
        ERect& frame = m_ButtonFrames[entry->slot];
        // The frame is placed from the entry's current x, so it slides along with its text. It
        // measures 256 by 56 grid units, a little more than the area that reacts to the pointer.
        const float x1 = entry->x - 32 * sx, y1 = entry->y - 12 * sy;
        const float x2 = entry->x + 224 * sx, y2 = entry->y + 44 * sy;
        DrawQuad(frame, x1, y1 + 8 * sy, x2, y2 + 8 * sy, kColorShadow);
        DrawQuad(frame, x1, y1, x2, y2, kWhite);
    }

    ERect& panel2 = m_Pictures[kPicPanel2Lines];
    if ((m_iPage == kPageLoad || m_iPage == kPageSave) && (m_bOverwriteConfirm || m_bDeleteConfirm))
        DrawPanel(panel2, 182, 230, 452, 410);
    if (m_iPage == kPageQuit) DrawPanel(panel2, 332, 290, 692, 526);
    if (m_iPage == kPageNewGameConfirm) DrawPanel(panel2, 332, 280, 692, 536);

    switch (m_iPage) {
    case kPageNewGame:
    case kPageHostHero: DrawNewGamePictures(); break;
    case kPageHostTeam:
    case kPageJoinTeam: DrawTeamPictures(); break;
    case kPageVideo:
    case kPageAudio:
    case kPageGameOptions: DrawOptionPictures(); break;
    case kPageHostSettings:
    case kPagePlayerSettings: DrawPanel(m_Pictures[kPicPanel], 200, 240, 824, 470); break;
    default: break;
    }

    // The texts come after the frames, panels and pictures, which would otherwise cover them.
    DrawEntryTexts();

    switch (m_iPage) {
    case kPageNewGame:
    case kPageHostHero: DrawNewGameTexts(); break;
    case kPageHostTeam:
    case kPageJoinTeam: DrawTeamTexts(); break;
    case kPageInformation: DrawCredits(); break;
    default: break;
    }

    if (!GameSettings.m_bPixelShader20) {
        EFont.SetRenderStates();
        EFont.DrawText(TextKeys.GetText(">WARN0"), 512 * sx, 700 * sy, kWarningColor, kFont, 1.0f, true, false);
        EFont.DrawText(TextKeys.GetText(">WARN1"), 512 * sx, 730 * sy, kWarningColor, kFont, 1.0f, true, false);
        EFont.RestoreRenderStates();
    }

    DrawSliders();
}

void CMenu::DrawEntryTexts() {
    const float sx = Sx(), sy = Sy();
    const bool sliding = m_iPendingPage >= 0;
    EFont.SetRenderStates();
    for (submenu* entry = m_pHead; entry; entry = entry->next) {
        // While the old page leaves, only framed buttons slide; the other texts vanish at once
        // instead of standing still.
        if (sliding && entry->slot < 0) continue;
        const float x = entry->x, y = entry->y, size = entry->size;
        if (entry->greyed) {
            EFont.DrawText(entry->text, x, y, kColorGrey, kFont, size, false, false);
            continue;
        }
        const char* text = entry->text;
        // One byte more than an entry's text, for the caret's bar.
        char withCaret[submenu::kTextBytes + 1];
        const bool edited = entry == m_pEdited;
        if (edited) {
            const size_t length = std::strlen(entry->text);
            // The caret is limited again for drawing, since the text can have become shorter
            // without a key being pressed. "ABC" with the caret at 1 is shown as "A|BC".
            const size_t caret = std::min<size_t>(m_iCaret, length);
            std::snprintf(withCaret, sizeof withCaret, "%.*s|%s", int(caret), entry->text, entry->text + caret);
            text = withCaret;
        }
        // The shadow is square on any screen: sx both ways.
        EFont.DrawText(text, x + 2.5f * sx, y + 2.5f * sx, kBlack, kFont, size, false, false);
        if (entry->kind == kLabel) {
            EFont.DrawText(text, x, y, kColorLabel, kFont, size, false, false);
        } else if (edited) {
            EFont.DrawText(text, x, y, kColorEdited, kFont, size, false, false);
        } else if (entry == m_pPressed) {
            // The words move right and down while their shadow stays, so the button looks pushed
            // in.
            EFont.DrawText(text, x + 1.875f * sx, y + 3.75f * sy, kColorPressed, kFont, size, false, false);
        } else {
            EFont.DrawText(text, x, y, entry == m_pHovered ? kColorHovered : kColorButton, kFont, size, false, false);
        }
    }
    EFont.RestoreRenderStates();
}

void CMenu::DrawSliders() {
    const float sx = Sx(), sy = Sy();
    ERect& bar = m_Pictures[kPicSliderBar];
    ERect& fill = m_Pictures[kPicSlider];
    for (uint32_t i = 0; i < m_nSliders; ++i) {
        const float x = m_SliderX[i], y = m_SliderY[i], w = m_SliderWidth[i], h = m_SliderHeight[i];
        DrawQuad(bar, x - 4 * sx, y - 4 * sy, x + w + 4 * sx, y + h + 4 * sy, kWhite);
        // Without the fill's picture the bar is still drawn, and the loop goes on to the next
        // slider.
        if (!fill.IsCreated()) continue;
        // A value stored outside 0..1 is drawn at the nearest end and kept.
        const float value = std::clamp(*m_pSliderValues[i], 0.0f, 1.0f);
        // A value of 0.25 on a slider 400 wide ends the fill 100 from its left edge, and the
        // texture is cut at 0.25 as well.
        const float right = x + value * w;
        // The fill is cut, not stretched: its texture ends where the value does.
        fill.SetColor(kWhite);
        fill.SetCorners(x, y, right, y, right, y + h, x, y + h, 0.0f, value, 0.0f, 1.0f, 1.0f);
        fill.SetRenderStates(false);
        fill.Render();
        fill.RestoreRenderStates();
    }
}

// ---------------------------------------------------------------------------
// Drawing helpers of the pages (grid positions)

void CMenu::DrawPicture(ERect& picture, float x1, float y1, float x2, float y2, uint32_t color) {
    const float sx = Sx(), sy = Sy();
    DrawQuad(picture, x1 * sx, y1 * sy, x2 * sx, y2 * sy, color);
}

void CMenu::DrawPanel(ERect& picture, float x1, float y1, float x2, float y2) {
    // The shadow, 4 to the right and 8 down, has to be drawn first so that the panel covers it.
    DrawPicture(picture, x1 + 4, y1 + 8, x2 + 4, y2 + 8, kColorShadow);
    DrawPicture(picture, x1, y1, x2, y2, kWhite);
}

void CMenu::DrawShadowedText(const char* text, float x, float y, uint32_t color, float size, bool centred,
                             bool rightAligned) {
    // A missing text draws nothing, and the font's states are left untouched.
    if (!text) return;
    const float sx = Sx(), sy = Sy();
    EFont.SetRenderStates();
    EFont.DrawText(text, x * sx + 2 * sx, y * sy + 2 * sx, kBlack, kFont, size, centred, rightAligned);
    EFont.DrawText(text, x * sx, y * sy, color, kFont, size, centred, rightAligned);
    EFont.RestoreRenderStates();
}

bool CMenu::PointerInside(float x1, float y1, float x2, float y2) const {
    // The rectangle comes in grid units but the pointer is kept in pixels, so the corners are
    // scaled before the test.
    const float sx = Sx(), sy = Sy();
    return InsideStrict(m_fPointerX, m_fPointerY, x1 * sx, y1 * sy, x2 * sx, y2 * sy);
}
