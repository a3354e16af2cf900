// The menu's framework on pages built by hand (page 8, which has no builder
// and no handler, so only the framework acts): hovering and activation, text
// editing, Escape, sliders and gamma, the page slide-out, the entries' looks,
// and when the menu refuses to open.
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "platform/Keys.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/ui/PanelTestSupport.h"
#include "ui/CMenu.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using hudtest::CornersOf;
using hudtest::DrawnTexts;
using hudtest::HudTree;

constexpr int kHandBuiltPage = 8;   // no page has this number

// Every picture the menu and its background load.
std::vector<std::string> MenuPictures() {
    std::vector<std::string> names = {
        "menu_load_2lines.tga", "hud_kursor.tga", "hud_menu_square.tga", "hud_menu_square_check.tga",
        "menu_slider_bar.tga", "menu_slider.tga", "menu_load_slider.tga", "menu_ico_trashcan.tga",
        "siberia_bialy.tga", "menu_load_arrow_up.tga", "menu_load_arrow_down.tga", "menu_tlo1.tga",
        "menu_logo.tga", "menu_black.tga", "menu_bckg_left.tga", "menu_bckg_right.tga", "menu_bckg_center.tga",
        "menu_bckg_map.tga", "menu_character_ramka.tga", "menu_load_ramka.tga", "menu_bckg_circle1.tga",
        "menu_bckg_circle2_inner.tga", "menu_bckg_circle2_middle.tga", "menu_bckg_circle2_outer.tga",
        "menu_bckg_crosshair.tga", "menu_bckg_pan_thing.tga",
    };
    // Gives menu_button1_0.tga up to menu_button6_0.tga, one for each frame slot 0 to 5; the file
    // names count from 1 and the slots from 0.
    for (int i = 1; i <= 6; ++i) names.push_back("menu_button" + std::to_string(i) + "_0.tga");
    for (const char* name : {"menu_character_dallan", "menu_character_rusko", "menu_team_marine", "menu_team_merc",
                             "menu_diff_easy", "menu_diff_normal", "menu_diff_hard"}) {
        names.push_back(std::string(name) + ".tga");
        names.push_back(std::string(name) + "_lit.tga");
    }
    return names;
}

// The ids of the entries the framework hands to a page's handler.
std::vector<int>& Activated() {
    // A static inside the function, so the fixture's observer, a lambda that captures nothing, can
    // still reach the list. It outlives each test, which is why the MenuTree constructor empties
    // it.
    static std::vector<int> ids;
    return ids;
}

// A 1024 x 768 screen (sx = sy = 1), the fonts, the menu's pictures, and the
// menu on with its opening seen, on a page of its own.
class MenuTree : public HudTree {
public:
    MenuTree() : HudTree(1024, 768, MenuPictures()) {
        Activated().clear();
        // Watches the named call notes the menu gives out and, at CMenu::OnRelease, stores the id
        // of the entry hovered at that moment. A release with nothing hovered would be stored as
        // -1, so an empty list means that OnRelease did not run at all. The old observer is kept
        // for the destructor.
        m_previousObserver = SetCallObserver([](const char* call) {
            if (std::string(call) == "CMenu::OnRelease") Activated().push_back(Menu.m_pHovered ? Menu.m_pHovered->id : -1);
        });
        Menu.LoadResources();
        // The flag is set directly instead of calling On(), which would ask for the main page and
        // send the pointer to the top left. The page number is likewise written straight in, so
        // nothing is pending when a test starts.
        Menu.m_bOn = true;
        OpeningSeen();
        Menu.m_iPage = kHandBuiltPage;
        EngineTestAccess::FrameTime() = 0.02f;
    }
    ~MenuTree() {
        // Menu and the observer are global and outlive the fixture. Without these two steps the
        // next test would start with this one's entries, and its releases would still be recorded
        // here.
        SetCallObserver(m_previousObserver);
        Menu.Reset();
    }

    static void OpeningSeen() {
        // Stage 0 is the settled state; the tests that want the opening to be running write a
        // negative stage such as -3 afterwards.
        Menu.m_Background.m_bOpeningSeen = true;
        Menu.m_Background.m_iStage = 0;
    }

    // One menu frame with the pointer at (x, y) and the button as given.
    static void Frame(float x, float y, bool button, float dt = 0.02f) {
        // The mouse is kept as two angles, and 0 to pi spans the whole screen on each axis. So x =
        // 512 becomes pi / 2 and y = 192 becomes pi / 4, and the menu turns them back into pixels
        // in Update().
        Mouse.m_Current.yaw = double(x) / 1024.0 * std::numbers::pi;
        Mouse.m_Current.pitch = double(y) / 768.0 * std::numbers::pi;
        Mouse.m_Current.buttons[0] = button ? 1 : 0;
        // Sliding moves by speed times frame time, so a test that checks positions passes its own
        // dt; 0 gives the menu input without moving anything.
        EngineTestAccess::FrameTime() = dt;
        Menu.Update();
    }
    // Press and release at one place.
    static void Click(float x, float y) {
        // The first frame has the button up, so the press in the second is a fresh one and an
        // ignore flag left set is already cleared. The third frame brings the release that
        // activates the entry.
        Frame(x, y, false);
        Frame(x, y, true);
        Frame(x, y, false);
    }
    // A free entry of the hand-built page.
    static int Entry(int kind, const char* text, float x, float y, bool greyed = false, int slot = -1) {
        // After the size 1.0 the arguments are centred, frame slot, greyed, right-aligned and
        // indented. Slot -1 makes a free entry that stays put during page changes; 0 and up gives
        // it a frame picture and makes it slide.
        return Menu.AddEntry(kind, text, x, y, 1.0f, false, slot, greyed, false, false);
    }

private:
    CallObserver m_previousObserver = nullptr;
};

// ---------------------------------------------------------------------------
// Hovering and activation

TEST(MenuButtons, OnlyAButtonOrFieldUnderThePointerIsHoveredAndTheFirstMadeWins) {
    // Walks the pointer over overlapping and inactive entries with the button up and checks which
    // one is hovered. The box edges themselves do not count: a free entry at (100, 100) is not hit
    // at x = 100 nor at y = 132.
    MenuTree tree;
    const int a = MenuTree::Entry(CMenu::kButton, "Alpha", 100, 100);
    const int b = MenuTree::Entry(CMenu::kButton, "Bravo", 110, 110);   // overlaps Alpha, made later
    const int label = MenuTree::Entry(CMenu::kLabel, "Label", 100, 300);
    const int grey = MenuTree::Entry(CMenu::kButton, "Grey", 100, 400, true);
    const int field = MenuTree::Entry(CMenu::kField, "Field", 100, 500);
    const int framed = MenuTree::Entry(CMenu::kButton, "F", 150, 600, false, 0);
    // Widths come from the sample font, so they are read back and not written as numbers. The
    // points for Bravo's right part are worked out from them.
    const float widthA = Menu.FindEntry(a)->width, widthB = Menu.FindEntry(b)->width;
    // The shared point at x = 115 lies 15 into Alpha and 5 into Bravo. Alpha must be wider than
    // that, or the case for both would test Bravo alone.
    ASSERT_GT(widthA, 20.0f);
    // The framed button at (150, 600) has a box of fixed size, whatever its text: it starts past x
    // = 150 - 16 = 134 and ends before 150 + 200 = 350, and its top is y = 600 - 8 = 592. So 135
    // and 349 hit while 350 and 592 miss.
    struct Case {
        const char* what;
        float x, y;
        int hovered;   // -1 none
    } cases[] = {
        {"nothing", 700, 50, -1},
        {"Alpha alone", 102, 102, a},
        {"both: the first made", 115, 120, a},
        {"Bravo alone, below Alpha's box", 115, 135, b},
        {"Bravo's right part", 110 + widthB - 1, 120, widthB + 110 > widthA + 100 ? b : a},
        {"the box's left edge itself is outside", 100, 110, -1},
        {"the box's bottom edge (y + 32) is outside", 102, 132, -1},
        {"a label", 105, 310, -1},
        {"a greyed button", 105, 410, -1},
        {"a text field", 105, 510, field},
        {"a framed button's box reaches 16 left of it", 135, 610, framed},
        {"and 200 right of it, past its text", 349, 639, framed},
        {"but not to 200 itself", 350, 620, -1},
        {"nor above y - 8", 200, 592, -1},
    };
    (void)label, (void)grey;
    for (const Case& c : cases) {
        MenuTree::Frame(c.x, c.y, false);
        EXPECT_EQ(Menu.m_pHovered ? Menu.m_pHovered->id : -1, c.hovered) << c.what;
    }
}

// The release decides, not the press: pressing on Alpha and letting go on Bravo activates Bravo.
// Expected ids are the order of making, so Alpha is 0 and Bravo 1.
TEST(MenuButtons, TheEntryUnderThePointerWhenTheButtonComesUpIsActivated) {
    struct Case {
        const char* what;
        float pressX, pressY, releaseX, releaseY;
        std::vector<int> activated;
    } cases[] = {
        {"press and release on Alpha", 105, 105, 105, 105, {0}},
        {"over nothing", 700, 50, 700, 50, {}},
        {"over a label", 105, 310, 105, 310, {}},
        {"over a greyed button", 105, 410, 105, 410, {}},
        {"press on Alpha, release on Bravo: Bravo", 105, 105, 105, 210, {1}},
        {"press on Alpha, release on nothing", 105, 105, 700, 50, {}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case restarts the ids at 0 and empties the activated list, so no
        // case sees the clicks of the one before.
        MenuTree tree;
        MenuTree::Entry(CMenu::kButton, "Alpha", 100, 100);
        MenuTree::Entry(CMenu::kButton, "Bravo", 100, 200);
        MenuTree::Entry(CMenu::kLabel, "Label", 100, 300);
        MenuTree::Entry(CMenu::kButton, "Grey", 100, 400, true);
        MenuTree::Frame(c.pressX, c.pressY, false);
        MenuTree::Frame(c.pressX, c.pressY, true);
        EXPECT_TRUE(Activated().empty()) << c.what << ": nothing while held";
        // The pointer moves to the release point while the button is still held, so the hover has
        // already changed when the button comes up in the next frame.
        MenuTree::Frame(c.releaseX, c.releaseY, true);
        MenuTree::Frame(c.releaseX, c.releaseY, false);
        // One more frame with the button up shows that a release is reported once: the list must
        // be {0}, not {0, 0}.
        MenuTree::Frame(c.releaseX, c.releaseY, false);
        EXPECT_EQ(Activated(), c.activated) << c.what;
    }
}

// The flag makes a held button count as up until a frame really sees it up. Without it, a click
// that changed the page would go on to act on whatever entry of the new page lies under the
// pointer.
TEST(MenuButtons, TheIgnoreFlagSwallowsOneClickUntilTheButtonIsReallyUp) {
    MenuTree tree;
    MenuTree::Entry(CMenu::kButton, "Alpha", 100, 100);
    Menu.m_bIgnoreButton = true;   // as a page sets it for a button still held from the last page
    MenuTree::Frame(105, 105, false);
    EXPECT_FALSE(Menu.m_bIgnoreButton) << "cleared while the button is up";
    Menu.m_bIgnoreButton = true;
    MenuTree::Frame(105, 105, true);
    EXPECT_FALSE(Menu.m_bButtonDown) << "the held button counts as up";
    EXPECT_EQ(Menu.m_pPressed, nullptr);
    EXPECT_TRUE(Menu.m_bIgnoreButton);
    // The button comes up, but the menu never took it as down, so this frame clears the flag and
    // there is no release to activate Alpha.
    MenuTree::Frame(105, 105, false);
    EXPECT_FALSE(Menu.m_bIgnoreButton);
    EXPECT_TRUE(Activated().empty()) << "no press, so no release to act on";
    MenuTree::Click(105, 105);
    EXPECT_EQ(Activated(), std::vector<int>{0}) << "the next click counts";
}

// Editing starts at the press, unlike activation, which waits for the release. The caret goes
// behind the last letter, so "Name" gives 4.
TEST(MenuButtons, PressingATextFieldEditsItWithTheCaretAtTheEndAndAButtonStopsEditing) {
    MenuTree tree;
    const int field = MenuTree::Entry(CMenu::kField, "Name", 100, 100);
    MenuTree::Entry(CMenu::kButton, "Alpha", 100, 200);
    MenuTree::Frame(105, 105, true);
    ASSERT_EQ(Menu.m_pEdited, Menu.FindEntry(field));
    EXPECT_EQ(Menu.m_iCaret, 4u);
    MenuTree::Frame(105, 105, false);
    EXPECT_EQ(Menu.m_pEdited, Menu.FindEntry(field)) << "editing outlasts the click";
    // The press alone ends the edit; Alpha need not be released first.
    MenuTree::Frame(105, 205, true);
    EXPECT_EQ(Menu.m_pEdited, nullptr);
}

// ---------------------------------------------------------------------------
// Text editing

TEST(MenuEditing, KeysEditTheFieldAtTheCaret) {
    // The lengths sit on both sides of two limits. Typing adds a character to a text of 30 but not
    // to one of 31, and a text of 79 is past the 78 up to which keys change it, so even Backspace
    // leaves it alone.
    const std::string thirty(30, 'x'), thirtyOne(31, 'x'), long79(79, 'x');
    constexpr int kDel = plat::VK_DELETE, kBack = plat::VK_BACK, kLeft = plat::VK_LEFT, kRight = plat::VK_RIGHT;
    // stillEdited comes last and defaults to true, so just the Enter case has to name it.
    struct Case {
        const char* what;
        std::string text;
        uint32_t caret;
        bool shift, caps;
        std::vector<int> keys;
        std::string after;
        uint32_t caretAfter;
        bool stillEdited = true;
    } cases[] = {
        {"a letter, lower case", "", 0, false, false, {'A'}, "a", 1},
        {"Shift: upper case", "", 0, true, false, {'A'}, "A", 1},
        {"Caps Lock: upper case", "", 0, false, true, {'Q'}, "Q", 1},
        {"both: lower case again", "", 0, true, true, {'Z'}, "z", 1},
        {"digits and a blank", "", 0, false, false, {'0', '9', ' '}, "09 ", 3},
        {"the full stop, minus and backslash keys", "", 0, false, false, {190, 189, 220}, ".-\\", 3},
        {"inserted at the caret", "ac", 1, false, false, {'B'}, "abc", 2},
        {"keys without a character are ignored", "ab", 1, false, false,
         {plat::VK_OEM_COMMA, plat::VK_TAB, plat::VK_F1, plat::VK_OEM_2, plat::VK_NUMPAD0 + 1, 300}, "ab", 1},
        {"the 31st character still goes in", thirty, 30, false, false, {'A'}, thirty + "a", 31},
        {"but no 32nd", thirtyOne, 31, false, false, {'A'}, thirtyOne, 31},
        {"Backspace removes before the caret", "abc", 2, false, false, {kBack}, "ac", 1},
        {"Backspace at the start does nothing", "abc", 0, false, false, {kBack}, "abc", 0},
        {"Delete removes at the caret", "abc", 0, false, false, {kDel}, "bc", 0},
        {"Delete at the end does nothing", "abc", 3, false, false, {kDel}, "abc", 3},
        {"Left stops at the start", "ab", 1, false, false, {kLeft, kLeft, kLeft}, "ab", 0},
        {"Right stops at the end", "ab", 1, false, false, {kRight, kRight, kRight}, "ab", 2},
        {"Enter ends editing", "ab", 2, false, false, {plat::VK_RETURN}, "ab", 2, false},
        {"a text past 78 characters is not touched", long79, 79, false, false, {kBack, 'A'}, long79, 79},
    };
    for (const Case& c : cases) {
        MenuTree tree;
        const int id = MenuTree::Entry(CMenu::kField, "", 100, 100);
        submenu* field = Menu.FindEntry(id);
        // The text is written into the entry's own buffer, past any limit that typing would apply.
        // The longest case needs room there for 79 characters and the terminator, or it would
        // arrive cut short.
        std::snprintf(field->text, sizeof field->text, "%s", c.text.c_str());
        // The editing state is set by hand because a click would put the caret at the end, and
        // several cases need it at the start or in the middle.
        Menu.m_pEdited = field;
        Menu.m_iCaret = c.caret;
        Menu.m_bShift = c.shift;
        Menu.m_bCaps = c.caps;
        // Letter keys come as upper-case codes whatever is to be typed; the case of the result
        // follows from Shift and Caps Lock, which cancel each other. 'Z' with both gives "z".
        for (int key : c.keys) Menu.OnKeyDown(key);
        EXPECT_EQ(std::string(field->text), c.after) << c.what;
        EXPECT_EQ(Menu.m_iCaret, c.caretAfter) << c.what;
        EXPECT_EQ(Menu.m_pEdited == field, c.stillEdited) << c.what;
        // Ending the edit with Enter must not close the menu as well.
        EXPECT_TRUE(Menu.IsOn()) << c.what;
    }
}

// Shift counts from its key down to its key up, while each Caps Lock press flips the state and its
// key up plays no part. A and B come with Shift, C plain, D between the two Caps Lock presses and
// E after them.
TEST(MenuEditing, ShiftIsHeldBetweenItsKeyDownAndUpAndCapsLockToggles) {
    MenuTree tree;
    const int id = MenuTree::Entry(CMenu::kField, "", 100, 100);
    Menu.m_pEdited = Menu.FindEntry(id);
    Menu.m_iCaret = 0;
    // The casts give the braced list one element type; a mix of int and char would not compile.
    for (int key : {plat::VK_SHIFT, int('A'), int('B')}) Menu.OnKeyDown(key);
    Menu.OnKeyUp(plat::VK_SHIFT);
    for (int key : {int('C'), plat::VK_CAPITAL, int('D'), plat::VK_CAPITAL, int('E')}) Menu.OnKeyDown(key);
    EXPECT_STREQ(Menu.GetEntryText(id), "ABcDe");
}

// ---------------------------------------------------------------------------
// Escape

TEST(MenuKeys, EscapeSkipsTheOpeningEndsEditingLeavesForTheWorldOrWalksThePages) {
    struct Case {
        const char* what;
        bool opening, editing, worldLoaded;
        int page;
        bool on;
        int pendingPage;
    } cases[] = {
        {"during the opening: only the skip", true, true, true, CMenu::kPageOptions, true, -1},
        {"while editing: only the end of the edit", false, true, true, CMenu::kPageOptions, true, -1},
        {"a world to go back to", false, false, true, CMenu::kPageOptions, false, -1},
        {"no world, the main page: the quit page", false, false, false, CMenu::kPageMain, true, CMenu::kPageQuit},
        {"no world, another page: the main page", false, false, false, CMenu::kPageOptions, true, CMenu::kPageMain},
        {"no world, the quit page: the main page", false, false, false, CMenu::kPageQuit, true, CMenu::kPageMain},
    };
    for (const Case& c : cases) {
        MenuTree tree;
        EngineTestAccess::WorldLoaded() = c.worldLoaded;
        Menu.m_iPage = c.page;
        const int field = MenuTree::Entry(CMenu::kField, "Name", 100, 100);
        if (c.editing) Menu.m_pEdited = Menu.FindEntry(field);
        // A negative stage means that the opening is still running.
        if (c.opening) Menu.m_Background.m_iStage = -3;
        Menu.OnKeyDown(plat::VK_ESCAPE);
        EXPECT_EQ(Menu.IsOn(), c.on) << c.what;
        // The menu and the game take turns: the game runs exactly when the menu has been left.
        EXPECT_EQ(GameSettings.m_bGameActive, !c.on) << c.what;
        EXPECT_EQ(Menu.m_iPendingPage, c.pendingPage) << c.what;
        // Leaving the menu empties its list of entries, so the field can be looked up just in the
        // cases that stay on.
        if (c.on) {
            // The edit survives in the first case alone, where the opening used up the key. In the
            // second case Escape ends it, and in the others there was none.
            EXPECT_EQ(Menu.m_pEdited != nullptr, c.editing && c.opening) << c.what;
            EXPECT_STREQ(Menu.GetEntryText(field), "Name") << c.what << ": Escape types nothing";
        }
        // Put back by hand, so a case with a world does not leave it marked as loaded for what
        // runs next.
        EngineTestAccess::WorldLoaded() = false;
    }
}

// Space is a character that the field accepts, so the same key is sent twice: swallowed while the
// stage is negative, then typed once the opening is over.
TEST(MenuKeys, SpaceDuringTheOpeningIsNotTyped) {
    MenuTree tree;
    const int field = MenuTree::Entry(CMenu::kField, "ab", 100, 100);
    Menu.m_pEdited = Menu.FindEntry(field);
    Menu.m_iCaret = 2;
    Menu.m_Background.m_iStage = -2;
    Menu.OnKeyDown(plat::VK_SPACE);
    EXPECT_STREQ(Menu.GetEntryText(field), "ab");
    MenuTree::OpeningSeen();
    Menu.OnKeyDown(plat::VK_SPACE);
    EXPECT_STREQ(Menu.GetEntryText(field), "ab ");
}

// ---------------------------------------------------------------------------
// Sliders and gamma

TEST(MenuSliders, DraggingStoresThePointersPlaceWithinTheBarOnly) {
    MenuTree tree;
    float value = 0.5f;
    // The slider holds on to the pointer and later frames write through it, so the float must live
    // as long as the slider is in use.
    Menu.AddSlider(100, 100, 200, 20, &value);
    struct Step {
        float x, y;
        bool button;
        float value;
    } steps[] = {
        {200, 110, false, 0.5f},   // not pressed
        {150, 110, true, 0.25f},
        {300, 110, true, 1.0f},    // the right end, inclusive
        {340, 110, true, 1.0f},    // beyond it: kept
        {100, 120, true, 0.0f},    // the left end and bottom edge, inclusive
        {60, 110, true, 0.0f},     // beyond it: kept
        {200, 125, true, 0.0f},    // below the bar: kept
    };
    // The button stays down from the second step on, so this is one long drag and each step starts
    // from the value the last one left.
    for (const Step& s : steps) {
        MenuTree::Frame(s.x, s.y, s.button);
        EXPECT_FLOAT_EQ(value, s.value) << s.x << "," << s.y;
    }
}

// Just the drawing is limited to 0..1. A stored 1.7 is drawn as 1, with its right edge at 100 +
// 200 = 300, and -0.4 as 0, with the right edge on the left one at 100.
TEST(MenuSliders, AValueOutsideTheRangeIsDrawnAtTheNearestEndAndKept) {
    struct Case {
        float stored;
        float right, u;
    } cases[] = {
        {1.7f, 300, 1.0f},
        {-0.4f, 100, 0.0f},
        {0.25f, 150, 0.25f},
    };
    for (const Case& c : cases) {
        MenuTree tree;
        MenuTree::Entry(CMenu::kLabel, "Volume", 100, 60);
        float value = c.stored;
        Menu.AddSlider(100, 100, 200, 20, &value);
        Menu.Render();
        const hudtest::QuadCorners fill = CornersOf(Menu.m_Pictures[CMenu::kPicSlider]);
        EXPECT_FLOAT_EQ(fill.Left(), 100) << c.stored;
        EXPECT_FLOAT_EQ(fill.Right(), c.right) << c.stored << ": cut, not stretched";
        // The right edge's u equals the drawn fraction: at 0.25 the quad is 50 wide and shows the
        // first quarter of the picture, so the filling keeps its scale as it grows.
        EXPECT_FLOAT_EQ(fill.br.u, c.u) << c.stored;
        EXPECT_FLOAT_EQ(fill.tl.u, 0.0f) << c.stored;
        // The bar picture reaches 4 past the slider's area on the sides and the bottom: 100 - 4 =
        // 96, 300 + 4 = 304 and 120 + 4 = 124.
        const hudtest::QuadCorners bar = CornersOf(Menu.m_Pictures[CMenu::kPicSliderBar]);
        EXPECT_FLOAT_EQ(bar.Left(), 96);
        EXPECT_FLOAT_EQ(bar.Right(), 304);
        EXPECT_FLOAT_EQ(bar.Bottom(), 124);
        EXPECT_FLOAT_EQ(value, c.stored) << "drawing leaves the value alone";
    }
}

// Render() compares the fraction with the one last applied and sets the camera when they differ,
// to three times the fraction. 0.5 gives 1.5, while 0 gives 0.5, since the camera goes no lower.
TEST(MenuSliders, TheGammaFractionIsAppliedTimesThreeOnceItChanges) {
    struct Case {
        float fraction, gamma;
    } cases[] = {
        {0.0f, 0.5f},   // the camera's floor
        {0.5f, 1.5f},
        {1.0f, 3.0f},
    };
    for (const Case& c : cases) {
        MenuTree tree;
        Camera.SetGamma(2.0f);
        // With both equal there is no change to apply, so the gamma set from outside must survive
        // the first Render().
        Menu.m_fGammaFraction = Menu.m_fGammaApplied = 2.0f / 3.0f;
        Menu.Render();
        EXPECT_FLOAT_EQ(Camera.m_fGamma, 2.0f) << "unchanged fraction, gamma left alone";
        Menu.m_fGammaFraction = c.fraction;
        Menu.Render();
        EXPECT_FLOAT_EQ(Camera.m_fGamma, c.gamma) << c.fraction;
        // The floor does not flow back: at fraction 0 the gamma is 0.5, yet the slider's value
        // stays 0 and does not jump to a sixth.
        EXPECT_FLOAT_EQ(Menu.m_fGammaFraction, c.fraction);
    }
}

// ---------------------------------------------------------------------------
// Page changes

TEST(MenuPageChanges, FramedButtonsSlideInAndStopAtTheirPlace) {
    MenuTree tree;
    // Must be set before the entries are added: the flag decides whether AddEntry() places a
    // framed button at its start on the left.
    Menu.m_bPendingAnimated = true;
    const int top = MenuTree::Entry(CMenu::kButton, "Top", 150, 200, false, 0);
    const int low = MenuTree::Entry(CMenu::kButton, "Low", 150, 480, false, 5);
    const int free = MenuTree::Entry(CMenu::kButton, "Free", 700, 600);
    EXPECT_FLOAT_EQ(Menu.FindEntry(top)->x, 150 - 220);
    EXPECT_FLOAT_EQ(Menu.FindEntry(low)->x, 150 - 220 - 5 * 126);
    EXPECT_FLOAT_EQ(Menu.FindEntry(free)->x, 700);
    MenuTree::Frame(0, 0, false, 0.05f);
    EXPECT_FLOAT_EQ(Menu.FindEntry(top)->x, 150 - 220 + 122);
    EXPECT_FLOAT_EQ(Menu.FindEntry(low)->x, 150 - 850 + 122);
    // The second step would carry the top button to -70 + 244 = 174; it is stopped at 150. The low
    // one is still on its way at -456.
    MenuTree::Frame(0, 0, false, 0.05f);
    EXPECT_FLOAT_EQ(Menu.FindEntry(top)->x, 150) << "stopped exactly at its place";
    EXPECT_FLOAT_EQ(Menu.FindEntry(low)->x, 150 - 850 + 244);
    // The low button has 606 left to go at 244 a frame, so it is there after three frames; the
    // other two show that it stays.
    for (int i = 0; i < 5; ++i) MenuTree::Frame(0, 0, false, 0.1f);
    EXPECT_FLOAT_EQ(Menu.FindEntry(low)->x, 150);
}

// Works out each frame's positions beside the menu and checks that the page change waits for the
// slowest framed button. Slot 0 leaves at 1820 a second and slot 5 at 3140, and both must reach x
// = -456.
TEST(MenuPageChanges, TheNextPageIsBuiltOnlyOnceEveryFramedButtonIsPastItsLeftMark) {
    MenuTree tree;
    const int top = MenuTree::Entry(CMenu::kButton, "Top", 150, 200, false, 0);
    const int low = MenuTree::Entry(CMenu::kButton, "Low", 150, 480, false, 5);
    const int free = MenuTree::Entry(CMenu::kButton, "Free", 700, 600);
    float value = 0.5f;
    Menu.AddSlider(600, 100, 200, 20, &value);
    Menu.GoToPage(kHandBuiltPage, true);
    ASSERT_EQ(Menu.m_iPendingPage, kHandBuiltPage);
    const float dt = 0.05f;
    int frames = 0;
    // The limit of 100 turns a page that never leaves into a failed count instead of an endless
    // loop.
    while (Menu.m_iPendingPage >= 0 && frames < 100) {
        // Read before the frame, because the frame that builds the next page removes these entries
        // and a lookup would then give null.
        const float topBefore = Menu.FindEntry(top)->x, lowBefore = Menu.FindEntry(low)->x;
        const float topAfter = topBefore - 1820 * dt, lowAfter = lowBefore - 3140 * dt;
        const bool allPast = topAfter <= -456 && lowAfter <= -456;
        // Input of every kind meanwhile: a click on the free button, a drag.
        MenuTree::Frame(705, 605, frames % 2 == 0, dt);
        // A frame time of 0 gives the menu this input without moving the buttons, so the positions
        // worked out above still hold. On odd passes the frame before this one brings the button
        // up over Free, which would activate it on a settled page.
        MenuTree::Frame(700, 110, true, 0.0f);
        ++frames;
        if (Menu.m_iPendingPage >= 0) {
            EXPECT_FALSE(allPast) << "frame " << frames;
            EXPECT_NEAR(Menu.FindEntry(top)->x, topAfter, 0.01f);
            EXPECT_NEAR(Menu.FindEntry(low)->x, lowAfter, 0.01f);
            EXPECT_FLOAT_EQ(Menu.FindEntry(free)->x, 700) << "free entries stay";
        } else {
            EXPECT_TRUE(allPast) << "frame " << frames;
        }
    }
    // The top button leaves from 150 at 1820 a second: past -456 after 7 frames.
    EXPECT_EQ(frames, 7);
    EXPECT_TRUE(Activated().empty()) << "no button acted while the page was leaving";
    EXPECT_FLOAT_EQ(value, 0.5f) << "no slider moved";
    EXPECT_EQ(Menu.m_iPage, kHandBuiltPage);
    EXPECT_EQ(Menu.m_pHead, nullptr) << "an animated change starts the new page empty";
}

// With no framed button there is nothing to wait for, so even an animated change is done after a
// single frame.
TEST(MenuPageChanges, APageWithoutFramedButtonsIsReplacedAtTheNextFrame) {
    MenuTree tree;
    MenuTree::Entry(CMenu::kButton, "Free", 700, 600);
    Menu.m_bOverwriteConfirm = Menu.m_bDeleteConfirm = true;
    Menu.GoToPage(kHandBuiltPage, true);
    MenuTree::Frame(0, 0, false);
    EXPECT_EQ(Menu.m_iPendingPage, -1);
    EXPECT_EQ(Menu.m_pHead, nullptr);
    EXPECT_FALSE(Menu.m_bOverwriteConfirm || Menu.m_bDeleteConfirm) << "a new page drops the questions";
}

// On the option pages each switch's words start right of its check box, in
// the sample font: the box covers no letter.
TEST(MenuOptionLayout, EveryOptionsWordsStartPastItsCheckBox) {
    // Left edges are on the menu's grid and are multiplied by the screen scale before the
    // comparison. Ids follow the order in which the page adds its entries, so a new entry in the
    // middle of a page shifts this table.
    const struct Page {
        int page;
        std::vector<std::pair<int, float>> boxes;   // the entry's id, its box's left edge on the grid
    } pages[] = {
        {CMenu::kPageVideo, {{1, 260}, {2, 292}, {3, 260}, {4, 260}, {5, 260}, {6, 260}, {7, 260}, {8, 292}}},
        {CMenu::kPageAudio, {{1, 260}, {3, 260}, {5, 260}, {6, 260}}},
        {CMenu::kPageGameOptions, {{1, 260}}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.page);
        MenuTree tree;
        GameSettings.m_bPixelShader30 = true;
        Menu.m_iPendingPage = page.page;
        // BuildPage() is called directly with the animation off, so entries stand at their final
        // places and not at the start of a slide.
        Menu.m_bPendingAnimated = false;
        Menu.BuildPage();
        const float sx = GameSettings.m_fScaleX;
        for (const auto& [id, boxLeft] : page.boxes) {
            const submenu* entry = Menu.FindEntry(id);
            ASSERT_NE(entry, nullptr) << id;
            const std::string text = entry->text;
            // The index of the first character that is not a blank is also the number of leading
            // blanks. npos would mean a text with no words at all, which the next check stops.
            const size_t blanks = text.find_first_not_of(' ');
            ASSERT_NE(blanks, std::string::npos) << id;
            // The words begin where the leading blanks end, so their width is measured at the
            // entry's own size and added to its x.
            const float words = entry->x + EFont.GetTextWidth(std::string(blanks, ' ').c_str(), CMenu::kFont, entry->size);
            EXPECT_GE(words, (boxLeft + CMenu::kCheckBoxSize) * sx) << id << " \"" << text << "\"";
        }
    }
}

// Covers the placing of centred, right-aligned and indented entries, then a new title, unknown ids
// and the restart of the numbering.
TEST(MenuPageChanges, EntriesAreFoundByIdAndRetitled) {
    MenuTree tree;
    EXPECT_EQ(MenuTree::Entry(CMenu::kButton, "Zero", 100, 100), 0);
    const int centred = Menu.AddEntry(CMenu::kButton, "Middle", 512, 300, 1.0f, true, -1, false, false, false);
    const int right = Menu.AddEntry(CMenu::kLabel, "Right", 900, 300, 1.0f, false, -1, false, true, false);
    const int indented = Menu.AddEntry(CMenu::kButton, "Box", 100, 400, 1.0f, false, -1, false, false, true);
    EXPECT_EQ(centred, 1);
    submenu* middle = Menu.FindEntry(centred);
    // x is the left edge, half the width left of the centre asked for, while targetX keeps that
    // centre of 512. A new title of another width can then be centred about the same point.
    EXPECT_FLOAT_EQ(middle->x, 512 - middle->width / 2);
    EXPECT_FLOAT_EQ(middle->targetX, 512);
    EXPECT_FLOAT_EQ(Menu.FindEntry(right)->x, 900 - Menu.FindEntry(right)->width);
    // The indent: blanks enough to clear a check box in the sample font,
    // whose blanks are narrow, and no more.
    const std::string indentedText = Menu.GetEntryText(indented);
    const size_t blanks = indentedText.find_first_not_of(' ');
    ASSERT_NE(blanks, std::string::npos);
    EXPECT_GE(blanks, 2u);
    EXPECT_EQ(indentedText.substr(blanks), "Box");
    const float room = CMenu::kCheckBoxRoom * GameSettings.m_fScaleX;
    EXPECT_GE(EFont.GetTextWidth(std::string(blanks, ' ').c_str(), CMenu::kFont, 1.0f), room);
    // One blank fewer must fall short of the room, which shows that the indent is the smallest
    // that fits. At 2 blanks the check is left out, because 2 is the least the indent may have.
    if (blanks > 2) EXPECT_LT(EFont.GetTextWidth(std::string(blanks - 1, ' ').c_str(), CMenu::kFont, 1.0f), room);
    EXPECT_EQ(Menu.m_pHead->id, indented) << "the newest entry heads the list";

    // A new title measures the width again and moves x, so the longer text is still centred on
    // 512; the entry itself stays the same object.
    ASSERT_EQ(Menu.SetEntryText(centred, "A much longer title", true, true), middle);
    EXPECT_FLOAT_EQ(middle->width, EFont.GetTextWidth("A much longer title", CMenu::kFont, 1.0f));
    EXPECT_FLOAT_EQ(middle->x, 512 - middle->width / 2);
    EXPECT_TRUE(middle->greyed);
    // An unknown id gives null here but an empty string from GetEntryText(), whose result can
    // therefore be compared or printed without a check.
    EXPECT_EQ(Menu.SetEntryText(99, "x", false, false), nullptr);
    EXPECT_STREQ(Menu.GetEntryText(99), "");

    Menu.ClearEntries();
    EXPECT_EQ(MenuTree::Entry(CMenu::kButton, "Again", 100, 100), 0) << "ids restart after a clear";
}

// ---------------------------------------------------------------------------
// Drawing

TEST(MenuDrawing, EachEntryIsDrawnInTheColourOfItsState) {
    MenuTree tree;
    MenuTree::Entry(CMenu::kLabel, "Label", 100, 100);
    MenuTree::Entry(CMenu::kButton, "Greyed", 100, 150, true);
    MenuTree::Entry(CMenu::kButton, "Plain", 100, 200);
    MenuTree::Entry(CMenu::kButton, "Hovered", 100, 250);
    const int pressed = MenuTree::Entry(CMenu::kButton, "Pressed", 100, 300);
    const int field = MenuTree::Entry(CMenu::kField, "Name", 100, 350);
    MenuTree::Frame(105, 255, false);
    // Set after the frame and before Render(), so no Update() comes between to replace them; one
    // pointer could not hover, press and edit three entries at once.
    Menu.m_pPressed = Menu.FindEntry(pressed);
    Menu.m_pEdited = Menu.FindEntry(field);
    // Caret 2 splits the text when it is drawn, "Na|me"; the stored text has no bar in it.
    Menu.m_iCaret = 2;
    GameSettings.m_bPixelShader20 = true;
    // Cleared so that the checks below see the texts of this one Render() call.
    DrawnTexts().clear();
    Menu.Render();

    struct Expect {
        const char* text;
        float x, y;
        uint32_t color;
    } expected[] = {
        {"Label", 102.5f, 102.5f, 0xFF000000},   {"Label", 100, 100, CMenu::kColorLabel},
        {"Greyed", 100, 150, CMenu::kColorGrey},   // no shadow
        {"Plain", 102.5f, 202.5f, 0xFF000000},   {"Plain", 100, 200, CMenu::kColorButton},
        {"Hovered", 100, 250, CMenu::kColorHovered},
        {"Pressed", 101.875f, 303.75f, CMenu::kColorPressed},
        {"Na|me", 102.5f, 352.5f, 0xFF000000},   {"Na|me", 100, 350, CMenu::kColorEdited},
    };
    // Looks through all the drawn texts for each expected one, so the order of drawing does not
    // matter. The pressed entry is also shifted, by 1.875 and 3.75.
    for (const Expect& e : expected) {
        bool found = false;
        for (const hudtest::SeenText& t : DrawnTexts())
            found = found || (t.text == e.text && t.x == e.x && t.y == e.y && t.color == e.color && t.slot == 2);
        EXPECT_TRUE(found) << e.text << " at " << e.x << "," << e.y << " in " << std::hex << e.color;
    }
    size_t greyed = 0;
    for (const hudtest::SeenText& t : DrawnTexts()) greyed += t.text == "Greyed";
    EXPECT_EQ(greyed, 1u) << "a greyed entry has no shadow";
    // rfind from position 0 can match just at the start of the text, so this is a test for the
    // prefix.
    for (const hudtest::SeenText& t : DrawnTexts()) EXPECT_NE(t.text.rfind(">WARN", 0), 0u) << "no warning";
}

TEST(MenuDrawing, WithoutPixelShader2TwoRedWarningLinesAreCentredUnderThePage) {
    MenuTree tree;
    // Each line is a key, a blank and the text shown for it, so the warning must appear as "No
    // shaders" and not as its key.
    tree.LoadTextKeys(">WARN0 No shaders\n>WARN1 Sorry\n");
    MenuTree::Entry(CMenu::kButton, "Plain", 100, 200);
    GameSettings.m_bPixelShader20 = false;
    DrawnTexts().clear();
    Menu.Render();
    // The warning lines are picked out by their opaque red, and the comparison below also fixes
    // their order.
    std::vector<std::string> red;
    for (const hudtest::SeenText& t : DrawnTexts())
        if (t.color == 0xFFFF0000) red.push_back(t.text);
    EXPECT_EQ(red, (std::vector<std::string>{"No shaders", "Sorry"}));
}

// GoToPage() alone starts the slide-out. No Update() follows, so the framed button is still at its
// place when it is drawn, and the frame picture can be checked against (150, 200).
TEST(MenuDrawing, DuringTheSlideOutOnlyFramedButtonsShowTheirTexts) {
    MenuTree tree;
    MenuTree::Entry(CMenu::kButton, "Framed", 150, 200, false, 0);
    MenuTree::Entry(CMenu::kLabel, "Free", 500, 200);
    Menu.GoToPage(kHandBuiltPage, true);
    DrawnTexts().clear();
    Menu.Render();
    bool framed = false;
    for (const hudtest::SeenText& t : DrawnTexts()) {
        EXPECT_NE(t.text, "Free");
        framed = framed || t.text == "Framed";
    }
    EXPECT_TRUE(framed);
    // The frame picture sits 32 left and 12 above the text, 256 x 56.
    const hudtest::QuadCorners frame = CornersOf(Menu.m_ButtonFrames[0]);
    EXPECT_FLOAT_EQ(frame.Left(), 118);
    EXPECT_FLOAT_EQ(frame.Top(), 188);
    EXPECT_FLOAT_EQ(frame.Right(), 374);
    EXPECT_FLOAT_EQ(frame.Bottom(), 244);
}

// The angles are set directly and not through Frame(), since two of the cases lie outside 0..pi.
// Halfway round gives 1024 / 2 = 512, and a quarter of 768 is 192.
TEST(MenuDrawing, ThePointerFollowsTheMouseWithinTheScreenAndTheMouseIsHeldThere) {
    MenuTree tree;
    struct Case {
        double yaw, pitch;
        float x, y;
        double keptYaw, keptPitch;
    } cases[] = {
        {std::numbers::pi / 2, std::numbers::pi / 4, 512, 192, std::numbers::pi / 2, std::numbers::pi / 4},
        {-1.0, -0.5, 0, 0, 0.0, 0.0},
        {5.0, 4.0, 1016, 760, std::numbers::pi, std::numbers::pi},
    };
    // The pointer stops 8 short of the right and bottom edges, at 1016 and 760, while the mouse
    // angle is held at pi. Were the angle left at 5.0, the mouse would have to travel all the way
    // back before the pointer moved again.
    for (const Case& c : cases) {
        Mouse.m_Current.yaw = c.yaw;
        Mouse.m_Current.pitch = c.pitch;
        Menu.Update();
        EXPECT_FLOAT_EQ(Menu.m_fPointerX, c.x) << c.yaw;
        EXPECT_FLOAT_EQ(Menu.m_fPointerY, c.y) << c.pitch;
        EXPECT_DOUBLE_EQ(Mouse.m_Current.yaw, c.keptYaw);
        EXPECT_DOUBLE_EQ(Mouse.m_Current.pitch, c.keptPitch);
        Menu.Render();
        const hudtest::QuadCorners pointer = CornersOf(Menu.m_Pointer);
        EXPECT_FLOAT_EQ(pointer.Left(), c.x);
        // The pointer's place is the top left corner of its picture, which is 32 high.
        EXPECT_FLOAT_EQ(pointer.Bottom(), c.y + 32);
    }
}

// m_bVideoOption6 is the switch. The frame can turn it off but does not turn it on: with the
// shaders present, both true and false are left as they were.
TEST(MenuFrame, WithoutPixelShader3TheShaderModel3SwitchIsForcedOffEveryFrame) {
    struct Case {
        bool ps3, switchBefore, switchAfter;
    } cases[] = {
        {false, true, false},
        {true, true, true},
        {true, false, false},
    };
    for (const Case& c : cases) {
        MenuTree tree;
        GameSettings.m_bPixelShader30 = c.ps3;
        GameSettings.m_bVideoOption6 = c.switchBefore;
        MenuTree::Frame(0, 0, false);
        EXPECT_EQ(GameSettings.m_bVideoOption6, c.switchAfter) << c.ps3 << c.switchBefore;
    }
}

// ---------------------------------------------------------------------------
// Switching on and off

TEST(MenuOnOff, OnIsRefusedUnderAForcedCameraAndAfterTheEndOfTheDemo) {
    struct Case {
        const char* what;
        bool cameraForced, demoEnded;
        bool on;
    } cases[] = {
        {"free play", false, false, true},
        {"a script drives the camera", true, false, false},
        {"the demo has ended", false, true, false},
    };
    for (const Case& c : cases) {
        MenuTree tree;
        // The fixture starts with the menu on, so it is switched off and the game marked as
        // running first; otherwise a refused On() would look like a successful one.
        Menu.m_bOn = false;
        GameSettings.m_bGameActive = true;
        EngineTestAccess::CameraForced() = c.cameraForced;
        GameSettings.m_bDemoEnded = c.demoEnded;
        // Angles other than 0 make the move to the top left visible, and a refused On() must leave
        // them alone.
        Mouse.m_Current.yaw = 1.25;
        Mouse.m_Current.pitch = 0.5;
        Menu.On();
        EXPECT_EQ(Menu.IsOn(), c.on) << c.what;
        EXPECT_EQ(GameSettings.m_bGameActive, !c.on) << c.what;
        EXPECT_DOUBLE_EQ(Mouse.m_Current.yaw, c.on ? 0.0 : 1.25) << c.what << ": the pointer starts top left";
        // The rest holds just for an On() that went through.
        if (!c.on) continue;
        // On() copies the game's view angles before it takes the mouse for the pointer: one copy
        // for saving, one for Off() to restore.
        EXPECT_DOUBLE_EQ(SaveMgr.m_MouseStats.yaw, 1.25) << "a save keeps the game's mouse";
        EXPECT_DOUBLE_EQ(Mouse.m_Saved.yaw, 1.25);
        // The main page is asked for here and not yet built; that is left to a later frame.
        EXPECT_EQ(Menu.m_iPendingPage, CMenu::kPageMain);
        EXPECT_TRUE(Menu.m_bResourcesLoaded);
    }
}

TEST(MenuOnOff, OffGivesTheGameBackItsMouseAndWritesTheKeys) {
    MenuTree tree;
    Menu.m_bOn = false;
    Mouse.m_Current.yaw = 1.25;
    Menu.On();
    // Marks the opening as seen after On(), so the frame below is an ordinary menu frame.
    MenuTree::OpeningSeen();
    // Moves the yaw to about 1.53, so the 1.25 found after Off() can only come from the angles
    // that On() kept.
    MenuTree::Frame(500, 300, false);
    // Shows that no file is there beforehand, so the one read below was written by Off().
    ASSERT_FALSE(tree.Exists("save/keys.cfg"));
    Menu.Off();
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_TRUE(GameSettings.m_bGameActive);
    EXPECT_DOUBLE_EQ(Mouse.m_Current.yaw, 1.25);
    EXPECT_EQ(tree.Read("save/keys.cfg").size(), size_t(CmdMgr::kFileSize));
    EXPECT_EQ(Menu.m_pHead, nullptr);
    EXPECT_FALSE(Menu.m_bResourcesLoaded);
    Menu.Off();   // a second Off does nothing
    EXPECT_TRUE(GameSettings.m_bGameActive);
}

// Reset() clears the menu as Off() does but writes no key file. The fixture's destructor calls it
// once more, so it must also work on a menu that is already empty.
TEST(MenuOnOff, ResetLetsEverythingGoWithoutTheGameNoticing) {
    MenuTree tree;
    MenuTree::Entry(CMenu::kButton, "Alpha", 100, 100);
    // Any page but the main one would do; it makes the return to the main page visible below.
    Menu.m_iPage = CMenu::kPageAudio;
    Menu.Reset();
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_EQ(Menu.m_pHead, nullptr);
    EXPECT_FALSE(Menu.m_bResourcesLoaded);
    EXPECT_FALSE(Menu.m_Pointer.IsCreated());
    EXPECT_EQ(Menu.m_iPage, CMenu::kPageMain);
    EXPECT_FALSE(tree.Exists("save/keys.cfg")) << "no Off ran";
}

} // namespace
