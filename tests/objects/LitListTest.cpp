// Lit lists: which objects a light lists (sphere overlap, the 256 limit, light
// control, the skipped kinds), when a list is rebuilt (the 128-unit rule, moved
// objects, relighting, explicit requests) and the light pass of each frame.
#include "engine/LightTables.h"
#include "game/CPlayer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

namespace {

using test::EngineTree;

int ConsoleCount(const std::string& text) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find(text) != std::string::npos) ++n;
    return n;
}

std::vector<HOBJECT> ListOf(HOBJECT light) {
    return std::vector<HOBJECT>(light->m_LitObjects, light->m_LitObjects + light->m_nLitCount);
}

HOBJECT AddAt(int32_t type, Vec3 position, const char* name = "") {
    HOBJECT h = EngineTree::Add(type);
    Engine.SetObjectPosition(h, &position);
    Engine.SetObjectName(h, name);
    return h;
}

// A light of that range at the position, in view (as the visibility test leaves it).
HOBJECT LightAt(Vec3 position, float range, const char* name = "") {
    HOBJECT h = AddAt(OT_LIGHT, position, name);
    Engine.SetLightRange(h, range);
    h->m_bVisible = 1;
    return h;
}

void ControlledBy(HOBJECT object, std::initializer_list<const char*> lights) {
    LightControlParams p;
    p.enabled = 1;
    int k = 0;
    for (const char* name : lights) std::snprintf(p.names[k++], LightControlParams::kNameBytes, "%s", name);
    Engine.SetLightControlParams(object, &p);
}

TEST(LitList, KeepsTheFirst256InSlotOrderWithOneMessage) {
    EngineTree tree;
    std::vector<HOBJECT> meshes;
    for (int i = 0; i < 300; ++i) meshes.push_back(AddAt(OT_MESH, {float(i % 7), 0, 0}));
    HOBJECT light = LightAt({0, 0, 0}, 320);   // its range change already built the list once
    const int before = ConsoleCount("MAX_LIT_OBJECTS exceeded!");
    EXPECT_EQ(before, 1);
    EngineObject.RebuildLitList(light);
    ASSERT_EQ(light->m_nLitCount, MAX_LIT_OBJECTS);
    EXPECT_EQ(ListOf(light), std::vector<HOBJECT>(meshes.begin(), meshes.begin() + MAX_LIT_OBJECTS));
    EXPECT_EQ(ConsoleCount("MAX_LIT_OBJECTS exceeded!"), before + 1);   // once per rebuild

    // Exactly 256 fit without a message.
    for (int i = 256; i < 300; ++i) Engine.DeleteObject(meshes[size_t(i)]);
    const int after = ConsoleCount("MAX_LIT_OBJECTS exceeded!");
    EngineObject.RebuildLitList(light);
    EXPECT_EQ(light->m_nLitCount, MAX_LIT_OBJECTS);
    EXPECT_EQ(ConsoleCount("MAX_LIT_OBJECTS exceeded!"), after);
}

TEST(LitList, SphereOverlapAndTheObjectsLeftOut) {
    EngineTree tree;
    HOBJECT light = LightAt({0, 0, 0}, 100);
    HOBJECT touching = AddAt(OT_MESH, {150, 0, 0});      // 100 + 50 exactly
    HOBJECT beyond = AddAt(OT_MESH, {150.5f, 0, 0});
    HOBJECT notLit = AddAt(OT_MESH, {0, 10, 0});
    Engine.SetObjectFlags(notLit, OF_NOT_LIT, OF_NOT_LIT);
    HOBJECT groundLit = AddAt(OT_MESH, {0, 20, 0});
    Engine.SetObjectFlags2(groundLit, OF2_GROUND_LIT, OF2_GROUND_LIT);
    HOBJECT skin = AddAt(OT_SKINMESH, {0, 30, 0});
    HOBJECT otherLight = LightAt({0, 0, 0}, 100);
    EngineObject.RebuildLitList(light);
    EXPECT_EQ(ListOf(light), (std::vector<HOBJECT>{touching, skin}));
    (void)beyond;
    (void)otherLight;
}

TEST(LitList, RebuiltOnlyAfterTheLightMoved128Units) {
    EngineTree tree;
    HOBJECT a = AddAt(OT_MESH, {0, 0, 0});
    HOBJECT b = AddAt(OT_MESH, {228, 0, 0});   // reached once the light is 78 units away
    HOBJECT light = LightAt({0, 0, 0}, 100);
    ASSERT_EQ(ListOf(light), std::vector<HOBJECT>{a});
    for (float x : {100.0f, 127.9f}) {
        Vec3 p{x, 0, 0};
        Engine.SetObjectPosition(light, &p);
        EngineObject.UpdateLitList(light);
        EXPECT_EQ(ListOf(light), std::vector<HOBJECT>{a}) << x;
    }
    Vec3 p{128, 0, 0};
    Engine.SetObjectPosition(light, &p);
    EngineObject.UpdateLitList(light);
    EXPECT_EQ(ListOf(light), (std::vector<HOBJECT>{a, b}));
    EXPECT_EQ(light->m_vLastLitPosition, p);
}

TEST(LitList, LightControlBindsAnObjectToItsNamedLights) {
    EngineTree tree;
    HOBJECT named = LightAt({0, 0, 0}, 200, "lampa_a");
    HOBJECT other = LightAt({10, 0, 0}, 200, "lampa_b");
    HOBJECT any = LightAt({20, 0, 0}, 200, "lampa_c");
    Engine.SetObjectFlags2(any, OF2_LIT_BY_ANY_LIGHT, OF2_LIT_BY_ANY_LIGHT);
    HOBJECT bound = AddAt(OT_MESH, {0, 0, 0});
    HOBJECT free = AddAt(OT_MESH, {5, 0, 0});
    ControlledBy(bound, {"LAMPA_A"});   // names compare without regard to case
    for (HOBJECT l : {named, other, any}) EngineObject.RebuildLitList(l);
    EXPECT_EQ(ListOf(named), (std::vector<HOBJECT>{bound, free}));
    EXPECT_EQ(ListOf(other), std::vector<HOBJECT>{free});
    EXPECT_EQ(ListOf(any), (std::vector<HOBJECT>{bound, free}));

    // Resolved names: a light gets its handle; a named mesh is refused and logged.
    ControlledBy(bound, {"lampa_b", "skrzynia"});
    Engine.SetObjectName(free, "skrzynia");
    EngineObject.ResolveLightControl(bound);
    EXPECT_EQ(bound->pLightControlParams->handles[0], other);
    EXPECT_EQ(bound->pLightControlParams->handles[1], nullptr);
    EXPECT_NE(tree.Read("!error.txt").find("light control set non-light object as light source!\nskrzynia"),
              std::string::npos);
    EngineObject.RebuildLitList(named);
    EngineObject.RebuildLitList(other);
    EXPECT_EQ(ListOf(named), std::vector<HOBJECT>{free});
    EXPECT_EQ(ListOf(other), (std::vector<HOBJECT>{bound, free}));
}

TEST(LitList, InvisibleLightKeepsNoTablesAndRebuildsWhenSeen) {
    EngineTree tree;
    HOBJECT a = AddAt(OT_MESH, {0, 0, 0});
    HOBJECT light = LightAt({0, 0, 0}, 100);
    ASSERT_NE(LitTableOf(light), nullptr);
    light->m_bVisible = 0;
    AddAt(OT_MESH, {10, 0, 0});
    EngineObject.RebuildLitList(light);
    EXPECT_EQ(ListOf(light), std::vector<HOBJECT>{a});   // the list waits for the light to be seen
    EXPECT_EQ(LitTableOf(light)->rows, 0);
    EXPECT_EQ(light->m_vLastLitPosition, (Vec3{0, -1e7f, 1e8f}));
    light->m_bVisible = 1;
    EngineObject.UpdateLitList(light);   // far from its last position: rebuilt
    EXPECT_EQ(light->m_nLitCount, 2);
}

TEST(LitList, MovedObjectLeavesTheLightItNoLongerReaches) {
    EngineTree tree;
    HOBJECT light = LightAt({0, 0, 0}, 100);
    HOBJECT far = LightAt({1000, 0, 0}, 100);
    HOBJECT box = AddAt(OT_MESH, {0, 0, 0});
    box->m_bVisible = 1;
    EngineObject.RelightObject(box);   // the light that reaches it lists it
    EXPECT_EQ(ListOf(light), std::vector<HOBJECT>{box});
    EXPECT_EQ(far->m_nLitCount, 0);

    Vec3 p{100, 0, 0};   // still inside: nothing changes before 128 units
    Engine.SetObjectPosition(box, &p);
    EXPECT_EQ(ListOf(light), std::vector<HOBJECT>{box});
    p = {200, 0, 0};
    Engine.SetObjectPosition(box, &p);
    EXPECT_EQ(light->m_nLitCount, 0);
    EXPECT_EQ(box->m_vLastLitPositionOfObject, p);

    // A light's own move never runs the object rule; projectors' shadows are redrawn.
    HOBJECT projector = AddAt(OT_PROJECTOR, {200, 0, 0});
    projector->m_LitObjects[0] = box;
    projector->m_nLitCount = 1;
    projector->m_bProjectorDrawn = 1;
    p = {210, 0, 0};
    Engine.SetObjectPosition(box, &p);
    EXPECT_EQ(projector->m_bProjectorDrawn, 0);
}

// The player standing on a moving object collides with where it is now.
TEST(LitList, MovingThePlatformUnderThePlayerRefreshesItsCollision) {
    EngineTree tree;
    HOBJECT lift = AddAt(OT_MESH, {0, 0, 0});
    HOBJECT other = AddAt(OT_MESH, {500, 0, 0});
    PlayerTestAccess::Platform() = lift;
    PlayerTestAccess::ForceCollisionRefresh() = false;
    Vec3 p{600, 0, 0};
    Engine.SetObjectPosition(other, &p);
    EXPECT_FALSE(PlayerTestAccess::ForceCollisionRefresh());
    p = {0, 8, 0};
    Engine.SetObjectPosition(lift, &p);
    EXPECT_TRUE(PlayerTestAccess::ForceCollisionRefresh());
    PlayerTestAccess::Platform() = nullptr;
    PlayerTestAccess::ForceCollisionRefresh() = false;
}

TEST(LightPass, PreparesObjectsOnceAndRestartsTheTimer) {
    EngineTree tree;
    const Vec3 eye{0, 0, -50};
    Camera.SetPosition(&eye);
    HOBJECT box = AddAt(OT_MESH, {0, 0, 0});
    HOBJECT light = AddAt(OT_LIGHT, {0, 0, 0});
    light->m_nLitCount = 0;
    // The visibility tests measure the distance to the camera: a distance
    // that is no longer the marker shows which objects the pass tested.
    constexpr float kUntested = -1.0f;
    box->m_fCameraDistance = light->m_fCameraDistance = kUntested;
    EngineTestAccess::FrameTime() = 0.25f;
    EngineObject.UpdateLights();
    EXPECT_FLOAT_EQ(light->m_fCameraDistance, 50.0f);
    EXPECT_FLOAT_EQ(box->m_fCameraDistance, 50.0f);
    EXPECT_TRUE(box->m_bPrepared);
    EXPECT_TRUE(light->m_bPrepared);
    EXPECT_EQ(ListOf(light), std::vector<HOBJECT>{box});   // the light's preparation built its list
    EXPECT_FLOAT_EQ(box->m_fLightUpdateTimer, 1.0f);       // ran out at once, restarted
    EngineObject.UpdateLights();
    EXPECT_FLOAT_EQ(box->m_fLightUpdateTimer, 0.75f);

    // Frozen objects are left alone, tests and timer alike.
    Engine.SetObjectFlags(box, OF_FROZEN, OF_FROZEN);
    box->m_fCameraDistance = kUntested;
    EngineObject.UpdateLights();
    EXPECT_FLOAT_EQ(box->m_fCameraDistance, kUntested);
    EXPECT_FLOAT_EQ(box->m_fLightUpdateTimer, 0.75f);

    // A projector that comes into view redraws its shadow; the camera stands
    // within its reach, so the real test finds it visible.
    HOBJECT projector = AddAt(OT_PROJECTOR, {0, 0, 0});
    projector->m_bVisible = 0;
    projector->m_bProjectorDrawn = 1;
    EngineObject.UpdateLights();
    EXPECT_EQ(projector->m_bVisible, 1);
    EXPECT_EQ(projector->m_bProjectorDrawn, 0);
    EngineObject.Reset();
}

TEST(LightPass, LightStepClearsOnHideAndRebuildsOnShow) {
    EngineTree tree;
    HOBJECT box = AddAt(OT_MESH, {0, 0, 0});
    HOBJECT light = LightAt({0, 0, 0}, 100);
    ASSERT_EQ(light->m_nLitCount, 1);
    light->m_bVisibleLastFrame = 1;
    light->m_nFlags &= ~OF_VISIBLE;
    EngineObject.UpdateLightObject(light);
    EXPECT_EQ(light->m_nLitCount, 0);
    light->m_bVisibleLastFrame = 0;
    light->m_nFlags |= OF_VISIBLE;
    EngineObject.UpdateLightObject(light);   // in view again: the list comes back
    EXPECT_EQ(ListOf(light), std::vector<HOBJECT>{box});
}

} // namespace
