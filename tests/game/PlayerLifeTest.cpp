// The player's world entry and exit, its bodies, the start point's facing, the
// frames that hold the update back, teleporting, and the camera it drives:
// eye height, head bob, recoil and shake.
#include "tests/game/PlayerTestSupport.h"
#include "platform/Keys.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "ui/CMenu.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playertest;

namespace {

// Exercises the player's life in a world, from entry through moving and looking to exit, on the
// scene that PlayerWorld builds. Entry creates a standing and a crouching body, takes place and
// facing from the start point and clears the world's statistics; exit deletes the bodies. Tests of
// entry call OnExitWorld first and change the scene before OnEnterWorld, since that is when it is
// read. The camera tests run some frames until the eye has reached its height, then measure bob,
// recoil or shake as a difference from the undisturbed view.
class PlayerLife : public PlayerWorld {};

TEST_F(PlayerLife, WorldEntryMakesTwoInvisibleBodiesTheStandingOneInUse) {
    HOBJECT stand = Player.StandingBody(), crouch = Player.CrouchingBody();
    ASSERT_TRUE(stand && crouch);
    EXPECT_EQ(Player.Body(), stand);
    EXPECT_EQ(GameView.playerBody, stand);   // the engine floor's copy
    EXPECT_EQ(GameView.playerStandingBody, stand);
    EXPECT_EQ(GameView.playerCrouchingBody, crouch);
    EXPECT_STREQ(stand->m_szFileName, PlayerTestAccess::kStandingMesh);
    EXPECT_STREQ(crouch->m_szFileName, PlayerTestAccess::kCrouchingMesh);
    // The body in use carries the name "hero" and the spare one a placeholder, so a search by name
    // finds the body in use.
    EXPECT_STREQ(stand->m_szName, "hero");
    EXPECT_STREQ(crouch->m_szName, "___zz");
    // The body in use has the active flags on top of the common ones; the spare has the common
    // ones alone.
    EXPECT_EQ(stand->m_nFlags, PlayerTestAccess::kBodyFlags | PlayerTestAccess::kActiveFlags);
    EXPECT_EQ(crouch->m_nFlags, PlayerTestAccess::kBodyFlags);
    EXPECT_EQ(stand->m_nFlags & OF_VISIBLE, 0u);
    EXPECT_EQ(stand->m_nFlags2, PlayerTestAccess::kBodyFlags2);
    EXPECT_EQ(stand->m_nKind, KIND_PLAYER_BODY);
    EXPECT_EQ(crouch->m_nKind, KIND_PLAYER_BODY);
    EXPECT_EQ(stand->m_bPlayerBody, 1);
    EXPECT_EQ(Player.Position(), (Vec3{0, kStandY, 0}));
    EXPECT_EQ(stand->m_vPosition, Player.Position());
    // Both bodies count as the player, whichever is in use; the start point and null do not.
    EXPECT_TRUE(Player.IsPlayerObject(stand));
    EXPECT_TRUE(Player.IsPlayerObject(crouch));
    EXPECT_FALSE(Player.IsPlayerObject(m_hStart));
    EXPECT_FALSE(Player.IsPlayerObject(nullptr));
}

// Yaw is measured from +z towards +x and ignores height: (1, 5, 1) gives the angle of (1, 1), a
// quarter of pi.
TEST_F(PlayerLife, TheViewTakesTheStartPointsFacing) {
    struct Case {
        Vec3 forward;
        float yaw;
    } cases[] = {{{0, 0, 1}, 0}, {{1, 0, 0}, kPi / 2}, {{-1, 0, 0}, -kPi / 2}, {{0, 0, -1}, kPi},
                 {{1, 5, 1}, kPi / 4}};
    for (const Case& c : cases) {
        PlayerTestAccess::OnExitWorld();
        ERotation facing(c.forward);
        Engine.SetObjectRotation(m_hStart, &facing);
        // A pitch left over from before, to show that entry levels the view.
        Mouse.m_Current.pitch = 0.7;
        PlayerTestAccess::OnEnterWorld();
        EXPECT_NEAR(Mouse.m_Current.yaw, c.yaw, 1e-5) << c.forward.x << " " << c.forward.z;
        EXPECT_EQ(Mouse.m_Saved.yaw, Mouse.m_Current.yaw);
        EXPECT_EQ(Mouse.m_Current.pitch, 0.0);
    }
}

TEST_F(PlayerLife, WithoutAStartPointThePlayerKeepsItsPlace) {
    PlayerTestAccess::OnExitWorld();
    // Set between exit and entry, so that entry is the step that could overwrite it.
    PlayerTestAccess::Position() = {10, 200, 30};
    Engine.DeleteObject(m_hStart);
    PlayerTestAccess::OnEnterWorld();
    EXPECT_EQ(Player.Position(), (Vec3{10, 200, 30}));
    Frames(1);
    // Compared with the player's current place rather than the starting one, as he is above the
    // floor and the frame may have moved him.
    EXPECT_EQ(Player.Body()->m_vPosition, Player.Position());
}

// Each statistic has one slot for the world and one for the whole game; entry clears the first and
// keeps the second.
TEST_F(PlayerLife, WorldEntryClearsTheWorldsStatistics) {
    PlayerStatus.m_iShots[PlayerStatus::kWorld] = 5;
    PlayerStatus.m_iShots[PlayerStatus::kGame] = 9;
    PlayerStatus.m_iMedkitsUsed[PlayerStatus::kWorld] = 2;
    PlayerStatus.m_fPlayTime = 77;
    PlayerTestAccess::OnExitWorld();
    PlayerTestAccess::OnEnterWorld();
    EXPECT_EQ(PlayerStatus.m_iShots[PlayerStatus::kWorld], 0);
    EXPECT_EQ(PlayerStatus.m_iShots[PlayerStatus::kGame], 9);
    EXPECT_EQ(PlayerStatus.m_iMedkitsUsed[PlayerStatus::kWorld], 0);
    EXPECT_EQ(PlayerStatus.m_fPlayTime, 0.0f);
}

TEST_F(PlayerLife, WorldExitDeletesTheBodies) {
    const int before = Engine.GetObjectCount();
    PlayerTestAccess::OnExitWorld();
    EXPECT_EQ(Engine.GetObjectCount(), before - 2);
    EXPECT_EQ(Player.Body(), nullptr);
    EXPECT_EQ(Player.StandingBody(), nullptr);
    EXPECT_EQ(Player.CrouchingBody(), nullptr);
    // GameView holds its own copies of the body pointers; left uncleared, they would point at
    // deleted objects.
    EXPECT_EQ(GameView.playerBody, nullptr);
    EXPECT_EQ(GameView.playerStandingBody, nullptr);
    EXPECT_EQ(GameView.playerCrouchingBody, nullptr);
    EXPECT_EQ(Engine.FindObject("hero"), nullptr);
}

TEST_F(PlayerLife, BeforeFrameOneFiftyTheUpdateStopsEarly) {
    // The test counts on Frames leaving the world frame number alone: from 149, twenty frames
    // would otherwise run past 150 and the player would walk.
    MainGame.SetWorldFrame(149);
    Hold(PlayerTestAccess::kActionForward);
    Frames(20);
    EXPECT_FALSE(PlayerTestAccess::FirstUpdateDone());
    EXPECT_EQ(Player.Position(), (Vec3{0, kStandY, 0}));
    MainGame.SetWorldFrame(150);
    Frames(20);
    EXPECT_TRUE(PlayerTestAccess::FirstUpdateDone());
    EXPECT_GT(Player.Position().z, 10.0f);
}

TEST_F(PlayerLife, TheMenuKeyOpensTheMenuAndEndsTheUpdate) {
    Hold(PlayerTestAccess::kActionMenu);
    Frames(1);
    EXPECT_TRUE(Menu.IsOn());
    // The flag is set later in the update than the menu key is handled, so it stays false when the
    // update ends there.
    EXPECT_FALSE(PlayerTestAccess::FirstUpdateDone());
}

TEST_F(PlayerLife, TeleportingMovesTheBodyAndForgetsTheFall) {
    // A fall in progress from height 500. If it survived the teleport, the next landing would be
    // measured from there.
    PlayerTestAccess::FallStartHeight() = 500;
    Player.TeleportTo({100, 200, 300});
    EXPECT_EQ(Player.Body()->m_vPosition, (Vec3{100, 200, 300}));
    EXPECT_TRUE(PlayerTestAccess::ForceCollisionRefresh());
    EXPECT_EQ(PlayerTestAccess::FallStartHeight(), PlayerTestAccess::kNoFall);
}

TEST_F(PlayerLife, TheEyeRisesToItsHeightAndTheCameraFollows) {
    Frames(30);
    Vec3 eye;
    Camera.GetPosition(&eye);
    EXPECT_FLOAT_EQ(PlayerTestAccess::EyeOffset(), PlayerTestAccess::kEyeStanding);
    EXPECT_EQ(Player.Position(), (Vec3{0, kStandY, 0}));   // standing on the floor all along
    EXPECT_FLOAT_EQ(eye.y, kStandY + PlayerTestAccess::kEyeStanding);
}

TEST_F(PlayerLife, HeadBobIsBiggerRunningThanWalkingAndAStartedCycleFinishes) {
    auto bobRange = [](bool run) {
        PlayerTestAccess::RunMode() = run;
        Hold(PlayerTestAccess::kActionForward);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 120; ++i) {
            Frames(1);
            Vec3 eye;
            Camera.GetPosition(&eye);
            // Taking away the player's height and the eye offset leaves the bob alone.
            const float rise = eye.y - Player.Position().y - PlayerTestAccess::EyeOffset();
            lo = std::fmin(lo, rise);
            hi = std::fmax(hi, rise);
        }
        return hi - lo;
    };
    Frames(30);   // the eye at its height
    const float running = bobRange(true);
    // The range is twice the amplitude, 2 x 1.3 x 2.6 = 6.76 running and 3.12 walking. The
    // tolerance allows for frames that miss the exact peaks.
    EXPECT_NEAR(running, 2 * 1.3f * 2.6f, 0.2f);
    // The forward key is still held from the run. Measuring starts with the first walking frame,
    // so a running amplitude that lingered would fail here.
    const float walking = bobRange(false);
    EXPECT_NEAR(walking, 2 * 1.3f * 1.2f, 0.2f);

    // Let go half way into a cycle: it runs on to the next half, then stops.
    Release(PlayerTestAccess::kActionForward);
    Frames(100);
    ASSERT_EQ(PlayerTestAccess::BobPhase(), 0.0f);
    // Puts the cycle part way with no key held. One frame still advances it by 11.5 x 0.01 =
    // 0.115.
    PlayerTestAccess::BobPhase() = 1.0f;
    Frames(1);
    EXPECT_NEAR(PlayerTestAccess::BobPhase(), 1.0f + 11.5f * kDt, 1e-5f);
    Frames(200);
    EXPECT_EQ(PlayerTestAccess::BobPhase(), 0.0f);
}

// The angle the view is lifted by, from the forward axes with and without.
float Lift(const ERotation& plain, const ERotation& kicked) {
    // Needs forward axes of unit length. Rounding can push their dot product just above 1, where
    // acos gives NaN, hence the cap. The sign is positive when the kicked view points higher.
    return std::acos(std::fmin(1.0f, Dot(plain.forward, kicked.forward))) *
           (kicked.forward.y > plain.forward.y ? 1.0f : -1.0f);
}

// Recoil r is 1, so each expected value is the angle itself. A and B change with zoom and stance:
// half zoomed the view rises 0.5 x 0.06 + 0.08 = 0.11, fully zoomed 0.03, and crouched as well
// 0.01.
TEST_F(PlayerLife, RecoilLiftsTheViewAndTheWeaponLessWhenZoomed) {
    struct Case {
        float zoom;
        bool crouch;
        float view;     // r x (zoom x A + B) of the mouse look
        float weapon;   // of the weapon view
    } cases[] = {
        {0.0f, false, 0.08f, 0.04f},
        {0.5f, false, 0.5f * 0.06f + 0.08f, 0.5f * 0.02f + 0.015f},
        {1.0f, false, 0.01f + 0.02f, 0.02f + 0.015f},
        {1.0f, true, 0.005f + 0.005f, 0.01f + 0.01f},
    };
    Frames(30);
    PlayerTestAccess::ApplyMouseLook();
    const ERotation plain = PlayerTestAccess::ViewRotation();
    for (const Case& c : cases) {
        PlayerTestAccess::Crouching() = c.crouch;
        Bronie.m_fAimBlend = c.zoom;
        Bronie.m_fRecoil = 0;
        PlayerTestAccess::ApplyMouseLook();
        PlayerTestAccess::AdjustCamera();
        // Taken anew for each case, with its zoom and stance, so that the difference below is due
        // to recoil alone.
        const ERotation weaponPlain = Bronie.m_WeaponOrientation;
        Bronie.m_fRecoil = 1.0f;
        PlayerTestAccess::ApplyMouseLook();
        EXPECT_NEAR(Lift(plain, PlayerTestAccess::ViewRotation()), c.view, 1e-4f) << c.zoom << c.crouch;
        // The weapon's orientation follows the camera. With recoil left in the mouse look, the
        // view's lift would be added to the weapon's, so recoil returns just for AdjustCamera.
        Bronie.m_fRecoil = 0;
        PlayerTestAccess::ApplyMouseLook();   // the camera as without recoil
        Bronie.m_fRecoil = 1.0f;
        PlayerTestAccess::AdjustCamera();
        EXPECT_NEAR(Lift(weaponPlain, Bronie.m_WeaponOrientation), c.weapon, 1e-4f) << c.zoom << c.crouch;
    }
}

TEST_F(PlayerLife, AShakeNearbyMovesTheCameraForTwoSecondsAndAFarOneDoesNot) {
    Frames(30);
    Vec3 eye;
    Camera.GetPosition(&eye);
    Player.ShakeScreen(eye + Vec3{100, 0, 0});
    float most = 0;
    for (int i = 0; i < 150; ++i) {
        Frames(1);
        // The angle swings through zero, so a single sample could miss the shake; the largest size
        // over 1.5 seconds is kept.
        most = std::fmax(most, std::fabs(PlayerTestAccess::ShakeAngle()));
    }
    EXPECT_GT(most, 1.0f);
    // 150 + 60 frames make 2.1 seconds, just past the end of the shake.
    Frames(60);
    EXPECT_EQ(PlayerTestAccess::ShakeAngle(), 0.0f);   // past two seconds

    Player.ShakeScreen(eye + Vec3{2000, 0, 0});
    most = 0;
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        most = std::fmax(most, std::fabs(PlayerTestAccess::ShakeAngle()));
    }
    EXPECT_EQ(most, 0.0f);
}

}  // namespace

namespace {

// The menu key opens the menu once per press. Escape's key-down closes the
// menu over a world while the key is still held: that same press must not
// open it again at the next frame.
TEST_F(PlayerLife, TheMenuKeyOpensTheMenuOncePerPress) {
    // Escape closes the menu back to the game when a world is loaded, which is the situation
    // tested here.
    EngineTestAccess::WorldLoaded() = true;
    Hold(PlayerTestAccess::kActionMenu);
    Frames(1);
    ASSERT_TRUE(Menu.IsOn());

    Menu.OnKeyDown(plat::VK_ESCAPE);   // the first skips the opening
    Menu.OnKeyDown(plat::VK_ESCAPE);
    ASSERT_FALSE(Menu.IsOn());
    // The action is still held in these frames; a check of the key's state alone would reopen the
    // menu in the first of them.
    Frames(3);
    EXPECT_FALSE(Menu.IsOn()) << "the press that closed it is still held";

    Release(PlayerTestAccess::kActionMenu);
    // One frame with the key up is needed: without it the player would see a single unbroken press
    // and the menu would stay closed.
    Frames(1);
    Hold(PlayerTestAccess::kActionMenu);
    Frames(1);
    EXPECT_TRUE(Menu.IsOn()) << "a new press opens it";
    Menu.Off();
    Release(PlayerTestAccess::kActionMenu);
}

}  // namespace
