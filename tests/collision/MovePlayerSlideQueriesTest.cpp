// The space and ground queries other subsystems ask of the slide movement: can
// the player stand up, is there ground below a body, does a box fit between two
// points, and did the last move end on walkable ground.
#include "tests/collision/MovePlayerSlideSupport.h"

namespace slidetest {
namespace {

constexpr float kStandY = 59.5f;
constexpr float kCrouchY = 24.5f;

class QueryTest : public SlideTest {
protected:
    HOBJECT Floor() { return level.AddBox("floor", {-1000, -40, -1000}, {100, 0, 1000}); }
};

TEST_F(QueryTest, OnGroundBeforeTheFirstMove) {
    EXPECT_TRUE(slide.IsOnGround());
    EXPECT_TRUE(MovePlayerSlide.IsOnGround());
}

TEST_F(QueryTest, StandingUpUnderALowCeilingIsRefused) {
    Floor();
    level.AddBox("ceiling", {-1000, 100, -1000}, {0, 200, 1000});   // 52 units over the floor, up to x = 0
    HOBJECT stand = level.AddPlayer({-50, kStandY, 0});
    HOBJECT crouch = Player.CrouchingBody();
    // The crouching body is the active one now; the standing one waits where
    // the player will stand up, overlapping the tested box.
    Engine.SetObjectFlags(stand, NOINTERSECT, 0xFFFFFFFFu);
    Engine.SetObjectFlags(crouch, OF_COLLIDE, 0xFFFFFFFFu);
    const Vec3 crouched{-50, kCrouchY, 0};
    Engine.SetObjectPosition(crouch, &crouched, false);

    const Vec3 up = crouched + Vec3{0, 38, 0};
    EXPECT_FALSE(slide.IsSpaceFree(stand, &up));
    // Out from under the ceiling there is room, whatever the bodies overlap.
    const Vec3 openCrouched{50, kCrouchY, 0};
    Engine.SetObjectPosition(crouch, &openCrouched, false);
    Engine.SetObjectPosition(stand, &openCrouched, false);
    const Vec3 openUp = openCrouched + Vec3{0, 38, 0};
    EXPECT_TRUE(slide.IsSpaceFree(stand, &openUp));

    // Both flag words come back whole; the box query filled the buffer through
    // a temporary finder and left the movement's finder alone.
    EXPECT_EQ(stand->m_nFlags, NOINTERSECT);
    EXPECT_EQ(crouch->m_nFlags, OF_COLLIDE);
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 0u);
    EXPECT_EQ(slide.m_pFinder, nullptr);
    EXPECT_EQ(slide.m_vRegionMin, (openUp + kStandMin - Vec3{10, 10, 10}));
    EXPECT_EQ(slide.m_vRegionMax, (openUp + kStandMax + Vec3{10, 10, 10}));
}

TEST_F(QueryTest, TheSpaceQueryIgnoresThePlayersBodies) {
    Floor();
    HOBJECT stand = level.AddPlayer({0, kStandY, 0});
    // Both bodies right where the box is tested, with their collision bits on.
    Engine.SetObjectFlags(Player.CrouchingBody(), OF_COLLIDE, 0xFFFFFFFFu);
    const Vec3 at{0, kStandY, 0};
    Engine.SetObjectPosition(Player.CrouchingBody(), &at, false);
    EXPECT_TRUE(slide.IsSpaceFree(stand, &at));
    EXPECT_EQ(Player.CrouchingBody()->m_nFlags, OF_COLLIDE);
}

TEST_F(QueryTest, GroundBelowAtALedge) {
    Floor();   // ends at x = 100
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    EXPECT_TRUE(slide.HasGroundBelow(body));
    // Over the edge, the box one unit lower still overlaps the floor.
    Vec3 p{110, kStandY, 0};
    Engine.SetObjectPosition(body, &p, false);
    EXPECT_TRUE(slide.HasGroundBelow(body));
    // Past it, nothing.
    p = {130, kStandY, 0};
    Engine.SetObjectPosition(body, &p, false);
    EXPECT_FALSE(slide.HasGroundBelow(body));
    // More than a unit above the floor, nothing either.
    p = {0, kStandY + 1.0f, 0};
    Engine.SetObjectPosition(body, &p, false);
    EXPECT_FALSE(slide.HasGroundBelow(body));
    EXPECT_EQ(body->m_nFlags, OF_COLLIDE);
}

TEST_F(QueryTest, ABoxTestNamesWhatItTouches) {
    Floor();
    HOBJECT wall = level.AddBox("wall", {40, 0, -1000}, {60, 400, 1000});
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    const Vec3 inWall{30, kStandY, 0};
    EXPECT_TRUE(slide.TestBoxCollision(body, &inWall, &inWall));
    EXPECT_EQ(slide.m_hTouched, wall);

    const Vec3 free{-100, kStandY, 0};
    EXPECT_FALSE(slide.TestBoxCollision(body, &free, &free));
    EXPECT_EQ(slide.m_hTouched, nullptr);

    // Moved through the wall from one free place to another.
    const Vec3 a{0, kStandY, 0}, b{100, kStandY, 0};
    EXPECT_TRUE(slide.TestBoxCollision(body, &a, &b));
    EXPECT_EQ(slide.m_hTouched, wall);
    EXPECT_EQ(body->m_nFlags, OF_COLLIDE);
}

TEST_F(QueryTest, ObjectsWithoutAMeshGetNoAnswer) {
    Floor();
    level.AddPlayer({0, kStandY, 0});
    HOBJECT light = Engine.AddObjectFromFile(OT_LIGHT, "", 0, 0, nullptr, nullptr);
    ASSERT_NE(light, nullptr);
    const Vec3 p{0, kStandY, 0};
    // No query gathers: the region stays where it was put.
    const Vec3 mark{-12345, -12345, -12345};
    slide.m_vRegionMin = slide.m_vRegionMax = mark;
    EXPECT_FALSE(slide.IsSpaceFree(light, &p));
    EXPECT_FALSE(slide.HasGroundBelow(light));
    EXPECT_FALSE(slide.TestBoxCollision(light, &p, &p));
    EXPECT_FALSE(slide.IsSpaceFree(nullptr, &p));
    EXPECT_FALSE(slide.IsSpaceFree(Player.StandingBody(), nullptr));
    EXPECT_FALSE(slide.HasGroundBelow(nullptr));
    EXPECT_EQ(slide.m_vRegionMin, mark);
    EXPECT_EQ(slide.m_vRegionMax, mark);
}

TEST_F(QueryTest, OnGroundFollowsTheLastFullMove) {
    Floor();
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    bool standing = false;
    Vec3 target{150, kStandY, 0};   // off the ledge
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_FALSE(standing);
    EXPECT_FALSE(slide.IsOnGround());
    // A call that ends early leaves it as it was.
    target = body->m_vPosition;
    EXPECT_FALSE(slide.MovePlayerSlide(body, &target, &standing, false));
    EXPECT_FALSE(slide.IsOnGround());
    target = {10, kStandY, 0};
    ASSERT_TRUE(slide.MovePlayerSlide(body, &target, &standing, true));
    EXPECT_TRUE(slide.IsOnGround());
}

}  // namespace
}  // namespace slidetest
