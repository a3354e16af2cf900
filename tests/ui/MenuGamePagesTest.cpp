// The menu's main, new-game, load, save and quit pages, driven page by page:
// which buttons are greyed, what a new game clears, and the slot list of the
// load and save pages (rows, double clicks, arrows, the overwrite and delete
// questions) on real saved games in a temporary "save\" folder.
#include "tests/game/SaveTestSupport.h"

#include "base/Console.h"
#include "engine/DeviceGlobals.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/PlayerStatus.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "render/EFont.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace savetest;

namespace {

// Texts of our own for the keys these pages show, so that one can be told
// from another whatever the shipped file holds.
constexpr const char* kPageKeys =
    ">MMNewGame New game\n>MMMulti Multiplayer\n>MMLoad Load\n>MMSave Save\n>MMConfig Options\n"
    ">MMInfo Credits\n>MMQuit Quit\n>MBack Back\n>MQQuit Really quit\n>MQBack Back to the game\n"
    ">MYes Yes\n>MNo No\n>SGMOv Overwrite?\n>CMDDelete Delete\n>LGMDetails Details\n>S00 New save\n";

// A device that is the game's while this lives.
struct GameDevice {
    explicit GameDevice(plat::gfx::Device* device) { g_pD3DInterface = device; }
    ~GameDevice() { g_pD3DInterface = nullptr; }
};

class MenuPages : public SaveTree {
protected:
    static constexpr float kFrame = 0.05f;

    MenuPages() {
        Write("scripts/text_keys.txt", Read("scripts/text_keys.txt") + "\n" + kPageKeys);
        TextKeys.Init();
        // A screen larger than the layout grid, so that grid and pixels differ.
        GameSettings.screenwidth = 1280;
        GameSettings.screenheight = 960;
        GameSettings.m_fScaleX = GameSettings.m_fScaleY = 1.25f;
        Menu.m_bOn = true;
        Menu.m_bButtonDown = Menu.m_bButtonWasDown = false;
        GameSettings.m_bGameActive = false;
    }

    // The page as the menu builds it when it is entered.
    static void Enter(int page) {
        Menu.ClearEntries();
        Menu.m_iPage = page;
        Menu.m_iPendingPage = -1;
        Menu.m_bOverwriteConfirm = Menu.m_bDeleteConfirm = false;
        switch (page) {
        case CMenu::kPageMain: Menu.BuildMainPage(); break;
        case CMenu::kPageLoad: Menu.BuildSlotPage(false); break;
        case CMenu::kPageSave: Menu.BuildSlotPage(true); break;
        case CMenu::kPageQuit: Menu.BuildQuitPage(); break;
        default: FAIL() << "no builder for page " << page;
        }
    }

    // One menu frame's clock, as the menu's update keeps it for these pages.
    static void Tick(float seconds = kFrame) {
        Menu.m_fFrameTime = seconds;
        Menu.m_fClickTimer += seconds;
        Menu.m_bDoubleClick = false;
        Menu.m_bButtonWasDown = Menu.m_bButtonDown;
    }
    static void PointAt(float x, float y) {
        Menu.m_fPointerX = x * GameSettings.m_fScaleX;
        Menu.m_fPointerY = y * GameSettings.m_fScaleY;
    }
    // The button goes down over a point of the grid, `sincePress` seconds
    // after the previous press (a press and a release take a frame each).
    static void Press(float x, float y, float sincePress = 2 * kFrame) {
        PointAt(x, y);
        Tick(sincePress - kFrame);
        Menu.m_bButtonDown = true;
        Menu.DrawSlotPage();
        if (Menu.ButtonWentDown()) Menu.PressSlotList();
    }
    static void Release() {
        Tick();
        Menu.m_bButtonDown = false;
        Menu.m_bIgnoreButton = false;
    }
    static void Click(float x, float y, float sincePress = 2 * kFrame) {
        Press(x, y, sincePress);
        Release();
    }
    // The middle of a slot row of the list.
    static void ClickRow(int row, float sincePress = 2 * kFrame) { Click(650, 243 + 46.0f * float(row), sincePress); }

    // A save file as far as the slot list reads it, and its picture; a
    // later minute lists it earlier.
    void WriteSave(const std::string& name, const std::string& description, int minute) const {
        Bytes b;
        AppendInt(b, uint32_t(SaveMgr::kVersion));
        b.push_back(0);
        AppendInt(b, 1);
        AppendText(b, "worlds\\a.w");
        AppendText(b, description);
        for (int v : {2026, 5, 5, 1, 9, minute, 0, 0}) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        WriteBytes("save/" + name + ".sav", b);
        Write("save/" + name + ".bmp", "");
    }

    static std::string EntryText(int id) {
        const submenu* e = Menu.FindEntry(id);
        return e ? e->text : "(no entry " + std::to_string(id) + ")";
    }
    static bool Greyed(int id) {
        const submenu* e = Menu.FindEntry(id);
        EXPECT_NE(e, nullptr) << "entry " << id;
        return e && e->greyed;
    }
    static std::string Selected() { return Menu.m_pSelectedSlot ? Menu.m_pSelectedSlot->name : "(none)"; }
    // The description a save on disk shows in the list.
    static std::string StoredDescription(const std::string& name) {
        SaveMgr.ScanSaves();
        for (const SaveSlot* s = SaveMgr.m_pFileList; s; s = s->next)
            if (name == s->name) return s->description;
        return "(no save " + name + ")";
    }
};

// ">MMSave" needs a world with both heroes alive, ">MQBack" a world, and
// ">MMMulti" the console variable from "zq.cfg".
TEST_F(MenuPages, GreyedButtonsFollowTheWorldTheDeadAndTheMultiplayerSwitch) {
    struct Case {
        const char* what;
        bool world;
        bool dead;
        bool partnerDead;
        const char* config;   // "zq.cfg"
        bool saveGreyed;
        bool quitBackGreyed;
        bool multiGreyed;
    } cases[] = {
        {"a world, alive", true, false, false, "", false, false, true},
        {"no world", false, false, false, "", true, true, true},
        {"the player dead", true, true, false, "", true, false, true},
        {"the partner dead", true, false, true, "", true, false, true},
        {"multiplayer switched on", true, false, false, "EnableMultiplayer 1\n", false, false, false},
        {"multiplayer switched off", true, false, false, "EnableMultiplayer 0\n", false, false, true},
        {"a value the switch cannot take", true, false, false, "EnableMultiplayer 2\n", false, false, true},
    };
    for (const Case& c : cases) {
        GameSettings.EnableMultiplayer = false;
        Write("zq.cfg", c.config);
        Console.ReadConfigFile("zq.cfg");
        EngineTestAccess::WorldLoaded() = c.world;
        PlayerStatus.m_bDead = c.dead;
        Panel.SetMissionLost(c.partnerDead);

        Enter(CMenu::kPageMain);
        EXPECT_EQ(EntryText(3), "Save") << c.what;
        EXPECT_EQ(Greyed(3), c.saveGreyed) << c.what;
        EXPECT_EQ(EntryText(1), "Multiplayer") << c.what;
        EXPECT_EQ(Greyed(1), c.multiGreyed) << c.what;
        for (int id : {0, 2, 4, 5, 6}) EXPECT_FALSE(Greyed(id)) << c.what << ": entry " << id;
        Enter(CMenu::kPageQuit);
        EXPECT_EQ(EntryText(2), "Back to the game") << c.what;
        EXPECT_EQ(Greyed(2), c.quitBackGreyed) << c.what;
    }
}

TEST_F(MenuPages, MainPageButtonsLeadToTheirPagesAndNewGameAsksFirstOverAWorld) {
    struct Case {
        int id;
        bool world;
        int page;
    } cases[] = {
        {0, true, CMenu::kPageNewGameConfirm}, {0, false, CMenu::kPageNewGame}, {1, true, CMenu::kPageMultiplayer},
        {2, true, CMenu::kPageLoad},           {3, true, CMenu::kPageSave},     {4, true, CMenu::kPageOptions},
        {5, true, CMenu::kPageInformation},    {6, false, CMenu::kPageQuit},
    };
    for (const Case& c : cases) {
        EngineTestAccess::WorldLoaded() = c.world;
        Menu.m_iPendingPage = -1;
        Menu.OnMainPageRelease(c.id);
        EXPECT_EQ(Menu.m_iPendingPage, c.page) << "entry " << c.id;
    }

    // The column on the layout grid, in the screen's pixels: the last
    // button in the last frame.
    Enter(CMenu::kPageMain);
    const submenu* quit = Menu.FindEntry(6);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->targetX, 150 * 1.25f);
    EXPECT_EQ(quit->y, (200 + 6 * 56) * 1.25f);
    EXPECT_EQ(quit->slot, 5);
}

TEST_F(MenuPages, QuitLeavesTheProgramAndBackToTheGameOnlyClosesTheMenu) {
    Enter(CMenu::kPageQuit);
    Menu.OnQuitRelease(2);
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_FALSE(Engine.QuitRequested());

    Menu.m_bOn = true;
    Enter(CMenu::kPageQuit);
    Menu.OnQuitRelease(1);
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_TRUE(Engine.QuitRequested());
}

// A new game: the menu goes, the new-game world is asked for, and only then
// is the old game cleared: weapons, items, level variables, both heroes'
// deaths, health and the whole game's statistics; the stored session stops
// hosting and a host chosen in the lobby is forgotten.
TEST_F(MenuPages, ANewGameClosesTheMenuAsksForItsWorldThenClearsTheOldGame) {
    SaveTree::Enter("worlds\\a.w");
    ItemInstance& knife = ItemMgr.m_Items[7];
    knife.used = true;
    knife.desc = ItemMgr.AddDescription();
    Bronie.m_pCurrentWeapon = &knife;
    GameAI.SetVariable("door_open");
    PlayerStatus.m_bDead = true;
    Panel.SetMissionLost(true);
    PlayerStatus.m_fMaxHealth = 150.0f;
    PlayerStatus.m_fHealth = 0.0f;
    for (int32_t* pair : {PlayerStatus.m_iShots, PlayerStatus.m_iHits, PlayerStatus.m_iShotKills,
                          PlayerStatus.m_iKills, PlayerStatus.m_iHeadShots, PlayerStatus.m_iMeleeHits,
                          PlayerStatus.m_iMedkitsUsed})
        pair[PlayerStatus::kWorld] = pair[PlayerStatus::kGame] = 9;
    strMultiSession hosting;
    hosting.m_bHost = 1;
    CopyText(hosting.m_szWorld, sizeof hosting.m_szWorld, "worlds\\arena.w");
    uint8_t stored[strMultiSession::kBytes];
    hosting.Write(stored);
    WriteBytes("scripts/sp.bin", Bytes(stored, stored + sizeof stored));
    MultiTestAccess::SetRole(NetRole::Client);
    MultiTestAccess::HostSelected() = true;

    // What stands when the world is asked for.
    struct AtWorldRequest {
        bool seen = false, menuOn = true, weaponHeld = false, itemsLeft = false, dead = false;
    };
    static AtWorldRequest atRequest;
    atRequest = AtWorldRequest();
    const CallObserver previous = SetCallObserver([](const char* call) {
        if (std::string(call) != "EEngine::StartWorld" || atRequest.seen) return;
        atRequest = {true, Menu.IsOn(), Bronie.m_pCurrentWeapon != nullptr, ItemMgr.CountUsed() > 0,
                     PlayerStatus.m_bDead};
    });
    Menu.OnNewGameRelease(1);
    SetCallObserver(previous);

    ASSERT_TRUE(atRequest.seen);
    EXPECT_FALSE(atRequest.menuOn) << "the menu is off before the world is asked for";
    EXPECT_TRUE(atRequest.weaponHeld && atRequest.itemsLeft && atRequest.dead) << "nothing cleared before";
    EXPECT_STREQ(Engine.WorldToStart(), "worlds\\05_siberia_02_tobiah.w");

    EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
    EXPECT_EQ(ItemMgr.CountUsed(), 0);
    EXPECT_FALSE(GameAI.IsVariableSet("door_open"));
    EXPECT_FALSE(PlayerStatus.m_bDead);
    EXPECT_FALSE(Panel.IsMissionLost());
    EXPECT_EQ(PlayerStatus.m_fHealth, 150.0f);
    for (const int32_t* pair : {PlayerStatus.m_iShots, PlayerStatus.m_iHits, PlayerStatus.m_iShotKills,
                                PlayerStatus.m_iKills, PlayerStatus.m_iHeadShots, PlayerStatus.m_iMeleeHits,
                                PlayerStatus.m_iMedkitsUsed}) {
        EXPECT_EQ(pair[PlayerStatus::kGame], 0);
        EXPECT_EQ(pair[PlayerStatus::kWorld], 9) << "the world's half is the world entry's";
    }

    strMultiSession written;
    const Bytes file = File("scripts/sp.bin");
    ASSERT_EQ(file.size(), strMultiSession::kBytes);
    ASSERT_TRUE(written.Read(file.data()));
    EXPECT_EQ(written.m_bHost, 0);
    EXPECT_STREQ(written.m_szWorld, "worlds\\arena.w") << "the rest of the stored session stays";
    EXPECT_EQ(Multi.Role(), NetRole::Single) << "the network interfaces are down";
    EXPECT_FALSE(MultiTestAccess::HostSelected());
}

// The new-game page's pictures: the difficulty is chosen by its picture; the
// hero byte always ends at 0, since the level set-up chooses the hero.
TEST_F(MenuPages, PressingThePicturesChoosesTheDifficultyAndLeavesTheHeroByteAt0) {
    struct Case {
        float x, y;
        int32_t difficulty;   // from 1
    } cases[] = {
        {400, 570, 0}, {500, 570, 1},  {600, 570, 2}, {384, 570, 1}, {446, 570, 1}, {460, 570, 1},
        {400, 540, 1}, {400, 600, 1},  {300, 300, 1}, {700, 300, 1}, {640, 570, 1}, {577, 570, 1},
    };
    for (const Case& c : cases) {
        GameSettings.Difficulty = 1;
        GameSettings.m_bFirstHero = true;
        PointAt(c.x, c.y);
        Menu.PressHeroAndDifficulty();
        EXPECT_EQ(GameSettings.Difficulty, c.difficulty) << c.x << ", " << c.y;
        EXPECT_FALSE(GameSettings.m_bFirstHero) << c.x << ", " << c.y;
    }
}

// The save page's first row is the new save: a double click saves at once
// and closes the menu; a double click on an existing save asks first, and
// its "yes" saves over it with the description of the field.
TEST_F(MenuPages, TheFirstRowSavesAtOnceOtherRowsAfterTheQuestion) {
    SaveTree::Enter("worlds\\a.w");
    CopyText(GameSettings.m_szLevelText, sizeof GameSettings.m_szLevelText, "The yard");
    SaveMgr.Save("4", false, "Older");
    ASSERT_TRUE(Exists("save/4.sav"));

    Enter(CMenu::kPageSave);
    EXPECT_EQ(Selected(), "5") << "the new save is named after the highest slot";
    EXPECT_EQ(EntryText(4), "New save");
    ClickRow(0);
    EXPECT_TRUE(Menu.IsOn());
    EXPECT_FALSE(Exists("save/5.sav")) << "one click selects";
    ClickRow(0);
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_FALSE(Menu.m_bOverwriteConfirm);
    EXPECT_EQ(StoredDescription("5"), "The yard") << "a double click gives no description";

    Menu.m_bOn = true;
    Enter(CMenu::kPageSave);   // the new save "6", then "5", then "4"
    ClickRow(2);
    EXPECT_EQ(Selected(), "4");
    EXPECT_EQ(EntryText(4), "Older");
    Press(650, 335);
    EXPECT_TRUE(Menu.IsOn());
    EXPECT_TRUE(Menu.m_bOverwriteConfirm);
    EXPECT_TRUE(Menu.m_bIgnoreButton) << "the press that asked does not answer";
    Release();
    EXPECT_EQ(EntryText(5), "Overwrite?");
    EXPECT_EQ(EntryText(6), "Yes");
    EXPECT_EQ(EntryText(7), "No");
    ClickRow(1);
    EXPECT_EQ(Selected(), "4") << "no row is chosen while the question is up";

    Menu.SetEntryText(4, "Before the gate", false, false);
    Menu.OnSavePageRelease(6);
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_EQ(StoredDescription("4"), "Before the gate");
    EXPECT_FALSE(Exists("save/6.sav"));

    // The save button: the new row at once with the field's text; an
    // existing row asks, and "no" asks the page to be built again.
    Menu.m_bOn = true;
    Enter(CMenu::kPageSave);
    Menu.SetEntryText(4, "By the button", false, false);
    Menu.OnSavePageRelease(1);
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_EQ(StoredDescription("6"), "By the button");

    Menu.m_bOn = true;
    Enter(CMenu::kPageSave);
    ClickRow(1);
    Menu.OnSavePageRelease(1);
    EXPECT_TRUE(Menu.m_bOverwriteConfirm);
    Menu.OnSavePageRelease(7);
    EXPECT_FALSE(Menu.m_bOverwriteConfirm);
    EXPECT_EQ(Menu.m_iPendingPage, CMenu::kPageSave);
    EXPECT_TRUE(Menu.IsOn());
}

// Two presses on one row within 0.4 s make a double click (here: the
// question over an existing save); a press on another row in between starts
// again; a press below the last drawn row does nothing at all.
TEST_F(MenuPages, ADoubleClickIsTwoPressesOnOneRowWithin04Seconds) {
    WriteSave("a", "First", 50);
    WriteSave("b", "Second", 40);
    struct Press {
        int row;
        float wait;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
        bool asked;
        std::string selected;
    } cases[] = {
        {"quickly on one row", {{1, 0.1f}, {1, 0.35f}}, true, "a"},
        {"slowly on one row", {{1, 0.1f}, {1, 0.45f}}, false, "a"},
        {"another row between", {{1, 0.1f}, {2, 0.1f}, {1, 0.1f}}, false, "a"},
        {"on the second row", {{2, 0.1f}, {2, 0.1f}}, true, "b"},
        {"below the last row between", {{1, 0.1f}, {3, 0.1f}, {1, 0.1f}}, true, "a"},
        {"below the last row twice", {{3, 0.1f}, {3, 0.1f}}, false, "1"},
    };
    for (const Case& c : cases) {
        Enter(CMenu::kPageSave);   // the new save, "a", "b"
        Menu.DrawSlotPage();
        ASSERT_EQ(Menu.m_nRowsDrawn, 3) << c.what;
        Menu.m_iLastClickedRow = -1;
        for (const Press& p : c.presses) ClickRow(p.row, p.wait);
        EXPECT_EQ(Menu.m_bOverwriteConfirm, c.asked) << c.what;
        EXPECT_EQ(Selected(), c.selected) << c.what;
    }
}

// Held arrows: a step at once, then one every 0.3 s; the row goes down to
// the seventh, then the list moves; never past the last slot; back up the
// same way.
TEST_F(MenuPages, HeldArrowsStepAtOnceThenEvery03SecondsWithinTheList) {
    for (int i = 0; i < 10; ++i) WriteSave("s" + std::to_string(i), "Save " + std::to_string(i), 50 - i);
    Enter(CMenu::kPageLoad);
    ASSERT_EQ(Menu.m_nSlots, 10);
    auto hold = [](float y, int frames) {
        PointAt(858, y);
        Menu.m_bButtonDown = true;
        for (int i = 0; i < frames; ++i) {
            Tick();
            Menu.DrawSlotPage();
        }
    };
    auto position = [] { return std::make_pair(Menu.m_iFirstSlot, Menu.m_iSelectedRow); };
    using Position = std::pair<uint32_t, uint32_t>;
    constexpr float kDown = 520, kUp = 230;

    // The positions a hold passes through, each once.
    auto positions = [&](float y, int frames) {
        std::vector<Position> seen;
        Position last = position();
        for (int i = 0; i < frames; ++i) {
            hold(y, 1);
            if (position() != last) seen.push_back(last = position());
        }
        return seen;
    };
    auto letGo = [] {
        Menu.m_bButtonDown = false;
        Tick();
        Menu.DrawSlotPage();
    };

    hold(kDown, 1);
    EXPECT_EQ(position(), Position(0, 1)) << "the first step at once";
    EXPECT_EQ(Selected(), "s1");
    hold(kDown, 5);   // 0.3 s held
    EXPECT_EQ(position(), Position(0, 1)) << "the second step not sooner";
    hold(kDown, 2);   // 0.4 s held
    EXPECT_EQ(position(), Position(0, 2)) << "and not much later";
    const std::vector<Position> down = positions(kDown, 200);
    EXPECT_EQ(down, (std::vector<Position>{{0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 6}, {2, 6}, {3, 6}}))
        << "the row stops at the seventh, then the list moves up to its last slot";
    EXPECT_EQ(Selected(), "s9");

    letGo();
    hold(kUp, 1);
    EXPECT_EQ(position(), Position(3, 5)) << "a new hold steps at once";
    const std::vector<Position> up = positions(kUp, 200);
    ASSERT_FALSE(up.empty());
    EXPECT_EQ(up.front(), Position(3, 4));
    EXPECT_EQ(up.back(), Position(0, 0));
    EXPECT_EQ(up.size(), 8u) << "the row up to the first, then the list";
    EXPECT_EQ(Selected(), "s0");
}

// Dragging the scroll bar's knob picks the first visible slot from where the
// pointer stands on the track; outside the track or with the button up the
// list stays.
TEST_F(MenuPages, DraggingTheKnobPicksTheFirstVisibleSlot) {
    for (int i = 0; i < 10; ++i) WriteSave("s" + std::to_string(i), "Save " + std::to_string(i), 50 - i);
    Enter(CMenu::kPageLoad);
    struct Case {
        float x, y;
        bool down;
        uint32_t first;   // from 4
    } cases[] = {
        {858, 268, true, 0}, {858, 300, true, 1}, {858, 400, true, 5}, {858, 490, true, 8},
        {858, 267, true, 4}, {858, 491, true, 4}, {842, 400, true, 4}, {874, 400, true, 4}, {858, 400, false, 4},
    };
    for (const Case& c : cases) {
        Menu.m_iFirstSlot = 4;
        Menu.m_iSelectedRow = 0;
        Menu.SelectSlot();
        PointAt(c.x, c.y);
        Menu.m_bButtonDown = c.down;
        Tick();
        Menu.DrawSlotPage();
        EXPECT_EQ(Menu.m_iFirstSlot, c.first) << c.x << ", " << c.y;
        EXPECT_EQ(Selected(), "s" + std::to_string(c.first)) << c.x << ", " << c.y;
    }
    Menu.m_bButtonDown = false;
}

// The trash can asks; "yes" on the load page deletes the save and its
// picture, and the page built again lists the rest. A file that cannot be
// deleted is said on the console.
TEST_F(MenuPages, DeletingFromTheLoadPageRemovesBothFilesAndTheSlot) {
    WriteSave("a", "First", 50);
    WriteSave("b", "Second", 40);
    Enter(CMenu::kPageLoad);
    Menu.DrawSlotPage();
    ClickRow(1);
    ASSERT_EQ(Selected(), "b");
    Click(759, 569);
    EXPECT_TRUE(Menu.m_bDeleteConfirm);
    EXPECT_EQ(EntryText(5), "Delete?");
    EXPECT_EQ(EntryText(6), "Yes");

    Menu.OnLoadPageRelease(6);
    EXPECT_FALSE(Exists("save/b.sav"));
    EXPECT_FALSE(Exists("save/b.bmp"));
    EXPECT_TRUE(Exists("save/a.sav"));
    EXPECT_FALSE(Menu.m_bDeleteConfirm);
    EXPECT_EQ(Menu.m_iPendingPage, CMenu::kPageLoad);
    Enter(CMenu::kPageLoad);
    EXPECT_EQ(Menu.m_nSlots, 1);
    EXPECT_EQ(Selected(), "a");

    // "No" keeps the files.
    Menu.DrawSlotPage();
    Click(759, 569);
    Menu.OnLoadPageRelease(7);
    EXPECT_FALSE(Menu.m_bDeleteConfirm);
    EXPECT_TRUE(Exists("save/a.sav"));

    // A picture that cannot be deleted: the save goes, a line says so.
    std::filesystem::remove(Root() + "/save/a.bmp");
    std::filesystem::create_directories(Root() + "/save/a.bmp/inside");
    Enter(CMenu::kPageLoad);
    Menu.DrawSlotPage();
    Click(759, 569);
    Menu.OnLoadPageRelease(6);
    EXPECT_FALSE(Exists("save/a.sav"));
    EXPECT_TRUE(test::ConsoleHasLine("Can't delete saved game file save\\a.bmp"));
}

// The texts drawn in the given colours, as the font is asked for them.
struct Drawn {
    std::string text;
    float x, y;
    uint32_t color;
    bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << '"' << d.text << "\" at " << d.x << ", " << d.y << " colour " << std::hex << d.color << std::dec;
}
std::vector<Drawn>& DrawnTexts() {
    static std::vector<Drawn> drawn;
    return drawn;
}
template <class Draw>
std::vector<Drawn> TextsDrawn(std::vector<uint32_t> colors, Draw draw) {
    static std::vector<uint32_t> wanted;
    wanted = std::move(colors);
    DrawnTexts().clear();
    const TextObserver previous = SetTextObserver([](const DrawnText& t) {
        if (std::find(wanted.begin(), wanted.end(), t.color) != wanted.end())
            DrawnTexts().push_back({t.text, t.x, t.y, t.color});
    });
    draw();
    SetTextObserver(previous);
    return DrawnTexts();
}

// The list takes a row for each save with a description, from the first
// visible one; the selected row is lit, and the selected save's date,
// difficulty and hero stand beside the thumbnail.
TEST_F(MenuPages, TheListDrawsTheSavesWithADescriptionAndTheSelectedOneLit) {
    WriteSave("a", "First", 50);
    WriteSave("e", "", 45);
    WriteSave("b", "Second", 40);
    WriteSave("c", "Third", 30);
    Enter(CMenu::kPageLoad);
    const float s = 1.25f;   // the layout factor
    const uint32_t grey = CMenu::kColorGrey, lit = CMenu::kColorPressed;
    const SaveSlot* first = Menu.m_pSelectedSlot;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextsDrawn({grey, lit}, [] { Menu.DrawSlotPage(); }),
              (std::vector<Drawn>{{first->dateText, 448 * s, 422 * s, grey},
                                  {first->difficultyText, 448 * s, 456 * s, grey},
                                  {first->heroText, 448 * s, 490 * s, grey},
                                  {"First", 490 * s, 230 * s, lit},
                                  {"Second", 490 * s, 276 * s, grey},
                                  {"Third", 490 * s, 322 * s, grey}}));
    EXPECT_EQ(Menu.m_nRowsDrawn, 3);

    Menu.m_iFirstSlot = 1;   // the list scrolled by one
    Menu.m_iSelectedRow = 1;
    const std::vector<Drawn> rows = TextsDrawn({grey, lit}, [] { Menu.DrawSlotPage(); });
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], (Drawn{"Second", 490 * s, 230 * s, grey}));
    EXPECT_EQ(rows[4], (Drawn{"Third", 490 * s, 276 * s, lit}));
    EXPECT_EQ(Menu.m_nRowsDrawn, 2);
}

// Files the list draws no row for (one of another version, one without a
// description) stand among the saves: every row selects the save it shows,
// scrolled or not, and the delete question deletes that save's files.
TEST_F(MenuPages, TheRowLitIsTheSaveActedOnWhateverTheListPassesOver) {
    WriteSave("a", "First", 50);
    WriteSave("e", "", 45);
    WriteSave("b", "Second", 40);
    WriteSave("c", "Third", 30);
    WriteSave("_quick", "Quick save", 55);
    Bytes other;
    AppendInt(other, 8);   // another version: listed with its name only
    WriteBytes("save/old.sav", other);
    Write("save/old.bmp", "");
    // Newest first, the files without a date after them, the quick save last:
    // a, e, b, c, old, _quick; the rows First, Second, Third, Quick save.
    Enter(CMenu::kPageLoad);
    EXPECT_EQ(Menu.m_nSlots, 4) << "the scroll bar counts the rows there are";
    const uint32_t lit = CMenu::kColorPressed;
    auto litRow = [&] {
        const std::vector<Drawn> rows = TextsDrawn({lit}, [] { Menu.DrawSlotPage(); });
        return rows.size() == 1 ? rows[0].text : "(" + std::to_string(rows.size()) + " rows lit)";
    };
    auto dragTo = [](float y) {   // the knob, to pick the first visible row
        PointAt(858, y);
        Menu.m_bButtonDown = true;
        Tick();
        Menu.DrawSlotPage();
        Menu.m_bButtonDown = false;
        Tick();
    };

    struct Case {
        float knobY;   // 0: not scrolled
        int row;
        const char* shown;
        const char* name;
    } cases[] = {
        {0, 0, "First", "a"},          {0, 1, "Second", "b"},       {0, 2, "Third", "c"},
        {0, 3, "Quick save", "_quick"}, {332, 0, "Second", "b"},     {332, 2, "Quick save", "_quick"},
    };
    for (const Case& c : cases) {
        Enter(CMenu::kPageLoad);
        if (c.knobY > 0) dragTo(c.knobY);
        Menu.m_iLastClickedRow = -1;
        ClickRow(c.row);
        EXPECT_EQ(litRow(), c.shown) << c.name;
        EXPECT_EQ(Selected(), c.name) << c.shown;
        EXPECT_EQ(EntryText(4), c.shown) << "the description shown below the list";
    }

    Enter(CMenu::kPageLoad);
    ClickRow(1);
    Click(759, 569);
    Menu.OnLoadPageRelease(6);
    EXPECT_FALSE(Exists("save/b.sav"));
    EXPECT_FALSE(Exists("save/b.bmp"));
    for (const char* kept : {"a", "e", "c", "old", "_quick"})
        EXPECT_TRUE(Exists(std::string("save/") + kept + ".sav")) << kept;
}

// The credits start below the screen and rise 16 units a second; only the
// lines on the screen are drawn, centred on 740.
TEST_F(MenuPages, TheCreditsRiseFromBelowTheScreen) {
    Menu.ClearEntries();
    Menu.m_iPage = CMenu::kPageInformation;
    Menu.BuildInformationPage();
    EXPECT_TRUE(Menu.m_bIgnoreButton) << "the press that opened the page does not press its button";
    ASSERT_GT(MainGame.GetCreditsCount(), 12);
    const float s = 1.25f;
    const uint32_t color = 0xFFBDDCF2;
    Menu.m_fFrameTime = 0.5f;
    EXPECT_EQ(TextsDrawn({color}, [] { Menu.DrawCredits(); }),
              (std::vector<Drawn>{{MainGame.GetCreditsLine(0), 740 * s, 768 * s, color}}));
    for (int i = 0; i < 39; ++i) Menu.DrawCredits();   // 20 s in all: 320 units up
    std::vector<Drawn> expected;
    for (int i = 0; i <= 10; ++i)
        if (MainGame.GetCreditsLine(i)[0])
            expected.push_back({MainGame.GetCreditsLine(i), 740 * s, (448.0f + 32.0f * float(i)) * s, color});
    EXPECT_EQ(TextsDrawn({color}, [] { Menu.DrawCredits(); }), expected);

    Menu.m_fCreditsScroll = -32.0f * 3 - 51.0f;   // line 3 is 51 units above the top: 64 pixels
    const std::vector<Drawn> top = TextsDrawn({color}, [] { Menu.DrawCredits(); });
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front().y, -51.0f * s) << "a line up to 64 pixels above the screen is still drawn";
}

// Without saves the load page lists nothing and loads nothing.
TEST_F(MenuPages, AnEmptyLoadPageShowsNothingAndLoadsNothing) {
    Enter(CMenu::kPageLoad);
    Menu.DrawSlotPage();
    EXPECT_EQ(Menu.m_nRowsDrawn, 0);
    EXPECT_EQ(Menu.m_pSelectedSlot, nullptr);
    EXPECT_EQ(EntryText(4), "");
    ClickRow(0);
    ClickRow(0);
    Menu.OnLoadPageRelease(1);
    EXPECT_TRUE(Menu.IsOn());
}

// A double click on the load page loads the save, closes the menu and
// forgets a host chosen in the lobby, so that no client is started.
TEST_F(MenuPages, ADoubleClickLoadsTheSaveAndForgetsTheChosenHost) {
    SaveTree::Enter("worlds\\a.w");
    PlayerStatus.m_fSpecial = 0.5f;
    SaveMgr.Save("3", false, "Kept");
    PlayerStatus.m_fSpecial = 0.25f;
    MultiTestAccess::HostSelected() = true;

    Enter(CMenu::kPageLoad);
    Menu.DrawSlotPage();
    ClickRow(0);
    EXPECT_TRUE(Menu.IsOn());
    ClickRow(0, 0.2f);
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_EQ(PlayerStatus.m_fSpecial, 0.5f);
    EXPECT_FALSE(MultiTestAccess::HostSelected());
}

// The thumbnail of the new-save row is the screen the menu opened on, passed
// through "tmp.bmp", which is gone again; other rows show their own picture.
TEST_F(MenuPages, TheNewSaveRowShowsTheCapturedScreenAndOtherRowsTheirPictures) {
    using namespace plat::gfx;
    gfxtest::GlDevice gl(1280, 960);
    REQUIRE_GL(gl);
    Device* device = gl.device.get();
    const GameDevice published(device);

    // An older save whose picture is a green screen.
    WriteSave("old", "Old", 10);
    device->Clear(kClearTarget, 0xFF20A040, 1.0f, 0);
    SaveMgr.CaptureThumbnail();
    ASSERT_TRUE(SaveMgr.m_Thumbnail.Save("save\\old.bmp"));
    device->Clear(kClearTarget, 0xFF906030, 1.0f, 0);
    SaveMgr.CaptureThumbnail();

    auto colourAtCentre = [] {
        Surface* s = Menu.m_SlotThumbnail.GetSurface();
        if (!s) return 0u;
        LockedRect locked{};
        const SurfaceDesc& desc = s->GetDesc();
        EXPECT_EQ(s->LockRect(locked, nullptr, 0), Result::Ok);
        const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(locked.pitch) * (desc.height / 2);
        uint32_t c = reinterpret_cast<const uint32_t*>(row)[desc.width / 2] & 0xFFFFFF;
        s->UnlockRect();
        return c;
    };

    Enter(CMenu::kPageSave);
    Surface* thumbnail = Menu.m_SlotThumbnail.GetSurface();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetDesc().width, 326u) << "261 scaled";
    EXPECT_EQ(thumbnail->GetDesc().height, 231u) << "185 scaled";
    EXPECT_EQ(colourAtCentre(), 0x906030u);
    EXPECT_FALSE(Exists("tmp.bmp"));

    Menu.DrawSlotPage();
    ClickRow(1);
    EXPECT_EQ(Selected(), "old");
    EXPECT_EQ(colourAtCentre(), 0x20A040u);
}

}  // namespace
