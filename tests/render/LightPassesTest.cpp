// The light step and the per-light passes on the recording device: the stencil
// bookkeeping of a frame (clears, volumes, the final clear), the distance
// limits of shadow casters and of skinned-model lighting, the light technique
// names, which surfaces a light draws, and the light's values in the effects.
#include "engine/ELight.h"
#include "engine/LightTables.h"
#include "objects/EEngineObject.h"
#include "render/ERendererPasses.h"
#include "skin/ESkinMesh.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

constexpr const char* kScript =
    "texture floor.tga\r\nnormal floor_n.tga\r\n"
    "texture shiny.tga\r\nnormal floor_n.tga\r\nspecular\r\n"
    "texture glass.tga\r\nnormal floor_n.tga\r\ntransparent\r\n";

class LightPasses : public ::testing::Test {
protected:
    LightPasses() : scene(device.device.get()) {
        for (const char* t : {"floor.tga", "floor_n.tga", "box.tga", "shiny.tga", "glass.tga"})
            scene.tree.WriteTga(std::string("textures/") + t);
        scene.tree.Write("scripts/textures.txt", kScript);
        scene.tree.Write("fx/light.fx", SourceDataFile("fx/light.fx"));
        scene.tree.Write("models/floor.x", QuadX(1000, "floor.tga"));
        scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
        scene.Start();
        Scene::Look({0, 300, -600}, {0, 0, 0});
        GameSettings.bUseStencilShadows = true;
        GameSettings.m_bSkinMeshShadows = true;
    }
    ~LightPasses() override {
        for (int i = kLightSlotsFirst; i < kLightSlotsFirst + 4; ++i) {
            FreeLitTables(&Engine.Objects()[i]);
            Engine.Objects()[i] = ObjectSlot{};
        }
        for (HOBJECT h : skins) *h = ObjectSlot{};
        g_nLightSlotsEnd = kLightSlotsFirst;
        g_nSkinSlotsEnd = kSkinSlotsFirst;
        GameSettings.SetDefaults();
    }

    // A light in view, approved and on, listing these objects.
    HOBJECT Light(int n, std::vector<HOBJECT> lit, bool castsShadows = true) {
        return &PointLight(n, lights[n], lit, castsShadows);
    }
    // A mesh placed in view that casts shadows, with its shadow data.
    HOBJECT Caster(int slot, float cameraDistance) {
        HOBJECT h = scene.Place(slot, "models\\box.x", {0, 100, 0});
        h->m_nFlags |= OF_SHADOW;
        h->m_fCameraDistance = cameraDistance;
        MeshMgr.CreateShadowData(Scene::MeshOf(h)->m_pMesh);
        return h;
    }
    // A skinned model in view whose material 0 uses the texture.
    HOBJECT Skin(int n, float cameraDistance, const char* texture = "floor.tga") {
        HOBJECT h = PlaceSkin(skinMeshes[n], n, OF_VISIBLE | OF_SHADOW, cameraDistance, texture);
        skins.push_back(h);
        return h;
    }

    int StencilClears() const {
        int n = 0;
        for (const gfx::Call& c : device->Calls().All())
            if (c.kind == gfx::CallKind::Clear && c.text.rfind("Clear 4 ", 0) == 0) ++n;
        return n;
    }
    int NoteCount(const std::string& name) const { return scene.NoteCount(name); }
    std::vector<std::string> NotesIn(const std::string& pass) const { return scene.NotesIn(pass); }
    size_t DrawsIn(const std::string& pass) const { return scene.DrawsIn(pass); }
    // Shadow volumes drawn in the frame, read from the device: every draw of
    // the shadow pass is one pass of one volume's technique.
    int Volumes() const {
        const efekt* fx = EffectMgr.FindEffect("light");
        plat::effect::TechniqueDesc desc;
        if (!fx || !gfx::Succeeded(fx->effect->GetTechniqueDesc(fx->RenderShadowVolume, desc)) || desc.passes == 0)
            return -1;
        return int(DrawsIn("RenderSceneShadowsForLight") / desc.passes);
    }
    void Frame() {
        device->Calls().Clear();
        scene.StartNotes();
        scene.Frame();
    }

    RecordingDevice device;
    Scene scene;
    ELight lights[4];
    ESkinMesh skinMeshes[4];
    std::vector<HOBJECT> skins;
};

TEST(LightTechniqueName, TwentyFourNamesInTheirOrder) {
    std::set<std::string> names;
    for (int i = 0; i < 32; ++i) {
        const bool specular = i & 16, env = i & 8, det = i & 4, transparent = i & 2, translucent = i & 1;
        names.insert(passes::LightTechniqueName(specular, env, det, transparent, translucent));
    }
    EXPECT_EQ(names.size(), 24u);
    struct Case {
        bool specular, env, det, transparent, translucent;
        const char* name;
    };
    const Case cases[] = {
        {false, false, false, false, false, "tech"},   {true, true, true, false, false, "techSpecEnvDet"},
        {false, true, false, true, false, "techEnvT"}, {true, false, true, false, true, "techSpecDetT0"},
        {false, false, false, true, true, "techT"},    // transparent wins over translucent
        {true, true, false, false, true, "techSpecEnvT0"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(passes::LightTechniqueName(c.specular, c.env, c.det, c.transparent, c.translucent), c.name);
}

TEST_F(LightPasses, EveryLightTechniqueAndVolumePairIsInTheEffect) {
    efekt* fx = EffectMgr.FindEffect("light");
    ASSERT_NE(fx, nullptr);
    for (int i = 0; i < 32; ++i) {
        const bool specular = i & 16, env = i & 8, det = i & 4, transparent = i & 2, translucent = i & 1;
        EXPECT_TRUE(passes::LightTechnique(*fx, specular, env, det, transparent, translucent))
            << passes::LightTechniqueName(specular, env, det, transparent, translucent);
    }
    EXPECT_TRUE(fx->techSimple);
    EXPECT_TRUE(fx->RenderShadowVolume);
    EXPECT_TRUE(fx->RenderShadowVolumeW);
    efekt* skin = EffectMgr.FindEffect("skinnedmesh");
    ASSERT_NE(skin, nullptr);
    for (EffectHandle h : {skin->tech, skin->techSimple, skin->techEnv, skin->techSpec, skin->RenderShadowVolume,
                           skin->RenderShadowVolumeW})
        EXPECT_TRUE(h);
}

TEST_F(LightPasses, StencilClearsAndVolumesOfThreeLights) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    floor->m_fCameraDistance = 100;
    HOBJECT caster = Caster(1, 500);
    struct Case {
        const char* name;
        bool secondNear;          // the second light lists the near caster
        bool secondCastsShadows;  // the second light has flag 0x10
        bool stencilShadows;
        int clears;               // stencil clears of the frame, the final one included
        int volumes;              // shadow volumes drawn
    };
    const Case cases[] = {
        {"no near casters: one clear before the first light, one after the loop", false, true, true, 2, 0},
        {"a near caster on the second: a clear before each light", true, true, true, 4, 1},
        {"a light without shadows still clears for its caster", true, false, true, 4, 0},
        {"without stencil shadows: no volumes and no clear after the loop", true, true, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings.bUseStencilShadows = c.stencilShadows;
        Light(0, {floor});
        Light(1, c.secondNear ? std::vector<HOBJECT>{floor, caster} : std::vector<HOBJECT>{floor},
              c.secondCastsShadows);
        Light(2, {floor});
        Frame();
        EXPECT_EQ(StencilClears(), c.clears);
        EXPECT_EQ(Volumes(), c.volumes);
        EXPECT_EQ(GameSettings.m_nLightsRendered, 3);
    }
}

// Each light's clear, volumes and passes keep to the screen rectangle of its
// range; a later clear covers the earlier volumes' rectangle as well, the
// frame's first clear takes the whole stencil, and the scissor ends off.
TEST_F(LightPasses, LightsKeepToTheirScreenRectangles) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    floor->m_fCameraDistance = 100;
    HOBJECT caster = Caster(1, 500);
    HOBJECT left = Light(0, {floor});
    HOBJECT near = Light(1, {floor, caster});
    HOBJECT right = Light(2, {floor});
    left->m_vPosition = {-300, 50, 0};
    near->m_vPosition = {0, 50, 0};
    right->m_vPosition = {300, 50, 0};
    for (HOBJECT h : {left, near, right}) h->m_fRange = 150;
    Frame();
    const gfx::Rect reachLeft = passes::ReachOfLight(*device.device, left);
    const gfx::Rect reachNear = passes::ReachOfLight(*device.device, near);
    const gfx::Rect reachRight = passes::ReachOfLight(*device.device, right);
    gfx::Viewport viewport;
    device->GetViewport(viewport);
    for (const gfx::Rect& r : {reachLeft, reachNear, reachRight}) {
        EXPECT_GT(r.right, r.left);
        EXPECT_GT(r.bottom, r.top);
        EXPECT_LT(uint32_t(r.right - r.left), viewport.width);
    }
    EXPECT_LT(reachLeft.right, reachRight.left);

    // The scissor as each stencil clear and each light draw found it.
    bool on = false;
    gfx::Rect rect{};
    auto text = [](bool on, const gfx::Rect& r) {
        return on ? std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                        std::to_string(r.bottom)
                  : std::string("off");
    };
    std::vector<std::string> clears;
    std::set<std::string> draws;
    for (const gfx::Call& c : device->Calls().All()) {
        if (c.kind == gfx::CallKind::Scissor)
            std::sscanf(c.text.c_str(), "SetScissorRect %d %d %d %d", &rect.left, &rect.top, &rect.right, &rect.bottom);
        if (c.text.rfind("RenderState SCISSORTESTENABLE ", 0) == 0) on = c.text.back() == '1';
        if (c.kind == gfx::CallKind::Clear && c.text.rfind("Clear 4 ", 0) == 0) clears.push_back(text(on, rect));
        if (c.kind == gfx::CallKind::Draw || c.kind == gfx::CallKind::DrawIndexed) draws.insert(text(on, rect));
    }
    EXPECT_FALSE(on);
    EXPECT_EQ(clears, (std::vector<std::string>{"off", text(true, reachNear),
                                                text(true, passes::UnionOf(reachNear, reachRight)),
                                                text(true, gfx::Rect{})}));
    EXPECT_EQ(Volumes(), 1);
    EXPECT_EQ(draws.count(text(true, reachLeft)), 1u);
    EXPECT_EQ(draws.count(text(true, reachNear)), 1u);
    EXPECT_EQ(draws.count(text(true, reachRight)), 1u);
}

TEST_F(LightPasses, LightsWithNothingInViewLeaveTheStencilAlone) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT caster = Caster(1, 500);
    caster->m_bVisible = 0;
    floor->m_bVisible = 0;
    Light(0, {floor, caster});
    Light(1, {});
    Frame();
    EXPECT_EQ(GameSettings.m_nLightsRendered, 0);
    EXPECT_EQ(StencilClears(), 1);   // the final one only
    EXPECT_EQ(NoteCount("ERenderer::RenderSceneLight"), 0);

    // DrawLights off: no light, the final clear stays.
    floor->m_bVisible = 1;
    GameSettings.DrawLights = false;
    Frame();
    EXPECT_EQ(GameSettings.m_nLightsRendered, 0);
    EXPECT_EQ(StencilClears(), 1);
}

TEST_F(LightPasses, ShadowCasterDistanceLimits) {
    HOBJECT nearCaster = Caster(0, 100);
    HOBJECT atLimit = Caster(1, 4000);
    HOBJECT beyond = Caster(2, 4000.5f);
    HOBJECT skinOnly = Caster(3, 100);
    skinOnly->m_nFlags |= OF_SKIN_SHADOWS_ONLY;

    // Exactly 4000 is not near: a light with only that caster draws no volume.
    Light(0, {atLimit});
    Frame();
    EXPECT_EQ(Volumes(), 0);

    // With a near caster the one at 4000 still draws; beyond it does not.
    Light(0, {nearCaster, atLimit, beyond, skinOnly});
    Frame();
    EXPECT_EQ(Volumes(), 3);
    GameSettings.m_bSkinMeshShadows = false;   // flag 0x4000 casts only with skinned shadows on
    Frame();
    EXPECT_EQ(Volumes(), 2);
    GameSettings.m_bSkinMeshShadows = true;

    // The "W" technique for flag2 0x4000.
    nearCaster->m_nFlags2 |= OF2_SHADOW_W;
    Frame();
    const auto notes = NotesIn("RenderSceneShadowsForLight");
    EXPECT_NE(std::find(notes.begin(), notes.end(), "RenderShadowVolume2SidedW"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "RenderShadowVolume2Sided"), notes.end());

    // Skinned models cast from lights up to 2000 units.
    HOBJECT skinNear = Skin(0, 2000);
    HOBJECT skinFar = Skin(1, 2000.5f);
    Light(0, {nearCaster, skinNear, skinFar});
    Frame();
    EXPECT_EQ(NoteCount("ESkinMesh::RenderShadow"), 1);
    EXPECT_EQ(NoteCount("ESkinMesh::RenderShadowUnskinned"), 2);   // rigid parts reach 4000
}

TEST_F(LightPasses, SkinnedModelTechniquesByDistance) {
    struct Case {
        float distance;
        const char* texture;
        const char* technique;
    };
    const Case cases[] = {
        {639.9f, "floor.tga", "tech"},      {640.0f, "floor.tga", "techSimple"},
        {639.9f, "shiny.tga", "techSpec"},  {640.0f, "shiny.tga", "techSimple"},
        {100.0f, "glass.tga", nullptr},     // transparent textures are not lit on skinned models
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.texture) + " " + std::to_string(c.distance));
        Renderer.DeleteAllTextures();
        for (HOBJECT h : skins) *h = ObjectSlot{};
        skins.clear();
        HOBJECT skin = Skin(0, c.distance, c.texture);
        Light(0, {skin}, false);
        Frame();
        const auto notes = NotesIn("RenderSkinMeshesLight");
        if (!c.technique) {
            EXPECT_EQ(std::count(notes.begin(), notes.end(), "ESkinMesh::Render"), 0);
            continue;
        }
        ASSERT_EQ(std::count(notes.begin(), notes.end(), "ESkinMesh::Render"), 1);
        EXPECT_NE(std::find(notes.begin(), notes.end(), c.technique), notes.end());
    }
}

TEST_F(LightPasses, OnlyNormalMappedSurfacesWithoutLightmapAreLit) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});   // normal-mapped
    HOBJECT box = scene.Place(1, "models\\box.x", {0, 100, 0});     // no normal map
    Light(0, {floor, box}, false);
    Frame();
    EXPECT_EQ(DrawsIn("RenderSceneLight"), 1u);
    EXPECT_EQ(floor->m_nLightPasses, 1);
    EXPECT_EQ(box->m_nLightPasses, 0);

    Scene::MeshOf(floor)->m_nLightmapTexture = 3;
    floor->m_nLightPasses = 0;
    Frame();
    EXPECT_EQ(DrawsIn("RenderSceneLight"), 0u);
    EXPECT_EQ(floor->m_nLightPasses, 0);
}

TEST_F(LightPasses, LightValuesReachTheEffects) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT skin = Skin(0, 100);
    HOBJECT light = Light(0, {floor, skin}, false);
    light->m_vDiffuse = {1, 0.5f, 0.25f};
    GameSettings.LightPowerMultiplier = 1.5f;
    Frame();
    efekt& fx = *EffectMgr.FindEffect("light");
    float power = 0, range = 0;
    Vec4 diffuse;
    fx.effect->GetFloat(fx.g_LightPower, &power);
    fx.effect->GetFloat(fx.g_LightRange, &range);
    fx.effect->GetVector(fx.g_LightDiffuse, &diffuse);
    EXPECT_FLOAT_EQ(power, 3.0f);   // power x multiplier on static meshes
    EXPECT_FLOAT_EQ(range, 1000.0f);
    EXPECT_EQ(diffuse, (Vec4{1, 0.5f, 0.25f, 0}));
    efekt& skinFx = *EffectMgr.FindEffect("skinnedmesh");
    skinFx.effect->GetFloat(skinFx.g_LightPower, &power);
    EXPECT_FLOAT_EQ(power, 2.0f);   // the light's own power on skinned models

    // A slot that is no light draws nothing and says so.
    light->m_nType = OT_PROJECTOR;
    RendererTestAccess::RenderSceneLight(light);
    EXPECT_TRUE(ConsoleHas("hLight!=OT_LIGHT"));
}

} // namespace
