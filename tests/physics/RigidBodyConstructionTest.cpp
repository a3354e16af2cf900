// Building box bodies for mesh objects: the construction object from the box
// prefab scaled to the object, particles, faces, the box tensor, the rules of
// thrown items and grenades, refusals, the face-orientation report, release.
#include "collision/ECollisionMgr.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <cmath>
#include <ostream>
#include <limits>
#include <set>

namespace {

using physicstest::BoxParams;
using physicstest::PhysicsScene;


class RigidBodyConstructionTest : public ::testing::Test {
protected:
    RigidBodyConstructionTest() { PhysicsScene::MakeBoxPrefab(); }

    // A crate model from (-8, 0, -8) to (8, 16, 8), as the world's crates are.
    static HOBJECT AddCrate(const char* name, const RigidBodyPhysicsParams& params, const Vec3& scale = {1, 1, 1},
                            const Vec3& position = {100, 50, -20}) {
        return PhysicsScene::AddBodyObject(name, {-8, 0, -8}, {8, 16, 8}, position, params, scale);
    }
    static uint32_t Flags(HOBJECT h) {
        uint32_t f = 0;
        Engine.GetObjectFlags(h, &f);
        return f;
    }

    PhysicsScene scene;
};

TEST_F(RigidBodyConstructionTest, AScaledBoxGetsItsSizeTensorParticlesAndConstructionObject) {
    const HOBJECT crate = AddCrate("crate", BoxParams(8), {2, 1, 1});
    ASSERT_TRUE(crate);
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(crate));
    EXPECT_FALSE(scene.ConsoleSaid("ERROR")) << "no complaint about the box prefab";

    // s = (32, 16, 16): the box tensor of mass 8.
    const ERigidBodyState& s = body.m_State;
    EXPECT_NEAR(s.Ibody[0], 8 * (16.0 * 16 + 16 * 16) / 12, 1e-9);   // 341.33
    EXPECT_NEAR(s.Ibody[4], 8 * (32.0 * 32 + 16 * 16) / 12, 1e-9);   // 853.33
    EXPECT_NEAR(s.Ibody[8], 8 * (32.0 * 32 + 16 * 16) / 12, 1e-9);
    EXPECT_EQ(s.Ibody[1], 0.0);
    EXPECT_DOUBLE_EQ(s.Ibodyinv[0], 1 / s.Ibody[0]);
    EXPECT_EQ(s.mass, 8.0);

    // The prefab's eight corners times s, unwelded, and its twelve faces.
    ASSERT_EQ(body.m_iNumParticles, 8u);
    EXPECT_EQ(body.m_iNumFaces, 12u);
    for (uint32_t i = 0; i < body.m_iNumParticles; ++i) {
        const RigidBodyParticle& p = body.m_pParticles[i];
        EXPECT_EQ(std::fabs(p.body[0]), 16.0);
        EXPECT_EQ(std::fabs(p.body[1]), 8.0);
        EXPECT_EQ(std::fabs(p.body[2]), 8.0);
        // At rest where the object stands, unturned.
        EXPECT_EQ(p.world[0], p.body[0] + 100);
        EXPECT_EQ(p.world[1], p.body[1] + 50);
    }
    for (uint32_t i = 0; i < body.m_iNumFaces * 3; ++i) EXPECT_LT(body.m_pFaces[i], 8u);

    HOBJECT shape = nullptr;
    body.GetConstructionObject(&shape);
    ASSERT_TRUE(shape);
    EXPECT_STREQ(shape->m_szName, "physics_for_crate");
    EXPECT_EQ(Flags(shape), 140u);
    uint32_t flags2 = 0;
    Engine.GetObjectFlags2(shape, &flags2);
    EXPECT_EQ(flags2, 0x1000u);
    float sx = 0, sy = 0, sz = 0;
    Engine.GetObjectScale(shape, &sx, &sy, &sz);
    EXPECT_EQ(sx, 32.0f);
    EXPECT_EQ(sy, 16.0f);
    EXPECT_EQ(sz, 16.0f);
    Vec3 at;
    Engine.GetObjectPosition(shape, &at);
    EXPECT_TRUE(coltest::Near(at, Vec3{100, 50, -20}));

    // Only the construction object collides now.
    EXPECT_EQ(Flags(crate) & OF_COLLIDE, 0u);
    HOBJECT moved = nullptr;
    body.GetObject(&moved);
    EXPECT_EQ(moved, crate);
    EXPECT_EQ(body.m_vScale, (Vec3{2, 1, 1}));
    EXPECT_STREQ(body.m_Params.szConstructionPrefab, physicstest::kBoxPrefab);
    RigidBodyPhysicsParams own;
    Engine.GetRigidBodyParams(crate, &own);
    EXPECT_STREQ(own.szConstructionPrefab, "");   // the object's record keeps its own

    // At rest, awake but not counted, with a finder around the local box.
    EXPECT_TRUE(body.IsAwake());
    EXPECT_EQ(RigidBodySimulation.m_iNumAwake, 0);
    EXPECT_EQ(s.x[0], 100.0);
    EXPECT_EQ(s.q[3], 1.0);
    EXPECT_EQ(s.P[1], 0.0);
    const double reach = std::sqrt(16.0 * 16 + 8 * 8 + 8 * 8) + 1;
    EXPECT_DOUBLE_EQ(body.m_vLocalBoxMax[0], reach);
    EXPECT_DOUBLE_EQ(body.m_vLocalBoxMin[2], -reach);
    ASSERT_TRUE(body.GetFinder());
    EXPECT_NEAR(body.GetFinder()->vWorldMin.x, 100 - reach, 1e-4);
    EXPECT_NE(body.m_pTrojkaty, nullptr);
    EXPECT_EQ(body.m_iNumTrojkaty, 0u);
    EXPECT_EQ(body.m_bExcludedPending, 1);
}

TEST_F(RigidBodyConstructionTest, TheConstructionObjectsNameIsCutAt31Characters) {
    const char* longName = "a_crate_with_a_name_of_forty_characters_";   // 40 characters
    const HOBJECT crate = AddCrate(longName, BoxParams());
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(crate));
    HOBJECT shape = nullptr;
    body.GetConstructionObject(&shape);
    EXPECT_EQ(std::string(shape->m_szName), "physics_for_" + std::string(longName, 19));
}

TEST_F(RigidBodyConstructionTest, AThrownItemIsABoxThatGivesNoCollisionGeometry) {
    RigidBodyPhysicsParams params = BoxParams();
    params.bodyKind = 4;
    params.bAsBox = 1;
    const HOBJECT item = AddCrate("item", params);
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(item));

    RigidBodyPhysicsParams own;
    Engine.GetRigidBodyParams(item, &own);
    for (const RigidBodyPhysicsParams* p : {&body.m_Params, &own}) {
        EXPECT_EQ(p->bodyKind, 1);
        EXPECT_EQ(p->frictionCoef, 0.93f);
        EXPECT_EQ(p->generalSwitch, 0);
        EXPECT_EQ(p->reactAfterBulletHit, 0);
        EXPECT_EQ(p->reactAfterExplosion, 0);
    }
    HOBJECT shape = nullptr;
    body.GetConstructionObject(&shape);
    EXPECT_EQ(Flags(shape), 140u & ~OF_COLLIDE);
}

TEST_F(RigidBodyConstructionTest, AGrenadeBecomesASphereWhichIsNotBuiltYet) {
    RigidBodyPhysicsParams params = BoxParams();
    params.bodyKind = 4;
    params.bAsSphere = 1;
    const HOBJECT grenade = AddCrate("grenade", params);
    const int objects = Engine.GetObjectCount();
    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(grenade));
    EXPECT_EQ(PhysicsScene::Line(0), "ERigidBodyPhysics: only box bodies are built so far; no body for grenade");

    RigidBodyPhysicsParams own;
    Engine.GetRigidBodyParams(grenade, &own);
    EXPECT_EQ(own.bodyKind, 3);
    EXPECT_EQ(own.frictionCoef, 0.62f);
    EXPECT_EQ(own.generalSwitch, 0);
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    EXPECT_NE(Flags(grenade) & OF_COLLIDE, 0u);
}

TEST_F(RigidBodyConstructionTest, JoinedBodiesTakeNoCollisionGeometry) {
    RigidBodyPhysicsParams params = BoxParams();
    params.jointSwitch = 1;
    const HOBJECT link = AddCrate("link", params);
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(link));
    EXPECT_EQ(body.m_Params.disableAllCollisions, 1);
    HOBJECT shape = nullptr;
    body.GetConstructionObject(&shape);
    EXPECT_EQ(Flags(shape) & OF_COLLIDE, 0u);
}

// Objects that get no body: the object keeps its collision and no
// construction object is left behind.
struct RefusalCase {
    const char* what;
    int32_t type;
    float mass;
    bool editor;
    const char* line;   // null: refused without a line
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class RefusalTest : public RigidBodyConstructionTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, TheObjectIsLeftAsItWas) {
    const RefusalCase c = GetParam();
    RigidBodyPhysicsParams params = BoxParams(c.mass);
    params.bodyKind = c.type;
    const HOBJECT crate = AddCrate("crate", params);
    GameSettings.m_bEditorMode = c.editor;
    const int objects = Engine.GetObjectCount();
    Console.Print("before");

    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(crate)) << c.what;
    EXPECT_FALSE(body.IsConstructed());
    EXPECT_EQ(PhysicsScene::Line(0), c.line ? c.line : "before") << c.what;
    EXPECT_EQ(Engine.GetObjectCount(), objects) << c.what;
    EXPECT_NE(Flags(crate) & OF_COLLIDE, 0u) << c.what;
    HOBJECT none = crate;
    body.GetConstructionObject(&none);
    EXPECT_EQ(none, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"no body asked for", 0, 8, false, nullptr},
        RefusalCase{"editor mode", 1, 8, true, nullptr},
        RefusalCase{"cylinder", 2, 8, false, "ERigidBodyPhysics: only box bodies are built so far; no body for crate"},
        RefusalCase{"construction prefab", 4, 8, false,
                    "ERigidBodyPhysics: only box bodies are built so far; no body for crate"},
        RefusalCase{"unknown type", 9, 8, false, "ERigidBodyPhysics: unknown body type; no body for crate"},
        RefusalCase{"mass zero", 1, 0, false, "ERigidBodyPhysics: mass must be above 0; no body for crate"},
        RefusalCase{"mass negative", 1, -2, false, "ERigidBodyPhysics: mass must be above 0; no body for crate"},
        RefusalCase{"mass not a number", 1, std::numeric_limits<float>::quiet_NaN(), false,
                    "ERigidBodyPhysics: mass must be above 0; no body for crate"}));

TEST_F(RigidBodyConstructionTest, ObjectsThatAreNoMeshesGetNoBody) {
    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(nullptr));
    ObjectDesc light;
    light.type = OT_LIGHT;
    const HOBJECT lamp = Engine.AddObject(&light);
    ASSERT_TRUE(lamp);
    EXPECT_FALSE(body.Create(lamp));
}

TEST(RigidBodyMissingPrefabTest, IsReportedAndTheObjectKeepsItsCollision) {
    PhysicsScene scene;   // no box prefab in this data tree
    const HOBJECT crate = PhysicsScene::AddBodyObject("crate", {-8, 0, -8}, {8, 16, 8}, {}, BoxParams());
    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(crate));
    EXPECT_TRUE(scene.ConsoleSaid("ERROR in ERigidBodyPhysics: construction object creation failed!"));
    EXPECT_TRUE(scene.ConsoleSaid("construction prefab failed: prefabs\\special\\rigidbody_box.x"));
    uint32_t flags = 0;
    Engine.GetObjectFlags(crate, &flags);
    EXPECT_NE(flags & OF_COLLIDE, 0u);
}

TEST_F(RigidBodyConstructionTest, ABodyWithoutAFinderIsRefused) {
    // Take every finder the collision manager has.
    std::vector<CollisionFinder*> taken;
    const Vec3 lo{0, 0, 0}, hi{1, 1, 1};
    while (CollisionFinder* f = CollisionMgr.AddBoxFinder(&lo, &hi)) taken.push_back(f);
    const HOBJECT crate = AddCrate("crate", BoxParams());
    const int objects = Engine.GetObjectCount();
    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(crate));
    EXPECT_EQ(PhysicsScene::Line(0), "ERigidBodyPhysics: no collision finder left for the body of crate");
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    EXPECT_NE(Flags(crate) & OF_COLLIDE, 0u);
    for (CollisionFinder* f : taken) CollisionMgr.RemoveFinder(f);
}

TEST_F(RigidBodyConstructionTest, InwardFacesAreReportedAndOutwardOnesAreNot) {
    const HOBJECT crate = AddCrate("crate", BoxParams());
    {
        ERigidBodyPhysics body;
        ASSERT_TRUE(body.Create(crate));
        EXPECT_FALSE(scene.ConsoleSaid("DZIWNA SPRAWA"));
    }
    MeshMgr.DeleteAll();
    PhysicsScene::MakeBoxPrefab(/*inward=*/true);
    const HOBJECT second = AddCrate("second", BoxParams());
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(second));
    EXPECT_EQ(scene.ConsoleCount("ERROR: #xxx DZIWNA SPRAWA... normal vABCN NIE wskazuje na zewnatrz obiektu "
                                 "m_hConstructionObj......"),
              12u);
    EXPECT_EQ(scene.ConsoleCount("   BOX physics"), 12u);
    EXPECT_TRUE(scene.ConsoleSaid("object_name: physics_for_second"));
    EXPECT_TRUE(scene.ConsoleSaid("nr_face: 11"));
    EXPECT_TRUE(body.IsConstructed());   // reported, built all the same
}

TEST_F(RigidBodyConstructionTest, InitPutsAMovedBodyBackToRestWhereItsObjectStands) {
    const HOBJECT crate = AddCrate("crate", BoxParams());
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(crate));
    CollisionFinder* finder = body.GetFinder();
    rb::Set(body.m_State.P, 5, 5, 5);
    body.m_bAwake = 0;
    const Vec3 elsewhere{-300, 10, 40};
    ERotation turned(0.7f, 0, 0);
    Engine.SetObjectPositionAndRotation(crate, &elsewhere, &turned, false);

    ASSERT_TRUE(body.Init());
    EXPECT_EQ(body.GetFinder(), finder);   // moved, not made again
    EXPECT_NEAR(finder->vWorldMin.x, -300 - body.m_vLocalBoxMax[0], 1e-3);
    EXPECT_TRUE(body.IsAwake());
    EXPECT_EQ(body.m_State.P[0], 0.0);
    EXPECT_EQ(body.m_State.x[0], -300.0);
    EXPECT_NEAR(body.m_State.q[1], turned.quaternion.y, 1e-7);
    // The particles follow the turn: world = R body + x.
    const RigidBodyParticle& p = body.m_pParticles[0];
    double expected[3];
    rb::MulMatVec(expected, body.m_State.R, p.body);
    EXPECT_NEAR(p.world[0], expected[0] - 300, 1e-9);
    EXPECT_NEAR(p.world[2], expected[2] + 40, 1e-9);
}

TEST_F(RigidBodyConstructionTest, ReleaseAndRebuildLeaveNothingBehind) {
    plat::SoundDevice::UseLoopbackAsDefault(audiotest::kRate, 2);
    SoundMgr.Init();
    const std::vector<uint8_t> wave = audiotest::WaveImage(1, audiotest::kRate, 16, audiotest::Sine(441, 0.25f));
    scene.Write("knock.wav", std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
    RigidBodyPhysicsParams params = BoxParams();
    std::snprintf(params.szSoundFileName, sizeof params.szSoundFileName, "knock.wav");
    std::snprintf(params.szCollisionSound, sizeof params.szCollisionSound, "knock.wav");
    const HOBJECT crate = AddCrate("crate", params);
    const int objects = Engine.GetObjectCount();
    const int sounds = SoundMgr.GetSoundCount();
    {
        ERigidBodyPhysics body;
        ASSERT_TRUE(body.Create(crate));
        EXPECT_TRUE(body.m_pRollingSound && body.m_pRollingSound->buffer3D);
        EXPECT_TRUE(body.m_pCollisionSound[0] && body.m_pCollisionSound[1]);
        EXPECT_NE(body.m_pCollisionSound[0], body.m_pCollisionSound[1]);
        EXPECT_EQ(SoundMgr.GetSoundCount(), sounds + 3);
        HOBJECT first = nullptr;
        body.GetConstructionObject(&first);

        // Building again releases the first construction.
        ASSERT_TRUE(body.Create(crate));
        EXPECT_EQ(Engine.GetObjectCount(), objects + 1);
        EXPECT_EQ(SoundMgr.GetSoundCount(), sounds + 3);

        body.Release();
        EXPECT_FALSE(body.IsConstructed());
        HOBJECT none = crate;
        body.GetObject(&none);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(body.GetFinder(), nullptr);
        EXPECT_EQ(Engine.GetObjectCount(), objects);
        EXPECT_EQ(SoundMgr.GetSoundCount(), sounds);
        EXPECT_EQ(body.m_pParticles, nullptr);
        body.Release();   // a second release does nothing
    }
    SoundMgr.Destroy();
    plat::SoundDevice::UseLoopbackAsDefault(0);
}

}   // namespace
