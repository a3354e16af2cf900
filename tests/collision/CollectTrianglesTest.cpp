// Collision triangles handed out inside a box finder: which representation
// each mover gets, the box triangles, and the caller's buffer limits.
#include "tests/collision/CollisionTestSupport.h"

using namespace coltest;

namespace {

const Vec3 kEverywhereMin{-1000, -1000, -1000}, kEverywhereMax{1000, 1000, 1000};

// A small cluster of n triangles inside a box of `size`; the first corner of
// the first face is not a corner of the mesh box, so mesh triangles and box
// triangles can be told apart.
Model& MakeCluster(const std::string& name, int n, float size) {
    // Each face has three corners of its own. With n = 12 and size = 10 the first face starts at
    // (0,1,0), the box runs from (0,0,0) to (10,10,10), and the largest x of a face is about 9.67.
    // Keep size / n at 0.5 or more, or the last face can stick out of that box.
    std::vector<Vec3> v;
    std::vector<Face> faces;
    for (int i = 0; i < n; ++i) {
        const float x = size * float(i) / float(n);
        v.push_back({x, 1, 0});
        v.push_back({x, 0, 0});
        v.push_back({x + 0.5f, 0, size});
        faces.push_back({uint32_t(i * 3), uint32_t(i * 3 + 1), uint32_t(i * 3 + 2)});
    }
    // No face uses this vertex. It stretches the mesh box, which would otherwise reach no higher
    // than y = 1, and leaves the face count at n.
    v.push_back({size, size, size});   // the far corner of the box
    return MakeModel(name, v, faces);
}

// Collect never resets count, so a second call on the same object appends behind the first. The
// buffer is sized and not merely reserved, because the manager writes through data() and gets
// size() as the capacity.
struct Collected {
    std::vector<CollisionTriangle> buffer = std::vector<CollisionTriangle>(64);
    unsigned count = 0;
    bool added = false;
    bool Collect(const Vec3& min, const Vec3& max, int mode) {
        added = CollisionMgr.CollectTrianglesInBox(&min, &max, &count, buffer.data(), unsigned(buffer.size()), mode);
        return added;
    }
    // Box triangles start at the record's first world corner.
    bool IsBox(HOBJECT h) const {
        // Looks at the first triangle only, so the answer has a meaning just when count started at
        // 0 and h is the sole mesh collected.
        return count > 0 && buffer[0].vA == CollisionMgr.GetRecord(h)->m_vWorldCorners[0];
    }
};

// The rows pin the precedence of the flags: OF2_NO_RIGID_BODIES wins over OF_RIGID_BOX,
// OF_PLAYER_TRIANGLES does nothing without OF_COLLIDE, and mode 7 gets the box even with the flag
// that gives COLLECT_PLAYER the mesh.
TEST(CollectTriangles, EachMoverGetsTrianglesOrTheBoxByItsFlags) {
    CollisionScene scene;
    MakeCluster("twelve", 12, 10);
    struct Row {
        uint32_t flags, flags2;
        int mode;
        unsigned count;   // 12 mesh triangles or 16 box triangles
        bool box;
    } rows[] = {
        {OF_COLLIDE | OF_PLAYER_TRIANGLES, 0, COLLECT_PLAYER, 12, false},
        {OF_COLLIDE, 0, COLLECT_PLAYER, 16, true},
        {OF_PLAYER_TRIANGLES, 0, COLLECT_PLAYER, 0, false},   // not colliding at all
        {OF_COLLIDE, 0, COLLECT_RAGDOLL, 12, false},
        {OF_COLLIDE | OF_RAGDOLL_BOX, 0, COLLECT_RAGDOLL, 16, true},
        {OF_COLLIDE, 0, COLLECT_RIGID_BODY, 12, false},
        {OF_COLLIDE | OF_RIGID_BOX, 0, COLLECT_RIGID_BODY, 16, true},
        {OF_COLLIDE, OF2_NO_RIGID_BODIES, COLLECT_RIGID_BODY, 0, false},
        {OF_COLLIDE | OF_RIGID_BOX, OF2_NO_RIGID_BODIES, COLLECT_RIGID_BODY, 0, false},
        {OF_COLLIDE | OF_PLAYER_TRIANGLES, 0, 7, 16, true},
    };
    for (const Row& row : rows) {
        HOBJECT h = scene.AddMesh("twelve", {0, 0, 0}, row.flags, row.flags2);
        Collected c;
        EXPECT_EQ(c.Collect(kEverywhereMin, kEverywhereMax, row.mode), row.count > 0);
        EXPECT_EQ(c.count, row.count) << row.flags << " " << row.mode;
        if (row.count) {
            EXPECT_EQ(c.IsBox(h), row.box) << row.flags << " " << row.mode;
        }
        for (unsigned i = 0; i < c.count; ++i) EXPECT_EQ(c.buffer[i].hObject, h);
        // Without this the next row's finder would hold this mesh too, and the counts would add
        // up.
        Engine.DeleteObject(h);
    }
}

// Tests both limits from either side: 16 faces at size 29 give the box, while 15 faces or size 30
// give the mesh. None of the meshes has OF_RAGDOLL_BOX, so the choice comes from the model alone.
TEST(CollectTriangles, RagDollsTakeTheBoxOfSmallBusyMeshes) {
    CollisionScene scene;
    MakeCluster("busy", 16, 29);
    MakeCluster("fewer", 15, 29);
    MakeCluster("long", 16, 30);
    struct Row {
        const char* model;
        bool box;
    } rows[] = {{"busy", true}, {"fewer", false}, {"long", false}};
    for (const Row& row : rows) {
        HOBJECT h = scene.AddMesh(row.model, {0, 0, 0}, OF_COLLIDE);
        Collected c;
        c.Collect(kEverywhereMin, kEverywhereMax, COLLECT_RAGDOLL);
        EXPECT_EQ(c.IsBox(h), row.box) << row.model;
        // For "busy" both forms have 16 triangles, so only the IsBox check above separates them.
        EXPECT_EQ(c.count, row.box ? 16u : unsigned(CollisionMgr.GetRecord(h)->m_faces)) << row.model;
        Engine.DeleteObject(h);
    }
}

TEST(CollectTriangles, BoxTrianglesFaceOutwardsAndTheirDiagonalsUpwards) {
    CollisionScene scene;
    MakeBox("box", {-10, -5, -20}, {10, 5, 20});
    for (const ERotation& turn : {ERotation{}, ERotation(0.4f, 2.5f, 0.7f)}) {
        HOBJECT h = scene.AddMesh("box", {100, 0, 0}, OF_COLLIDE, 0, turn);
        Collected c;
        ASSERT_TRUE(c.Collect(kEverywhereMin, kEverywhereMax, COLLECT_PLAYER));
        ASSERT_EQ(c.count, 16u);
        // The position serves as the centre because the model's box is symmetric about its origin,
        // and rotation keeps it so.
        const Vec3 centre = CollisionScene::MeshOf(h)->m_vPosition;
        for (unsigned i = 0; i < 12; ++i) {
            const CollisionTriangle& t = c.buffer[i];
            EXPECT_NEAR(Length(t.vNormal), 1.0f, 1e-5f);
            EXPECT_GT(Dot(t.vNormal, (t.vA + t.vB + t.vC) / 3.0f - centre), 0) << i;
            EXPECT_EQ(t.vAABBmin, Minimize(Minimize(t.vA, t.vB), t.vC));
            EXPECT_EQ(t.vAABBmax, Maximize(Maximize(t.vA, t.vB), t.vC));
        }
        // The last 4 of the 16 are the diagonals. They have no outer side, so only the sign of y
        // is checked, and 0 is allowed for a vertical plane.
        for (unsigned i = 12; i < 16; ++i) EXPECT_GE(c.buffer[i].vNormal.y, 0) << i;
        Engine.DeleteObject(h);
    }
    EXPECT_FALSE(scene.ConsoleSaid("normal w dol"));
}

TEST(CollectTriangles, CallersBufferLimitsAreKept) {
    CollisionScene scene;
    MakeCluster("twelve", 12, 10);
    HOBJECT boxed = scene.AddMesh("twelve", {0, 0, 0}, OF_COLLIDE);
    Collected c;
    const unsigned max = 40;
    c.count = max - 16;   // no room for a whole box: nothing
    EXPECT_FALSE(CollisionMgr.CollectTrianglesInBox(&kEverywhereMin, &kEverywhereMax, &c.count, c.buffer.data(), max,
                                                    COLLECT_PLAYER));
    EXPECT_EQ(c.count, max - 16);
    // A box goes in whole or not at all, and one slot must stay free behind it: 24 + 16 = 40 is
    // refused with a capacity of 40, while 23 + 16 = 39 is taken.
    c.count = max - 17;
    EXPECT_TRUE(CollisionMgr.CollectTrianglesInBox(&kEverywhereMin, &kEverywhereMax, &c.count, c.buffer.data(), max,
                                                   COLLECT_PLAYER));
    EXPECT_EQ(c.count, max - 1);
    Engine.DeleteObject(boxed);

    // Mesh triangles may be cut off part way, unlike a box: 5 of the 12 are written and the call
    // still returns true. True therefore means that something was added, not that all of it
    // fitted.
    scene.AddMesh("twelve", {0, 0, 0}, OF_COLLIDE | OF_PLAYER_TRIANGLES);
    c.count = 0;
    EXPECT_TRUE(CollisionMgr.CollectTrianglesInBox(&kEverywhereMin, &kEverywhereMax, &c.count, c.buffer.data(), 5,
                                                   COLLECT_PLAYER));
    EXPECT_EQ(c.count, 5u);   // stops exactly at the capacity
    EXPECT_FALSE(CollisionMgr.CollectTrianglesInBox(&kEverywhereMin, &kEverywhereMax, &c.count, c.buffer.data(), 5,
                                                    COLLECT_PLAYER));
    EXPECT_EQ(c.count, 5u);
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 0u);   // the temporary finders are gone
}

TEST(CollectTriangles, CollectingTwiceAppendsASecondCopy) {
    CollisionScene scene;
    MakeCluster("twelve", 12, 10);
    scene.AddMesh("twelve", {0, 0, 0});
    CollisionFinder* f = CollisionMgr.AddBoxFinder(&kEverywhereMin, &kEverywhereMax);
    Collected c;
    ASSERT_TRUE(CollisionMgr.CollectTriangles(f, &c.count, c.buffer.data(), 64, COLLECT_PLAYER));
    ASSERT_TRUE(CollisionMgr.CollectTriangles(f, &c.count, c.buffer.data(), 64, COLLECT_PLAYER));
    // The count is carried in and out and duplicates are not filtered: 12 + 12 = 24. A caller who
    // wants a fresh list sets it to 0 first.
    ASSERT_EQ(c.count, 24u);
    for (unsigned i = 0; i < 12; ++i) {
        EXPECT_EQ(c.buffer[i].vA, c.buffer[i + 12].vA);
        EXPECT_EQ(c.buffer[i].vNormal, c.buffer[i + 12].vNormal);
    }
    CollisionMgr.RemoveFinder(f);
}

TEST(CollectTriangles, FacesAreCulledByTheirBoxesAndTouchingCounts) {
    CollisionScene scene;
    MakeBox("box", {0, 0, 0}, {10, 10, 10});
    HOBJECT h = scene.AddMesh("box", {0, 0, 0});
    Collected c;
    // Touches the x = 10 face only along its plane.
    ASSERT_TRUE(c.Collect({10, 0, 0}, {20, 10, 10}, COLLECT_PLAYER));
    int onFarFace = 0;
    for (unsigned i = 0; i < c.count; ++i) {
        const CollisionTriangle& t = c.buffer[i];
        EXPECT_EQ(t.vAABBmax.x, 10);   // every face reaching x = 10, none lying at x = 0
        if (t.vAABBmin.x == 10) {
            ++onFarFace;
            EXPECT_EQ(t.vNormal, (Vec3{1, 0, 0}));
        }
        EXPECT_EQ(t.hObject, h);
    }
    EXPECT_EQ(onFarFace, 2);
    // Of the 12 faces only the 2 in the plane x = 0 are dropped. The 2 at x = 10 and the 8 on the
    // four sides stay, since each side triangle has a corner at x = 10.
    EXPECT_EQ(c.count, 10u);
    // A finder within the 65-unit margin lists the mesh but gets none of it.
    Collected none;
    EXPECT_FALSE(none.Collect({30, 0, 0}, {40, 10, 10}, COLLECT_PLAYER));
    EXPECT_EQ(none.count, 0u);
}

TEST(CollectTriangles, SkinnedMeshesGiveTheirBoxToThePlayerOnly) {
    CollisionScene scene;
    HOBJECT h = scene.AddSkin({0, 0, 0});
    const ESkinMesh* skin = CollisionScene::SkinOf(h);
    Collected c;
    ASSERT_TRUE(c.Collect(kEverywhereMin, kEverywhereMax, COLLECT_PLAYER));
    EXPECT_EQ(c.count, 16u);
    // The first box corner is compared with the skin's own minimum, not with a collision record as
    // IsBox does.
    EXPECT_EQ(c.buffer[0].vA, skin->m_vMin);
    EXPECT_EQ(c.buffer[0].hObject, h);
    for (int mode : {COLLECT_RAGDOLL, COLLECT_RIGID_BODY}) {
        Collected other;
        EXPECT_FALSE(other.Collect(kEverywhereMin, kEverywhereMax, mode));
    }
    Engine.SetObjectFlags(h, 0, OF_COLLIDE);
    Collected off;
    EXPECT_FALSE(off.Collect(kEverywhereMin, kEverywhereMax, COLLECT_PLAYER));
}

TEST(CollectTriangles, OnlyLiveBoxFindersCollect) {
    CollisionScene scene;
    MakeBox("box", {0, 0, 0}, {10, 10, 10});
    scene.AddMesh("box", {0, 0, 0});
    std::vector<CollisionTriangle> buffer(64);
    unsigned count = 0;
    const Vec3 apex{-50, 5, 5};
    ERotation along(Vec3{1, 0, 0});
    CollisionFinder* projector = CollisionMgr.AddProjectorFinder(&apex, &along, 500, 1.0f);
    // Proves that the cone does touch the box, so the refusal below comes from the finder's kind
    // and not from an empty result.
    ASSERT_EQ(CollisionMgr.GetNumTouching(projector), 1);
    EXPECT_FALSE(CollisionMgr.CollectTriangles(projector, &count, buffer.data(), 64, COLLECT_PLAYER));
    EXPECT_FALSE(CollisionMgr.CollectTriangles(nullptr, &count, buffer.data(), 64, COLLECT_PLAYER));
    CollisionFinder* box = CollisionMgr.AddBoxFinder(&kEverywhereMin, &kEverywhereMax);
    EXPECT_FALSE(CollisionMgr.CollectTriangles(box, nullptr, buffer.data(), 64, COLLECT_PLAYER));
    CollisionMgr.RemoveFinder(box);
    EXPECT_FALSE(CollisionMgr.CollectTriangles(box, &count, buffer.data(), 64, COLLECT_PLAYER));   // stale handle
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(CollisionMgr.CollectTrianglesInBox(nullptr, &kEverywhereMax, &count, buffer.data(), 64, 0));
}

}  // namespace
