// The player's slide move on small real worlds: walking, walls, corners, steps,
// falling, ledges, low ceilings, being stuck, continuations, pushing loose
// bodies, hurting and killing, and what the move leaves behind for the caller.
#include "tests/collision/MovePlayerSlideSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cmath>

namespace slidetest {
namespace {

// The standing body rests half a unit above a floor whose top is y = 0.
constexpr float kStandY = 59.5f;
constexpr float kBottom = -kStandMin.y;   // from the body position down to its box bottom

class MoveTest : public SlideTest {
protected:
    // A region no move gathers by itself: a move that leaves it in place
    // gathered nothing.
    void MarkRegion() {
        slide.m_vRegionMin = kUntouched;
        slide.m_vRegionMax = kUntouched;
    }
    bool Gathered() const { return !(slide.m_vRegionMin == kUntouched && slide.m_vRegionMax == kUntouched); }
    static constexpr Vec3 kUntouched{-12345, -12345, -12345};

    HOBJECT Floor() { return level.AddBox("floor", {-1000, -40, -1000}, {1000, 0, 1000}); }

    // Steps the body `frames` times by `step`; returns the last standing flag.
    bool Walk(HOBJECT body, const Vec3& step, int frames) {
        bool standing = false;
        for (int i = 0; i < frames; ++i) Step(slide, body, step, &standing);
        return standing;
    }
    bool Touches(const Vec3& p) { return slide.BoxTouchesTriangles(&p, &kStandMin, &kStandMax); }
    static size_t Occurrences(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(MoveTest, AFreeMoveEndsExactlyAtTheTarget) {
    Floor();
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    HOBJECT crouch = Player.CrouchingBody();
    Vec3 target{10, kStandY, 5};
    bool standing = false;
    EXPECT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_EQ(target, (Vec3{10, kStandY, 5}));
    EXPECT_TRUE(standing);
    EXPECT_TRUE(slide.IsOnGround());
    EXPECT_EQ(slide.m_vGroundNormal, (Vec3{0, 1, 0}));
    // The move never places the body itself, and gives both bodies their flag
    // words back whole.
    EXPECT_EQ(body->m_vPosition, (Vec3{0, kStandY, 0}));
    EXPECT_EQ(body->m_nFlags, OF_COLLIDE);
    EXPECT_EQ(crouch->m_nFlags, NOINTERSECT);
    EXPECT_FALSE(slide.m_bContinuing);
}

TEST_F(MoveTest, TheBodysOwnTrianglesAreLeftOut) {
    // The standing body is a collision mesh where the move starts; were its
    // collision bit not cleared while the move gathers, it would be stuck in itself.
    Floor();
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    Vec3 target{16, kStandY, 0};
    bool standing = false;
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_EQ(target, (Vec3{16, kStandY, 0}));
    for (uint32_t i = 0; i < slide.m_iNumTriangles; ++i) EXPECT_NE(slide.m_pTriangles[i].hObject, body);
}

TEST_F(MoveTest, ATinyMoveWithoutForceDoesNothing) {
    Floor();
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    Vec3 target{0.0005f, kStandY, 0};
    bool standing = false;
    MarkRegion();
    EXPECT_FALSE(slide.MovePlayerSlide(body, &target, &standing, false));
    EXPECT_EQ(target, (Vec3{0, kStandY, 0}));
    EXPECT_FALSE(Gathered());
    EXPECT_TRUE(slide.IsOnGround());   // untouched

    // With force the same target makes a full move that recomputes the ground.
    target = {0, kStandY, 0};
    EXPECT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_TRUE(standing);
    EXPECT_TRUE(Gathered());
}

TEST_F(MoveTest, RefusesWhatItCannotMove) {
    Floor();
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    Vec3 target{10, kStandY, 0};
    bool standing = false;
    EXPECT_FALSE(slide.MovePlayerSlide(nullptr, &target, &standing, true));
    EXPECT_FALSE(slide.MovePlayerSlide(body, nullptr, &standing, true));
    EXPECT_FALSE(slide.MovePlayerSlide(body, &target, nullptr, true));
    // An object with no mesh has no box to move: refused with nothing changed.
    HOBJECT light = Engine.AddObjectFromFile(OT_LIGHT, "", 0, 0, nullptr, nullptr);
    ASSERT_NE(light, nullptr);
    target = {10, 0, 0};
    EXPECT_FALSE(slide.MovePlayerSlide(light, &target, &standing, true));
    EXPECT_EQ(target, (Vec3{10, 0, 0}));
    EXPECT_TRUE(slide.IsOnGround());
    EXPECT_EQ(body->m_nFlags, OF_COLLIDE);
}

TEST_F(MoveTest, WalkingIntoAWallStopsAtIt) {
    Floor();
    level.AddBox("wall", {200, 0, -1000}, {232, 400, 1000});
    HOBJECT body = level.AddPlayer({120, kStandY, 0});
    Walk(body, {16, 0, 0}, 12);
    const Vec3 p = body->m_vPosition;
    EXPECT_LE(p.x + kStandMax.x, 200.0f);
    EXPECT_GE(p.x + kStandMax.x, 198.0f);
    EXPECT_NEAR(p.y, kStandY, 1.5f);
    EXPECT_NEAR(p.z, 0, 1.0f);
    EXPECT_FALSE(Touches(p));
}

TEST_F(MoveTest, WalkingAt45DegreesIntoAWallSlidesAlongIt) {
    Floor();
    level.AddBox("wall", {200, 0, -1000}, {232, 400, 1000});
    HOBJECT body = level.AddPlayer({150, kStandY, 0});
    Walk(body, {10, 0, 10}, 20);
    const Vec3 p = body->m_vPosition;
    EXPECT_LE(p.x + kStandMax.x, 200.0f);
    EXPECT_GT(p.z, 150.0f);   // of the 200 wanted along the wall
    EXPECT_NEAR(p.y, kStandY, 1.5f);
}

TEST_F(MoveTest, ACornerStopsTheBody) {
    Floor();
    level.AddBox("wall x", {200, 0, -1000}, {232, 400, 1000});
    level.AddBox("wall z", {-1000, 0, 200}, {1000, 400, 232});
    HOBJECT body = level.AddPlayer({150, kStandY, 150});
    Walk(body, {10, 0, 10}, 10);
    const Vec3 settled = body->m_vPosition;
    Walk(body, {10, 0, 10}, 5);
    const Vec3 p = body->m_vPosition;
    EXPECT_LE(p.x + kStandMax.x, 200.0f);
    EXPECT_LE(p.z + kStandMax.z, 200.0f);
    EXPECT_GE(p.x + kStandMax.x, 196.0f);
    EXPECT_GE(p.z + kStandMax.z, 196.0f);
    EXPECT_NEAR(Length(p - settled), 0, 1.0f);
}

struct StepCase {
    float height;
    bool climbed;
};

TEST_F(MoveTest, StepsUpTo18AreClimbedAndHigherOnesAreNot) {
    const StepCase cases[] = {{4, true}, {16, true}, {17.5f, true}, {20, false}, {30, false}};
    for (const StepCase& c : cases) {
        SlideWorld l;
        EMovePlayerSlide s;
        l.AddBox("floor", {-1000, -40, -1000}, {1000, 0, 1000});
        l.AddBox("step", {100, 0, -1000}, {1000, c.height, 1000});
        HOBJECT body = l.AddPlayer({40, kStandY, 0});
        bool standing = false;
        for (int i = 0; i < 12; ++i) Step(s, body, {16, 0, 0}, &standing);
        const Vec3 p = body->m_vPosition;
        if (c.climbed) {
            EXPECT_GT(p.x + kStandMin.x, 100.0f) << c.height;
            EXPECT_GE(p.y - kBottom, c.height) << c.height;
            EXPECT_LT(p.y - kBottom, c.height + 1.5f) << c.height;
            EXPECT_TRUE(standing) << c.height;
        } else {
            EXPECT_LE(p.x + kStandMax.x, 100.0f) << c.height;
            EXPECT_LT(p.y - kBottom, 2.0f) << c.height;
        }
    }
}

TEST_F(MoveTest, AStepUpBeyondTheWantedDistanceBecomesAContinuation) {
    Floor();
    level.AddBox("step", {100, 0, -1000}, {1000, 16, 1000});
    HOBJECT body = level.AddPlayer({80, kStandY, 0});   // 4 units short of the step
    Vec3 start = body->m_vPosition;
    Vec3 target = start + Vec3{12, 0, 0};
    bool standing = false;
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    ASSERT_TRUE(slide.m_bContinuing);
    EXPECT_TRUE(standing);
    // Only the wanted 12 units are taken now, along the way to the step's top.
    EXPECT_NEAR(Length(target - start), 12.0f, 1e-3);
    EXPECT_GT(target.y, start.y);
    EXPECT_NEAR(Length(slide.m_vContinueDir), 1.0f, 1e-5);
    const float remaining = slide.m_fContinueRemaining;
    EXPECT_GT(remaining, 0);
    Engine.SetObjectPosition(body, &target, false);

    // The rest is consumed at no less than 145 units per second, with no
    // collision test and the standing flag set, even for a zero wanted move.
    EngineTestAccess::FrameTime() = 0.01f;
    start = body->m_vPosition;
    target = start;
    standing = false;
    MarkRegion();
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_TRUE(standing);
    EXPECT_FALSE(Gathered());
    if (remaining > 1.45f) {
        EXPECT_NEAR(Length(target - start), 1.45f, 1e-4);
        EXPECT_NEAR(slide.m_fContinueRemaining, remaining - 1.45f, 1e-4);
    }
    Engine.SetObjectPosition(body, &target, false);

    // A step longer than what is left ends it: the body is placed at its end and
    // the same call makes a normal move from there.
    EngineTestAccess::FrameTime() = 1.0f;
    target = body->m_vPosition;
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_FALSE(slide.m_bContinuing);
    EXPECT_GE(body->m_vPosition.y - kBottom, 16.0f);
    EXPECT_TRUE(standing);
}

TEST_F(MoveTest, ALoadedGameDoesNotInheritAContinuation) {
    Floor();
    level.AddBox("wall", {200, 0, -1000}, {232, 400, 1000});
    HOBJECT body = level.AddPlayer({160, kStandY, 0});
    // A continuation left from before the load, pointing into the wall.
    auto pending = [&] {
        slide.m_bContinuing = true;
        slide.m_vContinueDir = {1, 0, 0};
        slide.m_fContinueRemaining = 200;
    };

    // Left alone it would carry the body into the wall without a test...
    pending();
    const Vec3 start = body->m_vPosition;
    Walk(body, {16, 0, 0}, 4);
    EXPECT_GT(body->m_vPosition.x + kStandMax.x, 200.0f);

    // ...so the loader, having placed the body, releases the finder, which drops
    // it, and the moves after the load are normal ones.
    Engine.SetObjectPosition(body, &start, false);
    pending();
    slide.ReleaseFinder(true);
    Walk(body, {16, 0, 0}, 4);
    EXPECT_LE(body->m_vPosition.x + kStandMax.x, 200.0f);
    EXPECT_FALSE(slide.m_bContinuing);
}

TEST_F(MoveTest, FallingOntoAFloorLandsOnIt) {
    Floor();
    HOBJECT body = level.AddPlayer({0, 300, 0});
    bool standing = Walk(body, {0, -18, 0}, 4);
    EXPECT_FALSE(standing);
    EXPECT_FALSE(slide.IsOnGround());
    standing = Walk(body, {0, -18, 0}, 20);
    const Vec3 p = body->m_vPosition;
    EXPECT_TRUE(standing);
    EXPECT_TRUE(slide.IsOnGround());
    EXPECT_GE(p.y - kBottom, 0.0f);
    EXPECT_LT(p.y - kBottom, 1.2f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST_F(MoveTest, WalkingOffALedgeStaysLevel) {
    level.AddBox("floor", {-1000, -40, -1000}, {100, 0, 1000});
    HOBJECT body = level.AddPlayer({90, kStandY, 0});
    bool standing = Walk(body, {16, 0, 0}, 4);
    // Only the caller's gravity brings the body down.
    EXPECT_EQ(body->m_vPosition, (Vec3{154, kStandY, 0}));
    EXPECT_FALSE(standing);
    EXPECT_FALSE(slide.IsOnGround());
}

TEST_F(MoveTest, SteepGroundIsStoodOnButNotWalkable) {
    // A 60-degree slope (normal y 0.5) rising out of a pit, the body coming down
    // on the middle of it.
    const float height = 100 * std::sqrt(3.0f);
    level.AddRamp("steep", 0, 100, -200, 200, height);
    HOBJECT body = level.AddPlayer({50, 66 * std::sqrt(3.0f) + kBottom + 4, 0});
    bool standing = false;
    for (int i = 0; i < 3; ++i) Step(slide, body, {0, -4, 0}, &standing);
    EXPECT_TRUE(standing);
    EXPECT_FALSE(slide.IsOnGround());
    EXPECT_NEAR(slide.m_vGroundNormal.y, 0.5f, 1e-4);

    // A 35-degree slope is walkable ground, and is walked up.
    slide.ReleaseFinder(true);
    SlideWorld l;
    EMovePlayerSlide s;
    l.AddBox("floor", {-1000, -40, -1000}, {1000, 0, 1000});
    l.AddRamp("gentle", 0, 100, -200, 200, 70);
    HOBJECT b = l.AddPlayer({-40, kStandY, 0});
    for (int i = 0; i < 6; ++i) Step(s, b, {10, -4, 0}, &standing);
    EXPECT_TRUE(standing);
    EXPECT_TRUE(s.IsOnGround());
    EXPECT_GT(b->m_vPosition.y - kBottom, 5.0f);
}

TEST_F(MoveTest, UnderALowCeilingTheMoveStillEndsAtTheTarget) {
    Floor();
    level.AddBox("ceiling", {-1000, 125, -1000}, {1000, 200, 1000});   // 6.5 units of headroom
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    Vec3 target{16, kStandY, 0};
    bool standing = false;
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_EQ(target, (Vec3{16, kStandY, 0}));
    EXPECT_TRUE(standing);
}

TEST_F(MoveTest, ABodyStartedInsideAWallIsFreed) {
    Floor();
    HOBJECT wall = level.AddBox("wall", {200, 0, -1000}, {232, 400, 1000});
    HOBJECT body = level.AddPlayer({188, kStandY, 0});   // 4 units into the wall
    ASSERT_TRUE(Touches(body->m_vPosition));
    Vec3 target = body->m_vPosition;
    bool standing = false;
    EXPECT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_FALSE(Touches(target));
    EXPECT_LT(target.x, 200.0f);   // on the side it came from
    const Vec3 at = body->m_vPosition;
    EXPECT_EQ(slide.SegmentHitsMesh(&at, &target), nullptr);
    (void)wall;
}

TEST_F(MoveTest, ABodyNothingCanFreeStaysAndTheMoveIsRefused) {
    // A cell one unit too small on every side, in thick rock: every place
    // within reach either touches or lies behind one of its faces.
    const float t = 300;
    level.AddBox("below", {-t, -t, -t}, {t, -58, t});
    level.AddBox("above", {-t, 58, -t}, {t, t, t});
    level.AddBox("west", {-t, -t, -t}, {-15, t, t});
    level.AddBox("east", {15, -t, -t}, {t, t, t});
    level.AddBox("south", {-t, -t, -t}, {t, t, -15});
    level.AddBox("north", {-t, -t, 15}, {t, t, t});
    HOBJECT body = level.AddPlayer({0, 0, 0});
    HOBJECT crouch = Player.CrouchingBody();
    Vec3 target{16, 0, 0};
    bool standing = true;
    EXPECT_FALSE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_EQ(target, (Vec3{0, 0, 0}));
    EXPECT_FALSE(standing);
    EXPECT_FALSE(slide.IsOnGround());
    EXPECT_EQ(body->m_vPosition, (Vec3{0, 0, 0}));
    EXPECT_EQ(body->m_nFlags, OF_COLLIDE);
    EXPECT_EQ(crouch->m_nFlags, NOINTERSECT);
}

TEST_F(MoveTest, LooseBodiesAheadArePushed) {
    Floor();
    HOBJECT crate = level.AddBox("crate", {66.5f, 0, -20}, {100, 40, 20});
    HOBJECT body = level.AddPlayer({50, kStandY, 0});
    Vec3 target{60, kStandY, 0};
    bool standing = false;

    // No body: the crate blocks and nothing is made for it.
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_EQ(crate->pPhysicsBody, nullptr);
    // A body with its general switch off blocks and stays asleep.
    ERigidBodySlot* slot = level.GiveBody(crate, false);
    ASSERT_NE(slot, nullptr);
    target = {60, kStandY, 0};
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_FALSE(slot->pBody->IsAwake());
    EXPECT_EQ(slot->pBody->m_State.P[0], 0.0);

    slot = level.GiveBody(crate);
    ASSERT_NE(slot, nullptr);
    HOBJECT construction = slot->pBody->m_hConstructionObj;
    target = {60, kStandY, 0};
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    // Awake, with one impulse of 170 along the move per crate triangle
    // touching the box one unit ahead.
    ERigidBodyPhysics* pushed = slot->pBody;
    EXPECT_TRUE(pushed->IsAwake());
    const Vec3 aheadMin = Vec3{51, kStandY, 0} + kStandMin, aheadMax = Vec3{51, kStandY, 0} + kStandMax;
    size_t touching = 0;
    for (uint32_t k = 0; k < slide.m_iNumTriangles; ++k) {
        const CollisionTriangle& t = slide.m_pTriangles[k];
        if ((t.hObject == crate || t.hObject == construction) &&
            TriangleIntersectsBox(t.vA, t.vB, t.vC, aheadMin, aheadMax))
            ++touching;
    }
    ASSERT_GT(touching, 0u);
    EXPECT_NEAR(pushed->m_State.P[0], 170.0 * double(touching), 1e-2);
    EXPECT_EQ(pushed->m_State.P[1], 0.0);
    EXPECT_EQ(pushed->m_State.P[2], 0.0);
}

struct HazardCase {
    const char* name;
    uint32_t flags2;
    float health;   // left of 100 after the move
    bool dead;
    std::vector<std::string> lines;
};

TEST_F(MoveTest, HurtAndKillObjectsHurtAndKillOncePerMove) {
    // Hurting costs 50 a second (one at this frame time), killing 150.
    const HazardCase cases[] = {
        {"lava", HURT_PLAYER, 99, false, {"HURT Player... lava"}},
        {"abyss", KILL_PLAYER, 0, true, {"KILL Player... abyss"}},
        {"acid", HURT_PLAYER | KILL_PLAYER, 0, true, {"HURT Player... acid", "KILL Player... acid"}},
        {"stone", 0, 100, false, {}},
    };
    for (const HazardCase& c : cases) {
        SlideWorld l;
        EMovePlayerSlide s;
        l.AddBox("floor", {-1000, -40, -1000}, {1000, 0, 1000});
        // The hazard is the ground here; both of its top triangles touch.
        l.AddBox(c.name, {-100, -10, -100}, {100, 0.25f, 100}, c.flags2);
        HOBJECT body = l.AddPlayer({0, kStandY, 0});
        Vec3 target{4, kStandY, 0};
        bool standing = false;
        ASSERT_TRUE(s.MovePlayerSlide(body, &target, &standing, true)) << c.name;
        EXPECT_NEAR(PlayerStatus.m_fHealth, c.health, 1e-4) << c.name;
        EXPECT_EQ(PlayerStatus.m_bDead, c.dead) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(Line(int(c.lines.size() - 1 - i)), c.lines[i]) << c.name;
        if (c.lines.empty()) {
            EXPECT_EQ(Line(0).find("Player... "), std::string::npos) << c.name;
        }

        // Standing still with no wanted move at all costs nothing.
        PlayerStatus.Reset();
        target = body->m_vPosition;
        ASSERT_TRUE(s.MovePlayerSlide(body, &target, &standing, true));
        EXPECT_EQ(PlayerStatus.m_fHealth, 100.0f) << c.name;
    }
}

TEST_F(MoveTest, ANearlyFullBufferIsReported) {
    const std::string line = "*** EMovePlayerSlide::MovePlayerSlide() ---> Collision Triangles Buffer OVERFLOW!";
    // Clutter buried in the floor under the body: gathered, never touched. With
    // the floor's top face the buffer holds clutter + 2 triangles.
    for (int clutter : {5947, 5948}) {
        SlideWorld l;
        EMovePlayerSlide s;
        l.AddBox("floor", {-1000, -40, -1000}, {1000, 0, 1000});
        std::vector<Triangle> tris;
        for (int i = 0; i < clutter; ++i) {
            const float x = float(i % 40) - 20, z = float(i / 40 % 40) - 20;
            tris.push_back({Vec3{x, -5, z}, Vec3{x + 1, -5, z}, Vec3{x, -4, z + 1}});
        }
        l.AddTriangles("clutter", tris);
        HOBJECT body = l.AddPlayer({0, kStandY, 0});
        const size_t before = Occurrences(l.ConsoleText(), line);
        for (int call = 0; call < 2; ++call) {
            Vec3 target{4, kStandY, 0};
            bool standing = false;
            ASSERT_TRUE(s.MovePlayerSlide(body, &target, &standing, true));
            ASSERT_EQ(s.m_iNumTriangles, unsigned(clutter + 2));
            EXPECT_TRUE(standing);
        }
        // Printed on every call once 50 or fewer records are left free.
        EXPECT_EQ(Occurrences(l.ConsoleText(), line) - before, clutter + 2 >= 5950 ? 2u : 0u) << clutter;
    }
}

}  // namespace
}  // namespace slidetest
