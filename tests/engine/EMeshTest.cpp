// Placed static meshes: creation from the shared record, transform and bounds,
// scale, the rigid-body parameter record's saved bytes.
#include "base/TextUtils.h"
#include "tests/engine/MeshEngineSupport.h"

#include <algorithm>

using namespace plat;
using meshtest::BoxX;
using meshtest::MeshTree;

namespace {

// A mesh with the object slot it needs, linked both ways. The pointers lead into the struct
// itself, so it must not be copied or moved. The slot is declared first and so outlives the mesh
// on destruction.
struct PlacedMesh {
    ObjectSlot slot;
    EMesh mesh;
    PlacedMesh() {
        slot.m_bUsed = true;
        slot.pObject = &mesh;
        mesh.m_hObject = &slot;
    }
};

// Objects made from one file share the manager's index, record and mesh, while name, textures,
// radii and state are kept in each object.
TEST(EMesh, TwoObjectsOfOneFileShareTheRecord) {
    MeshTree tree;
    tree.Write("models/box.x", BoxX({-1, -2, -3}, {1, 2, 3}));
    PlacedMesh a, b;
    ASSERT_TRUE(a.mesh.Create("Models\\Box.x"));
    ASSERT_TRUE(b.mesh.Create("models\\box.x"));
    EXPECT_EQ(a.mesh.m_nMeshIndex, b.mesh.m_nMeshIndex);
    EXPECT_EQ(a.mesh.m_pMesh, b.mesh.m_pMesh);
    EXPECT_EQ(a.mesh.GetD3DXMesh(), b.mesh.GetD3DXMesh());
    EXPECT_STREQ(a.mesh.m_szName, "models\\box.x");
    EXPECT_EQ(a.mesh.GetNumFaces(), 12u);
    // The 12 triangles share the box's 8 corners, so no vertex was split.
    EXPECT_EQ(a.mesh.GetNumVertices(), 8u);
    EXPECT_EQ(a.mesh.m_nSubsets, 1);
    EXPECT_EQ(a.mesh.m_MeshPolygons[0], 12);
    EXPECT_GT(a.mesh.m_TextureIDs[0], 0);   // "box.tga" is registered, missing or not
    EXPECT_EQ(a.mesh.m_fRadius, Length(Vec3{1, 2, 3}));
    EXPECT_EQ(a.slot.m_fRange, a.mesh.m_fRadius);
    // The squared distance to the corner: 1 + 4 + 9 = 14.
    EXPECT_EQ(a.mesh.m_fProbeRadiusSq, 14.0f);
    EXPECT_EQ(a.mesh.m_fFade, 0.001f);
    EXPECT_TRUE(a.mesh.m_bCreated);
    a.mesh.Destroy();
    EXPECT_FALSE(a.mesh.m_bCreated);
    // Destroying one object must not pull the shared mesh from under the other.
    EXPECT_EQ(b.mesh.GetVideoMesh(), MeshMgr.GetVideoMesh(b.mesh.m_nMeshIndex));

    EMesh none;
    EXPECT_FALSE(none.Create(""));
    EXPECT_FALSE(none.Create("models\\nothing.x"));
    EXPECT_TRUE(tree.ConsoleSaid("MeshMgr returns INVALID code"));
    // After a failed Create the object can still be asked: it answers with zero faces and a null
    // mesh.
    EXPECT_EQ(none.GetNumFaces(), 0u);
    EXPECT_EQ(none.GetVideoMesh(), nullptr);
}

// Subsets stop at 256 while the material list keeps all 300 entries, so the size of that list is
// not the number of subsets.
TEST(EMesh, MoreThan256MaterialsKeep256Subsets) {
    MeshTree tree;
    tree.Write("models/lots.x", meshtest::TrianglesX(300));
    EMesh mesh;
    ASSERT_TRUE(mesh.Create("models\\lots.x"));
    EXPECT_EQ(mesh.m_nSubsets, EMesh::kMaxSubsets);
    EXPECT_EQ(mesh.m_pMeshMaterials.size(), 300u);
}

TEST(EMesh, SubsetReportGoesToItsFileWhenAsked) {
    MeshTree tree;
    tree.Write("models/box.x", BoxX({0, 0, 0}, {1, 1, 1}));
    // Has to be set before Create, which is what writes the report.
    GameSettings.raportsubsets = true;
    EMesh mesh;
    ASSERT_TRUE(mesh.Create("models\\box.x"));
    // The whole file is compared, the empty line at its start included, so the wording and the
    // line breaks are fixed.
    EXPECT_EQ(tree.Read("!subsets.txt"), "\nmesh name: models\\box.x\nilosc subsetow: 1\nsubset #0, name: box.tga\n");
}

TEST(EMesh, TransformPlacesTheBoxAndItsCorners) {
    MeshTree tree;
    tree.Write("models/box.x", BoxX({-1, -1, -1}, {1, 1, 1}));
    PlacedMesh p;
    ASSERT_TRUE(p.mesh.Create("models\\box.x"));
    // All action angles 0: exactly the base orientation.
    ERotation yaw(kPi / 2, 0, 0);
    // Writing the slot's position does not move the mesh by itself. SetRotation recomputes the
    // transform and picks the position up, so the order of these two lines matters.
    p.slot.m_vPosition = {100, 0, 0};
    p.mesh.SetRotation(yaw);
    EXPECT_EQ(p.mesh.m_qOrientation, yaw.quaternion);
    ERotation got;
    p.mesh.GetRotation(got);
    EXPECT_EQ(got.quaternion, yaw.quaternion);
    EXPECT_EQ(p.slot.m_Rotation.quaternion, yaw.quaternion);
    EXPECT_EQ(p.mesh.m_vPosition, (Vec3{100, 0, 0}));
    EXPECT_TRUE(Near(p.mesh.m_vWorldMin, Vec3{99, -1, -1}));
    EXPECT_TRUE(Near(p.mesh.m_vWorldMax, Vec3{101, 1, 1}));
    // Corner 1 is (max x, min y, min z); a quarter yaw takes +x to -z.
    EXPECT_TRUE(Near(p.mesh.m_vWorldCorners[1], Vec3{99, -1, -1}));
    Mat4 world;
    p.mesh.GetWorldMatrix(world);
    EXPECT_TRUE(Near(p.mesh.m_mInvWorld * world, Mat4{}));

    // The surface of the world box is inside.
    EXPECT_TRUE(p.mesh.IsPointInBounds({101, 1, 1}));
    EXPECT_TRUE(p.mesh.IsPointInBounds({100, 0, -1}));
    EXPECT_FALSE(p.mesh.IsPointInBounds({101.01f, 0, 0}));
    Vec3 s0{90, 0, 0}, s1{110, 0, 0}, s2{90, 5, 0};
    EXPECT_TRUE(p.mesh.SegmentTouchesBox(&s0, &s1));
    // This segment stays at x = 90, and the box begins at 99.
    EXPECT_FALSE(p.mesh.SegmentTouchesBox(&s0, &s2));
    EXPECT_FALSE(p.mesh.SegmentTouchesBox(&s0, nullptr));

    // A running action's angles turn the base orientation about its own axes.
    const float angles[3] = {0, 0, 90};
    // Action angles are in degrees. The third one turns about the same axis as the yaw, so 90 on
    // top of the quarter turn makes the half turn expected below.
    std::copy(angles, angles + 3, p.slot.m_Action.angles);
    p.mesh.UpdateTransform();
    ERotation twice(kPi, 0, 0);
    // Matrices are compared because a quaternion and its negative stand for the same rotation.
    EXPECT_TRUE(Near(MatrixRotationQuaternion(p.mesh.m_qOrientation), twice.matrix));
}

// An uneven scale acts on the radius through its largest factor: 2 doubles the radius and
// multiplies the squared probe radius by 4. The box grows along x only.
TEST(EMesh, ScaleScalesTheRadii) {
    MeshTree tree;
    tree.Write("models/box.x", BoxX({-1, -1, -1}, {1, 1, 1}));
    PlacedMesh p;
    ASSERT_TRUE(p.mesh.Create("models\\box.x"));
    float radius = p.mesh.m_fRadius, probe = p.mesh.m_fScaledProbeRadiusSq;
    p.mesh.SetScale({2, 1, 1});
    EXPECT_EQ(p.mesh.m_fScaledRadius, 2 * radius);
    EXPECT_EQ(p.mesh.m_fScaledProbeRadiusSq, 4 * probe);
    EXPECT_EQ(p.slot.m_fRange, 2 * radius);
    EXPECT_TRUE(Near(p.mesh.m_vWorldMax, Vec3{2, 1, 1}));
    Vec3 scale;
    p.mesh.GetScale(&scale);
    EXPECT_EQ(scale, (Vec3{2, 1, 1}));
    p.mesh.GetScale(nullptr);
}

// Saved data depends on these offsets, so a field that moves or changes its width breaks what was
// written before.
TEST(EMesh, RigidBodyParamsKeepTheirSavedBytes) {
    RigidBodyPhysicsParams p;
    uint8_t bytes[RigidBodyPhysicsParams::kBytes];
    p.ToBytes(bytes);
    // Copies the four bytes out, which avoids reading a byte array through a float pointer.
    auto f32 = [&](size_t at) {
        float f;
        std::memcpy(&f, bytes + at, 4);
        return f;
    };
    // The defaults at their offsets.
    EXPECT_EQ(f32(4), 8.0f);
    EXPECT_EQ((std::vector<uint8_t>(bytes + 8, bytes + 16)), (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f32(16), 1.0f);
    EXPECT_EQ(f32(120), 1.0f);
    EXPECT_EQ(bytes[20], 0);

    p.bodyKind = 3;
    CopyText(p.szJointMySocket, sizeof p.szJointMySocket, "hinge");
    CopyText(p.szSoundFileName, sizeof p.szSoundFileName, "sounds\\creak.wav");
    // Entry 24 is the last of the table: it starts at 685 + 24 * 32 = 1453 and ends at 1485, where
    // the prefab name begins.
    CopyText(p.szDisableCollisionWith[24], 32, "door_frame");
    CopyText(p.szConstructionPrefab, sizeof p.szConstructionPrefab, "prefabs\\crate.x");
    p.collisionSoundValue = 0.5f;
    p.ToBytes(bytes);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 21)), "hinge");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 156)), "sounds\\creak.wav");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 685 + 24 * 32)), "door_frame");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 1485)), "prefabs\\crate.x");
    EXPECT_EQ(f32(680), 0.5f);
    RigidBodyPhysicsParams back;
    back.FromBytes(bytes);
    uint8_t again[RigidBodyPhysicsParams::kBytes];
    back.ToBytes(again);
    // Comparing the bytes and not the structs covers the whole saved form and leaves out any
    // padding in memory.
    EXPECT_EQ(0, std::memcmp(bytes, again, sizeof bytes));

    // A text without its end in the bytes is cut at its width.
    std::memset(bytes + 21, 'x', 32);
    back.FromBytes(bytes);
    EXPECT_EQ(std::strlen(back.szJointMySocket), 31u);

    EMesh mesh;
    mesh.SetRigidBodyParams(&p);
    RigidBodyPhysicsParams out;
    mesh.GetRigidBodyParams(&out);
    EXPECT_EQ(out.bodyKind, 3);
    // A null record is accepted here.
    mesh.SetRigidBodyParams(nullptr);
    out.Reset();
    EXPECT_EQ(out.bodyKind, 0);
    EXPECT_EQ(out.frictionCoef, 1.0f);
}

TEST(EMesh, SmallRecordsAndSwitches) {
    EMesh mesh;
    path_generation pg;
    mesh.GetPathGeneration(&pg);
    EXPECT_EQ(pg.step, 96.0f);
    EXPECT_EQ(pg.maxPlaces, 2000);
    // Get hands out a copy, so a change has no effect on the mesh until it is passed back through
    // Set.
    pg.enabled = 1;
    mesh.SetPathGeneration(&pg);
    path_generation out;
    mesh.GetPathGeneration(&out);
    EXPECT_EQ(out.enabled, 1);
    char name[256];
    float interval = 0;
    mesh.GetBushSound(name, sizeof name, &interval);
    EXPECT_EQ(interval, 2.0f);
    mesh.SetBushSound("sounds\\bush.wav", 3.0f);
    mesh.GetBushSound(name, sizeof name, &interval);
    EXPECT_STREQ(name, "sounds\\bush.wav");
    mesh.StartTopple(true, 2.0f, 10.0f, 180.0f);
    EXPECT_TRUE(mesh.m_bTopple);
    // The speed is given in degrees and kept in radians: 180 becomes about 3.14.
    EXPECT_EQ(mesh.m_fToppleTurnSpeed, 180.0f * 0.017453292f);
    // A zero second argument switches the topple off even though the first one asks for it.
    mesh.StartTopple(true, 0.0f, 10.0f, 180.0f);
    EXPECT_FALSE(mesh.m_bTopple);
    mesh.SetLightmapTexture("maps\\lm.tga");
    EXPECT_GT(mesh.m_nLightmapTexture, 0);
    // A new mesh stands up: a quarter turn of pitch.
    EXPECT_TRUE(Near(MatrixRotationQuaternion(mesh.m_qOrientation), MatrixRotationX(kPi / 2)));
}

} // namespace
