// The mouse: its saved 64-byte record, damping, inversion, the pitch clamp, the
// first 150 world frames, dropped ticks and the input holder it needs.
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using plat::EventKind;

// A new field that changes the size stops the build here, since old saves hold the record as raw
// bytes. A swap of fields that keeps 64 bytes would pass; the MouseStats test below pins the place
// of the scale.
static_assert(sizeof(MouseStats) == 64, "saved raw in saved games");

// Only queues a relative movement; the mouse sees nothing of it until the events are pumped and
// polled.
void InjectMotion(int dx, int dy) {
    plat::Event e;
    e.kind = EventKind::MouseMotion;
    e.dx = dx;
    e.dy = dy;
    plat::InjectEvent(e);
}

// Buttons count from 0; buttons 0 to 2 also show up in the key states as 256 plus the number, so
// button 1 is state 257.
void InjectButton(int button, bool down) {
    plat::Event e;
    e.kind = down ? EventKind::MouseButtonDown : EventKind::MouseButtonUp;
    e.button = button;
    plat::InjectEvent(e);
}

// A mouse up and polled in a world past its first 150 frames.
class MouseTest : public ::testing::Test {
protected:
    // The order matters: the input holder needs the video system, and Mouse.Init needs the holder.
    // Frame 200 lies past the 150 frames that ignore the mouse. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        ASSERT_TRUE(plat::InitVideo());
        EInput.Create();
        FocusMgr.m_bOnFocus = true;
        MainGame.SetWorldFrame(200);
        Mouse.Init(nullptr);
        ASSERT_TRUE(Mouse.m_bAcquired);
    }
    // One input tick: the queued events are pumped first, or the poll would miss what the test has
    // just injected.
    void Poll() {
        test::ShellTree::Pump();
        Mouse.Poll();
    }
    test::ShellTree tree;
};

// Looks at the raw bytes because saves depend on the layout: 56 zero bytes, then the scale as a
// double in the last 8.
TEST(MouseStats, StartsZeroWithTheScaleAtItsPlace) {
    MouseStats stats;
    unsigned char bytes[64];
    std::memcpy(bytes, &stats, sizeof bytes);
    double scale;
    std::memcpy(&scale, bytes + 56, 8);
    EXPECT_EQ(scale, 0.005);
    for (int i = 0; i < 56; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(MouseTest, DampingSpeedAndInversion) {
    // dX and dY are the expected damped deltas. The rows fit a divisor of 1, plus 2 when fully
    // aimed in, plus 2 with the zoom: 10 becomes 10 / 3 or, with both, 10 / 5. Vertical motion is
    // doubled, except on difficulty 0 outside the menu, so 9 aimed in gives 9 * 2 / 3 = 6.
    struct Case {
        const char* what;
        float aim;
        bool zoom;
        bool menu;
        int difficulty;
        bool invert;
        bool levelEnd;
        int dx, dy;
        double dX, dY;
    } cases[] = {
        {"plain x", 0, false, false, 1, false, false, 10, 0, 10.0, 0.0},
        {"aimed in", 1, false, false, 1, false, false, 10, 0, 10.0 / 3.0, 0.0},
        {"aimed in with the zoom", 1, true, false, 1, false, false, 10, 0, 10.0 / 5.0, 0.0},
        {"zoom alone", 0, true, false, 1, false, false, 9, 0, 3.0, 0.0},
        {"y on normal", 0, false, false, 1, false, false, 0, 10, 0.0, 20.0},
        {"y on easy is half", 0, false, false, 0, false, false, 0, 10, 0.0, 10.0},
        {"y aimed in", 1, false, false, 2, false, false, 0, 9, 0.0, 6.0},
        {"y in the menu ignores aim and difficulty", 1, false, true, 0, false, false, 0, 10, 0.0, 20.0},
        {"x in the menu still damped by aim", 1, false, true, 1, false, false, 9, 0, 3.0, 0.0},
        {"inverted", 0, false, false, 1, true, false, 0, 10, 0.0, -20.0},
        {"not inverted in the menu", 0, false, true, 1, true, false, 0, 10, 0.0, 20.0},
        {"not inverted on the level-end screen", 0, false, false, 1, true, true, 0, 10, 0.0, 20.0},
    };
    for (const Case& c : cases) {
        // Each row sets every input anew, so nothing carries over from the row before.
        Bronie.m_fAimBlend = c.aim;
        Panel.SetScopes(false, c.zoom);
        Menu.m_bOn = c.menu;
        GameSettings.Difficulty = c.difficulty;
        GameSettings.m_bInvertMouse = c.invert;
        MainGame.m_bLevelEndActive = c.levelEnd;
        GameSettings.m_fMouseSensitivity = 0.4f;
        // Angles add up over polls, so they restart at zero for each row; the deltas are replaced
        // by the poll itself.
        Mouse.m_Current.yaw = Mouse.m_Current.pitch = 0.0;
        InjectMotion(c.dx, c.dy);
        Poll();
        EXPECT_NEAR(Mouse.m_Current.dX, c.dX, 1e-12) << c.what;
        EXPECT_NEAR(Mouse.m_Current.dY, c.dY, 1e-12) << c.what;
        // The float 0.4f is about 6e-9 above 0.4; a plain 0.4 here would miss the 1e-12 tolerance
        // at a delta of 20.
        const double k = double(0.4f) * 0.01;   // the sensitivity is a float setting
        EXPECT_NEAR(Mouse.m_Current.yaw, k * c.dX, 1e-12) << c.what;
        EXPECT_NEAR(Mouse.m_Current.pitch, k * c.dY, 1e-12) << c.what;
    }
}

TEST_F(MouseTest, DeltasAreOnePollsAndAnglesAccumulate) {
    GameSettings.m_fMouseSensitivity = 0.4f;
    InjectMotion(10, 0);
    Poll();
    InjectMotion(5, 0);
    Poll();
    EXPECT_DOUBLE_EQ(Mouse.m_Current.dX, 5.0);
    // Both polls count: 0.4 * 0.01 * (10 + 5) = 0.06, while dX holds the last 5 alone.
    EXPECT_NEAR(Mouse.m_Current.yaw, 0.06, 1e-8);
    // A poll without motion clears the delta and does not repeat it.
    Poll();
    EXPECT_DOUBLE_EQ(Mouse.m_Current.dX, 0.0);

    plat::Event wheel;
    wheel.kind = EventKind::MouseWheel;
    wheel.wheel = 1;
    plat::InjectEvent(wheel);
    Poll();
    // One wheel notch counts as 120, and the sensitivity applies to it too: 0.4 * 0.01 * 120 =
    // 0.48.
    EXPECT_DOUBLE_EQ(Mouse.m_Current.dZ, 120.0);
    EXPECT_NEAR(Mouse.m_Current.wheel, 0.48, 1e-8);
}

TEST_F(MouseTest, SensitivityHasAFloor) {
    GameSettings.m_fMouseSensitivity = 0.0f;
    InjectMotion(100, 0);
    Poll();
    // The poll raises the setting itself, not just the value it works with; the yaw is then 0.01 *
    // 0.01 * 100 = 0.01.
    EXPECT_FLOAT_EQ(GameSettings.m_fMouseSensitivity, 0.01f);
    EXPECT_NEAR(Mouse.m_Current.yaw, 0.01, 1e-7);
}

TEST_F(MouseTest, PitchIsClampedOutsideTheMenuOnly) {
    GameSettings.m_fMouseSensitivity = 1.0f;
    InjectMotion(0, 1000);
    Poll();
    EXPECT_EQ(Mouse.m_Current.pitch, Mouse::kPitchLimit);
    InjectMotion(0, -5000);
    Poll();
    EXPECT_EQ(Mouse.m_Current.pitch, -Mouse::kPitchLimit);

    // With the menu on the same motion goes unclamped: 1000 doubled is 2000, times 0.01 gives 20.
    Menu.m_bOn = true;
    Mouse.m_Current.pitch = 0.0;
    InjectMotion(0, 1000);
    Poll();
    EXPECT_NEAR(Mouse.m_Current.pitch, 20.0, 1e-9);
    InjectMotion(100000, 0);
    Poll();
    EXPECT_NEAR(Mouse.m_Current.yaw, 1000.0, 1e-9);   // yaw is never wrapped
}

TEST_F(MouseTest, ButtonsReachTheStatsAndTheKeyStates) {
    InjectButton(1, true);
    InjectButton(3, true);
    Poll();
    EXPECT_TRUE(CmdMgr.IsMouseButtonDown(1));
    EXPECT_TRUE(CmdMgr.IsMouseButtonDown(3));
    EXPECT_EQ(CmdMgr.m_KeyStates[257], 1);
    EXPECT_EQ(CmdMgr.m_KeyStates[259], 0);   // button 3 lives in the stats only
    // The defaults bind action 14 to state 257, so a mouse button answers as an action just like a
    // key.
    CmdMgr.SetDefaultConfig();
    EXPECT_TRUE(CmdMgr.IsActionDown(14, 0));
    EXPECT_FALSE(CmdMgr.IsMouseButtonDown(4));
    InjectButton(1, false);
    Poll();
    EXPECT_FALSE(CmdMgr.IsMouseButtonDown(1));
    EXPECT_FALSE(CmdMgr.IsActionDown(14, 0));
}

TEST_F(MouseTest, FirstWorldFramesIgnoreTheMouseUnlessTheMenuIsOn) {
    // 149 is the last frame that ignores the mouse. The poll also lets go of buttons already held,
    // in the stats and in the key states, and drops the new press and motion.
    MainGame.SetWorldFrame(149);
    Mouse.m_Current.buttons[0] = 1;
    CmdMgr.m_KeyStates[256] = 1;
    InjectButton(2, true);
    InjectMotion(10, 10);
    Poll();
    EXPECT_FALSE(CmdMgr.IsMouseButtonDown(0));
    EXPECT_FALSE(CmdMgr.IsMouseButtonDown(2));
    EXPECT_EQ(CmdMgr.m_KeyStates[256], 0);
    EXPECT_EQ(Mouse.m_Current.yaw, 0.0);

    // The frame is still 149, so the menu alone lifts the block. The press is injected again
    // because the earlier one was dropped.
    Menu.m_bOn = true;
    InjectButton(2, true);
    Poll();
    EXPECT_TRUE(CmdMgr.IsMouseButtonDown(2));
    EXPECT_EQ(CmdMgr.m_KeyStates[258], 1);
}

TEST_F(MouseTest, AnOverflowDropsTheTick) {
    // One event more than the buffer holds loses the whole tick's motion, not only the surplus;
    // the next tick reads normally.
    for (size_t i = 0; i < Mouse::kBufferSize + 1; ++i) InjectMotion(1, 0);
    Poll();
    EXPECT_EQ(Mouse.m_Current.dX, 0.0);
    EXPECT_EQ(Mouse.m_Current.yaw, 0.0);
    InjectMotion(10, 0);
    Poll();
    EXPECT_EQ(Mouse.m_Current.dX, 10.0);
}

TEST_F(MouseTest, LostInputLetsTheButtonsGo) {
    InjectButton(0, true);
    Poll();
    ASSERT_TRUE(CmdMgr.IsMouseButtonDown(0));
    // No button-up event comes here: the failed read itself has to release the button, or it would
    // stay held after the focus went.
    test::InjectKind(EventKind::FocusLost);
    Poll();
    EXPECT_FALSE(CmdMgr.IsMouseButtonDown(0));
    EXPECT_EQ(CmdMgr.m_KeyStates[256], 0);
    test::InjectKind(EventKind::FocusGained);
    InjectMotion(4, 0);
    Poll();
    EXPECT_EQ(Mouse.m_Current.dX, 4.0);
}

TEST_F(MouseTest, NothingIsReadWithoutTheFocus) {
    FocusMgr.m_bOnFocus = false;
    // The 7 is a marker: without the focus the poll leaves the stats untouched and does not even
    // zero the old delta.
    Mouse.m_Current.dX = 7.0;
    InjectMotion(10, 0);
    Poll();
    EXPECT_EQ(Mouse.m_Current.dX, 7.0);
    EXPECT_EQ(Mouse.m_Current.yaw, 0.0);
}

TEST_F(MouseTest, ReleaseZeroesAndSavedStatsComeBack) {
    GameSettings.m_fMouseSensitivity = 1.0f;
    InjectMotion(30, 20);
    InjectButton(0, true);
    Poll();
    // Stats must be saved before Release, which zeroes them, puts the scale back to its default
    // and stops the input tick. The restore is compared over all 64 bytes, so the held button
    // comes back as well as the angles.
    Mouse.SaveStats();
    MouseStats saved = Mouse.m_Current;
    Mouse.Release();
    EXPECT_FALSE(plat::InputTickRunning());
    EXPECT_EQ(Mouse.m_Current.yaw, 0.0);
    EXPECT_EQ(Mouse.m_Current.pitch, 0.0);
    EXPECT_EQ(Mouse.m_Current.dX, 0.0);
    EXPECT_EQ(Mouse.m_Current.buttons[0], 0);
    EXPECT_EQ(Mouse.m_Current.scale, MouseStats::kDefaultScale);
    Mouse.RestoreStats();
    EXPECT_EQ(std::memcmp(&Mouse.m_Current, &saved, sizeof saved), 0);
}

// Does without the fixture, whose SetUp would create the holder. An Init that failed for want of
// it can simply be called again once it exists.
TEST(Mouse, WithoutTheInputHolderNeitherMouseNorTick) {
    test::ShellTree tree;
    ASSERT_TRUE(plat::InitVideo());
    FocusMgr.m_bOnFocus = true;
    Mouse.Init(nullptr);
    EXPECT_FALSE(Mouse.m_bAcquired);
    EXPECT_FALSE(plat::InputTickRunning());
    InjectMotion(10, 0);
    test::ShellTree::Pump();
    Mouse.Poll();
    EXPECT_EQ(Mouse.m_Current.yaw, 0.0);

    EInput.Create();
    Mouse.Init(nullptr);
    EXPECT_TRUE(Mouse.m_bAcquired);
    EXPECT_TRUE(plat::InputTickRunning());
}

TEST(EInput, NeedsTheVideoSystemAndSaysSoInTheErrorLog) {
    test::ShellTree tree;
    // Video is shut down first so that Create fails whatever ran before; the failure leaves no
    // holder and one line in the log.
    plat::ShutdownVideo();
    EInput.Create();
    EXPECT_FALSE(EInput.Exists());
    EXPECT_EQ(tree.Read("!error.txt"), "Could not create Direct Input main object!\n");
}

} // namespace
