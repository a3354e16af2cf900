// Placing static meshes through the engine: a turn and a move together make the
// transform and the collision tables once and leave them as a turn followed
// by a move would; switching the collision bit back on remakes nothing when
// the mesh has not moved, and brings the collision's world corners up to date
// when it has; a scaled mesh is added with one transform.
#include "base/Geometry.h"
#include "collision/ECollisionMgr.h"
#include "tests/engine/EngineTestSupport.h"

#include <cstring>

namespace {

constexpr uint32_t kSolid = OF_DEFAULT | OF_COLLIDE | OF_PLAYER_TRIANGLES;

uint32_t Transforms(HOBJECT h) {
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(h);
    return r ? r->num_updates : 0;
}

const EMesh& MeshOf(HOBJECT h) { return *static_cast<const EMesh*>(h->pObject); }

template <class T> bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The collision's world corners are the model's through the mesh's transform.
bool WorldVerticesCurrent(HOBJECT h) {
    const MeshCollisionRecord* r = CollisionMgr.GetRecord(h);
    if (!r) return false;
    for (uint32_t v = 0; v < r->m_iNumVertices; ++v)
        if (!SameBits(r->m_vWorldVertices[v], TransformPoint(r->m_vLocalVertices[v], MeshOf(h).m_mWorld)))
            return false;
    return true;
}

TEST(MeshPlacement, ATurnAndAMoveTogetherMakeTheTransformOnceAndEndAsOneAfterTheOther) {
    test::EngineTree tree;
    HOBJECT together = test::EngineTree::Add(OT_MESH, "box.x", kSolid);
    HOBJECT apart = test::EngineTree::Add(OT_MESH, "box.x", kSolid);
    ASSERT_TRUE(together && apart);
    const Vec3 to{120, 30, -45};
    const ERotation turn(0.7f, 0.2f, -0.1f);

    const uint32_t before = Transforms(together);
    Engine.SetObjectPositionAndRotation(together, &to, &turn, false);
    EXPECT_EQ(Transforms(together), before + 1);

    Engine.SetObjectRotation(apart, &turn);
    Engine.SetObjectPosition(apart, &to, false);
    const EMesh &a = MeshOf(together), &b = MeshOf(apart);
    EXPECT_TRUE(SameBits(a.m_mWorld, b.m_mWorld));
    EXPECT_TRUE(SameBits(a.m_mInvWorld, b.m_mInvWorld));
    EXPECT_TRUE(SameBits(a.m_vWorldCorners, b.m_vWorldCorners));
    EXPECT_TRUE(SameBits(together->m_Rotation, apart->m_Rotation));
    EXPECT_EQ(together->m_vPosition, to);
    EXPECT_EQ(together->m_vBasePosition, to);
    EXPECT_TRUE(WorldVerticesCurrent(together));
    EXPECT_TRUE(WorldVerticesCurrent(apart));

    // Only a turn: the mesh still turns.
    const ERotation back(0, 0, 0);
    Engine.SetObjectPositionAndRotation(together, nullptr, &back, false);
    EXPECT_TRUE(SameBits(a.m_qBaseOrientation, back.quaternion));
    EXPECT_TRUE(WorldVerticesCurrent(together));
}

TEST(MeshPlacement, AFinderSeesTheTurnBeforeTheMoveAsItAlwaysHas) {
    // The test box is 80 units long along z. Lying along z at the start it
    // reaches into the finder's margin; turned across at the same place it
    // does not, and the move brings it back in. A finder's list keeps the order
    // objects came to it in, and that is the order its owner gathers
    // triangles in: the turned and moved box comes to the front of the list,
    // as when the turn and the move were made one after the other.
    test::EngineTree tree;
    const Vec3 lo{-10, -10, -10}, hi{10, 10, 10};
    CollisionFinder* finder = CollisionMgr.AddBoxFinder(&lo, &hi);
    HOBJECT box = test::EngineTree::Add(OT_MESH, "box.x", kSolid);
    const Vec3 start{0, 0, 105};   // the near end at z 65: inside the finder's margin, which ends at 75
    const ERotation along(0, 0, 0);
    Engine.SetObjectPositionAndRotation(box, &start, &along, false);
    HOBJECT other = test::EngineTree::Add(OT_MESH, "box.x", kSolid);
    const Vec3 beside{30, 0, 0};
    Engine.SetObjectPosition(other, &beside, false);
    ASSERT_EQ(CollisionMgr.GetNumTouching(finder), 2);
    ASSERT_EQ(CollisionMgr.GetTouching(finder, 0), other);

    const ERotation across(kPi / 2, 0, 0);
    const Vec3 nearer{0, 0, 80};   // turned across, the near side at z 87 here and 62 there
    Engine.SetObjectPositionAndRotation(box, &nearer, &across, false);
    EXPECT_EQ(CollisionMgr.GetNumTouching(finder), 2);
    EXPECT_EQ(CollisionMgr.GetTouching(finder, 0), box);
    CollisionMgr.RemoveFinder(finder);
}

TEST(MeshPlacement, SwitchingCollisionBackOnWithoutAMoveRemakesNothing) {
    test::EngineTree tree;
    HOBJECT h = test::EngineTree::Add(OT_MESH, "box.x", kSolid);
    const Vec3 at{40, 10, 20};
    const ERotation turn(0.3f, 0, 0);
    Engine.SetObjectPositionAndRotation(h, &at, &turn, false);
    const Mat4 world = MeshOf(h).m_mWorld;
    const uint32_t before = Transforms(h);

    // What every gathering that leaves a body out does, twice.
    for (int i = 0; i < 2; ++i) {
        uint32_t saved = 0;
        Engine.GetObjectFlags(h, &saved);
        Engine.SetObjectFlags(h, 0, OF_COLLIDE);
        Engine.SetObjectFlags(h, saved, 0xFFFFFFFFu);
    }
    EXPECT_EQ(Transforms(h), before);
    EXPECT_TRUE(SameBits(MeshOf(h).m_mWorld, world));
    EXPECT_TRUE(WorldVerticesCurrent(h));
    EXPECT_EQ(h->m_nFlags, kSolid);
}

TEST(MeshPlacement, SwitchingCollisionBackOnAfterAMoveBringsTheCollisionAlong) {
    test::EngineTree tree;
    HOBJECT h = test::EngineTree::Add(OT_MESH, "box.x", kSolid);
    const Vec3 far{300, 0, 0};
    // Moved and turned while its collision is off (its world corners are not
    // made meanwhile), then by its action angles: switching the bit on makes
    // them from the transform the mesh has now.
    Engine.SetObjectFlags(h, 0, OF_COLLIDE);
    Engine.SetObjectPosition(h, &far, false);
    EXPECT_FALSE(WorldVerticesCurrent(h));
    Engine.SetObjectFlags(h, OF_COLLIDE, OF_COLLIDE);
    EXPECT_TRUE(WorldVerticesCurrent(h));

    Engine.SetObjectFlags(h, 0, OF_COLLIDE);
    h->m_Action.angles[1] = 30;   // a running action turned it; the transform follows on the switch
    Engine.SetObjectFlags(h, OF_COLLIDE, OF_COLLIDE);
    const EMesh& mesh = MeshOf(h);
    EXPECT_FALSE(SameBits(mesh.m_qOrientation, mesh.m_qBaseOrientation));
    EXPECT_TRUE(WorldVerticesCurrent(h));
    EXPECT_TRUE(Near(mesh.m_mInvWorld * mesh.m_mWorld, Mat4{}));
}

TEST(MeshPlacement, AScaledMeshIsAddedWithOneTransform) {
    test::EngineTree tree;
    test::EngineTree::WriteMesh("box.x");
    ObjectDesc d;
    d.type = OT_MESH;
    std::snprintf(d.fileName, sizeof d.fileName, "box.x");
    d.flags = kSolid;
    d.position = {10, 20, 30};
    d.rotation = ERotation(0.4f, 0.1f, 0);
    d.scale = {2, 0.5f, 1};
    HOBJECT h = Engine.AddObject(&d);
    ASSERT_NE(h, nullptr);
    const EMesh& mesh = MeshOf(h);
    const Quat q = d.rotation.quaternion;
    const Mat4 expected = MatrixTransformation(nullptr, nullptr, &d.scale, nullptr, &q, &d.position);
    EXPECT_TRUE(SameBits(mesh.m_mWorld, expected));
    EXPECT_EQ(mesh.m_fScaledProbeRadiusSq, 4 * mesh.m_fProbeRadiusSq);
    EXPECT_EQ(mesh.m_fScaledRadius, 2 * mesh.m_fUnscaledRadius);
    EXPECT_EQ(h->m_fRange, mesh.m_fScaledRadius);
    EXPECT_TRUE(WorldVerticesCurrent(h));
    EXPECT_EQ(Transforms(h), 1u);   // the collision record's own, made when it was registered
}

// A mesh turned to look straight down or straight up is turned that way,
// neither squashed nor tilted: its world matrix is a rotation whose forward
// row is the direction.
TEST(MeshPlacement, AMeshLookingStraightDownOrUpIsTurnedNotSquashed) {
    test::EngineTree tree;
    HOBJECT h = test::EngineTree::Add(OT_MESH, "box.x", kSolid);
    ASSERT_NE(h, nullptr);
    for (const Vec3 direction : {Vec3{0, -1, 0}, Vec3{0, 3, 0}}) {
        const ERotation look(direction);
        Engine.SetObjectRotation(h, &look);
        const Mat4& world = MeshOf(h).m_mWorld;
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(Length(world.Row3(row)), 1.0f, 1e-5f) << direction.y << " row " << row;
        EXPECT_NEAR(Dot(world.Row3(2), Normalize(direction)), 1.0f, 1e-5f) << direction.y;
        EXPECT_NEAR(Dot(world.Row3(0), world.Row3(1)), 0.0f, 1e-5f) << direction.y;
    }
}

}  // namespace
