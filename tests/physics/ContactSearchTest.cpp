// The contact searches of a body against candidate triangles handed to it:
// particles against world faces, world corners against body faces, edges
// against edges, the merge of near contacts and the list's limits, and the
// older search that reports every crossing.
#include "tests/app/AppTestSupport.h"
#include "tests/physics/CollisionSupport.h"

#include <memory>

using namespace coltest3d;

namespace {

ObjectSlot g_Self, g_A, g_B;

class ContactSearch : public ::testing::Test {
protected:
    // Runs the newer search at the body's own state.
    static uint8_t Search(HandBody& b, ContactRaport* list, bool report = false) {
        uint8_t found = 7;
        const ERigidBodyState s = b.body.m_State;
        b.body.TestCollisions_NOWA_KONCEPJA(&s, &s, &found, list, report);
        return found;
    }
    static uint8_t OlderSearch(HandBody& b, ContactRaport* list) {
        uint8_t found = 7;
        const ERigidBodyState s = b.body.m_State;
        b.body.TestCollisions(&s, &s, &found, list);
        return found;
    }

    test::AppTree tree;   // every global back to its start, and the console
    std::unique_ptr<ContactRaport> list = std::make_unique<ContactRaport>();
};

// A vertex/face contact of the searching body with this owner, point and normal.
testing::AssertionResult IsVertexFace(const ERigidBodyContact& c, HOBJECT owner, const V3& p, const V3& n) {
    if (c.iType != ERigidBodyContact::kVertexFace) return testing::AssertionFailure() << "type " << c.iType;
    if (c.hObjA != &g_Self || c.hObjB != owner) return testing::AssertionFailure() << "objects";
    if (testing::AssertionResult near = NearV(c.p, p, 1e-12); !near) return near << " (point)";
    return NearV(c.n, n, 1e-12) << " (normal)";
}

// One particle 8 below the body's position.
Shape Particle(const V3& at = {0, -8, 0}) {
    Shape s;
    s.particles = {at};
    return s;
}

// A pyramid whose bottom face lies 8 below the position and reaches well
// beyond it on every side; its apex leans off the vertical through the
// position.
Shape Pyramid() {
    Shape s;
    s.particles = {{-10, -8, -10}, {-10, -8, 20}, {20, -8, -10}, {3, 8, 2}};
    s.faces = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    return Outward(s);
}

// A thin triangle pointing up whose tip is at `tip`, reaching 20 down.
ERigidBodyTriangle SpikeAt(const V3& tip, HOBJECT owner) {
    return Candidate(tip, {tip[0] - 1, -20, tip[2] + 0.5}, {tip[0] + 1, -20, tip[2] - 0.5}, owner);
}

TEST_F(ContactSearch, AParticleTouchesAFaceWithinOneBeyondIt) {
    // The particle stands at height 2; the centre at 10.
    struct Row {
        const char* what;
        double floor;
        bool contact;
    } rows[] = {
        {"0.9 beyond the particle", 1.1, true},
        {"exactly 1.0 beyond: the segment ends on the plane", 1.0, false},
        {"between the centre and the particle", 2.5, true},
        {"1.1 beyond", 0.9, false},
    };
    for (const Row& r : rows) {
        HandBody b(Particle(), {0, 10, 0}, &g_Self);
        b.SetCandidates({Floor(r.floor, &g_A)});
        list->iNumContacts = 0;
        EXPECT_EQ(Search(b, list.get()), r.contact ? 1 : 0) << r.what;
        ASSERT_EQ(list->iNumContacts, r.contact ? 1u : 0u) << r.what;
        if (r.contact) EXPECT_TRUE(IsVertexFace(list->Contacts[0], &g_A, {0, 2, 0}, {0, 1, 0})) << r.what;
    }
}

TEST_F(ContactSearch, CrossingTwoFacesGivesTheMeanNormalAndTheNearerOwner) {
    // A particle down and to the side: its segment runs from the centre at
    // (0, 10, 0) through (-8, 2, 0) to 1.0 beyond.
    const double r = std::sqrt(0.5);
    struct Row {
        const char* what;
        std::vector<ERigidBodyTriangle> faces;
        V3 normal;
        HOBJECT owner;
    } rows[] = {
        {"corner, floor nearer the centre", {WallFacingPlusX(-8.6, &g_B), Floor(1.8, &g_A)}, {r, r, 0}, &g_A},
        {"corner, wall nearer the centre", {Floor(1.4, &g_A), WallFacingPlusX(-8.2, &g_B)}, {r, r, 0}, &g_B},
        {"thin wall: opposite normals cancel", {Ceiling(1.3, &g_B), Floor(1.5, &g_A)}, {0, 0, 0}, &g_A},
        {"both faces of one plane: the first listed", {Ceiling(1.5, &g_B), Floor(1.5, &g_A)}, {0, 0, 0}, &g_B},
    };
    for (const Row& row : rows) {
        HandBody b(Particle({-8, -8, 0}), {0, 10, 0}, &g_Self);
        b.SetCandidates(row.faces);
        list->iNumContacts = 0;
        EXPECT_EQ(Search(b, list.get()), 1) << row.what;
        ASSERT_EQ(list->iNumContacts, 1u) << row.what;
        EXPECT_TRUE(NearV(list->Contacts[0].n, row.normal, 1e-12)) << row.what;
        EXPECT_EQ(list->Contacts[0].hObjB, row.owner) << row.what;
        EXPECT_TRUE(NearV(list->Contacts[0].p, {-8, 2, 0})) << row.what;
    }
}

TEST_F(ContactSearch, AWorldCornerTouchesABodyFaceWithinATenth) {
    // The pyramid's bottom face lies at height 0; a spike's tip stands
    // straight below the centre, `gap` under the face.
    struct Row {
        double gap;
        bool contact;
    } rows[] = {{0.05, true}, {0.1, true}, {0.1001, false}, {0.5, false}};
    for (const Row& r : rows) {
        HandBody b(Pyramid(), {0, 8, 0}, &g_Self);
        b.SetCandidates({SpikeAt({0, -r.gap, 0}, &g_A)});
        list->iNumContacts = 0;
        EXPECT_EQ(Search(b, list.get()), r.contact ? 1 : 0) << r.gap;
        ASSERT_EQ(list->iNumContacts, r.contact ? 1u : 0u) << r.gap;
        // At the crossing, with the bottom face's normal reversed.
        if (r.contact) EXPECT_TRUE(IsVertexFace(list->Contacts[0], &g_A, {0, 0, 0}, {0, 1, 0})) << r.gap;
    }
}

TEST_F(ContactSearch, NearContactsMerge) {
    const V3 pyramidCorner{-10, 0, -10};
    struct Row {
        const char* what;
        std::vector<ERigidBodyTriangle> world;
        std::vector<V3> points;
    } rows[] = {
        {"two world corners 0.99 apart: the first only",
         {SpikeAt({0, -0.05, 0}, &g_A), SpikeAt({1, -0.05, 0}, &g_A)},
         {{0, 0, 0}}},
        {"1.99 apart: both", {SpikeAt({0, -0.05, 0}, &g_A), SpikeAt({2, -0.05, 0}, &g_A)}, {{0, 0, 0}, {1.9876, 0, 0}}},
        // A floor 0.3 under the bottom face meets the three bottom particles'
        // segments: their contacts are never merged with each other, but a
        // world corner near one of them is.
        {"particles, then a world corner near one of them",
         {SpikeAt({-9.5, -0.05, -9.5}, &g_A), Floor(-0.3, &g_B)},
         {pyramidCorner, {-10, 0, 20}, {20, 0, -10}}},
        {"the world corner alone", {SpikeAt({-9.5, -0.05, -9.5}, &g_A)}, {{-9.44, 0, -9.44}}},
    };
    for (const Row& r : rows) {
        HandBody b(Pyramid(), {0, 8, 0}, &g_Self);
        b.SetCandidates(r.world);
        list->iNumContacts = 0;
        Search(b, list.get());
        ASSERT_EQ(list->iNumContacts, r.points.size()) << r.what;
        for (size_t i = 0; i < r.points.size(); ++i) EXPECT_TRUE(NearV(list->Contacts[i].p, r.points[i], 0.01)) << r.what;
    }
    // Step-3 contacts of particles closer than 1.5 all enter the list.
    Shape pair = Particle({0, -8, 0});
    pair.particles.push_back({0.5, -8, 0});
    HandBody b(pair, {0, 10, 0}, &g_Self);
    b.SetCandidates({Floor(1.5, &g_A)});
    Search(b, list.get());
    EXPECT_EQ(list->iNumContacts, 2u);
}

TEST_F(ContactSearch, TheMergeTestIsStrictlyCloserThanOneAndAHalf) {
    list->iNumContacts = 2;
    rb::Set(list->Contacts[0].p, 0, 0, 0);
    rb::Set(list->Contacts[1].p, 10, 0, 0);
    rb::Set(list->Contacts[2].p, 20, 0, 0);   // not in the list
    struct Row {
        const char* what;
        bool anyAdded;
        V3 point;
        bool near;
    } rows[] = {
        {"exactly 1.5 away", true, {1.5, 0, 0}, false},
        {"just closer", true, {1.4999, 0, 0}, true},
        {"near the second", true, {10, 1, 1}, true},
        {"near a record past the count", true, {20, 0, 0}, false},
        {"nothing added by this search yet", false, {0, 0, 0}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(IsNearExistingContact(r.anyAdded, list.get(), r.point.data()), r.near) << r.what;
    EXPECT_FALSE(IsNearExistingContact(true, nullptr, rows[0].point.data()));
}

TEST_F(ContactSearch, EdgeContactsFaceTheCentre) {
    // A body that is one triangle 8 under the centre at (0, 20, 0); a world
    // triangle's edge runs along z at height 12.2 through the fan of the
    // body's edge from (-8, 12, -8) to (8, 12, -8).
    struct Row {
        const char* what;
        V3 s, f;
        V3 ea, eb;
        const char* line;
    } rows[] = {
        {"world edge towards +z", {0, 12.2, -12}, {0, 12.2, -4}, {0, 0, 1}, {1, 0, 0},
         "NK EE-[0], r=0.525000, p=(0.000000,12.200000,-7.800000)"},
        {"world edge towards -z: the edges change places", {0, 12.2, -4}, {0, 12.2, -12}, {1, 0, 0}, {0, 0, -1},
         "NK EE-[0], r=0.475000, p=(0.000000,12.200000,-7.800000)"},
    };
    for (const Row& r : rows) {
        Shape hanging;
        hanging.particles = {{-8, -8, -8}, {8, -8, -8}, {0, -8, 8}};
        hanging.faces = {{0, 1, 2}};
        HandBody b(hanging, {0, 20, 0}, &g_Self);
        b.SetCandidates({Candidate(r.s, r.f, {0, 5, -8}, &g_A)});
        list->iNumContacts = 0;
        EXPECT_EQ(Search(b, list.get(), true), 1) << r.what;
        ASSERT_EQ(list->iNumContacts, 1u) << r.what;
        const ERigidBodyContact& c = list->Contacts[0];
        EXPECT_EQ(c.iType, ERigidBodyContact::kEdgeEdge) << r.what;
        EXPECT_EQ(c.hObjB, &g_A);
        EXPECT_TRUE(NearV(c.p, {0, 12.2, -7.8}, 1e-9)) << r.what;
        EXPECT_TRUE(NearV(c.ea, r.ea)) << r.what;
        EXPECT_TRUE(NearV(c.eb, r.eb)) << r.what;
        EXPECT_TRUE(NearV(c.n, {0, 1, 0})) << r.what;
        EXPECT_EQ(ConsoleLines("EE ---1"), ConsoleLines("EE ---2"));
        EXPECT_EQ(Console.GetLine(Console.kLines - 3), r.line);
    }
}

TEST_F(ContactSearch, ReportLinesOfTheNewerSearch) {
    HandBody b(Particle(), {0, 10, 0}, &g_Self);
    b.SetCandidates({Floor(1.1, &g_A)});
    Search(b, list.get(), true);
    const char* expected[] = {" ", "TestCollisions_NOWA_KONCEPJA() ENTER...",
                              "NK VF1-[0], r=0.988889, p=(0.000000,2.000000,0.000000)",
                              "TestCollisions_NOWA_KONCEPCJA() left....", " "};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Console.GetLine(Console.kLines - 5 + i), expected[i]) << i;

    // A world corner reports its distances, and the alarm when it lies nearer
    // the centre than the crossing (the corner is inside the body).
    HandBody p(Pyramid(), {0, 8, 0}, &g_Self);
    p.SetCandidates({SpikeAt({0, 0.5, 0}, &g_A)});
    Search(p, list.get(), true);
    const char* corner[] = {"VF2 ---1", "dDistToVertex=0.500000", "dist from x do punktu geometrii swiata=7.500000",
                            "dist from x do punktu przeciecia=8.000000",
                            "---------------> ERROR: ALARM!!!! przeciecie I jest juz wewnatrz obiektu! ALARM"};
    int at = -1;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i) == "VF2 ---1") at = i;
    ASSERT_GE(at, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Console.GetLine(at + i), corner[i]) << i;
    EXPECT_EQ(ConsoleLines("VF2 ---2"), 0);
}

TEST_F(ContactSearch, FindingNothingLeavesTheListButTheOlderSearchEmptiesIt) {
    for (uint32_t i = 0; i < 3; ++i) {
        list->Contacts[i].iType = 1;
        rb::Set(list->Contacts[i].p, i, i, i);
        list->Contacts[i].dVrel = -5;
    }
    list->iNumContacts = 3;
    const ContactRaport before = *list;
    HandBody b(Pyramid(), {0, 100, 0}, &g_Self);
    b.SetCandidates({Floor(0, &g_A), SpikeAt({0, 50, 0}, &g_A)});
    EXPECT_EQ(Search(b, list.get()), 0);
    EXPECT_EQ(list->iNumContacts, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(NearV(list->Contacts[i].p, {double(i), double(i), double(i)}));
        EXPECT_EQ(list->Contacts[i].iType, before.Contacts[i].iType);
    }
    EXPECT_EQ(OlderSearch(b, list.get()), 0);
    EXPECT_EQ(list->iNumContacts, 0u);

    // A contact found is written over the first record, leaving the fields
    // the response fills as they were.
    list->iNumContacts = 3;
    HandBody touching(Particle(), {0, 10, 0}, &g_Self);
    touching.SetCandidates({Floor(1.1, &g_A)});
    EXPECT_EQ(Search(touching, list.get()), 1);
    EXPECT_EQ(list->iNumContacts, 1u);
    EXPECT_EQ(list->Contacts[0].dVrel, -5);

    // Missing arguments: nothing is searched and the flag is cleared.
    const ERigidBodyState s = touching.body.m_State;
    uint8_t found = 7;
    touching.body.TestCollisions_NOWA_KONCEPJA(&s, nullptr, &found, list.get());
    EXPECT_EQ(found, 0);
    found = 7;
    touching.body.TestCollisions(&s, &s, &found, nullptr);
    EXPECT_EQ(found, 0);
    touching.body.TestCollisions_NOWA_KONCEPJA(&s, &s, nullptr, list.get());
    EXPECT_EQ(list->iNumContacts, 1u);
}

TEST_F(ContactSearch, TheListStopsAtOneHundred) {
    Shape row;
    for (int i = 0; i < 150; ++i) row.particles.push_back({double(i) * 0.1, -8, 0});
    HandBody b(row, {0, 10, 0}, &g_Self);
    b.SetCandidates({Floor(1.9, &g_A)});
    EXPECT_EQ(Search(b, list.get()), 1);
    EXPECT_EQ(list->iNumContacts, ContactRaport::kMaxContacts);
    EXPECT_TRUE(NearV(list->Contacts[99].p, {9.9, 2, 0}, 1e-9));
}

TEST_F(ContactSearch, TheOlderSearchPutsEveryContactAtACrossing) {
    // A cube of half size 8 sunk 0.5 into a floor: its side edges cross the
    // floor near the four bottom corners, each edge twice (two faces share
    // it), diagonals 0.5 from a corner; merged, four contacts remain.
    HandBody b(Cube(8), {0, 7.5, 0}, &g_Self);
    b.SetCandidates({Floor(0, &g_A)});
    list->iNumContacts = 9;
    EXPECT_EQ(OlderSearch(b, list.get()), 1);
    ASSERT_EQ(list->iNumContacts, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        const ERigidBodyContact& c = list->Contacts[i];
        EXPECT_EQ(c.iType, ERigidBodyContact::kVertexFace);
        EXPECT_EQ(c.hObjA, &g_Self);
        EXPECT_EQ(c.hObjB, &g_A);
        EXPECT_TRUE(NearV(c.n, {0, 1, 0}));
        EXPECT_NEAR(c.p[1], 0, 1e-12);
        EXPECT_NEAR(std::fabs(c.p[0]), 8, 0.5 + 1e-9);
        EXPECT_NEAR(std::fabs(c.p[2]), 8, 0.5 + 1e-9);
    }
    // A spike's edges through the bottom face of a cube: two crossings 0.08
    // apart make one contact, at the first edge's, with the face's normal
    // reversed.
    HandBody high(Cube(8), {0, 20, 0}, &g_Self);
    high.SetCandidates({Candidate({3, 0, -2}, {5, 0, -2}, {4, 12.5, -2}, &g_B)});
    EXPECT_EQ(OlderSearch(high, list.get()), 1);
    ASSERT_EQ(list->iNumContacts, 1u);
    EXPECT_EQ(list->Contacts[0].hObjB, &g_B);
    EXPECT_TRUE(NearV(list->Contacts[0].n, {0, 1, 0}));
    EXPECT_TRUE(NearV(list->Contacts[0].p, {4.04, 12, -2}, 1e-9));
}

TEST_F(ContactSearch, DamagedFacesOfAOneParticleBodyStayInRange) {
    Shape s = Particle();
    s.faces = {{0, 3, 5}};
    HandBody b(s, {0, 10, 0}, &g_Self);
    b.SetCandidates({Floor(1.5, &g_A)});
    EXPECT_EQ(Search(b, list.get()), 1);
    EXPECT_EQ(list->iNumContacts, 1u);
    EXPECT_GT(ConsoleLines("ERROR in ERigidBodyPhysics::TestCollisions(): iP>=m_iNumParticles"), 0);
    EXPECT_GT(ConsoleLines("ERROR in ERigidBodyPhysics::TestCollisions(): jP>=m_iNumParticles"), 0);
    OlderSearch(b, list.get());
}

}   // namespace
