// The skinned instance's sockets, its texture choice among balanced random
// substitutes, and the descriptor writers read back by the model's own
// readers. Instances are built by hand on a small node table.
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/Debug.h"
#include "platform/Random.h"
#include "platform/mesh/XFile.h"
#include "render/ERenderer.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/TempTree.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using skintest::SkinTree;

// An instance over a node table the test owns; the fixture lets go of the
// table, the sockets and the texture ids before the instance goes.
class HandMadeInstance {
public:
    explicit HandMadeInstance(std::vector<std::string> names) : nodes(names.size()) {
        for (size_t i = 0; i < names.size(); ++i) {
            std::snprintf(nodes[i].szName, sizeof nodes[i].szName, "%s", names[i].c_str());
            nodes[i].iIndex = int32_t(i);
        }
        mesh.m_pNodes = nodes.data();
        mesh.m_iNumNodes = uint32_t(nodes.size());
    }
    ~HandMadeInstance() {
        mesh.DeleteAllSockets();
        for (strSkinMeshNode& n : nodes) {
            delete[] n.pTextureIds;
            n.pTextureIds = nullptr;
        }
        Renderer.UnlinkSkinMesh(&mesh);
        mesh.m_pNodes = nullptr;
        mesh.m_iNumNodes = 0;
    }

    std::vector<strSkinMeshNode> nodes;
    ESkinMesh mesh;
};

strSkinMeshSocket Socket(const char* name, const char* bone, Vec3 offset, float pitch = 0, float yaw = 0,
                         float roll = 0) {
    strSkinMeshSocket s;
    std::snprintf(s.szName, sizeof s.szName, "%s", name);
    std::snprintf(s.szBoneName, sizeof s.szBoneName, "%s", bone);
    s.vOffset = offset;
    s.fPitch = pitch;
    s.fYaw = yaw;
    s.fRoll = roll;
    return s;
}

std::vector<std::string> SocketNames(const ESkinMesh& mesh) {
    std::vector<std::string> names;
    for (const strSkinMeshSocket* s = mesh.m_pSockets; s; s = s->pNext) names.emplace_back(s->szName);
    return names;
}

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A bone turned by yaw 30, pitch 20 and roll 10 degrees, standing at (5, 100, -7).
Mat4 TurnedBone() {
    const float d = kPi / 180.0f;
    return MatrixRotationYawPitchRoll(30 * d, 20 * d, 10 * d) * MatrixTranslation(5, 100, -7);
}

// Counts the tagged allocations of socket records.
int g_trackedSockets = 0;
void CountTrackedSockets(const char* call) {
    if (std::strcmp(call, "Debug::TrackAllocation") == 0) ++g_trackedSockets;
}

// The model's file lists "bron" twice; the instance copies the model's list
// (newest first) to its own head, so the model's later entry, the file's
// first line, comes first and answers both the query and the removal.
TEST(SkinSockets, OfTwoSocketsOfOneNameTheModelsLaterEntryWins) {
    SkinTree tree;
    ESkinMeshBase base;
    const strSkinMeshSocket first = Socket("bron", "Bip01_R_Hand", {1, 0, 0});
    const strSkinMeshSocket other = Socket("gogle", "Bip01_R_Hand", {0, 0, 0});
    const strSkinMeshSocket second = Socket("bron", "Bip01_R_Hand", {2, 0, 0});
    for (const strSkinMeshSocket* s : {&first, &other, &second}) base.AddSocket(s);

    HandMadeInstance hand({"Bip01", "Bip01_R_Hand"});
    hand.nodes[1].mCombined = MatrixTranslation(0, 50, 0);
    hand.mesh.m_pBase = &base;
    hand.mesh.CopySocketsFromBase();
    EXPECT_EQ(SocketNames(hand.mesh), (std::vector<std::string>{"bron", "gogle", "bron"}));
    for (strSkinMeshSocket* s = hand.mesh.m_pSockets; s; s = s->pNext) s->pNode = &hand.nodes[1];

    Vec3 at;
    ASSERT_TRUE(hand.mesh.GetSocketPositionAndRotation("BRON", &at, nullptr));
    ExpectNear(at, {1, 50, 0}, "the file's first bron");
    hand.mesh.RemoveSocket("Bron");
    ASSERT_TRUE(hand.mesh.GetSocketPositionAndRotation("bron", &at, nullptr));
    ExpectNear(at, {2, 50, 0}, "the other one is left");

    // Copying again starts from an empty list.
    hand.mesh.CopySocketsFromBase();
    EXPECT_EQ(SocketNames(hand.mesh).size(), 3u);
    hand.mesh.m_pBase = nullptr;
}

// With all angles 0 a socket turns as its bone: forward along the bone's Z
// row, up along its Y row. A socket's own yaw comes before the bone's turn,
// so a quarter turn of yaw points it along the bone's X row.
TEST(SkinSockets, ASocketTurnsByItsOwnAnglesThenByItsBone) {
    SkinTree tree;
    HandMadeInstance hand({"Bip01", "Bip01_Head"});
    const Mat4 bone = TurnedBone();
    hand.nodes[1].mCombined = bone;
    const strSkinMeshSocket plain = Socket("gogle", "Bip01_Head", {1, 2, 3});
    const strSkinMeshSocket turned = Socket("bron", "Bip01_Head", {0, 0, 0}, 0, 90, 0);
    for (const strSkinMeshSocket* s : {&plain, &turned}) hand.mesh.AddSocket(s)->pNode = &hand.nodes[1];

    Vec3 at;
    ERotation r;
    ASSERT_TRUE(hand.mesh.GetSocketPositionAndRotation("gogle", &at, &r));
    ExpectNear(at, TransformCoord({1, 2, 3}, bone), "the offset is in the bone's space");
    ExpectNear(r.forward, bone.Row3(2), "forward is the bone's Z row");
    ExpectNear(r.up, bone.Row3(1), "up is the bone's Y row");
    ExpectNear(r.right, bone.Row3(0), "right is the bone's X row");

    ASSERT_TRUE(hand.mesh.GetSocketPositionAndRotation("bron", nullptr, &r));
    ExpectNear(r.forward, bone.Row3(0), "a quarter yaw of the socket, then the bone");
    ExpectNear(r.up, bone.Row3(1), "the yaw keeps the bone's up");

    EXPECT_FALSE(hand.mesh.GetSocketPositionAndRotation("plecak", &at, &r));
    EXPECT_FALSE(hand.mesh.GetSocketPositionAndRotation(nullptr, &at, &r));
}

// A socket on a bone the instance lacks answers no every time, and finds the
// bone once a node of that name is there.
TEST(SkinSockets, AMissingBoneIsLookedForAgainOnEveryQuery) {
    SkinTree tree;
    HandMadeInstance hand({"Bip01", "Bip01_Spine"});
    hand.nodes[1].mCombined = MatrixTranslation(0, 90, 0);
    const strSkinMeshSocket pack = Socket("plecak", "Bip01_Spine1", {0, 10, -12});
    strSkinMeshSocket* added = hand.mesh.AddSocket(&pack);
    EXPECT_EQ(added->pNode, nullptr);
    Vec3 at;
    EXPECT_FALSE(hand.mesh.GetSocketPositionAndRotation("plecak", &at, nullptr));
    EXPECT_FALSE(hand.mesh.GetSocketPositionAndRotation("plecak", &at, nullptr));
    EXPECT_EQ(added->pNode, nullptr);

    std::snprintf(hand.nodes[1].szName, sizeof hand.nodes[1].szName, "Bip01_Spine1");
    ASSERT_TRUE(hand.mesh.GetSocketPositionAndRotation("plecak", &at, nullptr));
    EXPECT_EQ(added->pNode, &hand.nodes[1]);
    ExpectNear(at, {0, 100, -12}, "the offset from the bone found at last");
}

// Removal takes the first socket of that name, ignoring case, and nothing for
// a name none has; each record is tagged when made, and the leak checker sees
// that every one is freed.
TEST(SkinSockets, RemovingOneOrAllSocketsFreesThem) {
    SkinTree tree;
    g_trackedSockets = 0;
    CallObserver previous = SetCallObserver(CountTrackedSockets);
    HandMadeInstance hand({"Bip01"});
    for (const char* name : {"bron", "gogle", "plecak"}) {
        const strSkinMeshSocket s = Socket(name, "Bip01", {});
        hand.mesh.AddSocket(&s);
    }
    EXPECT_EQ(hand.mesh.AddSocket(nullptr), nullptr);
    SetCallObserver(previous);
    EXPECT_EQ(g_trackedSockets, 3);

    hand.mesh.RemoveSocket(nullptr);
    hand.mesh.RemoveSocket("latarka");
    EXPECT_EQ(SocketNames(hand.mesh), (std::vector<std::string>{"plecak", "gogle", "bron"}));
    hand.mesh.RemoveSocket("GOGLE");
    EXPECT_EQ(SocketNames(hand.mesh), (std::vector<std::string>{"plecak", "bron"}));
    hand.mesh.DeleteAllSockets();
    EXPECT_EQ(hand.mesh.m_pSockets, nullptr);
    hand.mesh.DeleteAllSockets();
    EXPECT_EQ(hand.mesh.m_pSockets, nullptr);
}

// A draw is kept at once when it falls on the less used index, or on one
// never drawn: with two indices every pair of picks wears both, and the count
// of each never runs ahead by more than one. A count of 0 or 1 draws nothing.
TEST(SkinTextures, BalancedPicksTakeTurnsAndSingleChoicesDrawNothing) {
    SkinTree tree;
    plat::SeedRandom(5);
    const int firstDraw = plat::Random();
    plat::SeedRandom(5);
    EXPECT_EQ(PickBalancedVariant(0), 0);
    EXPECT_EQ(PickBalancedVariant(1), 0);
    EXPECT_EQ(plat::Random(), firstDraw) << "no number was drawn";

    plat::SeedRandom(11);
    int uses[2] = {};
    for (int pair = 0; pair < 20; ++pair) {
        const int a = PickBalancedVariant(2), b = PickBalancedVariant(2);
        ASSERT_TRUE((a == 0 || a == 1) && (b == 0 || b == 1));
        EXPECT_NE(a, b) << "pair " << pair;
        ++uses[a];
        ++uses[b];
    }
    EXPECT_EQ(uses[0], uses[1]);
    // Three choices: every index once in each round of three.
    for (int round = 0; round < 5; ++round) {
        bool seen[3] = {};
        for (int i = 0; i < 3; ++i) seen[PickBalancedVariant(3)] = true;
        EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "round " << round;
    }
    // More choices than the table balances: the index still covers them all.
    for (int i = 0; i < 50; ++i) {
        const int pick = PickBalancedVariant(20);
        EXPECT_GE(pick, 0);
        EXPECT_LT(pick, 20);
    }
}

// The soldier's uniform has two substitutes: every two successive instances
// wear both, and the texture without substitutes is the same for all. Each
// instance is a user of its textures for its own material numbers.
TEST(SkinTextures, SuccessiveInstancesWearTheSubstitutesInTurn) {
    SkinTree tree;
    for (const char* file : {"mundur.tga", "mundur_oliwka.tga", "mundur_moro.tga", "skora.tga"})
        tree.Write(std::string("models/m/") + file, "");
    tree.Write("scripts/texture_substitutes.txt",
               "texture mundur.tga\nsubstitute mundur_oliwka.tga\nsubstitute mundur_moro.tga\n");
    Renderer.Create();
    Renderer.Init();
    plat::SeedRandom(3);

    ESkinMeshContainer body;
    body.TextureNames.resize(2);
    std::snprintf(body.TextureNames[0].data(), body.TextureNames[0].size(), "mundur.tga");
    std::snprintf(body.TextureNames[1].data(), body.TextureNames[1].size(), "skora.tga");
    body.NumTextureNames = 2;

    std::vector<std::string> worn;
    int skin = -1;
    for (int i = 0; i < 6; ++i) {
        HandMadeInstance hand({"zolnierz", "Bip01"});
        hand.nodes[0].pContainer = &body;
        hand.mesh.CreateTextures();
        ASSERT_NE(hand.nodes[0].pTextureIds, nullptr);
        EXPECT_EQ(hand.nodes[1].pTextureIds, nullptr) << "a node without a part has no textures";
        const strtexture* uniform = Renderer.GetTextureByID(unsigned(hand.nodes[0].pTextureIds[0]));
        ASSERT_NE(uniform, nullptr);
        worn.emplace_back(uniform->m_szName);
        if (skin < 0) skin = hand.nodes[0].pTextureIds[1];
        EXPECT_EQ(hand.nodes[0].pTextureIds[1], skin);
        ASSERT_NE(uniform->m_pSkinMeshUsers, nullptr);
        EXPECT_EQ(uniform->m_pSkinMeshUsers->m_pSkinMesh, &hand.mesh);
        EXPECT_EQ(uniform->m_pSkinMeshUsers->m_iMaterial, 0u);
        EXPECT_TRUE(uniform->m_pSkinMeshUsers->m_bRigid) << "a part without skin information";
    }
    for (size_t i = 0; i < worn.size(); ++i) {
        EXPECT_TRUE(worn[i] == "mundur_oliwka.tga" || worn[i] == "mundur_moro.tga") << worn[i];
        if (i % 2 == 1) EXPECT_NE(worn[i], worn[i - 1]) << "instances " << i - 1 << " and " << i;
    }
}

// What the writers put in the model's folder is what its readers take: the
// sockets come back in the instance's order once copied again, the node hit
// spheres and the animations' angles and speed as they were.
TEST(SkinDescriptorWriters, TheModelsReadersTakeBackWhatTheWritersWrote) {
    SkinTree tree;
    tree.Write("models/m/m.x", skintest::FramesX({{"Bip01", 0}, {"Bip01_Head", 1}, {"Bip01_R_Hand", 1}}));
    tree.Write("models/m/animations/keep.txt", "");
    ESkinMeshBase base;
    ASSERT_TRUE(base.Create("models\\m\\m.x"));
    for (const char* name : {"stoi", "idzie"}) {
        base.m_Animations.push_back(std::make_unique<strSkinAnimation>());
        std::snprintf(base.m_Animations.back()->szName, sizeof base.m_Animations.back()->szName, "%s", name);
    }

    HandMadeInstance hand({"Bip01", "Bip01_Head", "", "Bip01_R_Hand"});
    hand.mesh.m_pBase = &base;
    hand.nodes[1].Physics.bHitSphere = 1;
    hand.nodes[1].Physics.fRadius = 12.5f;
    std::snprintf(hand.nodes[1].Physics.szZone, sizeof hand.nodes[1].Physics.szZone, "glowa");
    hand.nodes[3].Physics.fRadius = 4.25f;
    std::snprintf(hand.nodes[3].Physics.szZone, sizeof hand.nodes[3].Physics.szZone, "prawa_reka");
    const strSkinMeshSocket gun = Socket("bron", "Bip01_R_Hand", {8, -2, 1}, 0, 90, 0);
    const strSkinMeshSocket goggles = Socket("gogle", "Bip01_Head", {0, 14, 9.5f}, -5.5f, 0, 3);
    hand.mesh.AddSocket(&gun);
    hand.mesh.AddSocket(&goggles);
    strSkinAnimation* animations[2] = {base.m_Animations[0].get(), base.m_Animations[1].get()};
    animations[0]->fYaw = 90;
    animations[0]->dSpeed = 1.5;
    animations[1]->fPitch = -10;
    animations[1]->fRoll = 2.5f;
    animations[1]->dSpeed = 0.75;
    hand.mesh.m_ppAnimations = animations;
    hand.mesh.m_iNumAnimations = 2;

    hand.mesh.WriteDescriptorFiles();
    EXPECT_EQ(tree.Read("models/m/sockets.txt"),
              "gogle Bip01_Head        0.000000 14.000000 9.500000      -5.500000 0.000000 3.000000\n"
              "bron Bip01_R_Hand        8.000000 -2.000000 1.000000      0.000000 90.000000 0.000000\n");
    EXPECT_EQ(tree.Read("models/m/physics.txt"),
              "Bip01   0 0.000000 \nBip01_Head   1 12.500000 glowa\nBip01_R_Hand   0 4.250000 prawa_reka\n");

    // Read back by the model.
    for (auto& a : base.m_Animations) *a = strSkinAnimation{};
    std::snprintf(base.m_Animations[0]->szName, 8, "stoi");
    std::snprintf(base.m_Animations[1]->szName, 8, "idzie");
    for (strNodePhysics& p : base.m_tNodePhysics) p = strNodePhysics{};
    base.RemoveAllSockets();
    EXPECT_TRUE(base.LoadAnimationsDesc());
    EXPECT_TRUE(base.LoadSockets());
    EXPECT_TRUE(base.LoadPhysics());

    EXPECT_FLOAT_EQ(base.m_Animations[0]->fYaw, 90);
    EXPECT_DOUBLE_EQ(base.m_Animations[0]->dSpeed, 1.5);
    EXPECT_FLOAT_EQ(base.m_Animations[1]->fPitch, -10);
    EXPECT_FLOAT_EQ(base.m_Animations[1]->fRoll, 2.5f);
    EXPECT_DOUBLE_EQ(base.m_Animations[1]->dSpeed, 0.75);

    const strNodePhysics& head = base.m_tNodePhysics[base.FindFrame("Bip01_Head")->iFrameIdx];
    EXPECT_EQ(head.bHitSphere, 1);
    EXPECT_FLOAT_EQ(head.fRadius, 12.5f);
    EXPECT_STREQ(head.szZone, "glowa");
    const strNodePhysics& hand_ = base.m_tNodePhysics[base.FindFrame("Bip01_R_Hand")->iFrameIdx];
    EXPECT_EQ(hand_.bHitSphere, 0);
    EXPECT_FLOAT_EQ(hand_.fRadius, 4.25f);
    EXPECT_STREQ(hand_.szZone, "prawa_reka");

    hand.mesh.CopySocketsFromBase();
    EXPECT_EQ(SocketNames(hand.mesh), (std::vector<std::string>{"gogle", "bron"}));
    const strSkinMeshSocket* back = hand.mesh.m_pSockets;
    EXPECT_STREQ(back->szBoneName, "Bip01_Head");
    EXPECT_EQ(back->vOffset, (Vec3{0, 14, 9.5f}));
    EXPECT_FLOAT_EQ(back->fPitch, -5.5f);
    EXPECT_FLOAT_EQ(back->fRoll, 3);
    EXPECT_FLOAT_EQ(back->pNext->fYaw, 90);

    hand.mesh.m_ppAnimations = nullptr;
    hand.mesh.m_iNumAnimations = 0;
    hand.mesh.m_pBase = nullptr;
}

// Without its model an instance has no folder to write to.
TEST(SkinDescriptorWriters, AnInstanceWithoutItsModelWritesNothing) {
    SkinTree tree;
    HandMadeInstance hand({"Bip01"});
    const strSkinMeshSocket gun = Socket("bron", "Bip01", {});
    hand.mesh.AddSocket(&gun);
    hand.mesh.WriteDescriptorFiles();
    EXPECT_FALSE(tree.Exists("sockets.txt"));
    EXPECT_FALSE(tree.Exists("physics.txt"));
}

// The prefab the debug spheres are drawn with: a closed sphere of radius 1
// about the origin, every face turned outwards (clockwise seen from outside).
TEST(SkinDebugSphere, ThePrefabIsAUnitSphereFacingOutwards) {
    const std::string bytes =
        test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/prefabs/special/skinmesh_sphere.x");
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<plat::Mesh> sphere;
    std::vector<plat::ExtendedMaterial> materials;
    std::string error;
    ASSERT_TRUE(plat::LoadMeshFromXInMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, sphere,
                                            materials, nullptr, &error))
        << error;
    ASSERT_EQ(materials.size(), 1u);
    ASSERT_GT(sphere->GetNumFaces(), 100u);
    for (uint32_t v = 0; v < sphere->GetNumVertices(); ++v)
        EXPECT_NEAR(Length(sphere->Position(v)), 1.0f, 1e-5f) << "vertex " << v;
    float area = 0;
    for (uint32_t f = 0; f < sphere->GetNumFaces(); ++f) {
        const uint32_t* i = sphere->Indices() + 3 * f;
        const Vec3 a = sphere->Position(i[0]), b = sphere->Position(i[1]), c = sphere->Position(i[2]);
        const Vec3 n = Cross(b - a, c - a);
        EXPECT_GT(Dot(n, a + b + c), 0.0f) << "face " << f << " faces inwards";
        area += 0.5f * Length(n);
    }
    EXPECT_NEAR(area, 4 * kPi, 1.0f) << "a closed surface about the size of the unit sphere";
}

} // namespace
