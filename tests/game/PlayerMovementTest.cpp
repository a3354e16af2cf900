// The player's motion on a real floor: falls and landing damage, long frames,
// refused slides, friction and speed caps, footsteps, jumping and its sound, and
// the specials.
#include "render/ERenderer.h"
#include "tests/game/PlayerTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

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
    scene.Write("textures/deski.tga", "");
    scene.Write("textures/blacha.tga", "");
    scene.Write("scripts/textures.txt", "texture deski.tga\nwood\ntexture blacha.tga\nmetal\n");
    Renderer.Init();
    // Away from the crouching body, which waits at the origin.
    Player.TeleportTo({300, kStandY, 300});
    struct Case {
        const char* texture;
        const char* stem;
    } cases[] = {{"deski.tga", "sounds\\hero\\krokd"}, {"blacha.tga", "sounds\\hero\\krokm"}};
    for (const Case& c : cases) {
        // The floor's one subset wears the texture; the probe straight down
        // from the player meets its top.
        coltest::CollisionScene::MeshOf(m_hFloor)->m_TextureIDs[0] = Renderer.GetTextureID(c.texture);
        PlayerTestAccess::GroundKind() = -1;
        PlayerTestAccess::ProbeGround();
        EXPECT_STREQ(PlayerTestAccess::StepStem(PlayerTestAccess::GroundKind()), c.stem) << c.texture;
        EXPECT_EQ(Player.Platform(), m_hFloor);
        EXPECT_NEAR(PlayerTestAccess::GroundPoint().y, 0.0f, 1e-3f);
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
        const int before = Count2D("sounds\\hero\\spad.wav");
        PlayerTestAccess::FrameTime() = kDt;
        PlayerTestAccess::OnGround() = true;
        PlayerTestAccess::WasOnGround() = false;
        PlayerTestAccess::FallStartHeight() = Player.Position().y + c.drop;
        PlayerTestAccess::UpdateMovement();
        // (A bad landing leaves a little slow recovery in the same call.)
        EXPECT_NEAR(100.0f - PlayerStatus.m_fHealth, c.damage, 0.02f) << c.drop;
        EXPECT_EQ(Count2D("sounds\\hero\\spad.wav") - before, c.damage > 0 ? 1 : 0);
    }
}

TEST_F(PlayerMovement, AFallFromALedgeCountsFromWhereTheGroundWasLeft) {
    // The player stands on a ledge over a floor 350 units further down; then
    // the ledge stops colliding.
    AddBox("deep floor", {-2000, -390, -2000}, {2000, -350, 2000});
    Frames(5);
    Engine.SetObjectFlags(m_hFloor, 0, OF_COLLIDE);
    float landedAt = 0;
    for (int i = 0; i < 400; ++i) {
        Frames(1);
        if (Player.IsOnGround() && landedAt == 0) landedAt = Player.Position().y;
    }
    EXPECT_NEAR(Player.Position().y, -350 + kStandY, 1.0f);
    EXPECT_EQ(Player.Position().y, landedAt);
    EXPECT_NEAR(100.0f - PlayerStatus.m_fHealth, 0.65f * (kStandY - landedAt - 256), 1e-3f);
    EXPECT_EQ(Count2D("sounds\\hero\\spad.wav"), 1);
    EXPECT_EQ(MultiTestAccess::LastAttacker(), MultiTestAccess::MySlot());   // a deadly fall is the player's own
}

TEST_F(PlayerMovement, AFrameOverHalfASecondMovesNothingAndTheNextFramePlacesTheBody) {
    Frames(5);
    const Vec3 before = Player.Position();
    PlayerTestAccess::Velocity() = {300, 0, 0};
    Frames(1, 0.6f);
    EXPECT_EQ(Player.Position(), before);
    // Something else moved the body meanwhile; the next frame puts it back
    // without moving the player.
    const Vec3 elsewhere{500, 200, 500};
    Engine.SetObjectPosition(Player.Body(), &elsewhere, false);
    Frames(1);
    EXPECT_EQ(Player.Position(), before);
    EXPECT_EQ(Player.Body()->m_vPosition, Player.Position());
    // The frame after slides again, what is left of the speed after friction.
    Frames(1);
    EXPECT_GT(Player.Position().x, before.x);
    EXPECT_EQ(Player.Body()->m_vPosition, Player.Position());
}

TEST_F(PlayerMovement, ASlideEndingSixtyFourOrMoreFromItsTargetIsRefused) {
    // A pending slide continuation carries the body along its own direction at
    // no less than 145 units per second, wherever the player wanted to go: a
    // long frame makes it end that far from a player standing still.
    struct Case {
        float distance;
        bool taken;
    } cases[] = {{64, false}, {63, true}, {58, true}};
    for (const Case& c : cases) {
        Frames(2);
        const Vec3 before = Player.Position();
        MovePlayerSlide.m_bContinuing = true;
        MovePlayerSlide.m_vContinueDir = {1, 0, 0};
        MovePlayerSlide.m_fContinueRemaining = 500;
        float dt = c.distance / EMovePlayerSlide::kContinueSpeed;
        // The frame time whose least continuation step is exactly the distance.
        while (EMovePlayerSlide::kContinueSpeed * dt < c.distance) dt = std::nextafter(dt, 1.0f);
        while (EMovePlayerSlide::kContinueSpeed * dt > c.distance) dt = std::nextafter(dt, 0.0f);
        ASSERT_EQ(EMovePlayerSlide::kContinueSpeed * dt, c.distance);
        Frames(1, dt);
        if (c.taken) {
            EXPECT_FLOAT_EQ(Player.Position().x, before.x + c.distance) << c.distance;
        } else {
            EXPECT_EQ(Player.Position(), before) << c.distance;
        }
        MovePlayerSlide.ReleaseFinder(true);
        Player.TeleportTo(before);
    }
}

// A slide continuation carries the body on without collision tests. When
// something changes around the body the next step slides afresh from where
// the body is: here the multiplayer stuck check finds nothing one unit below
// a body hanging over a hole, or a teleport puts the body somewhere.
TEST_F(PlayerMovement, AChangeAroundTheBodyEndsAPendingSlideContinuation) {
    enum class Change { None, StuckCheck, Teleport };
    struct Case {
        const char* what;
        Change change;
        bool continues;
    } cases[] = {
        {"nothing changed: the continuation goes on", Change::None, true},
        {"the stuck check over nothing", Change::StuckCheck, false},
        {"a teleport", Change::Teleport, false},
    };
    Frames(2);
    const Vec3 start = Player.Position();
    Engine.SetObjectFlags(m_hFloor, 0, OF_COLLIDE);   // the floor gives way under the player
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerTestAccess::Position() = start;
        Engine.SetObjectPosition(Player.Body(), &start, false);
        PlayerTestAccess::Velocity() = {};
        PlayerTestAccess::OnGround() = true;
        MovePlayerSlide.m_bContinuing = true;
        MovePlayerSlide.m_vContinueDir = {1, 0, 0};
        MovePlayerSlide.m_fContinueRemaining = 500;
        MultiTestAccess::StuckTimer() = 0;
        MultiTestAccess::FrameTime() = kDt;
        if (c.change == Change::StuckCheck) Multi.CheckPlayerStuck();
        if (c.change == Change::Teleport) Player.TeleportTo(start);

        Frames(1);
        if (c.continues) {
            EXPECT_FLOAT_EQ(Player.Position().x, start.x + EMovePlayerSlide::kContinueSpeed * kDt);
            EXPECT_TRUE(MovePlayerSlide.m_bContinuing);
            EXPECT_TRUE(Player.IsOnGround());
        } else {
            EXPECT_EQ(Player.Position().x, start.x) << "not carried along the continuation";
            EXPECT_FALSE(MovePlayerSlide.m_bContinuing);
            EXPECT_FALSE(Player.IsOnGround());
            Frames(5);
            EXPECT_LT(Player.Position().y, start.y) << "it falls";
        }
        MovePlayerSlide.ReleaseFinder(true);
    }
}

TEST_F(PlayerMovement, EachFrameMovesAtMostSixteenSidewaysAndEighteenUpOrDown) {
    Frames(2);
    const Vec3 before = Player.Position();
    PlayerTestAccess::Velocity() = {0, 5000, 0};
    PlayerTestAccess::MaxSpeed() = 1e6f;
    PlayerTestAccess::OnGround() = false;
    PlayerTestAccess::PhysicsUpdate();
    EXPECT_FLOAT_EQ(Player.Position().y - before.y, 18.0f);
    PlayerTestAccess::Velocity() = {-5000, 0, 5000};
    const Vec3 mid = Player.Position();
    PlayerTestAccess::PhysicsUpdate();
    EXPECT_FLOAT_EQ(Player.Position().x - mid.x, -16.0f);
    EXPECT_FLOAT_EQ(Player.Position().z - mid.z, 16.0f);
}

TEST_F(PlayerMovement, FrictionAndSpeedCaps) {
    PlayerTestAccess::FrameTime() = 0.05f;
    PlayerTestAccess::OnGround() = PlayerTestAccess::WasOnGround() = true;
    // Without input on the ground: x (0.95 - dt) x 0.45 per frame.
    PlayerTestAccess::MaxSpeed() = 310;
    PlayerTestAccess::Velocity() = {100, 0, 0};
    PlayerTestAccess::UpdateMovement();
    EXPECT_FLOAT_EQ(PlayerTestAccess::Velocity().x, 100 * 0.9f * 0.45f);
    // Under 1 unit per second is a stop.
    PlayerTestAccess::Velocity() = {0.9f, 0, 0};
    PlayerTestAccess::UpdateMovement();
    EXPECT_EQ(PlayerTestAccess::Velocity().x, 0.0f);

    struct Case {
        int netMode;
        bool walk, crouch;
        float cap;
    } cases[] = {{0, false, false, 310}, {1, false, false, 340}, {0, true, false, 100}, {0, false, true, 100}};
    for (const Case& c : cases) {
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::OwnAlive() = true;   // spawned in the session
        PlayerTestAccess::RunMode() = !c.walk;
        if (c.crouch) Hold(PlayerTestAccess::kActionCrouch);
        else Release(PlayerTestAccess::kActionCrouch);
        Hold(PlayerTestAccess::kActionForward);
        Frames(60);
        const float speed = std::hypot(PlayerTestAccess::Velocity().x, PlayerTestAccess::Velocity().z);
        EXPECT_NEAR(speed, c.cap, 0.01f) << c.netMode << c.walk << c.crouch;
        EXPECT_FLOAT_EQ(PlayerTestAccess::MaxSpeed(), c.cap);
    }
}

TEST_F(PlayerMovement, TheWalkKeyTurnsRunModeRoundOnTheGround) {
    Hold(PlayerTestAccess::kActionForward);
    Hold(PlayerTestAccess::kActionWalk);
    Frames(5);
    EXPECT_FALSE(Player.IsRunning());
    Hold(PlayerTestAccess::kActionRunToggle);   // run mode off: the walk key now runs
    Frames(5);
    EXPECT_FALSE(PlayerTestAccess::RunMode());
    EXPECT_TRUE(Player.IsRunning());
}

TEST_F(PlayerMovement, FootstepNamesAndEventsBySurface) {
    const char* stems[] = {"sounds\\hero\\ekwip", "sounds\\hero\\krokm", "sounds\\hero\\krokd",
                           "sounds\\hero\\ekwip", "sounds\\hero\\kroks"};
    for (int kind = 0; kind < 5; ++kind) {
        EXPECT_STREQ(PlayerTestAccess::StepStem(kind), stems[kind]);
        EXPECT_EQ(PlayerTestAccess::StepEvent(kind), 3 + kind);
    }
    EXPECT_STREQ(PlayerTestAccess::StepStem(-1), "sounds\\hero\\ekwip");
    EXPECT_EQ(PlayerTestAccess::StepEvent(-1), 8);
    EXPECT_EQ(PlayerTestAccess::StepEvent(5), 8);
}

TEST_F(PlayerMovement, RunningStepsAlternateFeetAndWalkingIsSilentButStillAlternates) {
    // The floor has no texture, so the ground kind stays what the test sets.
    PlayerTestAccess::GroundKind() = 1;
    Hold(PlayerTestAccess::kActionForward);
    Frames(100);   // one second: three steps at 0.45 s
    const std::vector<std::string> steps = Sounds(true);
    ASSERT_EQ(steps.size(), 3u);
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string& name = steps[i];
        ASSERT_EQ(name.rfind("sounds\\hero\\krokm", 0), 0u) << name;
        const int number = std::atoi(name.c_str() + std::strlen("sounds\\hero\\krokm"));
        if (i % 2 == 0) EXPECT_TRUE(number >= 1 && number <= 5) << name;
        else EXPECT_TRUE(number >= 6 && number <= 10) << name;
    }
    PlayerTestAccess::RunMode() = false;
    const bool foot = PlayerTestAccess::StepAlternate();
    Frames(45);
    EXPECT_EQ(Sounds(true).size(), 3u);
    EXPECT_NE(PlayerTestAccess::StepAlternate(), foot);
}

TEST_F(PlayerMovement, TheJumpSoundPlaysOnceItsPauseHasPassed) {
    // Right after world entry the sound waits its pause; then every jump that
    // comes 0.4 s after the last sound is heard.
    Hold(CPlayer::kActionJump);
    Frames(1);
    EXPECT_TRUE(PlayerTestAccess::Jumping());
    EXPECT_NEAR(PlayerTestAccess::Velocity().y, PlayerTestAccess::kJumpSpeed - PlayerTestAccess::kGravity * kDt, 1e-3f);
    EXPECT_GT(Player.Position().y, kStandY + PlayerTestAccess::kJumpLift);
    EXPECT_EQ(Count2D("sounds\\hero\\skok.wav"), 0);
    Release(CPlayer::kActionJump);
    Frames(200);   // lands again
    ASSERT_TRUE(Player.IsOnGround());
    EXPECT_NEAR(Player.Position().y, kStandY, 1.0f);
    Hold(CPlayer::kActionJump);
    Frames(1);
    EXPECT_EQ(Count2D("sounds\\hero\\skok.wav"), 1);
    EXPECT_FLOAT_EQ(PlayerTestAccess::JumpSoundTimer(), 0.0f);
}

TEST_F(PlayerMovement, HoldingJumpJumpsOnce) {
    Hold(CPlayer::kActionJump);
    Frames(300);
    EXPECT_TRUE(Player.IsOnGround());
    EXPECT_NEAR(Player.Position().y, kStandY, 1.0f);
    EXPECT_EQ(PlayerTestAccess::Velocity().y, 0.0f);
}

TEST_F(PlayerMovement, TheSecondHeroNeedsAQuarterOfTheMeterForTheSpecial) {
    struct Case {
        bool firstHero;
        float meter;
        bool starts;
        float after;
    } cases[] = {{false, 0.2f, false, 0.2f}, {false, 0.3f, true, 0.05f}, {true, 0.2f, true, 0.2f}};
    for (const Case& c : cases) {
        PlayerTestAccess::SpecialActive() = false;
        const int before = Count2D("sounds\\hero\\DallanSpecial.wav");
        GameSettings.m_bFirstHero = c.firstHero;
        PlayerStatus.m_fSpecial = c.meter;
        Hold(PlayerTestAccess::kActionSpecial);
        PlayerTestAccess::ProcessInput();
        Release(PlayerTestAccess::kActionSpecial);
        PlayerTestAccess::ProcessInput();
        EXPECT_EQ(Player.IsSpecialActive(), c.starts) << c.firstHero << c.meter;
        EXPECT_NEAR(PlayerStatus.m_fSpecial, c.after, 1e-6f);
        EXPECT_EQ(Count2D("sounds\\hero\\DallanSpecial.wav") - before, c.starts && !c.firstHero ? 1 : 0);
    }
}

TEST_F(PlayerMovement, SlowMotionBlendsUpToSevenTenthsAndEndsAfterThreeSeconds) {
    GameSettings.m_bFirstHero = false;
    PlayerStatus.m_fSpecial = 1;
    Hold(PlayerTestAccess::kActionSpecial);
    Frames(100);
    EXPECT_TRUE(Player.IsSpecialActive());
    EXPECT_NEAR(GameSettings.GlobalTimeSpeed, 0.3f, 1e-5f);
    Frames(210);
    EXPECT_FALSE(Player.IsSpecialActive());
    Frames(100);
    EXPECT_FLOAT_EQ(GameSettings.GlobalTimeSpeed, 1.0f);
}

TEST_F(PlayerMovement, TheMedkitKeyUsesOneMedkitPerPress) {
    PlayerStatus.m_fHealth = PlayerStatus.m_fHealthCap = 30;
    Hold(PlayerTestAccess::kActionMedkit);
    Frames(10);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
    EXPECT_EQ(PlayerStatus.m_iMedkitsUsed[PlayerStatus::kWorld], 1);
    EXPECT_EQ(PlayerStatus.m_iMedkitsUsed[PlayerStatus::kGame], 1);
    EXPECT_FLOAT_EQ(PlayerStatus.m_fHealthCap, 80.0f);
    // At a full cap a medkit is kept.
    Release(PlayerTestAccess::kActionMedkit);
    PlayerStatus.m_fHealthCap = 100;
    Frames(1);
    Hold(PlayerTestAccess::kActionMedkit);
    Frames(1);
    EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
}

}  // namespace
