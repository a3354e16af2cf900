// The player's motion: falls and landing damage, long frames, refused slides,
// friction and speed caps, footsteps, jumping and its sound, and the specials.
#include "render/ERenderer.h"
#include "tests/game/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace playertest;

namespace {

class PlayerMovement : public PlayerWorld {};

// The steps sound like the ground: the material the texture script gives the
// texture under the player picks the stem.
TEST_F(PlayerMovement, TheGroundTexturesMaterialPicksTheFootsteps) {
    tree.Write("textures/deski.tga", "");
    tree.Write("textures/blacha.tga", "");
    tree.Write("scripts/textures.txt", "texture deski.tga\nwood\ntexture blacha.tga\nmetal\n");
    Renderer.Init();
    HOBJECT floor = Add(OT_MESH, "floor.x");
    struct Case {
        const char* texture;
        const char* stem;
    } cases[] = {{"deski.tga", "sounds\\hero\\krokd"}, {"blacha.tga", "sounds\\hero\\krokm"}};
    for (const Case& c : cases) {
        n.segmentHits = true;
        n.segmentHit.m_bHit = true;
        n.segmentHit.m_hObject = floor;
        n.segmentHit.m_iTexture = Renderer.GetTextureID(c.texture);
        n.segmentHit.m_vPoint = Player.m_vPosition - Vec3{0, kStandY, 0};
        Player.ProbeGround();
        EXPECT_STREQ(CPlayer::StepStem(Player.m_iGroundKind), c.stem) << c.texture;
        EXPECT_EQ(Player.m_hPlatform, floor);
    }
    Renderer.DeleteAllTextures();
    Renderer.Destroy();
}

TEST_F(PlayerMovement, LandingHurtsOnlyBeyondTwoHundredFiftySixUnitsOfDrop) {
    struct Case {
        float drop;
        float damage;
    } cases[] = {{300, 28.6f}, {256, 0}, {200, 0}, {400, 93.6f}};
    for (const Case& c : cases) {
        PlayerStatus.Reset();
        n.sounds2D.clear();
        Player.m_fFrameTime = kDt;
        Player.m_bOnGround = true;
        Player.m_bWasOnGround = false;
        Player.m_fFallStartHeight = Player.m_vPosition.y + c.drop;
        Player.UpdateMovement();
        // (A bad landing leaves a little slow recovery in the same call.)
        EXPECT_NEAR(100.0f - PlayerStatus.m_fHealth, c.damage, 0.02f) << c.drop;
        EXPECT_EQ(n.Count2D("sounds\\hero\\spad.wav"), c.damage > 0 ? 1 : 0);
    }
}

TEST_F(PlayerMovement, AFallFromALedgeCountsFromWhereTheGroundWasLeft) {
    // The player stands on a ledge; then the ledge is gone and the floor is
    // 350 units further down.
    Frames(5);
    n.floorY = kStandY - 350;
    Frames(400);
    EXPECT_FLOAT_EQ(Player.m_vPosition.y, n.floorY);
    EXPECT_NEAR(100.0f - PlayerStatus.m_fHealth, 0.65f * (350 - 256), 0.5f);
    EXPECT_EQ(n.Count2D("sounds\\hero\\spad.wav"), 1);
    EXPECT_EQ(Multi.m_iLastAttacker, Multi.m_iOwnSlot);   // a deadly fall is the player's own
}

TEST_F(PlayerMovement, AFrameOverHalfASecondMovesNothingAndTheNextFramePlacesTheBody) {
    Frames(5);
    const Vec3 before = Player.m_vPosition;
    Player.m_vVelocity = {300, 0, 0};
    const int slides = n.slides;
    Frames(1, 0.6f);
    EXPECT_EQ(Player.m_vPosition, before);
    EXPECT_EQ(n.slides, slides);
    // Something else moved the body meanwhile; the next frame puts it back.
    const Vec3 elsewhere{500, 0, 500};
    Engine.SetObjectPosition(Player.m_hBody, &elsewhere, false);
    Frames(1);
    EXPECT_EQ(n.slides, slides);
    EXPECT_EQ(Player.m_hBody->m_vPosition, Player.m_vPosition);
    Frames(1);
    EXPECT_EQ(n.slides, slides + 1);
}

TEST_F(PlayerMovement, ASlideEndingSixtyFourOrMoreFromItsTargetIsRefused) {
    Frames(2);
    const Vec3 before = Player.m_vPosition;
    n.slideError = {64, 0, 0};
    Frames(1);
    EXPECT_EQ(Player.m_vPosition, before);
    n.slideError = {63, 0, 0};
    Frames(1);
    EXPECT_FLOAT_EQ(Player.m_vPosition.x, before.x + 63);
}

TEST_F(PlayerMovement, EachFrameMovesAtMostSixteenSidewaysAndEighteenUpOrDown) {
    Frames(2);
    const Vec3 before = Player.m_vPosition;
    Player.m_vVelocity = {0, 5000, 0};
    Player.m_fMaxSpeed = 1e6f;
    Player.m_bOnGround = false;
    Player.PhysicsUpdate();
    EXPECT_FLOAT_EQ(Player.m_vPosition.y - before.y, 18.0f);
    Player.m_vVelocity = {-5000, 0, 5000};
    const Vec3 mid = Player.m_vPosition;
    Player.PhysicsUpdate();
    EXPECT_FLOAT_EQ(Player.m_vPosition.x - mid.x, -16.0f);
    EXPECT_FLOAT_EQ(Player.m_vPosition.z - mid.z, 16.0f);
}

TEST_F(PlayerMovement, FrictionAndSpeedCaps) {
    Player.m_fFrameTime = 0.05f;
    Player.m_bOnGround = Player.m_bWasOnGround = true;
    // Without input on the ground: x (0.95 - dt) x 0.45 per frame.
    Player.m_fMaxSpeed = 310;
    Player.m_vVelocity = {100, 0, 0};
    Player.UpdateMovement();
    EXPECT_FLOAT_EQ(Player.m_vVelocity.x, 100 * 0.9f * 0.45f);
    // Under 1 unit per second is a stop.
    Player.m_vVelocity = {0.9f, 0, 0};
    Player.UpdateMovement();
    EXPECT_EQ(Player.m_vVelocity.x, 0.0f);

    struct Case {
        int netMode;
        bool walk, crouch;
        float cap;
    } cases[] = {{0, false, false, 310}, {1, false, false, 340}, {0, true, false, 100}, {0, false, true, 100}};
    for (const Case& c : cases) {
        Multi.m_iNetMode = c.netMode;
        Player.m_bRunMode = !c.walk;
        if (c.crouch) n.Hold(CPlayer::kActionCrouch);
        else n.Release(CPlayer::kActionCrouch);
        n.Hold(CPlayer::kActionForward);
        Frames(60);
        const float speed = std::hypot(Player.m_vVelocity.x, Player.m_vVelocity.z);
        EXPECT_NEAR(speed, c.cap, 0.01f) << c.netMode << c.walk << c.crouch;
        EXPECT_FLOAT_EQ(Player.m_fMaxSpeed, c.cap);
    }
}

TEST_F(PlayerMovement, TheWalkKeyTurnsRunModeRoundOnTheGround) {
    n.Hold(CPlayer::kActionForward);
    n.Hold(CPlayer::kActionWalk);
    Frames(5);
    EXPECT_FALSE(Player.m_bRunning);
    n.Hold(CPlayer::kActionRunToggle);   // run mode off: the walk key now runs
    Frames(5);
    EXPECT_FALSE(Player.m_bRunMode);
    EXPECT_TRUE(Player.m_bRunning);
}

TEST_F(PlayerMovement, FootstepNamesAndEventsBySurface) {
    const char* stems[] = {"sounds\\hero\\ekwip", "sounds\\hero\\krokm", "sounds\\hero\\krokd",
                           "sounds\\hero\\ekwip", "sounds\\hero\\kroks"};
    for (int kind = 0; kind < 5; ++kind) {
        EXPECT_STREQ(CPlayer::StepStem(kind), stems[kind]);
        EXPECT_EQ(CPlayer::StepEvent(kind), 3 + kind);
    }
    EXPECT_STREQ(CPlayer::StepStem(-1), "sounds\\hero\\ekwip");
    EXPECT_EQ(CPlayer::StepEvent(-1), 8);
    EXPECT_EQ(CPlayer::StepEvent(5), 8);
}

TEST_F(PlayerMovement, RunningStepsAlternateFeetAndWalkingIsSilentButStillAlternates) {
    Player.m_iGroundKind = 1;
    n.Hold(CPlayer::kActionForward);
    Frames(100);   // one second: three steps at 0.45 s
    ASSERT_EQ(n.sounds3D.size(), 3u);
    for (size_t i = 0; i < n.sounds3D.size(); ++i) {
        const std::string& name = n.sounds3D[i];
        ASSERT_EQ(name.rfind("sounds\\hero\\krokm", 0), 0u) << name;
        const int number = std::atoi(name.c_str() + std::strlen("sounds\\hero\\krokm"));
        if (i % 2 == 0) EXPECT_TRUE(number >= 1 && number <= 5) << name;
        else EXPECT_TRUE(number >= 6 && number <= 10) << name;
    }
    n.sounds3D.clear();
    Player.m_bRunMode = false;
    const bool foot = Player.m_bStepAlternate;
    Frames(45);
    EXPECT_TRUE(n.sounds3D.empty());
    EXPECT_NE(Player.m_bStepAlternate, foot);
}

TEST_F(PlayerMovement, TheJumpSoundPlaysOnceItsPauseHasPassed) {
    // Right after world entry the sound waits its pause; then every jump that
    // comes 0.4 s after the last sound is heard.
    n.Hold(CPlayer::kActionJump);
    Frames(1);
    EXPECT_TRUE(Player.m_bJumping);
    EXPECT_NEAR(Player.m_vVelocity.y, CPlayer::kJumpSpeed - CPlayer::kGravity * kDt, 1e-3f);
    EXPECT_EQ(n.Count2D("sounds\\hero\\skok.wav"), 0);
    n.Release(CPlayer::kActionJump);
    Frames(200);   // lands again
    ASSERT_TRUE(Player.m_bOnGround);
    n.Hold(CPlayer::kActionJump);
    Frames(1);
    EXPECT_EQ(n.Count2D("sounds\\hero\\skok.wav"), 1);
    EXPECT_FLOAT_EQ(Player.m_fJumpSoundTimer, 0.0f);
}

TEST_F(PlayerMovement, HoldingJumpJumpsOnce) {
    n.Hold(CPlayer::kActionJump);
    Frames(300);
    EXPECT_TRUE(Player.m_bOnGround);
    EXPECT_EQ(Player.m_vVelocity.y, 0.0f);
}

TEST_F(PlayerMovement, TheSecondHeroNeedsAQuarterOfTheMeterForTheSpecial) {
    struct Case {
        bool firstHero;
        float meter;
        bool starts;
        float after;
    } cases[] = {{false, 0.2f, false, 0.2f}, {false, 0.3f, true, 0.05f}, {true, 0.2f, true, 0.2f}};
    for (const Case& c : cases) {
        Player.m_bSpecialActive = false;
        n.sounds2D.clear();
        GameSettings.m_bFirstHero = c.firstHero;
        PlayerStatus.m_fSpecial = c.meter;
        n.Hold(CPlayer::kActionSpecial);
        Player.ProcessInput();
        n.Release(CPlayer::kActionSpecial);
        Player.ProcessInput();
        EXPECT_EQ(Player.m_bSpecialActive, c.starts) << c.firstHero << c.meter;
        EXPECT_NEAR(PlayerStatus.m_fSpecial, c.after, 1e-6f);
        EXPECT_EQ(n.Count2D("sounds\\hero\\DallanSpecial.wav"), c.starts && !c.firstHero ? 1 : 0);
    }
}

TEST_F(PlayerMovement, SlowMotionBlendsUpToSevenTenthsAndEndsAfterThreeSeconds) {
    GameSettings.m_bFirstHero = false;
    PlayerStatus.m_fSpecial = 1;
    n.Hold(CPlayer::kActionSpecial);
    Frames(100);
    EXPECT_TRUE(Player.m_bSpecialActive);
    EXPECT_NEAR(GameSettings.GlobalTimeSpeed, 0.3f, 1e-5f);
    Frames(210);
    EXPECT_FALSE(Player.m_bSpecialActive);
    Frames(100);
    EXPECT_FLOAT_EQ(GameSettings.GlobalTimeSpeed, 1.0f);
}

TEST_F(PlayerMovement, TheMedkitKeyUsesOneMedkitPerPress) {
    PlayerStatus.m_fHealth = PlayerStatus.m_fHealthCap = 30;
    n.Hold(CPlayer::kActionMedkit);
    Frames(10);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
    EXPECT_EQ(PlayerStatus.m_iMedkitsUsed[PlayerStatus::kWorld], 1);
    EXPECT_EQ(PlayerStatus.m_iMedkitsUsed[PlayerStatus::kGame], 1);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealthCap, 80.0f);
    // At a full cap a medkit is kept.
    n.Release(CPlayer::kActionMedkit);
    PlayerStatus.m_fHealthCap = 100;
    Frames(1);
    n.Hold(CPlayer::kActionMedkit);
    Frames(1);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
}

}  // namespace
