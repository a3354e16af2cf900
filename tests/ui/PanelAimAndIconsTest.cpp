// The HUD's aim and icons: the crosshair's colour, hiding and opening, the
// sniper scope's range arrow, icon alpha by distance, the radar's points and
// objective pointer, the meters by the crosshair, the target's name colour
// and the end screens' texts.
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "input/EInput.h"
#include "multi/CMulti.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/ui/PanelEffectsSupport.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/PanelGeometry.h"

#include <cmath>
#include <functional>

namespace {

using namespace paneltest;

// These tests put the game's global state into a known shape, run one HUD drawing routine through
// PanelTestAccess, and read the result back from the quads' vertex buffers, the recorded device
// calls or the recorded texts. The crosshair tests also need a held weapon, so this fixture lends
// its own gun to Bronie on top of the pictures, screen and buffers that PanelEffectsTest prepares.
// Spread, range and counters live in globals and carry over from one draw to the next, so the
// order of draws inside a test matters. The PanelGeometry tests call the pure functions directly
// and need no device.
class PanelAimTest : public PanelEffectsTest {
protected:
    void SetUp() override {
        PanelEffectsTest::SetUp();
        gun.used = gun.weapon = true;
        gun.desc = &description;
        // The base of the spreads expected below: standing gives 2, running 4, crouching still
        // 1.4.
        gun.dispersion = 2.0f;
        // Bronie borrows the address of a fixture member, so the pointer must not outlive this
        // test.
        Bronie.m_pCurrentWeapon = &gun;
    }
    void TearDown() override {
        // Cleared before the base teardown, because gun dies with the fixture and the global would
        // be left dangling.
        Bronie.m_pCurrentWeapon = nullptr;
        PanelEffectsTest::TearDown();
    }
    // The first crosshair line's two ends and the lines' colour, or false when
    // nothing was drawn.
    bool DrawCrosshair(ScreenPoint* from = nullptr, ScreenPoint* to = nullptr) {
        // Drops the calls of earlier draws, so the comparison below sees this crosshair alone.
        device->Calls().Clear();
        PanelTestAccess::RenderCrosshair();
        // The list must hold this one draw and nothing else: four separate lines, eight vertices,
        // which fill the 160-byte buffer at 20 bytes a vertex.
        if (device->Calls().Texts({plat::gfx::CallKind::Draw}) != std::vector<std::string>{"DrawPrimitive LINELIST 0 4"})
            return false;
        // The stride is 20 because these vertices carry no texture coordinates. Vertices 0 and 1
        // are the two ends of the first line.
        if (from) *from = BufferVertex(PanelTestAccess::CrosshairVB().Get(), 20, 0);
        if (to) *to = BufferVertex(PanelTestAccess::CrosshairVB().Get(), 20, 1);
        return true;
    }

    // The gun points here, so a test that sets Laser on this description changes the held weapon
    // as well.
    ItemDescription description;
    ItemInstance gun;
};

// Difficulties 0 and 1 colour the crosshair, while 2 keeps the HUD's colour whatever is aimed at.
// When both flags are set the enemy wins, so the row {1, true, true} expects red.
TEST_F(PanelAimTest, CrosshairColourOverFriendsAndEnemiesOnlyBelowTheHardestDifficulty) {
    const uint32_t hud = Panel.HudColor(), green = 0xFF00FF00, red = 0xFFFF0000;
    const struct {
        int difficulty;
        bool friendly, hostile;
        uint32_t color;
    } cases[] = {
        {0, false, false, hud}, {0, true, false, green}, {1, false, true, red}, {1, true, true, red},
        {2, true, false, hud},  {2, false, true, hud},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "difficulty " << c.difficulty << " friend " << c.friendly << " enemy "
                                          << c.hostile);
        GameSettings.Difficulty = c.difficulty;
        PanelTestAccess::TargetFriend() = c.friendly;
        PanelTestAccess::TargetEnemy() = c.hostile;
        ScreenPoint from{};
        ASSERT_TRUE(DrawCrosshair(&from));
        EXPECT_EQ(from.color, c.color);
    }
}

// Each condition is applied alone and then undone, and the crosshair has to come back before the
// next one. That way a condition left behind cannot make a later case pass by accident.
TEST_F(PanelAimTest, CrosshairHidesForMeleeForcedCameraFullAimAndALitLaser) {
    // The starting state must show the crosshair, or the hidden cases would prove nothing.
    ASSERT_TRUE(DrawCrosshair());
    const struct {
        const char* name;
        std::function<void()> set, undo;
    } cases[] = {
        {"empty hands", [] { Bronie.m_pCurrentWeapon = nullptr; }, [this] { Bronie.m_pCurrentWeapon = &gun; }},
        {"melee", [this] { gun.melee = true; }, [this] { gun.melee = false; }},
        {"forced camera", [] { EngineTestAccess::CameraForced() = true; }, [] { EngineTestAccess::CameraForced() = false; }},
        {"full aim", [] { Bronie.m_bAiming = true, Bronie.m_fAimBlend = 1.0f; },
         [] { Bronie.m_bAiming = false, Bronie.m_fAimBlend = 0.0f; }},
        {"laser on", [this] { description.Laser = true, Bronie.m_bLightOn = true; },
         [this] { description.Laser = false, Bronie.m_bLightOn = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_FALSE(DrawCrosshair());
        c.undo();
        EXPECT_TRUE(DrawCrosshair());
    }
    // Still raising the weapon, or a laser that is off: the crosshair shows.
    Bronie.m_bAiming = true;
    // Just short of the full blend of 1.0 that hid the crosshair above, so aiming by itself is not
    // enough to hide it.
    Bronie.m_fAimBlend = 0.99f;
    EXPECT_TRUE(DrawCrosshair());
    // The light is still off here, and the nearly finished aim from above stays in force.
    description.Laser = true;
    EXPECT_TRUE(DrawCrosshair());
}

TEST_F(PanelAimTest, CrosshairOpensTowardTheStanceAtEighteenPerSecondWithoutOvershoot) {
    // At 18 per second a frame of 0.1 s moves the spread by at most 1.8.
    PanelTestAccess::DeltaTime() = 0.1f;
    PlayerTestAccess::OnGround() = true;
    PlayerTestAccess::Running() = PlayerTestAccess::MovingOnGround() = true;   // running: twice the spread of 2
    // The spread climbs from 0 toward 2 * 2 = 4. The third step would reach 5.4 and is cut to 4,
    // and the fourth frame shows that it rests there.
    const float running[] = {1.8f, 3.6f, 4.0f, 4.0f};
    ScreenPoint from{}, to{};
    for (float expected : running) {
        ASSERT_TRUE(DrawCrosshair(&from, &to));
        EXPECT_FLOAT_EQ(PanelTestAccess::CrosshairSpread(), expected);
    }
    // Gap trunc(4 * 8) + 1 and length trunc(8 + 4) below the centre (512, 384).
    EXPECT_EQ(from.x, 512.0f);
    // The near end is 33 pixels from the centre, and the far end adds the length of 12, giving 45.
    EXPECT_EQ(from.y, 384.0f - 33.0f);
    EXPECT_EQ(to.y, 384.0f - 45.0f);

    PlayerTestAccess::Running() = PlayerTestAccess::MovingOnGround() = false;
    PlayerTestAccess::Crouching() = true;   // crouching still: 0.7 of the spread
    // The loop goes on from the 4.0 left by running. One step down gives 2.2; the next would give
    // 0.4, below the target of 2 * 0.7 = 1.4, so it stops at 1.4.
    const float crouched[] = {2.2f, 1.4f, 1.4f};
    for (float expected : crouched) {
        ASSERT_TRUE(DrawCrosshair());
        EXPECT_FLOAT_EQ(PanelTestAccess::CrosshairSpread(), expected);
    }
}

TEST(PanelGeometry, CrosshairOpeningByStance) {
    const struct {
        const char* name;
        hud::Stance stance;
        float factor;
    } cases[] = {
        {"standing", {false, true, false, false, false}, 1.0f},
        {"walking", {false, true, false, true, false}, 1.5f},
        {"running", {false, true, false, true, true}, 2.0f},
        {"running key, standing still", {false, true, false, false, true}, 1.0f},
        {"crouching still", {false, true, true, false, false}, 0.7f},
        {"crouching and moving", {false, true, true, true, true}, 1.2f},
        {"in the air, crouched", {false, false, true, true, true}, 2.0f},
        {"aiming while walking", {true, true, false, true, false}, 0.75f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(hud::CrosshairOpening(2.0f, c.stance), 2.0f * c.factor) << c.name;
}

// A frame of 0.25 s moves the arrow by 20 points toward 500 / 1000 = 50 %. The third frame has 10
// points left and stops at 50, still red because the arrow moved in it. Black comes with the first
// frame in which it rests.
TEST_F(PanelEffectsTest, RangeArrowClimbsAtEightyPercentPerSecondRedThenBlack) {
    Camera.m_fFarZ = 1000.0f;
    PlayerTestAccess::AimDistance() = 500.0f;   // 50 %
    PanelTestAccess::DeltaTime() = 0.25f;
    const struct {
        float shown;
        uint32_t color;
    } frames[] = {{20, 0xFFFF0000}, {40, 0xFFFF0000}, {50, 0xFFFF0000}, {50, 0xFF000000}};
    for (const auto& f : frames) {
        PanelTestAccess::RenderSniperScope();
        EXPECT_FLOAT_EQ(PanelTestAccess::RangeShown(), f.shown);
        const TLVertex topLeft = QuadVertices(PanelTestAccess::RangeArrow())[0];
        EXPECT_EQ(topLeft.color, f.color);
        EXPECT_FLOAT_EQ(topLeft.x, 618.0f);
        // The arrow rises by 1.33 pixels for each percent: at 20 % its top is at 563 - 26.6 =
        // 536.4.
        EXPECT_NEAR(topLeft.y, 563.0f - 1.33f * f.shown, 1e-3f);
    }
    // Beyond the far distance the range is full; back at 0 it falls again.
    PlayerTestAccess::AimDistance() = 5000.0f;
    // One step from 99 would reach 119, and the aim distance is five times the far distance, so
    // both the target and the step have to be held at 100.
    PanelTestAccess::RangeShown() = 99.0f;
    PanelTestAccess::RenderSniperScope();
    EXPECT_EQ(PanelTestAccess::RangeShown(), 100.0f);
    // The fall uses the same rate as the climb: 100 - 20 = 80.
    PlayerTestAccess::AimDistance() = 0.0f;
    PanelTestAccess::RenderSniperScope();
    EXPECT_EQ(PanelTestAccess::RangeShown(), 80.0f);
}

TEST(PanelGeometry, IconAlphaGrowsWithDistanceToOpaqueAtTwoThousand) {
    const struct {
        float distance;
        uint32_t alpha;
    } cases[] = {{0, 0}, {500, 127}, {1000, 180}, {2000, 255}, {6000, 255}};
    for (const auto& c : cases) EXPECT_EQ(hud::DistanceAlpha(c.distance), c.alpha) << c.distance;
}

// The centre of the radar dot the last point drew.
hud::Point2 LastDotCentre() {
    // One quad serves all the points in turn, so its buffer holds just the last one drawn.
    const std::vector<TLVertex> v = QuadVertices(PanelTestAccess::LaserDot());
    return {(v[0].x + v[1].x) / 2.0f, (v[0].y + v[1].y) / 2.0f};   // top-left and bottom-right
}

// The disc's centre is (936, 88). A point 240 units to the right sits 10 pixels out, while 2000
// and 90000 units both stop at the rim, 60 pixels out. A quarter turn to the right moves a point
// ahead to the left side, at x = 876.
TEST_F(PanelEffectsTest, RadarPointsSitByDistanceUpToTheRimAndTurnWithTheHeading) {
    // The camera stands away from the origin, so a radar that used world positions without
    // subtracting the camera's would fail.
    Camera.m_vPosition = {100, 0, 100};
    const struct {
        const char* name;
        Vec3 offset;
        double yaw;
        float x, y;
    } cases[] = {
        {"close, to the right", {240, 0, 0}, 0.0, 946, 88},
        {"2000 ahead: on the rim", {0, 0, 2000}, 0.0, 936, 28},
        {"far behind: on the rim", {0, 500, -90000}, 0.0, 936, 148},
        {"ahead, turned right a quarter", {0, 0, 2000}, kPi / 2, 876, 88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The radar's points turn by the mouse's yaw; the camera's axes are left alone here.
        Mouse.m_Current.yaw = c.yaw;
        PanelTestAccess::RedPoints()[0] = Camera.m_vPosition + c.offset;
        PanelTestAccess::RedPointCount() = 1;
        PanelTestAccess::RenderRadar();
        const hud::Point2 centre = LastDotCentre();
        EXPECT_NEAR(centre.x, c.x, 0.01f);
        EXPECT_NEAR(centre.y, c.y, 0.01f);
        EXPECT_EQ(PanelTestAccess::LaserDot().GetColor(), 0xFFFF0000u);
    }
}

// Two red points and one green one make three dots. With the disc's two draws that is five, and
// single player adds the pointer for six.
TEST_F(PanelEffectsTest, RadarDrawsItsPointsButNoObjectivePointerInMultiplayer) {
    PanelTestAccess::RedPointCount() = 2;
    PanelTestAccess::GreenPointCount() = 1;
    PanelTestAccess::GreenPoints()[0] = {0, 0, 10};
    for (int netMode : {0, 1, 2}) {
        MultiTestAccess::SetRole(NetRole(netMode));
        device->Calls().Clear();
        InStatusGroup([] { PanelTestAccess::RenderRadar(); });
        // The disc twice, the pointer in single player, then each point.
        EXPECT_EQ(Draws(), (netMode == 0 ? 3u : 2u) + 3u) << "net mode " << netMode;
        // The dot quad keeps the colour of its last use, which shows the order of the two lists.
        EXPECT_EQ(PanelTestAccess::LaserDot().GetColor(), 0xFF00FF00u) << "green points come last";
    }
    // A count past the list's slots draws no more than the list holds.
    MultiTestAccess::SetRole(NetRole::Single);
    // A count too high is cut to the length of the red list, and a negative green count adds no
    // dots, so the loops stay inside their arrays.
    PanelTestAccess::RedPointCount() = 1000;
    PanelTestAccess::GreenPointCount() = -5;
    device->Calls().Clear();
    InStatusGroup([] { PanelTestAccess::RenderRadar(); });
    EXPECT_EQ(Draws(), 3u + std::size(PanelTestAccess::RedPoints()));
}

// Half a turn about the centre (936, 88) carries the pointer's corner from (872, 24) to (1000,
// 152). The objective's height of 300 does not disturb the turn.
TEST_F(PanelEffectsTest, ObjectivePointerTurnsTowardTheObjective) {
    Camera.m_vPosition = {0, 0, 0};
    Camera.m_vForward = {0, 0, 1};
    Camera.m_vRight = {1, 0, 0};
    // Straight behind: the pointer's top-left corner lands bottom right.
    PlayerStatus.m_vObjective = {0, 300, -5000};
    PanelTestAccess::RenderRadar();
    const TLVertex topLeft = QuadVertices(PanelTestAccess::RadarPointer())[0];
    EXPECT_NEAR(topLeft.x, 1000.0f, 0.01f);
    EXPECT_NEAR(topLeft.y, 152.0f, 0.01f);
}

// 0.05 of 5 is 1 %, but the bar is held at 2 % of its 40 pixels. It is therefore 0.8 pixels high
// and stands on y = 438.
TEST_F(PanelEffectsTest, TargetMeterKeepsAMinimumBarAndSkipsAMissingMaximum) {
    PanelTestAccess::TargetMeter() = 0.05f;
    PanelTestAccess::TargetMeterMax() = 5.0f;
    device->Calls().Clear();
    InStatusGroup([] { PanelTestAccess::RenderTargetMeter(); });
    EXPECT_EQ(Draws(), 2u) << "frame and bar";
    const std::vector<TLVertex> bar = QuadVertices(PanelTestAccess::WhiteQuad());
    EXPECT_NEAR(bar[0].y, 438.0f - 40.0f * 0.02f, 1e-3f);
    EXPECT_EQ(bar[1].y, 438.0f);
    EXPECT_EQ(bar[0].color, 0x80F90500u) << "red when low";
    EXPECT_EQ(PanelTestAccess::GetTargetMeterColor(1.0f), 0x8000FF00u);

    // With no maximum there is no fraction to show, so the frame is left out along with the bar.
    PanelTestAccess::TargetMeterMax() = 0.0f;
    device->Calls().Clear();
    InStatusGroup([] { PanelTestAccess::RenderTargetMeter(); });
    EXPECT_EQ(Draws(), 0u);
}

// Indices past 11 use entry 11 and negative ones use entry 0, so a bad index cannot read outside
// the colour table.
TEST_F(PanelEffectsTest, TargetNameColourIndexIsKeptInsideTheTable) {
    CopyText(PanelTestAccess::TargetName(), sizeof PanelTestAccess::TargetName(), "Kowal");
    const struct {
        int index, entry;
    } cases[] = {{4, 4}, {11, 11}, {12, 11}, {400, 11}, {-3, 0}};
    for (const auto& c : cases) {
        // A new recorder for each case, so the line count and the indices below belong to this
        // draw alone.
        TextRecorder texts;
        PanelTestAccess::TargetColor() = c.index;
        PanelTestAccess::RenderTargetName();
        ASSERT_EQ(texts.lines.size(), 2u);
        EXPECT_EQ(texts.lines[0].color, 0xFF000000u) << "the shadow first";
        EXPECT_EQ(texts.lines[1].color, MultiTestAccess::NameColors()[c.entry]) << "index " << c.index;
        EXPECT_EQ(texts.lines[1].text, "Kowal");
    }
}

// Gives each label a short text of its own, so a test can tell from the drawn words which labels
// the screen picked.
class PanelEndScreenTest : public PanelEffectsTest {
protected:
    void SetUp() override {
        PanelEffectsTest::SetUp();
        tree.LoadTextKeys(">G04 lost\n>G08 dead\n>G09 menu\n>G10 killed\n>G11 go on\n>MP29 gone\n");
    }
    // The texts in the colour they end in (each line is drawn a second time
    // over its black copy).
    static std::vector<std::string> Coloured(const TextRecorder& texts, uint32_t* color) {
        // Lines are taken in pairs, the black copy and then the coloured one. The colour handed
        // back is the last pair's, and it stays untouched when nothing was drawn.
        std::vector<std::string> out;
        for (size_t i = 0; i + 1 < texts.lines.size(); i += 2) {
            EXPECT_EQ(texts.lines[i].text, texts.lines[i + 1].text);
            EXPECT_EQ(texts.lines[i].color & 0x00FFFFFFu, 0u) << "black first";
            out.push_back(texts.lines[i + 1].text);
            *color = texts.lines[i + 1].color;
        }
        return out;
    }
};

TEST_F(PanelEndScreenTest, DeathTextsShowAfterTwoSecondsWithTheLastLineLaterInMultiplayer) {
    using Lines = std::vector<std::string>;
    // In a session the last line waits for the session's own count of the
    // time since the local player died.
    const struct {
        int netMode;
        float dead, sessionDead;
        Lines lines;
        uint32_t alpha;
    } cases[] = {
        {0, 1.0f, 0.0f, Lines{"dead", "menu"}, 0},
        {0, 2.0f, 0.0f, Lines{"dead", "menu"}, 0},
        {0, 2.5f, 0.0f, Lines{"dead", "menu", "go on"}, 19},
        {0, 20.0f, 0.0f, Lines{"dead", "menu", "go on"}, 255},
        {1, 3.0f, 3.0f, Lines{"killed"}, 38},
        {2, 6.0f, 6.0f, Lines{"killed", "go on"}, 153},
        {2, 7.0f, 5.9f, Lines{"killed"}, 191},
        {1, 3.0f, 6.5f, Lines{"killed", "go on"}, 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "net mode " << c.netMode << ", dead " << c.dead << " s");
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::TimeSinceDeath() = c.sessionDead;
        PlayerTestAccess::DeathTime() = c.dead;
        TextRecorder texts;
        PanelTestAccess::RenderDeathScreen();
        uint32_t color = 0;
        EXPECT_EQ(Coloured(texts, &color), c.lines);
        // The colour stays the same while the alpha alone carries the fade.
        EXPECT_EQ(color, c.alpha << 24 | 0x00FF2020u);
        EXPECT_EQ(texts.lines[0].y, 362.0f);
    }
}

TEST_F(PanelEndScreenTest, MissionLostAndSessionLostTexts) {
    {
        // The inner block ends this recorder before the next one starts, since the class keeps a
        // single current recorder.
        TextRecorder texts;
        PanelTestAccess::RenderMissionLostTexts();
        uint32_t color = 0;
        EXPECT_EQ(Coloured(texts, &color), (std::vector<std::string>{"lost", "menu", "go on"}));
        EXPECT_EQ(color, 0xFFFF2020u);
        // Texts are drawn in pairs, so index 2 is the black copy of the second text, 32 units
        // below 402.
        EXPECT_EQ(texts.lines[2].y, 402.0f + 32.0f);
    }
    TextRecorder texts;
    device->Calls().Clear();
    PanelTestAccess::RenderSessionLost();
    EXPECT_EQ(Draws(), 1u) << "the black screen";
    // These two texts have no black copies, so they are read directly and not through Coloured.
    ASSERT_EQ(texts.lines.size(), 2u);
    EXPECT_EQ(texts.lines[0].text, "gone");
    EXPECT_EQ(texts.lines[1].text, "menu");
    EXPECT_EQ(texts.lines[1].color, 0xFFFF0000u);
}

} // namespace
