// Finders and their touch lists: the 65-unit margin, objects joining and
// leaving as they move, the two fixed tables and stale handles.
#include "tests/collision/CollisionTestSupport.h"

using namespace coltest;

namespace {

// The references keep braced temporaries alive until the call returns, so tests can pass corners
// inline though the manager takes pointers.
CollisionFinder* BoxFinder(const Vec3& min, const Vec3& max) { return CollisionMgr.AddBoxFinder(&min, &max); }
void MoveBoxFinder(CollisionFinder* f, const Vec3& min, const Vec3& max) { CollisionMgr.UpdateBoxFinder(f, &min, &max); }

// Walks the list by index up to the current count. A finder with an empty list, or a handle the
// manager counts as 0, simply gives false.
bool Lists(CollisionFinder* f, HOBJECT h) {
    for (int i = 0; i < CollisionMgr.GetNumTouching(f); ++i)
        if (CollisionMgr.GetTouching(f, i) == h) return true;
    return false;
}

TEST(CollisionFinder, KeepsItsListWithinTheMarginAndGathersAnewBeyondIt) {
    CollisionScene scene;
    MakeBox("box", {-5, -5, -5}, {5, 5, 5});
    HOBJECT a = scene.AddMesh("box", {0, 0, 0});
    CollisionFinder* f = BoxFinder({20, -5, -5}, {30, 5, 5});
    ASSERT_TRUE(f);
    // The box widened by 65 on each side: 20 - 65 = -45 and 30 + 65 = 95 along x, -5 - 65 = -70
    // and 5 + 65 = 70 along y and z.
    EXPECT_EQ(f->vRefreshMin, (Vec3{-45, -70, -70}));
    EXPECT_EQ(f->vRefreshMax, (Vec3{95, 70, 70}));
    EXPECT_TRUE(Lists(f, a));
    // Moved, but still inside the box it was gathered with: nothing is rescanned.
    MoveBoxFinder(f, {80, -5, -5}, {90, 5, 5});
    // The box now ends at x = 90, short of 95, so the old list stands, although the mesh ends at x
    // = 5 and is 75 units away.
    EXPECT_TRUE(Lists(f, a));
    // The position is the middle of the box, (80 + 90) / 2 = 85, and the AABB corners are kept
    // relative to it: 80 - 85 = -5.
    EXPECT_EQ(f->pos, (Vec3{85, 0, 0}));
    EXPECT_EQ(f->vAABBmin, (Vec3{-5, -5, -5}));
    // Out of it: gathered anew, and the mesh is more than 65 units away now.
    MoveBoxFinder(f, {90, -5, -5}, {100, 5, 5});
    EXPECT_FALSE(Lists(f, a));
    // Reaching x = 100 passed the old limit of 95, so the margin is laid round the new box: 90 -
    // 65 = 25.
    EXPECT_EQ(f->vRefreshMin, (Vec3{25, -70, -70}));
    // Still inside the new refresh box: the mesh, now near, is not rescanned for.
    MoveBoxFinder(f, {60, -5, -5}, {70, 5, 5});
    // The box at 60 to 70 lies within 25 to 165. A fresh gather would list the mesh, only 55 units
    // away, but no gather happens.
    EXPECT_FALSE(Lists(f, a));
    // Here x = -10 lies below the refresh box's 25, which forces a new gather.
    MoveBoxFinder(f, {-10, -5, -5}, {0, 5, 5});
    EXPECT_TRUE(Lists(f, a));
}

TEST(CollisionFinder, MovingObjectsJoinAndLeaveAtOnceAndNeverTwice) {
    CollisionScene scene;
    MakeBox("box", {-5, -5, -5}, {5, 5, 5});
    // The margin makes the refresh box run from -75 to 75 on each axis; the moves below are
    // measured against it.
    CollisionFinder* f = BoxFinder({-10, -10, -10}, {10, 10, 10});
    HOBJECT h = scene.AddMesh("box", {500, 0, 0});
    EXPECT_EQ(CollisionMgr.GetNumTouching(f), 0);
    CollisionScene::Move(h, {70, 0, 0});   // its box reaches the refresh box at 75
    EXPECT_TRUE(Lists(f, h));
    // Five moves within the refresh box, x = 60 down to 56. Adding an entry on each move without
    // looking for an old one would raise the count to 6.
    for (int i = 0; i < 5; ++i) CollisionScene::Move(h, {float(60 - i), 0, 0});
    EXPECT_EQ(CollisionMgr.GetNumTouching(f), 1);
    // At 81 the mesh begins at x = 76, one unit past the refresh box, so it leaves without the
    // finder itself moving.
    CollisionScene::Move(h, {81, 0, 0});
    EXPECT_EQ(CollisionMgr.GetNumTouching(f), 0);
    EXPECT_EQ(CollisionMgr.GetTouchCount(), 0u);   // its entry went back
    // Brought back onto the list first, so that the deletion has an entry to remove; otherwise the
    // finder would go on holding the handle of a deleted object.
    CollisionScene::Move(h, {0, 0, 0});
    Engine.DeleteObject(h);
    EXPECT_EQ(CollisionMgr.GetNumTouching(f), 0);
}

TEST(CollisionFinder, ListsNewestFirstSkinnedMeshesBeforeMeshesAndNoOtherObjects) {
    CollisionScene scene;
    MakeBox("box", {-5, -5, -5}, {5, 5, 5});
    HOBJECT a = scene.AddMesh("box", {0, 0, 0});
    HOBJECT b = scene.AddMesh("box", {10, 0, 0});
    HOBJECT skin = scene.AddSkin({0, 0, 20});
    ObjectDesc light;
    light.type = OT_LIGHT;
    light.range = 500;
    ASSERT_TRUE(Engine.AddObject(&light));
    ObjectDesc projector;
    projector.type = OT_PROJECTOR;
    projector.fov = 1.0f;
    ASSERT_TRUE(Engine.AddObject(&projector));
    CollisionFinder* f = BoxFinder({-20, -20, -20}, {20, 20, 20});
    // Five objects are in the scene, but the light and the projector take no entry.
    ASSERT_EQ(CollisionMgr.GetNumTouching(f), 3);
    EXPECT_EQ(CollisionMgr.GetTouching(f, 0), skin);
    EXPECT_EQ(CollisionMgr.GetTouching(f, 1), b);
    EXPECT_EQ(CollisionMgr.GetTouching(f, 2), a);
    // The valid indices are 0 to 2; the count itself and a negative index both give null.
    EXPECT_EQ(CollisionMgr.GetTouching(f, 3), nullptr);
    EXPECT_EQ(CollisionMgr.GetTouching(f, -1), nullptr);
    HOBJECT c = scene.AddMesh("box", {-10, 0, 0});   // joins in front
    // The order by kind holds for a gather only: a mesh that joins later goes to the very front,
    // even before the skinned mesh.
    EXPECT_EQ(CollisionMgr.GetTouching(f, 0), c);
    // The mesh is on the list, so false here comes from the finder's kind and not from where the
    // object stands.
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(f, a, 0));   // box finders answer no membership
}

TEST(CollisionFinder, BoxFinderOnTheOriginGathersNothingUntilMoved) {
    CollisionScene scene;
    MakeBox("box", {-5, -5, -5}, {5, 5, 5});
    HOBJECT h = scene.AddMesh("box", {0, 0, 0});
    const Vec3 origin{};
    CollisionFinder* f = CollisionMgr.AddBoxFinder(&origin, &origin);
    EXPECT_EQ(CollisionMgr.GetNumTouching(f), 0);
    // This box would fit well inside a 65-unit margin round the origin. Finding the mesh shows
    // that the empty start leaves no refresh box behind that would hold back the first gather.
    MoveBoxFinder(f, {-1, -1, -1}, {1, 1, 1});
    EXPECT_TRUE(Lists(f, h));
}

// A finder's slot taken again forgets who was on the old list: an object that
// was listed joins the new one when it comes near.
TEST(CollisionFinder, AFinderTakenAgainStartsWithNobodyOnItsList) {
    CollisionScene scene;
    MakeBox("box", {-5, -5, -5}, {5, 5, 5});
    HOBJECT h = scene.AddMesh("box", {0, 0, 0});
    CollisionFinder* f = BoxFinder({-10, -10, -10}, {10, 10, 10});
    ASSERT_TRUE(Lists(f, h));
    CollisionMgr.RemoveFinder(f);
    CollisionFinder* g = BoxFinder({490, -10, -10}, {510, 10, 10});
    // The rest of the test means something only if the same slot is reused, hence the assert.
    ASSERT_EQ(g, f);
    EXPECT_EQ(CollisionMgr.GetNumTouching(g), 0);
    // The new refresh box spans x = 425 to 575. A leftover mark saying that this finder already
    // lists the mesh would keep it from joining here.
    CollisionScene::Move(h, {500, 0, 0});
    EXPECT_TRUE(Lists(g, h));
    EXPECT_EQ(CollisionMgr.GetNumTouching(g), 1);
}

TEST(CollisionFinder, FreedEntriesAreReusedAndTheCountFollowsTheHighestInUse) {
    CollisionScene scene;
    CollisionFinder* f0 = BoxFinder({0, 0, 0}, {1, 1, 1});
    CollisionFinder* f1 = BoxFinder({0, 0, 0}, {1, 1, 1});
    CollisionFinder* f2 = BoxFinder({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 3u);
    CollisionMgr.RemoveFinder(f2);
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 2u);
    CollisionMgr.RemoveFinder(f0);
    // Freeing the first slot leaves a hole below f1. The count is one past the highest slot in
    // use, not the number of live finders, so it stays 2.
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 2u);
    // Slots 0 and 2 are both free, and the lowest is taken.
    EXPECT_EQ(BoxFinder({0, 0, 0}, {1, 1, 1}), f0);
    CollisionMgr.RemoveFinder(f1);
    CollisionMgr.RemoveFinder(f0);
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 0u);
}

TEST(CollisionFinder, StaleAndNullHandlesDoNothing) {
    CollisionScene scene;
    MakeBox("box", {-5, -5, -5}, {5, 5, 5});
    HOBJECT h = scene.AddMesh("box", {0, 0, 0});
    CollisionFinder* keep = BoxFinder({-1, -1, -1}, {1, 1, 1});
    CollisionFinder* gone = BoxFinder({-1, -1, -1}, {1, 1, 1});
    CollisionMgr.RemoveFinder(gone);
    const Vec3 far{1000, 0, 0};
    // A removed finder must not come back to life through an update; the count of 1 checked below
    // covers this too.
    CollisionMgr.UpdateBoxFinder(gone, &far, &far);
    CollisionMgr.RemoveFinder(gone);
    CollisionMgr.RemoveFinder(nullptr);
    EXPECT_EQ(CollisionMgr.GetNumTouching(gone), 0);
    EXPECT_EQ(CollisionMgr.GetTouching(nullptr, 0), nullptr);
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(nullptr, h, 0));
    EXPECT_EQ(CollisionMgr.AddBoxFinder(nullptr, &far), nullptr);
    // An address inside the table but 4 bytes past the start of an entry. It must be turned down
    // by its position, since reading it as a finder would give shifted fields.
    auto* foreign = reinterpret_cast<CollisionFinder*>(reinterpret_cast<char*>(keep) + 4);
    EXPECT_EQ(CollisionMgr.GetNumTouching(foreign), 0);
    EXPECT_TRUE(Lists(keep, h));
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 1u);
    // The wrong kind of update leaves a finder alone.
    CollisionMgr.UpdateSphereFinder(keep, &far, 5);
    // Had the sphere update gone through, the finder would have changed kind and moved 1000 units
    // away from the mesh.
    EXPECT_EQ(keep->type, FINDER_BOX);
    EXPECT_TRUE(Lists(keep, h));
}

TEST(CollisionFinder, FullTablesRefuseWithALineAndNeverShareAnEntry) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    // The boxes stand at x = 0 to 15, all within the 65-unit margin of a finder at the origin, so
    // each finder wants 16 entries.
    for (int i = 0; i < 16; ++i) scene.AddMesh("box", {float(i), 0, 0});
    std::vector<CollisionFinder*> finders;
    for (int i = 0; i < MAX_COLLISION_FINDERS; ++i) finders.push_back(BoxFinder({-1, -1, -1}, {1, 1, 1}));
    EXPECT_EQ(BoxFinder({-1, -1, -1}, {1, 1, 1}), nullptr);
    EXPECT_EQ(scene.ConsoleCount("CRITICAL ERROR in ECollisionMgr:: Finder Table Size Exceeded!"), 1u);
    // 1000 finders of 16 objects want 16000 entries; 15000 exist.
    EXPECT_TRUE(scene.ConsoleSaid("CRITICAL ERROR in ECollisionMgr:: Touch Table Size Exceeded!"));
    EXPECT_EQ(CollisionMgr.GetTouchCount(), unsigned(MAX_TOUCH_ENTRIES));
    int listed = 0;
    for (CollisionFinder* f : finders) {
        // Running out of touch entries does not fail a finder: it is still handed out, with a
        // shorter list or an empty one.
        ASSERT_TRUE(f);
        listed += CollisionMgr.GetNumTouching(f);
    }
    // 15000 entries make 937 full lists of 16 with 8 left over. Lists sharing an entry would add
    // up to more than the table holds.
    EXPECT_EQ(listed, MAX_TOUCH_ENTRIES);
    const int first = CollisionMgr.GetNumTouching(finders[0]);
    EXPECT_EQ(first, 16);
    CollisionMgr.RemoveFinder(finders[0]);
    // The entries given back serve the next finder in full.
    CollisionFinder* again = BoxFinder({-1, -1, -1}, {1, 1, 1});
    EXPECT_EQ(again, finders[0]);
    EXPECT_EQ(CollisionMgr.GetNumTouching(again), 16);
    // The first handle is valid again, because the new finder took its slot, so this loop releases
    // every finder.
    for (CollisionFinder* f : finders) CollisionMgr.RemoveFinder(f);
    EXPECT_EQ(CollisionMgr.GetTouchCount(), 0u);
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 0u);
}

TEST(CollisionFinder, SphereFinderHoldsMeshesAndSkinnedMeshesItsBoxOverlaps) {
    CollisionScene scene;
    MakeBox("box", {-5, -5, -5}, {5, 5, 5});
    HOBJECT near = scene.AddMesh("box", {0, 0, 0});
    HOBJECT margin = scene.AddMesh("box", {60, 0, 0});
    HOBJECT skin = scene.AddSkin({0, -100, 0});
    const Vec3 centre{0, 0, 0};
    CollisionFinder* f = CollisionMgr.AddSphereFinder(&centre, 20);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, FINDER_LIGHT_SPHERE);
    EXPECT_EQ(f->vWorldMin, (Vec3{-20, -20, -20}));
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, near, 0));
    // The mesh spans x = 55 to 65. The sphere's box ends at 20 and its refresh box at 85, so the
    // mesh is listed without overlapping the sphere's box.
    EXPECT_TRUE(Lists(f, margin));                               // listed through the margin
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(f, margin, 0));   // but outside the sphere's box
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, skin, 0));      // its spheres reach up to y = -12
    const Vec3 away{0, 400, 0};
    CollisionMgr.UpdateSphereFinder(f, &away, 20);
    // The sphere's box now covers y = 380 to 420, far above the mesh, which ends at y = 5.
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(f, near, 0));
}

}  // namespace
