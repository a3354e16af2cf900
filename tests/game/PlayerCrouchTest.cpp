// Crouching and standing up on a real floor under a low ceiling over a tunnel,
// walked through by the real slide movement.
#include "tests/game/PlayerTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace {

class PlayerCrouch : public PlayerWorld {
protected:
    static constexpr float kCeilingHalfWidth = 200;   // the tunnel spans x -200..200, its ceiling 70 above the floor

    PlayerCrouch() {
        m_hCeiling = AddBox("ceiling", {-kCeilingHalfWidth, 70, -300}, {kCeilingHalfWidth, 80, 300});
        Player.TeleportTo({400, kStandY, 0});
        Mouse.m_Current.yaw = -kPi / 2;   // looking along -x, into the tunnel
    }

    HOBJECT m_hCeiling = nullptr;
};

TEST_F(PlayerCrouch, CrouchingSwapsTheBodies) {
    HOBJECT stand = Player.StandingBody(), crouch = Player.CrouchingBody();
    Hold(PlayerTestAccess::kActionCrouch);
    Frames(1);
    EXPECT_TRUE(Player.IsCrouching());
    EXPECT_EQ(Player.Body(), crouch);
    EXPECT_EQ(GameView.playerBody, crouch);
    EXPECT_STREQ(crouch->m_szName, "hero");
    EXPECT_STREQ(stand->m_szName, "___zz");
    EXPECT_EQ(crouch->m_nFlags, PlayerTestAccess::kActiveFlags);
    EXPECT_EQ(stand->m_nFlags, PlayerTestAccess::kInactiveFlags);
    EXPECT_EQ(stand->m_nFlags2, PlayerTestAccess::kInactiveFlags2);
    EXPECT_EQ(crouch->m_bPlayerBody, 1);
    EXPECT_EQ(stand->m_bPlayerBody, 0);
    EXPECT_EQ(PlayerTestAccess::BoxHalf(), PlayerTestAccess::kCrouchingHalf);
    Frames(100);
    EXPECT_NEAR(Player.Position().y, 24.5f, 0.7f);   // settled on the floor
}

TEST_F(PlayerCrouch, UnderALowCeilingThePlayerStaysCrouchedUntilThereIsRoomToStand) {
    Hold(PlayerTestAccess::kActionCrouch);
    Hold(PlayerTestAccess::kActionForward);
    Frames(400);   // crouched walking, 100 units a second, into the tunnel
    ASSERT_LT(Player.Position().x, 100.0f);
    ASSERT_GT(Player.Position().x, -100.0f);
    Release(PlayerTestAccess::kActionCrouch);
    Release(PlayerTestAccess::kActionForward);
    Frames(50);
    EXPECT_TRUE(Player.IsCrouching());
    EXPECT_FALSE(PlayerTestAccess::CanStandUp());

    // Walk on out of the tunnel: the player stands once the standing box
    // clears the ceiling's edge.
    Hold(PlayerTestAccess::kActionForward);
    float stoodAt = 1e9f;
    for (int i = 0; i < 600 && PlayerTestAccess::Crouching(); ++i) {
        Frames(1);
        if (!Player.IsCrouching()) stoodAt = Player.Position().x;
    }
    EXPECT_FALSE(Player.IsCrouching());
    EXPECT_LT(stoodAt, -kCeilingHalfWidth - 15.0f);
    EXPECT_GT(stoodAt, -kCeilingHalfWidth - 30.0f);
    EXPECT_EQ(Player.Body(), Player.StandingBody());
    EXPECT_EQ(GameView.playerBody, Player.StandingBody());
    // Standing, the player settles back on the floor.
    Release(PlayerTestAccess::kActionForward);
    Frames(100);
    EXPECT_NEAR(Player.Position().y, 59.0f, 1.0f);
}

TEST_F(PlayerCrouch, TheCeilingGoneThePlayerStandsUp) {
    Hold(PlayerTestAccess::kActionCrouch);
    Hold(PlayerTestAccess::kActionForward);
    Frames(400);
    Release(PlayerTestAccess::kActionForward);
    Release(PlayerTestAccess::kActionCrouch);
    Frames(10);
    ASSERT_TRUE(Player.IsCrouching());
    Engine.SetObjectFlags(m_hCeiling, 0, OF_COLLIDE);
    Frames(1);
    EXPECT_FALSE(Player.IsCrouching());
}

}  // namespace
