// The segment query: the nearest hit among meshes and skinned meshes, its
// tie rules, the line-of-sight and hidden-object options, filters, the hit
// surface's texture and normal, and body zones from a skeleton fixture.
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <cstring>

using namespace coltest;

namespace {

// A 20-unit box whose centre is placed on the z axis: its front face lies
// 10 units before the centre.
void MakeCube() { MakeBox("cube", {-10, -10, -10}, {10, 10, 10}); }

// Starting at z = 0 makes the hit distance equal the hit's z. The offset (2, 3) keeps the line off
// both diagonals of a cube's face, so it meets one triangle inside and not the edge shared by two.
Query AlongZ(float x = 2, float y = 3) { return Query({x, y, 0}, {x, y, 300}); }

// A skinned mesh at the centre, its bounds a ball of that radius round it.
HOBJECT AddSkinBall(CollisionScene& scene, const Vec3& centre, float radius) {
    // Without a skeleton the model is a bare frame and no bones are placed, so the bounds have to
    // be set by hand below.
    HOBJECT skin = scene.AddSkin(centre, nullptr);
    ESkinMesh* s = CollisionScene::SkinOf(skin);
    s->m_fRadius = radius;
    s->m_vMin = centre - Vec3{radius, radius, radius};
    s->m_vMax = centre + Vec3{radius, radius, radius};
    // The placing already refreshed the entries with the old bounds. Without a second refresh the
    // queries and finders would not be told of the ball.
    CollisionScene::Refresh(skin);
    return skin;
}

TEST(IntersectSegment, NearestMeshIsHitEvenFromInsideAnotherBox) {
    CollisionScene scene;
    MakeCube();
    MakeBox("room", {-50, -50, -100}, {50, 50, 200});
    HOBJECT far = scene.AddMesh("cube", {0, 0, 110});
    HOBJECT room = scene.AddMesh("room", {0, 0, 0});   // holds the start: tested first
    HOBJECT near = scene.AddMesh("cube", {0, 0, 60});
    // Front faces wait at z = 50 and z = 100 and the room's far wall at z = 200, so each deletion
    // below uncovers the next one.
    Query q = AlongZ();
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_bHit, 1);
    EXPECT_EQ(q.r.m_hObject, near);
    EXPECT_TRUE(Near(q.r.m_vPoint, {2, 3, 50}));
    EXPECT_FLOAT_EQ(q.r.m_fDistance, 50);
    EXPECT_TRUE(Near(q.r.m_vNormal, {0, 0, -1}, 1e-5f));
    // Model textures are numbered from 100 and a cube is a single subset, number 0.
    EXPECT_EQ(q.r.m_iTexture, 100u);
    EXPECT_LT(q.r.m_iFace, 2u);   // one of the two triangles of the min-z face
    EXPECT_EQ(q.r.m_vSegmentStart, (Vec3{2, 3, 0}));
    EXPECT_EQ(q.r.m_vSegmentEnd, (Vec3{2, 3, 300}));
    EXPECT_EQ(q.r.m_bSkinMesh, 0);
    EXPECT_EQ(q.r.m_SkinHit.m_bHit, 0);
    // Without the near cube the room's far wall is the answer, then the far cube.
    Engine.DeleteObject(near);
    ASSERT_TRUE(q.Run());
    // The far cube's face at z = 100 comes before the room's wall at 200, so the room answers only
    // once both cubes are gone.
    EXPECT_EQ(q.r.m_hObject, far);
    Engine.DeleteObject(far);
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, room);
    EXPECT_FLOAT_EQ(q.r.m_fDistance, 200);
    // The normal points along the line, away from the start: a surface hit from its back keeps its
    // own normal and is not turned towards the shooter.
    EXPECT_TRUE(Near(q.r.m_vNormal, {0, 0, 1}, 1e-5f));   // the wall's own outward side
}

TEST(IntersectSegment, EqualDistancesGoToTheMeshTestedLast) {
    CollisionScene scene;
    MakeCube();
    HOBJECT first = scene.AddMesh("cube", {0, 0, 60});
    HOBJECT second = scene.AddMesh("cube", {0, 0, 60});
    Query q = AlongZ();
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, second);   // equal boxes: table order, the later one last
    Engine.DeleteObject(second);
    // A mesh whose box begins earlier is tested before the cube, whatever the table says.
    MakeModel("deep", {{-10, -10, 50}, {-10, 10, 50}, {10, -10, 50}, {10, 10, 50}, {0, 0, 20}}, {{0, 1, 2}, {2, 1, 3}});
    // No face uses the fifth vertex, at z = 20; it only stretches the box so that it begins before
    // the cube's at 50. The faces themselves lie at z = 50, which makes the tie.
    HOBJECT deep = scene.AddMesh("deep", {0, 0, 0});
    ASSERT_TRUE(q.Run());
    EXPECT_FLOAT_EQ(q.r.m_fDistance, 50);
    // The deep mesh was added after the cube, so table order alone would have let it win. Sorting
    // by where the boxes begin puts the cube last, and the last one tested keeps the tie.
    EXPECT_EQ(q.r.m_hObject, first);
    Engine.DeleteObject(first);
    ASSERT_TRUE(q.Run());
    // With the cube gone the same faces are hit, which proves that the deep mesh lost the tie and
    // was not simply missed.
    EXPECT_EQ(q.r.m_hObject, deep);
}

TEST(IntersectSegment, MeshWinsATieWithASkinnedMesh) {
    CollisionScene scene;
    MakeCube();
    HOBJECT cube = scene.AddMesh("cube", {0, 0, 60});
    // A coarse hit is taken at the centre, here 50 units away, exactly as far as the cube's front
    // face.
    HOBJECT skin = AddSkinBall(scene, {0, 0, 50}, 5);
    ESkinMesh* s = CollisionScene::SkinOf(skin);
    Query q({0, 0, 0}, {0, 0, 300});
    q.q.m_bCoarseFar = 1;
    // The ball has no bones, so only a coarse hit can find it. A limit of 1 puts it, at 50 units,
    // on the far side where the centre counts.
    q.q.m_fCoarseDistance = 1.0f;
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, cube);
    EXPECT_EQ(q.r.m_bSkinMesh, 0);
    EXPECT_EQ(q.r.m_SkinHit.m_bHit, 0);               // the pass's hit is dropped
    EXPECT_EQ(q.r.m_SkinHit.m_hObject, skin);         // but its record stays
    // Half a unit nearer is enough to break the tie, 49.5 against 50. The field is written
    // directly, so the refresh has to follow.
    s->m_vPosition = {0, 0, 49.5f};
    CollisionScene::Refresh(skin);
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, skin);
    EXPECT_EQ(q.r.m_bSkinMesh, 1);
    EXPECT_FLOAT_EQ(q.r.m_fDistance, 49.5f);
    // A skinned mesh gives no surface texture, and 0 stands for none.
    EXPECT_EQ(q.r.m_iTexture, 0u);
}

TEST(IntersectSegment, LineOfSightSkipsSeeThroughMeshesNotUnhittableOnes) {
    CollisionScene scene;
    MakeCube();
    // The three front faces lie at z = 50, 100 and 150. The first mesh carries its mark in the
    // first flag word, the second in flags2, and each query mode looks at one of the two marks
    // only.
    HOBJECT unhittable = scene.AddMesh("cube", {0, 0, 60}, OF_COLLIDE | NOINTERSECT);
    HOBJECT glass = scene.AddMesh("cube", {0, 0, 110}, OF_COLLIDE, CAN_SEE_THRU);
    HOBJECT wall = scene.AddMesh("cube", {0, 0, 160});
    Query shot = AlongZ();
    ASSERT_TRUE(shot.Run());
    EXPECT_EQ(shot.r.m_hObject, glass);
    Query sight = AlongZ();
    sight.q.m_bCanSeeThru = 1;
    ASSERT_TRUE(sight.Run());
    // The sight line stops at the mesh that the shot passed through: being unhittable does not
    // make it transparent.
    EXPECT_EQ(sight.r.m_hObject, unhittable);
    EXPECT_FLOAT_EQ(sight.r.m_fDistance, 50);   // its world matrix is kept although it is never shot at
    Engine.DeleteObject(unhittable);
    ASSERT_TRUE(sight.Run());
    // With the first cube deleted, the sight line passes the glass at 100 and ends on the wall at
    // 150.
    EXPECT_EQ(sight.r.m_hObject, wall);
}

TEST(IntersectSegment, HiddenMeshesAreSkippedInSinglePlayerOnly) {
    CollisionScene scene;
    MakeCube();
    HOBJECT h = scene.AddMesh("cube", {0, 0, 60});
    // Set by hand, so the test depends on no visibility pass.
    h->m_bOccluded = 1;
    Query q = AlongZ();
    EXPECT_FALSE(q.Run());
    q.q.m_bTestHidden = 1;
    EXPECT_TRUE(q.Run());
    // Cleared again before the roles are tried; left on, it would explain the hits below by
    // itself.
    q.q.m_bTestHidden = 0;
    for (int mode : {1, 2}) {
        MultiTestAccess::SetRole(NetRole(mode));
        EXPECT_TRUE(q.Run()) << mode;
    }
}

// Filters are plain functions without data of their own, so what they see and whom they refuse is
// kept in globals. Each test using them must set them first.
std::vector<std::pair<HOBJECT, HOBJECT>> g_FilterCalls;
HOBJECT g_Refused = nullptr;
bool RefuseOne(HOBJECT candidate, HOBJECT user) {
    g_FilterCalls.push_back({candidate, user});
    return candidate != g_Refused;
}

TEST(IntersectSegment, FilterDecidesWhichCandidatesAreTested) {
    CollisionScene scene;
    MakeCube();
    HOBJECT far = scene.AddMesh("cube", {0, 0, 110});
    HOBJECT near = scene.AddMesh("cube", {0, 0, 60});
    scene.AddMesh("cube", {500, 0, 0});   // never near the segment: never offered
    // Stands 500 units off the line and serves only as the user handed on to the filter.
    HOBJECT shooter = scene.AddMesh("cube", {0, 500, 0});
    g_FilterCalls.clear();
    g_Refused = near;
    Query q = AlongZ();
    q.q.m_pFilter = RefuseOne;
    q.q.m_hUser = shooter;
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, far);
    // Only the two cubes on the line are offered. The filter is called once for each and sees
    // neither the distant cube nor the shooter.
    ASSERT_EQ(g_FilterCalls.size(), 2u);
    for (const auto& call : g_FilterCalls) EXPECT_EQ(call.second, shooter);
    // The default filter means no filter at all (called, it would refuse everything).
    Query plain = AlongZ();
    ASSERT_TRUE(plain.Run());
    EXPECT_EQ(plain.r.m_hObject, near);
    // A null filter must act like the default one: every candidate is accepted.
    plain.q.m_pFilter = nullptr;
    EXPECT_TRUE(plain.Run());
}

// Takes every candidate but the filter's second argument.
bool AllButUser(HOBJECT candidate, HOBJECT user) { return candidate != user; }

TEST(IntersectSegment, FirstHitAndGroundBelowAnswerAsTheQueryTheyFill) {
    CollisionScene scene;
    MakeCube();
    HOBJECT near = scene.AddMesh("cube", {0, 0, 60});    // front face at z 50
    HOBJECT far = scene.AddMesh("cube", {0, 0, 110});    // front face at z 100
    HOBJECT floor = scene.AddMesh("cube", {0, -30, 0});  // top face at y -20
    HOBJECT lower = scene.AddMesh("cube", {0, -60, 0});  // top face at y -50
    // Each row is asked twice, through the short call and through a full query built by hand, and
    // both must agree with the expected hit.
    struct Row {
        const char* what;
        bool ground;           // GroundBelow({2, 0, 3}, above, below) or FirstHit(from, to)
        Vec3 from, to;         // FirstHit's ends
        float above, below;    // GroundBelow's reach
        HOBJECT excluded;      // the filter's user, refused; none: no filter
        HOBJECT object;        // the hit; none: a miss
        Vec3 point, normal;
    } rows[] = {
        {"ahead", false, {2, 3, 0}, {2, 3, 300}, 0, 0, nullptr, near, {2, 3, 50}, {0, 0, -1}},
        {"short of it", false, {2, 3, 0}, {2, 3, 40}, 0, 0, nullptr, nullptr, {}, {}},
        {"past the excluded", false, {2, 3, 0}, {2, 3, 300}, 0, 0, near, far, {2, 3, 100}, {0, 0, -1}},
        {"the floor", true, {}, {}, 5, 100, nullptr, floor, {2, -20, 3}, {0, 1, 0}},
        {"above the floor", true, {}, {}, 5, 15, nullptr, nullptr, {}, {}},
        {"through the excluded floor", true, {}, {}, 5, 100, floor, lower, {2, -50, 3}, {0, 1, 0}},
        {"from above the point", true, {}, {}, 0.5f, 100, nullptr, floor, {2, -20, 3}, {0, 1, 0}},
    };
    // The reach decides the ground rows. Going 15 down ends at y = -15, 5 short of the floor's top
    // at -20, while 100 down reaches it, and also the lower cube's top at -50 when the floor is
    // refused.
    for (const Row& r : rows) {
        SegmentFilter filter;
        // The refused object travels as the filter's user, which is what AllButUser compares with,
        // so no global is needed.
        if (r.excluded) filter = {.m_pFilter = AllButUser, .m_hUser = r.excluded};
        const SegmentHit hit = r.ground ? IntersectSegment.GroundBelow({2, 0, 3}, r.above, r.below, filter)
                                        : IntersectSegment.FirstHit(r.from, r.to, filter);
        // The same question asked field by field.
        const Vec3 from = r.ground ? Vec3{2, r.above, 3} : r.from;
        // The point asked about has y = 0, so the vertical segment runs from +above to -below.
        const Vec3 to = r.ground ? Vec3{2, -r.below, 3} : r.to;
        Query q(from, to);
        // Assigns only the filter part of the query; the pointers to the segment that the
        // constructor set stay as they are.
        static_cast<SegmentFilter&>(q.q) = filter;
        const bool answer = IntersectSegment.Intersect(&q.q, &q.r);

        EXPECT_EQ(hit.m_bHit, r.object != nullptr) << r.what;
        EXPECT_EQ(hit.m_bHit, answer) << r.what;
        // After a miss only the hit flag is compared, since the row has no point or normal to
        // expect.
        if (!r.object) continue;
        EXPECT_EQ(hit.m_hObject, r.object) << r.what;
        EXPECT_TRUE(Near(hit.m_vPoint, r.point)) << r.what;
        EXPECT_TRUE(Near(hit.m_vNormal, r.normal, 1e-5f)) << r.what;
        EXPECT_EQ(hit.m_iTexture, q.r.m_iTexture) << r.what;
        // Compared exactly, without a tolerance: the short call must hand over the very point the
        // full query finds.
        EXPECT_EQ(hit.m_vPoint, q.r.m_vPoint) << r.what;
    }
}

// Starts as true, so a false afterwards also shows that the filter ran.
bool g_InnerAnswer = true;
bool FilterThatQueries(HOBJECT, HOBJECT) {
    // This segment ends at z = 1, far short of the cube at 50, so a miss is also what the geometry
    // gives.
    Query inner({0, 0, 0}, {0, 0, 1});
    g_InnerAnswer = inner.Run();
    return true;
}

TEST(IntersectSegment, FilterStartingAQueryOfItsOwnIsRefused) {
    CollisionScene scene;
    MakeCube();
    HOBJECT h = scene.AddMesh("cube", {0, 0, 60});
    Query q = AlongZ();
    q.q.m_pFilter = FilterThatQueries;
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, h);
    EXPECT_FALSE(g_InnerAnswer);
    // The console line is what tells a refusal from an ordinary miss, because the inner segment
    // touches nothing anyway.
    EXPECT_TRUE(scene.ConsoleSaid("called from a query filter, refused"));
    Query after = AlongZ();
    EXPECT_TRUE(after.Run());   // nothing is left locked
}

TEST(IntersectSegment, TextureOfTheSubsetHoldingTheHitFace) {
    CollisionScene scene;
    Model& row = MakeTriangleRow("row", 6, {4, 2});
    // Ranges that overlap on face 3 and leave face 5 out.
    row.record.m_AttribTable = {{0, 0, 4, 0, 18}, {1, 3, 2, 0, 18}};
    // The table must be changed before this call. The first placing hands the model's geometry and
    // table to the mesh manager, and later edits of the record would not reach it.
    HOBJECT h = scene.AddMesh("row", {0, 0, 0});
    struct Row {
        uint32_t face, texture;
    } rows[] = {{1, 100}, {3, 101}, {4, 101}, {5, 0}};
    // The ranges cover faces 0 to 3 and 3 to 4. Face 3 is in both and takes the later one, texture
    // 101; face 5 is in neither and gets 0.
    for (const Row& r : rows) {
        // Triangle n has its right angle at x = 2n, y = 0 and legs of length 1, so an offset of
        // 0.25 both ways is inside it. Face 3, for example, is struck at x = 6.25.
        Query q({float(r.face) * 2 + 0.25f, 0.25f, -10}, {float(r.face) * 2 + 0.25f, 0.25f, 10});
        ASSERT_TRUE(q.Run()) << r.face;
        EXPECT_EQ(q.r.m_hObject, h);
        EXPECT_EQ(q.r.m_iFace, r.face);
        EXPECT_EQ(q.r.m_iTexture, r.texture) << r.face;
        EXPECT_TRUE(Near(q.r.m_vNormal, {0, 0, -1}, 1e-5f));
    }
}

TEST(IntersectSegment, MeshWithoutSubsetTableAnswersFalseButDescribesTheHit) {
    CollisionScene scene;
    // The last argument keeps the subset table out of the record; the mesh itself is built as
    // usual and can be hit.
    MakeTriangleRow("bare", 2, {}, false);
    HOBJECT h = scene.AddMesh("bare", {0, 0, 0});
    Query q({0.25f, 0.25f, -10}, {0.25f, 0.25f, 10});
    EXPECT_FALSE(q.Run());
    // The return value and the hit flag disagree on purpose here: a caller reading only the flag
    // sees a hit, while one that trusts the return value sees none.
    EXPECT_EQ(q.r.m_bHit, 1);
    EXPECT_EQ(q.r.m_hObject, h);
    EXPECT_EQ(q.r.m_iFace, 0u);
    EXPECT_FLOAT_EQ(q.r.m_fDistance, 10);
    EXPECT_TRUE(Near(q.r.m_vPoint, {0.25f, 0.25f, 0}));
    EXPECT_TRUE(Near(q.r.m_vNormal, {0, 0, -1}, 1e-5f));
    // Without subsets there is nothing to look the texture up in, so it stays 0.
    EXPECT_EQ(q.r.m_iTexture, 0u);
    EXPECT_TRUE(scene.ConsoleSaid(" *** Fizyka *** EMeshMgr::strmesh nie posiada tablicy subsetow!"));
}

// A filter that, offered the skinned mesh after the meshes were searched,
// takes the hit mesh's object away: deleted, or no longer a mesh.
HOBJECT g_HitMesh = nullptr;
HOBJECT g_Skinned = nullptr;
bool g_DeleteHitMesh = false;
// Acts once: it clears g_HitMesh after the first strike, so later calls change nothing and the
// test can see that it ran.
bool TakeAwayTheHitMesh(HOBJECT candidate, HOBJECT) {
    if (candidate == g_Skinned && g_HitMesh) {
        // The two ways lead to different checks in the query: a deleted object has no mesh left,
        // while a changed type leaves the mesh in place under a handle that no longer says so.
        if (g_DeleteHitMesh)
            Engine.DeleteObject(g_HitMesh);
        else
            g_HitMesh->m_nType = OT_LIGHT;
        g_HitMesh = nullptr;
    }
    return true;
}

TEST(IntersectSegment, AHitObjectThatIsNoLongerAMeshAnswersFalseButDescribesTheHit) {
    const struct {
        bool deleted;
        const char* line;
    } cases[] = {
        {true, "ERROR: EIntersectSegment, bylo trafienie i trafiony EMesh to NULL"},
        {false, "ERROR in EIntersectSegment: bylo trafienie i trafiony HOBJECT nie jest meshem a powinien!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new scene for each case, so that the first case's console line and altered object
        // cannot carry over into the second.
        CollisionScene scene;
        MakeCube();
        HOBJECT cube = scene.AddMesh("cube", {0, 0, 60});
        // The ball lies behind the cube but across the line, so the filter is still offered it,
        // and it cannot become the nearest hit.
        HOBJECT skin = AddSkinBall(scene, {0, 0, 200}, 20);
        g_HitMesh = cube;
        g_Skinned = skin;
        g_DeleteHitMesh = c.deleted;
        Query q = AlongZ();
        q.q.m_pFilter = TakeAwayTheHitMesh;
        EXPECT_FALSE(q.Run());
        EXPECT_EQ(g_HitMesh, nullptr);   // the filter was offered the skinned mesh
        EXPECT_TRUE(scene.ConsoleSaid(c.line));
        EXPECT_EQ(q.r.m_bHit, 1);
        // The handle is only compared, never followed: in the first case its object is already
        // deleted.
        EXPECT_EQ(q.r.m_hObject, cube);
        EXPECT_TRUE(Near(q.r.m_vPoint, {2, 3, 50}));
        EXPECT_FLOAT_EQ(q.r.m_fDistance, 50);
        EXPECT_TRUE(Near(q.r.m_vNormal, {0, 0, -1}, 1e-5f));
        EXPECT_EQ(q.r.m_vSegmentEnd, (Vec3{2, 3, 300}));
        // Gives the type back before the scene is brought down, so that the object is removed as
        // the mesh it is. A deleted object must not be written to.
        if (!c.deleted) cube->m_nType = OT_MESH;
    }
}

TEST(IntersectSegment, TurnedAndScaledMeshesAreHitInTheirOwnSpace) {
    CollisionScene scene;
    MakeCube();
    // Scaled by 2, the cube reaches 20 units from its centre, and the turn of 45 degrees points a
    // vertical edge at the start.
    HOBJECT h = scene.AddMesh("cube", {0, 0, 100}, OF_COLLIDE, 0, ERotation(kPi / 4, 0, 0), {2, 2, 2});
    Query q = AlongZ(5, 3);
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, h);
    // The diamond's near corner lies at z = 100 - 20 sqrt 2; x = 5 meets a face 5 further on.
    EXPECT_NEAR(q.r.m_vPoint.z, 100 - 20 * std::sqrt(2.0f) + 5, 1e-3f);
    // The start lies at z = 0, so both values come to about 76.72. The distance is in world units,
    // although in the mesh's own space the segment is half as long.
    EXPECT_NEAR(q.r.m_fDistance, q.r.m_vPoint.z, 1e-3f);
    // The scale of 2 must not show in the normal's length.
    EXPECT_NEAR(Length(q.r.m_vNormal), 1, 1e-5f);
    // The sign of x depends on which way the cube is turned, so only its size is checked; z must
    // be negative, facing the start.
    EXPECT_NEAR(std::fabs(q.r.m_vNormal.x), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(q.r.m_vNormal.z, -std::sqrt(0.5f), 1e-4f);
}

TEST(IntersectSegment, DegenerateAndHostileSegmentsHitNothing) {
    CollisionScene scene;
    MakeCube();
    scene.AddMesh("cube", {0, 0, 60});
    // A segment of no length has no direction, so even a point lying on the cube's face gives no
    // hit.
    Query point({2, 3, 50}, {2, 3, 50});
    EXPECT_FALSE(point.Run());
    Query ending({2, 3, 0}, {2, 3, 50});   // ends exactly on the face's plane
    EXPECT_FALSE(ending.Run());
    // A single NaN coordinate must end in a clean miss, with the hit flag written as 0.
    Query nan({std::nanf(""), 0, 0}, {2, 3, 300});
    EXPECT_FALSE(nan.Run());
    EXPECT_EQ(nan.r.m_bHit, 0);
    IntersectResult untouched;
    // A marker value: a query turned down for its arguments returns before it writes to the
    // result, so the 7 has to survive both calls.
    untouched.m_bHit = 7;
    IntersectQuery empty;
    EXPECT_FALSE(IntersectSegment.Intersect(&empty, &untouched));
    EXPECT_FALSE(IntersectSegment.Intersect(nullptr, &untouched));
    EXPECT_EQ(untouched.m_bHit, 7);
    Query q = AlongZ();
    EXPECT_FALSE(IntersectSegment.Intersect(&q.q, nullptr));
}

TEST(IntersectSegment, ZoneCodesByTheWholeName) {
    // Names must match in full and in case: "GLOWA", the cut-off "lewa_r" and the longer "glowa2"
    // all give 0. Real zones without a code, such as "gorny_tulow", give 0 too, so 0 does not mean
    // that the name is unknown.
    struct Row {
        const char* zone;
        int32_t code;
    } rows[] = {{"glowa", ZONE_HEAD},       {"lewa_reka", ZONE_LEFT_ARM},  {"prawa_reka", ZONE_RIGHT_ARM},
                {"lewa_noga", ZONE_LEFT_LEG}, {"prawa_noga", ZONE_RIGHT_LEG}, {"gorny_tulow", 0},
                {"dolny_tulow", 0},         {"manierka", 0},               {"menazka", 0},
                {"ladownica1", 0},          {"ladownica2", 0},             {"tulow", 0},
                {"GLOWA", 0},               {"lewa_r", 0},                 {"", 0},
                {"glowa2", 0},              {"lewa_noga_x", 0}};
    for (const Row& r : rows) EXPECT_EQ(ZoneCodeOfName(r.zone), r.code) << r.zone;
    EXPECT_EQ(ZoneCodeOfName(nullptr), 0);
}

TEST(IntersectSegment, BonesOfTheSkeletonFixtureGiveTheirZones) {
    CollisionScene scene;
    // Placed at the origin, so the x and y in the rows are the fixture's own bone positions.
    HOBJECT soldier = scene.AddSkin({0, 0, 0});
    // The codes are written as plain numbers, so a change in the value of a zone constant shows up
    // here.
    struct Row {
        float x, y;
        bool fromBehind;
        const char* node;
        const char* zone;
        int32_t code;
    } rows[] = {
        {0, 162, false, "Bip01_Head", "glowa", 1},
        {0, 130, false, "Bip01_Spine1", "gorny_tulow", 0},
        {0, 104, false, "Bip01", "dolny_tulow", 0},
        {-60, 100, false, "Bip01_L_Hand", "lewa_reka", 2},
        {60, 100, false, "Bip01_R_Hand", "prawa_reka", 3},
        {-14, 8, false, "Bip01_L_Foot", "lewa_noga", 4},
        {14, 8, false, "Bip01_R_Foot", "prawa_noga", 5},
        {-16, 95, false, "ladownica1", "ladownica1", 0},
        {16, 95, false, "ladownica2", "ladownica2", 0},
        {-20, 92, true, "manierka", "manierka", 0},
        {20, 92, true, "menazka", "menazka", 0},
        {-45, 120, false, "Bip01_L_Hand", "lewa_reka", 2},   // midway to the upper arm: the child's names
        {0, 176, false, "Bip01_HeadNub", "glowa", 1},        // midway to the head
    };
    for (const Row& r : rows) {
        // Rows from behind run from z = 300 to -300, the others the opposite way; two of the items
        // can be expected only from that side.
        const float from = r.fromBehind ? 300.0f : -300.0f;
        Query q({r.x, r.y, from}, {r.x, r.y, -from});
        ASSERT_TRUE(q.Run()) << r.node;
        EXPECT_EQ(q.r.m_hObject, soldier);
        EXPECT_EQ(q.r.m_bSkinMesh, 1);
        EXPECT_STREQ(q.r.m_szNode, r.node);
        EXPECT_STREQ(q.r.m_SkinHit.m_szZone, r.zone);
        EXPECT_EQ(q.r.m_iZone, r.code) << r.zone;
        EXPECT_EQ(q.r.m_iTexture, 0u);
        // The normal points back against the line: -z for a shot from the front, +z for one from
        // behind.
        EXPECT_TRUE(Near(q.r.m_vNormal, {0, 0, r.fromBehind ? 1.0f : -1.0f}, 1e-6f));
        EXPECT_EQ(q.r.m_SkinHit.m_bHit, 1);
        // The general result takes over the skinned hit's point unchanged, hence the exact
        // comparison.
        EXPECT_EQ(q.r.m_vPoint, q.r.m_SkinHit.m_vPoint);
    }
    // The head's end node has no sphere of its own: just above the midway sphere nothing is hit.
    Query over({0, 185, -300}, {0, 185, 300});
    EXPECT_FALSE(over.Run());
}

TEST(IntersectSegment, FromInsideABoneSphereTheExitIsHit) {
    CollisionScene scene;
    scene.AddSkin({0, 0, 0});
    // The start is the centre of the head's sphere, whose radius is 10, so the only crossing ahead
    // is the way out at x = 10.
    Query q({0, 162, 0}, {100, 162, 0});
    ASSERT_TRUE(q.Run());
    EXPECT_STREQ(q.r.m_szNode, "Bip01_Head");
    EXPECT_NEAR(q.r.m_fDistance, 10, 1e-4f);
    EXPECT_TRUE(Near(q.r.m_vPoint, {10, 162, 0}));
}

TEST(IntersectSegment, CoarseHitsTakeTheCentreOfFarSkinnedMeshes) {
    CollisionScene scene;
    HOBJECT soldier = scene.AddSkin({0, 0, 100});
    Query between({0, 40, -300}, {0, 40, 300});   // between the legs: no bone is touched
    EXPECT_FALSE(between.Run());
    between.q.m_bCoarseFar = 1;   // but the default distance keeps bones within 5000
    // The soldier is about 400 units away, well inside 5000, so the bones are still tested and
    // missed.
    EXPECT_FALSE(between.Run());
    between.q.m_fCoarseDistance = 1.0f;
    ASSERT_TRUE(between.Run());
    EXPECT_EQ(between.r.m_hObject, soldier);
    // A coarse hit tests no bone, so it reports the root node and a general body zone that has no
    // code.
    EXPECT_STREQ(between.r.m_szNode, "Bip01");
    EXPECT_STREQ(between.r.m_SkinHit.m_szZone, "tulow");
    EXPECT_EQ(between.r.m_iZone, 0);
    // The point is the soldier's position, which is not on the line: the line passes at y = 40.
    EXPECT_EQ(between.r.m_vPoint, (Vec3{0, 0, 100}));
    // Measured from the start at (0, 40, -300) to that centre, about 402, and not along the line.
    EXPECT_FLOAT_EQ(between.r.m_fDistance, Length(Vec3{0, 40, 400}));
}

TEST(IntersectSegment, NearestSkinnedMeshWinsWhicheverIsListedFirst) {
    CollisionScene scene;
    // Added first, so it comes before the nearer soldier in the engine's slots.
    HOBJECT back = scene.AddSkin({0, 0, 100});
    HOBJECT front = scene.AddSkin({0, 0, 0});
    Query q({0, 162, -300}, {0, 162, 300});
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.r.m_hObject, front);
    // The front head's sphere begins at z = -10, and from -300 that is 290.
    EXPECT_FLOAT_EQ(q.r.m_fDistance, 290);
    // The variant stopping at the first hit walks the engine's slots instead.
    IntersectResult first;
    ASSERT_TRUE(IntersectSegment.IntersectSkinMeshesFirstHit(&q.q, &first));
    // This variant takes the first hit in slot order without comparing distances, so the soldier
    // 100 units further back is its answer.
    EXPECT_EQ(first.m_hObject, back);
    EXPECT_EQ(first.m_iZone, ZONE_HEAD);
}

TEST(IntersectSegment, SkinnedMeshFlagsFollowTheQueryMode) {
    CollisionScene scene;
    HOBJECT soldier = scene.AddSkin({0, 0, 0});
    Query shot({0, 162, -300}, {0, 162, 300});
    // The copy gets a segment of its own, so changing one query cannot disturb the other.
    Query sight = shot;
    sight.q.m_bCanSeeThru = 1;
    // The second argument is the mask of the bits to change: the same bit twice sets it, and 0
    // with the bit clears it.
    Engine.SetObjectFlags(soldier, NOINTERSECT, NOINTERSECT);
    EXPECT_FALSE(shot.Run());
    EXPECT_TRUE(sight.Run());
    // The first mark is taken off before the second is set, so each pair of checks sees one flag
    // alone.
    Engine.SetObjectFlags(soldier, 0, NOINTERSECT);
    Engine.SetObjectFlags2(soldier, CAN_SEE_THRU, CAN_SEE_THRU);
    EXPECT_TRUE(shot.Run());
    // Skinned meshes follow the same split as meshes: a shot ignores the see-through mark and a
    // sight line obeys it.
    EXPECT_FALSE(sight.Run());
}

}  // namespace
