// The projector frustum, its box test (the camera culls every object with it)
// and the precise sphere and projector tests against mesh triangles.
#include "tests/collision/CollisionTestSupport.h"

using namespace coltest;

namespace {

struct Frustum {
    Vec3 tri[8][3], normals[8], min, max;
    Frustum(const ERotation& r, float range, float angle) {
        ECollisionMgr::BuildProjectorFrustum(&r, range, angle, tri, normals, &min, &max);
    }
    bool Meets(const Vec3& lo, const Vec3& hi) const { return ECollisionMgr::FrustumIntersectsBox(tri, normals, &lo, &hi); }
};

TEST(ProjectorFrustum, QuarterTurnPyramidWithItsCap) {
    CollisionScene scene;
    const Frustum f(ERotation{}, 10000, kPi / 2);
    const float h = 10000 * std::sin(kPi / 4), m = 10000 * std::cos(kPi / 4);
    // Triangle 0 is (A, D, P), 4 is (W, P, D): apex, far corners, tip.
    EXPECT_TRUE(Near(f.tri[0][0], {0, 0, 0}));
    EXPECT_TRUE(Near(f.tri[0][1], {h, h, m}, 0.01f));    // D = m + h up + h right
    EXPECT_TRUE(Near(f.tri[0][2], {-h, h, m}, 0.01f));   // P = m + h up - h right
    EXPECT_TRUE(Near(f.tri[1][2], {-h, -h, m}, 0.01f));  // M
    EXPECT_TRUE(Near(f.tri[2][2], {h, -h, m}, 0.01f));   // S
    EXPECT_TRUE(Near(f.tri[4][0], {0, 0, 11500}, 0.01f));
    EXPECT_TRUE(Near(f.min, {-h, -h, 0}, 0.01f));
    EXPECT_TRUE(Near(f.max, {h, h, 11500}, 0.01f));
    // Unit normals out of the solid: the sides lean back, the cap forwards.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(Length(f.normals[i]), 1.0f, 1e-5f);
        if (i < 4) EXPECT_LT(f.normals[i].z, 0) << i;
        else EXPECT_GT(f.normals[i].z, 0) << i;
    }
    EXPECT_GT(f.normals[0].y, 0);   // side 0 is the upper one
    EXPECT_FALSE(scene.ConsoleSaid("Przeciwny Normal"));
}

TEST(ProjectorFrustum, FollowsTheOrientationAndTheRange) {
    const ERotation east(Vec3{1, 0, 0});
    const Frustum f(east, 100, 0.5f);
    EXPECT_TRUE(Near(f.tri[4][0], {115, 0, 0}, 1e-3f));
    EXPECT_NEAR(f.max.x, 115, 1e-3f);
    EXPECT_NEAR(f.max.z, 100 * std::sin(0.25f), 1e-3f);
    EXPECT_TRUE(f.Meets({50, -1, -1}, {51, 1, 1}));
    EXPECT_FALSE(f.Meets({-51, -1, -1}, {-50, 1, 1}));
}

TEST(ProjectorFrustum, BoxTestAcceptsAndRejects) {
    const Frustum f(ERotation{}, 1000, kPi / 2);
    struct Row {
        Vec3 lo, hi;
        bool meets;
        const char* what;
    } rows[] = {
        {{-1, -1, -1}, {1, 1, 1}, true, "holds the apex"},
        {{-5, -5, 400}, {5, 5, 410}, true, "inside"},
        {{-2000, -2000, 300}, {2000, 2000, 310}, true, "a slab through the whole pyramid"},
        {{-5, -5, -50}, {5, 5, -40}, false, "small, behind on the axis"},
        {{-20000, -20000, -100}, {20000, 20000, -10}, false, "wider than the solid, behind"},
        {{-5, -5, 1200}, {5, 5, 1210}, false, "beyond the tip"},
        {{900, -5, 100}, {910, 5, 110}, false, "beside it"},
        {{700, -5, 690}, {710, 5, 710}, true, "across a side face"},
    };
    for (const Row& r : rows) EXPECT_EQ(f.Meets(r.lo, r.hi), r.meets) << r.what;
}

TEST(ProjectorFrustum, CameraFinderCullsMeshesOutsideItsView) {
    CollisionScene scene;
    MakeBox("box", {-10, -10, -10}, {10, 10, 10});
    HOBJECT ahead = scene.AddMesh("box", {0, 0, 500});
    HOBJECT behind = scene.AddMesh("box", {0, 0, -500});
    HOBJECT aside = scene.AddMesh("box", {2000, 0, 500});
    HOBJECT far = scene.AddMesh("box", {0, 0, 20000});
    const Vec3 eye{0, 0, 0};
    const ERotation look{};
    CollisionFinder* camera = CollisionMgr.AddProjectorFinder(&eye, &look, 10000, kPi / 2);
    ASSERT_TRUE(camera);
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(camera, ahead, 0));
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(camera, behind, 0));
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(camera, aside, 0));
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(camera, far, 0));
    // The camera turns round: what was behind is in view.
    const ERotation back(Vec3{0, 0, -1});
    CollisionMgr.UpdateProjectorFinder(camera, &eye, &back, 10000, kPi / 2);
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(camera, behind, 0));
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(camera, ahead, 0));
}

TEST(ProjectorFrustum, ProjectorObjectFinderCoversTheWholeLitCone) {
    CollisionScene scene;
    MakeBox("box", {-2, -2, -2}, {2, 2, 2});
    // 0.4 rad off the axis: inside a 1-rad cone, outside half of it.
    HOBJECT lit = scene.AddMesh("box", {200 * std::sin(0.4f), 0, 200 * std::cos(0.4f)});
    ObjectDesc d;
    d.type = OT_PROJECTOR;
    d.fov = 1.0f;
    HOBJECT projector = Engine.AddObject(&d);
    ASSERT_TRUE(projector);
    auto* finder = static_cast<CollisionFinder*>(projector->pLightFinder);
    ASSERT_TRUE(finder);
    EXPECT_EQ(finder->angle, 1.0f);
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(finder, lit, 0));
    Engine.DeleteObject(projector);
    EXPECT_EQ(CollisionMgr.GetFinderCount(), 0u);
}

TEST(ProjectorFrustum, SphereLevelsAtTheTouchingDistance) {
    CollisionScene scene;
    MakeModel("floor", {{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}}, {{0, 1, 2}});
    HOBJECT floor = scene.AddMesh("floor", {0, 0, 0});
    const Vec3 touching{-10, 10, -10};
    CollisionFinder* f = CollisionMgr.AddSphereFinder(&touching, 10);
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, floor, FINDER_LEVEL_OBJECTS_AABB));
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, floor, FINDER_LEVEL_SUBSETS_AABB));
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, floor, FINDER_LEVEL_TRIANGLES_AABB));
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(f, floor, FINDER_LEVEL_EXACT));   // distance == radius
    const Vec3 closer{-10, 9.5f, -10};
    CollisionMgr.UpdateSphereFinder(f, &closer, 10);
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, floor, FINDER_LEVEL_EXACT));
    // Over the missing half of the square the face lies farther than its plane.
    const Vec3 offside{30, 5, 30};
    CollisionMgr.UpdateSphereFinder(f, &offside, 10);
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, floor, FINDER_LEVEL_TRIANGLES_AABB));
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(f, floor, FINDER_LEVEL_EXACT));
}

TEST(ProjectorFrustum, SubsetBoxInsideButEveryFaceOutside) {
    CollisionScene scene;
    MakeModel("apart", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {100, 0, 0}, {100, 1, 0}, {101, 0, 0}}, {{0, 1, 2}, {3, 4, 5}});
    HOBJECT h = scene.AddMesh("apart", {0, 0, 0});
    const Vec3 centre{50, 0, 0};
    CollisionFinder* sphere = CollisionMgr.AddSphereFinder(&centre, 5);
    const Vec3 apex{50, 0, -100};
    const ERotation forward{};
    CollisionFinder* cone = CollisionMgr.AddProjectorFinder(&apex, &forward, 200, 0.05f);
    for (CollisionFinder* f : {sphere, cone}) {
        EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, h, FINDER_LEVEL_OBJECTS_AABB));
        EXPECT_TRUE(CollisionMgr.IsObjectInFinder(f, h, FINDER_LEVEL_SUBSETS_AABB));
        EXPECT_FALSE(CollisionMgr.IsObjectInFinder(f, h, FINDER_LEVEL_TRIANGLES_AABB));
        EXPECT_FALSE(CollisionMgr.IsObjectInFinder(f, h, FINDER_LEVEL_EXACT));
    }
}

TEST(ProjectorFrustum, ProjectorExactTestFindsAFaceCuttingThroughTheCone) {
    CollisionScene scene;
    // A large wall across the beam: no corner lies inside the cone, the cone's
    // edges pierce the face.
    MakeModel("wall", {{-500, -500, 100}, {-500, 500, 100}, {500, -500, 100}}, {{0, 1, 2}});
    // A face beside the cone whose box still overlaps the cone's box.
    MakeModel("slant", {{45, 70, 50}, {70, 45, 50}, {70, 70, 60}}, {{0, 1, 2}});
    HOBJECT wall = scene.AddMesh("wall", {0, 0, 0});
    HOBJECT slant = scene.AddMesh("slant", {0, 0, 0});
    const Vec3 apex{};
    const ERotation forward{};
    CollisionFinder* cone = CollisionMgr.AddProjectorFinder(&apex, &forward, 200, kPi / 2);
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(cone, wall, FINDER_LEVEL_EXACT));
    EXPECT_TRUE(CollisionMgr.IsObjectInFinder(cone, slant, FINDER_LEVEL_OBJECTS_AABB));
    EXPECT_FALSE(CollisionMgr.IsObjectInFinder(cone, slant, FINDER_LEVEL_EXACT));
    // Asked of the wrong kind of finder, the precise tests say so.
    EXPECT_FALSE(CollisionMgr.SphereTouchesMesh(cone, wall, FINDER_LEVEL_EXACT));
    EXPECT_TRUE(scene.ConsoleSaid("CollisionMgr:: Internal Error! Finder is NOT Light Sphere!"));
    EXPECT_FALSE(CollisionMgr.ProjectorTouchesMesh(nullptr, wall, FINDER_LEVEL_EXACT));
    EXPECT_TRUE(scene.ConsoleSaid("CollisionMgr:: Internal Error! Finder is NOT Projector!"));
}

TEST(ProjectorFrustum, PointDistancesInDoublePrecision) {
    const Vec3d a{0, 0, 0}, b{10, 0, 0}, c{0, 10, 0};
    EXPECT_DOUBLE_EQ(PointTriangleDistance({2, 2, 7}, a, b, c), 7.0);    // over the face
    EXPECT_DOUBLE_EQ(PointTriangleDistance({5, -3, 4}, a, b, c), 5.0);   // beside an edge
    EXPECT_DOUBLE_EQ(PointTriangleDistance({-3, -4, 0}, a, b, c), 5.0);  // off a corner
    Vec3d nearest;
    EXPECT_DOUBLE_EQ(PointSegmentDistance({5, 4, 0}, a, b, &nearest), 4.0);
    EXPECT_EQ(nearest, (Vec3d{5, 0, 0}));
    // A segment shorter than 1e-4 measures to its start.
    EXPECT_DOUBLE_EQ(PointSegmentDistance({3, 4, 0}, a, {0.00005, 0, 0}, &nearest), 5.0);
    EXPECT_EQ(nearest, a);
    EXPECT_DOUBLE_EQ(PointSegmentDistance({-3, 4, 0}, a, b), 5.0);
    EXPECT_DOUBLE_EQ(PointSegmentDistance({13, 4, 0}, a, b), 5.0);
}

}  // namespace
