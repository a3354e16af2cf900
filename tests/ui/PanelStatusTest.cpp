// The HUD's messages and status: message slots, subtitles, the health gauge
// and number, the weapon icon and counter, the prompts.
#include "game/CPlayer.h"
#include "input/CmdMgr.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/ui/PanelTestAccess.h"
#include "tests/ui/PanelTestSupport.h"

#include <cmath>
#include <string>

namespace {

using hudtest::CornersOf;
using hudtest::CreatedTexts;
using hudtest::DrawnTexts;
using hudtest::HeldWeapon;
using hudtest::HudTree;
using hudtest::SeenText;

// A text and its shadow carry the same words and differ in colour, so tests pick one of them by
// colour. The result is a copy in creation order and stays valid when the log grows or is cleared.
std::vector<SeenText> CreatedIn(uint32_t color) {
    std::vector<SeenText> out;
    for (const SeenText& t : CreatedTexts())
        if (t.color == color) out.push_back(t);
    return out;
}

// --- event and pickup messages ---

TEST(PanelMessages, ANewMessageTakesTheMostFadedSlotOrSlotZeroWhenAllAreBright) {
    HudTree tree;
    Panel.OnEnterWorld();
    // All slots start dark, so each message takes the first dark one and the five fill slots 0 to
    // 4 in order.
    for (int i = 0; i < 5; ++i) Panel.AddMessage("ico_multi_say.tga", ("p" + std::to_string(i)).c_str(), "x");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(PanelTestAccess::Messages()[i].text1, "p" + std::to_string(i));
        // Slot 0 lowest on the screen, each next one 32 units higher.
        EXPECT_FLOAT_EQ(PanelTestAccess::Messages()[i].y, 680.0f - 32.0f * float(i));
    }
    Panel.AddMessage("ico_multi_say.tga", "sixth", "x");
    EXPECT_STREQ(PanelTestAccess::Messages()[0].text1, "sixth") << "all equally bright: slot 0";
    // Slots 1 and 3 are tied on purpose, with the higher one set first: the lower index has to
    // win, not the one changed first.
    PanelTestAccess::Messages()[3].fade = 0.2f;
    PanelTestAccess::Messages()[1].fade = 0.2f;
    Panel.AddMessage("ico_multi_say.tga", "seventh", "x");
    EXPECT_STREQ(PanelTestAccess::Messages()[1].text1, "seventh") << "the first of the most faded";
    EXPECT_FLOAT_EQ(PanelTestAccess::Messages()[1].fade, 1.0f);
    EXPECT_STREQ(PanelTestAccess::Messages()[3].text1, "p3");
    // No picture name, no message.
    Panel.AddMessage("", "eighth", "x");
    Panel.AddMessage(nullptr, "eighth", "x");
    for (const strPanelMessage& m : PanelTestAccess::Messages()) EXPECT_STRNE(m.text1, "eighth");
}

// The compare reads each stored text up to its terminator, so it checks both that the cut is made
// and that the shortened text is still closed.
TEST(PanelMessages, ALongChatLineIsCutTo31Characters) {
    HudTree tree;
    Panel.OnEnterWorld();
    const std::string line(128, 'w');
    Panel.AddMessage("ico_multi_say.tga", line.c_str(), line.c_str());
    EXPECT_EQ(std::string(PanelTestAccess::Messages()[0].text1), line.substr(0, 31));
    EXPECT_EQ(std::string(PanelTestAccess::Messages()[0].text2), line.substr(0, 31));
    // A picture that cannot be loaded still takes the slot and shows its texts.
    Panel.AddMessage("ico_multi_missing.tga", "bez", "obrazka");
    // The first message is still at full brightness, so this one goes to slot 1. The fade shows
    // that the slot was taken even though no icon exists.
    EXPECT_FLOAT_EQ(PanelTestAccess::Messages()[1].fade, 1.0f);
    EXPECT_FALSE(PanelTestAccess::Messages()[1].icon.IsCreated());
}

// A frame of 0.25 s takes 0.1 off a message (1 / 2.5 s) and 0.25 off a pickup (1 / 1 s). After two
// frames that leaves 0.8 and 0.5.
TEST(PanelMessages, MessagesLastTwoAndAHalfSecondsPickupsOneStayingBrightMostOfIt) {
    HudTree tree;
    Panel.OnEnterWorld();
    Panel.AddMessage("ico_multi_say.tga", "kto", "co");
    Panel.ShowPickup("ico_ammo.tga", 30);
    PanelTestAccess::DeltaTime() = 0.25f;
    // Half of each life: both still drawn at the fourth root of their fade.
    Panel.Render();
    Panel.Render();
    EXPECT_FLOAT_EQ(PanelTestAccess::Messages()[0].fade, 0.8f);
    EXPECT_FLOAT_EQ(PanelTestAccess::Pickups()[0].fade, 0.5f);
    // Cleared so that the loop below sees the third frame alone.
    DrawnTexts().clear();
    Panel.Render();
    bool sawAmount = false;
    for (const SeenText& t : DrawnTexts()) {
        // Skips other texts, invisible ones and the black shadow, which has the same "30". As the
        // checks sit inside the loop, sawAmount is needed to notice if nothing got through.
        if (t.text != "30" || (t.color >> 24) == 0 || (t.color & 0xFFFFFF) == 0) continue;
        sawAmount = true;
        // Fade 0.25 after this frame: brightness 255 * 0.25^(1/4).
        EXPECT_EQ(t.color >> 24, uint32_t(255.0f * std::sqrt(std::sqrt(0.25f))));
        EXPECT_EQ(t.color & 0xFFFFFF, Panel.HudColor() & 0xFFFFFF);
    }
    EXPECT_TRUE(sawAmount);
    Panel.Render();
    EXPECT_FLOAT_EQ(PanelTestAccess::Pickups()[0].fade, 0.0f) << "a pickup lasts 1 s";
    // Nine frames have now run: three before the amount was checked, one to end the pickup and
    // these five. That leaves 1 - 9 * 0.1 = 0.1, and the tenth frame ends the message.
    for (int i = 0; i < 5; ++i) Panel.Render();
    EXPECT_NEAR(PanelTestAccess::Messages()[0].fade, 0.1f, 1e-5f) << "2.25 s: still there";
    Panel.Render();
    EXPECT_NEAR(PanelTestAccess::Messages()[0].fade, 0.0f, 1e-5f) << "a message lasts 2.5 s";
}

// --- subtitles ---

TEST(PanelSubtitles, StarsSplitTheLinesAndPlaceThem) {
    // Up to two stars split the text; a third stays in the last line as a plain character. An
    // empty part takes no row, so "a**c" is placed like "a*b". Three lines start at 580 and two at
    // 600, with 32 between rows.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        std::vector<float> ys;   // in 768 units
    } cases[] = {
        {"a*b*c", {"a", "b", "c"}, {580, 612, 644}},
        {"a**c", {"a", "c"}, {600, 632}},
        {"a*b*c*d", {"a", "b", "c*d"}, {580, 612, 644}},
        {"a*b", {"a", "b"}, {600, 632}},
        {"", {}, {}},
        {nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        // At twice the usual height every y must double, 580 becoming 1160, while the width of
        // 1024 leaves x alone. A position that missed the scaling would fail here.
        HudTree tree(1024, 1536);   // sy = 2
        // Building a std::string from a null pointer is undefined, so the null case gets a name of
        // its own.
        const std::string what = c.text ? c.text : "(null)";
        Panel.ShowSubtitle(c.text);
        const auto made = CreatedTexts();
        // Has to stop the test on a mismatch, because the loop below indexes the expected lines by
        // the number of texts made.
        ASSERT_EQ(made.size(), c.lines.size()) << what;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].text, c.lines[i]) << what;
            EXPECT_FLOAT_EQ(made[i].y, 2.0f * c.ys[i]) << what;
            EXPECT_EQ(made[i].color, Panel::kTextColorFirstHero) << what;
            const float w = EFont.GetTextWidth(c.lines[i].c_str(), 2, 1.0f);
            EXPECT_FLOAT_EQ(made[i].x, 512.0f - w / 2) << what << ": centred";
        }
    }
}

// Any one of the three states is enough to move a single line to 670, so each is set on its own.
TEST(PanelSubtitles, BetweenTheBarsTheyStandLower) {
    struct Case {
        const char* what;
        void (*setUp)();
    } cases[] = {
        {"letterbox", [] { Panel.SetLetterbox(true); }},
        {"cutscene", [] { test::SetCutScenePlaying(true); }},
        {"forced camera", [] { EngineTestAccess::CameraForced() = true; }},
    };
    for (const Case& c : cases) {
        HudTree tree;
        c.setUp();
        Panel.SetSubtitleLines("raz", nullptr, nullptr);
        ASSERT_EQ(CreatedTexts().size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(CreatedTexts()[0].y, 670.0f) << c.what;
        // Undone by hand after each round. Otherwise the cutscene would still be playing in the
        // forced camera case, which could then pass without the camera having any effect.
        test::SetCutScenePlaying(false);
    }
}

TEST(PanelSubtitles, TheSwitchOffShowsNothingAndKeepsTheTimer) {
    HudTree tree;
    Panel.ShowSubtitle("pierwsza");
    // A value that is neither 0 nor the limit, so that a reset and an untouched timer can be told
    // apart.
    PanelTestAccess::SubtitleTime() = 2.0f;
    GameSettings.m_bSubtitles = false;
    // Emptied so that only a text made by the next call could appear in the log.
    CreatedTexts().clear();
    Panel.ShowSubtitle("druga*linia");
    EXPECT_TRUE(CreatedTexts().empty());
    EXPECT_FLOAT_EQ(PanelTestAccess::SubtitleTime(), 2.0f);
    for (EText* line : PanelTestAccess::Subtitles()) EXPECT_EQ(line, nullptr) << "the old lines went all the same";
    GameSettings.m_bSubtitles = true;
    // With the switch on again the same call does restart the timer, which shows that the switch
    // alone held it at 2.
    Panel.ShowSubtitle("trzecia");
    EXPECT_FLOAT_EQ(PanelTestAccess::SubtitleTime(), 0.0f);
}

TEST(PanelSubtitles, LinesGoAfterFiveSecondsOfDrawing) {
    HudTree tree;
    Panel.OnEnterWorld();
    Panel.ShowSubtitle("a*b");
    // Two frames of 2.5 s add up to exactly 5 in floats. The limit is passed only when the time is
    // greater, so the lines survive these frames and go on the next 0.01 s.
    PanelTestAccess::DeltaTime() = 2.5f;
    Panel.Render();
    Panel.Render();
    EXPECT_NE(PanelTestAccess::Subtitles()[0], nullptr) << "5 s exactly still shows";
    PanelTestAccess::DeltaTime() = 0.01f;
    Panel.Render();
    for (EText* line : PanelTestAccess::Subtitles()) EXPECT_EQ(line, nullptr);
    // Three nulls clear them at once.
    Panel.ShowSubtitle("c");
    Panel.SetSubtitleLines(nullptr, nullptr, nullptr);
    for (EText* line : PanelTestAccess::Subtitles()) EXPECT_EQ(line, nullptr);
}

// --- health ---

TEST(PanelHealth, TheNumberTurnsDarkRedBelowTwenty) {
    // The colour follows the real value and the digits are cut, not rounded: 19.9 is dark red and
    // reads "19", while exactly 20 keeps the normal colour. A player with 0.5 left reads "0".
    struct Case {
        float health;
        const char* shown;
        uint32_t color;
    } cases[] = {
        {19.9f, "19", PanelTestAccess::kLowHealthColor},
        {20.0f, "20", Panel::kTextColorFirstHero},
        {100.0f, "100", Panel::kTextColorFirstHero},
        {0.5f, "0", PanelTestAccess::kLowHealthColor},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case makes the first render build the texts anew, so exactly one
        // main text and one shadow are expected.
        HudTree tree;
        Panel.OnEnterWorld();
        PlayerStatus.m_fHealth = c.health;
        Panel.Render();
        const auto main = CreatedIn(c.color);
        ASSERT_EQ(main.size(), 1u) << c.health;
        EXPECT_EQ(main[0].text, c.shown);
        EXPECT_FLOAT_EQ(main[0].size, 1.2f);
        ASSERT_EQ(CreatedIn(PanelTestAccess::kTextShadowColor).size(), 1u) << "and its shadow";
    }
}

// Counts created texts over several frames. A change in one value must rebuild that text and its
// shadow and leave the other pairs alone, so each change adds exactly two to the log.
TEST(PanelHealth, SteadyTextsAreRebuiltOnlyWhenTheirValuesChange) {
    HudTree tree;
    Panel.OnEnterWorld();
    HeldWeapon gun(3, false, 12, 40);
    Bronie.m_pCurrentWeapon = &gun.item;
    Panel.SetUseState(1);
    Panel.Render();
    const size_t first = CreatedTexts().size();
    EXPECT_EQ(first, 6u) << "health, ammunition and the use prompt, each with its shadow";
    Panel.Render();
    Panel.Render();
    EXPECT_EQ(CreatedTexts().size(), first) << "nothing changed";
    PlayerStatus.m_fHealth = 55.0f;
    Panel.Render();
    EXPECT_EQ(CreatedTexts().size(), first + 2);
    // New texts go to the end of the log, so the rebuilt health pair starts at the old count and
    // the ammunition pair two places later.
    EXPECT_EQ(CreatedTexts()[first].text, "55");
    gun.item.magazine = 11;
    Panel.Render();
    EXPECT_EQ(CreatedTexts().size(), first + 4);
    EXPECT_EQ(CreatedTexts()[first + 2].text, "11/40");
}

// The boundary between the gauge's wounded and healthy parts: texture row
// v = t + (243 - t) (max - health) / max of a 256-row picture, t the full row.
TEST(PanelHealth, TheGaugeBoundaryFollowsTheLostShare) {
    // For 50 of 200 the lost share is 0.75 and the row is 48 + 195 * 0.75 = 194.25. A maximum of 0
    // or less skips the formula: 0 would divide by zero, and 50 of -10 would give a lost share of
    // 6, far outside the picture.
    struct Case {
        const char* what;
        bool firstHero;
        float health, maximum;
        float row;
    } cases[] = {
        {"full, first hero", true, 100, 100, 48},
        {"full, second hero", false, 100, 100, 49},
        {"half", true, 50, 100, 48 + 195 * 0.5f},
        {"a quarter of 200", true, 50, 200, 48 + 195 * 0.75f},
        {"none", true, 0, 100, 243},
        {"no maximum: an empty gauge", true, 50, 0, 243},
        {"a negative maximum: an empty gauge", false, 50, -10, 243},
    };
    for (const Case& c : cases) {
        HudTree tree(1024, 1536);   // sy = 2
        GameSettings.m_bFirstHero = c.firstHero;
        Panel.OnEnterWorld();
        PlayerStatus.m_fHealth = c.health;
        PlayerStatus.m_fMaxHealth = c.maximum;
        Panel.Render();
        const auto wounded = CornersOf(PanelTestAccess::HealthWounded()), healthy = CornersOf(PanelTestAccess::HealthHealthy());
        // The gauge spans 576 to 768, so 256 texture rows cover 192 units, 0.75 each, and the
        // factor 2 is the screen scale. Row 194.25 lands at 2 * (576 + 145.6875) = 1443.375.
        const float boundary = 2 * (576 + 0.75f * c.row);
        EXPECT_NEAR(wounded.Top(), 2 * 576.0f, 0.01f) << c.what;
        EXPECT_NEAR(wounded.Bottom(), boundary, 0.01f) << c.what;
        EXPECT_NEAR(healthy.Top(), boundary, 0.01f) << c.what;
        EXPECT_NEAR(healthy.Bottom(), 2 * 768.0f, 0.01f) << c.what;
        EXPECT_NEAR(wounded.bl.v, c.row / 256, 1e-5f) << c.what;
        // Both parts meet at the same height and the same texture row. If the two differed, the
        // picture would show a gap or a jump at the boundary.
        EXPECT_NEAR(healthy.tl.v, c.row / 256, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(healthy.br.v, 1.0f) << c.what;
        EXPECT_FLOAT_EQ(wounded.tl.v, 0.0f) << c.what;
        EXPECT_NEAR(healthy.Left(), 8.0f, 0.01f) << c.what;
        EXPECT_NEAR(healthy.Right(), 200.0f, 0.01f) << c.what;
    }
}

// --- weapon and ammunition ---

TEST(PanelWeapon, AMeleeWeaponShowsItsIconWithoutPanelOrCounter) {
    struct Case {
        bool melee;
        bool counter;
    } cases[] = {{true, false}, {false, true}};
    // Indexed by the melee flag: 0 holds the gun's count and 1 the melee weapon's.
    size_t draws[2] = {};
    for (const Case& c : cases) {
        HudTree tree;
        Panel.OnEnterWorld();
        // Both weapons get 5 and 9 as ammunition, so a missing counter can only come from the
        // melee flag and not from empty numbers.
        HeldWeapon weapon(7, c.melee, 5, 9);
        Bronie.m_pCurrentWeapon = &weapon.item;
        Panel.Render();   // builds what the weapon needs
        // The first render creates the icon and texts. Clearing after it leaves only the steady
        // drawing of the second frame to be counted.
        tree.ClearCalls();
        Panel.Render();
        draws[c.melee] = tree.Draws();
        EXPECT_TRUE(PanelTestAccess::WeaponIcon().IsCreated()) << c.melee;
        EXPECT_EQ(PanelTestAccess::ShownWeapon(), 7);
        bool counter = false;
        for (const SeenText& t : CreatedTexts()) counter |= t.text == "5/9";
        EXPECT_EQ(counter, c.counter) << c.melee;
        EXPECT_EQ(PanelTestAccess::AmmoText() != nullptr, c.counter);
    }
    // The gun draws the panel and its shadow, the counter's shadow and main
    // text twice and the crosshair, on top of all the melee weapon draws.
    EXPECT_EQ(draws[0], draws[1] + 6);
}

TEST(PanelWeapon, TheGridShowsOwnedWeaponsStackedAndTheCurrentGroupBright) {
    HudTree tree;
    Panel.OnEnterWorld();
    HeldWeapon pistol(1, false, 7, 14, 1, 3), rifle(2, false, 30, 60, 1, 4), knife(3, true, 0, 0, 0, 0);
    // A slot's index is group * 5 + position, so the pistol sits at 8, the rifle at 9 and the
    // knife at 0.
    Bronie.m_pSlots[1 * 5 + 3] = &pistol.item;
    Bronie.m_pSlots[1 * 5 + 4] = &rifle.item;
    Bronie.m_pSlots[0] = &knife.item;
    Bronie.m_pCurrentWeapon = &pistol.item;
    Panel.RebuildWeaponIcons();
    Panel.ShowWeaponSlots();
    // Group 1's column; its weapons from the top without gaps, the top edge
    // stepping by 0.85 of a row and the bottom by a whole one.
    const float x = -24 + 122.88f, h = 51.2f;
    // The two weapons hold positions 3 and 4 of their group but are stacked as rows 0 and 1. The
    // pistol covers 8 to 59.2 and the rifle 51.52 to 110.4, so the second icon is taller and
    // overlaps the first by 7.68.
    const auto first = CornersOf(PanelTestAccess::SlotIcons()[8]), second = CornersOf(PanelTestAccess::SlotIcons()[9]);
    EXPECT_NEAR(first.Left(), x, 0.01f);
    EXPECT_NEAR(first.Top(), 8, 0.01f);
    EXPECT_NEAR(first.Bottom(), 8 + h, 0.01f);
    EXPECT_NEAR(second.Top(), 8 + h * 0.85f, 0.01f);
    EXPECT_NEAR(second.Bottom(), 8 + 2 * h, 0.01f);
    EXPECT_FALSE(PanelTestAccess::SlotIcons()[5].IsCreated());
    EXPECT_TRUE(PanelTestAccess::SlotIcons()[0].IsCreated());
    // Brightness goes by the group of the current weapon: the pistol's group 1 is bright and the
    // knife's group 0 is dim.
    EXPECT_FALSE(PanelTestAccess::SlotDim()[8]);
    EXPECT_TRUE(PanelTestAccess::SlotDim()[0]);
    // Full strength for two seconds, then a second of fading.
    PanelTestAccess::DeltaTime() = 1.0f;
    Panel.Render();
    EXPECT_EQ(PanelTestAccess::SlotIcons()[8].GetColor() >> 24, 255u);
    // A dim icon is drawn at alpha 96 during the time in which a bright one has 255.
    EXPECT_EQ(PanelTestAccess::SlotIcons()[0].GetColor() >> 24, 96u);
    PanelTestAccess::DeltaTime() = 1.5f;
    Panel.Render();
    // After 1 + 1.5 = 2.5 s half of the fading second is left, and 255 * 0.5 is cut to 127.
    EXPECT_EQ(PanelTestAccess::SlotIcons()[8].GetColor() >> 24, 127u);
    Panel.Render();
    // The last frame is longer than the time that was left, so the timer has to stop at 0 instead
    // of going negative.
    EXPECT_FLOAT_EQ(PanelTestAccess::SlotTimer()[8], 0.0f);
    // The slots hold addresses of the local weapons, which are destroyed at the end of this test,
    // before the tree declared ahead of them.
    for (int i : {0, 8, 9}) Bronie.m_pSlots[i] = nullptr;
}

// --- pips, battery, prompts ---

TEST(PanelStatus, TheBatteryLevelTakesItsColourFromTheMeter) {
    // Each limit belongs to the lower band: exactly 0.5 is already yellow and exactly 0.25 already
    // red. At 0.05 the level is not drawn at all.
    struct Case {
        float meter;
        bool shown;
        uint32_t color;
    } cases[] = {
        {0.8f, true, Panel::kColorFirstHero}, {0.5f, true, 0xFFFFFF00}, {0.3f, true, 0xFFFFFF00},
        {0.25f, true, 0xFFFF0000},            {0.1f, true, 0xFFFF0000}, {0.05f, false, 0},
    };
    for (const Case& c : cases) {
        HudTree tree;
        Panel.OnEnterWorld();
        PlayerStatus.m_fSpecial = c.meter;
        // Set to 0 beforehand so that a case that draws nothing is recognised by the colour
        // staying 0.
        PanelTestAccess::BatteryLevel().SetColor(0);
        Panel.Render();
        EXPECT_EQ(PanelTestAccess::BatteryLevel().GetColor(), c.color) << c.meter;
        // The bar grows upward from 757 with 39 units for a full meter: 0.8 puts the top at 725.8
        // and 0.1 at 753.1.
        if (c.shown) EXPECT_NEAR(CornersOf(PanelTestAccess::BatteryLevel()).Top(), 757 - c.meter * 39, 0.01f) << c.meter;
    }
}

TEST(PanelStatus, APickupPromptHidesTheUsePrompt) {
    HudTree tree;
    Panel.OnEnterWorld();
    tree.LoadTextKeys(">G01 Nacisnij\n>G02 aby podniesc\n>G03 aby uzyc\n");
    // The prompt names the key bound to the action, so the test needs both a binding, key 18 in
    // the first place, and a name for that key. The sentence is G01, the key in quotes, G03 and a
    // full stop.
    CmdMgr.m_Bindings[CPlayer::kActionUse][0] = 18;
    std::snprintf(CmdMgr.m_KeyNames[18], sizeof CmdMgr.m_KeyNames[18], "E");
    Panel.SetUseState(1);
    Panel.Render();
    EXPECT_STREQ(PanelTestAccess::UseTextString(), "Nacisnij 'E' aby uzyc.");
    // The denied state shows its icon and no text; a pickup target hides the use prompt.
    for (int state : {2, 1}) {
        CreatedTexts().clear();
        // Emptied by hand because the buffer still holds the earlier prompt; afterwards any text
        // in it must have been written by this render.
        PanelTestAccess::UseTextString()[0] = 0;
        Panel.SetUseState(state);
        // State 1 wrote the prompt in the render above, so here its absence is due to the pickup
        // target. State 2 runs without a target and must stay silent by itself.
        if (state == 1) PanelTestAccess::PickupTarget() = reinterpret_cast<HOBJECT>(&tree);
        Panel.Render();
        EXPECT_STREQ(PanelTestAccess::UseTextString(), "") << state;
        // The handle is the address of the local tree, so it is taken back before the tree goes
        // away.
        PanelTestAccess::PickupTarget() = nullptr;
    }
}

} // namespace
