// Visibility blockers: records built from a blocker mesh through its buffers
// and world matrix, the nine-point hidden tests, segments, the table's limit
// and clearing. Pure geometry on hand-made meshes, no device.
#include "base/Console.h"
#include "base/Geometry.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "platform/mesh/Mesh.h"
#include "render/VisBlockers.h"
#include "skin/ESkinMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// A mesh object whose system mesh holds the given quads (two faces each, in
// order) and whose world matrix is given.
struct BlockerObject {
    ObjectSlot slot;
    EMesh mesh;
    std::unique_ptr<plat::Mesh> geometry;

    BlockerObject(const std::vector<std::array<Vec3, 4>>& quads, const Mat4& world = Mat4{}, int faces = -1) {
        const uint32_t faceCount = faces < 0 ? uint32_t(quads.size() * 2) : uint32_t(faces);
        geometry = plat::Mesh::Create(faceCount, uint32_t(quads.size() * 4), 0, EMeshMgr::MeshVertexDecl());
        uint32_t* indices = geometry->Indices();
        for (uint32_t q = 0; q < quads.size(); ++q) {
            for (uint32_t k = 0; k < 4; ++k) geometry->SetVec3(q * 4 + k, plat::DeclUsage::Position, quads[q][k]);
            const uint32_t quadIndices[6] = {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3};
            for (uint32_t i = 0; i < 6 && q * 6 + i < faceCount * 3; ++i) indices[q * 6 + i] = quadIndices[i];
        }
        mesh.m_pSystemMesh = geometry.get();
        mesh.m_mWorld = world;
        slot.m_bUsed = 1;
        slot.m_nType = OT_MESH;
        slot.pObject = &mesh;
    }
};

// A square in the plane z = depth from (x0, y0) to (x1, y1).
std::array<Vec3, 4> Square(float x0, float y0, float x1, float y1, float depth) {
    return {Vec3{x0, y0, depth}, Vec3{x0, y1, depth}, Vec3{x1, y1, depth}, Vec3{x1, y0, depth}};
}

// A mesh object to be hidden: a cube of half size about the centre.
struct Target {
    ObjectSlot slot;
    EMesh mesh;
    Target(const Vec3& centre, float half) {
        slot.m_bUsed = 1;
        slot.m_nType = OT_MESH;
        slot.pObject = &mesh;
        slot.m_vPosition = centre;
        BoxCorners(centre - Vec3{half, half, half}, centre + Vec3{half, half, half}, mesh.m_vWorldCorners);
    }
};

struct SkinTarget {
    ObjectSlot slot;
    ESkinMesh skin;
    SkinTarget(const Vec3& centre, float half) {
        slot.m_bUsed = 1;
        slot.m_nType = OT_SKINMESH;
        slot.pObject = &skin;
        slot.m_vPosition = centre;
        skin.m_vPosition = centre;
        skin.m_vMin = centre - Vec3{half, half, half};
        skin.m_vMax = centre + Vec3{half, half, half};
    }
};

class Blockers : public ::testing::Test {
protected:
    void SetUp() override {
        Console.Create();
        VisBlockers.Clear();
    }
    void TearDown() override {
        VisBlockers.Clear();
        Console.Destroy();
    }
    const Vec3 eye{0, 0, 0};
};

TEST_F(Blockers, ARecordHoldsFacesZeroAndOneInWorldSpace) {
    // Two quads: faces 2 and 3 belong to the second one and are left out.
    const Mat4 world = MatrixScaling(2, 2, 2) * MatrixTranslation(0, 0, 100);
    BlockerObject blocker({Square(-1, -1, 1, 1, 0), Square(5, 5, 6, 6, 0)}, world);
    ASSERT_TRUE(VisBlockers.AddBlocker(&blocker.slot));
    const VisBlockers::Blocker& r = VisBlockers.m_Blockers[0];
    EXPECT_EQ(r.used, 1);
    EXPECT_EQ(r.object, &blocker.slot);
    EXPECT_EQ(VisBlockers.m_iMaxBlockers, 1);
    const Vec3 expected[2][3] = {{{-2, -2, 100}, {-2, 2, 100}, {2, 2, 100}}, {{-2, -2, 100}, {2, 2, 100}, {2, -2, 100}}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.triangles[t][k], expected[t][k]) << t << " " << k;
}

TEST_F(Blockers, ShortMeshesAndWrongObjects) {
    BlockerObject oneFace({Square(-1, -1, 1, 1, 10)}, Mat4{}, 1);
    ASSERT_TRUE(VisBlockers.AddBlocker(&oneFace.slot));
    EXPECT_EQ(VisBlockers.m_Blockers[0].triangles[1][0], Vec3{});
    EXPECT_EQ(VisBlockers.m_Blockers[0].triangles[1][2], Vec3{});

    BlockerObject noGeometry({});
    noGeometry.mesh.m_pSystemMesh = nullptr;
    EXPECT_TRUE(VisBlockers.AddBlocker(&noGeometry.slot));   // a blocker that hides nothing
    // Through the origin, where its triangles lie folded to a point.
    const Vec3 below{0, 0, -5}, above{0, 0, 5};
    EXPECT_FALSE(VisBlockers.IsSegmentBlocked(&below, &above));

    SkinTarget skinned({0, 0, 0}, 1);
    ObjectSlot empty;
    EXPECT_FALSE(VisBlockers.AddBlocker(nullptr));
    EXPECT_FALSE(VisBlockers.AddBlocker(&skinned.slot));
    EXPECT_FALSE(VisBlockers.AddBlocker(&empty));
    EXPECT_EQ(VisBlockers.m_nBlockers, 2);
    EXPECT_EQ(VisBlockers.m_iMaxBlockers, 2);
}

TEST_F(Blockers, AStraddlingObjectIsSeenTwoAdjacentBlockersHideIt) {
    // Seen from the origin, the cube at depth 200 projects onto the plane at
    // depth 100 as x 35..55, y -10..10; the first blocker ends at x = 50.
    BlockerObject left({Square(-50, -50, 50, 50, 100)});
    ASSERT_TRUE(VisBlockers.AddBlocker(&left.slot));
    Target straddling({90, 0, 200}, 20);
    EXPECT_FALSE(VisBlockers.IsMeshHidden(&eye, &straddling.slot));
    Target within({40, 0, 200}, 20);
    EXPECT_TRUE(VisBlockers.IsMeshHidden(&eye, &within.slot));

    BlockerObject right({Square(50, -50, 150, 50, 100)});
    ASSERT_TRUE(VisBlockers.AddBlocker(&right.slot));
    EXPECT_TRUE(VisBlockers.IsMeshHidden(&eye, &straddling.slot));
    // Seen from beside the blockers nothing is hidden.
    const Vec3 aside{400, 0, 0};
    EXPECT_FALSE(VisBlockers.IsMeshHidden(&aside, &straddling.slot));
}

TEST_F(Blockers, OnlyTheCentreOutsideIsEnoughToBeSeen) {
    // A ring of corners behind the blocker with the position itself in front.
    BlockerObject wall({Square(-100, -100, 100, 100, 100)});
    ASSERT_TRUE(VisBlockers.AddBlocker(&wall.slot));
    Target t({0, 0, 200}, 10);
    t.slot.m_vPosition = {0, 0, 50};
    EXPECT_FALSE(VisBlockers.IsMeshHidden(&eye, &t.slot));
}

TEST_F(Blockers, ASegmentTouchingThePlaneAtAnEndDoesNotCross) {
    BlockerObject wall({Square(-100, -100, 100, 100, 100)});
    ASSERT_TRUE(VisBlockers.AddBlocker(&wall.slot));
    const struct {
        Vec3 a, b;
        bool blocked;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 100}, false},     {{0, 0, 100}, {0, 0, 200}, false}, {{0, 0, 0}, {0, 0, 100.5f}, true},
        {{0, 0, 200}, {0, 0, 0}, true},      {{0, 0, 0}, {0, 0, 99}, false},    {{150, 0, 0}, {150, 0, 200}, false},
        {{0, 0, 0}, {200, 0, 200}, true},    {{0, 0, 0}, {250, 0, 200}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisBlockers.IsSegmentBlocked(&c.a, &c.b), c.blocked) << c.b.x << " " << c.b.z;
    EXPECT_FALSE(VisBlockers.IsSegmentBlocked(nullptr, &cases[2].b));
    EXPECT_FALSE(VisBlockers.IsSegmentBlocked(&cases[2].a, nullptr));
}

TEST_F(Blockers, EachTestTakesOnlyItsOwnType) {
    BlockerObject wall({Square(-100, -100, 100, 100, 100)});
    ASSERT_TRUE(VisBlockers.AddBlocker(&wall.slot));
    Target mesh({0, 0, 200}, 10);
    SkinTarget skinned({0, 0, 200}, 10);
    EXPECT_TRUE(VisBlockers.IsMeshHidden(&eye, &mesh.slot));
    EXPECT_TRUE(VisBlockers.IsSkinMeshHidden(&eye, &skinned.slot));
    EXPECT_FALSE(VisBlockers.IsMeshHidden(&eye, &skinned.slot));
    EXPECT_FALSE(VisBlockers.IsSkinMeshHidden(&eye, &mesh.slot));
    EXPECT_FALSE(VisBlockers.IsMeshHidden(nullptr, &mesh.slot));
    EXPECT_FALSE(VisBlockers.IsMeshHidden(&eye, nullptr));
    mesh.slot.pObject = nullptr;
    EXPECT_FALSE(VisBlockers.IsMeshHidden(&eye, &mesh.slot));
    // The skinned test takes the box's corners, not a mesh's: a box sticking
    // out past the blocker is seen.
    skinned.skin.m_vMax.x = 400;
    EXPECT_FALSE(VisBlockers.IsSkinMeshHidden(&eye, &skinned.slot));
}

TEST_F(Blockers, ClearHidesNothingAndTheFiftyFirstIsRefused) {
    BlockerObject wall({Square(-100, -100, 100, 100, 100)});
    for (int i = 0; i < VisBlockers::MAX_VISIBILITY_BLOCKERS; ++i) ASSERT_TRUE(VisBlockers.AddBlocker(&wall.slot)) << i;
    EXPECT_EQ(VisBlockers.m_iMaxBlockers, 50);
    EXPECT_FALSE(VisBlockers.AddBlocker(&wall.slot));
    EXPECT_EQ(Console.GetLine(Console.kLines - 1), "* VisBlockers.cpp * AddBlocker() * MAX_VISIBILITY_BLOCKERS exceeded!");
    Target t({0, 0, 200}, 10);
    EXPECT_TRUE(VisBlockers.IsMeshHidden(&eye, &t.slot));

    VisBlockers.Clear();
    EXPECT_FALSE(VisBlockers.IsMeshHidden(&eye, &t.slot));
    EXPECT_EQ(VisBlockers.m_iMaxBlockers, 0);
    EXPECT_EQ(VisBlockers.m_Blockers[49].used, 0);
    EXPECT_EQ(VisBlockers.m_Blockers[0].object, nullptr);
    EXPECT_TRUE(VisBlockers.AddBlocker(&wall.slot));
}

}  // namespace
