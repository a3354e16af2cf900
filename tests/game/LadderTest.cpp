// Ladders on a real world: where a ladder's foot, bottom and top lie, the walk
// to the foot, climbing and sliding, the ways off it, and the view while on it.
#include "objects/EEngineObject.h"
#include "tests/game/CrosshairTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace crosshairtest;
using playertest::Hold;
using playertest::Release;

namespace {

class Ladder : public CrosshairWorld {
public:
    // A ladder 40 wide, 4 deep and 2 x half high, placed with the action that
    // hands it to the player.
    HOBJECT AddLadder(const Vec3& at, float half = 150, const ERotation& rotation = ERotation{},
                      const Vec3& scale = Vec3{1, 1, 1}) {
        char model[32];
        std::snprintf(model, sizeof model, "ladder%d.x", m_nLadders++);
        coltest::MakeBox(model, {-20, -half, -2}, {20, half, 2});
        HOBJECT h = coltest::CollisionScene::AddMesh(model, at, OF_COLLIDE, 0, rotation, scale);
        ActionParams a;
        a.enabled = 1;
        a.playerCanStart = 1;
        a.ladder = 1;
        Engine.SetActionParams(h, &a);
        return h;
    }

    // Frames until the ladder phase differs from `phase` (or the player is
    // off the ladder), at most `limit`; the number run.
    static int FramesWhilePhase(int phase, int limit = 5000) {
        int n = 0;
        while (n < limit && PlayerTestAccess::OnLadder() && PlayerTestAccess::LadderPhase() == phase) {
            Frames(1);
            ++n;
        }
        return n;
    }

    // Starts the ladder and walks to its foot.
    static void Mount(HOBJECT ladder) {
        Player.DrabinaStart(ladder);
        ASSERT_TRUE(PlayerTestAccess::OnLadder());
        FramesWhilePhase(-1);
        ASSERT_EQ(PlayerTestAccess::LadderPhase(), 0);
    }

private:
    int m_nLadders = 0;
};

// The foot lies 32 in front of the ladder (against its forward axis); the
// bottom is 64 over the floor a probe finds under the foot, else half the
// ladder's scaled height below the foot; the top that far above it.
TEST_F(Ladder, BottomAndTopComeFromTheFloorUnderTheFootOrTheLaddersHeight) {
    struct Case {
        const char* what;
        Vec3 at;
        float half, scaleY;
        float bottom, top;
    } cases[] = {
        {"standing on the floor", {0, 150, 200}, 150, 1, 64, 300},
        {"its foot over the floor, in the probe's reach", {0, 200, 200}, 150, 1, 64, 350},
        {"its foot beyond the probe's reach", {0, 250, 200}, 150, 1, 100, 400},
        {"scaled twice as high", {0, 300, 200}, 150, 2, 64, 600},
        {"hanging high", {0, 2000, 200}, 150, 1, 1850, 2150},
        {"scaled, hanging high", {0, 2000, 200}, 100, 0.5f, 1950, 2050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HOBJECT ladder = AddLadder(c.at, c.half, ERotation{}, {1, c.scaleY, 1});
        Player.DrabinaStart(ladder);
        ASSERT_TRUE(PlayerTestAccess::OnLadder());
        EXPECT_TRUE(
            coltest::Near(PlayerTestAccess::LadderBase(), c.at - Vec3{0, 0, PlayerTestAccess::kLadderStandOff}));
        EXPECT_NEAR(PlayerTestAccess::LadderBottom(), c.bottom, 1e-3f);
        EXPECT_NEAR(PlayerTestAccess::LadderTop(), c.top, 1e-3f);
        EXPECT_EQ(PlayerTestAccess::LadderPhase(), -1);
        // The player's height is kept within the ladder.
        EXPECT_EQ(PlayerTestAccess::LadderHeight(), std::clamp(kStandY, c.bottom, c.top));
        PlayerTestAccess::OnLadder() = false;
        Engine.DeleteObject(ladder);
    }
}

// A ladder is refused in multiplayer, when one is climbed already, and when
// the object is no mesh.
TEST_F(Ladder, ALadderIsRefusedInMultiplayerOnALadderAndForAnythingButAMesh) {
    HOBJECT ladder = AddLadder({0, 150, 200});
    ObjectDesc d;
    d.type = OT_LIGHT;
    HOBJECT lamp = Engine.AddObject(&d);
    ASSERT_NE(lamp, nullptr);

    MultiTestAccess::SetRole(NetRole::Server);
    Player.DrabinaStart(ladder);
    EXPECT_FALSE(PlayerTestAccess::OnLadder());
    MultiTestAccess::SetRole(NetRole::Single);
    Player.DrabinaStart(lamp);
    Player.DrabinaStart(nullptr);
    EXPECT_FALSE(PlayerTestAccess::OnLadder());

    Player.DrabinaStart(ladder);
    ASSERT_TRUE(PlayerTestAccess::OnLadder());
    HOBJECT other = AddLadder({500, 150, 200});
    Player.DrabinaStart(other);
    EXPECT_TRUE(coltest::Near(PlayerTestAccess::LadderBase(), {0, 150, 168}));
}

// The use key on a ladder in reach hands it to the player, who walks to its
// foot at 128 units a second and snaps onto it within 8.
TEST_F(Ladder, TheUseKeyMountsTheLadderAndThePlayerWalksToItsFoot) {
    AddLadder({0, 150, 200});
    Player.TeleportTo({0, kStandY, 100});
    Frames(30);
    Hold(CPlayer::kActionUse);
    Frames(1);
    Release(CPlayer::kActionUse);
    ASSERT_TRUE(PlayerTestAccess::OnLadder());
    EXPECT_EQ(PlayerTestAccess::LadderPhase(), -1);

    const Vec3 foot{0, 64, 168};
    const float walk = Length(foot - Player.Position()) - PlayerTestAccess::kLadderSnap;
    const int frames = FramesWhilePhase(-1);
    EXPECT_NEAR(frames * kDt, walk / PlayerTestAccess::kLadderWalk, 2 * kDt);
    EXPECT_EQ(PlayerTestAccess::LadderPhase(), 0);
    EXPECT_TRUE(coltest::Near(Player.Position(), foot));
    Vec3 body;
    Engine.GetObjectPosition(Player.Body(), &body);
    EXPECT_TRUE(coltest::Near(body, foot));
    EXPECT_EQ(PlayerTestAccess::FallStartHeight(), foot.y);
}

// Up at 32 a second, down at 256: the whole ladder takes 8 times longer to
// climb than to slide down.
TEST_F(Ladder, ClimbingUpTakesEightTimesLongerThanSlidingDown) {
    HOBJECT ladder = AddLadder({0, 150, 200});
    Mount(ladder);   // at the bottom, 64
    Hold(PlayerTestAccess::kActionForward);
    const int up = FramesWhilePhase(0);
    Release(PlayerTestAccess::kActionForward);
    EXPECT_EQ(PlayerTestAccess::LadderPhase(), 1);
    EXPECT_NEAR(up * kDt, (300 - 64) / PlayerTestAccess::kClimbUp, 2 * kDt);

    PlayerTestAccess::OnLadder() = false;
    Player.TeleportTo({0, 300, 100});
    Mount(ladder);   // at the top, 300
    ASSERT_EQ(Player.Position().y, 300);
    Hold(PlayerTestAccess::kActionBackward);
    const int down = FramesWhilePhase(0);
    Release(PlayerTestAccess::kActionBackward);
    EXPECT_EQ(PlayerTestAccess::LadderPhase(), 1);
    EXPECT_NEAR(float(up) / float(down), 8.0f, 0.1f);
}

// Over the top the player steps 48 along the ladder's forward axis from the
// foot, 16 over the top edge, and pushes off the ladder at 16 a second;
// a leaning ladder lifts the step by its lean.
TEST_F(Ladder, OverTheTopThePlayerStepsOntoTheLedgeAndPushesOff) {
    struct Case {
        const char* what;
        float pitch;
    } cases[] = {{"upright", 0}, {"leaning", 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ERotation rotation(0, c.pitch, 0);
        HOBJECT ladder = AddLadder({0, 150, 200}, 150, rotation);
        Player.TeleportTo({0, 250, 100});
        Mount(ladder);
        const Vec3 forward = rotation.forward;
        const Vec3 base = PlayerTestAccess::LadderBase();
        const float top = PlayerTestAccess::LadderTop();

        Hold(PlayerTestAccess::kActionForward);
        FramesWhilePhase(0);
        Release(PlayerTestAccess::kActionForward);
        ASSERT_EQ(PlayerTestAccess::LadderPhase(), 1);
        const Vec3 exit{base.x + 48 * forward.x, top + 48 * forward.y + 16, base.z + 48 * forward.z};
        EXPECT_TRUE(coltest::Near(PlayerTestAccess::LadderExit(), exit));

        FramesWhilePhase(1);
        EXPECT_FALSE(PlayerTestAccess::OnLadder());
        EXPECT_TRUE(coltest::Near(Player.Position(), exit));
        EXPECT_TRUE(coltest::Near(PlayerTestAccess::Velocity(), forward * -16.0f));
        EXPECT_TRUE(PlayerTestAccess::ForceCollisionRefresh());
        Engine.DeleteObject(ladder);
    }
}

// At the bottom and with a jump the player steps back 32 from where it hangs.
TEST_F(Ladder, AtTheBottomOrWithAJumpThePlayerStepsBackOffTheLadder) {
    struct Case {
        const char* what;
        int action;
        float startY, exitY;
    } cases[] = {{"sliding to the bottom", PlayerTestAccess::kActionBackward, 200, 65},
                 {"jumping off half way", CPlayer::kActionJump, 200, 200}};
    HOBJECT ladder = AddLadder({0, 150, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player.TeleportTo({0, c.startY, 100});
        Mount(ladder);
        Hold(c.action);
        FramesWhilePhase(0);
        Release(c.action);
        ASSERT_EQ(PlayerTestAccess::LadderPhase(), 1);
        EXPECT_TRUE(coltest::Near(PlayerTestAccess::LadderExit(), {0, c.exitY, 136}));
        FramesWhilePhase(1);
        EXPECT_FALSE(PlayerTestAccess::OnLadder());
        EXPECT_TRUE(coltest::Near(Player.Position(), {0, c.exitY, 136}));
    }
}

// The view turns towards the ladder by 4 x the frame time of what is left;
// while climbing that step runs twice a frame.
TEST_F(Ladder, WhileClimbingTheViewTurnsTwiceAFrame) {
    struct Case {
        const char* what;
        bool atFoot;
        float left;   // of the angle, after one frame
    } cases[] = {{"walking to the foot", false, 1 - 4 * kDt},
                 {"climbing", true, (1 - 4 * kDt) * (1 - 4 * kDt)}};
    HOBJECT ladder = AddLadder({0, 150, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerTestAccess::OnLadder() = false;
        Player.TeleportTo({0, kStandY, 0});
        if (c.atFoot) Mount(ladder);
        else Player.DrabinaStart(ladder);
        const ERotation sideways(1.2f, 0, 0);
        PlayerTestAccess::LadderViewRotation() = sideways;
        Frames(1);
        EXPECT_NEAR(AngleBetween(PlayerTestAccess::LadderViewRotation(), PlayerTestAccess::LadderRotation()), 1.2f * c.left, 1e-3f);
    }
}

// The quick keys still work on a ladder, once per press.
TEST_F(Ladder, TheQuickKeysWorkOnALadderOncePerPress) {
    Mount(AddLadder({0, 150, 200}));
    playertest::Requests().clear();
    Hold(PlayerTestAccess::kActionQuickSave);
    Frames(3);
    Release(PlayerTestAccess::kActionQuickSave);
    Frames(1);
    EXPECT_EQ(std::count(playertest::Requests().begin(), playertest::Requests().end(), "SaveMgr::QuickSave"), 1);
}

// A new world starts off any ladder.
TEST_F(Ladder, EnteringAWorldLeavesTheLadder) {
    Player.DrabinaStart(AddLadder({0, 150, 200}));
    ASSERT_TRUE(PlayerTestAccess::OnLadder());
    PlayerTestAccess::OnExitWorld();
    PlayerTestAccess::OnEnterWorld();
    EXPECT_FALSE(PlayerTestAccess::OnLadder());
}

}  // namespace
