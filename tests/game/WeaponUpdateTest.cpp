// The weapons' frame: held back while a scene or a script holds the camera,
// the model not hit in free flight, the animation a loaded game asks for, and
// the time since the last shot.
#include "tests/game/WeaponTestSupport.h"
#include "tests/support/EngineTestAccess.h"

namespace {

using weapontest::WeaponWorld;

class WeaponUpdate : public WeaponWorld {};

TEST_F(WeaponUpdate, WhileTheCameraIsHeldTheWeaponOnlyStopsAiming) {
    ItemInstance* rifle = Carry(Describe("ColtM4", 3, 0), 10, 20, true);
    Draw(rifle);
    Bronie.Reload();
    ASSERT_EQ(Bronie.m_iAction, kActionReload);
    Bronie.m_bAiming = true;
    Bronie.m_fAimBlend = 0.6f;
    GameSettings.FOV = 1.0f;
    GameSettings.m_fCurrentFOV = 0.7f;
    EngineTestAccess::CameraForced() = true;
    const float since = rifle->timeSinceShot;

    Step(100);   // longer than the reload plays
    EXPECT_FALSE(Bronie.m_bAiming);
    EXPECT_EQ(Bronie.m_fAimBlend, 0.0f);
    EXPECT_EQ(GameSettings.m_fCurrentFOV, 1.0f);
    EXPECT_EQ(Bronie.m_iAction, kActionReload);   // nothing else moved on
    EXPECT_EQ(rifle->timeSinceShot, since);

    // The held view zooms on its own: the weapons leave its field of view be.
    GameSettings.m_fCurrentFOV = 0.8f;
    Step(3);
    EXPECT_EQ(GameSettings.m_fCurrentFOV, 0.8f);

    EngineTestAccess::CameraForced() = false;
    Step(60);
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
}

// Free flight takes the model's flags back to "not hit" alone; whether it is
// seen is the scope step's, which comes later in the frame.
TEST_F(WeaponUpdate, InFreeFlightTheModelIsNotHit) {
    ItemInstance* rifle = Carry(Describe("ColtM4", 3, 0), 10, 20, true);
    Draw(rifle);
    const struct {
        bool noClip;
        uint32_t flags;
    } cases[] = {{true, CBronie::kHiddenNoHit}, {false, CBronie::kModelShown}};
    for (const auto& c : cases) {
        GameSettings.NoClip = c.noClip;
        Step(1);
        uint32_t flags = 0;
        Engine.GetObjectFlags(rifle->model, &flags);
        EXPECT_EQ(flags & ~1u, c.flags & ~1u) << c.noClip;
    }
}

TEST_F(WeaponUpdate, AQueuedAnimationStartsOnTheModelOnce) {
    ItemInstance* rifle = Carry(Describe("ColtM4", 3, 0), 10, 20, true);
    Draw(rifle);
    CopyText(Bronie.m_szQueuedAnim, sizeof Bronie.m_szQueuedAnim, "aim");
    Bronie.m_bQueuedAnimLoop = true;
    Step(1);
    EXPECT_STREQ(Bronie.m_szAnim, "aim");
    EXPECT_TRUE(Bronie.m_bAnimLoop);
    EXPECT_EQ(Bronie.m_szQueuedAnim[0], 0);
    Step(150);   // looping: it does not end
    EXPECT_FALSE(Bronie.AnimationEnded());
}

TEST_F(WeaponUpdate, TheWeaponInHandCountsTheTimeSinceItsLastShot) {
    ItemInstance* rifle = Carry(Describe("ColtM4", 3, 0), 10, 20);
    Draw(rifle);
    rifle->timeSinceShot = 0.0f;
    Step(4, 0.25f);
    EXPECT_EQ(rifle->timeSinceShot, 1.0f);
}

} // namespace
