// In-view verdicts of lights and objects (distances, the near rule, the view
// cone, disappear ranges, occlusion by blockers and its timer) and the
// approved lights.
#include "objects/EEngineObject.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

namespace {

using objtest::ObjectTree;

// A blocker quad on the plane z = depth, from -size to size in x and y.
void PutBlocker(float depth, float size = 1000) {
    // Slot 0 is written on each call, so a second call replaces the first blocker. The two
    // triangles share the diagonal from (-size, -size) to (size, size). The record goes straight
    // into the table, which is why both counts are set by hand at the end.
    VisBlockers::Blocker& b = VisBlockers.m_Blockers[0];
    b.used = 1;
    b.triangles[0][0] = {-size, -size, depth};
    b.triangles[0][1] = {-size, size, depth};
    b.triangles[0][2] = {size, size, depth};
    b.triangles[1][0] = {-size, -size, depth};
    b.triangles[1][1] = {size, size, depth};
    b.triangles[1][2] = {size, -size, depth};
    VisBlockers.m_iMaxBlockers = 1;
    VisBlockers.m_nBlockers = 1;
}

// The mesh's world box as a cube of the given half size about its position.
void SetBox(HOBJECT h, float half) {
    // The cast holds only if pObject is an EMesh, so pass mesh objects here. The corners are
    // worked out from the position at the time of the call: place the object first, then set its
    // box.
    auto* mesh = static_cast<EMesh*>(h->pObject);
    const Vec3 c = h->m_vPosition;
    BoxCorners(c - Vec3{half, half, half}, c + Vec3{half, half, half}, mesh->m_vWorldCorners);
}

// As the object step leaves an object that has not changed since last frame.
void Settle(HOBJECT h) {
    // With the last-frame fields equal to the current ones, a later visibility test finds neither
    // a switched OF_VISIBLE nor a move that would call for a new verdict.
    h->m_bVisibleLastFrame = (h->m_nFlags & OF_VISIBLE) ? 1 : 0;
    h->m_vLastPosition = h->m_vPosition;
}

// Lights and projectors share one quota, the setting clamped to 0..32. With 5, slots 35 to 39 are
// approved, at distances 650 down to 610; with 40 the clamp leaves slots 8 to 39; with -3 there
// are none.
TEST(ApprovedLights, TheNearestVisibleLightsUpToTheSettingCappedAt32) {
    const struct {
        int setting;
        int approved;
    } cases[] = {{40, 32}, {32, 32}, {5, 5}, {0, 0}, {-3, 0}};
    for (auto c : cases) {
        // A still camera keeps the choice already made (see the next test), so each case enters a
        // new world instead of inheriting the approvals of the case before.
        ObjectTree tree;
        EngineObject.OnEnterWorld();
        HOBJECT lights[40];
        for (int i = 0; i < 40; ++i) {
            // Odd slots are lights and even ones projectors. They all stand at the same point, so
            // the distances written by hand below are what ranks them.
            lights[i] = ObjectTree::AddAt(i % 2 ? OT_LIGHT : OT_PROJECTOR, {});
            lights[i]->m_bVisible = 1;
            lights[i]->m_fCameraDistance = 1000.0f - 10.0f * i;   // later slots are nearer
        }
        // At distance 1 it would win any place, and it starts out approved. It must lose that
        // approval and also take no place from the visible lights.
        HOBJECT hidden = ObjectTree::AddAt(OT_LIGHT, {});
        hidden->m_fCameraDistance = 1;
        hidden->m_bVisible = 0;
        hidden->m_bApprovedLight = 1;
        GameSettings.NumApprovedLights = c.setting;
        EngineObject.SelectApprovedLights();
        int approved = 0;
        for (int i = 0; i < 40; ++i) {
            approved += lights[i]->m_bApprovedLight;
            EXPECT_EQ(lights[i]->m_bApprovedLight, i >= 40 - c.approved ? 1 : 0) << c.setting << " " << i;
        }
        EXPECT_EQ(approved, c.approved) << c.setting;
        EXPECT_EQ(hidden->m_bApprovedLight, 0);
    }
}

TEST(ApprovedLights, AtEqualDistanceTheLaterSlotWinsAndAStillCameraKeepsTheChoice) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    HOBJECT first = ObjectTree::AddAt(OT_LIGHT, {});
    HOBJECT second = ObjectTree::AddAt(OT_LIGHT, {});
    for (HOBJECT h : {first, second}) {
        h->m_bVisible = 1;
        h->m_fCameraDistance = 300;
    }
    GameSettings.NumApprovedLights = 1;
    EngineObject.SelectApprovedLights();
    EXPECT_EQ(first->m_bApprovedLight, 0);
    EXPECT_EQ(second->m_bApprovedLight, 1);

    // The camera moved 60 units and turned a little: no new selection.
    first->m_fCameraDistance = 10;
    ObjectTree::SetCamera({60, 0, 0}, ERotation(Vec3{0.05f, 0, 1}));
    // The first light is now at 10 against 300, so a new selection would pick it; the second one
    // keeping its approval shows that none was made.
    EngineObject.SelectApprovedLights();
    EXPECT_EQ(second->m_bApprovedLight, 1);
    // This is 5 units on from the previous camera but 65 from where the choice was made. The move
    // is measured from the last selection, not from the last call, so small steps add up; the
    // limit lies between 60 and 65.
    ObjectTree::SetCamera({65, 0, 0}, ERotation(Vec3{0, 0, 1}));
    EngineObject.SelectApprovedLights();
    EXPECT_EQ(first->m_bApprovedLight, 1);
    EXPECT_EQ(second->m_bApprovedLight, 0);
}

// The places lie 255, 255, 200 and about 224 units from the camera, which stands at the origin
// looking along +z, so even the one straight behind it is in view. A z of exactly 0 counts as in
// front.
TEST(ObjectVisibility, WithinTwoHundredFiftySixInViewInAnyDirectionUnlessInvisibleOrOccluded) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    // Asks for a fresh verdict on every object tested; without a refresh an unchanged object may
    // keep the verdict it has.
    EngineObject.m_bRefresh = 1;
    const Vec3 places[] = {{0, 0, 255}, {0, 0, -255}, {200, 0, 0}, {0, -200, 100}};
    for (const Vec3& p : places) {
        HOBJECT h = tree.AddDrawableMesh(p);
        EngineObject.TestObjectVisibility(h);
        EXPECT_EQ(h->m_bVisible, 1) << p.x << " " << p.y << " " << p.z;
        EXPECT_FLOAT_EQ(h->m_fCameraDistance, Length(p));
        EXPECT_EQ(h->m_bInFront, p.z >= 0 ? 1 : 0);
    }
    HOBJECT invisible = tree.AddDrawableMesh({0, 0, -100}, OF_DEFAULT & ~OF_VISIBLE);
    EngineObject.TestObjectVisibility(invisible);
    EXPECT_EQ(invisible->m_bVisible, 0);

    HOBJECT behind = tree.AddDrawableMesh({0, 0, -200});
    SetBox(behind, 10);
    // The sight line to the near corner (10, 10, -190) crosses the blocker's plane at about 5.3 in
    // x and y, far inside the quad, so the whole box is hidden. Being within 256 units does not
    // override that.
    PutBlocker(-100);
    EngineObject.TestObjectVisibility(behind);
    EXPECT_EQ(behind->m_bOccluded, 1);
    EXPECT_EQ(behind->m_bVisible, 0);
}

TEST(ObjectVisibility, AMeshWithoutAVideoMeshIsNeverInView) {
    ObjectTree tree;
    EngineObject.m_bRefresh = 1;
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {0, 0, 10});
    // Its record lost the drawn copy (as when remaking it after a device reset fails).
    static_cast<EMesh*>(h->pObject)->m_pMesh->m_pVideoMesh.reset();
    // Everything else speaks for the mesh: it is 10 units ahead and flagged as always in view. The
    // lack of a video mesh has to win over both rules.
    Engine.SetObjectFlags2(h, OF2_ALWAYS_IN_VIEW, OF2_ALWAYS_IN_VIEW);
    EngineObject.TestObjectVisibility(h);
    EXPECT_EQ(h->m_bVisible, 0);
    EXPECT_EQ(h->pVideoMesh, nullptr);
}

TEST(ObjectVisibility, BeyondTheNearRuleTheViewConeFarDistanceAndDisappearRangeDecide) {
    // Each distance is beyond 256, so the near rule cannot decide. Disappear ranges 0 and 1 both
    // set no limit: at 1000 the object stays in view with either, while 500 hides it and 1500 does
    // not.
    const struct {
        const char* what;
        Vec3 position;
        float disappear;
        uint32_t flags2;
        bool inView;
    } cases[] = {
        {"ahead", {0, 0, 1000}, 0, 0, true},
        {"behind", {0, 0, -1000}, 0, 0, false},
        {"behind, always in view", {0, 0, -1000}, 0, OF2_ALWAYS_IN_VIEW, true},
        {"ahead, disappeared", {0, 0, 1000}, 500, 0, false},
        {"ahead, disappear range 1", {0, 0, 1000}, 1, 0, true},
        {"ahead, within disappear range", {0, 0, 1000}, 1500, 0, true},
        {"ahead, past the far distance", {0, 0, 10100}, 0, 0, false},
    };
    for (const auto& c : cases) {
        ObjectTree tree;
        EngineObject.OnEnterWorld();
        HOBJECT h = ObjectTree::AddAt(OT_SKINMESH, c.position);
        Engine.SetDisappearRange(h, c.disappear);
        Engine.SetObjectFlags2(h, c.flags2, c.flags2);
        EngineObject.TestCameraMoved();   // the view cone follows the camera
        // Without the refresh the call below could leave the old m_bVisible standing, and the row
        // would say nothing about the rule it names.
        ASSERT_EQ(EngineObject.m_bRefresh, 1);
        EngineObject.TestObjectVisibility(h);
        EXPECT_EQ(h->m_bVisible, c.inView ? 1 : 0) << c.what;
    }
}

TEST(ObjectVisibility, AnOccludedVerdictHoldsUntilTheTimerRunsOutOrARefresh) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    HOBJECT h = tree.AddDrawableMesh({0, 0, -200});
    SetBox(h, 10);
    PutBlocker(-100);
    MainGame.SetWorldFrame(150);   // not yet: blockers count after frame 150
    EngineObject.m_bRefresh = 1;
    EngineObject.TestObjectVisibility(h);
    EXPECT_EQ(h->m_bOccluded, 0);
    EXPECT_EQ(h->m_bVisible, 1);
    // An object's timer restarts at its distance divided by 4000, here 0.05 s, even when the
    // verdict was that nothing hides it. That is why the timer is zeroed below before the blocker
    // can be noticed.
    EXPECT_FLOAT_EQ(h->m_fOcclusionTimer, 200.0f / 4000.0f);

    MainGame.SetWorldFrame(151);
    h->m_fOcclusionTimer = 0;
    EngineObject.TestObjectVisibility(h);
    ASSERT_EQ(h->m_bOccluded, 1);
    EXPECT_EQ(h->m_bVisible, 0);
    // Leaves the timer as the one thing that can bring a new verdict; a changed position or flag
    // would otherwise be a second reason.
    Settle(h);

    VisBlockers.Clear();   // nothing hides it any more, but nobody looks yet
    EngineObject.m_bRefresh = 0;
    EngineObject.m_fFrameTime = 0.01f;
    // Four steps of 0.01 s take the timer from 0.05 to about 0.01, so the old verdict still holds.
    // The longer step after the loop takes it clearly below zero, without depending on rounding at
    // exactly 0.
    for (int i = 0; i < 4; ++i) {
        EngineObject.TestObjectVisibility(h);
        EXPECT_EQ(h->m_bOccluded, 1) << i;
        EXPECT_EQ(h->m_bVisible, 0) << i;
    }
    EngineObject.m_fFrameTime = 0.02f;
    EngineObject.TestObjectVisibility(h);   // the timer ran out
    EXPECT_EQ(h->m_bOccluded, 0);

    // A refresh retests an occluded object at once.
    PutBlocker(-100);
    h->m_fOcclusionTimer = 0;
    EngineObject.TestObjectVisibility(h);
    ASSERT_EQ(h->m_bOccluded, 1);
    VisBlockers.Clear();
    // The occluded verdict restarted the timer at 0.05 and a frame takes 0.02, so about 0.03 s
    // would still be left. Only the refresh can explain the new verdict.
    EngineObject.m_bRefresh = 1;
    EngineObject.TestObjectVisibility(h);
    EXPECT_EQ(h->m_bOccluded, 0);
    EXPECT_EQ(h->m_bVisible, 1);
}

TEST(ObjectVisibility, AnUnchangedObjectKeepsItsVerdictBetweenRefreshes) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    HOBJECT h = tree.AddDrawableMesh({0, 0, 100});
    Settle(h);
    // A deliberately wrong verdict: the object is 100 units ahead and would be found in view. The
    // 0 surviving the call shows that the test was skipped.
    h->m_bVisible = 0;
    EngineObject.TestObjectVisibility(h);
    EXPECT_EQ(h->m_bVisible, 0);   // nothing asked for a verdict yet
    // From 100 to 109 is a move of 9 units, just over the limit of 8.
    const Vec3 moved{0, 0, 109};
    Engine.SetObjectPosition(h, &moved);
    EngineObject.TestObjectVisibility(h);
    EXPECT_EQ(h->m_bVisible, 1);   // moved more than 8 units
}

TEST(ObjectVisibility, CutscenesHideRemotePlayersAndWeapons) {
    // KIND_CHARACTER is the control: under the same conditions, 10 units ahead during a cutscene,
    // it stays in view, so it is the kind that hides the other three.
    for (uint32_t kind : {KIND_MULTI_PLAYER, KIND_AVATAR_WEAPON, KIND_HANDS_WEAPON, KIND_CHARACTER}) {
        ObjectTree tree;
        EngineObject.m_bRefresh = 1;
        test::SetCutScenePlaying(true);
        HOBJECT h = ObjectTree::AddAt(OT_SKINMESH, {0, 0, 10});
        Engine.SetObjectKind(h, kind, kind);
        EngineObject.TestObjectVisibility(h);
        EXPECT_EQ(h->m_bVisible, kind == KIND_CHARACTER ? 1 : 0) << kind;
    }
}

TEST(ObjectVisibility, AShadowCasterWhoseShadowDataCannotBeMadeSaysSo) {
    ObjectTree tree;
    EngineObject.m_bRefresh = 1;
    HOBJECT h = tree.AddDrawableMesh({0, 0, 10}, OF_DEFAULT | OF_SHADOW);
    EngineObject.TestObjectVisibility(h);
    // The failure costs the object its shadow, not its place in view: it is drawn with a null
    // pShadowMesh, so users of that pointer must expect null even when OF_SHADOW is set.
    EXPECT_EQ(h->m_bVisible, 1);
    EXPECT_EQ(h->pShadowMesh, nullptr);
    EXPECT_EQ(ObjectTree::Line(1), "box.x");
    EXPECT_EQ(ObjectTree::Line(0), "Creation of shadow data failed!");
}

TEST(LightVisibility, DistancesDisappearRangeAndSwitches) {
    // The rows at 600 show which distance the disappear range is held against: the player is 300
    // units from that light, yet a range of 500 hides it, so the camera's distance counts.
    const struct {
        const char* what;
        Vec3 position;
        float range;
        float disappear;
        uint32_t flags;
        uint32_t flags2;
        bool stencil;
        bool inView;
    } cases[] = {
        {"ahead", {0, 0, 600}, 100, 0, OF_DEFAULT, 0, true, true},
        {"disappear range 500 at 600", {0, 0, 600}, 100, 500, OF_DEFAULT, 0, true, false},
        {"disappear range 700 at 600", {0, 0, 600}, 100, 700, OF_DEFAULT, 0, true, true},
        {"switched invisible", {0, 0, 600}, 100, 0, OF_DEFAULT & ~OF_VISIBLE, 0, true, false},
        {"stencil light without stencil", {0, 0, 600}, 100, 0, OF_DEFAULT, OF2_STENCIL_LIGHT, false, false},
        {"stencil light with stencil", {0, 0, 600}, 100, 0, OF_DEFAULT, OF2_STENCIL_LIGHT, true, true},
        {"past the far distance", {0, 0, 10200}, 100, 0, OF_DEFAULT, 0, true, false},
        {"past it, always in view", {0, 0, 10200}, 100, 0, OF_DEFAULT, OF2_ALWAYS_IN_VIEW, true, true},
        {"camera inside the sphere", {-100, 0, 0}, 100.2f, 0, OF_DEFAULT, 0, true, true},
        // The same light with a disappear range skips the sphere rule; the cone
        // test then rejects it (a = 0, b = 0.2).
        {"cone test", {-100, 0, 0}, 100.2f, 5000, OF_DEFAULT, 0, true, false},
        {"cone test passed", {-100, 0, 0}, 90, 5000, OF_DEFAULT, 0, true, true},
    };
    for (const auto& c : cases) {
        ObjectTree tree;
        // Puts the player away from the camera so that the two distances cannot be mixed up: a
        // light at (0, 0, 600) is 600 from the camera and 300 from the player.
        PlayerTestAccess::Position() = {0, 0, 300};
        GameSettings.bUseStencilShadows = c.stencil;
        HOBJECT light = ObjectTree::AddAt(OT_LIGHT, c.position, c.flags);
        light->m_fRange = c.range;
        light->m_fDisappearRange = c.disappear;
        Engine.SetObjectFlags2(light, c.flags2, c.flags2);
        EngineObject.TestLightVisibility(light);
        EXPECT_EQ(light->m_bVisible, c.inView ? 1 : 0) << c.what;
        // Both distances are checked for rejected lights too, so no early way out of the test may
        // skip measuring them.
        EXPECT_FLOAT_EQ(light->m_fCameraDistance, Length(c.position)) << c.what;
        EXPECT_FLOAT_EQ(light->m_fPlayerDistance, Length(c.position - Vec3{0, 0, 300})) << c.what;
    }
}

TEST(LightVisibility, BlockersAreAskedOnlyWhenTheTimerRunsOut) {
    ObjectTree tree;
    PutBlocker(300);
    HOBJECT light = ObjectTree::AddAt(OT_LIGHT, {0, 0, 600});
    HOBJECT exempt = ObjectTree::AddAt(OT_LIGHT, {0, 0, 600});
    Engine.SetObjectFlags2(exempt, OF2_NO_OCCLUSION_TEST, OF2_NO_OCCLUSION_TEST);
    EngineObject.TestLightVisibility(light);
    EngineObject.TestLightVisibility(exempt);
    EXPECT_EQ(light->m_bOccluded, 1);
    EXPECT_EQ(light->m_bVisible, 0);
    // A light's timer restarts at its distance divided by 2000, here 0.3 s, half the divisor used
    // for objects. The exempt light at the same point shows that the blocker alone hides this one.
    EXPECT_FLOAT_EQ(light->m_fOcclusionTimer, 600.0f / 2000.0f);
    EXPECT_EQ(exempt->m_bVisible, 1);

    VisBlockers.Clear();   // nothing hides it any more, but nobody looks yet
    EngineObject.m_fFrameTime = 0.1f;
    EngineObject.TestLightVisibility(light);
    EngineObject.TestLightVisibility(light);
    EXPECT_EQ(light->m_bOccluded, 1);   // 0.1 s left
    EXPECT_EQ(light->m_bVisible, 0);
    // With 0.1 s left, a frame of 0.2 s runs the timer out, and the blockers are asked again.
    EngineObject.m_fFrameTime = 0.2f;
    EngineObject.TestLightVisibility(light);
    EXPECT_EQ(light->m_bOccluded, 0);
    EXPECT_EQ(light->m_bVisible, 1);

    // Flag 0x100 asks every time.
    Engine.SetObjectFlags(light, OF_ALWAYS_TEST, OF_ALWAYS_TEST);
    PutBlocker(300);
    // The last verdict restarted the timer at 0.3 s, so 0.1 s is still left after this frame; the
    // flag is what makes the blocker count at once.
    EngineObject.TestLightVisibility(light);
    EXPECT_EQ(light->m_bOccluded, 1);
    VisBlockers.Clear();
    EngineObject.TestLightVisibility(light);
    EXPECT_EQ(light->m_bVisible, 1);
}

TEST(LightVisibility, WithRecalculateCameraOffOnlyTheDistancesChange) {
    ObjectTree tree;
    GameSettings.RecalculateCamera = false;
    HOBJECT light = ObjectTree::AddAt(OT_LIGHT, {0, 0, 600});
    // The light is 600 units ahead and a verdict would set this to 1, so the 0 that stays shows
    // that none was given.
    light->m_bVisible = 0;
    EngineObject.TestLightVisibility(light);
    EXPECT_EQ(light->m_bVisible, 0);
    EXPECT_FLOAT_EQ(light->m_fCameraDistance, 600.0f);
}

TEST(EngineObjectFrame, TheFrameGivesVerdictsThroughTheLightPass) {
    ObjectTree tree;
    EngineObject.OnEnterWorld();
    HOBJECT mesh = tree.AddDrawableMesh({0, 0, 100});
    HOBJECT light = ObjectTree::AddAt(OT_LIGHT, {0, 0, 600});
    light->m_bVisible = 0;   // not yet judged when the first lights are chosen
    // At 50 units ahead a verdict would put it in view; keeping 0 shows that the frame passes over
    // frozen objects.
    HOBJECT frozen = tree.AddDrawableMesh({0, 0, 50}, OF_DEFAULT | OF_FROZEN);
    frozen->m_bVisible = 0;
    EngineTestAccess::FrameTime() = 0.01f;
    EngineObject.Update();
    EXPECT_EQ(mesh->m_bVisible, 1);
    EXPECT_EQ(light->m_bVisible, 1);
    EXPECT_EQ(frozen->m_bVisible, 0);
    // Within one Update the lights are chosen before the verdicts are given, so a light that comes
    // into view can be approved in a later frame at the earliest.
    EngineObject.Update();   // the light was visible when the lights were chosen
    EXPECT_EQ(light->m_bApprovedLight, 0);   // the camera has not moved since
    // A move of 70 units is past the reselection limit, so the next Update chooses again and now
    // finds the light visible.
    ObjectTree::SetCamera({0, 0, -70}, ERotation(Vec3{0, 0, 1}));
    EngineObject.Update();
    EXPECT_EQ(light->m_bApprovedLight, 1);
}

}  // namespace
