// The level scripts' "no_water_specular" in the water pass: the level chosen
// at world entry decides whether its water takes the sky light's colour, and
// the next level chosen decides again.
#include "base/TextUtils.h"
#include "level/GameAI.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/EngineTestAccess.h"

namespace {

using namespace scenetest;

class LevelWaterTest : public ::testing::Test {
protected:
    LevelWaterTest() : scene(device.device.get()) {
        scene.tree.WriteTga("textures/lake.tga");
        scene.tree.Write("scripts/textures.txt", "texture lake.tga\r\nwater\r\n");
        scene.tree.Write("models/lake.x", QuadX(1000, "lake.tga"));
        scene.tree.Write("scripts/ai/levels.txt", "level worlds\\calm.w\r\n"
                                                  "no_water_specular\r\n"
                                                  "level worlds\\bright.w\r\n");
        scene.Start();
        Scene::Look({0, 300, -600}, {0, 0, 0});
        scene.Place(0, "models\\lake.x", {0, 0, 0});
        Env.SetSkyLightColor(0x80FF40);
        GameAI.Init();
    }

    // The world entered (its level chosen as the game chooses it), one frame
    // drawn: the sky-light colour the water was drawn with.
    Vec4 WaterSkyLight(const char* world) {
        CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), world);
        GameAI.SetupLevel();
        scene.StartNotes();
        scene.Frame();
        EXPECT_EQ(scene.DrawsIn("RenderSceneAmbientWater"), 1u) << world;
        efekt& ambient = *EffectMgr.FindEffect("ambient");
        Vec4 sky;
        ambient.effect->GetVector(ambient.g_SkyLightDiffuse, &sky);
        return sky;
    }

    RecordingDevice device;
    Scene scene;
};

TEST_F(LevelWaterTest, TheChosenLevelsSwitchReachesTheWaterPass) {
    const Vec4 black{0, 0, 0, 1};
    const Vec4 sky{0x80 / 255.0f, 1.0f, 0x40 / 255.0f, 1.0f};
    struct Case {
        const char* world;
        Vec4 expected;
    };
    // A level with the switch, one without, a world with no level at all,
    // and the first again: each entry decides afresh.
    for (const Case& c : {Case{"worlds\\calm.w", black}, Case{"worlds\\bright.w", sky}, Case{"worlds\\calm.w", black},
                          Case{"worlds\\unknown.w", sky}}) {
        SCOPED_TRACE(c.world);
        const Vec4 got = WaterSkyLight(c.world);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(got.w, c.expected.w, 1e-5f);
    }

    // Reading the scripts again leaves no level chosen, and no switch.
    WaterSkyLight("worlds\\calm.w");
    GameAI.Init();
    scene.Frame();
    efekt& ambient = *EffectMgr.FindEffect("ambient");
    Vec4 after;
    ambient.effect->GetVector(ambient.g_SkyLightDiffuse, &after);
    EXPECT_NEAR(after.y, 1.0f, 1e-5f);
}

} // namespace
