// Bullet hits and explosions on engine objects: which hits an object takes,
// what an accepted hit does, the damage and the delayed deaths of an explosion
// by distance, its push of loose bodies in single player, and the threshold
// that takes another object along.
#include "level/GameAI.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using objtest::EnabledDeath;
using objtest::ObjectTree;
using test::CallCount;


// Death parameters with the hit points given; the object stays in the table
// when it dies, so its state can be read afterwards.
DeathParams Hardy(float hitPoints) {
    // Starts from EnabledDeath, so a test changes just the switches it is about. The hit points
    // given here also become the object's health: with Hardy(100), a hit of 30 is expected to
    // leave m_fHP at 70 although the test never sets m_fHP itself.
    DeathParams d = EnabledDeath();
    d.hitPoints = hitPoints;
    d.deleteAtDeath = 0;
    return d;
}

// The type matters only to tests that need more than a plain mesh, such as the hit animation,
// which is checked on an OT_SKINMESH.
HOBJECT AddWithDeath(const char* name, const Vec3& at, const DeathParams& d, int32_t type = OT_MESH) {
    HOBJECT h = ObjectTree::AddAt(type, at);
    Engine.SetObjectName(h, name);
    Engine.SetDeathParams(h, &d);
    return h;
}

// Console lines count back from the newest: 0 is the last one printed, 1 the one before it.
std::string NewestConsoleLine() { return test::EngineTree::Line(0); }

// --- bullet hits ----------------------------------------------------------------

TEST(BulletHit, RefusedHitsLeaveTheObjectUntouched) {
    // Kind 0 is governed by bulletHurts and kind 1 by secondKindHurts. Each row breaks one
    // condition for taking a hit and leaves the others met, so a failing row points at the check
    // that was lost.
    struct Case {
        const char* what;
        int kind;
        void (*edit)(DeathParams&);
        bool withParams;
        bool killed;
    } cases[] = {
        {"no death parameters", 0, [](DeathParams&) {}, false, false},
        {"death parameters switched off (kept by the editor)", 0, [](DeathParams& d) { d.enabled = 0; }, true, false},
        {"bullets do not hurt it", 0, [](DeathParams& d) { d.bulletHurts = 0; }, true, false},
        {"the second kind does not hurt it", 1, [](DeathParams& d) { d.secondKindHurts = 0; }, true, false},
        {"already killed", 0, [](DeathParams&) {}, true, true},
        {"its variable is not set", 0, [](DeathParams& d) { SET(d.handleDeathIf, "alarm"); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        HOBJECT h = ObjectTree::AddAt(OT_MESH, {});
        // Set by hand because the row without death parameters has no hitPoints to take its health
        // from.
        h->m_fHP = 100;
        DeathParams d = Hardy(100);
        // The variable and the effect are traces an accepted hit would leave. Finding neither
        // afterwards shows that the refusal comes before the side effects as well as before the
        // damage.
        SET(d.setWhenHit, "trafiony");
        SET(d.fxOnHit, "iskry");
        c.edit(d);
        if (c.withParams) {
            // Editor mode is on just for the row with disabled parameters, so that they stay
            // attached to the object. The assertion below then makes sure that this row tests the
            // enabled switch and not a null pDeathParams.
            GameSettings.m_bEditorMode = !d.enabled;
            Engine.SetDeathParams(h, &d);
            GameSettings.m_bEditorMode = false;
            ASSERT_NE(h->pDeathParams, nullptr);
        }
        // The flag is written directly instead of killing the object, so no real death can touch
        // the health, variable or effect checked below.
        h->m_bKilled = c.killed;

        // A hit that is accepted but not deadly returns false too. 500 points against a health of
        // 100 would kill, so here false can only mean that the hit was refused.
        EXPECT_FALSE(Engine.HandleBulletHit(h, nullptr, nullptr, 500, c.kind));
        EXPECT_FLOAT_EQ(h->m_fHP, 100);
        EXPECT_EQ(h->m_bKilled, c.killed);
        EXPECT_FALSE(GameAI.IsVariableSet("trafiony"));
        EXPECT_EQ(Engine.GetObjectFX(h), nullptr);
    }
    // A null object is refused as well, without a crash.
    ObjectTree tree;
    EXPECT_FALSE(Engine.HandleBulletHit(nullptr, nullptr, nullptr, 500, 0));
}

TEST(BulletHit, EachKindReadsItsOwnHurtSwitch) {
    struct Case {
        int kind;
        uint8_t bulletHurts, secondKindHurts;
        bool taken;
    } cases[] = {
        {0, 1, 0, true},
        {0, 0, 1, false},
        {1, 0, 1, true},
        {1, 1, 0, false},
    };
    // The two switches are opposite in every row, so code that read the wrong one, or either of
    // them, would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        ObjectTree tree;
        DeathParams d = Hardy(100);
        d.bulletHurts = c.bulletHurts;
        d.secondKindHurts = c.secondKindHurts;
        HOBJECT h = AddWithDeath("cel", {}, d);
        Engine.HandleBulletHit(h, nullptr, nullptr, 30, c.kind);
        EXPECT_FLOAT_EQ(h->m_fHP, c.taken ? 70 : 100);
    }
}

TEST(BulletHit, TheObjectTakesHitsOnceItsVariableIsSet) {
    ObjectTree tree;
    DeathParams d = Hardy(100);
    SET(d.handleDeathIf, "alarm");
    HOBJECT h = AddWithDeath("cel", {}, d);
    // This call and the one after the variable is set both return false, the first because it is
    // refused and the second because the object survives. Only the health tells them apart: 100,
    // then 70.
    EXPECT_FALSE(Engine.HandleBulletHit(h, nullptr, nullptr, 30, 0));
    EXPECT_FLOAT_EQ(h->m_fHP, 100);
    GameAI.SetVariable("alarm");
    EXPECT_FALSE(Engine.HandleBulletHit(h, nullptr, nullptr, 30, 0));
    EXPECT_FLOAT_EQ(h->m_fHP, 70);
}

TEST(BulletHit, AnAcceptedHitShowsItselfAndSetsAndUnsetsItsVariables) {
    ObjectTree tree;
    DeathParams d = Hardy(100);
    SET(d.setWhenHit, "trafiony");
    SET(d.unsetWhenHit, "spokoj");
    SET(d.fxOnHit, "iskry");
    d.hitAnimationOn = 1;
    SET(d.hitAnimName, "oberwal");
    HOBJECT h = AddWithDeath("straznik", {}, d, OT_SKINMESH);
    ASSERT_NE(h->pObject, nullptr);
    // Looping is switched on first so that the hit has something to clear: the hit animation must
    // play once. In the same way the variable to be unset is set beforehand.
    h->m_bAnimationLoops = 1;
    GameAI.SetVariable("spokoj");

    EXPECT_FALSE(Engine.HandleBulletHit(h, nullptr, nullptr, 30, 0));

    EXPECT_FLOAT_EQ(h->m_fHP, 70);
    EXPECT_FALSE(h->m_bKilled);
    EXPECT_TRUE(GameAI.IsVariableSet("trafiony"));
    EXPECT_FALSE(GameAI.IsVariableSet("spokoj"));
    ASSERT_NE(Engine.GetObjectFX(h), nullptr);
    EXPECT_STREQ(Engine.GetObjectFX(h), "iskry");
    EXPECT_STREQ(h->m_szAnimation, "oberwal");
    EXPECT_EQ(h->m_bAnimationLoops, 0);

    // With the animation switch off the name alone starts nothing.
    h->pDeathParams->hitAnimationOn = 0;
    // The first hit left "oberwal" in place, so another name is needed to see whether the second
    // hit starts the animation again. That hit takes the health from 70 to 40, so no death
    // interferes.
    SET(h->m_szAnimation, "stoi");
    Engine.HandleBulletHit(h, nullptr, nullptr, 30, 0);
    EXPECT_STREQ(h->m_szAnimation, "stoi");
}

TEST(BulletHit, AKillingHitReturnsTrueAndAMultiplayerGameHearsOfItFirst) {
    for (int netMode : {0, 1}) {
        SCOPED_TRACE("net mode " + std::to_string(netMode));
        ObjectTree tree;
        MultiTestAccess::SetRole(NetRole(netMode));
        HOBJECT h = AddWithDeath("beczka", {}, Hardy(50));
        // Static, because the observer below is a lambda without captures and could not reach
        // ordinary locals.
        static bool killedWhenSent;
        static HOBJECT watched;
        // Statics outlive a pass of the loop, so both are set again for each net mode.
        killedWhenSent = false;
        watched = h;
        // The observer still records each call in test::Calls, and on top of that notes whether
        // the barrel was already killed at the moment its death was sent.
        SetCallObserver([](const char* call) {
            test::Calls().push_back(call);
            if (std::strcmp(call, "CMulti::SendObjectDeath") == 0) killedWhenSent = watched->m_bKilled;
        });

        // 50 - 49.5 leaves 0.5 and the object lives; the next 0.5 brings it to exactly 0, which
        // already counts as dead. These values are exact in binary, so rounding cannot blur the
        // limit.
        EXPECT_FALSE(Engine.HandleBulletHit(h, nullptr, nullptr, 49.5f, 0));
        EXPECT_FALSE(h->m_bKilled);
        EXPECT_TRUE(Engine.HandleBulletHit(h, nullptr, nullptr, 0.5f, 0));
        EXPECT_TRUE(h->m_bKilled);
        EXPECT_EQ(CallCount("CMulti::SendObjectDeath"), netMode ? 1 : 0);
        if (netMode) {
            const MultiTestAccess::strSentMessage* death = test::LastSentOf(M_OBJECT_DEATH);
            ASSERT_NE(death, nullptr);
            // The message names the object by its m_Pesel, which starts at byte 1.
            EXPECT_EQ(test::PeselAt(death->bytes, 1), h->m_Pesel);
            // The death has to be sent while m_bKilled is still clear. False is also the starting
            // value, so this check means something only together with the call count above, which
            // proves that the message went out.
            EXPECT_FALSE(killedWhenSent);
        }
        // The dead take no more hits.
        EXPECT_FALSE(Engine.HandleBulletHit(h, nullptr, nullptr, 10, 0));
    }
}

// --- the threshold, for bullets and explosions ----------------------------------

TEST(HitThreshold, ABlowBelowTheThresholdTakesTheNamedObjectAlong) {
    struct Case {
        const char* what;
        void (*blow)(HOBJECT);   // 30 points to the object
    } cases[] = {
        {"bullet", [](HOBJECT h) { Engine.HandleBulletHit(h, nullptr, nullptr, 30, 0); }},
        {"explosion", [](HOBJECT) {
             // 320 away with power 0.1: 600 x 0.1 x (1 - 0.5)
             const Vec3 centre{-320, 0, 0};
             Engine.HandleExplosion(&centre, 0.1f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        GameSettings.Debug = 1;
        // With the threshold at 50, the first blow takes the barrel from 100 to 70 and must leave
        // the lamp alone; the second takes it to 40 and must kill the lamp, while the barrel
        // itself survives.
        DeathParams d = Hardy(100);
        SET(d.killOtherIfHpLessThanObject, "lampa");
        d.killOtherIfHpLessThanHp = 50;
        HOBJECT barrel = AddWithDeath("beczka", {}, d);
        // At 5000 units the lamp is far outside the blast's reach of 640, and it has 1000 hit
        // points, so only the barrel's threshold can kill it.
        HOBJECT lamp = AddWithDeath("lampa", {0, 0, 5000}, Hardy(1000));

        c.blow(barrel);
        EXPECT_NEAR(barrel->m_fHP, 70, 1e-3);
        EXPECT_FALSE(lamp->m_bKilled);
        c.blow(barrel);
        EXPECT_NEAR(barrel->m_fHP, 40, 1e-3);
        EXPECT_TRUE(lamp->m_bKilled);
        EXPECT_FALSE(barrel->m_bKilled);
        // The reason comes first, then the named object's death says itself.
        EXPECT_EQ(test::EngineTree::Line(1), "beczka zabija lampa bo HP ponizej progu 50.000000");
        EXPECT_EQ(NewestConsoleLine(), "EEngineObject::HandleDeath lampa");
    }
}

// --- explosions -----------------------------------------------------------------

TEST(Explosion, DamageFallsWithDistanceAndStopsAtWallsAndAt640) {
    // The expected damage is 600 x power x (1 - distance / 640), and nothing from 640 on. At 320
    // with power 2 that is 600 x 2 x 0.5 = 600; at 639 it is 600 / 640, about 0.94. The largest
    // value, 600, stays below the 1000 hit points, so no row ends in a death.
    struct Case {
        const char* what;
        float distance, power;
        void (*edit)(DeathParams&);
        bool wall;
        float taken;
    } cases[] = {
        {"320 away", 320, 1, [](DeathParams&) {}, false, 300},
        {"320 away, power 2", 320, 2, [](DeathParams&) {}, false, 600},
        {"at the centre", 0, 1, [](DeathParams&) {}, false, 600},
        {"just inside the reach", 639, 1, [](DeathParams&) {}, false, 600.0f / 640.0f},
        {"at the reach", 640, 1, [](DeathParams&) {}, false, 0},
        {"beyond the reach", 1000, 1, [](DeathParams&) {}, false, 0},
        {"explosions do not hurt it", 320, 1, [](DeathParams& d) { d.explosionHurts = 0; }, false, 0},
        {"bullet switches off", 320, 1,
         [](DeathParams& d) { d.bulletHurts = d.secondKindHurts = 0; }, false, 300},
        {"a wall between", 320, 1, [](DeathParams&) {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        DeathParams d = Hardy(1000);
        c.edit(d);
        HOBJECT target = AddWithDeath("cel", {c.distance, 0, 0}, d);
        // The wall is a plain mesh without death parameters, halfway between the blast and the
        // target. Standing in the line is enough to stop all the damage.
        if (c.wall) ObjectTree::AddAt(OT_MESH, {c.distance / 2, 0, 0});
        const Vec3 centre{};
        Engine.HandleExplosion(&centre, c.power);
        EXPECT_NEAR(1000 - target->m_fHP, c.taken, 1e-3);
        EXPECT_FALSE(target->m_bKilled);
        // An object that survives must not be left with a countdown running or marked for a
        // delayed death.
        EXPECT_EQ(target->m_fKillCountdown, 0.0f);
        EXPECT_EQ(target->m_bRemoteKill, 0);
    }
}

TEST(Explosion, TheNearDieSoonerThroughTheKillCountdown) {
    ObjectTree tree;
    // The two stand on opposite sides of the centre so that the near one does not shield the far
    // one as a wall would. They take about 540 and 60 points, both far more than their single hit
    // point.
    HOBJECT near = AddWithDeath("blisko", {64, 0, 0}, Hardy(1));
    HOBJECT far = AddWithDeath("daleko", {-576, 0, 0}, Hardy(1));
    const Vec3 centre{};
    Engine.HandleExplosion(&centre, 1);
    EXPECT_FALSE(near->m_bKilled);
    EXPECT_FALSE(far->m_bKilled);
    // After the blast the health is used up but m_bKilled is still clear. The mark and the
    // countdown carry the death over to UpdateObjects, which completes it in a later frame.
    EXPECT_EQ(near->m_bRemoteKill, 1);
    EXPECT_EQ(far->m_bRemoteKill, 1);
    EXPECT_LE(near->m_fHP, 0.0f);
    EXPECT_LE(far->m_fHP, 0.0f);

    constexpr float kStep = 0.01f;
    EngineObject.m_fFrameTime = kStep;
    float nearDied = -1, farDied = -1;
    // 120 frames of 0.01 s make 1.2 s, enough to pass the later death expected at 1.0 s. An object
    // that never dies keeps -1 and fails the check below.
    for (int frame = 1; frame <= 120; ++frame) {
        EngineObject.UpdateObjects();
        if (nearDied < 0 && near->m_bKilled) nearDied = frame * kStep;
        if (farDied < 0 && far->m_bKilled) farDied = frame * kStep;
    }
    // The tolerance is a little over one frame, since a death can only be seen at the end of a
    // frame and the countdown adds up rounding.
    EXPECT_NEAR(nearDied, 0.2f, kStep * 1.1f);
    EXPECT_NEAR(farDied, 1.0f, kStep * 1.1f);
}

TEST(Explosion, NearLooseBodiesArePushedAwayInSinglePlayerOnly) {
    // The push grows in proportion to the power: 2000 at power 1, 1000 at a half. The offsets are
    // 3-4-5 triangles, so the distances are exactly 100 and 300. At 300 a body is no longer
    // pushed, although damage reaches out to 640.
    struct Case {
        const char* what;
        int netMode;
        Vec3 at;
        float power;
        bool reacts;
        double pushed;   // length of the impulse along centre -> body
    } cases[] = {
        {"100 away", 0, {60, 0, 80}, 1, true, 2000},
        {"100 away, power a half", 0, {60, 0, 80}, 0.5f, true, 1000},
        {"in a multiplayer game", 1, {60, 0, 80}, 1, true, 0},
        {"300 away", 0, {180, 0, 240}, 1, true, 0},
        {"its body ignores explosions", 0, {60, 0, 80}, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectTree tree;
        tree.Write("prefabs/special/rigidbody_box.x", meshtest::BoxX({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
        RigidBodySimulation.Init();
        MultiTestAccess::SetRole(NetRole(c.netMode));
        HOBJECT crate = ObjectTree::AddAt(OT_MESH, c.at);
        Engine.RecreatePhysics(crate, true);
        // The parameters are read back, changed in one field and written again, so the body keeps
        // its other settings.
        RigidBodyPhysicsParams params;
        Engine.GetRigidBodyParams(crate, &params);
        params.reactAfterExplosion = c.reacts;
        Engine.SetRigidBodyParams(crate, &params);
        ERigidBodyPhysics* body = nullptr;
        ASSERT_TRUE(RigidBodySimulation.GetPhysics(crate, &body));

        const Vec3 centre{};
        Engine.HandleExplosion(&centre, c.power);

        // The impulse must point straight from the centre to the body. For {60, 0, 80} the
        // direction is {0.6, 0, 0.8}, so a push of 2000 gives 1200, 0 and 1600. No simulation step
        // runs in between, so the momentum P holds the impulse alone.
        const double length = Length(c.at);
        const double along[3] = {c.at.x / length, c.at.y / length, c.at.z / length};
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(body->m_State.P[axis], along[axis] * c.pushed, 1e-3) << axis;
    }
}

TEST(Explosion, TheGameHearsOfItAfterTheObjects) {
    ObjectTree tree;
    // Between one and four blast radii away: the player notes the blast but
    // takes no damage.
    PlayerTestAccess::Position() = {1000, 0, 0};
    // Any value but 0 would do; it lets the reset by the blast be seen.
    PlayerTestAccess::TimeSinceExplosion() = 5;
    const Vec3 centre{};
    Engine.HandleExplosion(&centre, 1);
    EXPECT_EQ(Player.TimeSinceExplosion(), 0.0f);
    EXPECT_EQ(CallCount("CPostacMgr::HandleExplosion"), 1);

    // Without a centre the call ends before the game is told, so the count stays at 1.
    Engine.HandleExplosion(nullptr, 1);
    EXPECT_EQ(CallCount("CPostacMgr::HandleExplosion"), 1);
}

} // namespace
