// The per-frame update of live effects: expiry, range, fades, children and
// their offsets, blood drops and their stains, tracers, rockets, deceleration
// and the harm an effect does to a player standing in it.
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "tests/render/FXTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <cmath>
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using namespace fxtest;
using test::CallCount;

// A frame is 0.125 s, so a life of 1 s ends in update 8 and one of 0.5 s in update 4. Lives of 0
// and 0.25 s would be over sooner, but the minimum of three updates carries them to update 4 as
// well. A negative life has no end.
TEST(FXUpdate, AnEffectEndsWhenItsLifeIsOverButLivesAtLeastThreeUpdates) {
    struct Case {
        float life;
        int endsInUpdate;   // 0: never
    } cases[] = {{0.0f, 4}, {0.25f, 4}, {0.5f, 4}, {1.0f, 8}, {-1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        FXTree tree;
        const strFXDesc d = Desc(FX_NONE, c.life);
        const strFX* fx = FX.AddFX(&d);
        int ended = 0;
        // Stops at the first update that leaves the record inactive. Forty updates are 5 s, five
        // times the longest finite life in the table, so an effect still active then keeps ended
        // at 0.
        for (int update = 1; update <= 40 && !ended; ++update) {
            FXTree::Step();
            if (!fx->active) ended = update;
        }
        EXPECT_EQ(ended, c.endsInUpdate);
    }
}

// Four effects separate the rules: a finite life makes a spark replaceable, so being out of range
// ends it, while an endless spark and a tracer stay in the table without moving. Range is the far
// distance or the effect's own disappearDistance, whichever it passes first.
TEST(FXUpdate, OutOfRangeAReplaceableEffectEndsAndAnyOtherWaitsFrozenButAges) {
    FXTree tree;
    strFXDesc d = Desc(FX_SPARK, -1.0f, "wieczny");
    d.move = true;
    d.velocity = Vec3{0, 0, 100};
    d.position = Vec3{0, 0, 20000};   // beyond the far distance of 10000
    const strFX* forever = FX.AddFX(&d);
    d.lifeTime = 5.0f;
    CopyText(d.name, sizeof d.name, "krotki");
    const strFX* mortal = FX.AddFX(&d);
    strFXDesc near = Desc(FX_SPARK, 5.0f, "blisko");
    near.disappearDistance = 100;
    near.position = Vec3{0, 0, 150};   // within the far distance, beyond its own
    const strFX* close = FX.AddFX(&near);
    strFXDesc tracer = d;   // a tracer is never replaceable
    tracer.type = FX_TRACER;
    // Two frames of life, stretched by the three-update minimum: the tracer is still there after
    // Step(3) and goes in the fourth update, which shows that its age counts while it is frozen.
    tracer.lifeTime = 0.25f;
    CopyText(tracer.name, sizeof tracer.name, "pocisk");
    const strFX* bullet = FX.AddFX(&tracer);

    FXTree::Step(3);
    EXPECT_FALSE(mortal->active);
    EXPECT_FALSE(close->active);
    ASSERT_TRUE(forever->active);
    // At a velocity of 100 it would have moved 37.5 units in three updates; frames still counts
    // each of them.
    EXPECT_EQ(forever->position, (Vec3{0, 0, 20000}));
    EXPECT_EQ(forever->frames, 3u);
    ASSERT_TRUE(bullet->active);
    EXPECT_EQ(bullet->position, (Vec3{0, 0, 20000}));
    // The two waiting effects are counted although neither is in range.
    EXPECT_EQ(FX.m_nRendered, 2);
    FXTree::Step();
    EXPECT_FALSE(bullet->active);   // its life ran out all the same
}

TEST(FXUpdate, FadesRunTheOtherWayForMultipliedSprites) {
    // Life 1 s: fade in over the first half, out over the second, read at the
    // ages 0, 0.25, 0.5 and 0.75.
    struct Case {
        bool multiply;
        uint32_t red[4];
    } cases[] = {{false, {0, 127, 255, 127}}, {true, {255, 127, 0, 127}}};
    // A multiplied sprite vanishes at white, since multiplying by white leaves the picture as it
    // is, so its values are 255 minus the fade. At age 0.25 the fade is 0.25 / 0.5 = 0.5, which
    // gives 127 once 127.5 is cut to a whole number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiply);
        FXTree tree;
        strFXDesc d = Desc(FX_SPRITE, 1.0f);
        d.fadeInTime = 0.5f;
        d.fadeOut = true;
        d.multiply = c.multiply;
        const strFX* fx = FX.AddFX(&d);
        for (int i = 0; i < 4; ++i) {
            FXTree::Step();
            // The factor copies the one byte into all four channels, so alpha has to fade together
            // with the colour.
            EXPECT_EQ(fx->packedColor, c.red[i] * 0x01010101u) << i;
            // A second, unread frame makes the gap between readings 0.25 s; the first update shows
            // the effect at age 0.
            FXTree::Step();
        }
    }
}

TEST(FXUpdate, MovementAppliesGravityAndTheForwardAxisFollowsTheMotion) {
    FXTree tree;
    strFXDesc d = Desc(FX_SPARK, 5.0f);
    d.move = true;
    d.velocity = Vec3{80, 0, 0};
    d.gravity = 64;
    d.position = Vec3{0, 0, 100};
    const strFX* fx = FX.AddFX(&d);
    // Gravity takes 64 * 0.125 = 8 off the velocity before the position moves, so y falls by 1 and
    // then by 2; moving first would leave it at -1. The forward axis expected below is built from
    // (10, -1, 0), the movement of the first update, so it trails the position by one update.
    FXTree::Step(2);
    ExpectNear(fx->velocity, {80, -16, 0});
    ExpectNear(fx->position, {20, -3, 100});   // -8 * 0.125 then -16 * 0.125
    ExpectNear(fx->drawPosition, fx->position);
    // Along the last step taken: (10, -1, 0).
    EXPECT_NEAR(fx->forward.x, 10 / std::sqrt(101.0f), 1e-4f);
    EXPECT_TRUE(FX.m_bStreaks);   // a spark lived this frame
}

TEST(FXUpdate, DecelerationWaitsThenSlowsForItsTimeThenStops) {
    FXTree tree;
    strFXDesc d = Desc(FX_NONE, 10.0f);
    d.move = true;
    d.velocity = Vec3{0, 0, 100};
    d.decelerateAfter = 0.25f;
    d.deceleration = 40;
    d.decelerateFor = 0.5f;
    const strFX* fx = FX.AddFX(&d);
    // Each slowed frame costs 40 * 0.125 = 5. The wait of 0.25 s is over within the second update,
    // which already slows, and the 0.5 s of slowing ends with the fourth, so three cuts are made
    // and the speed stays at 85.
    const float expected[] = {100, 95, 90, 85, 85, 85};
    for (float speed : expected) {
        FXTree::Step();
        EXPECT_NEAR(Length(fx->velocity), speed, 1e-3f);
    }
    EXPECT_EQ(fx->deceleration, 0.0f);
}

TEST(FXUpdate, ALightSpriteIsSeenOnlyWithNothingBetweenItAndTheCamera) {
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        FXTree tree;
        // The mesh stands halfway along the line from the camera at the origin to the sprite at z
        // = 600.
        if (wall) FXTree::AddAt(OT_MESH, {0, 0, 300});
        strFXDesc d = Desc(FX_SPRITE);
        d.lightSprite = true;
        d.position = Vec3{0, 0, 600};
        const strFX* fx = FX.AddFX(&d);
        FXTree::Step();
        EXPECT_EQ(fx->lightVisible, !wall);
        // Looked at again after its distance / 6048 seconds.
        EXPECT_NEAR(fx->lightCheckTimer, 600.0f / 6048.0f, 1e-6f);
    }
}

TEST(FXUpdate, ASpinningSpriteTurnsAboutTheLineOfSight) {
    FXTree tree;
    strFXDesc d = Desc(FX_SPRITE);
    d.spinning = true;
    d.spinSpeed = 90;
    d.position = Vec3{0, 0, 500};
    const strFX* fx = FX.AddFX(&d);
    FXTree::Step(4);   // half a second: a quarter turn
    // spinSpeed is in degrees a second and spinAngle in radians: 90 * 4 * 0.125 = 45 degrees, or
    // pi / 4.
    EXPECT_NEAR(fx->spinAngle, kPi / 4, 1e-5f);
    ExpectNear(fx->forward, {0, 0, 1});
    EXPECT_NEAR(fx->up.y, std::cos(kPi / 4), 1e-5f);
    // Only the size of the sideways part is checked, so a turn in either direction passes.
    EXPECT_NEAR(std::fabs(fx->up.x), std::sin(kPi / 4), 1e-5f);
}

TEST(FXChildren, AfterChildrenStartOnceAndEveryChildrenAtTheirPeriodAtTheParentsPlace) {
    FXTree tree;
    strFXDesc after = Desc(FX_NONE, -1.0f, "po");
    // A child's own position is an offset from its parent: (0, 10, 0) on a parent at (100, 0, 500)
    // gives (100, 10, 500).
    after.position = Vec3{0, 10, 0};
    strFXDesc every = Desc(FX_NONE, -1.0f, "co");
    strFXDesc parent = Desc(FX_NONE, -1.0f, "rodzic");
    parent.position = Vec3{100, 0, 500};
    parent.orientation = ERotation(0.5f, 0, 0);
    CopyText(parent.afterName[0], sizeof parent.afterName[0], "po");
    parent.afterTime[0] = 0.25f;
    parent.afterDesc[0] = &after;
    // Name, period and description share one index. Using slot 3 with the slots before it left at
    // their defaults shows that a gap does not stop the later ones.
    CopyText(parent.everyName[3], sizeof parent.everyName[3], "co");
    parent.everyPeriod[3] = 0.5f;
    parent.everyDesc[3] = &every;
    FX.AddFX(&parent);

    FXTree::Step();
    EXPECT_EQ(CountNamed("po"), 0);
    FXTree::Step();
    ASSERT_EQ(CountNamed("po"), 1);
    ExpectNear(FirstNamed("po")->position, {100, 10, 500});
    EXPECT_EQ(FirstNamed("po")->orientation, parent.orientation);
    FXTree::Step(14);   // 2 s in all
    EXPECT_EQ(CountNamed("po"), 1);
    // The children have no end of life, so the count is the number started: one each 0.5 s, in
    // updates 4, 8, 12 and 16.
    EXPECT_EQ(CountNamed("co"), 4);
    ExpectNear(FirstNamed("co")->position, {100, 0, 500});
}

// The object is turned a quarter about the vertical, so an offset of 10 along z must come out
// along x. Left unturned, it would put the spark at z = 310.
TEST(FXChildren, AMovingChildsOffsetTurnsWithTheObjectItsParentIsOn) {
    FXTree tree;
    HOBJECT object = FXTree::AddAt(OT_MESH, {0, 0, 300});
    const ERotation turned(kPi / 2, 0, 0);
    Engine.SetObjectRotation(object, &turned);
    strFXDesc child = Desc(FX_NONE, -1.0f, "iskra");
    child.move = true;
    child.position = Vec3{0, 0, 10};
    strFXDesc parent = Desc(FX_NONE, -1.0f, "rodzic");
    parent.position = Vec3{0, 0, 300};
    CopyText(parent.afterName[0], sizeof parent.afterName[0], "iskra");
    parent.afterDesc[0] = &child;
    strFX* fx = FX.AddFX(&parent, object, nullptr, false);
    FXTree::Step();
    const strFX* spark = FirstNamed("iskra");
    ASSERT_NE(spark, nullptr);
    ExpectNear(spark->position, Vec3{0, 0, 300} + turned.forward * 10.0f);
    // Guards the check above, which would also pass if the rotation had left the forward axis
    // along z.
    EXPECT_NEAR(std::fabs(spark->position.x), 10.0f, 1e-3f);
    EXPECT_EQ(spark->attached, object);
    (void)fx;
}

// A child starts only if the object is not occluded, lies within the far distance, and is either
// in front or nearer than 512.
TEST(FXChildren, NoChildrenStartFromAnObjectHiddenFarOrBehind) {
    struct Case {
        Vec3 at;
        bool occluded, inFront;
        bool starts;
    } cases[] = {
        {{0, 0, 300}, false, false, true},      // near: in front or not
        {{0, 0, 300}, true, true, false},       // behind a blocker
        {{0, 0, 800}, false, false, false},     // beyond 512 and not in front
        {{0, 0, 800}, false, true, true},
        {{0, 0, 12000}, false, true, false},    // beyond the far distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.z << c.occluded << c.inFront);
        FXTree tree;
        HOBJECT object = FXTree::AddAt(OT_MESH, c.at);
        // Set by hand, because Step runs nothing but the effects' update, which takes these flags
        // as it finds them.
        object->m_bOccluded = c.occluded;
        object->m_bInFront = c.inFront;
        strFXDesc child = Desc(FX_NONE, -1.0f, "dziecko");
        strFXDesc parent = Desc(FX_NONE, -1.0f, "rodzic");
        CopyText(parent.afterName[0], sizeof parent.afterName[0], "dziecko");
        parent.afterDesc[0] = &child;
        FX.AddFX(&parent, object, nullptr, false);
        FXTree::Step();
        EXPECT_EQ(CountNamed("dziecko"), c.starts ? 1 : 0);
    }
}

TEST(FXBloodDrop, ADropStainsAFloorButNotASlopeOrWithoutStainTextures) {
    struct Case {
        float tilt;   // of the box under the drop, radians
        bool stains;
        bool stainList;
    } cases[] = {{0.0f, true, true}, {std::acos(0.7f), false, true}, {0.0f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        FXTree tree;
        HOBJECT floor = FXTree::AddAt(OT_MESH, {0, -100, 300});   // its top at y = -76
        const ERotation tilt(0, c.tilt, 0);
        Engine.SetObjectRotation(floor, &tilt);
        // The case without a list relies on a new tree starting with no stains, since the cases
        // before it set the count to 1.
        if (c.stainList) {
            CopyText(FX.m_BloodStains[0], sizeof FX.m_BloodStains[0], "plama.tga");
            FX.m_nBloodStains = 1;
        }
        strFXDesc d = Desc(FX_BLOODDROP, 10.0f, "krew");
        d.move = true;
        d.velocity = Vec3{0, -400, 0};
        d.position = Vec3{0, 0, 300};
        FX.AddFX(&d);
        // The drop falls 50 units a frame and so passes the level top at -76 in the second update.
        // It has to end in every case, stain or not.
        FXTree::Step(8);
        EXPECT_EQ(CountNamed("krew"), 0);   // landed
        const strFX* stain = nullptr;
        // The stain does not carry the drop's name, so it is found as the one effect still active.
        for (const strFX& fx : FX.m_FX)
            if (fx.active) stain = &fx;
        ASSERT_EQ(stain != nullptr, c.stains);
        if (!stain) continue;
        EXPECT_EQ(stain->type, FX_SPRITE);
        EXPECT_EQ(stain->lifeTime, 20.0f);
        EXPECT_TRUE(stain->multiply);
        EXPECT_FALSE(stain->additive);
        EXPECT_TRUE(stain->useRotation);
        EXPECT_EQ(stain->size, (Vec3{24, 24, 24}));
        EXPECT_EQ(stain->blendFlags & FXBLEND_MULTIPLY, FXBLEND_MULTIPLY);
        // Two units above the box's top at -76.
        ExpectNear(stain->position, {0, -74, 300});
        // Lying flat: the quad's face looks straight up or down.
        EXPECT_NEAR(std::fabs(stain->orientation.forward.y), 1.0f, 1e-5f);
    }
}

// The fillers never expire, so the only record that can come free is the drop's own. The drop must
// give it up before the stain is added, or the console would report the table as exceeded. The
// life of 20 s instead of 10 tells the stain from the drop in the same record.
TEST(FXBloodDrop, ALandingDropMakesRoomForItsStainInAFullTable) {
    FXTree tree;
    FXTree::AddAt(OT_MESH, {0, -100, 300});
    CopyText(FX.m_BloodStains[0], sizeof FX.m_BloodStains[0], "plama.tga");
    FX.m_nBloodStains = 1;
    strFXDesc d = Desc(FX_BLOODDROP, 10.0f, "krew");
    d.move = true;
    d.velocity = Vec3{0, -400, 0};
    d.position = Vec3{0, 0, 300};
    const strFX* drop = FX.AddFX(&d);
    const strFXDesc forever = Desc(FX_NONE, -1.0f, "wieczny");
    while (FX.CountLive() < CFX::MAX_FX - 1) FX.AddFX(&forever);
    FXTree::Step(2);
    EXPECT_EQ(drop->type, FX_SPRITE);   // the stain took the drop's record
    EXPECT_TRUE(drop->active);
    EXPECT_EQ(drop->lifeTime, 20.0f);
    EXPECT_FALSE(ConsoleHas("MAX_FX exceeded!"));
}

TEST(FXTracer, ATracerThatHitsAWallEndsAndHandsTheHitToTheGame) {
    FXTree tree;
    FXTree::AddAt(OT_MESH, {0, 0, 1000});   // its near face at z = 960
    HOBJECT shooter = FXTree::AddAt(OT_MESH, {0, 0, -200});
    strFXDesc d = Desc(FX_TRACER, 5.0f);
    d.move = true;
    d.velocity = Vec3{0, 0, 4000};   // 500 a frame
    d.owner = shooter;
    d.hitCode = 3;
    const strFX* fx = FX.AddFX(&d);
    // The first update ends at z = 500, short of the wall; the second covers 500 to 1000 and
    // crosses the face at 960.
    FXTree::Step();
    EXPECT_TRUE(fx->active);
    EXPECT_EQ(CallCount("CMainGame::BulletHit"), 0);
    FXTree::Step();
    EXPECT_FALSE(fx->active);
    EXPECT_EQ(CallCount("CMainGame::BulletHit"), 1);

    // Without a hit test it flies through.
    d.noHitTest = true;
    fx = FX.AddFX(&d);
    // Three frames reach z = 1500, well past the wall, and the call count stays at the 1 from the
    // first tracer.
    FXTree::Step(3);
    EXPECT_TRUE(fx->active);
    EXPECT_EQ(CallCount("CMainGame::BulletHit"), 1);
}

TEST(FXTracer, TheHostsOwnTracerLeavesThePlayersBodyOutOfTheTestOnly) {
    FXTree tree;
    MultiTestAccess::SetRole(NetRole::Server);
    PlayerTestAccess::SetBody(FXTree::AddAt(OT_MESH, {0, 0, 300}));   // standing in the line of fire
    strFXDesc d = Desc(FX_TRACER, 5.0f);
    d.move = true;
    d.velocity = Vec3{0, 0, 4000};
    d.owner = Player.Body();
    const strFX* fx = FX.AddFX(&d);
    // The first frame alone sweeps z = 0 to 500, straight through the body at 300.
    FXTree::Step(2);
    EXPECT_TRUE(fx->active);
    // The body must not keep the flag afterwards, or later intersection tests would miss the
    // player too.
    EXPECT_EQ(Player.Body()->m_nFlags & NOINTERSECT, 0u);
}

TEST(FXRocket, ARocketFliesItsWayAndItsImpactStartsTheWeaponsEffectAndIsSent) {
    FXTree tree;
    FXTree::AddAt(OT_MESH, {0, 0, 300});   // its near face at z = 260
    FXTree::WriteMesh("rakieta.x");
    ItemDescription weapon;
    strFXDesc impact = Desc(FX_NONE, 1.0f, "wybuch");
    weapon.Hit_FX[kSurfaceConcrete].Append(&impact);
    strFXDesc d = Desc(FX_MESH, -1.0f, "rakieta");
    CopyText(d.file, sizeof d.file, "rakieta.x");
    MultiTestAccess::SetRole(NetRole::Client);   // a client: the impact goes to its server
    strFX* rocket = FX.AddFX(&d);
    // The rocket fields are set on the live record, not in the description. No velocity is given
    // either: the flight of 800 a second comes from the update.
    rocket->rocket = true;
    rocket->weapon = &weapon;
    rocket->ownerByte = 2;
    rocket->effectId = 77;
    // Kept so that the mesh object can still be checked after the rocket's record has ended.
    HOBJECT mesh = rocket->meshObject;
    FXTree::Step();
    EXPECT_TRUE(mesh->m_nFlags & NOINTERSECT);   // its own flight test must not find it
    EXPECT_NEAR(rocket->position.z, 100.0f, 1e-3f);   // 800 a second
    EXPECT_NEAR(mesh->m_vPosition.z, 100.0f, 1e-3f);
    // From z = 100 the rocket goes to 200 and then towards 300, meeting the face at 260 in the
    // third update.
    FXTree::Step(2);
    EXPECT_FALSE(rocket->active);
    EXPECT_FALSE(mesh->m_bUsed);
    const strFX* boom = FirstNamed("wybuch");
    ASSERT_NE(boom, nullptr);
    EXPECT_NEAR(boom->position.z, 200.0f, 1e-2f);   // where it was before the last step
    const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_EFFECT);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->route, MultiTestAccess::Route::Server);
    // Byte 1 carries ownerByte, offset 5 effectId, offset 9 the name of the impact effect and
    // offset 73 its position. A change to the message layout must be followed here.
    EXPECT_EQ(sent->bytes[1], 2);
    EXPECT_EQ(int32_t(test::U32At(sent->bytes, 5)), 77);
    EXPECT_EQ(test::TextAt(sent->bytes, sent->length, 9), "wybuch");
    EXPECT_NEAR(test::VecAt(sent->bytes, 73).z, 200.0f, 1e-2f);
    // The role outlives this test's tree, so it is put back for the tests that follow.
    MultiTestAccess::SetRole(NetRole::Single);
}

TEST(FXHurt, AnEffectHurtsAPlayerWithinItsReachWhichShrinksWhenCrouching) {
    struct Case {
        float distance;
        bool crouching;
        bool hurts;
    } cases[] = {{60, false, true}, {60, true, false}, {40, true, true}, {80, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << c.crouching);
        FXTree tree;
        PlayerStatus.m_fHealth = PlayerStatus.m_fHealthCap = PlayerStatus.m_fMaxHealth = 100;
        // Must come after the tree is built, as its constructor moves the player far away from
        // every effect.
        PlayerTestAccess::Position() = Vec3{c.distance, 0, 300};
        PlayerTestAccess::Crouching() = c.crouching;
        strFXDesc d = Desc(FX_NONE);
        d.position = Vec3{0, 0, 300};
        d.hurtPlayer = 40;
        FX.AddFX(&d);
        FXTree::Step(2);
        // hurtPlayer is harm per second: 40 * 2 * 0.125 = 10 health lost.
        EXPECT_NEAR(PlayerStatus.m_fHealth, c.hurts ? 90.0f : 100.0f, 1e-3f);
    }
}

} // namespace
