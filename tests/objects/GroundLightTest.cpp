// Objects lit like the ground below them: the segment down to the ground, the
// light chosen for it (strongest reach, a later light winning a tie), moving
// between lights' lists, and light indices that name no light.
#include "objects/EEngineObject.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using coltest::CollisionScene;

bool Lists(HOBJECT light, HOBJECT object) {
    return std::find(light->m_LitObjects, light->m_LitObjects + light->m_nLitCount, object) !=
           light->m_LitObjects + light->m_nLitCount;
}

class GroundLight : public ::testing::Test {
protected:
    GroundLight() {
        coltest::MakeBox("ground", {-2000, -20, -2000}, {2000, 0, 2000});
        coltest::MakeBox("crate", {-5, 0, -5}, {5, 10, 5});
        ground = CollisionScene::AddMesh("ground", {0, 0, 0});
        ground->m_bWorldObject = 1;
        ground->m_nAmbientIndex = 2;
        ground->m_nFogIndex = 1;
        ground->m_nFlags2 |= OF2_NO_SKY_LIGHT;
        crate = CollisionScene::AddMesh("crate", {0, 100, 0}, OF_DEFAULT, OF2_GROUND_LIT);
        EngineObject.Reset();
    }
    ~GroundLight() override { EngineObject.Reset(); }

    // A light in view over the ground, listing it.
    static HOBJECT Light(Vec3 position, float range, float power) {
        ObjectDesc d;
        d.type = OT_LIGHT;
        d.position = position;
        d.range = range;
        d.power = power;
        HOBJECT h = Engine.AddObject(&d);
        h->m_LitObjects[0] = Engine.GetObject(0);   // the ground (slot 0)
        h->m_nLitCount = 1;
        return h;
    }

    CollisionScene scene;
    HOBJECT ground = nullptr;
    HOBJECT crate = nullptr;
};

TEST_F(GroundLight, TakesTheGroundsValuesAndTheStrongestLight) {
    HOBJECT weak = Light({0, 100, 300}, 1000, 1);     // 300 / 1000
    HOBJECT strong = Light({0, 100, 400}, 1000, 2);   // 400 / 2000
    HOBJECT off = Light({0, 100, 10}, 1000, 2);
    off->m_bLightOn = 0;
    HOBJECT unlisting = Light({0, 100, 20}, 1000, 2);
    unlisting->m_nLitCount = 0;
    EngineObject.UpdateGroundLight(crate);
    EXPECT_TRUE(crate->m_bGroundTestDone);
    EXPECT_EQ(crate->m_nAmbientIndex, 2);
    EXPECT_EQ(crate->m_nFogIndex, 1);
    EXPECT_TRUE(crate->m_nFlags2 & OF2_NO_SKY_LIGHT);
    EXPECT_EQ(crate->m_nLightIndex, strong->m_nIndex);
    EXPECT_TRUE(Lists(strong, crate));
    EXPECT_FALSE(Lists(weak, crate));

    // Moving it along: the ground test runs again and the crate changes lists.
    Vec3 p{0, 100, -300};
    Engine.SetObjectPosition(crate, &p);   // clears the ground-test byte
    weak->m_vPosition = {0, 100, -300};
    EngineObject.UpdateGroundLight(crate);
    EXPECT_EQ(crate->m_nLightIndex, weak->m_nIndex);
    EXPECT_TRUE(Lists(weak, crate));
    EXPECT_FALSE(Lists(strong, crate));
}

TEST_F(GroundLight, ALaterLightWinsATieAndBeyondReachThereIsNone) {
    HOBJECT first = Light({0, 100, 500}, 1000, 1);
    HOBJECT second = Light({0, 100, -500}, 1000, 1);
    EngineObject.UpdateGroundLight(crate);
    EXPECT_EQ(crate->m_nLightIndex, second->m_nIndex);
    EXPECT_FALSE(Lists(first, crate));

    // Both too weak to reach: no light, and the next frame tests again.
    Vec3 p{3000, 100, 0};
    // The ground ends at 2000: a second one lies under the new place.
    coltest::MakeBox("ground2", {2500, -20, -500}, {3500, 0, 500});
    HOBJECT ground2 = CollisionScene::AddMesh("ground2", {0, 0, 0});
    ground2->m_bWorldObject = 1;
    first->m_LitObjects[1] = ground2;
    first->m_nLitCount = 2;
    Engine.SetObjectPosition(crate, &p);
    EngineObject.UpdateGroundLight(crate);
    EXPECT_EQ(crate->m_nLightIndex, kNoLight);
    EXPECT_FALSE(Lists(second, crate));
    EXPECT_FLOAT_EQ(crate->m_vLastLightingTestPosition.y, -1e8f);
}

TEST_F(GroundLight, AnIndexThatNamesNoLightIsDroppedSafely) {
    // 4096 (none) lies past the table; a deleted light and a mesh slot are no lights either.
    HOBJECT light = Light({0, 100, 0}, 1000, 1);
    for (int index : {kNoLight, 5000, -1, ground->m_nIndex}) {
        crate->m_bGroundTestDone = 1;   // no ground test: only the every-frame check runs
        crate->m_nLightIndex = index;
        crate->m_vLastLightingTestPosition = crate->m_vPosition;
        EngineObject.UpdateGroundLight(crate);
        EXPECT_EQ(crate->m_nLightIndex, kNoLight) << index;
        EXPECT_FLOAT_EQ(crate->m_vLastLightingTestPosition.y, -1e8f) << index;
    }
    // A used light keeps the object on its list, appending it while there is room.
    crate->m_nLightIndex = light->m_nIndex;
    EngineObject.UpdateGroundLight(crate);
    EXPECT_TRUE(Lists(light, crate));
    light->m_nLitCount = MAX_LIT_OBJECTS - 1;   // full for ground-lit objects
    light->m_LitObjects[MAX_LIT_OBJECTS - 2] = ground;
    for (int i = 1; i < MAX_LIT_OBJECTS - 1; ++i) light->m_LitObjects[i] = ground;
    EngineObject.UpdateGroundLight(crate);
    EXPECT_EQ(light->m_nLitCount, MAX_LIT_OBJECTS - 1);
}

} // namespace
