// The menu driven end to end by zorv-harness in the sample room, by pointer,
// mouse button and keys sent through the event queue: Escape opens it over
// the game with its buttons and pointer; the video page's stencil box and a
// key bound on the key page are written to "save\keys.cfg" and the key walks;
// Quit ends the run; saving on the save page's first row and loading that
// slot back; a new game; hosting a session. Positions are those of the pages'
// layouts on the 1024 x 768 grid.
#include "tests/harness/MenuInput.h"
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::Picture;
using menuinput::kRowX;
using menuinput::RowY;
using menuinput::Script;

// A page change takes up to 50 frames: the old page's framed buttons slide
// out (a third of a second from the left column, twice that from x = 680),
// then the new page's slide in (up to a third of a second); the scripts
// leave that much between the clicks that turn pages.

// Places on the pages, on the grid: inside a framed button at x = 150 of the
// main and options pages' rows (one every 56 from y = 200), inside the page's
// bottom-right button at x = 680, and other entries by their layout.
constexpr double kRightButtonX = 770;
constexpr double kBackY = 592 + 16;   // Back at the bottom left of most pages

// What a run leaves: its outcome, the menu's screenshots (F8) in the order
// taken and "save\keys.cfg".
struct MenuRun {
    test::HarnessOutcome outcome;
    std::vector<Picture> screenshots;
    std::string keys;
    std::vector<std::string> saves, pictures;   // the slots' files in "save\", automatic ones left out
};

// The copy's screen mode set in its "zq.cfg" (the sample settings' lines).
void SetScreenSize(const test::SampleDataCopy& copy, int width, int height) {
    std::string config = copy.Read("zq.cfg");
    for (const auto& [key, value] : {std::pair{"ScreenWidth ", width}, {"ScreenHeight ", height}}) {
        const size_t at = config.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = config.find('\n', at);
        config.replace(at, end - at, key + std::to_string(value));
    }
    std::ofstream(copy.Root() / "zq.cfg", std::ios::binary) << config;
}

// A seeded run of the sample room at fifty frames a second with the script's
// input and `more` arguments, reporting at its end, on a fresh copy of the
// tree; at the sample settings' screen size unless another is given.
std::unique_ptr<MenuRun> RunMenu(const Script& script, const std::vector<std::string>& more, int width = 0,
                                 int height = 0) {
    test::SampleDataCopy copy;
    if (width > 0) SetScreenSize(copy, width, height);
    std::vector<std::string> args = test::SampleRoomArgs(copy.Root().string(), more);
    args.insert(args.end(), script.Args().begin(), script.Args().end());
    auto run = std::make_unique<MenuRun>();
    run->outcome = test::RunHarness(args, std::chrono::minutes(8));
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "zq_screen%04d.bmp", n);
        const std::string bmp = copy.Read(name);
        if (bmp.empty()) break;
        run->screenshots.push_back(Picture::FromBmp(bmp));
    }
    run->keys = copy.Read("save/keys.cfg");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(copy.Root() / "save", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find("auto") != std::string::npos) continue;   // the room's automatic save
        if (entry.path().extension() == ".sav") run->saves.push_back(entry.path().stem().string());
        if (entry.path().extension() == ".bmp") run->pictures.push_back(entry.path().stem().string());
    }
    return run;
}

// A report line's words after its kind ("menu 1 page 0" -> "1 page 0"); empty when missing.
std::string Line(const std::string& out, const std::string& kind) {
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);)
        if (text.rfind(kind + " ", 0) == 0) return text.substr(kind.size() + 1);
    return {};
}

// A region of the layout in fractions of the picture.
test::Region Grid(double x1, double y1, double x2, double y2) { return {x1 / 1024, y1 / 768, x2 / 1024, y2 / 768}; }

std::vector<double> Mean(const Picture& p, const test::Region& r) { return p.Mean(r.left, r.top, r.right, r.bottom); }

// The share of a region's pixels whose red, green and blue add up past `sum`.
double BrightShare(const Picture& p, const test::Region& r, int sum) {
    const auto x0 = uint32_t(r.left * p.width), x1 = uint32_t(r.right * p.width);
    const auto y0 = uint32_t(r.top * p.height), y1 = uint32_t(r.bottom * p.height);
    size_t bright = 0, all = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x, ++all) {
            int rgb[3];
            p.At(x, y, rgb);
            bright += rgb[0] + rgb[1] + rgb[2] > sum;
        }
    return all ? double(bright) / double(all) : 0.0;
}

// Where the pointer stands for the main page's and the options page's
// screenshots: below the lower strip, where the background stands still.
constexpr double kPointerOnMain[2] = {560, 650}, kPointerOnOptions[2] = {720, 690};

// Offsets in "save\keys.cfg": the version, then two keys a command.
constexpr size_t kKeysFileSize = 2120, kForwardFirstKey = 4 + 3 * 8, kStencil = 2108;
constexpr int kKeyP = 0x19, kKeyW = 0x11;

// Each run is made once for the tests that read it.
class MenuScene : public ::testing::Test {
protected:
    // A tour of the menu: the room's screenshot, Escape, the main page's
    // screenshot; the options page's; the video page's stencil box; on the
    // key page forward's first cell clicked, then P; back to the main page and
    // through the quit page's way back to the game; P held for half a second;
    // Escape again, and Quit. Judged by its report and its files, so no
    // frame of it reaches a pixel (its screenshots are saved blank); the
    // screenshots are judged in TourShots.
    static const MenuRun& Tour() {
        // Far more frames than the tour takes: only Quit ends it in time.
        static const std::unique_ptr<MenuRun> run = RunMenu(TourScript(), {"--frames", "100000", "--undrawn"});
        return *run;
    }
    // The tour's first hundred frames, drawn whole: its three screenshots.
    static const MenuRun& TourShots() {
        static const std::unique_ptr<MenuRun> run = RunMenu(TourScript(), {"--frames", "100"});
        return *run;
    }
    static Script TourScript() {
        Script s;
        s.Key(1, "F8");
        s.Open(3);
        s.Point(40, kPointerOnMain[0], kPointerOnMain[1]).Key(45, "F8");
        s.Click(50, kRowX, RowY(4));                    // Config
        s.Point(90, kPointerOnOptions[0], kPointerOnOptions[1]).Key(95, "F8");
        s.Click(100, kRowX, RowY(0));                   // Video
        s.Click(140, 275, 214 + 16);                    // the stencil option
        s.Click(150, kRowX, kBackY);                    // Back to the options
        s.Click(190, kRowX, RowY(3));                   // Keys
        s.Click(230, 520, 220 + 16);                    // forward's first cell
        s.Key(240, "P");
        s.Click(250, kRowX, kBackY);                    // Back to the options
        s.Click(310, kRowX, RowY(6));                   // Back (at the Quit row) to the main page
        s.Click(350, kRowX, RowY(6));                   // Quit
        s.Click(380, 512, 380 + 16);                    // the quit page's way back to the game
        s.Down(390, "P").Up(415, "P");
        s.Key(425, "Escape");
        s.Click(450, kRowX, RowY(6));                   // Quit
        s.Click(480, 512, 340 + 16);                    // the quit page's Quit
        return s;
    }

    // Forward for half a second, the menu, the save page's Save on its first
    // row (the new-save entry, selected as the page opens); a strafe left;
    // the menu again and a double click on the load page's first row.
    static const MenuRun& SaveAndLoad() {
        static const std::unique_ptr<MenuRun> run = [] {
            Script s;
            s.Open(30);
            s.Click(70, kRowX, RowY(3));                    // Save
            s.Click(110, 290, 604 + 16);                    // the save page's Save
            s.Key(165, "Escape");                           // no opening the second time
            s.Click(190, kRowX, RowY(2));                   // Load
            s.DoubleClick(230, 650, 220 + 23);              // the first row
            return RunMenu(s, {"--hold", "forward:0.5", "--hold", "left:0.5@2.6", "--frames", "255", "--undrawn"});
        }();
        return *run;
    }
};

// The menu replaces the room; the main page's framed buttons stand in their
// column where the options page, shown next, has none (its rows four and
// five), and the pointer is drawn where the mouse put it.
TEST_F(MenuScene, OpensOverTheGameWithItsButtonsAndPointer) {
    EXPECT_EQ(Tour().screenshots.size(), 3u) << Tour().outcome.err;
    const MenuRun& run = TourShots();
    ASSERT_EQ(run.screenshots.size(), 3u) << run.outcome.err;
    const Picture &room = run.screenshots[0], &main = run.screenshots[1], &options = run.screenshots[2];
    ASSERT_GT(room.width, 0u);
    ASSERT_EQ(main.width, room.width);
    ASSERT_EQ(options.width, room.width);

    const test::Region whole = Grid(0, 0, 1024, 768);
    EXPECT_GT(test::Distance(Mean(room, whole), Mean(main, whole)), 30.0) << "the menu replaces the room";
    // Rows four and five (Config and Info) of the main page's column.
    const test::Region lowerRows = Grid(118, 412, 374, 524);
    EXPECT_GT(test::Distance(Mean(main, lowerRows), Mean(options, lowerRows)), 6.0);
    EXPECT_GT(test::LocalContrast(main, lowerRows), 1.5 * test::LocalContrast(options, lowerRows))
        << "the frames and their words add detail";
    // The pointer, 32 x 32 from where it stands, over a still background.
    auto at = [](const double p[2]) { return Grid(p[0] + 4, p[1] + 4, p[0] + 28, p[1] + 28); };
    EXPECT_GT(test::Distance(Mean(main, at(kPointerOnMain)), Mean(options, at(kPointerOnMain))), 20.0);
    EXPECT_GT(test::Distance(Mean(options, at(kPointerOnOptions)), Mean(main, at(kPointerOnOptions))), 20.0);
}

TEST_F(MenuScene, TheStencilBoxFlipsItsByteInTheKeysFile) {
    const MenuRun& run = Tour();
    ASSERT_EQ(run.keys.size(), kKeysFileSize) << run.outcome.err;
    EXPECT_EQ(run.keys[kStencil], 0) << "stencil shadows, on by default, switched off";
}

// P is bound to forward's first key (W, bound elsewhere nowhere, leaves it),
// and held for half a second it walks the player forward.
TEST_F(MenuScene, AKeyBoundOnTheKeyPageWalksThePlayer) {
    const MenuRun& run = Tour();
    ASSERT_EQ(run.keys.size(), kKeysFileSize) << run.outcome.err;
    EXPECT_EQ(test::Le32(run.keys, kForwardFirstKey), uint32_t(kKeyP));
    for (size_t at = 4; at < 4 + 260 * 8; at += 4) EXPECT_NE(test::Le32(run.keys, at), uint32_t(kKeyW)) << at;
    test::WorldPoint p;
    ASSERT_TRUE(test::FindPlayer(run.outcome.out, p)) << run.outcome.out;
    EXPECT_GT(p.z, 240.0 + 90.0) << "half a second at a run of about 300 units a second";
    EXPECT_LT(p.z, 240.0 + 200.0);
}

// The quit page's Quit ends the run before its frames: whole, with status 0.
TEST_F(MenuScene, QuitEndsTheRun) {
    const MenuRun& run = Tour();
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.err;
    EXPECT_EQ(Line(run.outcome.out, "menu"), "0 page 7") << "left from the quit page";
}

// Saving on the first row writes the slot and its picture at once and
// closes the menu; the double click on the slot brings the player back from
// his strafe to where he saved.
TEST_F(MenuScene, SavesOnTheFirstRowAndADoubleClickLoadsItBack) {
    const MenuRun& run = SaveAndLoad();
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_EQ(run.saves.size(), 1u);
    EXPECT_EQ(run.pictures, run.saves) << "the slot's picture beside it";
    EXPECT_EQ(Line(run.outcome.out, "menu"), "0 page 3") << "the load closed the menu";
    test::WorldPoint p;
    ASSERT_TRUE(test::FindPlayer(run.outcome.out, p)) << run.outcome.out;
    EXPECT_NEAR(p.x, 0.0, 8.0) << "back from the strafe";
    EXPECT_GT(p.z, 240.0 + 90.0) << "where he had run to";
    EXPECT_LT(p.z, 240.0 + 200.0);
}

// The new game page at the sample settings' size and at 1024 x 768: each
// hero's portrait fills his frame where a click chooses him (the second
// hero's green, chosen; the main hero's red), and the three difficulty
// buttons stand in their band with their marks.
TEST_F(MenuScene, TheNewGamePageShowsItsHeroesAndDifficultyButtons) {
    for (const auto& [width, height] : {std::pair{640, 480}, {1024, 768}}) {
        SCOPED_TRACE(width);
        Script s;
        s.Open(2);
        s.Click(30, kRowX, RowY(0));                    // New game
        s.Click(70, 460, 380 + 16);                     // Yes
        s.Point(100, kPointerOnOptions[0], kPointerOnOptions[1]).Key(110, "F8");
        const auto run = RunMenu(s, {"--frames", "115"}, width, height);
        ASSERT_EQ(run->screenshots.size(), 1u) << run->outcome.err;
        const Picture& page = run->screenshots[0];
        ASSERT_EQ(page.width, uint32_t(width));
        ASSERT_EQ(Line(run->outcome.out, "menu"), "1 page 1");

        // Inside the places a click chooses each hero in (x 220..480 and 540..800, y 200..400).
        const std::vector<double> second = Mean(page, Grid(240, 215, 460, 385));
        const std::vector<double> main = Mean(page, Grid(560, 215, 780, 385));
        EXPECT_GT(second[1], 70.0) << "the second hero's portrait";
        EXPECT_GT(second[1], second[0] + 25.0);
        EXPECT_GT(main[0], 70.0) << "the main hero's portrait";
        EXPECT_GT(main[0], main[1] + 25.0);
        EXPECT_GT(test::LocalContrast(page, Grid(240, 215, 460, 385)), 1.0) << "a figure, not a flat box";
        // The difficulties at x 384, 480 and 576, 64 wide, y 540..604: the marks of each.
        for (const double left : {384.0, 480.0, 576.0})
            EXPECT_GT(BrightShare(page, Grid(left + 10, 550, left + 54, 594), 330), 0.03) << left;
    }
}

// The video page with its stencil switch turned off: nothing of the words
// shows inside the empty check box in front of them.
TEST_F(MenuScene, TheOptionCheckBoxesCoverNoLetter) {
    Script s;
    s.Open(2);
    s.Click(30, kRowX, RowY(4));                        // Config
    s.Click(70, kRowX, RowY(0));                        // Video
    s.Click(110, 275, 214 + 16);                        // the stencil option
    s.Point(120, kPointerOnOptions[0], kPointerOnOptions[1]).Key(130, "F8");
    const auto run = RunMenu(s, {"--frames", "135"});
    ASSERT_EQ(run->screenshots.size(), 1u) << run->outcome.err;
    ASSERT_EQ(run->keys.size(), kKeysFileSize);
    ASSERT_EQ(run->keys[kStencil], 0) << "the switch went off, so its box is empty";
    const Picture& page = run->screenshots[0];
    // The box at (260, 218), 26 wide; well inside its rim.
    EXPECT_LT(BrightShare(page, Grid(267, 225, 279, 237), 480), 0.01) << "a letter in the box";
    // The words do show, right of the box.
    EXPECT_GT(BrightShare(page, Grid(288, 214, 420, 246), 480), 0.03);
}

// New game, confirmed over the loaded room, starts the new game's world.
TEST_F(MenuScene, NewGameStartsItsWorld) {
    Script s;
    s.Open(2);
    s.Click(30, kRowX, RowY(0));                        // New game
    s.Click(70, 460, 380 + 16);                         // Yes
    s.Click(110, kRightButtonX, 592 + 16);              // Start
    const auto run = RunMenu(s, {"--frames", "130", "--undrawn"});
    ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
    EXPECT_EQ(Line(run->outcome.out, "world"), "worlds\\05_siberia_02_tobiah.w");
    EXPECT_EQ(Line(run->outcome.out, "menu").substr(0, 1), "0");
}

// With multiplayer enabled the main page's entry opens the lobby: hosting,
// mode 1 chosen on the settings page, then the hero page's Host starts the
// mode's world as the session's server.
TEST_F(MenuScene, TheHostPagesStartAModeOneSession) {
    Script s;
    s.Open(2);
    s.Click(30, kRowX, RowY(1));                        // Multiplayer
    s.Click(70, kRowX, RowY(0));                        // Host
    s.Click(110, 470, 256 + 16);                        // the mode: 0 to 1
    s.Click(120, kRightButtonX, 536 + 16);              // Choose
    s.Click(170, kRightButtonX, 592 + 16);              // Host
    const auto run = RunMenu(s, {"--console", "1:EnableMultiplayer 1", "--frames", "230", "--undrawn"});
    ASSERT_EQ(run->outcome.status, 0) << run->outcome.err;
    const std::string session = Line(run->outcome.out, "session");
    EXPECT_EQ(session.rfind("role 1 mode 1 ", 0), 0u) << session;
}

} // namespace
