// Bullet holes: a counted sprite a little off the surface, lying flat on floors
// and ceilings and turned to the normal on walls; none on what moves, breaks,
// floats in the simulation or is water; none while the effect manager holds
// its 80 counted effects.
#include "game/CBronie.h"

#include "platform/Random.h"
#include "tests/game/HitRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using hittest::HitScene;

// Each case builds its own scene, so the single hole and the m_nLimited of 1 can only come from
// that case's call. Only normals straight up or down give a flat hole: the slope with y 0.9 is
// already turned like a wall.
TEST(BulletHole, FloorsTakeItFlatAndWallsTurnItToTheirNormal) {
    struct Case {
        const char* what;
        Vec3 normal;
        // The direction expected once the normal is brought to length 1: {0, 0, -5} becomes {0, 0,
        // -1}.
        Vec3 unit;
        bool flat;
    } cases[] = {
        {"floor", {0, 1, 0}, {0, 1, 0}, true},
        {"ceiling", {0, -1, 0}, {0, -1, 0}, true},
        {"wall", {1, 0, 0}, {1, 0, 0}, false},
        {"a wall's normal not of unit length", {0, 0, -5}, {0, 0, -1}, false},
        {"a steep slope", {0, 0.9f, 0.43589f}, {0, 0.9f, 0.43589f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HitScene scene;
        const Vec3 point{10, 20, 30};
        // AddBulletHole takes just a point and a normal, so no object or material is set up here;
        // the surface rules are tested through HoleSurfaceHit further down.
        Bronie.AddBulletHole(&point, &c.normal);
        const std::vector<const strFX*> holes = HitScene::Holes();
        // ASSERT, since the next line reads holes[0] and must not run on an empty list.
        ASSERT_EQ(holes.size(), 1u);
        const strFX& hole = *holes[0];
        EXPECT_EQ(hole.texture, Renderer.GetTextureID(CBronie::kHoleTexture));
        EXPECT_FLOAT_EQ(hole.lifeTime, 12.0f);
        EXPECT_FLOAT_EQ(hole.size.x, 6.0f);
        EXPECT_FLOAT_EQ(hole.size.y, 6.0f);
        EXPECT_TRUE(hole.fadeOut);
        EXPECT_FALSE(hole.move);
        EXPECT_EQ(FX.m_nLimited, 1);
        EXPECT_EQ(hole.flat, c.flat);
        EXPECT_EQ(hole.useRotation, !c.flat);
        if (c.flat) {
            EXPECT_EQ(hole.orientation, ERotation());
        } else {
            EXPECT_NEAR(hole.orientation.forward.x, c.unit.x, 1e-4f);
            EXPECT_NEAR(hole.orientation.forward.y, c.unit.y, 1e-4f);
            EXPECT_NEAR(hole.orientation.forward.z, c.unit.z, 1e-4f);
        }
        // The lift is 0.3 along the unit normal and each axis may scatter by 0.2 on top, hence the
        // tolerance: over the floor case the height may lie from 20.1 to 20.5.
        const Vec3 lifted = point + c.unit * 0.3f;
        EXPECT_NEAR(hole.position.x, lifted.x, 0.2f);
        EXPECT_NEAR(hole.position.y, lifted.y, 0.2f);
        EXPECT_NEAR(hole.position.z, lifted.z, 0.2f);
    }
}

TEST(BulletHole, HolesScatterUpToAFifthOfAUnitEitherWay) {
    HitScene scene;
    // A fixed seed gives the same 40 offsets each run, so the checks for a minimum spread cannot
    // fail by chance.
    plat::SeedRandom(3);
    const Vec3 point{0, 0, 0}, floor{0, 1, 0};
    // Both start outside the allowed range on the wrong side, so the first offset replaces them.
    Vec3 low{1, 1, 1}, high{-1, -1, -1};
    for (int i = 0; i < 40; ++i) {
        Bronie.AddBulletHole(&point, &floor);
        // Taking off the 0.3 lift leaves the scatter alone. Forty holes stay under the limit of
        // 80, so each call adds one, and back() is read as the newest.
        const Vec3 off = HitScene::Holes().back()->position - Vec3{0, 0.3f, 0};
        low = Minimize(low, off);
        high = Maximize(high, off);
    }
    // Two bounds per axis: an axis without scatter, or with scatter to one side only, fails the
    // 0.02 check, and one that strays too far fails the 0.2 check.
    for (float v : {low.x, low.y, low.z}) {
        EXPECT_LT(v, -0.02f);
        EXPECT_GE(v, -0.2f);
    }
    for (float v : {high.x, high.y, high.z}) {
        EXPECT_GT(v, 0.02f);
        EXPECT_LE(v, 0.2f);
    }
}

TEST(BulletHole, NoneOnWhatMovesBreaksFloatsOrIsWater) {
    struct Case {
        const char* what;
        // Takes the handle by reference, so a case can change the box or put another object in its
        // place, as the skinned model does.
        void (*make)(HOBJECT& h);
        int material;
        bool holds;
        const char* line;   // the console's newest line, when it says why
    } cases[] = {
        {"a plain wall", [](HOBJECT&) {}, kMaterialMetal, true, nullptr},
        {"water", [](HOBJECT&) {}, kMaterialWater, false, nullptr},
        {"a loose crate", [](HOBJECT& h) { Engine.RecreatePhysics(h, true); }, kMaterialMetal, false, nullptr},
        {"death parameters",
         [](HOBJECT& h) {
             const DeathParams d = objtest::EnabledDeath();
             Engine.SetDeathParams(h, &d);
         },
         kMaterialMetal, false, "jest death params, wychodze"},
        {"an action that moves it",
         [](HOBJECT& h) {
             ActionParams a = objtest::EnabledAction();
             a.moving[1] = 1.0f;
             a.moving[3] = 50.0f;
             a.moving[4] = 100.0f;
             Engine.SetActionParams(h, &a);
         },
         kMaterialMetal, false, nullptr},
        {"a switched-off action that would move it",
         [](HOBJECT& h) {
             // Not built by EnabledAction, so its moving value must not count and the wall keeps
             // the hole.
             ActionParams a;
             a.moving[0] = 1.0f;
             Engine.SetActionParams(h, &a);
         },
         kMaterialMetal, true, nullptr},
        {"an action that does not move it",
         [](HOBJECT& h) {
             ActionParams a = objtest::EnabledAction();
             // The moving case above sets this value too, along with two others; alone it must not
             // count as movement.
             a.moving[3] = 50.0f;
             Engine.SetActionParams(h, &a);
         },
         kMaterialMetal, true, nullptr},
        {"set to move along a path", [](HOBJECT& h) { h->m_Bezier.enabled = 1; }, kMaterialMetal, false, nullptr},
        {"moving along a path", [](HOBJECT& h) { h->m_Bezier.state = 1; }, kMaterialMetal, false, nullptr},
        {"a skinned model", [](HOBJECT& h) { h = HitScene::AddAt(OT_SKINMESH, {0, 0, 540}); }, kMaterialMetal, false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HitScene scene;
        HOBJECT h = HitScene::Box({0, 0, 540});
        c.make(h);
        // Checked after make, which may have replaced the handle.
        ASSERT_NE(h, nullptr);
        const IntersectResult hit = HitScene::Hit(h, {0, 0, 500}, {0, 0, -1}, HitScene::Surface(c.material));
        // A marker as the newest line: a case that expects no message must still find "-" on top,
        // so this has to come before the hit.
        Console.Print("-");
        Bronie.HoleSurfaceHit(scene.m_pRifle, &hit);
        EXPECT_EQ(HitScene::Holes().size(), c.holds ? 1u : 0u);
        EXPECT_EQ(HitScene::Line(0), c.line ? c.line : "-");
    }
}

TEST(BulletHole, EightyCountedEffectsAreTheLimit) {
    HitScene scene;
    const Vec3 point{0, 0, 500}, wall{0, 0, -1};
    // One call more than fits. All share one point and normal, so the 80 also shows that holes on
    // the same spot are not merged.
    for (int i = 0; i < 81; ++i) Bronie.AddBulletHole(&point, &wall);
    EXPECT_EQ(HitScene::Holes().size(), 80u);
    EXPECT_EQ(FX.m_nLimited, 80);

    // One gone, one more fits.
    FX.RemoveFX(HitScene::Holes().front()->slot);
    Bronie.AddBulletHole(&point, &wall);
    EXPECT_EQ(HitScene::Holes().size(), 80u);
    // Refused again: the removal freed one place and the call before took it.
    Bronie.AddBulletHole(&point, &wall);
    EXPECT_EQ(HitScene::Holes().size(), 80u);
}

}  // namespace
