// Paths grown over small box worlds by the real collision probes: what blocks
// an octant, the depth-first order of the ids, where growth stops, doors, and
// a generator standing in a path already grown.
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EMesh.h"
#include "render/ERenderer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/characters/PathWorldSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using pathworld::PathWorld;
using pathworld::Places;

struct Box {
    Vec3 min, max;
    uint32_t flags2 = 0;
};

// A floor strip one place wide (80 across X, so every sideways step falls off
// it) along +Z, its top at height `top`.
Box Strip(float z0, float z1, float top = 0) { return {{-40, top - 32, z0}, {40, top, z1}}; }

strPlace* PlaceAtZ(const strPath* path, float z) {
    for (strPlace* p : Places(path))
        if (p->pos.z == z && p->pos.x == 0) return p;
    return nullptr;
}

bool ConsoleSaid(const test::AppTree& tree, const std::string& text) {
    return tree.Read("!console.txt").find(text) != std::string::npos;
}

// The generator stands over z = 0; the places of the strip lie 96 apart, the
// fifth one (z = 480) on whatever the case puts there. Each edge sits where
// neither the boxes of the two places beside it nor the box half-way between
// them reach over it, so only the rule the case is about decides.
TEST(PathGraphGrowth, WhatTheNextPlaceStandsOnDecidesWhetherTheOctantOpens) {
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        bool reached;
        float ground;   // realpos.y of the place at z = 480 when reached
    } cases[] = {
        {"level floor", {Strip(-40, 600)}, true, 0},
        {"step up of the climb height", {Strip(-40, 460), Strip(460, 600, 32)}, true, 32},
        {"step up one higher", {Strip(-40, 460), Strip(460, 600, 33)}, false, 0},
        {"wall", {Strip(-40, 600), {{-40, 0, 440}, {40, 400, 460}}}, false, 0},
        {"drop of under two climbs", {Strip(-40, 404), Strip(404, 600, -60)}, true, -60},
        {"drop of over two climbs", {Strip(-40, 404), Strip(404, 600, -70)}, false, 0},
        {"hole under the place", {Strip(-40, 470), Strip(490, 600)}, false, 0},
        {"pit found by the deeper probe", {Strip(-40, 470), Strip(490, 600), Strip(470, 490, -40)}, true, -40},
        {"blocker under the place", {Strip(-40, 460), {{-40, -32, 460}, {40, 0, 500}, OF2_ENEMY_BLOCKER}, Strip(500, 600)},
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppTree tree;
        PathWorld world;
        for (const Box& b : c.boxes) world.Box(b.min, b.max, b.flags2);
        strPath* path = world.Grow({0, 100, 0});
        ASSERT_TRUE(path);
        ASSERT_TRUE(PlaceAtZ(path, 384));
        EXPECT_EQ(PlaceAtZ(path, 384)->realpos.y, 0);
        strPlace* next = PlaceAtZ(path, 480);
        ASSERT_EQ(next != nullptr, c.reached);
        if (!next) {
            EXPECT_FALSE(PlaceAtZ(path, 384)->neighbours[0]);
            continue;
        }
        EXPECT_FLOAT_EQ(next->realpos.y, c.ground);
        EXPECT_EQ(next->neighbours[4], PlaceAtZ(path, 384));
        EXPECT_EQ(PlaceAtZ(path, 384)->neighbours[0], next);
    }
}

// The ground probes pass through a water surface: a place over a pool stands
// on its bottom. Any other surface is the ground itself.
TEST(PathGraphGrowth, APlaceOverWaterStandsOnThePoolsBottom) {
    for (const int material : {int(MATERIAL_WATER), int(MATERIAL_CEMENT)}) {
        SCOPED_TRACE(material);
        test::AppTree tree;
        PathWorld world;
        for (const Box& b : {Strip(-40, 404), Strip(404, 600, -20)}) world.Box(b.min, b.max);
        HOBJECT surface = world.Box({-40, -2, 404}, {40, 0, 600}, 0, "woda", 0);
        ASSERT_TRUE(surface);
        const int texture = Renderer.GetTextureID("woda.tga");
        ASSERT_TRUE(Renderer.GetTextureByID(unsigned(texture)));
        Renderer.GetTextureByID(unsigned(texture))->m_iMaterial = material;
        static_cast<EMesh*>(surface->pObject)->m_TextureIDs[0] = texture;

        strPath* path = world.Grow({0, 100, 0});
        ASSERT_TRUE(path);
        ASSERT_TRUE(PlaceAtZ(path, 480));
        EXPECT_EQ(PlaceAtZ(path, 480)->realpos.y, material == MATERIAL_WATER ? -20 : 0);
    }
}

// Each new place grows its own octants before its parent's next one, and ids
// follow: along the strip first, then back from the start. Growth stops at a
// place whose id reaches the maximum or which lies beyond the radius; such a
// place is still made, it only grows nothing.
TEST(PathGraphGrowth, IdsFollowTheDepthFirstOrderAndGrowthStopsAtTheLimits) {
    struct Case {
        const char* name;
        float radius;
        int maxPlaces;
        std::vector<float> zById;
    } cases[] = {
        {"free", 1536, 2000, {0, 96, 192, 288, 384, -96, -192}},
        {"maximum 3", 1536, 3, {0, 96, 192, 288, -96}},
        {"radius 150", 150, 2000, {0, 96, 192, -96, -192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppTree tree;
        PathWorld world;
        const Box strip = Strip(-220, 420);
        world.Box(strip.min, strip.max);
        strPath* path = world.Grow({0, 100, 0}, PathWorld::Record(c.radius, c.maxPlaces));
        ASSERT_TRUE(path);
        const std::vector<strPlace*> places = Places(path);
        ASSERT_EQ(places.size(), c.zById.size());
        EXPECT_EQ(path->nextPlaceId, int(c.zById.size()));
        for (size_t i = 0; i < places.size(); ++i) {
            // Newest first: the list runs from the highest id down.
            const strPlace* p = places[places.size() - 1 - i];
            EXPECT_EQ(p->id, int(i));
            EXPECT_EQ(p->pos, (Vec3{0, 56, c.zById[i]}));
            EXPECT_EQ(p->realpos, (Vec3{0, 0, c.zById[i]}));
        }
    }
}

// However long the floor and whatever the record allows, a path stops growing
// at 3200 places: the place with id 3200 is made and grows nothing.
TEST(PathGraphGrowth, NoPathGrowsPastThreeThousandTwoHundredPlaces) {
    test::AppTree tree;
    PathWorld world;
    // A thin strip with a step as long as the box is half wide: no sideways
    // place, and no place back from the start either (it would stand on the
    // start's own lower box face). No thinning then.
    world.Box({-10, -32, -30}, {10, 0, 80000});
    strPath* path = world.Grow({0, 100, 0}, PathWorld::Record(1e6f, 5000, 24));
    ASSERT_TRUE(path);
    EXPECT_EQ(CPathMgr::CountPlaces(path), CPathMgr::kMaxGrowthPlaces + 1);
    const strPlace* last = path->places;
    EXPECT_EQ(last->id, CPathMgr::kMaxGrowthPlaces);
    EXPECT_EQ(last->pos.z, 24.0f * CPathMgr::kMaxGrowthPlaces);
    EXPECT_FALSE(last->neighbours[0]);
}

// A generator whose ground lies in a grown path adds no second path; one
// elsewhere does, and each path carries its generator's identity.
TEST(PathGraphGrowth, AGeneratorInsideAPathAddsNothing) {
    test::AppTree tree;
    PathWorld world;
    world.Box({-40, -32, -40}, {40, 0, 600});
    world.Box({960, -32, -40}, {1040, 0, 600});
    HOBJECT first = world.Box({-2000, 0, -2000}, {-1990, 10, -1990});
    HOBJECT second = world.Box({-2100, 0, -2000}, {-2090, 10, -1990});
    HOBJECT third = world.Box({-2200, 0, -2000}, {-2190, 10, -1990});
    strPath* path = world.Grow({0, 100, 0}, PathWorld::Record(), first);
    ASSERT_TRUE(path);
    const int places = CPathMgr::CountPlaces(path);
    EXPECT_EQ(world.Grow({10, 300, 200}, PathWorld::Record(), second), path);
    EXPECT_EQ(PathMgr.CountPaths(), 1);
    EXPECT_EQ(CPathMgr::CountPlaces(path), places);

    strPath* other = world.Grow({1000, 100, 0}, PathWorld::Record(), third);
    ASSERT_NE(other, path);
    EXPECT_EQ(PathMgr.CountPaths(), 2);
    const PESEL& id = third->m_Pesel;
    EXPECT_EQ(PathMgr.FindPathById(int32_t(id.time), int32_t(id.random), int32_t(id.index)), other);
    EXPECT_EQ(other->CenterPos, (Vec3{1000, 56, 0}));
    EXPECT_EQ(other->Radius, 1536);
}

// Doors and their handles are out of the probes' way while a path grows and
// get their flags back afterwards; the meshes hidden behind visibility
// blockers are seen by the build and tested again soon after. The generator
// named "m0807" makes the build tell all it does, each door taken out among
// it; any other grows in silence, as the sample room's do, unless the debug
// level asks for the build's trace.
TEST(PathGraphGrowth, DoorsLetTheGraphThroughAndComeBack) {
    test::AppTree tree;
    PathWorld world;
    HOBJECT floor = world.Box({-40, -32, -40}, {40, 0, 600});
    HOBJECT door = world.Box({-40, 0, 230}, {40, 300, 250}, 0, "door_a");
    HOBJECT handle = world.Box({-30, 100, 225}, {-20, 110, 230}, 0, "handle_a");
    HOBJECT generator = world.Box({-2000, 0, -2000}, {-1990, 10, -1990}, 0, "m0807");
    ActionParams action;
    action.enabled = 1;
    action.door = 1;
    CopyText(action.knobObject, sizeof action.knobObject, "handle_a");
    Engine.SetActionParams(door, &action);
    const uint32_t doorFlags = door->m_nFlags, handleFlags = handle->m_nFlags;
    floor->m_bOccluded = 1;

    strPath* path = world.Grow({0, 100, 0}, PathWorld::Record(), generator);
    ASSERT_TRUE(path);
    EXPECT_TRUE(PlaceAtZ(path, 576));
    EXPECT_EQ(door->m_nFlags, doorFlags);
    EXPECT_EQ(handle->m_nFlags, handleFlags);
    EXPECT_EQ(floor->m_bOccluded, 0);
    EXPECT_FLOAT_EQ(floor->m_fOcclusionTimer, 0.001f);
    EXPECT_TRUE(ConsoleSaid(tree, "Odhaczam drzwi door_a"));
    EXPECT_TRUE(ConsoleSaid(tree, "Odhaczam klamke handle_a"));
    EXPECT_TRUE(ConsoleSaid(tree, "dodajemy"));
    EXPECT_FALSE(PathMgr.m_bVerbose);

    // Without the door opened for it, the same world stops at the door, and a
    // generator of another name says nothing of it.
    test::AppTree quiet;
    PathWorld closed;
    closed.Box({-40, -32, -40}, {40, 0, 600});
    closed.Box({-40, 0, 230}, {40, 300, 250});
    strPath* cut = closed.Grow({0, 100, 0});
    ASSERT_TRUE(cut);
    EXPECT_FALSE(PlaceAtZ(cut, 288));
    EXPECT_FALSE(ConsoleSaid(quiet, "dodajemy"));
    EXPECT_FALSE(ConsoleSaid(quiet, "PostProcesPath")) << "a trace, not a line for the player";
}

// A door in the way of a generator of no special name: the build opens it and
// says nothing on the console, neither of the door nor of the thinning;
// above the navigation's debug level 2 it names both.
TEST(PathGraphGrowth, AnOrdinaryBuildTracesOnlyAtTheDebugLevel) {
    for (const int debug : {0, 2, 3}) {
        SCOPED_TRACE(debug);
        test::AppTree tree;
        PathWorld world;
        GameSettings.Debug = debug;
        world.Box({-40, -32, -40}, {40, 0, 600});
        HOBJECT door = world.Box({-40, 0, 230}, {40, 300, 250}, 0, "door_a");
        ActionParams action;
        action.enabled = 1;
        action.door = 1;
        Engine.SetActionParams(door, &action);
        strPath* path = world.Grow({0, 100, 0});
        ASSERT_TRUE(path);
        EXPECT_TRUE(PlaceAtZ(path, 576)) << "the door let the graph through";
        const bool traced = debug > 2;
        EXPECT_EQ(ConsoleSaid(tree, "Odhaczam drzwi door_a"), traced);
        EXPECT_EQ(ConsoleSaid(tree, "PostProcesPath: after WytnijSrodkowe: "), traced);
        EXPECT_FALSE(ConsoleSaid(tree, "dodajemy")) << "the per-probe lines stay the verbose generator's";
    }
}

// Without the probe model nothing grows: a line says so at world entry and
// again for each generator.
TEST(PathGraphGrowth, WithoutTheProbeModelNoPathGrows) {
    test::AppTree tree;
    PathWorld world(false);
    EXPECT_FALSE(PathMgr.m_hProbe);
    EXPECT_TRUE(ConsoleSaid(tree, "No navigation probe, paths cannot grow: missing prefabs\\special\\postac.x"));
    world.Box({-40, -32, -40}, {40, 0, 600});
    EXPECT_FALSE(world.Grow({0, 100, 0}));
    EXPECT_EQ(PathMgr.CountPaths(), 0);
    EXPECT_TRUE(ConsoleSaid(tree, "No navigation probe, no path grows from"));
}

// A step shorter than half the box lands every octant's candidate in the
// start place's own box: the place is linked to itself all round, so it has
// all 8 neighbours, nothing clears its flag, and thinning removes it. The
// path stays, without places.
TEST(PathGraphGrowth, AStepInsideTheBoxLinksTheStartToItselfAndThinningTakesIt) {
    test::AppTree tree;
    PathWorld world;
    world.Box({-480, -32, -480}, {480, 0, 480});
    GameSettings.Debug = 3;
    strPath* path = world.Grow({5, 100, -7}, PathWorld::Record(1536, 2000, 20));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->places, nullptr);
    EXPECT_EQ(path->nextPlaceId, 0);
    EXPECT_TRUE(ConsoleSaid(tree, "PostProcesPath: after WytnijSrodkowe: 0"));
}

// An open floor 960 across grows the 10 x 10 grid of points on it around the
// start (its grid is offset from the floor's middle). Thinning clears the
// flag of the edge places and, in one pass in list order, of every place next
// to one cleared before it: over ground grown row after row the clearing
// reaches nearly everything, and only 3 interior places go. The whole outline
// stays, the links stay symmetric and straight (each along its octant over
// one or more grid steps), and the place count is the next id. Ids are not
// renumbered.
TEST(PathGraphGrowth, AnOpenFloorKeepsThePlacesTheClearingReachesWithStraightSymmetricLinks) {
    test::AppTree tree;
    PathWorld world;
    world.Box({-480, -32, -480}, {480, 0, 480});
    GameSettings.Debug = 3;   // the build's trace tells the count
    strPath* path = world.Grow({5, 100, -7});
    ASSERT_TRUE(path);
    const std::vector<strPlace*> places = Places(path);
    ASSERT_EQ(places.size(), 97u);
    EXPECT_EQ(path->nextPlaceId, 97);
    EXPECT_TRUE(ConsoleSaid(tree, "PostProcesPath: after WytnijSrodkowe: 97"));
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    int maxId = 0, outline = 0;
    for (const strPlace* p : places) {
        minX = std::min(minX, p->pos.x);
        maxX = std::max(maxX, p->pos.x);
        minZ = std::min(minZ, p->pos.z);
        maxZ = std::max(maxZ, p->pos.z);
        maxId = std::max(maxId, p->id);
    }
    EXPECT_EQ(maxX - minX, 9 * 96);
    EXPECT_EQ(maxZ - minZ, 9 * 96);
    EXPECT_EQ(maxId, 99);
    for (const strPlace* p : places) {
        if (p->pos.x == minX || p->pos.x == maxX || p->pos.z == minZ || p->pos.z == maxZ) ++outline;
        EXPECT_EQ(std::fmod(p->pos.x - 5, 96.0f), 0) << p->id;
        EXPECT_EQ(std::fmod(p->pos.z + 7, 96.0f), 0) << p->id;
        EXPECT_EQ(p->realpos.y, 0);
        for (int k = 0; k < CPathMgr::kOctants; ++k) {
            const strPlace* n = p->neighbours[k];
            if (!n) continue;
            EXPECT_EQ(n->neighbours[(k + 4) % 8], p) << p->id << " octant " << k;
            const Vec3 step = CPathMgr::OctantStep(k);
            const float span = step.x ? (n->pos.x - p->pos.x) / step.x : (n->pos.z - p->pos.z) / step.z;
            EXPECT_GE(span, 96) << p->id << " octant " << k;
            EXPECT_EQ(n->pos, p->pos + step * span) << p->id << " octant " << k;
        }
    }
    EXPECT_EQ(outline, 36);
}

}  // namespace
