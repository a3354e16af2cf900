// Who takes a shot: a cutscene actor, a character, the player or another
// player before the world; what the world does with a shot (the push of a
// loose body in single player only, the engine's damage, the impact chosen by
// the surface's material, the bullet hole, the ricochet) and how far each
// reaches; what a melee blow on the world shows.
#include "game/CMainGame.h"
#include "tests/support/MultiTestAccess.h"

#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "level/CutScene.h"
#include "platform/Random.h"
#include "tests/game/HitRoutingTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hittest::HitScene;
using test::CallCount;
using test::CallIndex;

constexpr Vec3 kWallNormal{0, 0, -1};   // the surfaces face the camera at the origin

// Each row builds a hit record by hand at z = 500, so no ray is traced and only the texture's
// material and the kind of blow vary. The rows for coal, glass and plastic show the difference
// between the two paths: a bullet has a list for each of them, a blade has none and shows the
// concrete cut.
TEST(HitRouting, TheMaterialOfTheSurfacePicksTheImpact) {
    struct Case {
        const char* what;
        int material;   // -1: no texture on the surface
        bool melee;
        const char* effect;
    } cases[] = {
        {"no texture", -1, false, "hit_concrete"},
        {"concrete", kMaterialConcrete, false, "hit_concrete"},
        {"metal", kMaterialMetal, false, "hit_metal"},
        {"wood", kMaterialWood, false, "hit_wood"},
        {"sand", kMaterialSand, false, "hit_sand"},
        {"snow", kMaterialSnow, false, "hit_snow"},
        {"water", kMaterialWater, false, "hit_water"},
        {"coal", kMaterialCoal, false, "hit_coal"},
        {"glass", kMaterialGlass, false, "hit_glass"},
        {"plastic", kMaterialPlastic, false, "hit_plastic"},
        {"an unknown code", 42, false, "hit_concrete"},
        {"blade, no texture", -1, true, "cut_concrete"},
        {"blade on metal", kMaterialMetal, true, "cut_metal"},
        {"blade on wood", kMaterialWood, true, "cut_wood"},
        {"blade on sand", kMaterialSand, true, "cut_sand"},
        {"blade on snow", kMaterialSnow, true, "cut_snow"},
        {"blade on water", kMaterialWater, true, "cut_water"},
        {"blade on coal", kMaterialCoal, true, "cut_concrete"},
        {"blade on glass", kMaterialGlass, true, "cut_concrete"},
        {"blade on plastic", kMaterialPlastic, true, "cut_concrete"},
    };
    HitScene scene;
    HOBJECT shooter = HitScene::Box({0, 0, -100});
    HOBJECT wall = HitScene::Box({0, 0, 540});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene is shared by the whole table, and the check below compares the full list of
        // running effects, so an effect left from the row before would fail it.
        HitScene::ClearEffects();
        // Texture id 0 stands for a surface without a texture. Code 42 does go through a real
        // texture, which makes it a different case from the first row although both end in
        // concrete.
        const unsigned texture = c.material < 0 ? 0 : HitScene::Surface(c.material);
        const IntersectResult hit = HitScene::Hit(wall, {0, 0, 500}, kWallNormal, texture);
        if (c.melee)
            MainGame.MeleeHit(scene.m_pRifle, &hit, shooter);
        else
            EXPECT_FALSE(MainGame.BulletHit(scene.m_pRifle, &hit, shooter, 0));
        // Comparing the whole list also proves that no second named effect started. The bullet
        // hole has no name and so does not appear here.
        EXPECT_EQ(HitScene::Effects(), std::vector<std::string>{c.effect});
        // Started 8 units off the surface.
        const strFX* fx = HitScene::FindEffect(c.effect);
        ASSERT_NE(fx, nullptr);
        // The offset runs along the normal, here -Z: 500 - 8 = 492, on the camera's side of the
        // wall.
        EXPECT_FLOAT_EQ(fx->position.z, 492.0f);
    }
}

// The choice falls back in steps: the list of the surface's own material, then the concrete list,
// then nothing. The hole and the ricochet do not depend on an effect being found.
TEST(HitRouting, AnEmptyListLeavesTheConcreteImpact) {
    HitScene scene;
    HOBJECT wall = HitScene::Box({0, 0, 540});
    const unsigned metal = HitScene::Surface(kMaterialMetal);
    const IntersectResult hit = HitScene::Hit(wall, {0, 0, 500}, kWallNormal, metal);

    // The metal lists empty: the concrete ones stand in.
    ItemDescription* plain = HitScene::AddWeapon("Plain");
    plain->Hit_FX[kSurfaceMetal] = EffectList();
    plain->Cut_FX[kSurfaceMetal] = EffectList();
    MainGame.BulletHit(plain, &hit, wall, 0);
    MainGame.MeleeHit(plain, &hit, wall);
    // The names come in slot order, so the bullet's effect stands before the blade's. Both hits
    // were on metal, and neither took a metal effect.
    EXPECT_EQ(HitScene::Effects(), (std::vector<std::string>{"hit_concrete", "cut_concrete"}));

    // No concrete effect either: nothing starts, and the rest of the hit goes on.
    HitScene::ClearEffects();
    // With the metal list already empty, this removes the fallback of the bullet path too. The cut
    // lists are left alone, as no blade follows.
    plain->Hit_FX[kSurfaceConcrete] = EffectList();
    MainGame.BulletHit(plain, &hit, wall, 0);
    EXPECT_TRUE(HitScene::Effects().empty());
    // One hole and not two: clearing the effects above removed the hole of the first shot as well.
    EXPECT_EQ(HitScene::Holes().size(), 1u);
    // Clearing the effects does not touch the sounds, so both shots are still counted. The blade
    // between them added none.
    EXPECT_EQ(HitScene::Sounds3D().size(), 2u) << "a ricochet for each shot";
}

// BulletHit asks the possible takers in turn and stops at the first that accepts, returning true;
// false means the world took the shot. The call log shows how far down the chain each shot came.
TEST(HitRouting, TheFirstTakerEndsTheHit) {
    struct Case {
        const char* what;
        bool scenePlays;
        bool onPlayer;
        const char* taker;   // null: the world
    } cases[] = {
        {"an actor while a scene plays", true, false, "CutScene::BulletHit"},
        {"the player's body", false, true, "Player"},
        {"an actor when no scene plays", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HitScene scene;
        HOBJECT enemy = HitScene::Box({0, 0, 900});
        HOBJECT target = HitScene::Box({0, 0, 540});
        // Hit points of its own tell whether the engine dealt damage.
        const DeathParams death = objtest::EnabledDeath();
        // Without death parameters the hit points could not serve as a gauge. The rifle's Hit is
        // 30, so a shot that reaches the engine's damage leaves 100 - 30 = 70.
        Engine.SetDeathParams(target, &death);
        target->m_fHP = 100.0f;
        // The target is entered as an actor in every row, also when no scene plays. The last row
        // therefore shows that being listed is not enough: the scene must be playing for the actor
        // to take the shot.
        CutScene.m_hActors[0] = target;
        test::SetCutScenePlaying(c.scenePlays);
        if (c.onPlayer) PlayerTestAccess::SetBody(target);

        const IntersectResult hit = HitScene::Hit(target, {0, 0, 500}, kWallNormal);
        const bool taken = MainGame.BulletHit(scene.m_pRifle, &hit, enemy, 0);
        // The playing state is switched off before the checks, so it does not stay on past the
        // shot it was set for.
        test::SetCutScenePlaying(false);

        EXPECT_EQ(taken, c.taker != nullptr);
        // The cutscene is asked only while it plays; otherwise the call does not happen at all,
        // rather than happening and refusing.
        EXPECT_EQ(CallCount("CutScene::BulletHit"), c.scenePlays ? 1 : 0);
        const bool past = !c.scenePlays;   // the characters are asked after the scene
        EXPECT_EQ(CallCount("CPostacMgr::BulletHit"), past ? 1 : 0);
        // The other players are asked after the local player, so a shot that the player's body
        // takes never gets this far, while one that ends on the world has passed them.
        EXPECT_EQ(CallCount("CMulti::BulletHit"), c.taker ? 0 : 1);
        EXPECT_EQ(PlayerStatus.m_fHealth < 100.0f, c.onPlayer);
        if (c.taker) {
            // Nothing of the world's share: no damage, impact, hole or ricochet.
            EXPECT_EQ(target->m_fHP, 100.0f);
            EXPECT_EQ(HitScene::FindEffect("hit_concrete"), nullptr);
            EXPECT_TRUE(HitScene::Holes().empty());
            EXPECT_TRUE(HitScene::Sounds3D().empty());
        } else {
            // Damage from the engine belongs to the world's share of the hit: 100 - 30 = 70.
            EXPECT_EQ(target->m_fHP, 70.0f);
            EXPECT_NE(HitScene::FindEffect("hit_concrete"), nullptr);
            EXPECT_EQ(HitScene::Sounds3D().size(), 1u);
        }
        // The actor's own show of the hit: the weapon's body effect.
        EXPECT_EQ(HitScene::FindEffect("hit_body") != nullptr, c.scenePlays);
    }
}

// The push has two conditions, a single player game and a body that reacts to bullets. The impact
// effect shows in every row, whether or not the crate moves.
TEST(HitRouting, OnlyASinglePlayerShotPushesALooseBody) {
    struct Case {
        const char* what;
        int netMode;
        bool reacts;
        double pushed;   // length of the impulse along the shot
    } cases[] = {
        {"single player", 0, true, 1000},
        {"its body ignores bullets", 0, false, 0},
        {"a multiplayer server", 1, true, 0},
        {"a multiplayer client", 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HitScene scene;
        MultiTestAccess::SetRole(NetRole(c.netMode));
        HOBJECT shooter = HitScene::Box({0, 0, 0});
        // The crate lies 500 units from the shooter at (300, 0, 400), which makes the shot's
        // direction exactly (0.6, 0, 0.8).
        HOBJECT crate = HitScene::Crate({300, 0, 400}, c.reacts);
        ERigidBodyPhysics* body = nullptr;
        ASSERT_TRUE(RigidBodySimulation.GetPhysics(crate, &body));

        const IntersectResult hit = HitScene::Hit(crate, {300, 0, 400}, {-0.6f, 0, -0.8f});
        MainGame.BulletHit(scene.m_pRifle, &hit, shooter, 0);

        const double along[3] = {0.6, 0, 0.8};
        // The momentum started at zero, so it equals the impulse: for 1000 along the shot that is
        // (600, 0, 800). The rows without a push expect zero on each axis.
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(body->m_State.P[axis], along[axis] * c.pushed, 1e-3) << axis;
        // Every surface hit of a multiplayer game is kept for the others; a
        // loose body keeps no hole.
        EXPECT_EQ(MultiTestAccess::Shot().hitCount, c.netMode != 0 ? 1 : 0);
        EXPECT_TRUE(HitScene::Holes().empty());
        EXPECT_NE(HitScene::FindEffect("hit_concrete"), nullptr);
    }
}

// Two separate limits apply. The impact and the hole end at the camera's far clip distance, set to
// 2000 here, and the ricochet ends sooner: it is heard at 1000 and no longer at 1500. Damage has
// no such limit.
TEST(HitRouting, FarHitsShowNothingAndOnlyNearOnesRing) {
    struct Case {
        float distance;
        bool shown;   // impact and hole
        bool rings;
    } cases[] = {
        {500, true, true},
        {1000, true, true},
        {1500, true, false},
        {2500, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        HitScene scene;
        Camera.m_fFarZ = 2000.0f;
        // The ricochet is one of four waves picked at random; a fixed seed makes each run pick the
        // same one.
        plat::SeedRandom(7);
        HOBJECT wall = HitScene::Box({0, 0, c.distance + 40});
        const DeathParams death = objtest::EnabledDeath();
        // The target stands in the same place as the wall. That does no harm, because each hit
        // record names its object directly. Only the target gets hit points, so the two shots can
        // be judged apart.
        HOBJECT target = HitScene::Box({0, 0, c.distance + 40});
        Engine.SetDeathParams(target, &death);
        target->m_fHP = 100.0f;

        const IntersectResult onWall = HitScene::Hit(wall, {0, 0, c.distance}, kWallNormal);
        MainGame.BulletHit(scene.m_pRifle, &onWall, nullptr, 0);
        EXPECT_EQ(HitScene::FindEffect("hit_concrete") != nullptr, c.shown);
        EXPECT_EQ(HitScene::Holes().size(), c.shown ? 1u : 0u);
        const std::vector<const strSound*> sounds = HitScene::Sounds3D();
        // This must stop the test on a mismatch, since the first element is read below.
        ASSERT_EQ(sounds.size(), c.rings ? 1u : 0u);
        if (c.rings) {
            const std::string name = sounds[0]->name;
            // The last five characters are the digit and ".wav", so "ryko2.wav" leaves "ryko" and
            // the digit stands at size - 5.
            EXPECT_EQ(name.substr(0, name.size() - 5), "sounds\\weapons\\ryko");
            EXPECT_GE(name[name.size() - 5], '0');
            EXPECT_LE(name[name.size() - 5], '3');
            const auto placed = sounds[0]->buffer3D->Current();
            // The sound is placed 8 units off the surface like the impact effect: a hit at 500
            // sounds from 492.
            EXPECT_FLOAT_EQ(placed.position.z, c.distance - 8.0f);
            EXPECT_FLOAT_EQ(placed.maxDistance, 1024.0f);
        }

        // However far, the engine deals the weapon's damage.
        const IntersectResult onTarget = HitScene::Hit(target, {0, 0, c.distance}, kWallNormal);
        MainGame.BulletHit(scene.m_pRifle, &onTarget, nullptr, 0);
        EXPECT_EQ(target->m_fHP, 70.0f);
    }
}

// A blow differs from a shot on the same kind of object: it leaves only the cut effect, with no
// damage, push, ricochet or hole. The crate reacts to bullets and can lose hit points, so either
// would show if it happened.
TEST(HitRouting, AMeleeBlowOnTheWorldOnlyShows) {
    HitScene scene;
    HOBJECT attacker = HitScene::Box({0, 0, 0});
    HOBJECT crate = HitScene::Crate({0, 0, 60}, true);
    const DeathParams death = objtest::EnabledDeath();
    Engine.SetDeathParams(crate, &death);
    crate->m_fHP = 100.0f;
    ERigidBodyPhysics* body = nullptr;
    ASSERT_TRUE(RigidBodySimulation.GetPhysics(crate, &body));

    const IntersectResult hit = HitScene::Hit(crate, {0, 0, 50}, {0, 1, 0}, HitScene::Surface(kMaterialWood));
    // Setting up the scene may log calls of its own; the indexes checked below count from the
    // blow.
    test::Calls().clear();
    MainGame.MeleeHit(scene.m_pRifle, &hit, attacker);

    EXPECT_EQ(CallIndex("CMainGame::MeleeHit"), 0);
    EXPECT_EQ(CallIndex("CPostacMgr::MeleeHit"), 1) << "the characters are asked first";
    EXPECT_EQ(HitScene::Effects(), std::vector<std::string>{"cut_wood"});
    const strFX* fx = HitScene::FindEffect("cut_wood");
    ASSERT_NE(fx, nullptr);
    // The normal points up this time, so the 8 units of offset appear in y instead of z.
    EXPECT_FLOAT_EQ(fx->position.y, 8.0f);
    EXPECT_EQ(crate->m_fHP, 100.0f);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(body->m_State.P[axis], 0.0) << axis;
    EXPECT_TRUE(HitScene::Sounds3D().empty());
    EXPECT_TRUE(HitScene::Holes().empty());

    // Beyond the far clip distance it shows nothing either.
    Camera.m_fFarZ = 40.0f;
    HitScene::ClearEffects();
    MainGame.MeleeHit(scene.m_pRifle, &hit, attacker);
    EXPECT_TRUE(HitScene::Effects().empty());
}

// The check comes before the takers are asked, so a hit lacking its weapon, record or object does
// not even reach the characters.
TEST(HitRouting, HitsWithoutAWeaponOrAnObjectAreIgnored) {
    HitScene scene;
    HOBJECT wall = HitScene::Box({0, 0, 540});
    // This record still has its hit flag set; the missing object alone must be enough to drop it.
    const IntersectResult nothing = HitScene::Hit(nullptr, {0, 0, 500}, kWallNormal);
    const IntersectResult onWall = HitScene::Hit(wall, {0, 0, 500}, kWallNormal);
    EXPECT_FALSE(MainGame.BulletHit(scene.m_pRifle, &nothing, wall, 0));
    EXPECT_FALSE(MainGame.BulletHit(nullptr, &onWall, wall, 0));
    EXPECT_FALSE(MainGame.BulletHit(scene.m_pRifle, nullptr, wall, 0));
    MainGame.MeleeHit(nullptr, &onWall, wall);
    MainGame.MeleeHit(scene.m_pRifle, nullptr, wall);
    // Counts cannot be negative, so a sum of zero means neither was called.
    EXPECT_EQ(CallCount("CPostacMgr::BulletHit") + CallCount("CPostacMgr::MeleeHit"), 0);
    EXPECT_TRUE(HitScene::Effects().empty());
    EXPECT_TRUE(HitScene::Sounds3D().empty());
}

}  // namespace
