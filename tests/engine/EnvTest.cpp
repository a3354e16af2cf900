// The environment: the colour channel rule, fog colour side effects, index
// bounds and the sky object.
#include "engine/Env.h"
#include "render/EPostProcess.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using test::EngineTree;

// One row of the table: the float handed to a channel setter, and the byte from 0 to 255 expected
// in the packed colour.
struct ChannelCase {
    float value;
    uint32_t channel;
};

// A channel keeps the low 8 bits of the value's integer part.
TEST(Env, ChannelSettersKeepTheLowByteOfTheIntegerPart) {
    EngineTree tree;
    // Values past 255 wrap instead of clamping: 300 is 256 + 44, so 44 is kept, and -1 has all low
    // bits set, which gives 255. NaN and 1e30, too large for any 32-bit integer, are expected to
    // give 0.
    const ChannelCase cases[] = {
        {12.7f, 12}, {0.0f, 0},     {255.0f, 255}, {255.9f, 255},
        {300.0f, 44}, {256.0f, 0}, {-1.0f, 255},  {1e30f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const ChannelCase& c : cases) {
        Env.SetAmbientColor(0xFF123456, 1);   // a set top byte is cleared by a channel setter
        Env.SetAmbientR(c.value, 1);
        uint32_t colour = 0;
        Env.GetAmbientColor(&colour, 1);
        // Green and blue (0x3456) must survive a write to red. For 300 the whole colour is
        // 0x002C3456.
        EXPECT_EQ(colour, (c.channel << 16) | 0x3456u) << c.value;
        float r = -1;
        Env.GetAmbientR(&r, 1);
        EXPECT_FLOAT_EQ(r, float(c.channel));

        Env.SetSkyLightColor(0x00ABCDEF);
        Env.SetSkyLightB(c.value);
        // Blue is the lowest byte, so the channel goes in unshifted: 300 turns 0x00ABCDEF into
        // 0x00ABCD2C.
        EXPECT_EQ(Env.m_SkyLightColor, 0xABCD00u | c.channel) << c.value;
    }
    Env.SetFogColor(0, 3);
    Env.SetFogG(128.0f, 3);
    float g = 0;
    Env.GetFogG(&g, 3);
    EXPECT_FLOAT_EQ(g, 128.0f);
    // A null output pointer must be accepted; the check is simply that the call returns.
    Env.GetFogG(nullptr, 3);
}

TEST(Env, FogColourSetsTheBackgroundAndIndexZeroTheVariables) {
    EngineTree tree;
    // No channel can read back as -1, so the marker shows whether the variable was written; a
    // write from index 2 would leave 10 (0x0A).
    Console.SetVariable("FogR", -1);
    Env.SetFogColor(0x0A141E, 2);
    EXPECT_EQ(Camera.m_BackgroundColor, 0x0A141Eu);
    float r = 0;
    Console.GetVariable("FogR", &r);
    EXPECT_FLOAT_EQ(r, -1.0f);   // index 2 leaves the variables alone

    // Setting blue alone at index 0 must publish all three variables: FogR goes from the -1 marker
    // to 0. The background follows too, from 0x0A141E to 99.
    Env.SetFogB(99, 0);
    float fr = 0, fg = 0, fb = 0;
    Console.GetVariable("FogR", &fr);
    Console.GetVariable("FogG", &fg);
    Console.GetVariable("FogB", &fb);
    EXPECT_EQ((Vec3{fr, fg, fb}), (Vec3{0, 0, 99}));
    EXPECT_EQ(Camera.m_BackgroundColor, 99u);
}

TEST(Env, IndexOutsideTheTablesIsHeldInside) {
    EngineTree tree;
    // Index 7 is expected to land on the last entry, 3, and -3 on entry 0, so the values are read
    // back from there.
    Env.SetFogFar(500, 7);
    Env.SetFogNear(50, -3);
    float far = 0, near = 0;
    Env.GetFogFar(&far, 3);
    Env.GetFogNear(&near, 0);
    EXPECT_FLOAT_EQ(far, 500);
    EXPECT_FLOAT_EQ(near, 50);
}

TEST(Env, DirectionsBloomAndSkyProjectorPassThrough) {
    EngineTree tree;
    const Vec3 d{0, -2, 0};
    Env.SetSkyLightDirection(&d);
    Env.SetLensFlareDirection(nullptr);
    Vec3 out;
    Env.GetSkyLightDirection(&out);
    EXPECT_EQ(out, d);   // copied, not normalised
    Env.GetLensFlareDirection(&out);
    EXPECT_EQ(out, (Vec3{-1.0f, -0.5f, 0.5f}));
    Env.SetBloomParams(0.5f, 2.0f);
    EXPECT_FLOAT_EQ(PostProcess.m_fBloomPower, 2.0f);
    float cone = 0, power = 0;
    Env.GetBloomParams(&cone, &power);
    EXPECT_FLOAT_EQ(cone, 0.5f);
    Env.SetSkyLightProjector(1024, 4000, 8000, 1.5f);
    int size = 0, ortho = 0, distance = 0;
    float bias = 0;
    Env.GetSkyLightProjector(&size, &ortho, &distance, &bias);
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(distance, 8000);
    EXPECT_FLOAT_EQ(bias, 1.5f);
}

TEST(Env, OneSkyAtATime) {
    EngineTree tree;
    // CreateSky is called directly here, not through EngineTree::Add, so the mesh files have to be
    // written first.
    EngineTree::WriteMesh("sky1.x");
    EngineTree::WriteMesh("sky2.x");
    HOBJECT first = Env.CreateSky("sky1.x");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nFlags, NOINTERSECT);
    EXPECT_EQ(first->m_vPosition, (Vec3{1e11f, 1e11f, 1e11f}));
    HOBJECT second = Env.CreateSky("sky2.x");
    ASSERT_NE(second, nullptr);
    // A count of 1 shows that the second sky replaced the first in the object table, so `first`
    // must not be used from here on.
    EXPECT_EQ(Engine.GetObjectCount(), 1);
    EXPECT_STREQ(Env.GetSkyMeshName(), "sky2.x");
    Env.OnExitWorld();
    EXPECT_EQ(Env.GetSkyMeshName(), nullptr);
    EXPECT_EQ(Engine.GetObjectCount(), 0);

    // A sky deleted through the table leaves no handle behind.
    Env.CreateSky("sky1.x");
    // This deletion does not go through Env, so Env's own handle has to be cleared as well, or it
    // would point at a deleted object.
    Engine.DeleteWorldObjects(true);
    EXPECT_EQ(Env.m_hSky, nullptr);
    EXPECT_EQ(Env.CreateSky("missing_sky.x"), nullptr);
}

TEST(Env, SkyIsDrawnOnlyWhenTheWorldIsReady) {
    EngineTree tree;
    EngineTree::WriteMesh("sky.x");
    Env.CreateSky("sky.x");
    Env.Render();
    EXPECT_EQ(test::CallIndex("Env::Render sky"), -1);
    EXPECT_NE(EngineTree::Line(0), "Nie ma mesha nieba");
    Engine.SetWorldReady(true);
    Env.Render();
    EXPECT_NE(test::CallIndex("Env::Render sky"), -1);
    EXPECT_NE(EngineTree::Line(0), "Nie ma mesha nieba");
    // A sky whose mesh record has no geometry on the device says so.
    auto* sky = static_cast<EMesh*>(Env.m_hSky->pObject);
    // The record is put back before the test ends, so that teardown meets the mesh as it was
    // loaded.
    strmesh* record = sky->m_pMesh;
    sky->m_pMesh = nullptr;
    Env.Render();
    sky->m_pMesh = record;
    EXPECT_EQ(EngineTree::Line(0), "Nie ma mesha nieba");
}

}  // namespace
