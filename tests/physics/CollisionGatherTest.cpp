// A body gathers its candidate triangles from the collision manager around
// real meshes of the engine table: its own construction mesh left out, the
// filters of grenades and thrown items, excluded names, objects moving along
// paths, closed boxes, and when the list is refreshed.
#include "tests/collision/CollisionTestSupport.h"
#include "tests/physics/CollisionSupport.h"

#include "game/CPlayer.h"
#include "physics/ERigidBodyRagDoll.h"
#include "physics/ERigidBodySimulation.h"
#include "tests/support/PlayerTestAccess.h"

#include <set>

using namespace coltest3d;

namespace {

class CollisionGather : public ::testing::Test {
protected:
    ~CollisionGather() override {
        // Handles set by the tests point at no slot of the simulation.
        for (HOBJECT h : m_Marked) h->pPhysicsBody = h->pPhysicsBody2 = nullptr;
    }

    // A solid box between two world corners.
    HOBJECT AddBox(const char* name, const Vec3& min, const Vec3& max, uint32_t flags = OF_COLLIDE) {
        const Vec3 centre = (min + max) * 0.5f;
        const std::string model = "box" + std::to_string(m_nModels++) + ".x";
        coltest::MakeBox(model, min - centre, max - centre);
        HOBJECT h = scene.AddMesh(model.c_str(), centre, flags);
        if (h) Engine.SetObjectName(h, name);
        return h;
    }
    // Loose world-space triangles of one mesh at the origin.
    HOBJECT AddTriangles(const char* name, const std::vector<std::array<Vec3, 3>>& triangles) {
        const std::string model = "tris" + std::to_string(m_nModels++) + ".x";
        coltest::MakeTriangleSoup(model, triangles);
        HOBJECT h = scene.AddMesh(model.c_str(), Vec3{}, OF_COLLIDE);
        if (h) Engine.SetObjectName(h, name);
        return h;
    }
    // Gives an object a handle the gathering reads as a rigid body's.
    void MarkAsBody(HOBJECT h, bool constructionHandle) {
        (constructionHandle ? h->pPhysicsBody2 : h->pPhysicsBody) = &m_Dummy;
        m_Marked.push_back(h);
    }
    static std::set<HOBJECT> Owners(const ERigidBodyPhysics& body) {
        std::set<HOBJECT> owners;
        for (uint32_t i = 0; i < body.m_iNumTrojkaty; ++i) owners.insert(body.m_pTrojkaty[i].owner);
        return owners;
    }
    // A reset gathering at the body's own state.
    static void GatherHere(HandBody& b) {
        const ERigidBodyState s = b.body.m_State;
        b.body.GatherCollisionTriangles(&s, &s, true);
    }

    coltest::CollisionScene scene;

private:
    int m_nModels = 0;
    ERigidBodySlot m_Dummy;
    std::vector<HOBJECT> m_Marked;
};

TEST_F(CollisionGather, OwnTrianglesNeverComeBackAndTheFlagWordIsRestored) {
    const uint32_t words[] = {OF_COLLIDE | OF_PLAYER_TRIANGLES | NOINTERSECT, OF_COLLIDE,
                              OF_VISIBLE | OF_PLAYER_TRIANGLES | NOINTERSECT};
    HOBJECT floor = AddBox("floor", {-50, -20, -50}, {50, -8, 50});
    for (uint32_t word : words) {
        HOBJECT self = AddBox("self", {-8, -8, -8}, {8, 8, 8}, word);
        ASSERT_TRUE(self);
        Engine.SetObjectFlags(self, word, 0xFFFFFFFFu);
        HandBody b(Cube(8), {0, 0, 0}, self);
        ASSERT_EQ(b.body.m_pFinder, nullptr);
        GatherHere(b);
        const std::set<HOBJECT> owners = Owners(b.body);
        EXPECT_EQ(owners, std::set<HOBJECT>{floor}) << word;
        uint32_t after = 0;
        Engine.GetObjectFlags(self, &after);
        EXPECT_EQ(after, word);
        // The finder was made by the first gathering and is kept.
        CollisionFinder* finder = b.body.m_pFinder;
        EXPECT_NE(finder, nullptr);
        GatherHere(b);
        EXPECT_EQ(b.body.m_pFinder, finder);
        Engine.DeleteObject(self);
    }
}

TEST_F(CollisionGather, AllCollisionsOffGathersNothing) {
    AddBox("floor", {-50, -20, -50}, {50, -8, 50});
    HandBody b(Cube(8));
    b.body.m_Params.disableAllCollisions = 1;
    b.body.m_iNumTrojkaty = 5;
    GatherHere(b);
    EXPECT_EQ(b.body.m_iNumTrojkaty, 0u);
    EXPECT_EQ(b.body.m_pFinder, nullptr);
    b.body.m_Params.disableAllCollisions = 0;
    GatherHere(b);
    EXPECT_EQ(b.body.m_iNumTrojkaty, 2u);   // the floor's top
}

TEST_F(CollisionGather, RagDollPartsReadTheirRagDollsList) {
    AddBox("floor", {-50, -20, -50}, {50, -8, 50});
    ERigidBodyRagDoll ragDoll;   // its list is empty
    HandBody b(Cube(8));
    b.body.m_bRagDollPart = 1;
    b.body.m_pRagDoll = &ragDoll;
    GatherHere(b);
    EXPECT_EQ(b.body.m_iNumTrojkaty, 0u);
    EXPECT_EQ(b.body.m_pFinder, nullptr);
    // A part without its rag doll asks the collision manager.
    b.body.m_pRagDoll = nullptr;
    GatherHere(b);
    EXPECT_EQ(b.body.m_iNumTrojkaty, 2u);
}

TEST_F(CollisionGather, GrenadesThrownItemsAndObjectsOnPaths) {
    // Small boxes around a body at the origin, all within its gathering box.
    HOBJECT plain = AddBox("plain", {-1, -11, -1}, {1, -9, 1});
    HOBJECT hero = AddBox("hero", {9, -1, -1}, {11, 1, 1});
    HOBJECT standing = AddBox("standing", {-11, -1, -1}, {-9, 1, 1});
    HOBJECT crouching = AddBox("crouching", {-1, -1, 9}, {1, 1, 11});
    HOBJECT moved = AddBox("moved", {-1, -1, -11}, {1, 1, -9});
    HOBJECT construction = AddBox("construction", {-1, 9, -1}, {1, 11, 1});
    HOBJECT onPath = AddBox("onpath", {9, 9, -1}, {11, 11, 1});
    HOBJECT excluded = AddBox("Excluded_Box", {-11, -11, -1}, {-9, -9, 1});
    PlayerTestAccess::SetBodies(hero, standing, crouching);
    MarkAsBody(moved, false);
    MarkAsBody(construction, true);
    onPath->m_Bezier.stateFlags[1] = 1;

    struct Row {
        const char* what;
        bool sphere, box;
        std::set<HOBJECT> owners;
    } rows[] = {
        {"a plain body", false, false, {plain, hero, standing, crouching, moved, construction}},
        {"a grenade passes through the player", true, false, {plain, moved, construction}},
        {"a thrown item also through every rigid body", false, true, {plain}},
        {"both switches", true, true, {plain}},
    };
    for (const Row& r : rows) {
        HandBody b(Cube(8));
        b.body.m_Params.bAsSphere = r.sphere;
        b.body.m_Params.bAsBox = r.box;
        std::snprintf(b.body.m_Params.szDisableCollisionWith[24], 32, "%s", "excluded_box");
        b.body.m_bExcludedPending = 1;
        GatherHere(b);
        EXPECT_EQ(Owners(b.body), r.owners) << r.what;
        EXPECT_EQ(b.body.m_iNumTrojkaty, 12 * r.owners.size()) << r.what;
    }
    // Once off its path, the object is a candidate again.
    onPath->m_Bezier.stateFlags[1] = 0;
    HandBody b(Cube(8));
    GatherHere(b);
    EXPECT_EQ(Owners(b.body).count(onPath), 1u);
    EXPECT_EQ(Owners(b.body).count(excluded), 1u);   // nothing excludes it here
}

TEST_F(CollisionGather, ExclusionNamesAreLookedUpOnce) {
    HOBJECT first = AddBox("first", {-1, -11, -1}, {1, -9, 1});
    HOBJECT last = AddBox("last", {9, -1, -1}, {11, 1, 1});
    HOBJECT kept = AddBox("kept", {-11, -1, -1}, {-9, 1, 1});
    HandBody b(Cube(8));
    std::snprintf(b.body.m_Params.szDisableCollisionWith[0], 32, "%s", "FIRST");
    std::snprintf(b.body.m_Params.szDisableCollisionWith[7], 32, "%s", "later");   // nothing yet
    std::snprintf(b.body.m_Params.szDisableCollisionWith[24], 32, "%s", "last");
    b.body.m_bExcludedPending = 1;
    GatherHere(b);
    EXPECT_EQ(Owners(b.body), std::set<HOBJECT>{kept});
    EXPECT_EQ(b.body.m_iNumExcluded, 2);
    EXPECT_EQ(b.body.m_bExcludedPending, 0);
    // An object that appears later under an excluded name is not excluded.
    HOBJECT later = AddBox("later", {-1, -1, 9}, {1, 1, 11});
    GatherHere(b);
    EXPECT_EQ(Owners(b.body), (std::set<HOBJECT>{kept, later}));
    // A name that fills its field has no terminator: it is read as its 32
    // characters, not run into the next entry.
    const std::string full(32, 'x');
    HOBJECT longName = AddBox(full.c_str(), {-1, 9, -1}, {1, 11, 1});
    ASSERT_STREQ(longName->m_szName, full.c_str());
    HandBody d(Cube(8));
    std::memcpy(d.body.m_Params.szDisableCollisionWith[3], full.data(), 32);
    std::snprintf(d.body.m_Params.szDisableCollisionWith[4], 32, "%s", "yy");
    d.body.m_bExcludedPending = 1;
    GatherHere(d);
    EXPECT_EQ(Owners(d.body).count(longName), 0u);
    EXPECT_EQ(Owners(d.body).count(first), 1u);
    (void)last;
}

TEST_F(CollisionGather, TrianglesTouchingTheGatheringBoxCount) {
    // A body at the origin with a local box of half size 8: a reset
    // gathering covers -12..12 on every axis.
    struct Row {
        const char* what;
        std::array<Vec3, 3> triangle;
        bool candidate;
    } rows[] = {
        {"in the plane x = 12", {Vec3{12, -5, -5}, Vec3{12, 5, -5}, Vec3{12, -5, 5}}, true},
        {"in the plane x = -12", {Vec3{-12, -5, -5}, Vec3{-12, 5, -5}, Vec3{-12, -5, 5}}, true},
        {"in the plane y = 12", {Vec3{-5, 12, -5}, Vec3{5, 12, -5}, Vec3{-5, 12, 5}}, true},
        {"in the plane x = 12.01", {Vec3{12.01f, -5, -5}, Vec3{12.01f, 5, -5}, Vec3{12.01f, -5, 5}}, false},
        {"in the plane z = -12.01", {Vec3{-5, -5, -12.01f}, Vec3{5, -5, -12.01f}, Vec3{-5, 5, -12.01f}}, false},
    };
    for (const Row& r : rows) {
        HOBJECT h = AddTriangles("sheet", {r.triangle});
        HandBody b(Cube(8));
        GatherHere(b);
        EXPECT_EQ(b.body.m_iNumTrojkaty, r.candidate ? 1u : 0u) << r.what;
        EXPECT_EQ(b.body.m_vGatherMax.x, 12.0f);
        EXPECT_EQ(b.body.m_vGatherMin.z, -12.0f);
        Engine.DeleteObject(h);
    }
}

TEST_F(CollisionGather, TheBoxGrowsAndTheListIsRefreshedAtTheBorder) {
    AddBox("floor", {-100, -20, -100}, {100, -8, 100});
    HandBody b(Cube(8));
    // Reset: both placements, then 4 around.
    const ERigidBodyState origin = b.At({0, 0, 0}), moved = b.At({5, 0, 0});
    b.body.GatherCollisionTriangles(&origin, &moved, true);
    EXPECT_EQ(b.body.m_vGatherMin.x, -12.0f);
    EXPECT_EQ(b.body.m_vGatherMax.x, 17.0f);
    EXPECT_EQ(b.body.m_vGatherMax.y, 12.0f);
    const uint32_t gathered = b.body.m_iNumTrojkaty;
    ASSERT_GT(gathered, 0u);

    // Motions from the origin; the box grown by 1 must stay strictly inside
    // -12..17 x -12..12 x -12..12 for the list to be kept.
    struct Row {
        const char* what;
        V3 to;
        bool refreshed;
    } rows[] = {
        {"well inside", {0, 0, 0}, false},
        {"0.1 short of the border", {7.9, 2.9, -2.9}, false},
        {"at the border on +x", {8, 0, 0}, true},
        {"at the border on +y", {0, 3, 0}, true},
        {"at the border on -z", {0, 0, -3}, true},
        {"at the border on -x", {-3, 0, 0}, true},
    };
    for (const Row& r : rows) {
        b.body.GatherCollisionTriangles(&origin, &moved, true);
        b.body.m_iNumTrojkaty = 0;   // a refresh fills it again
        const ERigidBodyState to = b.At(r.to);
        b.body.UpdateCollisionTriangles(&origin, &to);
        EXPECT_EQ(b.body.m_iNumTrojkaty, r.refreshed ? gathered : 0u) << r.what;
        // Without reset the box only grows to hold the two placements.
        EXPECT_EQ(b.body.m_vGatherMax.x, 17.0f) << r.what;
    }
    const ERigidBodyState far = b.At({30, 0, 0});
    b.body.UpdateCollisionTriangles(&origin, &far);
    EXPECT_EQ(b.body.m_vGatherMin.x, -12.0f);
    EXPECT_EQ(b.body.m_vGatherMax.x, 38.0f);
    b.body.UpdateCollisionTriangles(nullptr, &far);   // nothing
    EXPECT_EQ(b.body.m_vGatherMax.x, 38.0f);
}

TEST_F(CollisionGather, TheListHoldsAThousand) {
    std::vector<std::array<Vec3, 3>> many;
    for (int i = 0; i < 1100; ++i) {
        const float z = float(i) * 0.005f;
        many.push_back({Vec3{0, -9, z}, Vec3{1, -9, z}, Vec3{0, -10, z}});
    }
    AddTriangles("many", many);
    HandBody b(Cube(8));
    GatherHere(b);
    EXPECT_EQ(b.body.m_iNumTrojkaty, ERigidBodyPhysics::kMaxCandidates);
}

}   // namespace
