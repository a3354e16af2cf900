// How the weapon in hand is seen: aiming narrows the field of view by the
// weapon's Aim_Fov and a scope at full aim hides the model behind its overlay;
// the depth of field follows the aim and the screen; the model sits between its
// carried and aimed points, sinks for a switch, a ladder and the grenade hand,
// bobs while running and swings behind a turning view.
#include "game/CBronie.h"

#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "input/EInput.h"
#include "render/EPostProcess.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Aim, sway and bob steps all advance by this much, so a frame count in a test is a time in
// hundredths of a second: 25 frames are 0.25 s.
constexpr float kDt = 0.01f;

// A rifle in hand whose model is a test box, a camera at the origin, the
// normal field of view 1.0, a drawn world, a fixed frame time.
class WeaponView : public objtest::ObjectTree {
public:
    // Fills the first item slot by hand instead of going through the item manager's own creation,
    // so only the fields set here describe the rifle. The aim factor stands both in the
    // description and in the item, and the two are kept equal.
    WeaponView() {
        // The aim steps write the camera's projection only when the world is ready, so without
        // this the projection checks would compare against a stale matrix.
        Engine.SetWorldReady(true);
        GameSettings.FOV = GameSettings.m_fCurrentFOV = 1.0f;
        m_pDesc = ItemMgr.AddDescription();
        CopyText(m_pDesc->Name, sizeof m_pDesc->Name, "Rifle");
        m_pDesc->Weapon = m_pDesc->Has_Aim = true;
        m_pDesc->Aim_Fov = 0.3f;
        ItemInstance& item = ItemMgr.m_Items[0];
        item.used = item.weapon = item.hasAim = true;
        item.desc = m_pDesc;
        item.aimFov = 0.3f;
        // Offsets from the eye as right, up, forward. Looking along +X from {100, 50, 0}, where
        // right is -Z, {3, -4, 10} lands at {110, 46, -3}.
        item.carriedPos = {3, -4, 10};
        item.aimPos = {0, -2, 8};
        // Scales the walking sway passed to PlaceWeapon: a sway of 1 moves the carried model 2
        // units.
        item.movement = 2.0f;
        item.model = Add(OT_MESH, "rifle.x");
        m_pItem = &item;
        Bronie.m_pCurrentWeapon = &item;
        // The tests call the single steps and not Bronie.Update, so the frame time those steps use
        // has to be put in place here.
        Bronie.m_fFrameTime = kDt;
    }

    // Frames of the weapons' update, in its order: depth of field, aim blend
    // and field of view, scope.
    static void Frames(int n) {
        // The order shows in the results: depth of field runs before the blend moves and so works
        // with the previous frame's blend, while the scope step sees the new one.
        for (int i = 0; i < n; ++i) {
            Bronie.UpdateDepthOfField();
            Bronie.UpdateAimBlend();
            Bronie.UpdateScope();
        }
    }
    bool ModelShown() const { return (m_pItem->model->m_nFlags & OF_VISIBLE) != 0; }

    // Both pointers refer to entries of the global item manager; this class does not free them.
    ItemDescription* m_pDesc = nullptr;
    ItemInstance* m_pItem = nullptr;
};

// The projection's vertical scale for a field of view factor.
float ProjectionScale(float fov) { return 1.0f / std::tan(kPi / 4.0f * fov / 2.0f); }

TEST(WeaponViewAim, AimFovNarrowsTheViewInAQuarterSecondAndBackInAThird) {
    WeaponView scene;
    Bronie.ToggleAim();
    ASSERT_TRUE(Bronie.IsAiming());
    // The blend rises by 0.04 a frame, so 20 frames give 0.8 and the view is 1 - 0.8 x 0.3 = 0.76.
    WeaponView::Frames(20);
    EXPECT_NEAR(GameSettings.m_fCurrentFOV, 0.76f, 1e-4f);
    WeaponView::Frames(5);
    EXPECT_NEAR(Bronie.m_fAimBlend, 1.0f, 1e-5f);
    EXPECT_NEAR(GameSettings.m_fCurrentFOV, 0.7f, 1e-5f);
    EXPECT_NEAR(Camera.m_mProjection.m[1][1], ProjectionScale(GameSettings.m_fCurrentFOV), 1e-5f);
    // Sums of 0.04 need not hit 1 exactly after 25 frames. A few frames more let the blend reach
    // its upper bound, which is then compared without a tolerance.
    WeaponView::Frames(5);
    EXPECT_EQ(Bronie.m_fAimBlend, 1.0f);

    Bronie.ToggleAim();
    ASSERT_FALSE(Bronie.IsAiming());
    // Going back takes 0.03 a frame: after 30 frames the blend is 0.1 and the view 1 - 0.1 x 0.3 =
    // 0.97. Four more frames would pass zero, so the blend must stop there and the view return to
    // exactly 1.
    WeaponView::Frames(30);
    EXPECT_NEAR(GameSettings.m_fCurrentFOV, 0.97f, 1e-4f);
    WeaponView::Frames(4);
    EXPECT_EQ(Bronie.m_fAimBlend, 0.0f);
    EXPECT_EQ(GameSettings.m_fCurrentFOV, 1.0f);
    EXPECT_NEAR(Camera.m_mProjection.m[1][1], ProjectionScale(1.0f), 1e-5f);
}

TEST(WeaponViewAim, TheProjectionWaitsForTheWorldToBeDrawn) {
    WeaponView scene;
    // Must follow the scene, whose constructor marks the world as ready.
    Engine.SetWorldReady(false);
    const Mat4 before = Camera.m_mProjection;
    Bronie.ToggleAim();
    WeaponView::Frames(10);
    // The field of view itself goes on narrowing, 10 x 0.04 x 0.3 = 0.12, and only the matrix is
    // held back.
    EXPECT_NEAR(GameSettings.m_fCurrentFOV, 0.88f, 1e-4f);
    EXPECT_EQ(std::memcmp(&Camera.m_mProjection, &before, sizeof before), 0);
}

// Shooting lets the aim toggle only when the blend is already above zero, so one can leave an aim
// while firing but not begin one. Reloading, switching, melee and the grenade actions refuse it
// even at half aim.
TEST(WeaponViewAim, AimingIsRefusedWhileTheWeaponIsBusy) {
    struct Case {
        const char* what;
        bool weapon;
        int action;
        float blend;
        bool toggles;
    } cases[] = {
        {"idle", true, kActionNone, 0.0f, true},
        {"no weapon in hand", false, kActionNone, 0.0f, false},
        {"shooting, not yet aimed", true, kActionShoot, 0.0f, false},
        {"shooting while aimed", true, kActionShoot, 0.5f, true},
        {"drawing while aimed", true, kActionDraw, 0.5f, true},
        {"reloading", true, kActionReload, 0.5f, false},
        {"switching", true, kActionSwitch, 0.5f, false},
        {"a melee blow", true, kActionMelee, 0.5f, false},
        {"raising the grenade hand", true, kActionGrenadeRaise, 0.5f, false},
        {"holding a grenade", true, kActionGrenadeHold, 0.5f, false},
        {"throwing", true, kActionGrenadeThrow, 0.5f, false},
        {"lowering the hand", true, kActionGrenadeLower, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a scene that starts out not aiming, because a single toggle is then
        // accepted exactly when IsAiming turns true.
        WeaponView scene;
        if (!c.weapon) Bronie.m_pCurrentWeapon = nullptr;
        Bronie.m_iAction = c.action;
        Bronie.m_fAimBlend = c.blend;
        Bronie.ToggleAim();
        EXPECT_EQ(Bronie.IsAiming(), c.toggles);
    }
}

TEST(WeaponViewScope, AFullAimLooksThroughTheScope) {
    struct Case {
        bool sniper, zoom;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sniper ? "sniper scope" : "zoom scope");
        WeaponView scene;
        scene.m_pDesc->Snajper_Celownik = c.sniper;
        scene.m_pDesc->Super_Snajper_Celownik = c.zoom;
        Bronie.ToggleAim();
        // At a blend of 0.8 the scope must not be up yet: the overlay waits for the full aim, and
        // until then the model stays visible.
        WeaponView::Frames(20);
        EXPECT_FALSE(Bronie.IsScoped());
        EXPECT_FALSE(Panel.IsSniperScope() || Panel.IsZoomScope());
        EXPECT_TRUE(scene.ModelShown());
        // This 0.76 is a blend, not the field of view that happens to have the same value. Depth
        // of field ran before the 20th blend step and so saw 19 x 0.04.
        EXPECT_NEAR(PostProcess.m_fCoCSize, 5.0f + 0.76f, 1e-4f);

        // The blend is full at about frame 25. Frame 27 leaves depth of field, which lags by one
        // frame, time to see it and switch to the scope's value.
        WeaponView::Frames(7);
        EXPECT_TRUE(Bronie.IsScoped());
        EXPECT_EQ(Panel.IsSniperScope(), c.sniper);
        EXPECT_EQ(Panel.IsZoomScope(), c.zoom);
        EXPECT_FALSE(scene.ModelShown());
        // The scope replaces the weapon's own narrowing, which would have stopped at 0.7.
        EXPECT_FLOAT_EQ(GameSettings.m_fCurrentFOV, 0.2f);
        EXPECT_NEAR(Camera.m_mProjection.m[1][1], ProjectionScale(0.2f), 1e-4f);
        EXPECT_FLOAT_EQ(PostProcess.m_fCoCSize, 20.0f);

        // Letting go of the aim leaves the scope at once.
        Bronie.ToggleAim();
        WeaponView::Frames(1);
        EXPECT_FALSE(Panel.IsSniperScope() || Panel.IsZoomScope());
        EXPECT_TRUE(scene.ModelShown());
        // One frame down from full aim is a blend of 0.97, so the view jumps from the scope's 0.2
        // back to 0.709 instead of easing out.
        EXPECT_NEAR(GameSettings.m_fCurrentFOV, 1.0f - 0.97f * 0.3f, 1e-4f);
    }
}

// Free flight makes the model "not hit" alone; the scope step then shows it.
TEST(WeaponViewScope, InFreeFlightTheModelIsShownAndNotHit) {
    WeaponView scene;
    GameSettings.NoClip = true;
    // Frames does not run Bronie.Update, so the flags that free flight leaves behind are set by
    // hand.
    Engine.SetObjectFlags(scene.m_pItem->model, CBronie::kHiddenNoHit, ~0u);
    WeaponView::Frames(1);
    // The whole flag word is compared: the scope step may add the visible bit but must leave the
    // others as they were.
    EXPECT_EQ(scene.m_pItem->model->m_nFlags, CBronie::kHiddenNoHit | OF_VISIBLE);
    EXPECT_TRUE(scene.ModelShown());
    GameSettings.NoClip = false;
    WeaponView::Frames(1);
    EXPECT_TRUE(scene.ModelShown());
}

// Below 1024 pixels the size is 5 plus the blend; from 1024 up it is larger. A scope at full aim
// gives 20 at either width, and a held camera leaves the size alone.
TEST(WeaponViewScope, DepthOfFieldFollowsTheAimAndTheScreenWidth) {
    struct Case {
        int width;
        float blend;
        bool scope;
        bool forced;
        float size;
    } cases[] = {
        {640, 0.0f, false, false, 5.0f},   {640, 1.0f, false, false, 6.0f},  {1023, 0.5f, false, false, 5.5f},
        {1024, 0.5f, false, false, 8.8f}, {1280, 1.0f, false, false, 12.0f}, {1920, 0.0f, false, false, 10.0f},
        {1920, 1.0f, true, false, 20.0f},  {640, 1.0f, true, false, 20.0f},  {1280, 1.0f, false, true, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, blend " << c.blend);
        WeaponView scene;
        GameSettings.screenwidth = c.width;
        scene.m_pDesc->Snajper_Celownik = c.scope;
        EngineTestAccess::CameraForced() = c.forced;
        // A value that none of the other rows expects, so the row with the held camera can only
        // pass if the size was not written.
        PostProcess.m_fCoCSize = 4.5f;
        Bronie.m_fAimBlend = c.blend;
        // Called alone, because UpdateAimBlend would move the blend set above back towards zero
        // while the player is not aiming.
        Bronie.UpdateDepthOfField();
        EXPECT_FLOAT_EQ(PostProcess.m_fCoCSize, c.size);
    }
}

// The model's position after a placement from the eye along +X.
class Placement : public WeaponView {
public:
    // Looking along +X: right is -Z, up is +Y.
    Vec3 Place(float swayX = 0, float swayY = 0) {
        // Sway arguments shift the model sideways and up; they are apart from m_fSway, which turns
        // it. The position given to the engine must equal the one Bronie keeps.
        Bronie.PlaceWeapon(&m_vEye, &m_View, swayX, swayY);
        Vec3 at{};
        Engine.GetObjectPosition(m_pItem->model, &at);
        EXPECT_EQ(at, Bronie.m_vWeaponPosition);
        return at;
    }
    const Vec3 m_vEye{100, 50, 0};
    const ERotation m_View{Vec3{1, 0, 0}};
};

// A failure is reported at these lines, so the callers' SCOPED_TRACE is what tells which case it
// was.
void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// At full aim the walking sway shrinks from 2 units to 0.05. Half a switch lowers the model by 4,
// a ladder blend of 2 moves it back 2 and down 2, and a full lowering for the grenade takes 6. A
// bob of 0.8 shows as 0.5 while 0.2 does not show at all.
TEST(WeaponViewPlacement, TheModelSitsBetweenItsCarriedAndAimedPoints) {
    struct Case {
        const char* what;
        void (*set)();
        float swayX, swayY;
        Vec3 at;
    } cases[] = {
        {"carried", [] {}, 0, 0, {110, 46, -3}},
        {"aimed", [] { Bronie.m_fAimBlend = 1.0f; }, 0, 0, {108, 48, 0}},
        {"half aimed", [] { Bronie.m_fAimBlend = 0.5f; }, 0, 0, {109, 47, -1.5f}},
        {"walking sway by the weapon's movement", [] {}, 1, 1, {110, 48, -5}},
        {"walking sway at full aim", [] { Bronie.m_fAimBlend = 1.0f; }, 1, 1, {108, 48.05f, -0.05f}},
        {"halfway through a switch", [] { Bronie.m_fSwitchProgress = 0.5f; }, 0, 0, {110, 42, -3}},
        {"on a ladder", [] { PlayerTestAccess::LadderWeaponBlend() = 2.0f; }, 0, 0, {108, 44, -3}},
        {"lowered for the grenade hand", [] { Bronie.m_fWeaponLowered = 1.0f; }, 0, 0, {110, 40, -3}},
        {"running bob", [] { Bronie.m_fBob = 0.8f; }, 0, 0, {110, 45.5f, -3}},
        {"small bob", [] { Bronie.m_fBob = 0.2f; }, 0, 0, {110, 46, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placement scene;
        // Runs after the scene is built, since the cases change global state and each one counts
        // on the others' values being gone.
        c.set();
        ExpectNear(scene.Place(c.swayX, c.swayY), c.at);
        EXPECT_EQ(Bronie.m_WeaponOrientation.quaternion, scene.m_View.quaternion);
    }
}

// The angle is the sway times what is left of the aim: 0.05 x (1 - 0.5) = 0.025. In the last row
// both give zero, so its 0.01 can come only from the turning time.
TEST(WeaponViewPlacement, SwayTurnsTheCarriedWeaponOnly) {
    struct Case {
        const char* what;
        float blend, sway, turning;
        float angle;
    } cases[] = {
        {"carried", 0.0f, 0.05f, 0.0f, 0.05f},
        {"half aimed", 0.5f, 0.05f, 0.0f, 0.025f},
        {"aimed", 1.0f, 0.05f, 0.0f, 0.0f},
        {"a long turn wobbles even aimed", 1.0f, 0.0f, kPi / 12.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placement scene;
        Bronie.m_fAimBlend = c.blend;
        Bronie.m_fSway = c.sway;
        Bronie.m_fTurningTime = c.turning;
        scene.Place();
        ERotation turned;
        Engine.GetObjectRotation(scene.m_pItem->model, &turned);
        EXPECT_EQ(turned, Bronie.m_WeaponOrientation);
        // Rounding can push the product of two unit vectors just past 1, where acos gives NaN. The
        // angle has no sign, so the direction of the turn is not checked here.
        const float cosine = std::clamp(Dot(turned.forward, scene.m_View.forward), -1.0f, 1.0f);
        // Near a cosine of 1 the arc cosine magnifies rounding: an error of 1e-7 already reads as
        // about 0.00045 radians, hence the wide tolerance.
        EXPECT_NEAR(std::acos(cosine), c.angle, 1e-3f);
        EXPECT_NEAR(Dot(turned.up, scene.m_View.up), 1.0f, 1e-6f) << "turned about the up axis";
    }
}

TEST(WeaponViewPlacement, EmptyHandsKeepTheViewAndRecoilDecays) {
    Placement scene;
    Bronie.m_fFrameTime = 0.1f;
    Bronie.m_fRecoil = 0.5f;
    Bronie.m_fRecoilDecay = 1.0f;
    // PlaceWeapon also wears the recoil down by decay x frame time: 0.5 - 1 x 0.1 = 0.4. The next
    // call would take off 10 x 0.1 = 1, so it stops at zero.
    scene.Place();
    EXPECT_NEAR(Bronie.m_fRecoil, 0.4f, 1e-6f);
    Bronie.m_fRecoilDecay = 10.0f;
    scene.Place();
    EXPECT_EQ(Bronie.m_fRecoil, 0.0f);

    const Vec3 left = Bronie.m_vWeaponPosition;
    Bronie.m_pCurrentWeapon = nullptr;
    const Vec3 eye{0, 0, 0};
    const ERotation view{Vec3{0, 0, -1}};
    // With no weapon in hand the orientation still follows the view, but the model that was held
    // is not moved.
    Bronie.PlaceWeapon(&eye, &view, 0, 0);
    EXPECT_EQ(Bronie.m_WeaponOrientation, view);
    Vec3 model{};
    Engine.GetObjectPosition(scene.m_pItem->model, &model);
    EXPECT_EQ(model, left);
}

TEST(WeaponViewPlacement, TheGrenadeHandShowsOnlyWhileRaised) {
    Placement scene;
    Bronie.m_hGrenadeHand = objtest::ObjectTree::Add(OT_MESH, "hand.x");
    Bronie.m_bHandShown = true;
    // Half hidden lowers the hand by half of its 6 units; being hidden this way is separate from
    // the visible flag, which follows m_bHandShown.
    Bronie.m_fHandHidden = 0.5f;
    scene.Place();
    Vec3 hand{};
    Engine.GetObjectPosition(Bronie.m_hGrenadeHand, &hand);
    // Eye + forward x 1.2 + right x 1.03 + up x (-0.9 - 6 x 0.5), right being -Z.
    ExpectNear(hand, {101.2f, 46.1f, -1.03f});
    EXPECT_TRUE(Bronie.m_hGrenadeHand->m_nFlags & OF_VISIBLE);

    Bronie.m_bHandShown = false;
    scene.Place();
    EXPECT_FALSE(Bronie.m_hGrenadeHand->m_nFlags & OF_VISIBLE);
}

// Being off the ground bobs the weapon just as running does, while walking does not.
TEST(WeaponViewBob, RunningLowersTheModelByAtMostHalfAUnit) {
    struct Case {
        const char* what;
        bool running, movingOnGround, onGround;
        bool bobs;
    } cases[] = {
        {"running", true, true, true, true},
        {"in the air", false, false, false, true},
        {"walking", false, true, true, false},
        {"standing", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placement scene;
        PlayerTestAccess::Running() = c.running;
        PlayerTestAccess::MovingOnGround() = c.movingOnGround;
        PlayerTestAccess::OnGround() = c.onGround;
        const auto run = [&](int frames) {
            float y = 0;
            for (int i = 0; i < frames; ++i) {
                // UpdateBob changes only the bob value; the model moves when PlaceWeapon applies
                // it, so both run each frame.
                Bronie.UpdateBob();
                y = scene.Place().y;
            }
            return y;
        };
        EXPECT_FLOAT_EQ(run(25), 46.0f) << "nothing shows before 0.26 s";
        float lowest = 46.0f;
        // Two seconds, taken one frame at a time so that the lowest point is caught, even if it is
        // not the last.
        for (int i = 0; i < 200; ++i) lowest = std::min(lowest, run(1));
        EXPECT_NEAR(lowest, c.bobs ? 45.5f : 46.0f, 1e-4f);
        EXPECT_NEAR(Bronie.m_fBob, c.bobs ? 0.8f : 0.0f, 1e-6f);

        // Stopping raises it again once 0.26 s have passed.
        PlayerTestAccess::Running() = PlayerTestAccess::MovingOnGround() = false;
        PlayerTestAccess::OnGround() = true;
        // 25 frames are 0.25 s, just short of the wait, so the model is still down; the next 25
        // cover the rest of the wait and the whole rise. For cases that never bobbed both checks
        // expect 46.
        EXPECT_NEAR(run(25), lowest, 1e-4f);
        EXPECT_NEAR(run(25), 46.0f, 1e-4f);
    }
}

TEST(WeaponViewSway, TurningSwingsTheWeaponWithinBoundsAndItReturns) {
    WeaponView scene;
    const auto turn = [](double by, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The yaw adds up over calls and UpdateSway works from its change, so a turn by 0
            // means the mouse rests.
            Mouse.m_Current.yaw += by;
            Bronie.UpdateSway();
        }
    };
    turn(0.02);
    // The sway goes against the turn at 0.05 of it: 0.02 gives -0.001, and then -0.5 adds 0.025
    // for 0.024.
    EXPECT_NEAR(Bronie.m_fSway, -0.001f, 1e-6f);
    EXPECT_EQ(Bronie.m_fTurningTime, 0.0f) << "a slow turn is no turning";
    turn(-0.5);
    EXPECT_NEAR(Bronie.m_fSway, 0.024f, 1e-6f);
    turn(2.0, 3);
    // The first of the three frames would reach 0.024 - 0.1 = -0.076, so the bound of 0.07 holds
    // it. The turning time counts the four fast frames so far, this turn's three and the one
    // before.
    EXPECT_FLOAT_EQ(Bronie.m_fSway, -0.07f);
    EXPECT_NEAR(Bronie.m_fTurningTime, 0.04f, 1e-6f);

    // Held for 0.15 s, then back at 0.2 per second, never past 0.
    turn(0.0, 15);
    EXPECT_FLOAT_EQ(Bronie.m_fSway, -0.07f);
    EXPECT_EQ(Bronie.m_fTurningTime, 0.0f);
    turn(0.0, 15);
    // The tolerance is a little over one frame's return of 0.002, so the frame in which the hold
    // ends does not matter.
    EXPECT_NEAR(Bronie.m_fSway, -0.07f + 0.2f * 0.14f, 0.0025f);
    // The full way back takes 0.07 / 0.2 = 0.35 s; together with the 15 frames before, this is
    // long enough to arrive at zero.
    turn(0.0, 30);
    EXPECT_EQ(Bronie.m_fSway, 0.0f);
    turn(0.0, 50);
    EXPECT_EQ(Bronie.m_fSway, 0.0f);
    turn(-3.0);
    EXPECT_FLOAT_EQ(Bronie.m_fSway, 0.07f);
}

}  // namespace
