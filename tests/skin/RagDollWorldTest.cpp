// The rag doll against the world: the triangles gathered around the body from
// real meshes of the engine table (small triangles and slivers left out, the
// player's body never among them, at most 1000), bone segments pushed out of
// them along their normals and eased back to just clear of them, and the segment
// test answering from the last gathering.
#include "tests/collision/CollisionTestSupport.h"
#include "tests/skin/RagDollTestSupport.h"

#include "game/CPlayer.h"
#include "tests/support/PlayerTestAccess.h"

#include <algorithm>
#include <set>

using ragdolltest::NamedRagDoll;
using ragdolltest::P;

namespace {

// A triangle of a hand-filled buffer, its box and normal made by the rag doll's
// own helper, untagged.
CollisionTriangle Tri(const Vec3& a, const Vec3& b, const Vec3& c) {
    CollisionTriangle t{};
    t.vA = a;
    t.vB = b;
    t.vC = c;
    ComputeCollisionTriangleBounds(&t);
    t.iTag = -1;
    t.hObject = nullptr;
    return t;
}

// One large triangle of the plane through `at` facing `normal` (a unit vector),
// reaching 300 units around `at` in every direction of the plane.
CollisionTriangle Plane(const Vec3& at, const Vec3& normal) {
    const Vec3 u = Normalize(PerpendicularVector(normal));
    const Vec3 v = Cross(normal, u);
    CollisionTriangle t = Tri(at + (u * -1 + v * -1) * 300, at + (u * 2 + v * -1) * 300, at + (u * -1 + v * 2) * 300);
    if (Dot(t.vNormal, normal) < 0) t = Tri(t.vB, t.vA, t.vC);
    return t;
}

void Fill(ECharacterRagDoll& r, const std::vector<CollisionTriangle>& triangles) {
    ASSERT_LE(triangles.size(), size_t(ECharacterRagDoll::kMaxCollisionTriangles));
    std::copy(triangles.begin(), triangles.end(), r.CollisionTriangles());
    r.m_iNumCollisionTrojkaty = int(triangles.size());
    r.m_iCollisionStamp = 0;
}

bool CrossesAny(const ECharacterRagDoll& r, const Vec3& a, const Vec3& b) {
    for (int i = 0; i < r.m_iNumCollisionTrojkaty; ++i) {
        const CollisionTriangle& t = r.m_CharacterCollisionTrojkaty[i];
        if (SegmentCrossesTriangleWithNormal(a, b, t.vA, t.vB, t.vC, t.vNormal)) return true;
    }
    return false;
}

// One bone, glowa1 to glowa2, between two positions.
std::unique_ptr<ECharacterRagDoll> OneBone(const Vec3& a, const Vec3& b) {
    auto r = NamedRagDoll();
    EXPECT_TRUE(r->AddDistanceConstraint("glowa1", "glowa2", 0.5f, 0.5f, false, 0, 0, ""));
    P(*r, "glowa1") = a;
    P(*r, "glowa2") = b;
    return r;
}

// ---- the push on hand-filled buffers ---------------------------------------------

TEST(RagDollWorldPush, BoneIsPushedAlongTheSurfaceNormalOnlyAndBacksOffToJustClear) {
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Vec3 at, normal;   // the surface
        Vec3 a, b;         // b lies 4.6 behind the surface: five pushes
    } cases[] = {
        {"floor", {0, 0, 0}, {0, 1, 0}, {0, 5, 0}, {10, -4.6f, 3}},
        {"wall", {0, 0, 0}, {1, 0, 0}, {5, 2, 1}, {-4.6f, 7, -2}},
        {"slope", {0, 0, 0}, {-s, s, 0}, Vec3{-s, s, 0} * 6 + Vec3{0, 0, 4}, Vec3{-s, s, 0} * -4.6f + Vec3{3, 3, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = OneBone(c.a, c.b);
        Fill(*r, {Plane(c.at, c.normal)});
        ASSERT_TRUE(CrossesAny(*r, c.a, c.b));
        r->CollideWithWorld();
        const Vec3 a = P(*r, "glowa1"), b = P(*r, "glowa2");
        // Both ends moved together, along the normal and away from the surface.
        const Vec3 moved = a - c.a;
        EXPECT_TRUE(coltest::Near(b - c.b, moved, 1e-4f));
        EXPECT_LT(Length(Cross(moved, c.normal)), 1e-3f);
        EXPECT_GT(Dot(moved, c.normal), 4.6f);
        // The end that was behind the surface now lies just in front of it:
        // within 1/256 of the five-unit push.
        const float clearance = Dot(b - c.at, c.normal);
        EXPECT_GT(clearance, 0);
        EXPECT_LE(clearance, 5.0f / 256 + 1e-4f);
        EXPECT_FALSE(CrossesAny(*r, a, b));
        EXPECT_EQ(r->m_NamedParticles[0]->m_iContacts, 1u);
        EXPECT_EQ(r->m_NamedParticles[1]->m_iContacts, 1u);
        EXPECT_EQ(r->m_CharacterCollisionTrojkaty[0].iTag, 0);
    }
}

TEST(RagDollWorldPush, EndOnThePlaneOrBothEndsInFrontIsNotPushed) {
    struct Case {
        const char* name;
        Vec3 a, b;
    } cases[] = {
        {"end exactly on the floor", {0, 5, 0}, {3, 0, 2}},
        {"both ends on the floor", {-4, 0, 0}, {3, 0, 2}},
        {"both ends above", {0, 5, 0}, {3, 0.001f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = OneBone(c.a, c.b);
        Fill(*r, {Plane({0, 0, 0}, {0, 1, 0})});
        r->CollideWithWorld();
        EXPECT_EQ(P(*r, "glowa1"), c.a);
        EXPECT_EQ(P(*r, "glowa2"), c.b);
        EXPECT_EQ(r->m_NamedParticles[0]->m_iContacts, 0u);
        EXPECT_EQ(r->m_NamedParticles[1]->m_iContacts, 0u);
        EXPECT_EQ(r->m_CharacterCollisionTrojkaty[0].iTag, -1);
        // The stamp still moves on: the next bone of the pass has its own.
        EXPECT_EQ(r->m_iCollisionStamp, 1);
    }
}

TEST(RagDollWorldPush, BoneAcrossTheEdgeOfAStepIsPushedByEachCrossedTriangle) {
    // Lower floor at y = 0 (x < 0), riser at x = 0 facing -x, upper floor at
    // y = 10 (x > 0); the bone runs from in front of the riser up over the edge.
    const std::vector<CollisionTriangle> step = {
        Tri({-100, 0, -100}, {0, 0, -100}, {-100, 0, 100}),
        Tri({0, 10, 100}, {0, 0, -100}, {0, 10, -100}),
        Tri({0, 0, 100}, {0, 0, -100}, {0, 10, 100}),
        Tri({0, 10, -100}, {100, 10, -100}, {0, 10, 100}),
    };
    ASSERT_TRUE(coltest::Near(step[0].vNormal, {0, 1, 0}));
    ASSERT_TRUE(coltest::Near(step[1].vNormal, {-1, 0, 0}));
    ASSERT_TRUE(coltest::Near(step[2].vNormal, {-1, 0, 0}));
    ASSERT_TRUE(coltest::Near(step[3].vNormal, {0, 1, 0}));
    const Vec3 a0{-5, 3, 0}, b0{5, 12, 0};
    auto r = OneBone(a0, b0);
    Fill(*r, step);
    r->CollideWithWorld();
    const Vec3 a = P(*r, "glowa1"), b = P(*r, "glowa2");
    // Only the two normals moved it: back from the riser and up off the top.
    const Vec3 moved = a - a0;
    EXPECT_TRUE(coltest::Near(b - b0, moved, 1e-4f));
    EXPECT_EQ(moved.z, 0);
    EXPECT_LT(moved.x, 0);
    EXPECT_GT(moved.y, 0);
    EXPECT_FALSE(CrossesAny(*r, a, b));
    EXPECT_EQ(r->m_CharacterCollisionTrojkaty[3].iTag, 0);
    EXPECT_EQ(r->m_CharacterCollisionTrojkaty[0].iTag, -1);   // the lower floor never crossed
}

TEST(RagDollWorldPush, EveryBoneOfThePassHasItsOwnStampAndCountsItsContacts) {
    auto r = NamedRagDoll();
    // Newest first: the pass tests glowa5-glowa6, then glowa3-glowa4, then glowa1-glowa2.
    ASSERT_TRUE(r->AddDistanceConstraint("glowa1", "glowa2", 0.5f, 0.5f, false, 0, 0, ""));
    ASSERT_TRUE(r->AddDistanceConstraint("glowa3", "glowa4", 0.5f, 0.5f, false, 0, 0, ""));
    ASSERT_TRUE(r->AddDistanceConstraint("glowa5", "glowa6", 0.5f, 0.5f, false, 0, 0, ""));
    // Two separate floors: the first bone crosses the one at x < 0, the last
    // bone the one at x > 0, the middle bone stays above.
    Fill(*r, {Tri({-300, 0, -300}, {-1, 0, -300}, {-1, 0, 300}), Tri({1, 0, -300}, {300, 0, -300}, {1, 0, 300})});
    P(*r, "glowa1") = {-10, 3, 0};
    P(*r, "glowa2") = {-12, -3, 0};
    P(*r, "glowa3") = {0, 3, 0};
    P(*r, "glowa4") = {0, 1, 0};
    P(*r, "glowa5") = {10, 3, 0};
    P(*r, "glowa6") = {12, -3, 0};
    r->m_iCollisionStamp = 0;
    r->CollideWithWorld();
    EXPECT_EQ(r->m_iCollisionStamp, 3);
    EXPECT_EQ(r->m_CharacterCollisionTrojkaty[1].iTag, 0);   // pushed the first bone of the pass
    EXPECT_EQ(r->m_CharacterCollisionTrojkaty[0].iTag, 2);   // pushed the last one
    const std::pair<const char*, uint32_t> contacts[] = {{"glowa1", 1}, {"glowa2", 1}, {"glowa3", 0},
                                                         {"glowa4", 0}, {"glowa5", 1}, {"glowa6", 1}};
    for (const auto& [name, n] : contacts)
        EXPECT_EQ(r->m_NamedParticles[FindNamedParticleIndex(name)]->m_iContacts, n) << name;
    // A second pass over bones already clear pushes nothing and counts nothing.
    r->CollideWithWorld();
    EXPECT_EQ(r->m_iCollisionStamp, 6);
    EXPECT_EQ(r->m_NamedParticles[0]->m_iContacts, 1u);
}

TEST(RagDollWorldPush, DeepBoneRisesThirtyUnitsAPassAtMost) {
    // One floor crossed in every sweep, one unit a sweep: after thirty sweeps
    // the bone still crosses it, and the back-off has nowhere to go.
    const Vec3 a0{0, 5, 0}, b0{3, -40.5f, 1};
    auto r = OneBone(a0, b0);
    Fill(*r, {Plane({0, 0, 0}, {0, 1, 0})});
    r->CollideWithWorld();
    EXPECT_EQ(P(*r, "glowa1"), (a0 + Vec3{0, 30, 0}));
    EXPECT_EQ(P(*r, "glowa2"), (b0 + Vec3{0, 30, 0}));
    EXPECT_EQ(r->m_NamedParticles[1]->m_iContacts, 1u);
    // The next pass takes it the rest of the way.
    r->CollideWithWorld();
    EXPECT_GT(P(*r, "glowa2").y, 0);
    EXPECT_LT(P(*r, "glowa2").y, 0.1f);
}

TEST(RagDollWorldPush, RagDollBoxFollowsThePushesButTheFreeFunctionDoesNot) {
    // A shelf at y = 3.2 above a floor: the first push lifts the bone's top end
    // through the shelf, beyond the box the bone started with.
    const std::vector<CollisionTriangle> world = {Plane({0, 0, 0}, {0, 1, 0}), Plane({0, 3.2f, 0}, {0, 1, 0})};
    const Vec3 a0{0, 2.5f, 0}, b0{4, -0.5f, 0};

    auto r = OneBone(a0, b0);
    Fill(*r, world);
    r->CollideWithWorld();
    // Pushed off the floor once and through the shelf three times, then eased
    // back to just above the shelf.
    EXPECT_NEAR(P(*r, "glowa2").y, 3.203125f, 1e-5f);
    EXPECT_NEAR(P(*r, "glowa1").y, 6.203125f, 1e-5f);
    EXPECT_EQ(r->m_CharacterCollisionTrojkaty[1].iTag, 0);

    std::vector<CollisionTriangle> copy = world;
    Vec3 a = a0, b = b0;
    EXPECT_TRUE(PushSegmentOutOfTriangles(&a, &b, 7, unsigned(copy.size()), copy.data()));
    EXPECT_TRUE(coltest::Near(a, (a0 + Vec3{0, 1, 0})));
    EXPECT_TRUE(coltest::Near(b, (b0 + Vec3{0, 1, 0})));
    EXPECT_EQ(copy[0].iTag, 7);
    EXPECT_EQ(copy[1].iTag, -1);

    Vec3 c{0, 5, 0}, d{4, 4, 0};
    EXPECT_FALSE(PushSegmentOutOfTriangles(&c, &d, 7, unsigned(copy.size()), copy.data()));
    EXPECT_EQ(c, (Vec3{0, 5, 0}));
}

TEST(RagDollWorldPush, BackOffIsStoppedOnlyByTrianglesOfItsOwnTag) {
    CollisionTriangle floor = Plane({0, 0, 0}, {0, 1, 0});
    const Vec3 down{0, -2, 0};
    struct Case {
        int floorTag;
        unsigned halvings;
        float expectedLowEnd;
    } cases[] = {
        // Steps of 2, 1 and 0.5 would cross, 0.25 and 0.125 fit, 0.0625 and
        // 0.03125 cross again, 0.015625 fits.
        {3, 8, 0.4f - 0.25f - 0.125f - 0.015625f},
        {5, 8, 0.4f - 2 * (2 - 1.0f / 128)},  // another bone's triangle: the whole way down
        {3, 0, 0.4f},                        // no halvings, no move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floorTag);
        SCOPED_TRACE(c.halvings);
        floor.iTag = c.floorTag;
        Vec3 a{0, 6, 0}, b{4, 0.4f, 0};
        EXPECT_TRUE(BackOffSegment(&a, &b, &down, c.halvings, 3, 1, &floor));
        EXPECT_NEAR(b.y, c.expectedLowEnd, 1e-5f);
        EXPECT_NEAR(a.y - b.y, 5.6f, 1e-5f);
        EXPECT_EQ(b.x, 4);
    }
}

TEST(RagDollWorldPush, TriangleBoundsAndUnitNormal) {
    const CollisionTriangle t = Tri({1, 2, 3}, {4, -1, 3}, {1, 5, 3});
    EXPECT_EQ(t.vAABBmin, (Vec3{1, -1, 3}));
    EXPECT_EQ(t.vAABBmax, (Vec3{4, 5, 3}));
    // (B - C) x (A - C) = (3, -6, 0) x (0, -3, 0)
    EXPECT_TRUE(coltest::Near(t.vNormal, {0, 0, -1}, 1e-6f));
    // Three corners on a line have no normal: it stays zero, never NaN.
    const CollisionTriangle line = Tri({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(line.vNormal, (Vec3{0, 0, 0}));
    EXPECT_EQ(line.vAABBmax, (Vec3{2, 2, 2}));
}

// ---- the gathering on real meshes ----------------------------------------------------

class RagDollWorld : public ::testing::Test {
protected:
    RagDollWorld() {
        m_Owner.m_vMin = {-20, -10, -20};
        m_Owner.m_vMax = {20, 40, 20};
        ragDoll->m_pSkinMesh = &m_Owner;
    }
    ~RagDollWorld() override {
        ragDoll->m_pSkinMesh = nullptr;
        PlayerTestAccess::SetBody(nullptr);
    }

    // Loose world-space triangles of one mesh at the origin.
    HOBJECT AddTriangles(const std::vector<std::array<Vec3, 3>>& triangles, uint32_t flags = OF_COLLIDE) {
        const std::string model = "tris" + std::to_string(m_nModels++) + ".x";
        coltest::MakeTriangleSoup(model, triangles);
        return scene.AddMesh(model.c_str(), Vec3{}, flags);
    }
    // A square floor facing up at height y.
    HOBJECT AddFloor(float y, float half = 100) {
        return AddTriangles({{Vec3{-half, y, -half}, Vec3{-half, y, half}, Vec3{half, y, -half}},
                             {Vec3{half, y, -half}, Vec3{-half, y, half}, Vec3{half, y, half}}});
    }
    // A floor of n x n square cells of the given size, each two triangles.
    HOBJECT AddTiledFloor(float y, int n, float cell) {
        std::vector<std::array<Vec3, 3>> triangles;
        const float start = -n * cell / 2;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                const float x = start + float(i) * cell, z = start + float(k) * cell;
                triangles.push_back({Vec3{x, y, z}, Vec3{x, y, z + cell}, Vec3{x + cell, y, z}});
                triangles.push_back({Vec3{x + cell, y, z}, Vec3{x, y, z + cell}, Vec3{x + cell, y, z + cell}});
            }
        return AddTriangles(triangles);
    }
    HOBJECT AddBox(const Vec3& min, const Vec3& max, uint32_t flags) {
        const Vec3 centre = (min + max) * 0.5f;
        const std::string model = "box" + std::to_string(m_nModels++) + ".x";
        coltest::MakeBox(model, min - centre, max - centre);
        return scene.AddMesh(model.c_str(), centre, flags);
    }
    std::set<HOBJECT> Owners() const {
        std::set<HOBJECT> owners;
        for (int i = 0; i < ragDoll->m_iNumCollisionTrojkaty; ++i)
            owners.insert(ragDoll->m_CharacterCollisionTrojkaty[i].hObject);
        return owners;
    }

    coltest::CollisionScene scene;
    std::unique_ptr<ECharacterRagDoll> ragDoll = NamedRagDoll();
    ESkinMesh m_Owner;   // only its world box is read

private:
    int m_nModels = 0;
};

TEST_F(RagDollWorld, GathersTheFloorInTheGrownBoxAndClearsTagsAndStamp) {
    // The mesh's box reaches down to y = -10; grown by 10 % about its centre it
    // reaches -12.5.
    struct Case {
        float floorY;
        bool gathered;
    } cases[] = {{0, true}, {-12, true}, {-13, false}, {42, true}, {43, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floorY);
        HOBJECT floor = AddFloor(c.floorY);
        ASSERT_TRUE(floor);
        ragDoll->m_iCollisionStamp = 9;
        ragDoll->GatherCollisionTriangles();
        ASSERT_NE(ragDoll->m_pCollisionFinder, nullptr);
        EXPECT_EQ(ragDoll->m_iNumCollisionTrojkaty, c.gathered ? 2 : 0);
        for (int i = 0; i < ragDoll->m_iNumCollisionTrojkaty; ++i) {
            const CollisionTriangle& t = ragDoll->m_CharacterCollisionTrojkaty[i];
            EXPECT_EQ(t.hObject, floor);
            EXPECT_EQ(t.iTag, -1);
            EXPECT_TRUE(coltest::Near(t.vNormal, {0, 1, 0}));
        }
        EXPECT_EQ(ragDoll->m_iCollisionStamp, 0);
        Engine.DeleteObject(floor);
    }
}

TEST_F(RagDollWorld, FinderIsMadeOnceAndFollowsTheBody) {
    HOBJECT near = AddFloor(0, 50);
    HOBJECT far = AddTriangles({{Vec3{900, 0, -100}, Vec3{900, 0, 100}, Vec3{1100, 0, -100}}});
    ragDoll->GatherCollisionTriangles();
    CollisionFinder* finder = ragDoll->m_pCollisionFinder;
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(Owners(), std::set<HOBJECT>{near});
    m_Owner.m_vMin = {980, -10, -20};
    m_Owner.m_vMax = {1020, 40, 20};
    ragDoll->GatherCollisionTriangles();
    EXPECT_EQ(ragDoll->m_pCollisionFinder, finder);
    EXPECT_EQ(Owners(), std::set<HOBJECT>{far});
}

TEST_F(RagDollWorld, FloorOfSmallTrianglesIsNotGatheredAndDoesNotHoldTheBody) {
    // Cells of 7 give edges of 7, 7 and 14 (sums of coordinate differences):
    // all below 15. Cells of 7.5 have a diagonal of exactly 15 and stay.
    struct Case {
        float cell;
        int gathered;
    } cases[] = {{7, 0}, {7.5f, 2 * 8 * 8}};
    m_Owner.m_vMin = {-40, -10, -40};   // the whole floor in the box
    m_Owner.m_vMax = {40, 40, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        HOBJECT floor = AddTiledFloor(0, 8, c.cell);
        ASSERT_TRUE(floor);
        ragDoll->GatherCollisionTriangles();
        EXPECT_EQ(ragDoll->m_iNumCollisionTrojkaty, c.gathered);
        Engine.DeleteObject(floor);
    }
    // A bone sinking into the small floor goes through.
    AddTiledFloor(0, 8, 7);
    ragDoll->GatherCollisionTriangles();
    ASSERT_TRUE(ragDoll->AddDistanceConstraint("glowa1", "glowa2", 0.5f, 0.5f, false, 0, 0, ""));
    P(*ragDoll, "glowa1") = {1, 5, 1};
    P(*ragDoll, "glowa2") = {3, -2, 2};
    ragDoll->CollideWithWorld();
    EXPECT_EQ(P(*ragDoll, "glowa2"), (Vec3{3, -2, 2}));
}

TEST_F(RagDollWorld, SliversAreDroppedAndTheirNeighboursKept) {
    struct Case {
        const char* name;
        std::array<Vec3, 3> corners;
        bool kept;
    } cases[] = {
        {"first edge short, two long", {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 0, 50}}, false},
        {"second edge short, two long", {Vec3{1, 0, 50}, Vec3{0, 0, 0}, Vec3{2, 0, 0}}, false},
        {"third edge short, two long", {Vec3{2, 0, 0}, Vec3{1, 0, 50}, Vec3{0, 0, 0}}, false},
        {"short edge of exactly 3", {Vec3{0, 0, 0}, Vec3{3, 0, 0}, Vec3{1.5f, 0, 50}}, true},
        {"long edges of exactly 40", {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 0, 39}}, true},
        {"long edges split over two axes", {Vec3{0, 0, 0}, Vec3{0, 2, 0}, Vec3{0, 22, 21}}, false},
        {"all edges below 15", {Vec3{0, 0, 0}, Vec3{0, 0, 7}, Vec3{7, 0, 0}}, false},
        {"first edge exactly 15", {Vec3{0, 0, 0}, Vec3{7.5f, 0, 7.5f}, Vec3{7.5f, 0, 0}}, true},
        {"second edge exactly 15", {Vec3{7.5f, 0, 0}, Vec3{0, 0, 0}, Vec3{7.5f, 0, 7.5f}}, true},
        {"third edge exactly 15", {Vec3{0, 0, 0}, Vec3{7.5f, 0, 0}, Vec3{7.5f, 0, 7.5f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HOBJECT mesh = AddTriangles({c.corners});
        ASSERT_TRUE(mesh);
        ragDoll->GatherCollisionTriangles();
        EXPECT_EQ(ragDoll->m_iNumCollisionTrojkaty, c.kept ? 1 : 0);
        Engine.DeleteObject(mesh);
    }
}

TEST_F(RagDollWorld, PlayersBodyIsNeverGatheredAndKeepsItsFlags) {
    HOBJECT floor = AddFloor(0);
    const uint32_t words[] = {OF_COLLIDE | OF_PLAYER_TRIANGLES | NOINTERSECT, OF_COLLIDE | OF_VISIBLE,
                              OF_VISIBLE | OF_PLAYER_TRIANGLES};
    for (uint32_t word : words) {
        SCOPED_TRACE(word);
        HOBJECT body = AddBox({-8, 2, -8}, {8, 30, 8}, OF_COLLIDE);
        ASSERT_TRUE(body);
        // Not the player's: the body lying on it gathers it.
        ragDoll->GatherCollisionTriangles();
        EXPECT_EQ(Owners(), (std::set<HOBJECT>{floor, body}));

        Engine.SetObjectFlags(body, word, 0xFFFFFFFFu);
        PlayerTestAccess::SetBody(body);
        ragDoll->GatherCollisionTriangles();
        EXPECT_EQ(Owners(), std::set<HOBJECT>{floor});
        uint32_t after = 0;
        Engine.GetObjectFlags(body, &after);
        EXPECT_EQ(after, word);
        PlayerTestAccess::SetBody(nullptr);
        Engine.DeleteObject(body);
    }
}

TEST_F(RagDollWorld, BufferTakesTheFirstThousandThatPassInCollectionOrder) {
    // Large triangles stacked 0.01 apart; some small ones collected first are
    // dropped after the collection has already stopped at 1000.
    struct Case {
        int small, large, expected;
    } cases[] = {{0, 1200, 1000}, {0, 1000, 1000}, {50, 1100, 950}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.small);
        SCOPED_TRACE(c.large);
        std::vector<std::array<Vec3, 3>> triangles;
        for (int i = 0; i < c.small; ++i) triangles.push_back({Vec3{0, 1, 0}, Vec3{0, 1, 5}, Vec3{5, 1, 0}});
        for (int i = 0; i < c.large; ++i) {
            const float y = float(i) * 0.01f;
            triangles.push_back({Vec3{-50, y, -50}, Vec3{-50, y, 50}, Vec3{50, y, -50}});
        }
        HOBJECT mesh = AddTriangles(triangles);
        ASSERT_TRUE(mesh);
        ragDoll->GatherCollisionTriangles();
        ASSERT_EQ(ragDoll->m_iNumCollisionTrojkaty, c.expected);
        for (int i = 0; i < c.expected; ++i)
            ASSERT_FLOAT_EQ(ragDoll->m_CharacterCollisionTrojkaty[i].vA.y, float(i) * 0.01f) << i;
        Engine.DeleteObject(mesh);
    }
}

TEST_F(RagDollWorld, SegmentTestAnswersFromTheLastGathering) {
    HOBJECT floor = AddFloor(0);
    ragDoll->GatherCollisionTriangles();
    const Vec3 above{0, 5, 0}, below{2, -3, 1}, onFloor{2, 0, 1}, higher{2, 1, 1};
    EXPECT_TRUE(ragDoll->SegmentHitsWorld(&above, &below));
    EXPECT_TRUE(ragDoll->SegmentHitsWorld(&below, &above));
    EXPECT_FALSE(ragDoll->SegmentHitsWorld(&above, &onFloor));
    EXPECT_FALSE(ragDoll->SegmentHitsWorld(&above, &higher));
    // The floor moves away; until the next gathering the rag doll still sees it
    // where it was, as it does while its world collision is off.
    scene.Move(floor, Vec3{0, -30, 0});
    EXPECT_TRUE(ragDoll->SegmentHitsWorld(&above, &below));
    ragDoll->GatherCollisionTriangles();
    EXPECT_FALSE(ragDoll->SegmentHitsWorld(&above, &below));
}

TEST_F(RagDollWorld, WithoutItsSkinnedMeshNothingIsGatheredAndTheBufferStays) {
    AddFloor(0);
    HOBJECT body = AddBox({-8, 2, -8}, {8, 30, 8}, OF_COLLIDE | OF_PLAYER_TRIANGLES);
    PlayerTestAccess::SetBody(body);
    ragDoll->m_pSkinMesh = nullptr;
    Fill(*ragDoll, {Plane({0, 100, 0}, {0, 1, 0})});
    ragDoll->m_iCollisionStamp = 4;
    ragDoll->GatherCollisionTriangles();
    EXPECT_EQ(ragDoll->m_iNumCollisionTrojkaty, 1);
    EXPECT_EQ(ragDoll->m_CharacterCollisionTrojkaty[0].vA.y, 100);
    EXPECT_EQ(ragDoll->m_iCollisionStamp, 4);
    EXPECT_EQ(ragDoll->m_pCollisionFinder, nullptr);
    uint32_t flags = 0;
    Engine.GetObjectFlags(body, &flags);
    EXPECT_EQ(flags, OF_COLLIDE | OF_PLAYER_TRIANGLES);
}

TEST_F(RagDollWorld, BodyLyingAcrossAFloorEndsAboveIt) {
    AddFloor(0);
    // A short chain sunk into the floor at various depths.
    const char* chain[] = {"glowa1", "glowa2", "glowa3", "glowa4", "glowa5"};
    for (int i = 0; i + 1 < 5; ++i)
        ASSERT_TRUE(ragDoll->AddDistanceConstraint(chain[i], chain[i + 1], 0.5f, 0.5f, false, 0, 0, ""));
    const float heights[] = {4, -2.5f, 3, -0.7f, 6};
    for (int i = 0; i < 5; ++i) P(*ragDoll, chain[i]) = {float(i) * 6 - 12, heights[i], float(i)};
    ragDoll->GatherCollisionTriangles();
    ASSERT_EQ(ragDoll->m_iNumCollisionTrojkaty, 2);
    ragDoll->CollideWithWorld();
    // glowa1 rests on glowa2 once glowa2 is out: only the other four touched.
    const uint32_t contacts[] = {0, 1, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(chain[i]);
        const Vec3 p = P(*ragDoll, chain[i]);
        EXPECT_GE(p.y, 0);
        EXPECT_EQ(p.x, float(i) * 6 - 12);   // never sideways
        EXPECT_EQ(p.z, float(i));
        EXPECT_EQ(ragDoll->m_NamedParticles[i]->m_iContacts, contacts[i]);
    }
}

// ---- the uncalled diagnostics ----------------------------------------------------------

TEST(RagDollWorldDiagnostics, ParticleBoundsOnlyWhileActive) {
    auto r = NamedRagDoll();   // every particle at the origin with radius 3
    P(*r, "glowa1") = {10, -4, 2};
    P(*r, "P_lydka8") = {-6, 20, 1};
    r->m_NamedParticles[FindNamedParticleIndex("P_lydka8")]->m_fRadius = 0.5f;
    Vec3 min{7, 7, 7}, max{7, 7, 7};
    r->GetParticleBounds(&min, &max);
    EXPECT_EQ(min, (Vec3{7, 7, 7}));
    EXPECT_EQ(max, (Vec3{7, 7, 7}));
    r->m_bActive = 1;
    r->GetParticleBounds(&min, nullptr);
    EXPECT_EQ(min, (Vec3{7, 7, 7}));
    r->GetParticleBounds(&min, &max);
    EXPECT_EQ(min, (Vec3{-6.5f, -7, -3}));
    EXPECT_EQ(max, (Vec3{13, 20.5f, 5}));
}

TEST(RagDollWorldDiagnostics, RightCalfFollowsItsFirstThreeParticlesAsOnePiece) {
    test::AppTree tree;
    auto r = NamedRagDoll();
    // The calf's last-step shape, then the first three particles turned a
    // quarter about x and moved; the other five left anywhere.
    const Mat4 turn = MatrixRotationAxis({1, 0, 0}, kPi / 2);
    const Vec3 shift{5, -3, 8};
    std::vector<Vec3> expected;
    for (int i = 0; i < 8; ++i) {
        ZParticle* p = r->m_NamedParticles[FindNamedParticleIndex(("P_lydka" + std::to_string(i + 1)).c_str())];
        p->m_vLastPos = Vec3{float(i % 3) * 2, float(i) * 1.5f, float(i * i % 5)};
        expected.push_back(TransformPoint(p->m_vLastPos, turn) + shift);
        p->m_vPos = i < 3 ? expected.back() : Vec3{100, 100, 100};
    }
    r->DumpRightCalfParticles();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const ZParticle* p = r->m_NamedParticles[FindNamedParticleIndex(("P_lydka" + std::to_string(i + 1)).c_str())];
        EXPECT_TRUE(coltest::Near(p->m_vPos, expected[size_t(i)], 1e-2f));
        EXPECT_EQ(p->m_vPrevPos, p->m_vPos);
    }
    // The two listings, the newest lines last.
    std::vector<std::string> lines;
    for (int i = Console.kLines - 18; i < Console.kLines; ++i) lines.push_back(Console.GetLine(i));
    EXPECT_EQ(lines[0], std::string(56, '#'));
    EXPECT_EQ(lines[1], "Akt m_v_P_lydka1=(" + std::string(std::to_string(expected[0].x)) + "," +
                            std::to_string(expected[0].y) + "," + std::to_string(expected[0].z) + ")");
    EXPECT_EQ(lines[8].rfind("Akt m_v_P_lydka8=(100.000000,", 0), 0u);
    EXPECT_EQ(lines[9], std::string(56, '#'));
    EXPECT_EQ(lines[17].rfind("ROT m_v_P_lydka8=(", 0), 0u);
}

} // namespace
