// The multiplayer overlay: the time text, the scoreboard's order, the winner
// line, and what a frame draws (the connection picture of a lost session, the
// time, the team numbers and the scoreboard).
#include "tests/multi/MultiTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/ui/PanelTestAccess.h"
#include "tests/ui/PanelTestSupport.h"

#include "base/TextKeys.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using hudtest::CreatedTexts;
using hudtest::DrawnTexts;
using hudtest::HudTree;
using hudtest::SeenText;
using multitest::Session;

// Each line is a key and its text. The winner line puts them together as team, MP07, MP04 and
// number, as in "Marines wins! Score: 10"; the exclamation mark and the colon are not in the keys.
constexpr const char* kWinnerKeys = ">MP04 Score\n>MP05 Marines\n>MP06 Mercenaries\n>MP07 wins\n";

// A session seen from a client, set up inside a tree that has brought the
// program's globals up already.
void SeatPlayers() {
    // A Session object is not used here because its constructor resets all globals and would undo
    // what the tree has set up. Its static Seat works without one.
    MultiTestAccess::SetRole(NetRole::Client);
    MultiTestAccess::MySlot() = 1;
    Session::Seat(0, 0, "Host");
    Session::Seat(1, multitest::kAla, "Ala");
    Session::Seat(2, multitest::kBob, "Bob");
}

std::string TimeText(float seconds) {
    char text[MultiOverlay::kTextBytes];
    overlay::FormatTimeLeft(seconds, text, sizeof text);
    // The return value is a std::string, so the text is copied before the local array goes out of
    // scope.
    return text;
}

TEST(OverlayTime, TheTimeLeftShowsMinutesAndSecondsAndHoursFromAnHourOn) {
    // Part seconds round up: 299.25 counts as 300 and gives 05:00, and 0.5 gives 00:01. Negative
    // and NaN times must both end as 00:00, and the hours field appears from 3600 on.
    struct Case {
        float seconds;
        const char* shown;
    } cases[] = {
        {300.0f, "05:00"},        // a five-minute limit at its start
        {3600.0f, "01:00:00"},    // sixty minutes
        {299.25f, "05:00"},       // a second shows until it has passed
        {61.0f, "01:01"},
        {0.5f, "00:01"},
        {0.0f, "00:00"},
        {-3.0f, "00:00"},
        {36000.0f, "10:00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeText(c.seconds), c.shown) << c.seconds;
}

TEST(OverlayScoreboard, PlayersGoByFragsAndEqualFragsKeepTheirSlotOrder) {
    struct Case {
        const char* what;
        std::vector<int> frags;   // per slot; below -100: the slot is not in play
        std::vector<uint32_t> order;
    } cases[] = {
        {"most frags first", {1, 5, 3}, {1, 2, 0}},
        {"equal frags in slot order", {2, 2, 2, 2}, {0, 1, 2, 3}},
        {"ties after the one placed before", {0, 4, 0, 4, -1}, {1, 3, 0, 2, 4}},
        {"empty slots are left out", {3, -1000, 7, -1000, 3}, {2, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Server);
        // Session has seated slots 0 to 2, so all 16 are emptied first; otherwise a case with
        // fewer or other slots would list players it never named.
        for (int s = 0; s < 16; ++s)
            MultiTestAccess::Players()[s].m_bActive = MultiTestAccess::Players()[s].m_bIntroduced = 0;
        for (size_t s = 0; s < c.frags.size(); ++s) {
            // The mark for an empty slot lies far below zero because a real count can be negative:
            // the -1 in the third case is a player and must come last.
            if (c.frags[s] < -100) continue;
            MultiTestAccess::Players()[s].m_bActive = MultiTestAccess::Players()[s].m_bIntroduced = 1;
            MultiTestAccess::Players()[s].m_iFrags = c.frags[s];
        }
        uint32_t order[MultiOverlay::kRows];
        const int n = overlay::ScoreboardOrder(Multi, order);
        // Just the first n entries are compared, since the rest of the array is never set.
        EXPECT_EQ(std::vector<uint32_t>(order, order + n), c.order);
    }
    // A player still introducing has no row.
    Session session(NetRole::Server);
    // Of the three seated players Bob drops out, which leaves two rows although his slot is still
    // active.
    MultiTestAccess::Players()[2].m_bIntroduced = 0;
    uint32_t order[MultiOverlay::kRows];
    EXPECT_EQ(overlay::ScoreboardOrder(Multi, order), 2);
}

TEST(OverlayScoreboard, TheWinnerLineNamesTheTeamAheadInItsColour) {
    test::AppTree tree;
    tree.LoadTextKeys(kWinnerKeys);
    SeatPlayers();
    // Index 0 is the Mercenaries and 1 the Marines. Mode 2 goes by the scores and mode 3 by the
    // points, and the tied rows prove it: 7 to 7 in mode 2 gives no winner in spite of 9 points to
    // 0. Mode 1 has no winner line at all.
    struct Case {
        int mode;
        float score0, score1;
        int points0, points1;
        const char* line;
        uint32_t color;
    } cases[] = {
        {2, 3.5f, 10.0f, 0, 0, "Marines wins! Score: 10", 0xFF0C7FBA},
        {2, 50.0f, 49.9f, 0, 0, "Mercenaries wins! Score: 50", 0xFF8E0808},
        {2, 7.0f, 7.0f, 9, 0, "", 0},
        {3, 50.0f, 0.0f, 4, 9, "Marines wins! Score: 9", 0xFF0C7FBA},
        {3, 0.0f, 0.0f, 2, -1, "Mercenaries wins! Score: 2", 0xFF8E0808},
        {3, 0.0f, 9.0f, 5, 5, "", 0},
        {1, 9.0f, 0.0f, 9, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MultiTestAccess::GameMode() = c.mode;
        MultiTestAccess::TeamScore()[0] = c.score0;
        MultiTestAccess::TeamScore()[1] = c.score1;
        MultiTestAccess::TeamPoints()[0] = c.points0;
        MultiTestAccess::TeamPoints()[1] = c.points1;
        // The buffer starts with text in it so that a case without a winner shows that the line is
        // emptied, not just left alone.
        char line[160] = "left over";
        uint32_t color = 0;
        EXPECT_EQ(overlay::WinnerLine(Multi, line, sizeof line, &color), c.line[0] != 0);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(color, c.color);
    }
}

// --- what a frame draws ---

const std::vector<std::string> kOverlayPictures = {
    "ico_multi_connection.tga", "ico_multi_tab_time.tga", "ico_multi_flag_mercs.tga",
    "ico_multi_flag_marines.tga", "ico_multi_points_mercs.tga", "ico_multi_points_marines.tga",
    "ico_multi_tab_frags.tga", "ico_multi_tab_deaths.tga", "ico_multi_b0.tga", "ico_multi_b1.tga",
};

bool Drew(const std::string& text) {
    for (const SeenText& t : DrawnTexts())
        if (t.text == text) return true;
    return false;
}

// The text as made in white (a shadow is made in black beside it).
const SeenText* Created(const std::string& text) {
    // Any colour but opaque black counts as the text itself. The pointer leads into the list of
    // created texts, so read it before that list is cleared or grows.
    for (const SeenText& t : CreatedTexts())
        if (t.text == text && t.color != 0xFF000000u) return &t;
    return nullptr;
}

class OverlayFrame : public ::testing::Test {
protected:
    // All the positions expected below rest on this 1024 by 768 screen. As a member, the tree is
    // up before SetUp seats the players and still there when TearDown releases the overlay.
    HudTree tree{1024, 768, kOverlayPictures};
    void SetUp() override { SeatPlayers(); }

    void Enter(int mode) {
        // The mode is set before the icons are made, so a test that changes mode releases the
        // overlay and enters again.
        MultiTestAccess::GameMode() = mode;
        MultiTestAccess::CreateTeamIcons();
        MultiTestAccess::CreateConnectionQuad();
    }
    size_t DrawsOfAFrame() {
        // Earlier calls are cleared so that the count covers this one frame.
        tree.ClearCalls();
        Multi.Render();
        return tree.Draws();
    }
    void TearDown() override { MultiTestAccess::ReleaseOverlay(); }
};

TEST_F(OverlayFrame, TheConnectionPictureShowsOnlyWhenTheSessionIsLost) {
    Enter(0);
    const size_t connected = DrawsOfAFrame();
    MultiTestAccess::SessionLost() = true;
    EXPECT_EQ(DrawsOfAFrame(), connected + 1);
    const hudtest::QuadCorners c = hudtest::CornersOf(MultiTestAccess::Overlay().quads->connection);
    // The picture is 128 wide and centred: 512 - 64 = 448 and 512 + 64 = 576. Its top is 32 below
    // the middle of the screen, 384 + 32 = 416.
    EXPECT_FLOAT_EQ(c.Left(), 448.0f);
    EXPECT_FLOAT_EQ(c.Right(), 576.0f);
    EXPECT_FLOAT_EQ(c.Top(), 416.0f);
    MultiTestAccess::SessionLost() = false;
    EXPECT_EQ(DrawsOfAFrame(), connected);
}

TEST_F(OverlayFrame, TheTimeLeftIsCentredAndRemadeOnlyWhenItChanges) {
    Enter(1);
    MultiTestAccess::TimeLimitActive() = true;
    MultiTestAccess::SecondsLeft() = 300.0f;
    Multi.Render();
    const SeenText* time = Created("05:00");
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->y, 720.0f);
    EXPECT_EQ(time->color, Panel.TextColor());
    const float w = EFont.GetTextWidth("05:00", 2, 1.0f);
    EXPECT_NEAR(time->x, 512.0f - w / 2, 0.01f);
    const size_t made = CreatedTexts().size();
    // 299.5 rounds up to 300, so the text is still 05:00 and no new one may be made.
    MultiTestAccess::SecondsLeft() = 299.5f;
    Multi.Render();
    EXPECT_EQ(CreatedTexts().size(), made) << "the same text is not made again";
    MultiTestAccess::SecondsLeft() = 3600.0f;
    Multi.Render();
    EXPECT_NE(Created("01:00:00"), nullptr);
}

TEST_F(OverlayFrame, TheTeamNumbersSitInTheCornersOfTheirQuads) {
    Enter(3);
    MultiTestAccess::TeamPoints()[0] = 12;
    MultiTestAccess::TeamPoints()[1] = 7;
    Multi.Render();
    const SeenText* mercs = Created("12");
    const SeenText* marines = Created("7");
    ASSERT_NE(mercs, nullptr);
    ASSERT_NE(marines, nullptr);
    EXPECT_FLOAT_EQ(mercs->y, 204.0f);
    EXPECT_FLOAT_EQ(marines->y, 268.0f);
    // The numbers are aligned by their right edge, so x plus the text's width is the fixed value,
    // here 984, 40 short of the screen's edge.
    EXPECT_NEAR(mercs->x + EFont.GetTextWidth("12", 2, 1.0f), 984.0f, 0.01f);
    EXPECT_EQ(mercs->color, 0xFFFFFFFFu);
}

TEST_F(OverlayFrame, TheScoreboardShowsInTheTeamModesOnly) {
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        // Each turn starts from a released overlay, so rows made for the mode before can't pass
        // for this one's. Frags, deaths and the game-over flag stay set from turn to turn.
        MultiTestAccess::ReleaseOverlay();
        Enter(mode);
        MultiTestAccess::GameOver() = true;
        MultiTestAccess::Players()[1].m_iFrags = 4;
        MultiTestAccess::Players()[2].m_iDeaths = 3;
        CreatedTexts().clear();
        Multi.Render();
        EXPECT_EQ(Created("Ala") != nullptr, mode >= 2);
        EXPECT_EQ(Created("Bob") != nullptr, mode >= 2);
        EXPECT_EQ(Created("Host") != nullptr, mode >= 2);
        if (mode < 2) continue;
        // Ala leads with 4 frags; the rows follow from the top.
        const SeenText* ala = Created("Ala");
        const SeenText* host = Created("Host");
        ASSERT_NE(ala, nullptr);
        ASSERT_NE(host, nullptr);
        // Four rows of 32 are one above the players and three for them: (768 - 128) / 4 = 160. Ala
        // is then at 192 and Host at 224.
        const float top = (768.0f - 32.0f * 4) / 4;
        EXPECT_FLOAT_EQ(MultiTestAccess::Overlay().top, top);
        EXPECT_FLOAT_EQ(ala->y, top + 32.0f);
        EXPECT_FLOAT_EQ(host->y, top + 64.0f) << "equal frags keep the slot order";
        EXPECT_NEAR(ala->x + EFont.GetTextWidth("Ala", 2, 1.1f), 500.0f, 0.01f);
    }
    // Unchanged frags leave the rows as they are; a new leader moves up.
    CreatedTexts().clear();
    // The overlay is still the one of mode 3, the last turn of the loop, with its rows already
    // made.
    Multi.Render();
    EXPECT_TRUE(CreatedTexts().empty());
    // Bob's 9 frags pass Ala's 4, so his name has to be made anew in the first player row, at 160
    // + 32 = 192.
    MultiTestAccess::Players()[2].m_iFrags = 9;
    Multi.Render();
    const SeenText* bob = Created("Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_FLOAT_EQ(bob->y, MultiTestAccess::Overlay().top + 32.0f);
    EXPECT_NE(Created("9"), nullptr);
}

TEST_F(OverlayFrame, TheWinnerLineIsDrawnWhenTheGameIsOver) {
    tree.LoadTextKeys(kWinnerKeys);
    Enter(3);
    MultiTestAccess::TeamPoints()[1] = 5;
    DrawnTexts().clear();
    Multi.Render();
    EXPECT_FALSE(Drew("Marines wins! Score: 5")) << "not before the end";
    MultiTestAccess::GameOver() = true;
    Multi.Render();
    std::vector<SeenText> lines;
    // The list was not cleared after the first frame, but that frame drew no such line, so both
    // entries found come from the second.
    for (const SeenText& t : DrawnTexts())
        if (t.text == "Marines wins! Score: 5") lines.push_back(t);
    ASSERT_EQ(lines.size(), 2u) << "the line over its shadow";
    // The order matters: the black shadow is drawn first, so the coloured line lies on top of it.
    EXPECT_EQ(lines[0].color, 0xFF000000u);
    EXPECT_EQ(lines[1].color, 0xFF0C7FBAu);
    EXPECT_FLOAT_EQ(lines[1].x, 120.0f);
    EXPECT_FLOAT_EQ(lines[1].y, MultiTestAccess::Overlay().top);
}

TEST_F(OverlayFrame, ChatLinesBecomeHudMessagesOnceEach) {
    Panel.OnEnterWorld();
    // The byte after the code is the speaker's slot, 2 for Bob. The name expected below comes from
    // that slot and not from the sender id 0, which is the host's.
    const multitest::Bytes chat = multitest::Bytes().u8(M_CHAT).u8(2).text("czesc wszystkim");
    MultiTestAccess::DispatchMessage(chat.data(), chat.size(), 0);
    ASSERT_EQ(multitest::ChatCount(), 1);
    MultiTestAccess::UpdateChatLines();
    EXPECT_STREQ(PanelTestAccess::Messages()[0].text1, "Bob") << "the speaker is the slot's player";
    EXPECT_STREQ(PanelTestAccess::Messages()[0].text2, "czesc wszystkim");
    EXPECT_FLOAT_EQ(PanelTestAccess::Messages()[0].fade, 1.0f);
    EXPECT_EQ(multitest::ChatCount(), 0);
    // With the fade set to zero by hand, a second showing of the same line would raise it again
    // and be caught by the loop.
    PanelTestAccess::Messages()[0].fade = 0.0f;
    MultiTestAccess::UpdateChatLines();
    for (const strPanelMessage& m : PanelTestAccess::Messages()) EXPECT_FLOAT_EQ(m.fade, 0.0f) << "shown once";
}

}  // namespace
