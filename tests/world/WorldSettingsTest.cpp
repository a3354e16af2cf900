// The world-wide keys reaching the environment, the camera, the settings, the
// console variables and the lens flare.
#include "tests/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using worldtest::WorldTree;

namespace {

bool FogOn() { return Env.IsFogEnabled(); }

}  // namespace

TEST(WorldSettings, FogAndFogInGameLastLineWins) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("fog1.w", "fog_in_game 1\nfog 255 3000 500 0\n"));
    EXPECT_FALSE(FogOn());
    EXPECT_FALSE(WorldMgr.m_bFogInGame);
    ASSERT_TRUE(tree.Load("fog2.w", "fog 255 3000 500 0\nfog_in_game 1\nfog2 16 900 100\n"));
    EXPECT_TRUE(FogOn());   // fog2 leaves the switch alone
    EXPECT_TRUE(WorldMgr.m_bFogInGame);
    uint32_t colour = 0;
    float distance = 0;
    Env.GetFogColor(&colour, 2);
    EXPECT_EQ(colour, 16u);
    Env.GetFogFar(&distance, 2);
    EXPECT_FLOAT_EQ(distance, 900.0f);
    Env.GetFogFar(&distance, 0);
    EXPECT_FLOAT_EQ(distance, 3000.0f);
    // A fog line with only its colour: no distances, fog off.
    ASSERT_TRUE(tree.Load("fog3.w", "fog_in_game 1\nfog 7\n"));
    EXPECT_FALSE(FogOn());
    Env.GetFogNear(&distance, 0);
    EXPECT_FLOAT_EQ(distance, 0.0f);
}

TEST(WorldSettings, ColoursAreReadWithAllTheirBits) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("colours.w",
                          "fog0 4286611584 1 1\nglobal_ambient_light0 4286611584\nglobal_ambient_light3 66051\n"
                          "background_color 4294967295\nsky_light_color 4278255360\n"));
    uint32_t c = 0;
    Env.GetFogColor(&c, 0);
    EXPECT_EQ(c, 4286611584u);
    Env.GetAmbientColor(&c, 0);
    EXPECT_EQ(c, 4286611584u);
    Env.GetAmbientColor(&c, 3);
    EXPECT_EQ(c, 66051u);
    Camera.GetBackgroundColor(&c);
    EXPECT_EQ(c, 4294967295u);
    Env.GetSkyLightColor(&c);
    EXPECT_EQ(c, 4278255360u);
    // global_ambient_light is colour 0 as well.
    ASSERT_TRUE(tree.Load("ambient.w", "global_ambient_light 1234\nglobal_ambient_light1 99\n"));
    Env.GetAmbientColor(&c, 0);
    EXPECT_EQ(c, 1234u);
    Env.GetAmbientColor(&c, 1);
    EXPECT_EQ(c, 99u);
}

TEST(WorldSettings, DirectionsFromPitchAndRotation) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("sun.w", "sky_light_direction 90 0\nlens_flare_direction 0 90\n"));
    Vec3 d;
    Env.GetSkyLightDirection(&d);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, -1.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    Env.GetLensFlareDirection(&d);
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    float v = -1;
    ASSERT_TRUE(Console.GetVariable("SkyLightPitch", &v));
    EXPECT_FLOAT_EQ(v, 90.0f);
    ASSERT_TRUE(Console.GetVariable("LensFlareRotation", &v));
    EXPECT_FLOAT_EQ(v, 90.0f);
    EXPECT_FLOAT_EQ(WorldMgr.m_fSkyLightAngles[0], 90.0f);
    EXPECT_FLOAT_EQ(WorldMgr.m_fLensFlareAngles[1], 90.0f);
    // The remembered values start again at every load.
    ASSERT_TRUE(tree.Load("plain.w", ""));
    EXPECT_FLOAT_EQ(WorldMgr.m_fSkyLightAngles[0], 0.0f);
}

TEST(WorldSettings, SkyLightProjectorBloomFarPlaneAndSwitches) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("sky.w", "sky_light_projector 1024 2000 3000 0.5\nbloom_params 0.25 0.75\nfarz 7000\n"
                                   "use_sky_light 0\nsky_light_power 3.5\n"));
    int size = 0, ortho = 0, distance = 0;
    float power = 0;
    Env.GetSkyLightProjector(&size, &ortho, &distance, &power);
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(distance, 3000);
    float cone = 0, bloom = 0;
    Env.GetBloomParams(&cone, &bloom);
    EXPECT_FLOAT_EQ(cone, 0.25f);
    EXPECT_FLOAT_EQ(bloom, 0.75f);
    float farZ = 0;
    Camera.GetFarZ(&farZ);
    EXPECT_FLOAT_EQ(farZ, 7000.0f);
    EXPECT_FALSE(GameSettings.UseSkyLight);
    float sky = 0;
    Env.GetSkyLightPower(&sky);
    EXPECT_FLOAT_EQ(sky, 3.5f);
    // Two values: the last two settings become 0.
    ASSERT_TRUE(tree.Load("sky2.w", "sky_light_projector 512 100\nuse_sky_light 1\n"));
    Env.GetSkyLightProjector(&size, &ortho, &distance, &power);
    EXPECT_EQ(size, 512);
    EXPECT_EQ(ortho, 100);
    EXPECT_EQ(distance, 0);
    EXPECT_FLOAT_EQ(power, 0.0f);
    EXPECT_TRUE(GameSettings.UseSkyLight);
}

// Whatever the line gives replaces all four settings, a missing value as 0;
// only a word that is no number refuses the line.
TEST(WorldSettings, SkyLightProjectorTakesTheLinesValues) {
    WorldTree tree;
    struct Case {
        const char* line;
        int size, ortho, distance;
        float bias;
    };
    const Case cases[] = {
        {"16 100 200 0.25", 16, 100, 200, 0.25f},
        {"1000 100 200 0.25", 1000, 100, 200, 0.25f},
        {"8 0 -5 -1", 8, 0, -5, -1.0f},
        {"1024", 1024, 0, 0, 0.0f},
        {"", 0, 0, 0, 0.0f},
        {"x2 100 200 0.25", 2048, 12000, 8000, 1.0f},   // refused: kept
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Env.SetSkyLightProjector(2048, 12000, 8000, 1.0f);
        const std::string name = "check" + std::to_string(n++) + ".w";
        ASSERT_TRUE(tree.Load(name, std::string("sky_light_projector ") + c.line + "\n"));
        int size = 0, ortho = 0, distance = 0;
        float bias = 0;
        Env.GetSkyLightProjector(&size, &ortho, &distance, &bias);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(ortho, c.ortho);
        EXPECT_EQ(distance, c.distance);
        EXPECT_FLOAT_EQ(bias, c.bias);
    }
}

TEST(WorldSettings, SkyMeshReplacesTheEarlierSky) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("skies.w", "sky_mesh sky\\first.x\nsky_mesh sky\\second.x\n"));
    EXPECT_TRUE(WorldMgr.m_bSkyMeshGiven);
    ASSERT_NE(Env.GetSkyMeshName(), nullptr);
    EXPECT_STREQ(Env.GetSkyMeshName(), "sky\\second.x");
    EXPECT_EQ(Engine.GetObjectCount(), 1);
    // A name leaving the data tree keeps the sky there is.
    ASSERT_TRUE(tree.Load("badsky.w", "sky_mesh ..\\..\\sky.x\n"));
    EXPECT_TRUE(WorldMgr.m_bSkyMeshGiven);
    EXPECT_STREQ(Env.GetSkyMeshName(), "sky\\second.x");
    // The name is the rest of the line, blank and all: the mesh manager refuses
    // a blank in a path, naming the whole of it, and no sky is left.
    ASSERT_TRUE(tree.Load("blank.w", "sky_mesh sky\\second dome.x\n"));
    EXPECT_TRUE(WorldTree::ConsoleHas("sky\\second dome.x"));
    EXPECT_EQ(Env.GetSkyMeshName(), nullptr);
}

TEST(WorldSettings, LensFlareScriptName) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("flare.w", "lensflare_script scripts\\flare.txt extra\n"));
    EXPECT_STREQ(LensFlare.m_szScriptName, "scripts\\flare.txt");
    // A world that does not name a script keeps the one there was.
    ASSERT_TRUE(tree.Load("noflare.w", "fog 0 1 1 0\n"));
    EXPECT_STREQ(LensFlare.m_szScriptName, "scripts\\flare.txt");
    ASSERT_TRUE(tree.Load("longflare.w", "lensflare_script " + std::string(256, 'f') + "\n"));
    EXPECT_STREQ(LensFlare.m_szScriptName, "");
    EXPECT_TRUE(WorldTree::ConsoleHas("lensflare_script"));
}
