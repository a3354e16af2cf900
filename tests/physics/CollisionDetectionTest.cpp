// A body's collision tests against candidate triangles handed to it: the
// motion test of the bisection, the push-out normal, the edge order and its
// guard against damaged faces, shots through the body and the shared edges.
#include "tests/app/AppTestSupport.h"
#include "tests/physics/CollisionSupport.h"
#include "tests/support/EngineTestAccess.h"

#include "engine/EEngine.h"
#include "physics/ERigidBodySimulation.h"

#include <cstring>

using namespace coltest3d;

namespace {

ObjectSlot g_Floor, g_Other;

class CollisionDetection : public ::testing::Test {
protected:
    test::AppTree tree;   // every global back to its start, and the console
};

TEST_F(CollisionDetection, AllCollisionsOffEmptiesTheListAndNothingCollides) {
    HandBody b(Cube(8), {0, 5, 0});
    b.SetCandidates({Floor(0, &g_Floor)});
    const ERigidBodyState in = b.At({0, 5, 0});
    ASSERT_TRUE(b.body.IsCollision(&in, &in));   // the bottom is in the floor

    b.body.m_Params.disableAllCollisions = 1;
    b.body.GatherCollisionTriangles(nullptr, nullptr, true);   // even with no states
    EXPECT_EQ(b.body.m_iNumTrojkaty, 0u);
    const ERigidBodyState above = b.At({0, 20, 0}), below = b.At({0, -20, 0});
    const std::pair<const ERigidBodyState*, const ERigidBodyState*> motions[] = {
        {&in, &in}, {&above, &below}, {&above, &in}};
    for (const auto& [from, to] : motions) EXPECT_FALSE(b.body.IsCollision(from, to));
    double n[3] = {7, 7, 7};
    EXPECT_FALSE(b.body.Get_First_Collision_Normal(&in, n));
    EXPECT_TRUE(NearV(n, {7, 7, 7}));
}

TEST_F(CollisionDetection, MotionsAgainstAFloor) {
    // A cube of half size 8 over a floor at height 0.
    struct Row {
        const char* what;
        double fromY, toY;
        bool collides;
    } rows[] = {
        {"resting above, same state", 20, 20, false},
        {"bottom in the floor, same state: its edges cross it", 5, 5, true},
        {"the same state just above the floor", 8.001, 8.001, false},
        {"falling onto the floor", 20, 5, true},
        {"tunnelling: only the path of the position crosses", 20, -20, true},
        {"deep below, same state: the path has no length", -20, -20, false},
        {"rising from below to below the floor", -40, -20, false},
    };
    for (const Row& r : rows) {
        HandBody b(Cube(8), {0, r.fromY, 0});
        b.SetCandidates({Floor(0, &g_Floor)});
        const ERigidBodyState from = b.At({0, r.fromY, 0}), to = b.At({0, r.toY, 0});
        EXPECT_EQ(b.body.IsCollision(&from, &to), r.collides) << r.what;
        // The particles stand where the to state puts them.
        EXPECT_TRUE(NearV(b.body.m_pParticles[0].world, {-8, r.toY - 8, -8})) << r.what;
    }
    HandBody b(Cube(8));
    const ERigidBodyState s = b.At({0, 5, 0});
    EXPECT_FALSE(b.body.IsCollision(nullptr, &s));
    EXPECT_FALSE(b.body.IsCollision(&s, nullptr));
}

TEST_F(CollisionDetection, RotatedStatePlacesTheParticles) {
    HandBody b(Cube(8));
    ERigidBodyState s = b.At({1, 2, 3});
    // A quarter turn about y: body x goes to world -z.
    const double turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    std::memcpy(s.R, turn, sizeof turn);
    b.body.ComputeParticlePositions(&s);
    // Particle 1 is (8, -8, -8) in the body.
    EXPECT_TRUE(NearV(b.body.m_pParticles[1].world, {1 - 8, 2 - 8, 3 - 8}));
    b.body.ComputeParticlePositions(nullptr);   // nothing
    EXPECT_TRUE(NearV(b.body.m_pParticles[1].world, {1 - 8, 2 - 8, 3 - 8}));
}

// A small triangle standing in the plane z = -2 whose tip pokes `depth` into
// the bottom face of a cube at height 20, clear of the face's diagonal: only
// its edges cross the body.
ERigidBodyTriangle Spike(double depth, HOBJECT owner) {
    return Candidate({3, 0, -2}, {5, 0, -2}, {4, 12 + depth, -2}, owner);
}

TEST_F(CollisionDetection, ACandidateEdgeThroughABodyFaceCollides) {
    HandBody b(Cube(8), {0, 20, 0});
    const ERigidBodyState s = b.At({0, 20, 0});
    b.SetCandidates({Spike(-0.5, &g_Floor)});
    EXPECT_FALSE(b.body.IsCollision(&s, &s));
    b.SetCandidates({Spike(0.5, &g_Floor)});
    EXPECT_TRUE(b.body.IsCollision(&s, &s));
    // The push-out normal is the bottom face's normal reversed.
    double n[3];
    ASSERT_TRUE(b.body.Get_First_Collision_Normal(&s, n));
    EXPECT_TRUE(NearV(n, {0, 1, 0}));
}

TEST_F(CollisionDetection, FirstCrossingInEnumerationOrderGivesTheNormal) {
    // A cube at height 5 sinks 3 below the floor at 0; a tilted sheet lies
    // deeper; the spike pokes into the bottom face from a candidate of its own.
    const ERigidBodyTriangle flat = Floor(0, &g_Floor);
    // y = -1.5 + 0.05 x: between the cube's bottom and the floor.
    const ERigidBodyTriangle tilted = Candidate({-200, -11.5, -200}, {-200, -11.5, 400}, {400, 18.5, -200}, &g_Other);
    const ERigidBodyTriangle spike = Candidate({3, -10, -2}, {5, -10, -2}, {4, -2.5, -2}, &g_Other);
    double tiltedNormal[3];
    rb::Copy(tiltedNormal, tilted.normal);
    struct Row {
        const char* what;
        std::vector<ERigidBodyTriangle> list;
        V3 normal;
    } rows[] = {
        {"two sheets: the first in the list wins, not the deeper", {flat, tilted}, {0, 1, 0}},
        {"the same sheets listed the other way", {tilted, flat},
         {tiltedNormal[0], tiltedNormal[1], tiltedNormal[2]}},
        {"an edge crossing comes before a face crossing", {spike, tilted},
         {tiltedNormal[0], tiltedNormal[1], tiltedNormal[2]}},
        {"a face crossing alone: the face's normal reversed, not the spike's", {spike}, {0, 1, 0}},
    };
    for (const Row& r : rows) {
        HandBody b(Cube(8), {0, 5, 0});
        b.SetCandidates(r.list);
        const ERigidBodyState s = b.At({0, 5, 0});
        double n[3] = {};
        EXPECT_TRUE(b.body.Get_First_Collision_Normal(&s, n)) << r.what;
        EXPECT_TRUE(NearV(n, r.normal)) << r.what;
    }
}

TEST_F(CollisionDetection, PushOutNormalReportsAndLeavesTheNormalWhenNothingIsFound) {
    HandBody b(Cube(8), {0, 20, 0});
    b.SetCandidates({Floor(0, &g_Floor)});
    const ERigidBodyState s = b.At({0, 20, 0});
    double n[3] = {5, 5, 5};
    EXPECT_FALSE(b.body.Get_First_Collision_Normal(&s, n, true));
    EXPECT_TRUE(NearV(n, {5, 5, 5}));
    EXPECT_EQ(Console.GetLine(Console.kLines - 3), "Get_First_Collision_Normal START");
    EXPECT_EQ(Console.GetLine(Console.kLines - 2), "Get_First_Collision_Normal left.....");
    EXPECT_EQ(Console.GetLine(Console.kLines - 1), " ");
    EXPECT_FALSE(b.body.Get_First_Collision_Normal(nullptr, n, true));
    EXPECT_EQ(Console.GetLine(Console.kLines - 1), "Get_First_Collision_Normal START");
    EXPECT_TRUE(NearV(n, {5, 5, 5}));
}

TEST_F(CollisionDetection, CollisionReportNamesAMeshWithoutABody) {
    ObjectSlot mesh;
    mesh.m_nType = OT_MESH;
    std::snprintf(mesh.m_szFileName, sizeof mesh.m_szFileName, "%s", "meshes\\testroom\\floor.x");
    EngineTestAccess::TotalTime() = 2.5f;
    struct Row {
        const char* what;
        ERigidBodyTriangle candidate;
        double height;   // of the cube
    } rows[] = {
        {"a body edge crosses the floor", Floor(0, &mesh), 5},
        {"a spike's edge crosses a body face", Spike(0.5, &mesh), 20},
    };
    for (const Row& r : rows) {
        HandBody b(Cube(8), {0, r.height, 0});
        b.SetCandidates({r.candidate});
        const ERigidBodyState s = b.body.m_State;
        ASSERT_TRUE(b.body.IsCollision(&s, &s, true)) << r.what;
        EXPECT_EQ(Console.GetLine(Console.kLines - 2), "2.500000, IsCollision(): kolizja z obiektem BEZ fizyki")
            << r.what;
        EXPECT_EQ(Console.GetLine(Console.kLines - 1), "   obiekt: meshes\\testroom\\floor.x") << r.what;
    }
    // Nothing is said without the report switch, nor for the centre's path.
    const int said = ConsoleLines("   obiekt: meshes\\testroom\\floor.x");
    HandBody b(Cube(8), {0, 5, 0});
    b.SetCandidates({Floor(0, &mesh)});
    const ERigidBodyState s = b.body.m_State, far = b.At({0, -50, 0});
    EXPECT_TRUE(b.body.IsCollision(&s, &s));
    EXPECT_TRUE(b.body.IsCollision(&s, &far, true));
    EXPECT_EQ(ConsoleLines("   obiekt: meshes\\testroom\\floor.x"), said);
}

TEST_F(CollisionDetection, CollisionReportNamesTheSlotOfAnotherBody) {
    // Another body's construction object carries its slot as back-handle.
    ERigidBodyPhysics other;
    ObjectSlot construction;
    construction.m_nType = OT_MESH;
    other.m_hConstructionObj = &construction;
    RigidBodySimulation.m_Slots[3].bUsed = 1;
    RigidBodySimulation.m_Slots[3].pBody = &other;
    RigidBodySimulation.m_iNumSlots = 4;
    construction.pPhysicsBody2 = &RigidBodySimulation.m_Slots[3];
    const ERigidBodyTriangle rows[] = {Floor(0, &construction), Spike(0.5, &construction)};
    const char* lines[] = {"IsCollision(): kolizja z fizyka body: 3", "IsCollision(): KOLIZJA z fizyka body: 3"};
    for (int i = 0; i < 2; ++i) {
        HandBody b(Cube(8), {0, i == 0 ? 5.0 : 20.0, 0});
        b.SetCandidates({rows[i]});
        const ERigidBodyState s = b.body.m_State;
        EXPECT_TRUE(b.body.IsCollision(&s, &s, true));
        EXPECT_EQ(Console.GetLine(Console.kLines - 1), lines[i]);
    }
    RigidBodySimulation.m_Slots[3] = ERigidBodySlot{};
    RigidBodySimulation.m_iNumSlots = 0;
}

TEST_F(CollisionDetection, TouchedBodiesAreWokenSilently) {
    // Two other bodies whose construction objects own candidates, through
    // either handle; a plain mesh owns a third.
    ERigidBodyPhysics first, second;
    ObjectSlot firstObj, secondObj, plain;
    first.m_hConstructionObj = &firstObj;
    second.m_hObject = &secondObj;
    first.m_bConstructed = second.m_bConstructed = 1;   // none of it to release
    RigidBodySimulation.m_Slots[0].bUsed = RigidBodySimulation.m_Slots[1].bUsed = 1;
    RigidBodySimulation.m_Slots[0].pBody = &first;
    RigidBodySimulation.m_Slots[1].pBody = &second;
    RigidBodySimulation.m_iNumSlots = 2;
    firstObj.pPhysicsBody2 = &RigidBodySimulation.m_Slots[0];
    secondObj.pPhysicsBody = &RigidBodySimulation.m_Slots[1];
    HandBody b(Cube(8), {0, 20, 0});
    b.SetCandidates({Floor(0, &plain), Floor(-1, &firstObj), Floor(-2, &secondObj)});
    const ERigidBodyState s = b.body.m_State;
    b.body.WakeTouchedBodies(&s, nullptr);
    EXPECT_FALSE(first.IsAwake());
    b.body.WakeTouchedBodies(&s, &s);
    EXPECT_TRUE(first.IsAwake());
    EXPECT_TRUE(second.IsAwake());
    EXPECT_FALSE(b.body.IsAwake());
    RigidBodySimulation.m_Slots[0] = RigidBodySimulation.m_Slots[1] = ERigidBodySlot{};
    RigidBodySimulation.m_iNumSlots = 0;
    RigidBodySimulation.m_iNumAwake = 0;
    first.m_bConstructed = second.m_bConstructed = 0;
}

TEST_F(CollisionDetection, EdgesFollowTheFlatFaceList) {
    // Faces (0 1 2) and (2 1 3): edges 0-1, 1-2, 2-0, 2-1, 1-3, 3-2.
    Shape s;
    s.particles = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    s.faces = {{0, 1, 2}, {2, 1, 3}};
    HandBody b(s);
    const uint32_t expected[6][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {1, 3}, {3, 2}};
    ASSERT_EQ(b.body.GetNumEdges(), 6u);
    for (uint32_t e = 0; e < 6; ++e) {
        uint32_t i = 99, j = 99;
        b.body.GetEdgeParticles(e, &i, &j, "caller");
        EXPECT_EQ(i, expected[e][0]) << e;
        EXPECT_EQ(j, expected[e][1]) << e;
    }
}

TEST_F(CollisionDetection, OutOfRangeCornersAreReplacedByParticlesThatExist) {
    struct Row {
        const char* what;
        uint32_t particles;
        Face face;
        uint32_t edge, first, second;
        const char* line;   // the newest console line, or null for none
    } rows[] = {
        {"second end out of range", 3, {0, 7, 2}, 0, 0, 1, "ERROR in X(): jP>=m_iNumParticles"},
        {"first end out of range", 3, {0, 7, 2}, 1, 0, 2, "ERROR in X(): iP>=m_iNumParticles"},
        {"one particle: the second end stays in range", 1, {0, 5, 0}, 0, 0, 0, "ERROR in X(): jP>=m_iNumParticles"},
        {"one particle: both ends replaced", 1, {5, 6, 0}, 0, 0, 0, "ERROR in X(): jP>=m_iNumParticles"},
        {"in range: no line", 3, {0, 1, 2}, 2, 2, 0, nullptr},
    };
    for (const Row& r : rows) {
        Shape s;
        for (uint32_t i = 0; i < r.particles; ++i) s.particles.push_back({double(i), 0, 0});
        s.faces = {r.face};
        HandBody b(s);
        Console.Print("-");
        uint32_t i = 99, j = 99;
        b.body.GetEdgeParticles(r.edge, &i, &j, "X()");
        EXPECT_EQ(i, r.first) << r.what;
        EXPECT_EQ(j, r.second) << r.what;
        EXPECT_EQ(Console.GetLine(Console.kLines - 1), r.line ? r.line : "-") << r.what;
    }
}

TEST_F(CollisionDetection, DamagedFacesOfAOneParticleBodyNameTheirCaller) {
    // Every test of a one-particle body with a face naming particles it does
    // not have stays within the body, and says which test met the damage.
    Shape s;
    s.particles = {{0, -8, 0}};
    s.faces = {{0, 4, 9}};
    HandBody b(s, {0, 5, 0});
    b.SetCandidates({Floor(0, &g_Floor)});
    const ERigidBodyState st = b.body.m_State;
    b.body.IsCollision(&st, &st);
    EXPECT_GT(ConsoleLines("ERROR in ERigidBodyPhysics::TestCollisions(): jP>=m_iNumParticles"), 0);
    double n[3];
    b.body.Get_First_Collision_Normal(&st, n);
    EXPECT_GT(ConsoleLines("ERROR in ERigidBodyPhysics::Get_First_Collision_Normal(): iP>=m_iNumParticles"), 0);
    EXPECT_GT(ConsoleLines("ERROR in ERigidBodyPhysics::Get_First_Collision_Normal(): jP>=m_iNumParticles"), 0);
}

TEST_F(CollisionDetection, ShotsFindTheNearestCrossingOfTheBody) {
    HandBody b(Cube(8), {0, 20, 0});
    b.body.m_bConstructed = 1;
    b.body.m_bAwake = 1;
    b.body.m_State.mass = 2;
    b.body.m_State.Ibodyinv[0] = b.body.m_State.Ibodyinv[4] = b.body.m_State.Ibodyinv[8] = 1;
    b.body.m_State.Iinv[0] = b.body.m_State.Iinv[4] = b.body.m_State.Iinv[8] = 1;
    // A shot along +x at height 24, z 0, enters the face x = -8 first; the
    // torque of the impulse tells where it was applied.
    const double start[3] = {-50, 24, 0}, end[3] = {50, 24, 0}, impulse[3] = {0, 0, 10};
    b.body.ApplySegmentImpulse(start, end, impulse);
    // r = (-8, 4, 0); r x J = (40, 80, 0).
    EXPECT_TRUE(NearV(b.body.m_State.P, {0, 0, 10}));
    EXPECT_TRUE(NearV(b.body.m_State.L, {40, 80, 0}));
    // The same shot the other way enters the face x = +8.
    const double back[3] = {50, 24, 0}, from[3] = {-50, 24, 0};
    b.body.ApplySegmentImpulse(back, from, impulse);
    EXPECT_TRUE(NearV(b.body.m_State.L, {40 + 40, 80 - 80, 0}));
    // A miss, and a body not constructed, change nothing.
    const double high[3] = {-50, 40, 0}, highEnd[3] = {50, 40, 0};
    b.body.ApplySegmentImpulse(high, highEnd, impulse);
    b.body.m_bConstructed = 0;
    b.body.ApplySegmentImpulse(start, end, impulse);
    EXPECT_TRUE(NearV(b.body.m_State.P, {0, 0, 20}));
}

TEST_F(CollisionDetection, SharedEdgesOfNearlyCoplanarCandidates) {
    HandBody b(Cube(8));
    // Two halves of a square floor share the diagonal; a wall shares an edge
    // with the first but faces another way.
    const ERigidBodyTriangle a = Candidate({0, 0, 0}, {0, 0, 10}, {10, 0, 0}, &g_Floor);
    const ERigidBodyTriangle c = Candidate({10, 0, 10}, {10, 0, 0}, {0, 0, 10}, &g_Floor);
    const ERigidBodyTriangle wall = Candidate({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, &g_Floor);
    b.SetCandidates({a, c, wall});
    b.body.FlagSharedEdges();
    // The diagonal is edge c1-c2 of both halves.
    EXPECT_EQ(b.body.m_pTrojkaty[0].edgeFlags, 2u);
    EXPECT_EQ(b.body.m_pTrojkaty[1].edgeFlags, 2u);
    EXPECT_EQ(b.body.m_pTrojkaty[2].edgeFlags, 0u);

    // Edge x = 0 of the first half, asked for with other normals and ends.
    const double o[3] = {0, 0, 0}, z10[3] = {0, 0, 10}, z10off[3] = {0, 0, 10.00002}, z10near[3] = {0, 0, 10.000009};
    const double up[3] = {0, 1, 0}, limit[3] = {0, 0.99, std::sqrt(1 - 0.99 * 0.99)},
                 beyond[3] = {0, 0.98999, std::sqrt(1 - 0.98999 * 0.98999)};
    struct Row {
        const char* what;
        const double *a, *b, *normal;
        uint32_t skip;
        bool shared;
    } rows[] = {
        {"as stored", o, z10, up, 2, true},
        {"the other way round", z10, o, up, 2, true},
        {"the one that has it skipped", o, z10, up, 0, false},
        {"an end 0.00002 away", o, z10off, up, 2, false},
        {"an end 0.000009 away", o, z10near, up, 2, true},
        {"normals 0.99 apart", o, z10, limit, 2, true},
        {"normals less alike", o, z10, beyond, 2, false},
    };
    for (const Row& r : rows) EXPECT_EQ(b.body.IsSharedEdge(r.a, r.b, r.normal, r.skip), r.shared) << r.what;
}

}   // namespace
