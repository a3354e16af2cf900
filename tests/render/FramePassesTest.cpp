// The renderer's frame on the recording device: which passes run, in which
// order, with which techniques and states for textures flagged transparent,
// additive, stain, water and for strobes and fog; the frame texture lists, the
// strobes, the technique cache, the light loop's stencil clears, fog and
// ambient values reaching the effect, texture animation once per user drawn, and
// the pass marks the frame capture splits the frame at.
#include "base/TextUtils.h"
#include "platform/gfx/FrameCapture.h"
#include "render/ERendererPasses.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

constexpr const char* kScript =
    "texture floor.tga\r\nnormal floor_n.tga\r\n"
    "texture box.tga\r\ndetail grain.tga\r\n"
    "texture glass.tga\r\ntransparent\r\n2sided\r\n"
    "texture glow.tga\r\nadditive\r\n"
    "texture dirt.tga\r\nstain\r\n"
    "texture lake.tga\r\nwater\r\n"
    "texture smoke.tga\r\ntranslucent\r\n"
    "texture bright.tga\r\nfully_bright_in_normal_mask\r\nnormal bright_n.tga\r\n"
    "texture screen.tga\r\nanimation_frame screen1.tga\r\nanimation_frame screen2.tga\r\nanimation_speed 0.1\r\n";

// The scene of most tests: a floor (normal-mapped), a box (detail map), and a
// mesh with one subset of each special kind.
class FrameTest : public ::testing::Test {
protected:
    FrameTest() : scene(device.device.get()) {
        for (const char* t : {"floor.tga", "floor_n.tga", "box.tga", "grain.tga", "glass.tga", "glow.tga", "dirt.tga",
                              "lake.tga", "smoke.tga", "bright.tga", "bright_n.tga", "screen.tga", "screen1.tga",
                              "screen2.tga"})
            scene.tree.WriteTga(std::string("textures/") + t);
        scene.tree.Write("scripts/textures.txt", kScript);
        scene.tree.Write("models/floor.x", QuadX(1000, "floor.tga"));
        scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
        scene.tree.Write("models/specials.x", SubsetsX({"glass.tga", "glow.tga", "dirt.tga", "lake.tga", "box.tga"}));
        scene.Start();
        Env.SetAmbientColor(0x404040, 0);
        Env.SetAmbientColor(0xC08040, 1);
        Scene::Look({0, 300, -600}, {0, 0, 0});
    }
    void PlaceAll() {
        floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
        box = scene.Place(1, "models\\box.x", {0, 100, 0}, 1);
        specials = scene.Place(2, "models\\specials.x", {300, 10, 0});
    }

    // The passes in the order they ran: the renderer's notes but its frame
    // update and the scene's entry, which run no pass of their own.
    std::vector<std::string> Passes() const {
        std::vector<std::string> out;
        for (const Note& n : scene.notes)
            if (n.name.rfind("ERenderer::", 0) == 0 && n.name != "ERenderer::Update" &&
                n.name != "ERenderer::RenderScene")
                out.push_back(n.name.substr(11));
        return out;
    }
    // The techniques set inside a pass (the notes between it and the next pass).
    std::set<std::string> TechniquesOf(const std::string& pass) const {
        std::set<std::string> out;
        bool in = false;
        for (const Note& n : scene.notes) {
            if (n.name.rfind("ERenderer::", 0) == 0) in = n.name == "ERenderer::" + pass;
            else if (in) out.insert(n.name);
        }
        return out;
    }
    std::vector<gfx::Call> CallsOf(const std::string& pass) const { return scene.CallsOf(pass); }
    size_t DrawsOf(const std::string& pass) const {
        auto calls = CallsOf(pass);
        return size_t(std::count_if(calls.begin(), calls.end(),
                                    [](const gfx::Call& c) { return c.kind == gfx::CallKind::DrawIndexed; }));
    }
    bool StateSetIn(const std::string& pass, const std::string& text) const {
        for (const gfx::Call& c : CallsOf(pass))
            if (c.text == text) return true;
        return false;
    }
    efekt& Ambient() const { return *EffectMgr.FindEffect("ambient"); }

    RecordingDevice device;
    Scene scene;
    HOBJECT floor = nullptr, box = nullptr, specials = nullptr;
};

TEST_F(FrameTest, PassesRunInTheirOrderWithTheTechniquesOfTheirTextures) {
    PlaceAll();
    Env.EnableFog();
    Env.SetFogFar(4000, 0);
    Vec3 flash{0, 50, 0};
    Renderer.AddStrobo(&flash);
    scene.StartNotes();
    scene.Frame();

    const std::vector<std::string> expected = {
        "RenderSceneBase",         "RenderSceneBaseTransparent", "RenderSkinMeshesBase",
        "RenderSceneAmbient",      "RenderSceneAmbientTransparent", "RenderSkinMeshesAmbient",
        "RenderStrobo",            "RenderSceneFog",             "RenderSceneFogT",    "RenderSkinMeshesFog",
        "RenderSceneAmbientWater", "RenderSceneAdditive",        "RenderSkinMeshesAdditive",
        "RenderSceneStain",        "RenderSkinMeshesStain"};
    EXPECT_EQ(Passes(), expected);

    EXPECT_EQ(TechniquesOf("RenderSceneBase"), std::set<std::string>{"RenderSceneBase"});
    EXPECT_EQ(TechniquesOf("RenderSceneBaseTransparent"), std::set<std::string>{"RenderSceneBaseT"});
    // The floor's normal map alone picks the plain technique; the box's detail map the detail one.
    EXPECT_EQ(TechniquesOf("RenderSceneAmbient"),
              (std::set<std::string>{"RenderSceneAmbient", "RenderSceneAmbientDetail"}));
    // Each ambient pass starts with the plain technique before its loop.
    EXPECT_EQ(TechniquesOf("RenderSceneAmbientTransparent"),
              (std::set<std::string>{"RenderSceneAmbient", "RenderSceneAmbientT"}));
    EXPECT_EQ(TechniquesOf("RenderStrobo"), std::set<std::string>{"tech"});
    EXPECT_EQ(TechniquesOf("RenderSceneFog"), std::set<std::string>{"RenderFog"});
    EXPECT_EQ(TechniquesOf("RenderSceneFogT"), std::set<std::string>{"RenderFogT"});
    EXPECT_EQ(TechniquesOf("RenderSceneAmbientWater"), std::set<std::string>{"RenderSceneAmbientWater"});
    EXPECT_EQ(TechniquesOf("RenderSceneAdditive"), std::set<std::string>{"Additive"});
    EXPECT_EQ(TechniquesOf("RenderSceneStain"), std::set<std::string>{"Stain"});

    // Draws: the base pass draws every plain subset (floor, box, the specials'
    // box subset), never a special one; each special subset is drawn by its own pass.
    EXPECT_EQ(DrawsOf("RenderSceneBase"), 3u);
    EXPECT_EQ(DrawsOf("RenderSceneBaseTransparent"), 1u);
    EXPECT_EQ(DrawsOf("RenderSceneAmbient"), 3u);
    EXPECT_EQ(DrawsOf("RenderSceneAmbientTransparent"), 1u);
    EXPECT_EQ(DrawsOf("RenderStrobo"), 1u) << "only the normal-mapped floor";
    EXPECT_EQ(DrawsOf("RenderSceneFog"), 3u);
    EXPECT_EQ(DrawsOf("RenderSceneFogT"), 1u);
    EXPECT_EQ(DrawsOf("RenderSceneAmbientWater"), 1u);
    EXPECT_EQ(DrawsOf("RenderSceneAdditive"), 1u);
    EXPECT_EQ(DrawsOf("RenderSceneStain"), 1u);

    // States the passes' techniques and the two-sided glass set.
    EXPECT_TRUE(StateSetIn("RenderSceneBaseTransparent", "RenderState CULLMODE 1")) << "two-sided glass";
    EXPECT_TRUE(StateSetIn("RenderSceneBaseTransparent", "RenderState ALPHATESTENABLE 1"));
    EXPECT_TRUE(StateSetIn("RenderSceneAmbientTransparent", "RenderState CULLMODE 1"));
    EXPECT_TRUE(StateSetIn("RenderSceneFog", "RenderState ALPHABLENDENABLE 1"));
    EXPECT_TRUE(StateSetIn("RenderSceneFog", "RenderState SRCBLEND 5")) << "source alpha";
    EXPECT_TRUE(StateSetIn("RenderSceneAdditive", "RenderState DESTBLEND 2")) << "one";
    EXPECT_TRUE(StateSetIn("RenderSceneStain", "RenderState SRCBLEND 1")) << "zero";
    EXPECT_TRUE(StateSetIn("RenderSceneStain", "RenderState DESTBLEND 3")) << "source colour";
    EXPECT_TRUE(StateSetIn("RenderStrobo", "RenderState DESTBLEND 2"));
    EXPECT_TRUE(StateSetIn("RenderSceneAmbient", "RenderState ZWRITEENABLE 0"));
    // Back faces are culled again after the transparent passes.
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::CullMode), gfx::kCullCCW);
}

TEST_F(FrameTest, OptionalPassesStayOutWhenTheirCausesAreAbsent) {
    floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    box = scene.Place(1, "models\\box.x", {0, 100, 0}, 1);
    scene.StartNotes();
    scene.Frame();
    // No transparent subset, no strobe, no fog: the skinned base and ambient
    // passes and the three finishing passes that always run still run, and
    // the finishing ones draw nothing.
    const std::vector<std::string> expected = {"RenderSceneBase",     "RenderSkinMeshesBase", "RenderSceneAmbient",
                                               "RenderSkinMeshesAmbient",
                                               "RenderSceneAmbientWater", "RenderSceneAdditive",
                                               "RenderSkinMeshesAdditive", "RenderSceneStain",
                                               "RenderSkinMeshesStain"};
    EXPECT_EQ(Passes(), expected);
    EXPECT_EQ(DrawsOf("RenderSceneAdditive") + DrawsOf("RenderSceneStain") + DrawsOf("RenderSceneAmbientWater"), 0u);

    // With transparency switched off the transparent passes never run.
    GameSettings.DrawTransparent = false;
    PlaceAll();
    Env.EnableFog();
    scene.StartNotes();
    scene.Frame();
    auto passes = Passes();
    for (const char* pass : {"RenderSceneBaseTransparent", "RenderSceneAmbientTransparent", "RenderSceneFogT"})
        EXPECT_EQ(std::count(passes.begin(), passes.end(), pass), 0) << pass;
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "RenderSceneFog"), 1);
}

TEST_F(FrameTest, MenuOnDrawsNothing) {
    PlaceAll();
    Renderer.Update();
    device->Calls().Clear();
    scene.StartNotes();
    Renderer.RenderScene(true);
    EXPECT_TRUE(device->Calls().All().empty());
    ASSERT_EQ(scene.notes.size(), 1u) << "the scene is entered and runs no pass";
    EXPECT_EQ(scene.notes[0].name, "ERenderer::RenderScene");
}

TEST_F(FrameTest, EachMaterialFlagPicksItsAmbientTechnique) {
    // One texture at a time, on its own mesh: the technique the opaque,
    // transparent or translucent ambient pass chooses.
    struct Case {
        const char* script;
        const char* pass;
        const char* technique;
        bool option4 = true, option5 = true;
    };
    const Case cases[] = {
        {"", "RenderSceneAmbient", "RenderSceneAmbient"},
        {"detail grain.tga", "RenderSceneAmbient", "RenderSceneAmbientDetail"},
        {"detail grain.tga", "RenderSceneAmbient", "RenderSceneAmbient", true, false},
        {"fully_bright_in_normal_mask", "RenderSceneAmbient", "RenderSceneAmbientFullyBright"},
        {"environmental sky.dds", "RenderSceneAmbient", "RenderSceneAmbientEnvironmental"},
        {"environmental sky.dds\r\ndetail grain.tga", "RenderSceneAmbient", "RenderSceneAmbientEnvironmentalDetail"},
        {"environmental sky.dds\r\nadd_water ripple.tga", "RenderSceneAmbient",
         "RenderSceneAmbientEnvironmentalWater"},
        // Without environment maps the add-water and environment rows fall through.
        {"environmental sky.dds\r\nadd_water ripple.tga\r\nfully_bright_in_normal_mask", "RenderSceneAmbient",
         "RenderSceneAmbientFullyBright", false},
        {"transparent\r\ndetail grain.tga", "RenderSceneAmbientTransparent", "RenderSceneAmbientDetailT"},
        {"translucent\r\nenvironmental sky.dds", "RenderSceneAmbientTranslucent", "RenderSceneAmbientEnvironmentalT0"},
        {"translucent\r\ntransparent", "RenderSceneAmbientTranslucent", "RenderSceneAmbientT0"},
    };
    scene.tree.WriteTga("textures/plain.tga");
    scene.tree.WriteTga("textures/ripple.tga");
    scene.tree.Write("models/plain.x", QuadX(50, "plain.tga"));
    int slot = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Renderer.DeleteAllTextures();
        scene.tree.Write("scripts/textures.txt", std::string("texture plain.tga\r\n") + c.script + "\r\n");
        Renderer.Init();
        GameSettings.m_bVideoOption4 = c.option4;
        GameSettings.m_bVideoOption5 = c.option5;
        HOBJECT h = scene.Place(slot, "models\\plain.x", {0, 0, 0});
        scene.StartNotes();
        scene.Frame();
        std::set<std::string> techniques = TechniquesOf(c.pass);
        techniques.erase("RenderSceneAmbient");   // each pass starts with it
        std::set<std::string> expected;
        if (std::string(c.technique) != "RenderSceneAmbient") expected.insert(c.technique);
        EXPECT_EQ(techniques, expected) << c.pass;
        EXPECT_EQ(DrawsOf(c.pass), 1u) << c.pass;
        h->m_bVisible = 0;   // out of view for the next case
        h->m_nFlags = 0;
        ++slot;
    }
}

TEST_F(FrameTest, TransparentAndTranslucentCountsAsTranslucentOnly) {
    scene.tree.Write("scripts/textures.txt", "texture smoke.tga\r\ntranslucent\r\ntransparent\r\n");
    Renderer.Init();
    scene.tree.Write("models/smoke.x", QuadX(50, "smoke.tga"));
    scene.Place(0, "models\\smoke.x", {0, 0, 0});
    scene.StartNotes();
    scene.Frame();
    EXPECT_TRUE(RendererTestAccess::HasTranslucent());
    EXPECT_FALSE(RendererTestAccess::HasTransparent());
    auto passes = Passes();
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "RenderSceneAmbientTranslucent"), 1);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "RenderSceneAmbientTransparent"), 0);
    EXPECT_EQ(DrawsOf("RenderSceneAmbient"), 0u);
    EXPECT_EQ(DrawsOf("RenderSceneAmbientTranslucent"), 1u);
}

TEST_F(FrameTest, FogAndAmbientValuesReachTheEffect) {
    PlaceAll();
    box->m_nFogIndex = 2;
    Env.EnableFog();
    Env.SetFogColor(0x336699, 2);
    Env.SetFogFar(5000, 2);
    Env.SetFogNear(250, 2);
    Env.SetFogColor(0x102030, 0);
    // The water pass sets the ambient colour and sky direction of its own.
    GameSettings.DrawWater = false;
    scene.Frame();

    // The last fogged object is the specials mesh (index 0) after the box
    // (index 2): the values of index 0 are what the effect holds last.
    plat::effect::Effect& e = *Ambient().effect;
    Vec4 fog;
    ASSERT_EQ(e.GetVector(Ambient().g_FogColor, &fog), gfx::Result::Ok);
    EXPECT_NEAR(fog.x, 0x10 / 255.0f, 1e-5);
    EXPECT_NEAR(fog.z, 0x30 / 255.0f, 1e-5);
    EXPECT_EQ(fog.w, 1.0f) << "the fog colour's alpha is set";

    // Ambient: the last user drawn by the opaque pass decides the colour; the
    // sky-light direction is the fixed one, normalised.
    Vec4 sky;
    ASSERT_EQ(e.GetVector(Ambient().g_SkyLightDir, &sky), gfx::Result::Ok);
    EXPECT_NEAR(sky.y, -1.0f / std::sqrt(1.005f), 1e-5);
    EXPECT_NEAR(sky.x, 0.05f / std::sqrt(1.005f), 1e-5);

    // Only the box draws: its ambient colour (index 1) reaches the effect.
    floor->m_bVisible = 0;
    specials->m_bVisible = 0;
    scene.Frame();
    Vec4 ambient;
    ASSERT_EQ(e.GetVector(Ambient().g_AmbientLightDiffuse, &ambient), gfx::Result::Ok);
    EXPECT_NEAR(ambient.x, 0xC0 / 255.0f, 1e-5);
    EXPECT_NEAR(ambient.y, 0x80 / 255.0f, 1e-5);
    EXPECT_NEAR(ambient.z, 0x40 / 255.0f, 1e-5);
    EXPECT_EQ(ambient.w, 1.0f);
    float fogFar = 0, fogNear = 0;
    e.GetFloat(Ambient().g_FogFar, &fogFar);
    e.GetFloat(Ambient().g_FogNear, &fogNear);
    EXPECT_EQ(fogFar, 5000.0f);
    EXPECT_EQ(fogNear, 250.0f);
}

TEST_F(FrameTest, FogIsLoadedOnlyWhenTheIndexChanges) {
    PlaceAll();
    efekt& fx = Ambient();
    passes::FogCache cache;
    ObjectSlot a, b, c;
    a.m_nFogIndex = 0;
    b.m_nFogIndex = 0;
    c.m_nFogIndex = 2;
    for (HOBJECT h : {&a, &b, &c}) cache.Apply(fx, h);
    EXPECT_EQ(cache.Loads(), 2);

    // Flag2 0x40000: never fogged.
    Env.EnableFog();
    box->m_nFlags2 |= OF2_NO_FOG;
    scene.StartNotes();
    scene.Frame();
    EXPECT_EQ(DrawsOf("RenderSceneFog"), 2u) << "floor and the specials' plain subset";
    specials->m_nFlags2 |= OF2_NO_FOG;
    scene.StartNotes();
    scene.Frame();
    EXPECT_EQ(DrawsOf("RenderSceneFogT"), 0u) << "the glass of an unfogged mesh";
}

TEST_F(FrameTest, WaterDrawsOnlyInTheWaterPassWithItsLevelSwitch) {
    PlaceAll();
    Env.SetSkyLightColor(0x80FF40);
    scene.StartNotes();
    scene.Frame();
    EXPECT_EQ(DrawsOf("RenderSceneAmbientWater"), 1u);
    Vec4 sky;
    Ambient().effect->GetVector(Ambient().g_SkyLightDiffuse, &sky);
    EXPECT_NEAR(sky.x, 0x80 / 255.0f, 1e-5);
    EXPECT_NEAR(sky.y, 1.0f, 1e-5);

    Renderer.SetNoWaterSpecular(true);
    scene.Frame();
    Ambient().effect->GetVector(Ambient().g_SkyLightDiffuse, &sky);
    EXPECT_EQ(sky, (Vec4{0, 0, 0, 1}));
    Renderer.SetNoWaterSpecular(false);

    GameSettings.DrawWater = false;
    scene.StartNotes();
    scene.Frame();
    EXPECT_EQ(DrawsOf("RenderSceneAmbientWater"), 0u);
    auto passes = Passes();
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "RenderSceneAmbientWater"), 0);
}

TEST_F(FrameTest, StainSkipsLightmappedMeshesAdditiveDoesNot) {
    PlaceAll();
    Scene::MeshOf(specials)->m_nLightmapTexture = 7;
    scene.StartNotes();
    scene.Frame();
    EXPECT_EQ(DrawsOf("RenderSceneStain"), 0u);
    EXPECT_EQ(DrawsOf("RenderSceneAdditive"), 1u);
}

// The animation time grows by the frame time at every static user drawn: the
// more users in view, the faster the texture runs.
TEST_F(FrameTest, TextureAnimationAdvancesOnceForEachUserDrawn) {
    scene.tree.Write("models/screen.x", QuadX(50, "screen.tga"));
    // Three objects show the animated texture.
    HOBJECT screens[3];
    for (int slot = 0; slot < 3; ++slot) screens[slot] = scene.Place(slot, "models\\screen.x", {float(slot) * 200, 0, 0});
    strtexture* t = RendererTestAccess::FindTexture("screen.tga");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->m_bAnimated);
    ASSERT_EQ(t->m_nFrames, 2u);

    // 0.1 s a frame at 0.04 s frame time: three users add 0.12 s a frame, so
    // each frame shows the next picture.
    for (unsigned want : {1u, 2u, 0u, 1u}) {
        scene.Frame(0.04f);
        EXPECT_EQ(t->m_iCurrentFrame, want);
    }
    EXPECT_NEAR(t->m_fAnimationTime, 0.0f, 1e-6);

    // One user in view: 0.04 s a frame, the next picture on every third.
    screens[1]->m_bVisible = 0;
    screens[2]->m_bVisible = 0;
    for (unsigned want : {1u, 1u, 2u, 2u, 2u, 0u}) {
        scene.Frame(0.04f);
        EXPECT_EQ(t->m_iCurrentFrame, want);
    }

    // A paused texture stays where it is.
    GameSettings.DrawWater = false;   // it would leave its own ambient colour in the effect
    Renderer.AnimationPause("screen.tga");
    for (int i = 0; i < 5; ++i) scene.Frame(0.04f);
    EXPECT_EQ(t->m_iCurrentFrame, 0u);
    // Animated textures are lit white and bound at every user.
    Vec4 ambient;
    Ambient().effect->GetVector(Ambient().g_AmbientLightDiffuse, &ambient);
    EXPECT_EQ(ambient, (Vec4{1, 1, 1, 1}));
}

// A mesh whose texture the tree lacks: the missing file is said and logged,
// the mesh is drawn without it this frame, and the program ends after it.
TEST_F(FrameTest, AMeshNamingATextureTheTreeLacksEndsTheProgramAfterTheFrame) {
    scene.tree.Write("models/odd.x", QuadX(50, "missing.tga"));
    PlaceAll();
    EXPECT_FALSE(Engine.QuitRequested()) << "every texture of the others is there";
    HOBJECT odd = scene.Place(3, "models\\odd.x", {0, 0, 0});
    ASSERT_TRUE(Scene::MeshOf(odd)->m_bCreated);
    EXPECT_TRUE(ConsoleHas("Texture missing.tga does not exist!"));
    EXPECT_EQ(scene.tree.LogLines("!error.txt"), (std::vector<std::string>{"missing.tga", "Texture does not exist!"}));
    EXPECT_TRUE(Engine.QuitRequested());
    strtexture* missing = RendererTestAccess::FindTexture("missing.tga");
    ASSERT_NE(missing, nullptr) << "registered without a texture";
    EXPECT_EQ(missing->m_pTexture.Get(), nullptr);
    scene.StartNotes();
    scene.Frame();
    const std::vector<std::string> passes = Passes();
    EXPECT_NE(std::find(passes.begin(), passes.end(), "RenderSceneAmbient"), passes.end()) << "the frame is drawn";
}

TEST_F(FrameTest, FrameListsHoldTheTexturesOfVisibleUsers) {
    PlaceAll();
    int unusedId = Renderer.GetTextureID("glow.tga");   // also used by the specials mesh
    Renderer.GetTextureID("screen1.tga");               // used by nothing
    box->m_nFlags = 0;                                  // hidden
    Renderer.Update();

    auto listed = [](strtexture* const* list) {
        std::set<std::string> names;
        for (int i = 0; list[i]; ++i) names.insert(list[i]->m_szName);
        return names;
    };
    const std::set<std::string> mesh = listed(RendererTestAccess::FrameMeshTextures());
    EXPECT_EQ(mesh, (std::set<std::string>{"floor.tga", "glass.tga", "glow.tga", "dirt.tga", "lake.tga", "box.tga"}))
        << "box.tga stays listed through the specials mesh; the normal map never is";
    EXPECT_EQ(listed(RendererTestAccess::FrameAllTextures()), mesh);
    EXPECT_EQ(listed(RendererTestAccess::UnusedTextures()), std::set<std::string>{"screen1.tga"});
    EXPECT_NE(unusedId, 0);

    specials->m_bVisible = 0;
    Renderer.Update();
    EXPECT_EQ(listed(RendererTestAccess::FrameMeshTextures()), std::set<std::string>{"floor.tga"});
}

TEST(Strobes, ReplacementAndParking) {
    ERenderer& r = Renderer;
    for (int i = 0; i < RendererTestAccess::kStrobes; ++i) RendererTestAccess::StroboTime()[i] = 0;
    Vec3 p[6] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
    // Five expired strobes and one new one: the new one takes slot 0.
    r.AddStrobo(&p[0]);
    EXPECT_EQ(RendererTestAccess::StroboPos()[0], p[0]);
    EXPECT_FLOAT_EQ(RendererTestAccess::StroboTime()[0], 0.04f);
    for (int i = 1; i < 5; ++i) r.AddStrobo(&p[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RendererTestAccess::StroboPos()[i], p[i]) << i;
    // All five lit: the one with the least time left goes, the lowest on ties.
    RendererTestAccess::StroboTime()[3] = 0.01f;
    r.AddStrobo(&p[5]);
    EXPECT_EQ(RendererTestAccess::StroboPos()[3], p[5]);
    r.AddStrobo(&p[0]);
    EXPECT_EQ(RendererTestAccess::StroboPos()[0], p[0]) << "equal times: the lowest slot";

    // Time runs out: parked far below, time 0.
    RendererTestAccess::FrameTime() = 0.03f;
    RendererTestAccess::UpdateStrobes();
    EXPECT_NEAR(RendererTestAccess::StroboTime()[1], 0.01f, 1e-6);
    RendererTestAccess::UpdateStrobes();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RendererTestAccess::StroboTime()[i], 0.0f) << i;
        EXPECT_EQ(RendererTestAccess::StroboPos()[i].y, RendererTestAccess::kStroboParkedY) << i;
    }
}

TEST_F(FrameTest, TechniqueCacheSuppressesRepeats) {
    efekt& fx = Ambient();
    GameSettings.PrintPolygonCount = true;
    RendererTestAccess::Stats() = {};
    RendererTestAccess::CurrentTechnique() = nullptr;
    scene.StartNotes();
    RendererTestAccess::SetTechnique(fx.effect.get(), fx.RenderSceneAmbient);
    RendererTestAccess::SetTechnique(fx.effect.get(), fx.RenderSceneAmbient);
    RendererTestAccess::SetTechnique(fx.effect.get(), fx.RenderFog);
    RendererTestAccess::SetTechnique(fx.effect.get(), fx.RenderFog);
    EXPECT_EQ(Renderer.Stats().m_nTechniqueSwitches, 2);
    EXPECT_EQ(scene.notes.size(), 2u);
    // A technique the file lacks leaves the effect without one: nothing draws.
    RendererTestAccess::SetTechnique(fx.effect.get(), nullptr);
    EXPECT_FALSE(fx.effect->GetCurrentTechnique());
}

TEST_F(FrameTest, LightLoopClearsTheStencilOnlyWhenNeeded) {
    PlaceAll();
    GameSettings.bUseStencilShadows = false;   // no clear after the loop
    floor->m_fCameraDistance = 100;
    box->m_fCameraDistance = 4000;   // exactly at the limit: no shadows
    box->m_nFlags |= OF_SHADOW;

    // Each light: lit objects (null entries allowed) and whether they are in view.
    struct Light {
        std::vector<HOBJECT> lit;
        bool castsShadowsFlag = true;
    };
    struct Case {
        const char* name;
        std::vector<Light> lights;
        bool floorCasts;
        int stencilClears;
        int rendered;
    };
    const Case cases[] = {
        {"no lit objects in view", {{{nullptr}}}, false, 0, 0},
        {"two lights without casters: a clear before the first only", {{{floor}}, {{floor}}}, false, 1, 2},
        {"a near caster clears before its light", {{{floor}}, {{floor}}}, true, 2, 2},
        {"a caster at 4000 units casts no shadows", {{{box}}, {{box}}}, false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.floorCasts) floor->m_nFlags |= OF_SHADOW;
        else floor->m_nFlags &= ~OF_SHADOW;
        for (int i = kLightSlotsFirst; i < kLightSlotsFirst + 4; ++i) Engine.Objects()[i] = ObjectSlot{};
        int slot = kLightSlotsFirst;
        for (const Light& l : c.lights) {
            ObjectSlot& s = Engine.Objects()[slot++];
            s.m_bUsed = 1;
            s.m_nType = OT_LIGHT;
            s.m_bVisible = s.m_bApprovedLight = s.m_bLightOn = 1;
            s.m_nFlags = l.castsShadowsFlag ? OF_SHADOW : 0;
            s.m_nLitCount = int32_t(l.lit.size());
            for (size_t k = 0; k < l.lit.size(); ++k) s.m_LitObjects[k] = l.lit[k];
        }
        g_nLightSlotsEnd = slot;
        device->Calls().Clear();
        scene.Frame();
        int clears = 0;
        for (const gfx::Call& call : device->Calls().All())
            if (call.kind == gfx::CallKind::Clear && call.text.rfind("Clear 4 ", 0) == 0) ++clears;
        EXPECT_EQ(clears, c.stencilClears);
        EXPECT_EQ(GameSettings.m_nLightsRendered, c.rendered);
    }
    for (int i = kLightSlotsFirst; i < kLightSlotsFirst + 4; ++i) Engine.Objects()[i] = ObjectSlot{};
    g_nLightSlotsEnd = kLightSlotsFirst;
}

// The frame capture splits the scene at the renderer's pass marks: the calls
// before them (the frame's clear), then each pass that made calls, a light's
// with the light's name when it has one.
TEST_F(FrameTest, PassMarksSplitTheSceneIntoItsNamedPasses) {
    PlaceAll();
    Env.EnableFog();
    Env.SetFogFar(4000, 0);
    Vec3 flash{0, 50, 0};
    Renderer.AddStrobo(&flash);
    // Two lights on the floor, a near shadow caster: each clears the stencil.
    GameSettings.bUseStencilShadows = false;
    floor->m_fCameraDistance = 100;
    floor->m_nFlags |= OF_SHADOW;
    for (int i = 0; i < 2; ++i) {
        ObjectSlot& s = Engine.Objects()[kLightSlotsFirst + i];
        s = ObjectSlot{};
        s.m_bUsed = 1;
        s.m_nType = OT_LIGHT;
        s.m_bVisible = s.m_bApprovedLight = s.m_bLightOn = 1;
        s.m_nFlags = OF_SHADOW;
        s.m_nLitCount = 1;
        s.m_LitObjects[0] = floor;
    }
    CopyText(Engine.Objects()[kLightSlotsFirst].m_szName, ObjectSlot::kNameBytes, "lamp");
    g_nLightSlotsEnd = kLightSlotsFirst + 2;

    gfx::CapturingBackend& capture = gfx::CapturingBackend::InstallOn(*device);
    gfx::FrameCapture frame;
    device->Calls().Clear();
    capture.Start(frame);
    scene.Frame();
    capture.Stop();
    std::vector<std::string> names;
    for (const auto& p : frame.Passes()) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"start", "base", "ambient", "light lamp", "light", "translucent", "fog",
                                               "water", "additive and stains"}));
    // Every draw of the frame is in a pass, as many as the call record has.
    size_t draws = 0;
    for (const auto& p : frame.Passes()) draws += p.draws;
    EXPECT_EQ(draws, device->Calls().Count(gfx::CallKind::Draw) + device->Calls().Count(gfx::CallKind::DrawIndexed));

    for (int i = kLightSlotsFirst; i < kLightSlotsFirst + 2; ++i) Engine.Objects()[i] = ObjectSlot{};
    g_nLightSlotsEnd = kLightSlotsFirst;
}

} // namespace
