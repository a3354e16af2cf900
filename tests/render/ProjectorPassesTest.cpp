// The projector passes on the recording device: the shadow map drawn once and
// again only after a move or after its targets went, what enters the map and
// what only receives the light, the techniques by shader model, the count of
// lights, targets that cannot be made, and a projector without a picture of
// its own.
#include "engine/LightTables.h"
#include "render/ERendererPasses.h"
#include "skin/ESkinMesh.h"
#include "tests/render/CallLogState.h"
#include "tests/render/ProjectorTestSupport.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace scenetest;
using projectortest::PlaceProjector;
namespace gfx = plat::gfx;

constexpr const char* kScript =
    "texture floor.tga\r\nnormal floor_n.tga\r\n"
    "texture box.tga\r\nnormal floor_n.tga\r\n"
    "texture shiny.tga\r\nnormal floor_n.tga\r\nspecular\r\n"
    "texture glass.tga\r\nnormal floor_n.tga\r\ntransparent\r\n";

class ProjectorPasses : public ::testing::Test {
protected:
    ProjectorPasses() : scene(device.device.get()) {
        for (const char* t : {"floor.tga", "floor_n.tga", "box.tga", "shiny.tga", "glass.tga", "okno.tga"})
            scene.tree.WriteTga(std::string("textures/") + t);
        scene.tree.Write("scripts/textures.txt", kScript);
        scene.tree.Write("fx/projector.fx", SourceDataFile("fx/projector.fx"));
        scene.tree.Write("models/floor.x", QuadX(1000, "floor.tga"));
        scene.tree.Write("models/shiny.x", QuadX(200, "shiny.tga"));
        scene.tree.Write("models/glass.x", QuadX(200, "glass.tga"));
        scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
        scene.Start();
        Scene::Look({0, 900, -1200}, {0, 0, 0});
        GameSettings.m_iDepthStencilFormat = int32_t(device->GetPresentParams().autoDepthStencilFormat);
    }
    ~ProjectorPasses() override {
        for (int i = kLightSlotsFirst; i < kLightSlotsFirst + 4; ++i) projectortest::RemoveProjector(Engine.Objects()[i]);
        for (HOBJECT h : skins) *h = ObjectSlot{};
        g_nLightSlotsEnd = kLightSlotsFirst;
        g_nSkinSlotsEnd = kSkinSlotsFirst;
        GameSettings.SetDefaults();
    }

    // A skinned model in view whose material 0 uses the texture.
    HOBJECT Skin(int n, const char* texture) {
        HOBJECT h = PlaceSkin(skinMeshes[n], n, OF_VISIBLE, 0.0f, texture);
        skins.push_back(h);
        return h;
    }

    // A frame as the game draws it: the renderer's update, the shadow maps
    // before the scene, then the scene.
    void Frame() {
        device->Calls().Clear();
        scene.StartNotes();
        EngineTestAccess::FrameTime() = 0.02f;
        Renderer.Update();
        Renderer.PreRenderScene();
        scene.Frame();
    }
    int NoteCount(const std::string& name) const { return scene.NoteCount(name); }
    bool Noted(const std::string& name) const { return NoteCount(name) > 0; }
    std::vector<std::string> NotesIn(const std::string& pass) const { return scene.NotesIn(pass); }
    int CountIn(const std::string& pass, const std::string& name) const { return scene.CountIn(pass, name); }
    size_t DrawsIn(const std::string& pass) const { return scene.DrawsIn(pass); }
    efekt& Fx() const { return *EffectMgr.FindEffect("projector"); }
    EProjector& Payload(int n) { return payloads[n]; }

    RecordingDevice device;
    Scene scene;
    EProjector payloads[4];
    ESkinMesh skinMeshes[6];
    std::vector<HOBJECT> skins;
};

TEST_F(ProjectorPasses, EveryTechniqueIsInTheEffect) {
    efekt& fx = Fx();
    for (EffectHandle h : {fx.tech, fx.tech3, fx.techSpec, fx.techSpec3}) EXPECT_TRUE(h);
    for (const char* name : {"RenderShadow", "RenderSkinMeshShadow", "RenderSkinMeshScene", "RenderSkinMeshScene3",
                             "RenderSkinMeshSceneSpecular", "RenderSkinMeshSceneSpecular3"})
        EXPECT_TRUE(gfx::Succeeded(fx.effect->ValidateTechnique(fx.effect->GetTechniqueByName(name)))) << name;
    for (EffectHandle h : {fx.g_vLightDir, fx.g_vLightPos, fx.g_mProj, fx.g_mView, fx.g_LightPos, fx.g_fCosTheta,
                           fx.SHADOW_EPSILON, fx.SMAP_SIZE, fx.g_txLight, fx.g_txShadow, fx.g_mViewToLightProj,
                           fx.g_LightDiffuse, fx.g_LightRange, fx.g_LightPower, fx.g_CameraPosition, fx.g_mWorld,
                           fx.g_mWorldView, fx.g_Texture, fx.g_Normal, fx.g_fNormalDensity, fx.g_SpecularCone,
                           fx.g_SpecularPower, fx.mWorldMatrixArray, fx.CurNumBones})
        EXPECT_TRUE(h);
}

TEST_F(ProjectorPasses, MapIsDrawnOnceAndAgainAfterAMoveOrAfterItsTargetsWent) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {0, 100, 0});
    ObjectSlot& p = PlaceProjector(0, Payload(0), "okno.tga", {floor, box});

    Frame();
    EXPECT_EQ(NoteCount("ERenderer::RenderProjectorShadowMap"), 1);
    EXPECT_EQ(DrawsIn("RenderProjectorSceneShadow"), 2u);
    EXPECT_EQ(p.m_bProjectorDrawn, 1);
    ASSERT_TRUE(Payload(0).GetShadowTexture());
    // Drawn into the map, cleared to nothing in front; the frame's target is back afterwards.
    const std::string map = "texture#" + std::to_string(Payload(0).GetShadowTexture()->Id()) + ".0.0";
    EXPECT_EQ(device->Calls().Texts({gfx::CallKind::RenderTarget}),
              (std::vector<std::string>{"SetRenderTarget 0 " + map, "SetRenderTarget 0 backbuffer"}));
    const std::vector<std::string> clears = device->Calls().Texts({gfx::CallKind::Clear});
    EXPECT_NE(std::find(clears.begin(), clears.end(), "Clear 3 000000FF 1 0"), clears.end());
    EXPECT_EQ(DrawsIn("RenderProjectorScene"), 2u);   // the light on both

    // A second frame reads the map it has.
    Frame();
    EXPECT_EQ(NoteCount("ERenderer::RenderProjectorShadowMap"), 0);
    EXPECT_EQ(DrawsIn("RenderProjectorScene"), 2u);

    // The projector moves: its map is drawn again.
    const Vec3 moved{50, 600, 0};
    Engine.SetObjectPosition(&p, &moved, false);
    Frame();
    EXPECT_EQ(NoteCount("ERenderer::RenderProjectorShadowMap"), 1);
    EXPECT_EQ(DrawsIn("RenderProjectorSceneShadow"), 2u);

    // Out of view for 5 s its targets go; back in view it makes them and draws the map again.
    p.m_bVisible = 0;
    EngineTestAccess::FrameTime() = 1.0f;
    for (int second = 0; second < 5; ++second) Payload(0).UpdateIdle();
    EXPECT_FALSE(Payload(0).HasRenderTargets());
    p.m_bVisible = 1;
    Frame();
    EXPECT_EQ(NoteCount("ERenderer::RenderProjectorShadowMap"), 1);
    EXPECT_EQ(DrawsIn("RenderProjectorSceneShadow"), 2u);
    EXPECT_EQ(p.m_bProjectorDrawn, 1);
    EXPECT_TRUE(Payload(0).HasRenderTargets());
}

// The light's passes keep to the screen rectangle of the projector's cone;
// its map and the other passes of the frame are not cut.
TEST_F(ProjectorPasses, LitPassesKeepToTheConesScreenRectangle) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {0, 100, 0});
    ObjectSlot& p = PlaceProjector(0, Payload(0), "okno.tga", {floor, box});
    Frame();
    const gfx::Rect reach = passes::ReachOfProjector(*device.device, &p);
    auto text = [](bool on, const gfx::Rect& r) {
        return on ? std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                        std::to_string(r.bottom)
                  : std::string("off");
    };
    bool on = false;
    gfx::Rect rect{};
    size_t inside = 0, off = 0;
    for (const gfx::Call& c : device->Calls().All()) {
        if (c.kind == gfx::CallKind::Scissor)
            std::sscanf(c.text.c_str(), "SetScissorRect %d %d %d %d", &rect.left, &rect.top, &rect.right, &rect.bottom);
        if (c.text.rfind("RenderState SCISSORTESTENABLE ", 0) == 0) on = c.text.back() == '1';
        if (c.kind != gfx::CallKind::Draw && c.kind != gfx::CallKind::DrawIndexed) continue;
        if (!on) ++off;
        else if (text(on, rect) == text(true, reach)) ++inside;
        else ADD_FAILURE() << "a draw inside " << text(on, rect);
    }
    EXPECT_FALSE(on);
    EXPECT_EQ(inside, DrawsIn("RenderProjectorScene"));
    EXPECT_EQ(inside, 2u);
    EXPECT_GE(off, DrawsIn("RenderProjectorSceneShadow"));
}

TEST_F(ProjectorPasses, ObjectWithoutProjectorShadowIsLitButNotInTheMap) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT box = scene.Place(1, "models\\box.x", {0, 100, 0});
    HOBJECT hidden = scene.Place(2, "models\\box.x", {300, 100, 0});
    hidden->m_bVisible = 0;   // out of the camera's view: it still casts
    struct Case {
        bool noShadow;
        size_t mapDraws;
    };
    for (const Case& c : {Case{false, 3}, Case{true, 2}}) {
        SCOPED_TRACE(c.noShadow ? "flag2 0x2000000" : "casting");
        box->m_nFlags2 = c.noShadow ? OF2_NO_PROJECTOR_SHADOW : 0;
        ObjectSlot& p = PlaceProjector(0, Payload(0), "okno.tga", {floor, box, hidden});
        Frame();
        EXPECT_EQ(DrawsIn("RenderProjectorSceneShadow"), c.mapDraws);
        EXPECT_EQ(DrawsIn("RenderProjectorScene"), 2u);   // the light: floor and box, in view
        projectortest::RemoveProjector(p);
    }
}

TEST_F(ProjectorPasses, TechniquesFollowTheShaderModel) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT shiny = scene.Place(1, "models\\shiny.x", {0, 10, 0});
    HOBJECT glass = scene.Place(2, "models\\glass.x", {0, 20, 0});
    HOBJECT model = Skin(0, "floor.tga");
    PlaceProjector(0, Payload(0), "okno.tga", {floor, shiny, glass, model});
    GameSettings.m_bVideoOption3 = true;   // specular highlights
    struct Case {
        bool shaderModel3, option6;
        const char* plain;
        const char* specular;
        const char* skinned;
    };
    const Case cases[] = {
        {true, true, "tech3", "techSpec3", "RenderSkinMeshScene3"},
        {false, true, "tech", "techSpec", "RenderSkinMeshScene"},   // option 6 is cleared without model 3
        {true, false, "tech", "techSpec", "RenderSkinMeshScene3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plain) + " " + c.skinned);
        GameSettings.m_bPixelShader30 = c.shaderModel3;
        GameSettings.m_bVideoOption6 = c.option6;
        Frame();
        // The transparent texture is lit by the plain technique too.
        const std::vector<std::string> statics = NotesIn("RenderProjectorScene");
        EXPECT_EQ(std::count(statics.begin(), statics.end(), c.specular), 1);
        EXPECT_GE(std::count(statics.begin(), statics.end(), c.plain), 1);
        for (const std::string& technique : statics) EXPECT_TRUE(technique == c.plain || technique == c.specular) << technique;
        EXPECT_EQ(DrawsIn("RenderProjectorScene"), 3u);
        EXPECT_TRUE(Noted(c.skinned));
        EXPECT_EQ(CountIn("RenderProjectorSkinMeshes", "ESkinMesh::Render"), 1);
        if (!c.shaderModel3) EXPECT_FALSE(GameSettings.m_bVideoOption6);
    }
}

TEST_F(ProjectorPasses, SkinnedModelsInViewEnterTheMapAndListedOnesAreLit) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    HOBJECT listed = Skin(0, "floor.tga");
    HOBJECT specular = Skin(1, "shiny.tga");
    Skin(2, "floor.tga");                           // in view, not on the list: in the map only
    HOBJECT noShadow = Skin(3, "box.tga");
    noShadow->m_nFlags2 = OF2_NO_PROJECTOR_SHADOW;  // lit, not in the map
    HOBJECT glass = Skin(4, "glass.tga");           // transparent: neither
    HOBJECT away = Skin(5, "floor.tga");
    away->m_bVisible = 0;                           // out of view: neither
    PlaceProjector(0, Payload(0), "okno.tga", {floor, listed, specular, noShadow, glass, away});
    GameSettings.m_bPixelShader30 = true;
    Frame();
    EXPECT_EQ(CountIn("RenderProjectorSkinMeshesShadow", "ESkinMesh::Render"), 3);
    EXPECT_EQ(CountIn("RenderProjectorSkinMeshes", "ESkinMesh::Render"), 2);   // listed and noShadow
    // The specular texture has a pass of its own after the others.
    EXPECT_TRUE(Noted("RenderSkinMeshSceneSpecular3"));
    EXPECT_EQ(CountIn("RenderProjectorSkinMeshesSpecular", "ESkinMesh::Render"), 1);
}

TEST_F(ProjectorPasses, EachProjectorCountsAsOneLight) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    // Projectors need no approval as lights do.
    PlaceProjector(0, Payload(0), "okno.tga", {floor});
    PlaceProjector(1, Payload(1), "okno.tga", {floor}, {{300, 600, 0}});
    ObjectSlot& off = PlaceProjector(2, Payload(2), "okno.tga", {floor}, {{-300, 600, 0}});
    off.m_bLightOn = 0;
    Frame();
    EXPECT_EQ(GameSettings.m_nLightsRendered, 2);
    EXPECT_EQ(NoteCount("ERenderer::RenderSceneProjector"), 2);

    GameSettings.DrawProjectors = false;
    Frame();
    EXPECT_EQ(GameSettings.m_nLightsRendered, 0);
}

// The light without the map: ProjectorWithoutMapTest.cpp.
TEST_F(ProjectorPasses, TargetsThatCannotBeMadeSkipThePassesAndTheMapStaysStale) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    ObjectSlot& p = PlaceProjector(0, Payload(0), "okno.tga", {floor});
    const int32_t usable = GameSettings.m_iDepthStencilFormat;
    GameSettings.m_iDepthStencilFormat = int32_t(gfx::Format::A8R8G8B8);   // no depth surface can be made
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        EXPECT_FALSE(Noted("ERenderer::RenderProjectorSceneShadow"));
        EXPECT_EQ(p.m_bProjectorDrawn, 0);
        EXPECT_TRUE(device->Calls().Texts({gfx::CallKind::RenderTarget}).empty());
        const std::vector<std::string> clears = device->Calls().Texts({gfx::CallKind::Clear});
        EXPECT_EQ(std::find(clears.begin(), clears.end(), "Clear 3 000000FF 1 0"), clears.end());
        EXPECT_EQ(DrawsIn("RenderProjectorShadowMap"), 0u);
        EXPECT_EQ(DrawsIn("RenderProjectorScene"), 1u);   // lit, without shadows
        EXPECT_EQ(GameSettings.m_nLightsRendered, 1);
        EXPECT_TRUE(ConsoleHas("Nie uda\xB3o si\xEA stworzy\xE6 tekstury projektora projector0"));
    }
    // Once they can be made the map is drawn.
    GameSettings.m_iDepthStencilFormat = usable;
    Frame();
    EXPECT_EQ(DrawsIn("RenderProjectorSceneShadow"), 1u);
    EXPECT_EQ(p.m_bProjectorDrawn, 1);
    EXPECT_EQ(GameSettings.m_nLightsRendered, 1);
}

TEST_F(ProjectorPasses, DeviceLossLetsTheMapGoSoTheDeviceCanBeReset) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    ObjectSlot& p = PlaceProjector(0, Payload(0), "okno.tga", {floor});
    Frame();
    ASSERT_TRUE(Payload(0).HasRenderTargets());
    // The loss as the focus manager meets it: the effects and the engine let
    // their default-pool resources go.
    EffectMgr.OnLostDevice();
    Engine.LoseFocus();
    EXPECT_EQ(device->Reset(device->GetPresentParams()), gfx::Result::Ok);
    EffectMgr.OnResetDevice();
    Frame();
    EXPECT_EQ(DrawsIn("RenderProjectorSceneShadow"), 1u);
    EXPECT_EQ(p.m_bProjectorDrawn, 1);
}

// A projector whose picture did not load sets no picture: the effect keeps the
// one the projector before it set.
TEST_F(ProjectorPasses, ProjectorWithoutTextureLeavesThePictureSetBefore) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    PlaceProjector(0, Payload(0), "okno.tga", {floor});
    Frame();
    gfx::BaseTexture* thrown = nullptr;
    Fx().effect->GetTexture(Fx().g_txLight, &thrown);
    ASSERT_NE(Payload(0).GetProjectedTexture(), nullptr);
    EXPECT_EQ(thrown, Payload(0).GetProjectedTexture());

    PlaceProjector(1, Payload(1), "brak.tga", {floor}, {{300, 600, 0}});
    ASSERT_EQ(Payload(1).GetProjectedTexture(), nullptr);
    Frame();
    EXPECT_GT(DrawsIn("RenderProjectorScene"), 1u) << "both projectors light the floor";
    Fx().effect->GetTexture(Fx().g_txLight, &thrown);
    EXPECT_EQ(thrown, Payload(0).GetProjectedTexture());
}

TEST_F(ProjectorPasses, CameraSpaceReachesTheProjectorsClipSpace) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    ObjectSlot& p = PlaceProjector(0, Payload(0), "okno.tga", {floor}, {{100, 500, -50}, {0.2f, -1, 0.3f}});
    p.m_fPower = 3;
    GameSettings.LightPowerMultiplier = 1.5f;
    Frame();
    Mat4 viewToLight;
    Fx().effect->GetMatrix(Fx().g_mViewToLightProj, &viewToLight);
    for (const Vec3& world : {Vec3{0, 0, 0}, Vec3{250, 0, -400}, Vec3{-120, 80, 60}}) {
        const Vec4 expected = Transform(world, Payload(0).m_mView * Payload(0).m_mProjection);
        const Vec4 got = Transform(Transform(world, Camera.m_mView), viewToLight);
        EXPECT_NEAR(got.x, expected.x, 1e-2f);
        EXPECT_NEAR(got.y, expected.y, 1e-2f);
        EXPECT_NEAR(got.z, expected.z, 1e-2f);
        EXPECT_NEAR(got.w, expected.w, 1e-2f);
    }
    float power = 0;
    Fx().effect->GetFloat(Fx().g_LightPower, &power);
    EXPECT_FLOAT_EQ(power, 4.5f);
}

} // namespace
