// The collision manager's mesh records: subset boxes, face boxes and normals,
// the world transform, and the meshes it refuses to read.
#include "tests/collision/CollisionTestSupport.h"

using namespace coltest;

namespace {

TEST(MeshCollisionData, SubsetsAreCutIntoBoxesOfAtMostOneHundredFaces) {
    CollisionScene scene;
    MakeTriangleRow("row", 350, {250, 100});
    HOBJECT h = scene.AddMesh("row", {0, 0, 0});
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->m_faces, 350u);
    ASSERT_EQ(r->m_iNumSubsetBoxes, 4u);
    // The first subset of 250 faces is cut into 100, 100 and 50. The second starts a new box at
    // face 250 instead of filling up the box of 50, so no box spans two subsets.
    const uint32_t first[] = {0, 100, 200, 250}, count[] = {100, 100, 50, 100};
    for (int i = 0; i < 4; ++i) {
        const SubsetBox& box = r->m_SubsetBoxes[size_t(i)];
        EXPECT_EQ(box.iFirstFace, first[i]);
        EXPECT_EQ(box.iNumFaces, count[i]);
        // Triangle k spans x from 2k to 2k + 1 and y from 0 to 1.
        EXPECT_EQ(box.vLocalMin, (Vec3{float(first[i]) * 2, 0, 0}));
        // The last triangle of a box is first + count - 1. For the third box that is 249, so its
        // maximum x is 249 * 2 + 1 = 499.
        EXPECT_EQ(box.vLocalMax, (Vec3{float(first[i] + count[i] - 1) * 2 + 1, 1, 0}));
    }
}

TEST(MeshCollisionData, WithoutSubsetTableOneBoxHoldsEveryFace) {
    CollisionScene scene;
    // The last argument leaves out the subset table. The limit of one hundred faces is then not
    // applied: all 250 faces share one box, equal to the bounds of the whole mesh.
    MakeTriangleRow("row", 250, {}, false);
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(scene.AddMesh("row", {0, 0, 0}));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->m_iNumSubsetBoxes, 1u);
    EXPECT_EQ(r->m_SubsetBoxes[0].iNumFaces, 250u);
    EXPECT_EQ(r->m_SubsetBoxes[0].vLocalMin, r->m_vLocalMin);
    EXPECT_EQ(r->m_SubsetBoxes[0].vLocalMax, r->m_vLocalMax);
}

TEST(MeshCollisionData, SubsetTableNamingMoreFacesThanTheMeshFallsBackToOneBox) {
    CollisionScene scene;
    Model& m = MakeTriangleRow("row", 10);
    // The table is damaged before the mesh is added, because the collision record is built from it
    // at that moment.
    m.record.m_AttribTable[0].FaceCount = 4000;   // a damaged table
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(scene.AddMesh("row", {0, 0, 0}));
    ASSERT_TRUE(r);
    // The count from the table is dropped in favour of the mesh's own 10 faces, so reading stays
    // within the index data.
    EXPECT_EQ(r->m_iNumSubsetBoxes, 1u);
    EXPECT_EQ(r->m_SubsetBoxes[0].iNumFaces, 10u);
    EXPECT_TRUE(scene.ConsoleSaid("subset table names 4000 faces of 10"));
}

TEST(MeshCollisionData, FaceNormalsAreUnitAndZeroForADegenerateFace) {
    CollisionScene scene;
    // The edges of the first face, (0, 4, 0) and (4, 0, 0), have the cross product (0, 0, -16),
    // which normalises to (0, 0, -1). The points of the second face lie on one line, so its cross
    // product is zero and has no direction.
    MakeModel("two", {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {{0, 1, 2}, {3, 4, 5}});
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(scene.AddMesh("two", {0, 0, 0}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->m_vFaceLocalNormal[0], (Vec3{0, 0, -1}));
    // A zero vector stands for "no normal"; dividing by the zero length would give values that are
    // not numbers. The face keeps its place and its box, so face indices still match the mesh.
    EXPECT_EQ(r->m_vFaceLocalNormal[1], (Vec3{0, 0, 0}));
    EXPECT_EQ(r->m_vFaceWorldNormal[1], (Vec3{0, 0, 0}));
    EXPECT_EQ(r->m_vFaceLocalMin[1], (Vec3{1, 1, 1}));
    EXPECT_EQ(r->m_vFaceLocalMax[1], (Vec3{3, 3, 3}));
}

TEST(MeshCollisionData, RotatedMeshBoxesEncloseTheTransformedCorners) {
    CollisionScene scene;
    MakeTriangleRow("row", 150);   // two subset boxes
    const ERotation turn(0.5f, 0.3f, 0.2f);
    // OF_COLLIDE is needed for the world vertices checked below. The rotation about several axes
    // and the uneven scale rule out results that are only right for a plain move.
    HOBJECT h = scene.AddMesh("row", {100, 20, -30}, OF_COLLIDE, 0, turn, {2, 1, 1});
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(h);
    ASSERT_TRUE(r);
    const Mat4& world = CollisionScene::MeshOf(h)->m_mWorld;
    // Works out the expected world box by transforming all eight local corners and taking their
    // extremes. Transforming only the minimum and maximum would not do, since after a rotation
    // other corners can lie furthest out.
    auto expectBox = [&](const Vec3& lo, const Vec3& hi, const Vec3& min, const Vec3& max) {
        Vec3 c[8];
        BoxCorners(lo, hi, c);
        Vec3 wantMin = TransformPoint(c[0], world), wantMax = wantMin;
        for (const Vec3& p : c) {
            wantMin = Minimize(wantMin, TransformPoint(p, world));
            wantMax = Maximize(wantMax, TransformPoint(p, world));
        }
        EXPECT_TRUE(Near(min, wantMin));
        EXPECT_TRUE(Near(max, wantMax));
    };
    expectBox(r->m_vLocalMin, r->m_vLocalMax, r->m_vWorldMin, r->m_vWorldMax);
    for (const SubsetBox& box : r->m_SubsetBoxes) expectBox(box.vLocalMin, box.vLocalMax, box.vWorldMin, box.vWorldMax);
    Vec3 c[8];
    BoxCorners(r->m_vLocalMin, r->m_vLocalMax, c);
    // Corners are compared index by index, so the record must keep them in the order BoxCorners
    // produces.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Near(r->m_vWorldCorners[i], TransformPoint(c[i], world)));
    EXPECT_TRUE(Near(r->m_vWorldVertices[5], TransformPoint(r->m_vLocalVertices[5], world)));
    // World normals must keep unit length although the mesh is stretched by 2 along x.
    EXPECT_NEAR(Length(r->m_vFaceWorldNormal[7]), 1.0f, 1e-5f);
    EXPECT_EQ(CollisionMgr.GetEntryCorners(h), r->m_vWorldCorners);
}

TEST(MeshCollisionData, MeshThatDoesNotCollideKeepsModelSpaceVerticesUntilItDoes) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    // Two ways of not colliding: the first round lacks OF_COLLIDE, the second has it but is
    // overruled by DISCARD_ALL_PHYSICS.
    for (uint32_t flags2 : {0u, DISCARD_ALL_PHYSICS}) {
        HOBJECT h = scene.AddMesh("box", {50, 0, 0}, flags2 ? OF_COLLIDE : 0u, flags2);
        const MeshCollisionRecord* r = CollisionMgr.GetRecord(h);
        ASSERT_TRUE(r);
        // The mesh stands at x = 50, yet its world vertices still equal the local ones: the
        // transform is put off while nothing collides with it, and num_updates stays 0.
        EXPECT_EQ(r->m_vWorldVertices, r->m_vLocalVertices);
        EXPECT_EQ(r->num_updates, 0u);
        // The face data the precise tests read is there from the start.
        EXPECT_EQ(r->m_vFaceWorldNormal, r->m_vFaceLocalNormal);
        EXPECT_EQ(r->m_vWorldMin, (Vec3{49, -1, -1}));   // the boxes follow every move
        Engine.DeleteObject(h);
    }
    HOBJECT h = scene.AddMesh("box", {50, 0, 0}, 0);
    // Setting the flag is enough to bring the vertices up to date, without a move: corner -1
    // becomes 50 - 1 = 49, and exactly one update is counted.
    Engine.SetObjectFlags(h, OF_COLLIDE, OF_COLLIDE);
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(h);
    EXPECT_EQ(r->m_vWorldVertices[0], (Vec3{49, -1, -1}));
    EXPECT_EQ(r->num_updates, 1u);
}

TEST(MeshCollisionData, LayoutsAndIndicesTheCodeDoesNotReadAreRefused) {
    CollisionScene scene;
    const std::vector<Vec3> v = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // This layout has only a position and a normal, without the other elements of the engine's own
    // mesh layout.
    plat::VertexDecl narrow;
    narrow.Append(plat::DeclType::Float3, plat::DeclUsage::Position);
    narrow.Append(plat::DeclType::Float3, plat::DeclUsage::Normal);
    MakeModel("narrow", v, {{0, 1, 2}}, {}, true, narrow);
    // Here the position follows the normal, so it does not start at the front of the vertex.
    plat::VertexDecl late;
    late.Append(plat::DeclType::Float3, plat::DeclUsage::Normal);
    late.Append(plat::DeclType::Float3, plat::DeclUsage::Position);
    late = plat::VertexDecl(late.Elements(), 64);
    MakeModel("late", v, {{0, 1, 2}}, {}, true, late);
    MakeModel("wide", v, {{0, 1, 2}}, {}, true, EMeshMgr::MeshVertexDecl(), plat::kMeshSystemMem | plat::kMesh32Bit);
    // A mesh of 3 vertices has valid indices 0 to 2, so the 7 would read past the vertex data. The
    // layout itself is accepted, and the fault is found while reading face 0.
    MakeModel("broken", v, {{0, 1, 2}}).mesh->Indices()[1] = 7;
    for (const char* name : {"narrow", "late", "wide", "broken"}) {
        HOBJECT h = scene.AddMesh(name, {0, 0, 0});
        // Refusal costs the object only its collision record; the object itself is still created.
        ASSERT_TRUE(h) << name;
        EXPECT_EQ(CollisionMgr.GetRecord(h), nullptr) << name;
    }
    // One line each for narrow, late and wide; broken is reported by its own message.
    EXPECT_EQ(scene.ConsoleCount("vertex layout or index size not readable, no collision"), 3u);
    EXPECT_TRUE(scene.ConsoleSaid("broken - face 0 names vertex 7 of 3, no collision"));
    EXPECT_EQ(CollisionMgr.GetNumRecords(), 0);
}

TEST(MeshCollisionData, DeletedMeshGivesItsRecordBack) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    HOBJECT a = scene.AddMesh("box", {0, 0, 0});
    HOBJECT b = scene.AddMesh("box", {5, 0, 0});
    EXPECT_EQ(CollisionMgr.GetNumRecords(), 2);
    Engine.DeleteObject(a);
    EXPECT_EQ(CollisionMgr.GetNumRecords(), 1);
    EXPECT_EQ(CollisionMgr.GetRecord(a), nullptr);
    HOBJECT c = scene.AddMesh("box", {9, 0, 0});   // the same slot again
    // The handle is the same as the deleted mesh's, so a stale record would be found under it. The
    // minimum of 9 - 1 = 8 shows that the record belongs to the new mesh.
    EXPECT_EQ(c, a);
    ASSERT_TRUE(CollisionMgr.GetRecord(c));
    EXPECT_EQ(CollisionMgr.GetRecord(c)->m_vWorldMin, (Vec3{8, -1, -1}));
    EXPECT_TRUE(CollisionMgr.GetRecord(b));
    // A second registration of the same object replaces its data, not doubles it.
    CollisionMgr.AddMesh(b);
    // The count still covers b and c, one record each.
    EXPECT_EQ(CollisionMgr.GetNumRecords(), 2);
}

}  // namespace
