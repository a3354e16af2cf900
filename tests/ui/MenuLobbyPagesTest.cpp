// The multiplayer lobby pages: the world lists, the host settings with their
// modes, worlds and limits, hosting and joining with the profile and session
// files they write, the server list and its details, and the player settings.
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "platform/Files.h"
#include "render/EFont.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One entry a row: '>' and a label, a blank, then the text that replaces the label. The tests
// compare what the pages show with these texts, so a text changed here must be changed in the
// expected strings as well, for example "Duo" in "Game Duo. playing Rusko."
constexpr const char* kTextKeys =
    ">MNo none\n>MPChoose Choose\n>MPHostGame Host\n>MPJoinGame Join game\n"
    ">MPM0 Duo\n>MPM1 Heroes\n>MPM2 Control\n>MPM3 Points\n"
    ">MPSList Servers\n>MPGType Game\n>MPSPlaying playing\n>Rusko Rusko\n>Dallan Dallan\n"
    ">MP05 Marines\n>MP06 Mercs\n>MPMax max\n>MPPlayers Players\n>MPMap Map\n>Unknown unknown\n"
    ">MPSStat State\n>MPClosed closed\n>MPWaiting waiting\n>MPClosedL full\n>MPOnline online\n"
    ">MPSpeed0 Slow\n>MPSpeed1 Fast\n>WorldA Range A\n";

// Globals fresh on a temp tree with the console and the texts above; the
// 1024 x 768 screen, so that grid and pixels agree.
struct LobbyTest : testing::Test {
    // A member, so it is built before the constructor body, which loads the texts through it, and
    // destroyed only after the destructor body of a derived fixture has run.
    test::AppTree tree;
    LobbyTest() {
        tree.LoadTextKeys(kTextKeys);
        GameSettings.screenwidth = 1024;
        GameSettings.screenheight = 768;
        GameSettings.m_fScaleX = GameSettings.m_fScaleY = 1.0f;
        Menu.ReadWorldLists();   // none in the tree: every list empty
    }

    // The four world lists as files, read as the menu reads them when it opens.
    void WorldLists(const std::vector<std::string>& files) {
        // The position in the vector is the mode and becomes the digit in the file name. An empty
        // string still writes a file, one without lines, which gives that mode no worlds.
        for (size_t mode = 0; mode < files.size(); ++mode)
            tree.Write("scripts/worlds" + std::to_string(mode) + ".txt", files[mode]);
        Menu.ReadWorldLists();
    }

    // Reads back the session file that the menu wrote. The checks are EXPECT because ASSERT can't
    // be used in a function that returns a value. After a failure the test goes on with a default
    // session, and its later comparisons fail too.
    static strMultiSession ReadSession() {
        std::vector<uint8_t> bytes;
        strMultiSession s;
        EXPECT_TRUE(plat::ReadWholeFile("scripts\\sp.bin", bytes));
        EXPECT_EQ(bytes.size(), strMultiSession::kBytes);
        // Read gets only a pointer and no length, so it is called only when the buffer has exactly
        // the size of a record.
        if (bytes.size() == strMultiSession::kBytes) EXPECT_TRUE(s.Read(bytes.data()));
        return s;
    }
    // Works as ReadSession does, but on the profile file, and falls back to a default profile when
    // the file is absent or of another size.
    static strMultiPlayer ReadProfile() {
        std::vector<uint8_t> bytes;
        strMultiPlayer p;
        EXPECT_TRUE(plat::ReadWholeFile("scripts\\pp.bin", bytes));
        EXPECT_EQ(bytes.size(), strMultiPlayer::kBytes);
        if (bytes.size() == strMultiPlayer::kBytes) EXPECT_TRUE(p.Read(bytes.data()));
        return p;
    }
    // Puts a known profile on disk before the menu reads it. The ASSERT returns from this helper
    // alone: the calling test is marked as failed but still runs on.
    static void WriteProfile(const strMultiPlayer& p) {
        uint8_t bytes[strMultiPlayer::kBytes];
        p.Write(bytes);
        ASSERT_TRUE(plat::WriteWholeFile("scripts\\pp.bin", bytes, sizeof bytes));
    }

    // Places the pointer in screen pixels. With the scale of 1 set in the constructor, the
    // coordinates in the tests can be compared directly with the layout of the pages.
    static void PointAt(float x, float y) {
        Menu.m_fPointerX = x;
        Menu.m_fPointerY = y;
    }
};

// A host in the list as an answer leaves it.
strMultiHost& AddHost(const char16_t* name, int32_t mode, const char* world, int32_t current = 1,
                      int32_t max = 8, bool started = false, bool hero = false) {
    // Takes the slot at the old count and raises the count in the same statement, so hosts are
    // numbered from 0 in the order of the calls. The returned reference lets a test fill in
    // further fields, such as the team counts.
    strMultiHost& h = MultiTestAccess::Hosts()[MultiTestAccess::HostCount()++];
    // The slots belong to a global array and can still hold a host from an earlier case, so every
    // field is cleared before some of them are set.
    h = {};
    CopyText(h.address.host, sizeof h.address.host, "10.0.0.7");
    // Stops one character before the end of the field. The last character keeps the zero from the
    // clearing above, so a long name is cut but still terminated.
    for (int i = 0; name[i] && i + 1 < net::kSessionNameChars; ++i) h.sessionName[i] = name[i];
    h.session.m_iGameMode = mode;
    CopyText(h.session.m_szWorld, sizeof h.session.m_szWorld, world);
    h.session.m_iCurrentPlayers = current;
    h.session.m_iMaxPlayers = max;
    h.session.m_bGameStarted = started;
    h.session.m_bHero = hero;
    return h;
}

// Every text the screen asks the fonts for while the test watches.
struct WatchedTexts {
    // The observer lambda captures nothing, so what it records must live in static storage. All
    // watchers share this list and the one below, and creating a watcher empties both.
    static std::vector<DrawnText>& Seen() {
        static std::vector<DrawnText> seen;
        return seen;
    }
    static std::vector<std::string>& Strings() {
        static std::vector<std::string> strings;
        return strings;
    }
    // The observer that was installed before this one. The destructor puts it back, so watchers
    // may be nested as long as they end in the reverse order of their creation, as locals of one
    // scope do.
    TextObserver previous;
    WatchedTexts() {
        Seen().clear();
        Strings().clear();
        previous = SetTextObserver([](const DrawnText& t) {
            Seen().push_back(t);
            // Keeps the characters in a string of their own, so that later comparisons don't
            // depend on what the drawn record refers to after the call.
            Strings().push_back(t.text);
        });
    }
    ~WatchedTexts() { SetTextObserver(previous); }
    // Returns a copy, which stays as it is when a later watcher clears the shared list.
    std::vector<std::string> Texts() const { return Strings(); }
};

// ---- the world lists ----

struct WorldListCase {
    const char* name;
    bool present;          // false: no file at all
    std::string content;
    // Counts pairs, while the lines below are counted singly: a count of 2 goes with four lines,
    // each name followed by its world file.
    int count;
    std::vector<std::string> lines;   // the first lines kept
};

// Whether the console holds the text (a long line is split over screen lines,
// so they are searched joined).
bool ConsoleSaid(const std::string& text) {
    // The screen lines are joined without a separator, so a message broken in the middle of a word
    // is still found as one piece.
    std::string all;
    for (int i = 0; i < Console.kLines; ++i) all += Console.GetLine(i);
    return all.find(text) != std::string::npos;
}

// Runs each content through ReadWorldList and checks the number of pairs and the lines kept. In
// the case with the tabs, "\t>WorldA\tnight" becomes " Range A night": both tabs turn into blanks
// and the label into its text from kTextKeys.
TEST_F(LobbyTest, WorldListKeepsPairsOfNonEmptyLines) {
    // 200 characters are more than a line of the list can hold, while the 127 below are expected
    // to fit completely.
    const std::string longName(200, 'n');
    const std::string exact(127, 'e');
    const std::vector<WorldListCase> cases = {
        {"missing file", false, "", 0, {}},
        {"empty file", true, "", 0, {}},
        {"two pairs", true, "Range\nworlds\\range.w\nYard\nworlds\\yard.w\n", 2,
         {"Range", "worlds\\range.w", "Yard", "worlds\\yard.w"}},
        {"blank lines anywhere, CR LF", true, "\r\n\nRange\r\n\r\nworlds\\range.w\r\n\n", 1,
         {"Range", "worlds\\range.w"}},
        {"odd count drops the last line", true, "Range\nworlds\\range.w\nYard\n", 1, {"Range", "worlds\\range.w"}},
        {"tabs become blanks, labels their texts", true, "\t>WorldA\tnight\nworlds\\a.w", 1,
         {" Range A night", "worlds\\a.w"}},
        {"a line of blanks is not empty", true, "  \nworlds\\a.w\n", 1, {"  ", "worlds\\a.w"}},
        {"127 characters fit", true, exact + "\nworlds\\a.w\n", 1, {exact, "worlds\\a.w"}},
        // A longer line would be cut, its rest taken for the next line: the pair is refused.
        {"a longer line refuses its pair", true, longName + "\nworlds\\a.w\nYard\nworlds\\yard.w\n", 1,
         {"Yard", "worlds\\yard.w"}},
    };
    for (const WorldListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one tree. Without this the "missing file" case, or any later one without
        // a file, could read what a case before it had left.
        plat::DeleteFile("scripts\\worlds0.txt");
        if (c.present) tree.Write("scripts/worlds0.txt", c.content);
        char lines[CMenu::kWorldLines][CMenu::kWorldLineBytes];
        // Filled with a visible character, so that the empty strings expected below must have been
        // written by ReadWorldList and can't be zeros that happened to be in the buffer.
        std::memset(lines, 'x', sizeof lines);
        EXPECT_EQ(CMenu::ReadWorldList("scripts\\worlds0.txt", lines), c.count);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(std::string(lines[i]), c.lines[i]) << i;
        // The line right after the last pair and the very last line of the array must both be
        // empty, also when nothing was read. Code that walks the list can then stop at an empty
        // name.
        EXPECT_STREQ(lines[c.lines.size()], "");
        EXPECT_STREQ(lines[CMenu::kWorldLines - 1], "");
    }
}

TEST_F(LobbyTest, WorldListStopsAfter63PairsAndSaysSo) {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "World " + std::to_string(i) + "\nworlds\\w" + std::to_string(i) + ".w\n";
    tree.Write("scripts/worlds2.txt", text);
    char lines[CMenu::kWorldLines][CMenu::kWorldLineBytes];
    EXPECT_EQ(CMenu::ReadWorldList("scripts\\worlds2.txt", lines), 63);
    EXPECT_STREQ(lines[125], "worlds\\w62.w");
    EXPECT_STREQ(lines[126], "");
    EXPECT_STREQ(lines[127], "");
    EXPECT_TRUE(ConsoleSaid("ERROR in world list: scripts\\worlds2.txt, line 127: the pair does not fit: the list is "
                            "full; pair and every one after it refused"));
}

// A pair whose world file is no world of the game's folder, or a name left
// without its world file, is refused with one line naming the file and the
// line; the good pairs around it are kept.
TEST_F(LobbyTest, WorldListRefusesPairsItCannotOfferWithALine) {
    struct Case {
        const char* what;
        std::string content;
        const char* said;
    };
    const Case cases[] = {
        {"junk for a world", "Bad\n\x01\x02junk\n", "line 1: the world file is no world of the \"worlds\\\" folder"},
        {"outside the folder", "Bad\nelsewhere.w\n", "line 1: the world file is no world of"},
        {"climbing out", "Bad\nworlds\\..\\..\\etc.w\n", "line 1: the world file is no world of"},
        {"a drive", "Bad\nworlds\\C:x.w\n", "line 1: the world file is no world of"},
        {"the folder alone", "Bad\nworlds\\\n", "line 1: the world file is no world of"},
        {"a world file too long", "Bad\nworlds\\" + std::string(200, 'w') + ".w\n",
         "line 1: the world file is longer than its field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Write("scripts/worlds1.txt", "Range\nworlds\\range.w\n" + std::string() + c.content + "Yard\nworlds\\yard.w\nLone\n");
        char lines[CMenu::kWorldLines][CMenu::kWorldLineBytes];
        EXPECT_EQ(CMenu::ReadWorldList("scripts\\worlds1.txt", lines), 2);
        EXPECT_STREQ(lines[0], "Range");
        // Yard follows Range directly: a refused pair leaves no gap, so names stay on even lines
        // and world files on odd ones.
        EXPECT_STREQ(lines[2], "Yard");
        EXPECT_STREQ(lines[3], "worlds\\yard.w");
        EXPECT_STREQ(lines[4], "");
        // The damaged pair starts on the third line of the file.
        std::string said = c.said;
        said.replace(0, std::strlen("line 1"), "line 3");
        EXPECT_TRUE(ConsoleSaid("ERROR in world list: scripts\\worlds1.txt, " + said));
        // This is the refusal of "Lone" at the end of the list, reported separately from that of
        // the damaged pair.
        EXPECT_TRUE(ConsoleSaid("the name shown has no world file after it; line refused"));
    }
}

// The sample data's lists load without a refusal.
TEST_F(LobbyTest, TheSampleWorldListsLoadWithoutARefusal) {
    for (int mode = 0; mode < 4; ++mode) {
        const std::string name = "scripts/worlds" + std::to_string(mode) + ".txt";
        tree.Write(name, test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + name));
    }
    Menu.ReadWorldLists();
    // Tied to the sample data: a pair added to or removed from the list of mode 1 needs a new
    // number here.
    EXPECT_EQ(Menu.m_WorldCounts[1], 3);
    // Searches everything on the console, so an error from any of the four lists fails the test,
    // whatever its wording after that word.
    EXPECT_FALSE(ConsoleSaid("ERROR"));
}

TEST_F(LobbyTest, AllFourListsAreReadWithTheirCounts) {
    tree.Write("scripts/worlds0.txt", "A\nworlds\\a.w\n");
    tree.Write("scripts/worlds2.txt", "A\nworlds\\a.w\nB\nworlds\\b.w\nC\n");
    // Modes 1 and 3 have no file in this tree. Their counts start at 9 to show that reading a
    // missing list sets its count to 0 and doesn't leave the old one in place.
    Menu.m_WorldCounts[1] = Menu.m_WorldCounts[3] = 9;
    Menu.ReadWorldLists();
    EXPECT_EQ(Menu.m_WorldCounts[0], 1);
    EXPECT_EQ(Menu.m_WorldCounts[1], 0);
    // The file has five lines. "C" has no world file after it and is dropped, which leaves two
    // pairs.
    EXPECT_EQ(Menu.m_WorldCounts[2], 2);
    EXPECT_EQ(Menu.m_WorldCounts[3], 0);
    EXPECT_STREQ(Menu.m_WorldLists[2][3], "worlds\\b.w");
}

TEST_F(LobbyTest, SampleWorldListsOfferTheTestWorldInEveryMode) {
    for (int mode = 0; mode < CMenu::kWorldLists; ++mode) {
        const std::string name = "scripts/worlds" + std::to_string(mode) + ".txt";
        ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + name, name)) << name;
    }
    Menu.ReadWorldLists();
    for (int mode = 0; mode < CMenu::kWorldLists; ++mode) {
        ASSERT_GE(Menu.m_WorldCounts[mode], 1) << mode;
        EXPECT_STREQ(Menu.m_WorldLists[mode][1], "worlds\\test.w") << mode;
    }
}

// ---- page 12: modes, worlds and limits ----

TEST_F(LobbyTest, ModeCyclingMovesWorldsAndLimits) {
    // The modes get two worlds, one, two and none. This covers a selection that wraps, one that
    // can't move and one that has nothing to select.
    WorldLists({"A\nworlds\\a.w\nB\nworlds\\b.w\n", "C\nworlds\\c.w\n", "D\nworlds\\d.w\nE\nworlds\\e.w\n", ""});
    // These four values all differ from what the page starts with, so the first step proves that
    // building the page resets the mode, the world, the team and the time limit.
    Menu.m_iGameMode = 3;
    Menu.m_iSelectedWorld = 5;
    Menu.m_iTeamChoice = 0;
    Menu.m_iTimeLimit = 4;
    Menu.BuildHostSettingsPage();

    // One step: the release of an entry id, then the state it leaves.
    struct Step {
        // The entry released: 3 moves to the next mode, 5 to the next world, and 7, 9 and 11 to
        // the next time, frag and score limit. With -1 nothing is released.
        int id;
        int mode, world, team, time, frags, score;
    };
    // The steps build on one another, so a new one must fit the state left by the step before it.
    // Entering mode 3 from mode 2 sets the world from 1 to 0 but keeps the limits 2, 1, 1; moving
    // on to mode 0 sets all three to 0.
    const std::vector<Step> steps = {
        {-1, 0, 0, 1, 0, 0, 0},   // as built
        {5, 0, 1, 1, 0, 0, 0},   {5, 0, 0, 1, 0, 0, 0},   // the world wraps
        {3, 1, 0, 1, 0, 0, 0},   {5, 1, 0, 1, 0, 0, 0},   // a single world stays
        {3, 2, 0, 1, 0, 0, 0},   {5, 2, 1, 1, 0, 0, 0},
        {7, 2, 1, 1, 1, 0, 0},   {7, 2, 1, 1, 2, 0, 0},   {9, 2, 1, 1, 2, 1, 0},   {11, 2, 1, 1, 2, 1, 1},
        {3, 3, 0, 1, 2, 1, 1},   // mode 3 keeps the limits
        {5, 3, 0, 1, 2, 1, 1},   // an empty list has no world to move to
        {3, 0, 0, 1, 0, 0, 0},   // back to a hero mode: no limits
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.id >= 0) Menu.OnHostSettingsRelease(s.id);
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(Menu.m_iGameMode, s.mode);
        EXPECT_EQ(Menu.m_iSelectedWorld, s.world);
        EXPECT_EQ(Menu.m_iTimeLimit, s.time);
        EXPECT_EQ(Menu.m_iFragLimit, s.frags);
        EXPECT_EQ(Menu.m_iScoreLimit, s.score);
        EXPECT_EQ(Menu.m_iTeamChoice, s.team);
    }
    // A hero mode takes the team choice back to the left team.
    Menu.m_iTeamChoice = 0;
    // The steps above ended in mode 0, so this single release leads to mode 1.
    Menu.OnHostSettingsRelease(3);
    EXPECT_EQ(Menu.m_iGameMode, 1);
    EXPECT_EQ(Menu.m_iTeamChoice, 1);
}

TEST_F(LobbyTest, LimitsWrapAfterTheirLastValue) {
    WorldLists({"A\nworlds\\a.w\n", "", "A\nworlds\\a.w\n", ""});
    Menu.BuildHostSettingsPage();
    // Two releases lead from mode 0 to mode 2, where the limits can be used. In the hero modes 0
    // and 1 they are greyed and held at 0.
    Menu.OnHostSettingsRelease(3);
    Menu.OnHostSettingsRelease(3);
    ASSERT_EQ(Menu.m_iGameMode, 2);
    // Stepping one time fewer than there are values leads from index 0 to the last index, 9 here.
    // The next release must return to 0, which stands for no limit.
    for (int i = 0; i < CMenu::kTimeLimits - 1; ++i) Menu.OnHostSettingsRelease(7);
    EXPECT_EQ(Menu.m_iTimeLimit, 9);
    Menu.OnHostSettingsRelease(7);
    EXPECT_EQ(Menu.m_iTimeLimit, 0);
    // The frag limit is stepped by the number of score limits, as both have the same number of
    // values: index 10 is the last for either.
    for (int i = 0; i < CMenu::kScoreLimits - 1; ++i) Menu.OnHostSettingsRelease(9);
    EXPECT_EQ(Menu.m_iFragLimit, 10);
    Menu.OnHostSettingsRelease(9);
    EXPECT_EQ(Menu.m_iFragLimit, 0);
}

// ---- pages 15 and 19: hosting ----

struct HostCase {
    // The columns up to the limit indices are what the player chose; the last two rows are what
    // the profile and the session must then contain.
    const char* name;
    int mode;
    bool teams;
    bool firstHero;
    int teamChoice;
    int time, frags, score;   // limit indices
    int model, team, maxPlayers, heroByte;
    // The session carries the limits themselves and not their indices. For "map control" the
    // indices 2, 3 and 4 become 10, 20 and 200.
    int timeValue, fragValue, scoreValue;
};

TEST_F(LobbyTest, HostingWritesTheProfileAndTheSession) {
    // In mode 0 the hero chosen decides both the model and the hero byte, 1 for the first and 0
    // for the second. In the team modes the team decides the model, 2 for the left and 3 for the
    // right, and the hero byte stays 0 even when the first hero is set. The modes allow 2, 8, 16
    // and 16 players.
    const std::vector<HostCase> cases = {
        {"two heroes, the first", 0, false, true, 1, 0, 0, 0, 1, 1, 2, 1, 0, 0, 0},
        {"two heroes, the second", 0, false, false, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0},
        {"eight heroes", 1, false, false, 1, 0, 0, 0, 0, 1, 8, 0, 0, 0, 0},
        {"map control, the left team", 2, true, true, 1, 2, 3, 4, 2, 1, 16, 0, 10, 20, 200},
        {"team points, the right team", 3, true, false, 0, 9, 10, 10, 3, 0, 16, 0, 180, 1000, 10000},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorldLists({"A\nworlds\\a.w\nB\nworlds\\b.w\n", "A\nworlds\\a.w\nB\nworlds\\b.w\n",
                    "A\nworlds\\a.w\nB\nworlds\\b.w\n", "A\nworlds\\a.w\nB\nworlds\\b.w\n"});
        // A profile with a name and a colour of its own. HostGame must load it before setting the
        // model and the team, otherwise both would be lost when the file is written.
        strMultiPlayer stored;
        CopyText(stored.m_szName, sizeof stored.m_szName, "Borsuk");
        stored.m_iColor = 5;
        // The opposite of the team expected afterwards, so a team merely carried over from the
        // file fails the comparison.
        stored.m_Team = c.teamChoice ? 0 : 1;
        WriteProfile(stored);
        // Emptied for each case, because all of them host the same world and the name left by the
        // previous one would satisfy the check below.
        EngineTestAccess::WorldToStart()[0] = 0;
        // What a lost game leaves behind: a dead player with little health, a lost mission and a
        // session marked as started. HostGame has to clear all of it before the new game.
        PlayerStatus.m_bDead = true;
        PlayerStatus.m_fHealth = 3;
        Panel.SetMissionLost(true);
        MultiTestAccess::GameStarted() = true;
        GameSettings.m_bFirstHero = c.firstHero;
        Menu.m_iGameMode = c.mode;
        Menu.m_iSelectedWorld = 1;
        Menu.m_iTeamChoice = c.teamChoice;
        Menu.m_iTimeLimit = c.time;
        Menu.m_iFragLimit = c.frags;
        Menu.m_iScoreLimit = c.score;

        // The argument is true for the modes 2 and 3 and false for the hero modes, just as the two
        // hosting pages divide them.
        Menu.HostGame(c.teams);

        EXPECT_STREQ(Engine.WorldToStart(), "worlds\\b.w");
        EXPECT_FALSE(PlayerStatus.m_bDead);
        EXPECT_FALSE(Panel.IsMissionLost());
        EXPECT_EQ(PlayerStatus.m_fHealth, PlayerStatus.m_fMaxHealth);
        EXPECT_FALSE(MultiTestAccess::GameStarted());

        const strMultiPlayer profile = ReadProfile();
        EXPECT_STREQ(profile.m_szName, "Borsuk");   // read from its file first
        EXPECT_EQ(profile.m_iColor, 5);
        EXPECT_EQ(profile.m_iModel, c.model);
        EXPECT_EQ(profile.m_Team, c.team);

        const strMultiSession session = ReadSession();
        EXPECT_EQ(session.m_bHost, 1);
        EXPECT_STREQ(session.m_szWorld, "worlds\\b.w");
        EXPECT_EQ(session.m_iGameMode, c.mode);
        EXPECT_EQ(session.m_iMaxPlayers, c.maxPlayers);
        // The host counts as the first player of the new session.
        EXPECT_EQ(session.m_iCurrentPlayers, 1);
        EXPECT_EQ(session.m_bHero, c.heroByte);
        EXPECT_EQ(session.m_bGameStarted, 0);
        EXPECT_EQ(session.m_iTimeLimit, c.timeValue);
        EXPECT_EQ(session.m_iFragLimit, c.fragValue);
        EXPECT_EQ(session.m_iScoreLimit, c.scoreValue);
        // The session in memory must match the file, so the mode is checked in both places.
        EXPECT_EQ(MultiTestAccess::Session().m_iGameMode, c.mode);
    }
}

TEST_F(LobbyTest, NothingIsHostedFromAnEmptyWorldList) {
    // Mode 1 has a file with text in it, but a single line makes no pair. The modes 1 to 3
    // therefore all have an empty list, each in its own way or by an empty file.
    WorldLists({"A\nworlds\\a.w\n", "A single line\n", "", ""});
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        Menu.m_iGameMode = mode;
        Menu.m_iSelectedWorld = 0;
        Menu.HostGame(mode > 1);
        // HostGame must give up before it changes anything: no world is set to start and neither
        // of the two files appears, although the tree began without them and a write would show.
        EXPECT_STREQ(Engine.WorldToStart(), "");
        EXPECT_FALSE(tree.Exists("scripts/sp.bin"));
        EXPECT_FALSE(tree.Exists("scripts/pp.bin"));
    }
}

// ---- page 13: joining ----

struct JoinCase {
    const char* name;
    int mode;
    int current, max;
    bool started;
    bool hostHero;
    int teamChoice;
    // Whether the join is accepted. When it is false, the columns after it are not compared.
    bool joins;
    bool firstHero;   // the joiner's hero byte
    int model, team;
};

TEST_F(LobbyTest, JoiningFollowsTheHostsModeAndState) {
    // In mode 0 the joiner gets the hero the host doesn't play: a host with the first hero leaves
    // the second, so the hero byte is false and the model 0. A started game refuses joiners in the
    // modes 0 and 1 but not in mode 2. In the team modes the model follows the team, 2 for the
    // left and 3 for the right.
    const std::vector<JoinCase> cases = {
        {"two heroes, the host plays the first", 0, 1, 2, false, true, 1, true, false, 0, 1},
        {"two heroes, the host plays the second", 0, 1, 2, false, false, 1, true, true, 1, 1},
        {"two heroes, full", 0, 2, 2, false, false, 1, false, false, 0, 0},
        {"two heroes, started", 0, 1, 2, true, false, 1, false, false, 0, 0},
        {"eight heroes, waiting", 1, 7, 8, false, true, 1, true, false, 2, 1},
        {"eight heroes, started", 1, 3, 8, true, false, 1, false, false, 0, 0},
        {"eight heroes, full", 1, 8, 8, false, false, 1, false, false, 0, 0},
        {"map control, started, left team", 2, 5, 16, true, false, 1, true, false, 2, 1},
        {"team points, right team", 3, 1, 16, false, true, 0, true, false, 3, 0},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The host list, the selection, the session and the files outlive a case. Each one is put
        // back, so that a refused join can't pass or fail on what an earlier accepted one has
        // left.
        MultiTestAccess::Reset();
        MultiTestAccess::HostCount() = 0;
        MultiTestAccess::HostSelected() = false;
        MultiTestAccess::Session().m_iGameMode = 0;
        plat::DeleteFile("scripts\\pp.bin");
        EngineTestAccess::WorldToStart()[0] = 0;
        // Starts as the opposite of the expected value, so the joiner's hero must really be set by
        // joining.
        GameSettings.m_bFirstHero = !c.firstHero;
        // A host at index 0 with another mode and world. If joining took the first host and not
        // the selected one, the world and the mode compared below would differ.
        AddHost(u"first", 1, "worlds\\test.w");
        AddHost(u"second", c.mode, "worlds\\yard.w", c.current, c.max, c.started, c.hostHero);
        Menu.m_iSelectedHost = 1;
        Menu.m_iTeamChoice = c.teamChoice;

        // Team games choose the team on a page of their own.
        Menu.OnJoinRelease(1);
        if (c.mode > 1 && c.joins) Menu.OnJoinTeamRelease(1);

        EXPECT_EQ(MultiTestAccess::HostSelected(), c.joins);
        EXPECT_STREQ(Engine.WorldToStart(), c.joins ? "worlds\\yard.w" : "");
        EXPECT_EQ(tree.Exists("scripts/pp.bin"), c.joins);
        // A refused join writes no profile, so there is nothing more to read for this case.
        if (!c.joins) continue;
        EXPECT_EQ(MultiTestAccess::Session().m_iGameMode, c.mode);
        EXPECT_EQ(GameSettings.m_bFirstHero, c.firstHero);
        EXPECT_FALSE(MultiTestAccess::GameStarted());
        const strMultiPlayer profile = ReadProfile();
        EXPECT_EQ(profile.m_iModel, c.model);
        EXPECT_EQ(profile.m_Team, c.team);
    }
}

TEST_F(LobbyTest, NoHostNoJoin) {
    // Index 0 is also the selection when the list is empty. Both handlers have to compare it with
    // the number of hosts before they use the record.
    Menu.m_iSelectedHost = 0;
    Menu.OnJoinRelease(1);
    Menu.OnJoinTeamRelease(1);
    EXPECT_FALSE(MultiTestAccess::HostSelected());
    EXPECT_STREQ(Engine.WorldToStart(), "");
}

// ---- page 13: the server list ----

struct DetailsCase {
    const char* name;
    int mode, current, max;
    bool started, hero;
    const char* world;
    // The four lines of details in the order they are drawn. An empty string means that the case
    // doesn't compare that line.
    std::vector<std::string> lines;
};

TEST_F(LobbyTest, DetailsNameTheGameItsPlayersMapAndState) {
    // Mode 1 names one world file twice, in different case. The host's "worlds\\courtyard.w"
    // matches both, and the name of the later pair, "Yard again", is the one shown.
    WorldLists({"Range\nworlds\\range.w\n",
                "Yard\nworlds\\Courtyard.W\nRange\nworlds\\range.w\nYard again\nWORLDS\\courtyard.w\n", "", ""});
    // The state depends on the mode. A full game is "closed" in mode 0 but "full" in the others; a
    // started game is "closed" for heroes but "online" for teams while there is room. The map name
    // is looked up in the list of the host's own mode, so range.w is unknown in mode 2 although
    // mode 0 offers it.
    const std::vector<DetailsCase> cases = {
        {"two heroes waiting", 0, 1, 2, false, true, "worlds\\range.w",
         {"Game Duo. playing Rusko.", "Players 1 (max 2).", "Map Range", "State waiting"}},
        {"two heroes, two in", 0, 2, 2, false, false, "worlds\\range.w",
         {"Game Duo. playing Dallan.", "Players 2 (max 2).", "Map Range", "State closed"}},
        {"two heroes started", 0, 1, 2, true, false, "worlds\\range.w", {"", "", "", "State closed"}},
        {"heroes: the last pair naming the file wins, without case", 1, 7, 8, false, false, "worlds\\courtyard.w",
         {"Game Heroes. playing Dallan.", "Players 7 (max 8).", "Map Yard again", "State waiting"}},
        {"heroes full", 1, 8, 8, false, false, "worlds\\range.w", {"", "", "Map Range", "State full"}},
        {"heroes started", 1, 2, 8, true, false, "worlds\\nowhere.w", {"", "", "Map unknown", "State closed"}},
        {"map control: a world only another mode offers", 2, 3, 16, true, false, "worlds\\range.w",
         {"Game Control.", "Marines: 2. Mercs: 1 (max 16).", "Map unknown", "State online"}},
        {"team points full", 3, 16, 16, false, false, "worlds\\range.w", {"Game Points.", "", "", "State full"}},
    };
    for (const DetailsCase& c : cases) {
        SCOPED_TRACE(c.name);
        MultiTestAccess::HostCount() = 0;
        strMultiHost& host = AddHost(u"Nocna gra", c.mode, c.world, c.current, c.max, c.started, c.hero);
        // Set for every case, but only the team modes show them. Team 1 is the Marines and team 0
        // the Mercs, hence "Marines: 2. Mercs: 1"; the hero modes show the current players of the
        // session.
        host.session.m_iTeam1Players = 2;
        host.session.m_iTeam0Players = 1;
        Menu.m_iFirstHost = Menu.m_iSelectedHost = 0;
        // Created for each case just before drawing, so the list holds the texts of this one call
        // and the indices below count from its title.
        WatchedTexts watched;
        Menu.DrawServerList();
        const std::vector<std::string> drawn = watched.Texts();
        // An ASSERT, because the lines below index into the list and a shorter one would be read
        // past its end.
        ASSERT_EQ(drawn.size(), 6u);   // the title, one row, four lines of details
        EXPECT_EQ(drawn[0], "Servers");
        EXPECT_EQ(drawn[1], "Nocna gra");
        for (size_t i = 0; i < 4; ++i)
            if (!c.lines[i].empty()) EXPECT_EQ(drawn[2 + i], c.lines[i]) << i;
    }
}

TEST_F(LobbyTest, ServerListDrawsFiveRowsAndMarksTheSelectedHost) {
    WatchedTexts empty;
    Menu.DrawServerList();
    EXPECT_EQ(empty.Texts(), std::vector<std::string>{"Servers"});   // no host: the title alone

    // A Polish name as the network layer carries it, in UTF-16.
    AddHost(u"Gra \u0141\u00F3d\u017A", 0, "worlds\\a.w");
    // Adds "host 1" to "host 6", seven hosts together with the Polish one and thus more than the
    // rows drawn. From first host 0 the last row is index 4, "host 4".
    for (int i = 1; i < 7; ++i) AddHost((u"host " + std::u16string(1, char16_t(u'0' + i))).c_str(), 1, "worlds\\a.w");
    Menu.m_iFirstHost = 0;
    Menu.m_iSelectedHost = 2;
    WatchedTexts watched;
    Menu.DrawServerList();
    const std::vector<DrawnText>& seen = WatchedTexts::Seen();
    ASSERT_EQ(seen.size(), 1u + 5u + 4u);
    // The d is written as \x64 because a hex escape takes every hex digit that follows: a plain d
    // after \xF3 would become part of that escape.
    EXPECT_EQ(watched.Texts()[1], "Gra \xA3\xF3\x64\x9F");   // code page 1250
    for (int row = 0; row < 5; ++row) {
        const DrawnText& t = seen[size_t(1 + row)];
        // Rows are 28 pixels apart and begin at 200, so row 4 is drawn at 312. PressServerList is
        // tested against the same grid further down.
        EXPECT_EQ(t.y, 200.0f + 28.0f * float(row)) << row;
        EXPECT_EQ(t.color, row == 2 ? 0xFFC0FFFFu : 0xFF808080u) << row;
    }
    EXPECT_EQ(watched.Texts()[5], "host 4");
}

TEST_F(LobbyTest, HostTextsAreTakenWithinTheirFields) {
    // A host record whose texts fill their fields to the last byte.
    strMultiHost& host = AddHost(u"", 1, "");
    // Overwrites the terminator too. Drawing must stop by the size of the field, and the name
    // shown is one character shorter than the field.
    for (char16_t& c : host.sessionName) c = u'A';
    std::memset(host.session.m_szWorld, 'w', sizeof host.session.m_szWorld);
    std::memset(host.session.m_szName, 'n', sizeof host.session.m_szName);
    Menu.m_iFirstHost = Menu.m_iSelectedHost = 0;
    WatchedTexts watched;
    Menu.DrawServerList();
    ASSERT_EQ(watched.Texts().size(), 6u);
    EXPECT_EQ(watched.Texts()[1], std::string(net::kSessionNameChars - 1, 'A'));
    // The world text without a terminator matches no entry, so the lookup ends with the unknown
    // name.
    EXPECT_EQ(watched.Texts()[4], "Map unknown");
}

// ---- page 14: the player's settings ----

TEST_F(LobbyTest, SpeedAlternatesBetweenZeroAndOne) {
    struct Case {
        int32_t stored, after;
    };
    // A stored value outside 0 and 1 counts as the nearer of the two before it changes: 7 counts
    // as 1 and becomes 0, -3 counts as 0 and becomes 1.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{7, 0}, Case{-3, 1}}) {
        SCOPED_TRACE(c.stored);
        strMultiPlayer stored;
        stored.m_iLobbyChoice = c.stored;
        // A colour that the speed has nothing to do with. It must survive, which shows that the
        // profile is read and written back as a whole.
        stored.m_iColor = 4;
        WriteProfile(stored);
        Menu.OnPlayerSettingsRelease(5);
        const strMultiPlayer written = ReadProfile();
        EXPECT_EQ(written.m_iLobbyChoice, c.after);
        EXPECT_EQ(written.m_iColor, 4);
    }
}

// ---- what the pages' entries show and where their buttons lead ----
// These need the menu's entries and pointer, so they run once the framework
// is in.

struct LobbyEntriesTest : LobbyTest {
    // The menu is a global, so entries left in it would still be found by the next test.
    ~LobbyEntriesTest() override { Menu.ClearEntries(); }
    // Looks up an entry of the page just built. When it is missing, the failure is recorded and an
    // empty entry returned, so the test can go on without following a null pointer.
    static const submenu& Entry(int id) {
        static const submenu none;
        const submenu* e = Menu.FindEntry(id);
        EXPECT_NE(e, nullptr) << "no entry " << id;
        return e ? *e : none;
    }
};

TEST_F(LobbyEntriesTest, HostSettingsShowModeWorldAndLimits) {
    // Modes 0 and 3 have no worlds, so the choose button must be grey both right after building
    // and when mode 3 is reached.
    WorldLists({"", "Yard\nworlds\\yard.w\n", "Range\nworlds\\range.w\n", ""});
    Menu.BuildHostSettingsPage();
    // One step: the release of an entry id (-1: as built), then what the
    // mode, world, time-limit, choose button and limit entries show.
    struct Step {
        int id;
        const char *mode, *world, *time;
        bool chooseGrey, limitsGrey;
    };
    // The two grey columns are independent: the button follows the world list of the mode, the
    // limits follow the kind of mode. Mode 3 shows this with a grey button and usable limits, mode
    // 1 the other way round.
    const std::vector<Step> steps = {
        {-1, "Duo", "", "none", true, true},   // no world to host in mode 0
        {3, "Heroes", "Yard", "none", false, true},
        {3, "Control", "Range", "none", false, false},
        {7, "Control", "Range", "5", false, false},
        {7, "Control", "Range", "10", false, false},
        {3, "Points", "", "10", true, false},   // mode 3 keeps the limits as they were
        {3, "Duo", "", "none", true, true},     // and a hero mode greys them again
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.id >= 0) Menu.OnHostSettingsRelease(s.id);
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_STREQ(Entry(3).text, s.mode);
        EXPECT_STREQ(Entry(5).text, s.world);
        EXPECT_STREQ(Entry(7).text, s.time);
        EXPECT_STREQ(Entry(1).text, "Choose");
        EXPECT_EQ(Entry(1).greyed, s.chooseGrey);
        for (int limit : {7, 9, 11}) EXPECT_EQ(Entry(limit).greyed, s.limitsGrey) << limit;
    }
    // The last step ended in mode 0 with all limits at 0. Two releases lead to mode 2, then three
    // steps of the score limit show 150 and seven of the frag limit show 200.
    Menu.OnHostSettingsRelease(3);
    Menu.OnHostSettingsRelease(3);
    for (int i = 0; i < 3; ++i) Menu.OnHostSettingsRelease(11);
    EXPECT_STREQ(Entry(11).text, "150");
    for (int i = 0; i < 7; ++i) Menu.OnHostSettingsRelease(9);
    EXPECT_STREQ(Entry(9).text, "200");
}

TEST_F(LobbyEntriesTest, HostButtonsAreGreyWithoutAWorld) {
    WorldLists({"", "Yard\nworlds\\yard.w\n", "", "Range\nworlds\\range.w\n"});
    for (int page : {CMenu::kPageHostHero, CMenu::kPageHostTeam}) {
        for (int mode = 0; mode < CMenu::kWorldLists; ++mode) {
            SCOPED_TRACE("page " + std::to_string(page) + " mode " + std::to_string(mode));
            // Both pages use id 1 for their button, so the old entries must go before the next
            // page is built, or the lookup could find the wrong one.
            Menu.ClearEntries();
            Menu.m_iGameMode = mode;
            if (page == CMenu::kPageHostHero) Menu.BuildHostHeroPage();
            else Menu.BuildHostTeamPage();
            EXPECT_STREQ(Entry(1).text, "Host");
            EXPECT_EQ(Entry(1).greyed, Menu.m_WorldCounts[mode] == 0);
        }
    }
}

TEST_F(LobbyEntriesTest, ButtonsLeadToTheirPages) {
    // The column "selected" refers to these by index: 0 is a hero game, 1 a team game with room
    // and 2 a team game that is full.
    AddHost(u"heroes", 1, "worlds\\a.w", 1, 8);
    AddHost(u"teams", 2, "worlds\\a.w", 1, 16);
    AddHost(u"full teams", 3, "worlds\\a.w", 16, 16);
    using Handler = void (CMenu::*)(int);
    struct Case {
        const char* name;
        // Called directly through a member pointer, so each handler is tested without its page
        // having been opened.
        Handler handler;
        int mode;            // of the host settings page
        uint32_t selected;   // host of the server list
        int id;
        int page;            // -1: none
    };
    const std::vector<Case> cases = {
        {"multiplayer: host", &CMenu::OnMultiplayerRelease, 0, 0, 0, CMenu::kPageHostSettings},
        {"multiplayer: join", &CMenu::OnMultiplayerRelease, 0, 0, 1, CMenu::kPageJoin},
        {"multiplayer: settings", &CMenu::OnMultiplayerRelease, 0, 0, 2, CMenu::kPagePlayerSettings},
        {"multiplayer: back", &CMenu::OnMultiplayerRelease, 0, 0, 3, CMenu::kPageMain},
        {"host settings: back", &CMenu::OnHostSettingsRelease, 0, 0, 0, CMenu::kPageMultiplayer},
        {"host settings: heroes", &CMenu::OnHostSettingsRelease, 1, 0, 1, CMenu::kPageHostHero},
        {"host settings: teams", &CMenu::OnHostSettingsRelease, 2, 0, 1, CMenu::kPageHostTeam},
        {"hosting with heroes: back", &CMenu::OnHostHeroRelease, 0, 0, 0, CMenu::kPageMain},
        {"hosting with teams: back", &CMenu::OnHostTeamRelease, 0, 0, 0, CMenu::kPageMain},
        {"join: back", &CMenu::OnJoinRelease, 0, 0, 0, CMenu::kPageMultiplayer},
        {"join: a team game", &CMenu::OnJoinRelease, 0, 1, 1, CMenu::kPageJoinTeam},
        {"join: a full team game", &CMenu::OnJoinRelease, 0, 2, 1, -1},
        {"joining with a team: back", &CMenu::OnJoinTeamRelease, 0, 0, 0, CMenu::kPageMain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a handler that leads nowhere, as for the full team game, is
        // seen as -1 and not as the page of the case before.
        Menu.m_iPendingPage = -1;
        Menu.m_iGameMode = c.mode;
        Menu.m_iSelectedHost = c.selected;
        (Menu.*c.handler)(c.id);
        EXPECT_EQ(Menu.m_iPendingPage, c.page);
    }
}

TEST_F(LobbyEntriesTest, SixServerRowsAnswerAClick) {
    for (int i = 0; i < 8; ++i) AddHost(u"host", 1, "worlds\\a.w");
    struct Case {
        float x, y;
        uint32_t selected;   // 99: unchanged
    };
    // Row n covers the pixels between 200 + 28 * n and the start of the next row, so 354 lies in
    // row 5 and 382 would be in row 6, which doesn't answer. The borders don't count either: y 228
    // between two rows and x 220 and 804 at the sides select nothing, while x 803 still does.
    for (const Case& c : {Case{300, 214, 0}, Case{300, 270, 2}, Case{803, 354, 5}, Case{300, 382, 99},
                          Case{220, 214, 99}, Case{804, 214, 99}, Case{300, 228, 99}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Menu.m_iFirstHost = 0;
        Menu.m_iSelectedHost = 99;
        PointAt(c.x, c.y);
        Menu.PressServerList();
        EXPECT_EQ(Menu.m_iSelectedHost, c.selected);
        // A click selects but never scrolls.
        EXPECT_EQ(Menu.m_iFirstHost, 0u);
    }
    // Rows past the hosts answer nothing.
    MultiTestAccess::HostCount() = 3;
    Menu.m_iSelectedHost = 99;
    // y 326 lies in row 4, a valid row on the screen, but with three hosts only the rows 0 to 2
    // have one.
    PointAt(300, 326);
    Menu.PressServerList();
    EXPECT_EQ(Menu.m_iSelectedHost, 99u);
}

TEST_F(LobbyEntriesTest, TeamPicturesChooseTheTeam) {
    struct Case {
        float x, y;
        int before, after;
    };
    // The left picture chooses team 1 and the right one team 0. The misses at (300, 420) and (220,
    // 300) start with team 0, so a wrong hit on the left picture would show as 1; (799, 399) is
    // still inside the right one.
    for (const Case& c : {Case{300, 300, 0, 1}, Case{600, 300, 1, 0}, Case{500, 300, 0, 0}, Case{300, 420, 0, 0},
                          Case{220, 300, 0, 0}, Case{799, 399, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Menu.m_iTeamChoice = c.before;
        PointAt(c.x, c.y);
        Menu.PressTeams();
        EXPECT_EQ(Menu.m_iTeamChoice, c.after);
    }
}

TEST_F(LobbyEntriesTest, ASwatchWritesTheProfileOnlyWhenTheColourChanges) {
    strMultiPlayer stored;
    stored.m_iColor = 0;
    WriteProfile(stored);
    Menu.BuildPlayerSettingsPage();
    // Swatches start at x 240 and are 46 pixels apart. For swatch 3 this gives 240 + 138 + 16 =
    // 394, a point well inside it.
    const float swatch3 = 240 + 46 * 3 + 16;
    PointAt(swatch3, 436);
    Menu.PressColorSwatches();
    EXPECT_EQ(ReadProfile().m_iColor, 3);
    EXPECT_EQ(Menu.m_Profile.m_iColor, 3);

    // Held on the same swatch for more frames, or pressed beside every
    // swatch, the file is not written again.
    ASSERT_TRUE(plat::DeleteFile("scripts\\pp.bin"));
    for (int frame = 0; frame < 3; ++frame) Menu.PressColorSwatches();
    // 394 + 30 = 424 is exactly where swatch 4 begins. The border itself doesn't belong to the
    // swatch, so this press changes nothing.
    PointAt(swatch3 + 30, 436);
    Menu.PressColorSwatches();
    EXPECT_FALSE(tree.Exists("scripts/pp.bin"));

    // One pixel inside the left border of swatch 11, at 240 + 506 + 1 = 747: the counterpart of
    // the miss above.
    PointAt(240 + 46 * 11 + 1, 421);
    Menu.PressColorSwatches();
    EXPECT_EQ(ReadProfile().m_iColor, 11);
}

TEST_F(LobbyEntriesTest, BackKeepsTheEditedNames) {
    strMultiPlayer stored;
    CopyText(stored.m_szName, sizeof stored.m_szName, "Borsuk");
    stored.m_iLobbyChoice = 5;
    stored.m_iColor = 7;
    WriteProfile(stored);
    Menu.BuildPlayerSettingsPage();
    EXPECT_STREQ(Entry(2).text, "Borsuk");
    // This tree has no session file yet, so the field shows the name that a default session has.
    EXPECT_STREQ(Entry(4).text, strMultiSession().m_szName);
    EXPECT_STREQ(Entry(5).text, "Fast");   // a stored speed above 1 shows as 1

    // The texts are changed directly in the entries, which is where the page keeps a name until it
    // is left.
    submenu* name = Menu.FindEntry(2);
    submenu* sessionName = Menu.FindEntry(4);
    ASSERT_TRUE(name && sessionName);
    CopyText(name->text, sizeof name->text, "Kruk");
    CopyText(sessionName->text, sizeof sessionName->text, "Nocna gra");
    // A speed change on the way rereads the profile: the edits stay in the fields.
    Menu.OnPlayerSettingsRelease(5);
    // The stored 5 counts as 1, so the change leads to 0.
    EXPECT_STREQ(Entry(5).text, "Slow");
    // The speed change writes the profile with the name from the file. The edited name reaches the
    // disk only with the release of entry 0 below.
    EXPECT_STREQ(ReadProfile().m_szName, "Borsuk");
    Menu.OnPlayerSettingsRelease(0);

    // Leaving the page must join three sources in one profile: the name from its field, the speed
    // 0 from the change before and the untouched colour 7. The session name goes to the other
    // file.
    const strMultiPlayer profile = ReadProfile();
    EXPECT_STREQ(profile.m_szName, "Kruk");
    EXPECT_EQ(profile.m_iColor, 7);
    EXPECT_EQ(profile.m_iLobbyChoice, 0);
    EXPECT_STREQ(ReadSession().m_szName, "Nocna gra");
    EXPECT_EQ(Menu.m_iPendingPage, CMenu::kPageMultiplayer);
}

} // namespace
