// The ground under a character (the surface it stands on comes from the hit
// texture's material) and fleeing from a hazard over the navigation graph.
#include "tests/characters/MoveTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "game/CPlayer.h"
#include "render/ERenderer.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

namespace {

using movetest::MoveScene;

// A floor slab with its top at y = 0 whose texture is of this material.
HOBJECT Floor(MoveScene& scene, int material) {
    HOBJECT floor = scene.AddWall({-500, -32, -500}, {500, 0, 500});
    const int texture = Renderer.GetTextureID("podloga.tga");
    Renderer.GetTextureByID(unsigned(texture))->m_iMaterial = material;
    MoveScene::MeshOf(floor)->m_TextureIDs[0] = texture;
    return floor;
}

// The point drops (or rises up to 64) onto static ground within 1024 below it
// and takes the material of its texture; with nothing there it stays and the
// surface is 0.
TEST(MoveGround, TheProbePutsThePointOnTheGroundAndReadsItsSurface) {
    struct Case {
        int material;
        Vec3 point;
        bool lands;
    };
    const Case cases[] = {
        {MATERIAL_METAL, {10, 300, 20}, true},  {MATERIAL_SAND, {10, 1000, 20}, true},
        {MATERIAL_COAL, {10, -60, 20}, true},   {MATERIAL_METAL, {10, 1100, 20}, false},
        {MATERIAL_METAL, {10, -100, 20}, false}, {MATERIAL_WOOD, {900, 50, 20}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "material " << k.material << " from y " << k.point.y << " x "
                                          << k.point.x);
        MoveScene scene;
        Floor(scene, k.material);
        Vec3 point = k.point;
        EXPECT_EQ(PostacMgrTestAccess::ProbeGround(&point), k.lands ? k.material : 0);
        EXPECT_TRUE(coltest::Near(point, k.lands ? Vec3{k.point.x, 0, k.point.z} : k.point));
    }
}

// Only static meshes are ground: a character's box above the floor is not.
// A texture id outside the renderer's table gives cement.
TEST(MoveGround, OnlyStaticMeshesAreGroundAndUnknownTexturesAreCement) {
    MoveScene scene;
    HOBJECT floor = Floor(scene, MATERIAL_SAND);
    HOBJECT crate = scene.AddWall({-50, 40, -50}, {50, 60, 50});
    Engine.SetObjectKind(crate, KIND_CHARACTER, ~0u);
    Vec3 point{0, 100, 0};
    EXPECT_EQ(PostacMgrTestAccess::ProbeGround(&point), MATERIAL_SAND);
    EXPECT_TRUE(coltest::Near(point, {0, 0, 0}));

    MoveScene::MeshOf(floor)->m_TextureIDs[0] = 1500;
    point = {0, 100, 0};
    EXPECT_EQ(PostacMgrTestAccess::ProbeGround(&point), 0);
    EXPECT_TRUE(coltest::Near(point, {0, 0, 0}));
}

class FleeScene : public MoveScene {
public:
    FleeScene() : grid(gridtest::MakeGrid(21, 3)) {
        coltest::MakeBox("plama", {-10, 0, -10}, {10, 20, 10});
        coltest::MakeBox("pozar", {-240, -240, -240}, {240, 240, 240});
    }
    // A hazard of the manager's list (a small one, or one 480 across).
    HOBJECT Hazard(const Vec3& at, bool big = false) {
        HOBJECT h = AddMesh(big ? "pozar" : "plama", at);
        PostacMgrTestAccess::Hazards()[0] = h;
        return h;
    }
    strpostac& SoldierAt(int col) {
        strpostac& c = Soldier(grid.path, grid.at(col, 1));
        c.suspendCount = 5;
        return c;
    }
    gridtest::Grid grid;
};

// A hazard near enough (1024, or three times its radius) starts a run 1536
// away from it, walked at once.
TEST(MoveGround, ABotNextToAHazardRunsAwayFromIt) {
    struct Case {
        float hazardDistance;
        bool big, flees;
    };
    for (const Case& k : {Case{180, false, true}, Case{1000, false, true}, Case{1100, false, false},
                          Case{1100, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "hazard at " << k.hazardDistance << (k.big ? " big" : ""));
        FleeScene scene;
        strpostac& c = scene.SoldierAt(12);
        scene.Hazard(c.vPos - Vec3{k.hazardDistance, 0, 0}, k.big);

        ASSERT_EQ(PostacMgrTestAccess::StartFlee(&c), k.flees);
        EXPECT_EQ(c.bFleeing, k.flees);
        EXPECT_EQ(c.bMoving, k.flees);
        if (!k.flees) continue;
        ASSERT_TRUE(c.pGoalPlace);
        EXPECT_EQ(c.pGoalPlace, scene.grid.at(20, 1)) << "as far away as the graph goes";
        EXPECT_GT(c.vMoveDir.x, 0.5f);
        EXPECT_EQ(c.pointIndex, 0);
        EXPECT_EQ(c.fSegPos, 0);
        EXPECT_EQ(c.suspendCount, 0u);
        EXPECT_TRUE(coltest::Near(c.vPos, c.points[0]));
    }
}

// With no route away (the graph ends there), the run goes to the player; with
// the player right beside it, 1536 towards the player; with nowhere to go at
// all, no run starts. Dead characters do not flee.
TEST(MoveGround, WithNoWayAwayTheBotRunsTowardsThePlayer) {
    {
        FleeScene scene;
        strpostac& c = scene.SoldierAt(20);
        scene.Hazard(c.vPos - Vec3{200, 0, 0});
        PlayerTestAccess::Position() = scene.grid.at(0, 1)->realpos;
        ASSERT_TRUE(PostacMgrTestAccess::StartFlee(&c));
        EXPECT_EQ(c.pGoalPlace, scene.grid.at(0, 1));
    }
    {
        FleeScene scene;
        strpostac& c = scene.SoldierAt(20);
        scene.Hazard(c.vPos - Vec3{200, 0, 0});
        PlayerTestAccess::Position() = c.vPos - Vec3{10, 0, 0};
        ASSERT_TRUE(PostacMgrTestAccess::StartFlee(&c));
        EXPECT_EQ(c.pGoalPlace, scene.grid.at(4, 1)) << "1536 towards the player is x = 384";
    }
    {
        FleeScene scene;
        strpostac& c = scene.SoldierAt(20);
        scene.grid.Isolate(20, 1);
        scene.Hazard(c.vPos - Vec3{200, 0, 0});
        PlayerTestAccess::Position() = scene.grid.at(0, 1)->realpos;
        EXPECT_FALSE(PostacMgrTestAccess::StartFlee(&c));
        EXPECT_FALSE(c.bFleeing);
        EXPECT_FALSE(c.bMoving);
    }
    {
        FleeScene scene;
        strpostac& c = scene.SoldierAt(12);
        c.bDead = true;
        scene.Hazard(c.vPos - Vec3{200, 0, 0});
        EXPECT_FALSE(PostacMgrTestAccess::StartFlee(&c));
    }
}

}  // namespace
