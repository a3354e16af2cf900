// Crouching and standing up in a small real collision scene: a floor and a low
// ceiling over a tunnel, walked through by the real slide movement.
#include "tests/collision/MovePlayerSlideFixture.h"
#include "tests/game/PlayerTestSupport.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace {

class PlayerCrouch : public ::testing::Test {
protected:
    static constexpr float kCeilingHalfWidth = 200;   // the tunnel spans x -200..200, its ceiling 70 above the floor

    PlayerCrouch() {
        ResetGame();
        GameSettings.m_bGameActive = true;
        Engine.m_bWorldReady = true;
        MainGame.worldFrame = 300;
        MovePlayerSlide.SetNeighbours(&level);
        n.realSlide = true;
        level.AddBox("floor", {-2000, -10, -2000}, {2000, 0, 2000});
        m_hCeiling = level.AddBox("ceiling", {-kCeilingHalfWidth, 70, -300}, {kCeilingHalfWidth, 80, 300});
        level.AddObject("game_start_point", {400, 59, 0}, {}, {}, 0);
        Player.SetNeighbours(&n);
        level.WriteMeshFile(CPlayer::kStandingMesh);
        level.WriteMeshFile(CPlayer::kCrouchingMesh);
        Player.OnEnterWorld();
        PlayerWorld::SetBox(Player.m_hStandingBody, CPlayer::kStandingHalf);
        PlayerWorld::SetBox(Player.m_hCrouchingBody, CPlayer::kCrouchingHalf);
        Mouse.m_Current.yaw = -kPi / 2;   // looking along -x, into the tunnel
    }
    ~PlayerCrouch() override {
        Player.SetNeighbours(nullptr);
        MovePlayerSlide.SetNeighbours(nullptr);
        MovePlayerSlide.ReleaseFinder(true);
        ResetGame();
        MainGame.worldFrame = 0;
    }

    slidetest::SlideLevel level;
    FakeNeighbours n;
    HOBJECT m_hCeiling = nullptr;
};

TEST_F(PlayerCrouch, CrouchingSwapsTheBodies) {
    HOBJECT stand = Player.m_hStandingBody, crouch = Player.m_hCrouchingBody;
    n.Hold(CPlayer::kActionCrouch);
    PlayerWorld::Frames(1);
    EXPECT_TRUE(Player.m_bCrouching);
    EXPECT_EQ(Player.m_hBody, crouch);
    EXPECT_STREQ(crouch->m_szName, "hero");
    EXPECT_STREQ(stand->m_szName, "___zz");
    EXPECT_EQ(crouch->m_nFlags, CPlayer::kActiveFlags);
    EXPECT_EQ(stand->m_nFlags, CPlayer::kInactiveFlags);
    EXPECT_EQ(stand->m_nFlags2, CPlayer::kInactiveFlags2);
    EXPECT_EQ(crouch->m_bPlayerBody, 1);
    EXPECT_EQ(stand->m_bPlayerBody, 0);
    EXPECT_EQ(Player.m_vBoxHalf, CPlayer::kCrouchingHalf);
    PlayerWorld::Frames(100);
    EXPECT_NEAR(Player.m_vPosition.y, 24.0f, 0.5f);   // settled on the floor
}

TEST_F(PlayerCrouch, UnderALowCeilingThePlayerStaysCrouchedUntilThereIsRoomToStand) {
    n.Hold(CPlayer::kActionCrouch);
    n.Hold(CPlayer::kActionForward);
    PlayerWorld::Frames(400);   // crouched walking, 100 units a second, into the tunnel
    ASSERT_LT(Player.m_vPosition.x, 100.0f);
    ASSERT_GT(Player.m_vPosition.x, -100.0f);
    n.Release(CPlayer::kActionCrouch);
    n.Release(CPlayer::kActionForward);
    PlayerWorld::Frames(50);
    EXPECT_TRUE(Player.m_bCrouching);
    EXPECT_FALSE(Player.CanStandUp());

    // Walk on out of the tunnel: the player stands once the standing box
    // clears the ceiling's edge.
    n.Hold(CPlayer::kActionForward);
    float stoodAt = 1e9f;
    for (int i = 0; i < 600 && Player.m_bCrouching; ++i) {
        PlayerWorld::Frames(1);
        if (!Player.m_bCrouching) stoodAt = Player.m_vPosition.x;
    }
    EXPECT_FALSE(Player.m_bCrouching);
    EXPECT_LT(stoodAt, -kCeilingHalfWidth - 15.0f);
    EXPECT_GT(stoodAt, -kCeilingHalfWidth - 30.0f);
    EXPECT_EQ(Player.m_hBody, Player.m_hStandingBody);
    // Standing, the player settles back on the floor.
    n.Release(CPlayer::kActionForward);
    PlayerWorld::Frames(100);
    EXPECT_NEAR(Player.m_vPosition.y, 59.0f, 1.0f);
}

TEST_F(PlayerCrouch, TheCeilingGoneThePlayerStandsUp) {
    n.Hold(CPlayer::kActionCrouch);
    n.Hold(CPlayer::kActionForward);
    PlayerWorld::Frames(400);
    n.Release(CPlayer::kActionForward);
    n.Release(CPlayer::kActionCrouch);
    PlayerWorld::Frames(10);
    ASSERT_TRUE(Player.m_bCrouching);
    Engine.SetObjectFlags(m_hCeiling, 0, OF_COLLIDE);
    MovePlayerSlide.ReleaseFinder(true);
    PlayerWorld::Frames(1);
    EXPECT_FALSE(Player.m_bCrouching);
}

}  // namespace
