// The slide movement's building blocks on small real worlds: the region rule and the
// box and segment queries on the triangle buffer, the swept-box test, the sweep
// and the slide, and the free-space searches.
#include "tests/collision/MovePlayerSlideSupport.h"

#include <cmath>

namespace slidetest {
namespace {

constexpr Vec3 kOrigin{0, 0, 0};

// ---- the region rule -----------------------------------------------------------

TEST_F(SlideTest, RegionGathersOnlyWhenTheNeededBoxLeavesIt) {
    level.AddBox("floor", {-500, -20, -500}, {500, 0, 500});
    const Vec3 a{-100, -100, -100}, b{100, 100, 100};
    slide.EnsureRegion(&a, &b);   // the region starts as the origin: the first need gathers
    EXPECT_EQ(slide.m_iNumTriangles, 4u);   // the floor's top and bottom reach into the region
    EXPECT_EQ(slide.m_vRegionMin, a);
    EXPECT_EQ(slide.m_vRegionMax, b);

    // A loose triangle the player meets as its box (twelve faces and four
    // diagonal planes): the buffer keeps what it holds until a need leaves the
    // region.
    level.AddTriangles("post", {{Vec3{0, 10, 0}, Vec3{10, 10, 0}, Vec3{0, 20, 0}}}, OF_COLLIDE);

    // Touching the boundary from inside costs nothing.
    const Vec3 inMin{-100, -50, -100}, inMax{100, 100, 0};
    slide.EnsureRegion(&inMin, &inMax);
    EXPECT_EQ(slide.m_iNumTriangles, 4u);

    // Any excess on any axis grows the region to the union and gathers anew.
    const Vec3 outMin{-10, -10, -10}, outMax{10, 100.01f, 10};
    slide.EnsureRegion(&outMin, &outMax);
    EXPECT_EQ(slide.m_iNumTriangles, 4u + 16u);
    EXPECT_EQ(slide.m_vRegionMin, a);
    EXPECT_EQ(slide.m_vRegionMax, (Vec3{100, 100.01f, 100}));
    // The one finder was moved onto the grown region, not duplicated.
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 1u);
    EXPECT_NE(slide.m_pFinder, nullptr);
}

TEST_F(SlideTest, ReleaseFinderGivesTheFinderBackAndDropsAContinuation) {
    level.AddBox("floor", {-500, -20, -500}, {500, 0, 500});
    const Vec3 a{-10, -10, -10}, b{10, 10, 10};
    slide.EnsureRegion(&a, &b);
    slide.m_bContinuing = true;
    slide.m_vContinueDir = {1, 0, 0};
    slide.m_fContinueRemaining = 30;

    slide.ReleaseFinder(false);
    EXPECT_NE(slide.m_pFinder, nullptr);
    EXPECT_TRUE(slide.m_bContinuing);

    CollisionFinder* const finder = slide.m_pFinder;
    ASSERT_GT(CollisionMgr.GetNumTouching(finder), 0);
    slide.ReleaseFinder(true);
    EXPECT_EQ(slide.m_pFinder, nullptr);
    EXPECT_EQ(CollisionMgr.GetNumTouching(finder), 0);   // given back to the collision manager
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 0u);
    EXPECT_FALSE(slide.m_bContinuing);
    EXPECT_EQ(slide.m_fContinueRemaining, 0);
    EXPECT_EQ(slide.m_vContinueDir, Vec3{});
    // Region and buffer stay; the next growth makes a new finder.
    EXPECT_EQ(slide.m_iNumTriangles, 2u);
    const Vec3 c{-20, -10, -10};
    slide.EnsureRegion(&c, &b);
    EXPECT_NE(slide.m_pFinder, nullptr);
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 1u);
}

// ---- box and segment queries -------------------------------------------------------

TEST_F(SlideTest, ContactNormalWithoutContactLeavesTheOutputAlone) {
    level.AddBox("floor", {-500, -20, -500}, {500, 0, 500});
    const Vec3 above{0, 20, 0}, down{0, -1, 0};
    ASSERT_FALSE(slide.BoxTouchesTriangles(&above, &kSmallMin, &kSmallMax));
    Vec3 out{7, 7, 7};
    EXPECT_FALSE(slide.FindContactNormal(&above, &kSmallMin, &kSmallMax, &down, &out));
    EXPECT_EQ(out, (Vec3{7, 7, 7}));

    const Vec3 touching{0, 7, 0};
    EXPECT_TRUE(slide.FindContactNormal(&touching, &kSmallMin, &kSmallMax, &down, &out));
    EXPECT_EQ(out, (Vec3{0, 1, 0}));
}

TEST_F(SlideTest, FacingContactSkipsTrianglesFacingAway) {
    // Two triangles through the box at x = 5 and x = -5, both facing +x: the one
    // at +5 turns its back to the box's centre, the one at -5 faces it.
    HOBJECT away = level.AddTriangles("away", {{Vec3{5, -20, -20}, Vec3{5, 20, -20}, Vec3{5, 0, 20}}});
    HOBJECT facing = level.AddTriangles("facing", {{Vec3{-5, -20, -20}, Vec3{-5, 20, -20}, Vec3{-5, 0, 20}}});
    ASSERT_TRUE(away && facing);
    Vec3 normal{};
    ASSERT_TRUE(slide.FacingContact(&kOrigin, &kSmallMin, &kSmallMax, &normal, false));
    EXPECT_NEAR(normal.x, 1, 1e-6);
    ASSERT_EQ(slide.m_iNumTriangles, 2u);   // both touch; the one facing away was passed over

    ASSERT_TRUE(slide.FacingContact(&kOrigin, &kSmallMin, &kSmallMax, nullptr, true));
    EXPECT_EQ(Line(3), " ");
    EXPECT_EQ(Line(2), " # COLLISION object_name: facing");
    EXPECT_EQ(Line(1), " # COLLISION type: mesh");
    EXPECT_EQ(Line(0), " ");
}

// A soldier whose box around its hit spheres spans x -65..65, y 2..188 and
// z -24..24 about its position (the skeleton fixture).
HOBJECT SoldierWithBoxMaxX(SlideWorld& world, float maxX) { return world.AddSkin({maxX - 65, -100, 0}); }

TEST_F(SlideTest, SegmentHitsMeshFindsStaticMeshesOnly) {
    HOBJECT wall = level.AddBox("wall", {20, -50, -50}, {30, 50, 50});
    ASSERT_NE(SoldierWithBoxMaxX(level, -20), nullptr);
    const Vec3 p{0, 0, 0}, right{40, 0, 0}, left{-40, 0, 0};
    EXPECT_EQ(slide.SegmentHitsMesh(&p, &p), nullptr);
    EXPECT_EQ(slide.SegmentHitsMesh(&p, &right), wall);
    EXPECT_EQ(slide.SegmentHitsMesh(&p, &left), nullptr);   // a skinned mesh's box never blocks
}

TEST_F(SlideTest, TheQueriesNothingAsksYet) {
    HOBJECT wall = level.AddBox("wall", {5, -50, -50}, {40, 50, 50});
    HOBJECT skin = SoldierWithBoxMaxX(level, -5);
    ASSERT_TRUE(wall && skin);
    EXPECT_EQ(slide.TouchingSkinMesh(&kOrigin, &kSmallMin, &kSmallMax), skin);
    EXPECT_EQ(slide.TouchingCharacter(&kOrigin, &kSmallMin, &kSmallMax), nullptr);   // no characters yet
    EXPECT_TRUE(slide.TouchingOtherObject(&kOrigin, &kSmallMin, &kSmallMax));
    wall->m_bPlayerBody = 1;
    skin->m_bPlayerBody = 1;
    EXPECT_FALSE(slide.TouchingOtherObject(&kOrigin, &kSmallMin, &kSmallMax));

    // The highest point where the box spanning a move meets a buffered triangle.
    const Vec3 start{0, 0, 0}, end{0, 4, 0};
    Vec3 top{};
    EXPECT_TRUE(slide.HighestContactPoint(&top, &kSmallMin, &kSmallMax, &start, &end));
    EXPECT_EQ(top.y, 12.0f);   // the spanning box's top, inside the wall
    const Vec3 farStart{0, 300, 0}, farEnd{0, 310, 0};
    EXPECT_FALSE(slide.HighestContactPoint(&top, &kSmallMin, &kSmallMax, &farStart, &farEnd));
    EXPECT_EQ(top, (Vec3{-8, 292, -8}));   // left at the spanning box's minimum
}

// ---- swept box test ------------------------------------------------------------------

struct SweptCase {
    const char* what;
    Vec3 a, b, c;
    Vec3 start, end;
    bool hit;
};

TEST_F(SlideTest, SweptBoxTestCases) {
    const SweptCase cases[] = {
        // A small triangle the box passes through between its end boxes.
        {"thin triangle crossed", {50, -2, -2}, {50, 2, -2}, {50, 0, 2}, {0, 0, 0}, {100, 0, 0}, true},
        // A triangle larger than the box's cross-section, crossed in between.
        {"large triangle crossed", {50, -100, -100}, {50, 100, -100}, {50, 0, 100}, {0, 0, 0}, {100, 0, 0}, true},
        // Wholly beyond the end of the move.
        {"beyond the end", {120, -100, -100}, {120, 100, -100}, {120, 0, 100}, {0, 0, 0}, {100, 0, 0}, false},
        // Behind the start.
        {"behind the start", {-20, -100, -100}, {-20, 100, -100}, {-20, 0, 100}, {0, 0, 0}, {100, 0, 0}, false},
        // Beside a diagonal move's path, though inside the bounding box of the move.
        {"beside a diagonal path", {80, -5, 5}, {90, -5, 5}, {85, 5, 5}, {0, 0, 0}, {100, 0, 100}, false},
        // Across a diagonal move's path.
        {"across a diagonal path", {40, -5, 60}, {60, -5, 40}, {50, 5, 50}, {0, 0, 0}, {100, 0, 100}, true},
        // Crossed by a vertical move.
        {"floor under a fall", {-50, -40, -50}, {50, -40, -50}, {0, -40, 50}, {0, 0, 0}, {0, -60, 0}, true},
        // A box standing still tests its own place only.
        {"still box, triangle away", {30, -5, 0}, {40, -5, 0}, {35, 5, 0}, {0, 0, 0}, {0, 0, 0}, false},
        // A vertex exactly in the plane of a face counts anywhere in that plane
        // when the sweep of that face is flat.
        {"still box, vertex in a face plane", {8, 4, 4}, {20, 4, 4}, {20, 6, 6}, {0, 0, 0}, {0, 0, 0}, true},
    };
    for (const SweptCase& c : cases) {
        SlideWorld local;
        EMovePlayerSlide s;
        HOBJECT owner = local.AddTriangles("t", {{c.a, c.b, c.c}});
        const Vec3 lo{-500, -500, -500}, hi{500, 500, 500};
        s.EnsureRegion(&lo, &hi);
        ASSERT_EQ(s.m_iNumTriangles, 1u) << c.what;
        EXPECT_EQ(s.SweptBoxHitsTriangles(&c.start, &c.end, &kSmallMin, &kSmallMax), c.hit) << c.what;
        EXPECT_EQ(s.m_hTouched, owner) << c.what;   // the last one examined either way
    }
}

TEST_F(SlideTest, SweptBoxNamesTheTriangleItStoppedAt) {
    HOBJECT first = level.AddTriangles("first", {{Vec3{300, -5, 0}, Vec3{310, -5, 0}, Vec3{305, 5, 0}}});
    HOBJECT wall = level.AddBox("wall", {50, -50, -50}, {60, 50, 50});
    HOBJECT last = level.AddTriangles("last", {{Vec3{-300, -5, 0}, Vec3{-310, -5, 0}, Vec3{-305, 5, 0}}});
    ASSERT_TRUE(first && wall && last);
    const Vec3 lo{-500, -500, -500}, hi{500, 500, 500};
    slide.EnsureRegion(&lo, &hi);
    const Vec3 start{0, 0, 0}, end{100, 0, 0}, back{-100, 0, 0};
    EXPECT_TRUE(slide.SweptBoxHitsTriangles(&start, &end, &kSmallMin, &kSmallMax));
    EXPECT_EQ(slide.m_hTouched, wall);
    // Missing everything, the test has examined the whole buffer.
    EXPECT_FALSE(slide.SweptBoxHitsTriangles(&start, &back, &kSmallMin, &kSmallMax));
    ASSERT_EQ(slide.m_iNumTriangles, 14u);
    EXPECT_EQ(slide.m_hTouched, slide.m_pTriangles[slide.m_iNumTriangles - 1].hObject);

    EMovePlayerSlide empty;
    empty.m_hTouched = wall;
    EXPECT_FALSE(empty.SweptBoxHitsTriangles(&start, &end, &kSmallMin, &kSmallMax));
    EXPECT_EQ(empty.m_hTouched, wall);
}

TEST_F(SlideTest, FaceSweepCountsItsBoundaryAsInside) {
    // The parallelepiped swept by the minimum-x face of a unit box moved from x=0
    // to x=10: corners 0, 4, 7, 3 at both ends.
    const Vec3 c[8] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {10, 0, 0}, {10, 0, 1}, {10, 1, 1}, {10, 1, 0}};
    const Vec3 onEdge{10, 1, 1}, far1{20, 5, 5}, far2{20, 6, 5};
    EXPECT_TRUE(EMovePlayerSlide::TriangleInFaceSweepX(&onEdge, &far1, &far2, c));
    const Vec3 inside{5, 0.5f, 0.5f};
    EXPECT_TRUE(EMovePlayerSlide::TriangleInFaceSweepX(&far1, &inside, &far2, c));
    const Vec3 out1{5, 2, 0.5f}, out2{6, 3, 0.5f}, out3{5, 3, 0.7f};
    EXPECT_FALSE(EMovePlayerSlide::TriangleInFaceSweepX(&out1, &out2, &out3, c));
}

// ---- sweep ------------------------------------------------------------------------------

TEST_F(SlideTest, FreeSweepReachesTheTarget) {
    level.AddBox("floor", {-500, -20, -500}, {500, -10, 500});
    const Vec3 start{0, 0, 0}, target{30, 0, 40};
    SlideSweepResult r;
    slide.SweepBox(&start, &target, &kSmallMin, &kSmallMax, true, &r);
    EXPECT_FALSE(r.collided);
    EXPECT_FALSE(r.stuck);
    EXPECT_EQ(r.fraction, 1.0f);
    EXPECT_EQ(r.end, target);
    EXPECT_NEAR(r.normal.x, -0.6f, 1e-6);
    EXPECT_NEAR(r.normal.z, -0.8f, 1e-6);
}

struct BlockedSweepCase {
    const char* what;
    float wallX;   // the face of a wall across +x; the box's front face starts at x = 8
    float moveX;
    bool stuck;
    float fraction;
    Vec3 end, normal;
};

TEST_F(SlideTest, SweepsIntoAWall) {
    const BlockedSweepCase cases[] = {
        // Free for 10 units of 160 (1/16) but not for 20 (1/8).
        {"stops at the last free sixteenth", 23, 160, false, 0.0625f, {10, 0, 0}, {-1, 0, 0}},
        {"blocked at a free start", 8.5f, 20, false, 0, {0, 0, 0}, {-1, 0, 0}},
        // Nothing was run into: whoever reads the normal sees no walkable ground.
        {"inside the wall", 4, 20, true, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const BlockedSweepCase& c : cases) {
        SlideWorld l;
        EMovePlayerSlide s;
        l.AddBox("wall", {c.wallX, -50, -50}, {c.wallX + 30, 50, 50});
        const Vec3 start{0, 0, 0}, target{c.moveX, 0, 0};
        SlideSweepResult r;
        r.normal = {0, 1, 0};
        s.SweepBox(&start, &target, &kSmallMin, &kSmallMax, true, &r);
        EXPECT_TRUE(r.collided) << c.what;
        EXPECT_EQ(r.stuck, c.stuck) << c.what;
        EXPECT_EQ(r.fraction, c.fraction) << c.what;
        EXPECT_EQ(r.end, c.end) << c.what;
        EXPECT_EQ(r.normal, c.normal) << c.what;
    }
}

TEST_F(SlideTest, AxisMoveTakesTheNormalFromTheProbeAhead) {
    // A wall leaning back, met head-on along x: the probe ahead finds its normal
    // (the sideways probe needs both horizontal components).
    const Vec3 a{20, -50, -50}, b{20, -50, 50}, c{60, 50, 0};
    level.AddTriangles("slant", {{a, b, c}});
    const Vec3 expected = Normalize(Cross(b - a, c - a));
    ASSERT_LT(expected.x, 0);
    const Vec3 start{0, 0, 0}, target{40, 0, 0};
    SlideSweepResult r;
    slide.SweepBox(&start, &target, &kSmallMin, &kSmallMax, true, &r);
    ASSERT_TRUE(r.collided);
    EXPECT_NEAR(r.normal.x, expected.x, 1e-5);
    EXPECT_NEAR(r.normal.y, expected.y, 1e-5);

    // Without a normal wanted the sweep reports straight up.
    slide.SweepBox(&start, &target, &kSmallMin, &kSmallMax, false, &r);
    EXPECT_EQ(r.normal, (Vec3{0, 1, 0}));
}

TEST_F(SlideTest, DiagonalMoveTakesAFlattenedSidewaysNormal) {
    const Vec3 a{20, -50, -50}, b{20, -50, 50}, c{60, 50, 0};
    level.AddTriangles("slant", {{a, b, c}});
    const Vec3 start{0, 0, 0}, target{40, 0, 10};
    SlideSweepResult r;
    slide.SweepBox(&start, &target, &kSmallMin, &kSmallMax, true, &r);
    ASSERT_TRUE(r.collided);
    EXPECT_EQ(r.normal.y, 0.0f);
    EXPECT_NEAR(r.normal.x, -1.0f, 1e-5);
}

// ---- clip and slide -----------------------------------------------------------------

struct ClipCase {
    Vec3 move, normal;
    float overbounce;
    Vec3 out;
};

TEST(ClipMoveAgainstPlane, RemovesTheMoveIntoThePlaneAndZeroesCrumbs) {
    const ClipCase cases[] = {
        {{10, 0, 10}, {-1, 0, 0}, 1.0f, {0, 0, 10}},
        {{5, 0.05f, -0.09f}, {0, 1, 0}, 1.0f, {5, 0, 0}},
        {{0, -10, 3}, {0, 1, 0}, 1.01f, {0, 0.1f, 3}},   // 0.1 itself is kept: only smaller crumbs go
        {{0.05f, 0.05f, 0.05f}, {0, 0, 1}, 1.0f, {0, 0, 0}},
        {{3, 4, 0}, {0, 0, 1}, 1.01f, {3, 4, 0}},
    };
    for (const ClipCase& c : cases) {
        Vec3 out{99, 99, 99};
        ClipMoveAgainstPlane(&c.move, &c.normal, &out, c.overbounce);
        EXPECT_NEAR(out.x, c.out.x, 1e-4);
        EXPECT_NEAR(out.y, c.out.y, 1e-4);
        EXPECT_NEAR(out.z, c.out.z, 1e-4);
    }
    // In place.
    Vec3 v{10, 0, 10};
    const Vec3 n{-1, 0, 0};
    ClipMoveAgainstPlane(&v, &n, &v, 1.0f);
    EXPECT_EQ(v, (Vec3{0, 0, 10}));
}

TEST_F(SlideTest, SlideFollowsAWallHitAtAnAngle) {
    level.AddBox("wall", {20, -50, -500}, {40, 50, 500});
    Vec3 pos{0, 0, 0}, move{30, 0, 30};
    slide.SlideBox(&pos, &move, &kSmallMin, &kSmallMax);
    EXPECT_LE(pos.x + kSmallMax.x, 20.0f);
    EXPECT_GT(pos.x, 5.0f);
    EXPECT_GT(pos.z, 25.0f);   // most of the sideways part of the move is kept
    EXPECT_FALSE(slide.BoxTouchesTriangles(&pos, &kSmallMin, &kSmallMax));
}

TEST_F(SlideTest, SlideIntoACornerStops) {
    level.AddBox("wall x", {20, -50, -500}, {40, 50, 500});
    level.AddBox("wall z", {-500, -50, 20}, {500, 50, 40});
    Vec3 pos{0, 0, 0}, move{30, 0, 30};
    slide.SlideBox(&pos, &move, &kSmallMin, &kSmallMax);
    EXPECT_LE(pos.x + kSmallMax.x, 20.0f);
    EXPECT_LE(pos.z + kSmallMax.z, 20.0f);
    EXPECT_EQ(move.x, 0.0f);
    EXPECT_EQ(move.z, 0.0f);
}

TEST_F(SlideTest, AMoveTurnedBackLosesItsHorizontalPartButKeepsItsVerticalOne) {
    level.AddBox("wall", {8.5f, -50, -50}, {40, 50, 50});
    Vec3 pos{0, 0, 0}, move{10, 0.5f, 0};
    slide.SlideBox(&pos, &move, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, (Vec3{0, 0, 0}));
    EXPECT_EQ(move.x, 0.0f);
    EXPECT_EQ(move.z, 0.0f);
    EXPECT_NEAR(move.y, 0.5f, 1e-6);
}

TEST_F(SlideTest, SlideFromInsideAWallKeepsItsPlaceWithNoMoveLeft) {
    level.AddBox("wall", {4, -50, -50}, {40, 50, 50});
    Vec3 pos{0, 0, 0}, move{-10, 0, 0};
    // Even a move away from the wall is stuck: the start touches and the sweep
    // tests the whole way from there.
    slide.SlideBox(&pos, &move, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, (Vec3{0, 0, 0}));
    EXPECT_EQ(move, Vec3{});
}

// ---- free-space search ----------------------------------------------------------------

TEST_F(SlideTest, NearSearchFreesABoxSunkInAFloorStraightUp) {
    level.AddBox("floor", {-500, -20, -500}, {500, 0, 500});
    Vec3 pos{0, 7, 0};   // one unit into the floor
    slide.FindFreeSpaceNear(&pos, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, (Vec3{0, 10, 0}));
}

TEST_F(SlideTest, NearSearchTakesTheFirstFreeRingCandidate) {
    // Half a unit into a tall wall on +x: going up does not help; the first ring
    // candidate, (-1, +1) at distance 1, does.
    level.AddBox("wall", {7.5f, -500, -500}, {40, 500, 500});
    Vec3 pos{0, 0, 0};
    slide.FindFreeSpaceNear(&pos, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, (Vec3{-1, 0.5f, 1}));
}

TEST_F(SlideTest, NearSearchRejectsAFreePlaceBehindAWall) {
    // A thin wall through the box and a thick one close on the other side: the
    // only free places within reach lie behind the thin wall.
    level.AddBox("thin", {-0.5f, -500, -500}, {0.5f, 500, 500});
    level.AddBox("thick", {11.5f, -500, -500}, {40, 500, 500});
    const Vec3 start{3, 0, 0};
    const Vec3 behind{-9, 2, 12};
    ASSERT_FALSE(slide.BoxTouchesTriangles(&behind, &kSmallMin, &kSmallMax));
    Vec3 pos = start;
    slide.FindFreeSpaceNear(&pos, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, start);
    slide.FindFreeSpaceWide(&pos, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, start);
}

TEST_F(SlideTest, WideSearchTakesTheFirstFreeRingOf12) {
    // A loose post the box overlaps, with open space around: the first ring
    // candidate at 12 units is free and the way there is clear.
    level.AddBox("post", {-2, -500, -2}, {2, 500, 2});
    Vec3 pos{5, 0, 0};
    slide.FindFreeSpaceWide(&pos, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, (Vec3{-7, 1, 12}));
}

TEST_F(SlideTest, PushOutMovesAlongTheFacingNormal) {
    level.AddBox("wall", {5.5f, -500, -500}, {40, 500, 500});   // 2.5 units into it
    Vec3 pos{0, 0, 0};
    slide.PushOutAlongNormals(&pos, &kSmallMin, &kSmallMax);
    EXPECT_EQ(pos, (Vec3{-3, 0, 0}));
}

TEST_F(SlideTest, PushOutNeverMovesDown) {
    // The box's top is inside a ceiling whose underside faces down.
    level.AddBox("ceiling", {-500, 6, -500}, {500, 40, 500});
    Vec3 pos{0, 0, 0};
    slide.PushOutAlongNormals(&pos, &kSmallMin, &kSmallMax);
    EXPECT_GE(pos.y, 0.0f);
}

}  // namespace
}  // namespace slidetest
