// Building bodies for mesh objects: the construction object from a shape
// prefab scaled to the object or from the object's own construction prefab,
// particles, faces, the tensors, the rules of thrown items and grenades,
// refusals, the face-orientation report, release.
#include "collision/ECollisionMgr.h"
#include "physics/RigidBodyParametersMgr.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/physics/InertiaShapes.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <cmath>
#include <ostream>
#include <limits>
#include <set>
#include <tuple>

namespace {

using physicstest::BoxParams;
using physicstest::PhysicsScene;

// Drives ERigidBodyPhysics through Create, Init and Release and checks both sides of the result:
// the body's own fields, and what changed in the engine's objects, the console, the finders and
// the sounds. A test makes the prefab meshes it needs, adds an object whose parameters select the
// kind of body, and calls Create on a local body. The meshes have to exist before Create, so the
// fixture makes the box prefab up front and the tests add the other shapes on demand. Engine and
// managers are global, so object and sound counts are taken just before the step under test and
// compared after it.
constexpr const char* kCylinderPrefab = "prefabs\\special\\rigidbody_cylinder.x";
constexpr const char* kSpherePrefab = "prefabs\\special\\rigidbody_sphere.x";

// A closed model whose faces are turned so that (b - a) x (c - a) points away
// from the origin inside it (outwards, as the prefabs wind them), or towards
// it when `inward`.
coltest::Model& MakeClosed(const std::string& name, const std::vector<Vec3>& vertices,
                           std::vector<coltest::Face> faces, bool inward = false) {
    for (coltest::Face& f : faces) {
        const Vec3 a = vertices[f[0]], b = vertices[f[1]], c = vertices[f[2]];
        // The sum a + b + c points from the origin towards the middle of the face, so a positive
        // dot product means that the normal looks outward. Swapping two corners reverses the
        // normal. The input faces may therefore be wound either way, but the origin must lie
        // inside the model and off the plane of each face, or the sign says nothing.
        if ((Dot(Cross(b - a, c - a), a + b + c) > 0) == inward) std::swap(f[1], f[2]);
    }
    coltest::Model& model = coltest::MakeModel(name, vertices, faces);
    PhysicsScene::Install(name.c_str());
    return model;
}

// A six-sided prism of height 1 and diameter 1 standing along y.
void MakeCylinderPrefab(bool inward = false) {
    // Vertices 0 to 5 are the lower ring and 6 to 11 the upper one, a sixth of a turn apart, so k
    // + 6 stands right above k.
    std::vector<Vec3> v;
    for (float y : {-0.5f, 0.5f})
        for (int k = 0; k < 6; ++k)
            v.push_back({0.5f * std::cos(float(k) * 1.0471976f), y, 0.5f * std::sin(float(k) * 1.0471976f)});
    std::vector<coltest::Face> faces;
    for (uint32_t k = 0; k < 6; ++k) {
        // Wraps the last side back to the first corner: for k = 5 the two triangles are 5, 0, 6
        // and 5, 6, 11.
        const uint32_t n = (k + 1) % 6;
        faces.push_back({k, n, n + 6});
        faces.push_back({k, n + 6, k + 6});
        // Each end is a fan around its first corner, which needs k from 1 to 4 only. That makes 12
        // side and 8 end triangles, the 20 faces the inward cylinder case counts on. Both fans are
        // listed in the same direction, which is wrong for one of them until MakeClosed turns it.
        if (k >= 1 && k <= 4) {
            faces.push_back({0, k, k + 1});
            faces.push_back({6, k + 6, k + 7});
        }
    }
    MakeClosed(kCylinderPrefab, v, faces, inward);
}

// An octahedron of diameter 1: the roundest sphere of six points.
void MakeSpherePrefab() {
    const std::vector<Vec3> v = {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 0.5f, 0}, {0, -0.5f, 0}, {0, 0, 0.5f}, {0, 0, -0.5f}};
    std::vector<coltest::Face> faces;
    // One vertex from each axis gives 2 x 2 x 2 = 8 triangles of mixed winding, which MakeClosed
    // then evens out.
    for (uint32_t x : {0u, 1u})
        for (uint32_t y : {2u, 3u})
            for (uint32_t z : {4u, 5u}) faces.push_back({x, y, z});
    MakeClosed(kSpherePrefab, v, faces);
}

// A cube from -half to half whose six sides have four corners of their own:
// 24 vertices at 8 places.
void MakeSplitCube(const std::string& name, float half = 0.5f, bool inward = false) {
    const inertiatest::TriangleList box = inertiatest::SplitFaceBox({-half, -half, -half}, {half, half, half});
    std::vector<coltest::Face> faces;
    // Takes the indices over three at a time without joining corners at equal positions, so the
    // welding is left to the construction of the body.
    for (size_t i = 0; i + 2 < box.indices.size(); i += 3)
        faces.push_back({box.indices[i], box.indices[i + 1], box.indices[i + 2]});
    MakeClosed(name, box.vertices, faces, inward);
}

// The scene is a member, so it stands before the constructor's body makes the box prefab in it,
// and it goes only after a test's local bodies have been destroyed. A body kept beyond its test
// would outlive the engine table it refers to.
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

    // The prefab's eight corners times s, and its twelve faces.
    ASSERT_EQ(body.m_iNumParticles, 8u);
    EXPECT_EQ(body.m_iNumFaces, 12u);
    for (uint32_t i = 0; i < body.m_iNumParticles; ++i) {
        const RigidBodyParticle& p = body.m_pParticles[i];
        // The prefab's corners lie half a unit from its centre, so the size (32, 16, 16) puts them
        // at 16, 8 and 8.
        EXPECT_EQ(std::fabs(p.body[0]), 16.0);
        EXPECT_EQ(std::fabs(p.body[1]), 8.0);
        EXPECT_EQ(std::fabs(p.body[2]), 8.0);
        // At rest where the object stands, unturned.
        EXPECT_EQ(p.world[0], p.body[0] + 100);
        // The body is centred on the object's position, not on the middle of the model box, which
        // runs from 0 to 16 in y: the corners end up at 42 and 58.
        EXPECT_EQ(p.world[1], p.body[1] + 50);
    }
    // Face entries index the particles, so with eight of them a value above 7 would read past the
    // array.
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
    // The object's own scale is kept apart from the size of the construction object: (2, 1, 1)
    // here against (32, 16, 16) there.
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
    // Half the diagonal of the box plus 1, used alike on each axis, so that the local box holds
    // the body however it turns. Here it is sqrt(256 + 64 + 64) + 1 = 20.6, which puts the
    // finder's lower x at 100 - 20.6 = 79.4.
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
    // The prefix takes 12 of the 31 characters, which leaves 19 for the object's name.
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
    // Create turns kind 4 with bAsBox into kind 1 and writes the changed values to the body's copy
    // and to the object's record alike. The construction prefab's name is treated differently: it
    // is filled in only in the body's copy.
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

TEST_F(RigidBodyConstructionTest, AGrenadeBecomesASphereBodyAndItsObjectIsToldSo) {
    MakeSpherePrefab();
    RigidBodyPhysicsParams params = BoxParams();
    params.bodyKind = 4;
    params.bAsSphere = 1;
    const HOBJECT grenade = AddCrate("grenade", params);
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(grenade));

    RigidBodyPhysicsParams own;
    Engine.GetRigidBodyParams(grenade, &own);
    // The same conversion as for a thrown box, and again in both places, but it ends in kind 3
    // with a friction of its own, and the reaction to bullet hits is on.
    for (const RigidBodyPhysicsParams* p : {&body.m_Params, &own}) {
        EXPECT_EQ(p->bodyKind, 3);
        EXPECT_EQ(p->frictionCoef, 0.62f);
        EXPECT_EQ(p->generalSwitch, 0);
        EXPECT_EQ(p->reactAfterBulletHit, 1);
    }
    EXPECT_STREQ(body.m_Params.szConstructionPrefab, kSpherePrefab);
    // One particle for each of the octahedron's six vertices, which shows that the sphere mesh was
    // used and not the eight-cornered box.
    EXPECT_EQ(body.m_iNumParticles, 6u);
    // A sphere gives its geometry to others, unlike a thrown box.
    HOBJECT shape = nullptr;
    body.GetConstructionObject(&shape);
    EXPECT_EQ(Flags(shape), 140u);
}

// Each shape is its prefab stretched over the object's scaled model box, with
// the tensor of a solid of that shape; a model flat along an axis is taken one
// unit thick there.
struct ShapeCase {
    const char* what;
    int32_t type;
    const char* prefab;
    Vec3 min, max, scale;
    float mass;
    // The expected scale of the construction object: the model box's extent times the object's
    // scale, as in (10, 28, 10) x (2, 1, 2) = (20, 28, 20) for the cylinder.
    double size[3];
    // The diagonal of the expected tensor, entries 0, 4 and 8 of the 3 x 3 matrix.
    double inertia[3];
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be shown as raw bytes instead of by its name.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

class ShapeTest : public RigidBodyConstructionTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, TheBodyHasTheShapesSizeParticlesAndTensor) {
    const ShapeCase c = GetParam();
    // With the fixture's box all three shape prefabs are present, so a wrong choice shows as a
    // wrong prefab name and not as a missing mesh.
    MakeCylinderPrefab();
    MakeSpherePrefab();
    RigidBodyPhysicsParams params = BoxParams(c.mass);
    params.bodyKind = c.type;
    const HOBJECT object = PhysicsScene::AddBodyObject("thing", c.min, c.max, {40, 30, 20}, params, c.scale);
    ASSERT_TRUE(object);
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(object));

    EXPECT_STREQ(body.m_Params.szConstructionPrefab, c.prefab);
    HOBJECT shape = nullptr;
    body.GetConstructionObject(&shape);
    ASSERT_TRUE(shape);
    float s[3];
    Engine.GetObjectScale(shape, &s[0], &s[1], &s[2]);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s[i], float(c.size[i])) << "axis " << i;

    // Every particle is a vertex of the prefab times the size, each vertex once.
    const MeshCollisionRecord* record = CollisionMgr.GetRecord(shape);
    ASSERT_TRUE(record);
    ASSERT_EQ(body.m_iNumParticles, record->m_vLocalVertices.size());
    // Collects the vertices that some particle lands on. The counts are already known to be equal
    // and the vertices lie at different places, so if all of them are matched, no two particles
    // can share one.
    std::set<uint32_t> matched;
    for (uint32_t i = 0; i < body.m_iNumParticles; ++i) {
        const double* p = body.m_pParticles[i].body;
        for (uint32_t v = 0; v < record->m_vLocalVertices.size(); ++v) {
            const Vec3& q = record->m_vLocalVertices[v];
            // The record holds floats and the particles doubles, so the positions are compared
            // within a tolerance, which is far smaller than the distance between two corners.
            if (std::fabs(p[0] - c.size[0] * q.x) < 1e-4 && std::fabs(p[1] - c.size[1] * q.y) < 1e-4 &&
                std::fabs(p[2] - c.size[2] * q.z) < 1e-4)
                matched.insert(v);
        }
    }
    EXPECT_EQ(matched.size(), record->m_vLocalVertices.size());

    const ERigidBodyState& st = body.m_State;
    // Stepping by 4 walks the diagonal. The remaining six entries must be exactly zero in the
    // tensor and in its inverse, because these solids are symmetric about their own axes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(st.Ibody[i * 4], c.inertia[i], 1e-9) << "axis " << i;
        EXPECT_DOUBLE_EQ(st.Ibodyinv[i * 4], 1 / c.inertia[i]) << "axis " << i;
    }
    for (int i : {1, 2, 3, 5, 6, 7}) {
        EXPECT_EQ(st.Ibody[i], 0.0);
        EXPECT_EQ(st.Ibodyinv[i], 0.0);
    }
    // MakeClosed has turned the faces outward, so the face check must stay silent for each shape,
    // also when the prefab is stretched unevenly.
    EXPECT_FALSE(scene.ConsoleSaid("DZIWNA SPRAWA"));
}

// Worked out, the box has 341.33 about x and 853.33 about y and z, the cylinder 1084 about x and z
// and 600 about y, the ellipsoid 499.2, 384 and 192. The flat box is 0 high, which is taken as 1:
// 6 x 257 / 12 = 128.5 about x and z, and 256 about y.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(
        // s = (2, 1, 1) x (16, 16, 16); m (sy^2 + sz^2) / 12 and so on.
        ShapeCase{"box", 1, physicstest::kBoxPrefab, {-8, 0, -8}, {8, 16, 8}, {2, 1, 1}, 8, {32, 16, 16},
                  {8 * (256.0 + 256) / 12, 8 * (1024.0 + 256) / 12, 8 * (1024.0 + 256) / 12}},
        // h = 28, r = 10: m (h^2 / 12 + r^2 / 4) about x and z, m r^2 / 2 about y.
        ShapeCase{"cylinder", 2, kCylinderPrefab, {-5, -14, -5}, {5, 14, 5}, {2, 1, 2}, 12, {20, 28, 20},
                  {12 * (784.0 / 12 + 100.0 / 4), 12 * 100.0 / 2, 12 * (784.0 / 12 + 100.0 / 4)}},
        // Semi-axes (8, 16, 24): m (b^2 + c^2) / 5 and so on.
        ShapeCase{"ellipsoid", 3, kSpherePrefab, {-8, -8, -8}, {8, 8, 8}, {1, 2, 3}, 3, {16, 32, 48},
                  {3 * (256.0 + 576) / 5, 3 * (64.0 + 576) / 5, 3 * (64.0 + 256) / 5}},
        ShapeCase{"flat box", 1, physicstest::kBoxPrefab, {-8, 0, -8}, {8, 0, 8}, {1, 1, 1}, 6, {16, 1, 16},
                  {6 * (1.0 + 256) / 12, 6 * (256.0 + 256) / 12, 6 * (256.0 + 1) / 12}}));

constexpr const char* kBlockPrefab = "prefabs\\object_physics\\block_object_physics.x";

// A construction prefab keeps its own size whatever the object's scale; its
// split corners are welded through its inertia file into one particle each,
// and its tensor is the file's, for the body's mass.
TEST_F(RigidBodyConstructionTest, AConstructionPrefabIsUsedAtItsOwnSizeWeldedWithItsFilesTensor) {
    // Half a side of 1 puts the corners at 1. The object is scaled by 3, so corners at 3 would
    // mean that its scale had leaked into the body; it may show in m_vScale only.
    MakeSplitCube(kBlockPrefab, 1);
    RigidBodyPhysicsParams params = BoxParams(6);
    params.bodyKind = 4;
    std::snprintf(params.szConstructionPrefab, sizeof params.szConstructionPrefab, "%s", kBlockPrefab);
    const HOBJECT block = AddCrate("block", params, {3, 3, 3});
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(block));
    EXPECT_FALSE(scene.ConsoleSaid("ERROR")) << scene.ConsoleText();

    HOBJECT shape = nullptr;
    body.GetConstructionObject(&shape);
    float s[3];
    Engine.GetObjectScale(shape, &s[0], &s[1], &s[2]);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[2], 1.0f);
    EXPECT_EQ(body.m_vScale, (Vec3{3, 3, 3}));

    ASSERT_EQ(body.m_iNumParticles, 8u);
    // The signs of the coordinates name a corner. Eight different triples from eight particles
    // mean that each corner is there once, while a weld that kept two copies of one corner would
    // leave fewer than eight.
    std::set<std::tuple<bool, bool, bool>> corners;
    for (uint32_t i = 0; i < 8; ++i) {
        const double* p = body.m_pParticles[i].body;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(std::fabs(p[k]), 1.0) << "particle " << i;
        corners.insert({p[0] > 0, p[1] > 0, p[2] > 0});
    }
    EXPECT_EQ(corners.size(), 8u);
    ASSERT_EQ(body.m_iNumFaces, 12u);
    for (uint32_t i = 0; i < 36; ++i) EXPECT_LT(body.m_pFaces[i], 8u);

    // A solid cube of side 2 and mass 6: 6 x 2^2 / 6 about each axis, as far
    // as the file's sampling gets it; the inverse stays the tensor's inverse.
    const ERigidBodyState& st = body.m_State;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(st.Ibody[i * 4], 4.0, 0.15) << "axis " << i;
    for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_NEAR(st.Ibody[i], 0.0, 0.1) << "entry " << i;
    double product[9];
    // The sampled tensor is only near 4 on the diagonal, so its inverse can't be compared with
    // fixed numbers. The product of the two must be the identity instead, where i % 4 == 0 picks
    // the diagonal.
    rb::MulMat(product, st.Ibody, st.Ibodyinv);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], i % 4 == 0 ? 1.0 : 0.0, 1e-6) << "entry " << i;
}

// A file written for an earlier version of the prefab has maps that do not fit
// its mesh: the body takes the mesh's vertices unwelded rather than reading
// past the maps, and says so; the file is made again, so the next body of the
// prefab is welded.
struct StaleCase {
    const char* what;
    // Damages the parameter manager's entry in place. The cases pass lambdas without captures,
    // which convert to this plain function pointer.
    void (*spoil)(InertiaParameters&);
};
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.what; }

class StaleMapTest : public RigidBodyConstructionTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleMapTest, TheMeshsOwnVerticesAreTaken) {
    MakeSplitCube(kBlockPrefab, 1);
    InertiaParameters* entry = nullptr;
    // Fetched before any body exists, so that the maps are there to be spoilt. Create later works
    // from the same entry, which is how the damage reaches the body.
    ASSERT_TRUE(RigidBodyParametersMgr.GetParameters(kBlockPrefab, &entry));
    ASSERT_TRUE(entry);
    // The maps fit before they are spoilt: one entry for each of the 24 split corners. Otherwise
    // the complaint expected below could have another cause.
    ASSERT_EQ(entry->m_MapOldVerticesToNew.size(), 24u);
    GetParam().spoil(*entry);

    RigidBodyPhysicsParams params = BoxParams(6);
    params.bodyKind = 4;
    std::snprintf(params.szConstructionPrefab, sizeof params.szConstructionPrefab, "%s", kBlockPrefab);
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(AddCrate("block", params)));
    EXPECT_TRUE(scene.ConsoleSaid("ERigidBodyPhysics: the vertex maps of the inertia file do not fit the "
                                  "construction prefab; its vertices are taken unwelded and the file is made "
                                  "again: " +
                                  std::string(kBlockPrefab)));
    // All 24 split corners become particles, where a weld would leave 8, and the faces must then
    // index these 24.
    ASSERT_EQ(body.m_iNumParticles, 24u);
    for (uint32_t i = 0; i < body.m_iNumFaces * 3; ++i) EXPECT_LT(body.m_pFaces[i], 24u);

    // By now the entry has been made again, so the same prefab welds to 8 particles, and the
    // complaint is not printed a second time.
    ERigidBodyPhysics next;
    ASSERT_TRUE(next.Create(AddCrate("next", params)));
    EXPECT_EQ(next.m_iNumParticles, 8u);
    EXPECT_EQ(scene.ConsoleCount("do not fit"), 1u);
}

// One case for each way the maps can disagree with the mesh. The first map needs exactly 24
// entries, so 23 and 25 are both wrong, and its values must stay below the 8 distinct corners, so
// 8 is just too large. The values of the second map must stay below the mesh's 24 vertices, so 24
// is just too large, and the map must not be empty.
INSTANTIATE_TEST_SUITE_P(
    Spoilt, StaleMapTest,
    ::testing::Values(
        StaleCase{"fewer mesh vertices", [](InertiaParameters& e) { e.m_MapOldVerticesToNew.pop_back(); }},
        StaleCase{"more mesh vertices", [](InertiaParameters& e) { e.m_MapOldVerticesToNew.push_back(0); }},
        StaleCase{"a vertex welded past the distinct ones", [](InertiaParameters& e) { e.m_MapOldVerticesToNew[5] = 8; }},
        StaleCase{"a distinct vertex past the mesh", [](InertiaParameters& e) { e.m_MapNewVerticesToOld[3] = 24; }},
        StaleCase{"no distinct vertices", [](InertiaParameters& e) { e.m_MapNewVerticesToOld.clear(); }}));

// Create derives disableAllCollisions from jointSwitch in the body's copy. The construction object
// is still made for such a body, only without the collision flag.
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
    // Left empty, a body of kind 4 is still refused with a line, which then ends after the colon.
    const char* prefab = "";
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class RefusalTest : public RigidBodyConstructionTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, TheObjectIsLeftAsItWas) {
    const RefusalCase c = GetParam();
    RigidBodyPhysicsParams params = BoxParams(c.mass);
    params.bodyKind = c.type;
    std::snprintf(params.szConstructionPrefab, sizeof params.szConstructionPrefab, "%s", c.prefab);
    const HOBJECT crate = AddCrate("crate", params);
    // Switched on only after the crate has been added, so that Create alone meets the editor mode.
    GameSettings.m_bEditorMode = c.editor;
    const int objects = Engine.GetObjectCount();
    // A marker: Line(0) is the newest console line, so a refusal without a message leaves this one
    // in place, and the check can tell silence from an unexpected line.
    Console.Print("before");

    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(crate)) << c.what;
    EXPECT_FALSE(body.IsConstructed());
    EXPECT_EQ(PhysicsScene::Line(0), c.line ? c.line : "before") << c.what;
    EXPECT_EQ(Engine.GetObjectCount(), objects) << c.what;
    EXPECT_NE(Flags(crate) & OF_COLLIDE, 0u) << c.what;
    // Starts out non-null, so the null checked below must have been written by the call.
    HOBJECT none = crate;
    body.GetConstructionObject(&none);
    EXPECT_EQ(none, nullptr);
}

// The last case matters because every ordered comparison with NaN is false: a test for mass <= 0
// would let it through, while requiring mass > 0 refuses it together with zero and the negative
// value.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"no body asked for", 0, 8, false, nullptr},
        RefusalCase{"editor mode", 1, 8, true, nullptr},
        RefusalCase{"missing construction prefab", 4, 8, false,
                    "construction prefab failed: prefabs\\object_physics\\missing.x",
                    "prefabs\\object_physics\\missing.x"},
        RefusalCase{"no construction prefab named", 4, 8, false, "construction prefab failed: "},
        RefusalCase{"unknown type", 9, 8, false, "ERigidBodyPhysics: unknown body type; no body for crate"},
        RefusalCase{"mass zero", 1, 0, false, "ERigidBodyPhysics: mass must be above 0; no body for crate"},
        RefusalCase{"mass negative", 1, -2, false, "ERigidBodyPhysics: mass must be above 0; no body for crate"},
        RefusalCase{"mass not a number", 1, std::numeric_limits<float>::quiet_NaN(), false,
                    "ERigidBodyPhysics: mass must be above 0; no body for crate"}));

// Covers a null handle and an object of another type. Both calls go to the same body, so a refused
// Create must also leave it fit for the next attempt.
TEST_F(RigidBodyConstructionTest, ObjectsThatAreNoMeshesGetNoBody) {
    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(nullptr));
    ObjectDesc light;
    light.type = OT_LIGHT;
    const HOBJECT lamp = Engine.AddObject(&light);
    ASSERT_TRUE(lamp);
    EXPECT_FALSE(body.Create(lamp));
}

// A plain TEST on purpose: the fixture's constructor would make the very box prefab that has to be
// absent here.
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
    // Counted with the crate in place and the finders used up. A refusal for want of a finder must
    // leave no construction object behind, and the crate must still collide by itself.
    const int objects = Engine.GetObjectCount();
    ERigidBodyPhysics body;
    EXPECT_FALSE(body.Create(crate));
    EXPECT_EQ(PhysicsScene::Line(0), "ERigidBodyPhysics: no collision finder left for the body of crate");
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    EXPECT_NE(Flags(crate) & OF_COLLIDE, 0u);
    // The finders belong to the collision manager, so they are handed back and not deleted.
    for (CollisionFinder* f : taken) CollisionMgr.RemoveFinder(f);
}

// A prefab turned inside out has every face reported, with a line naming the
// kind of construction for boxes and construction prefabs; the body is built
// all the same.
struct InwardCase {
    const char* what;
    int32_t type;
    // The number of triangles in the prefab; each of them is expected to be reported exactly once.
    uint32_t faces;
    const char* kindLine;   // null: no such line
};
void PrintTo(const InwardCase& c, std::ostream* os) { *os << c.what; }

class InwardTest : public RigidBodyConstructionTest, public ::testing::WithParamInterface<InwardCase> {};

TEST_P(InwardTest, EveryInwardFaceIsReported) {
    const InwardCase c = GetParam();
    // The fixture has already made a box prefab that faces outward. It is dropped so that the
    // inward one can take its place under the same name.
    MeshMgr.DeleteAll();
    PhysicsScene::MakeBoxPrefab(/*inward=*/true);
    MakeCylinderPrefab(/*inward=*/true);
    MakeSplitCube("prefabs\\object_physics\\inside_out.x", 8, /*inward=*/true);
    RigidBodyPhysicsParams params = BoxParams();
    params.bodyKind = c.type;
    // Set for each kind, though only kind 4 uses it: the box and the cylinder take their shape
    // prefab instead, which is why the cylinder reports 20 faces and not this cube's 12.
    std::snprintf(params.szConstructionPrefab, sizeof params.szConstructionPrefab, "prefabs\\object_physics\\inside_out.x");
    const HOBJECT crate = AddCrate("crate", params);
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(crate));
    EXPECT_TRUE(body.IsConstructed());
    EXPECT_EQ(scene.ConsoleCount("ERROR: #xxx DZIWNA SPRAWA... normal vABCN NIE wskazuje na zewnatrz obiektu "
                                 "m_hConstructionObj......"),
              c.faces);
    EXPECT_EQ(scene.ConsoleCount("object_name: physics_for_crate"), c.faces);
    // Faces are numbered from 0, so the last one of a box is 11.
    EXPECT_TRUE(scene.ConsoleSaid("nr_face: " + std::to_string(c.faces - 1)));
    // Both lines are looked for with each kind: its own must come once per face and the other not
    // at all, and the cylinder has neither. The comparison goes through std::string because == on
    // two character pointers would compare addresses.
    for (const char* line : {"   BOX physics", "   Physics Construction Taken From Prefab:"})
        EXPECT_EQ(scene.ConsoleCount(line), c.kindLine && std::string(line) == c.kindLine ? c.faces : 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(Kinds, InwardTest,
                         ::testing::Values(InwardCase{"box", 1, 12, "   BOX physics"},
                                           InwardCase{"cylinder", 2, 20, nullptr},
                                           InwardCase{"construction prefab", 4, 12,
                                                      "   Physics Construction Taken From Prefab:"}));

// The counterpart of the inward cases. The console text gathers over both rounds, so one check
// after the loop covers the box and the cylinder.
TEST_F(RigidBodyConstructionTest, OutwardFacesAreNotReported) {
    MakeCylinderPrefab();
    for (int32_t type : {1, 2}) {
        RigidBodyPhysicsParams params = BoxParams();
        params.bodyKind = type;
        ERigidBodyPhysics body;
        ASSERT_TRUE(body.Create(AddCrate(type == 1 ? "box" : "cylinder", params)));
    }
    EXPECT_FALSE(scene.ConsoleSaid("DZIWNA SPRAWA"));
}

TEST_F(RigidBodyConstructionTest, InitPutsAMovedBodyBackToRestWhereItsObjectStands) {
    const HOBJECT crate = AddCrate("crate", BoxParams());
    ERigidBodyPhysics body;
    ASSERT_TRUE(body.Create(crate));
    CollisionFinder* finder = body.GetFinder();
    // Momentum and sleep are written directly and the object is then moved in the engine, so body
    // and object disagree in each respect that Init has to put right.
    rb::Set(body.m_State.P, 5, 5, 5);
    body.m_bAwake = 0;
    const Vec3 elsewhere{-300, 10, 40};
    ERotation turned(0.7f, 0, 0);
    Engine.SetObjectPositionAndRotation(crate, &elsewhere, &turned, false);

    ASSERT_TRUE(body.Init());
    EXPECT_EQ(body.GetFinder(), finder);   // moved, not made again
    // The crate measures 16 on each side, so the local box reaches sqrt(3 x 64) + 1 = 14.86 and
    // the finder's lower x is -314.86. The turn doesn't enter into it, as the box already allows
    // for any orientation.
    EXPECT_NEAR(finder->vWorldMin.x, -300 - body.m_vLocalBoxMax[0], 1e-3);
    EXPECT_TRUE(body.IsAwake());
    EXPECT_EQ(body.m_State.P[0], 0.0);
    EXPECT_EQ(body.m_State.x[0], -300.0);
    // The vector part comes first in q and the scalar part last, so index 1 is y, and an unturned
    // body has q[3] = 1.
    EXPECT_NEAR(body.m_State.q[1], turned.quaternion.y, 1e-7);
    // The particles follow the turn: world = R body + x.
    const RigidBodyParticle& p = body.m_pParticles[0];
    double expected[3];
    rb::MulMatVec(expected, body.m_State.R, p.body);
    EXPECT_NEAR(p.world[0], expected[0] - 300, 1e-9);
    EXPECT_NEAR(p.world[2], expected[2] + 40, 1e-9);
}

TEST_F(RigidBodyConstructionTest, ReleaseAndRebuildLeaveNothingBehind) {
    // The output must be chosen before Init. At the end the order is reversed: the manager is
    // destroyed first, and only then is the loopback taken away.
    plat::SoundDevice::UseLoopbackAsDefault(audiotest::kRate, 2);
    SoundMgr.Init();
    const std::vector<uint8_t> wave = audiotest::WaveImage(1, audiotest::kRate, 16, audiotest::Sine(441, 0.25f));
    scene.Write("knock.wav", std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
    RigidBodyPhysicsParams params = BoxParams();
    std::snprintf(params.szSoundFileName, sizeof params.szSoundFileName, "knock.wav");
    std::snprintf(params.szCollisionSound, sizeof params.szCollisionSound, "knock.wav");
    const HOBJECT crate = AddCrate("crate", params);
    const int objects = Engine.GetObjectCount();
    // Taken with the crate present but before any body, these two counts are the state that
    // Release has to restore.
    const int sounds = SoundMgr.GetSoundCount();
    {
        // Lives in an inner scope so that its destructor runs while the sound manager is still up.
        ERigidBodyPhysics body;
        ASSERT_TRUE(body.Create(crate));
        EXPECT_TRUE(body.m_pRollingSound && body.m_pRollingSound->buffer3D);
        EXPECT_TRUE(body.m_pCollisionSound[0] && body.m_pCollisionSound[1]);
        EXPECT_NE(body.m_pCollisionSound[0], body.m_pCollisionSound[1]);
        // Three sounds for one body: the rolling sound in 3D and two collision sounds, which are
        // separate sounds although they come from the same file.
        EXPECT_EQ(SoundMgr.GetSoundCount(), sounds + 3);
        HOBJECT first = nullptr;
        body.GetConstructionObject(&first);

        // Building again releases the first construction.
        ASSERT_TRUE(body.Create(crate));
        // One object more than at the start and not two, since the second Create replaces the
        // first construction object. The sounds are likewise still three.
        EXPECT_EQ(Engine.GetObjectCount(), objects + 1);
        EXPECT_EQ(SoundMgr.GetSoundCount(), sounds + 3);

        body.Release();
        EXPECT_FALSE(body.IsConstructed());
        HOBJECT none = crate;
        body.GetObject(&none);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(body.GetFinder(), nullptr);
        // Object, sounds, particles and finder must be gone while the body itself still exists, so
        // Release does this work and doesn't leave it to the destructor.
        EXPECT_EQ(Engine.GetObjectCount(), objects);
        EXPECT_EQ(SoundMgr.GetSoundCount(), sounds);
        EXPECT_EQ(body.m_pParticles, nullptr);
        body.Release();   // a second release does nothing
    }
    SoundMgr.Destroy();
    plat::SoundDevice::UseLoopbackAsDefault(0);
}

}   // namespace
