// The sky-light step and its passes on the recording device: when the sun's
// map is drawn and kept, which objects enter the map and which cast stencil
// volumes, which surfaces the sun lights with which technique, the values the
// effects get, and a map whose targets cannot be made.
#include "objects/EEngineObject.h"
#include "render/ERendererPasses.h"
#include "render/ESkyProjector.h"
#include "skin/ESkinMesh.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <algorithm>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

// Each property line in the script belongs to the texture line above it, so the textures differ in
// one respect each: shiny.tga adds specular, rough.tga a detail map, glass.tga transparency, while
// floor.tga and box.tga have just a normal map. SunTechniques relies on these differences to tell
// the techniques apart.
constexpr const char* kScript =
    "texture floor.tga\r\nnormal floor_n.tga\r\n"
    "texture box.tga\r\nnormal floor_n.tga\r\n"
    "texture shiny.tga\r\nnormal floor_n.tga\r\nspecular\r\n"
    "texture rough.tga\r\nnormal floor_n.tga\r\ndetail grain.tga\r\n"
    "texture glass.tga\r\nnormal floor_n.tga\r\ntransparent\r\n";

// Member order matters here: the scene is built on the recording device, so the device is declared
// first and outlives it. The destructor body runs before any member goes, which lets it empty the
// global skin slots and reset the global SkyProjector while the device and the instances still
// exist.
class SkyPasses : public ::testing::Test {
protected:
    SkyPasses() : scene(device.device.get()) {
        for (const char* t : {"floor.tga", "floor_n.tga", "box.tga", "shiny.tga", "rough.tga", "grain.tga", "glass.tga"})
            scene.tree.WriteTga(std::string("textures/") + t);
        scene.tree.Write("scripts/textures.txt", kScript);
        // The sky effects come from the real source data, so technique and parameter names are
        // tested against the effects themselves. They are written before scene.Start(), as are the
        // script and the textures.
        for (const char* fx : {"fx/skyprojector.fx", "fx/skylight.fx", "fx/skinnedskylight.fx"})
            scene.tree.Write(fx, SourceDataFile(fx));
        scene.tree.Write("models/floor.x", QuadX(1000, "floor.tga"));
        scene.tree.Write("models/box.x", BoxX({-100, -100, -100}, {100, 100, 100}));
        scene.Start();
        Scene::Look({0, 300, -600}, {0, 0, 0});
        GameSettings.m_iDepthStencilFormat = int32_t(gfx::Format::D24S8);
        // The direction is deliberately usable as a non-unit vector: its length is sqrt(1 + 1 +
        // 0.25) = 1.5. The tests that read it back expect the normalized form, (-2/3, -2/3, 1/3).
        const Vec3 sun{-1.0f, -1.0f, 0.5f};
        Env.SetSkyLightDirection(&sun);
        Env.SetSkyLightColor(0xFFE0C0);
        Env.SetSkyLightPower(1.5f);
        SkyProjector.Create();
    }
    ~SkyPasses() override {
        // The slots are global and were filled for instances that live in this fixture, so they
        // are emptied before skinMeshes is destroyed. Moving g_nSkinSlotsEnd back leaves the next
        // test with an empty skin range.
        for (HOBJECT h : skins) *h = ObjectSlot{};
        g_nSkinSlotsEnd = kSkinSlotsFirst;
        SkyProjector.Reset();
    }

    // The box in a mesh slot with its shadow data, near the camera.
    HOBJECT Box(int slot) {
        // Raised by 100, the box spans y 0 to 200. Its range of 200 covers the half diagonal of
        // about 173, and the caster tests add their distances to that range. The shadow data is
        // created explicitly because the same box must also be able to cast a stencil volume.
        HOBJECT h = scene.Place(slot, "models\\box.x", {0, 100, 0});
        h->m_fCameraDistance = 600;
        h->m_fRange = 200;
        MeshMgr.CreateShadowData(Scene::MeshOf(h)->m_pMesh);
        return h;
    }
    // A skinned model in view whose material 0 uses the texture.
    HOBJECT Skin(int n, float cameraDistance, const char* texture = "floor.tga") {
        // By default the model carries both flags a sky volume needs, OF_SHADOW and
        // OF_SKY_STENCIL; tests that need other flags overwrite them afterwards. n indexes
        // skinMeshes, so it must stay within 0 to 3. The handle is remembered so that the slot can
        // be cleared later.
        HOBJECT h = PlaceSkin(skinMeshes[n], n, OF_VISIBLE | OF_SHADOW | OF_SKY_STENCIL, cameraDistance, texture);
        skins.push_back(h);
        return h;
    }

    // Both records are emptied first, so whatever a test counts afterwards belongs to the latest
    // frame alone. The frame time matters to the test of the map's age, which passes whole
    // seconds.
    void Frame(float frameTime = 0.02f) {
        device->Calls().Clear();
        scene.StartNotes();
        scene.Frame(frameTime);
    }
    bool Ran(const std::string& pass) const {
        // The whole name is compared, not a prefix: asking for RenderSkyProjectorScene does not
        // match RenderSkyProjectorSceneT or RenderSkyProjectorSceneShadow. Runs() compares the
        // same way but tells one run from two.
        return std::any_of(scene.notes.begin(), scene.notes.end(),
                           [&](const Note& n) { return n.name == "ERenderer::" + pass; });
    }
    int Runs(const std::string& pass) const {
        return int(std::count_if(scene.notes.begin(), scene.notes.end(),
                                 [&](const Note& n) { return n.name == "ERenderer::" + pass; }));
    }
    std::vector<std::string> NotesIn(const std::string& pass) const { return scene.NotesIn(pass); }
    int CountIn(const std::string& pass, const std::string& note) const { return scene.CountIn(pass, note); }
    size_t DrawsIn(const std::string& pass) const { return scene.DrawsIn(pass); }
    // The result of FindEffect() is dereferenced unchecked, so this is for tests where the
    // skyprojector effect has loaded.
    efekt& Sky() const { return *EffectMgr.FindEffect("skyprojector"); }

    RecordingDevice device;
    Scene scene;
    ESkinMesh skinMeshes[4];
    std::vector<HOBJECT> skins;
};

// The names are looked up as text, so renaming a technique or parameter in an effect file shows up
// here by name, rather than as a wrong picture or a missing draw in a later test.
TEST_F(SkyPasses, EveryTechniqueAndParameterIsInTheEffects) {
    efekt* sky = EffectMgr.FindEffect("skyprojector");
    ASSERT_NE(sky, nullptr);
    for (const char* name : {"RenderShadow", "tech", "techDet", "techSpec", "techSpecDet", "techT", "techSpecT",
                             "RenderSkinMesh", "RenderSkinMeshSpecular", "RenderSkinMeshT", "RenderSkinMeshSpecularT",
                             "techSimple"}) {
        const EffectHandle h = sky->effect->GetTechniqueByName(name);
        EXPECT_TRUE(h) << name;
        EXPECT_TRUE(gfx::Succeeded(sky->effect->ValidateTechnique(h))) << name;
    }
    for (const char* name : {"g_vLightPos", "g_vLightDir", "g_mProj", "g_LightPos", "g_mView", "SMAP_SIZE", "SMAP_SIZE1",
                             "SHADOW_EPSILON", "g_txShadow", "g_mViewToLightProj", "g_LightDiffuse", "g_LightPower",
                             "g_CameraPosition", "g_Texture", "g_Normal", "g_fNormalDensity", "g_Detail",
                             "g_fDetailDensity", "g_SpecularCone", "g_SpecularPower", "g_mWorld", "g_mWorldView"})
        EXPECT_TRUE(sky->effect->GetParameterByName(nullptr, name)) << name;
    for (const char* file : {"skylight", "skinnedskylight"}) {
        efekt* fx = EffectMgr.FindEffect(file);
        ASSERT_NE(fx, nullptr) << file;
        // The handles stored in efekt are checked as well as the techniques looked up by name: the
        // first shows that loading filled them in, the second that the device accepts the
        // technique.
        EXPECT_TRUE(fx->RenderShadowVolume) << file;
        EXPECT_TRUE(fx->RenderShadowVolumeW) << file;
        for (const char* name : {"RenderShadowVolume", "RenderShadowVolumeW"})
            EXPECT_TRUE(gfx::Succeeded(fx->effect->ValidateTechnique(fx->effect->GetTechniqueByName(name))))
                << file << " " << name;
        EXPECT_TRUE(fx->g_SkyLightDir && fx->g_fFarClip) << file;
    }
}

TEST_F(SkyPasses, WithoutSkyLightNothingRunsAndNoMapIsMade) {
    Box(0);
    // The constructor has already called SkyProjector.Create(), yet no texture exists after this
    // frame. The map is made by the first frame that has the sky light on, which the second half
    // of the test shows with the count going from 0 to 1.
    GameSettings.UseSkyLight = false;
    Frame();
    EXPECT_FALSE(Ran("RenderSkyProjector"));
    EXPECT_FALSE(SkyProjector.GetShadowTexture());
    EXPECT_EQ(device->Calls().Count(gfx::CallKind::RenderTarget), 0u);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 0);

    GameSettings.UseSkyLight = true;
    Frame();
    EXPECT_TRUE(Ran("RenderSkyProjector"));
    EXPECT_TRUE(SkyProjector.GetShadowTexture());
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 1);
}

TEST_F(SkyPasses, TheMapIsDrawnAfterAMoveOnly) {
    Box(0);
    Frame();
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 1);
    EXPECT_TRUE(SkyProjector.m_bMapValid);
    EXPECT_GT(DrawsIn("RenderSkyProjectorSceneShadow"), 0u);
    // The texture is kept for the end of the test, where the effect must still be bound to this
    // same one although the map has been redrawn in between: redrawing reuses the texture.
    gfx::Texture* map = SkyProjector.GetShadowTexture();

    Frame();
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 1);
    EXPECT_FALSE(Ran("RenderSkyProjectorSceneShadow"));
    EXPECT_EQ(device->Calls().Count(gfx::CallKind::RenderTarget), 0u);   // the frame's target all along

    Scene::Look({1000, 300, -600}, {1000, 0, 0});
    Frame();
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 1);   // 1000 units: the placement stays
    // This is just 24 units from the camera of the previous frame, yet it causes a redraw. What
    // counts is therefore the distance gathered since the earlier placement, not the movement
    // between two frames.
    Scene::Look({1024, 300, -600}, {1024, 0, 0});
    Frame();
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 2);

    // With the map's redrawing off the old map serves the new placement.
    GameSettings.RecalculateSkyShadow = false;
    // The large move makes the map out of date, but with redrawing off it is not replaced: the
    // count stays at 2 and m_bMapValid stays false. The sun's pass must still run, with the old
    // texture bound.
    Scene::Look({5000, 300, -600}, {5000, 0, 0});
    Frame();
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 2);
    EXPECT_FALSE(SkyProjector.m_bMapValid);
    EXPECT_FALSE(Ran("RenderSkyProjectorSceneShadow"));
    plat::gfx::BaseTexture* bound = nullptr;
    Sky().effect->GetTexture(Sky().g_txShadow, &bound);
    EXPECT_EQ(bound, map);
    EXPECT_TRUE(Ran("RenderSkyProjectorScene"));
}

TEST_F(SkyPasses, MapAndVolumeCastersByTheirFlags) {
    // Just the address is used, to make pPhysicsBody non-null; nothing here is a real body.
    static int body = 0;   // a rigid body the simulation would move
    // The members with defaults describe an ordinary visible mesh with both shadow settings on.
    // The last two, inMap and volume, are the expected results, and each row spells out every
    // value up to them because aggregate initialization goes by position.
    struct Case {
        const char* name;
        uint32_t flags, flags2;
        bool stencil = true, skinShadows = true, rigidBody = false, visible = true, occluded = false;
        float beyondRange = 0;   // camera distance minus range
        bool inMap, volume;
    };
    // The limits are tested from both sides. With the box's range of 200, beyondRange 3000 gives a
    // camera distance of 3200 and the hidden box still enters the map; 3000.5 gives 3200.5 and it
    // does not. Rows may expect neither result, but none expects both, since a volume replaces the
    // place in the map.
    const Case cases[] = {
        {"a plain mesh enters the map", 0, 0, true, true, false, true, false, 0, true, false},
        {"0x2000 with stencil shadows casts a volume instead", OF_SKY_STENCIL, 0, true, true, false, true, false, 0,
         false, true},
        {"0x2000 without stencil shadows enters the map", OF_SKY_STENCIL, 0, false, true, false, true, false, 0, true,
         false},
        {"a rigid body stays out of the map", 0, 0, true, true, true, true, false, 0, false, false},
        {"a rigid body with 0x2000 casts a volume", OF_SKY_STENCIL, 0, true, true, true, true, false, 0, false, true},
        {"out of view within 3000 beyond its range enters the map", 0, 0, true, true, false, false, false, 3000, true,
         false},
        {"out of view farther than that does not", 0, 0, true, true, false, false, false, 3000.5f, false, false},
        {"occluded", 0, 0, true, true, false, true, true, 0, false, false},
        {"flag2 0x10000000: neither", OF_SKY_STENCIL, OF2_NO_SKY_SHADOW, true, true, false, true, false, 0, false,
         false},
        {"flag2 0x8: no sky volume", OF_SKY_STENCIL, OF2_NO_SKY_LIGHT, true, true, false, true, false, 0, false,
         false},
        {"flag2 0x4000: no sky volume of a static mesh", OF_SKY_STENCIL, OF2_SHADOW_W, true, true, false, true, false, 0,
         false, false},
        {"0x4000 casts only with skinned shadows on", OF_SKY_STENCIL | OF_SKIN_SHADOWS_ONLY, 0, true, true, false, true,
         false, 0, false, true},
        {"0x4000 with skinned shadows off", OF_SKY_STENCIL | OF_SKIN_SHADOWS_ONLY, 0, true, false, false, true, false,
         0, false, false},
    };
    HOBJECT box = Box(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->m_nFlags = OF_VISIBLE | c.flags;
        box->m_nFlags2 = c.flags2;
        box->pPhysicsBody = c.rigidBody ? &body : nullptr;
        box->m_bVisible = c.visible;
        box->m_bOccluded = c.occluded;
        box->m_fCameraDistance = box->m_fRange + c.beyondRange;
        GameSettings.bUseStencilShadows = c.stencil;
        GameSettings.m_bSkinMeshShadows = c.skinShadows;
        // Without this the map kept from the previous row would not be drawn again, and the row
        // would see no map draws whatever its flags. Drawing the map is also what finds the
        // casters of static volumes.
        SkyProjector.m_bMapValid = false;
        Frame();
        // The box is the one object in the scene, so a draw in either pass means that the box was
        // taken. Draws are counted instead of runs, because a pass may run and find nothing to
        // draw.
        EXPECT_EQ(DrawsIn("RenderSkyProjectorSceneShadow") > 0, c.inMap);
        EXPECT_EQ(DrawsIn("RenderSceneShadowsForSkyLight") > 0, c.volume);
    }
    // The slot must not keep pointing at a plain int when the scene is torn down.
    box->pPhysicsBody = nullptr;
}

TEST_F(SkyPasses, StaticVolumesWaitForTheMapToFindTheirCasters) {
    HOBJECT box = Box(0);
    // The flag is set before the first frame, because that frame draws the map and looks for
    // casters while doing so. The result is kept in SkyStencilCasters() and reused for as long as
    // the map is.
    box->m_nFlags |= OF_SKY_STENCIL;
    Frame();
    EXPECT_TRUE(RendererTestAccess::SkyStencilCasters());
    EXPECT_TRUE(Ran("RenderSceneShadowsForSkyLight"));
    // The caster's flag is cleared; the kept map still says there are casters
    // until it is drawn again.
    box->m_nFlags &= ~OF_SKY_STENCIL;
    Frame();
    EXPECT_TRUE(Ran("RenderSceneShadowsForSkyLight"));
    SkyProjector.m_bMapValid = false;
    Frame();
    EXPECT_FALSE(RendererTestAccess::SkyStencilCasters());
    EXPECT_FALSE(Ran("RenderSceneShadowsForSkyLight"));
    // Without stencil shadows no volume at all.
    box->m_nFlags |= OF_SKY_STENCIL;
    GameSettings.bUseStencilShadows = false;
    // The caster flag is forced on so that it cannot be the reason for the pass being skipped; the
    // stencil setting alone has to stop it.
    RendererTestAccess::SkyStencilCasters() = true;
    Frame();
    EXPECT_FALSE(Ran("RenderSceneShadowsForSkyLight"));
    EXPECT_FALSE(Ran("RenderSkinMeshesShadowsForSkyLight"));
}

// Two distances are set apart here. The object's decides whether a model out of view still casts,
// up to and including 2000, while the instance's limits even a visible model to 4000. A null
// technique means that the row checks just the number of volumes.
TEST_F(SkyPasses, SkinnedVolumes) {
    struct Case {
        const char* name;
        uint32_t flags, flags2;
        bool visible;
        float objectDistance, instanceDistance;
        int volumes;
        const char* technique;
    };
    const Case cases[] = {
        {"0x10 and 0x2000", OF_SHADOW | OF_SKY_STENCIL, 0, true, 500, 500, 1, "RenderShadowVolume2Sided"},
        {"flag2 0x4000 takes the W technique", OF_SHADOW | OF_SKY_STENCIL, OF2_SHADOW_W, true, 500, 500, 1,
         "RenderShadowVolume2SidedW"},
        {"without 0x10 no volume", OF_SKY_STENCIL, 0, true, 500, 500, 0, nullptr},
        {"without 0x2000 no volume", OF_SHADOW, 0, true, 500, 500, 0, nullptr},
        {"out of view within 2000 still casts", OF_SHADOW | OF_SKY_STENCIL, 0, false, 2000, 2000, 1, nullptr},
        {"out of view beyond 2000 does not", OF_SHADOW | OF_SKY_STENCIL, 0, false, 2000.5f, 2000.5f, 0, nullptr},
        {"an instance beyond 4000 does not", OF_SHADOW | OF_SKY_STENCIL, 0, true, 500, 4000.5f, 0, nullptr},
        {"flag2 0x8", OF_SHADOW | OF_SKY_STENCIL, OF2_NO_SKY_LIGHT, true, 500, 500, 0, nullptr},
        {"flag2 0x10000000", OF_SHADOW | OF_SKY_STENCIL, OF2_NO_SKY_SHADOW, true, 500, 500, 0, nullptr},
    };
    HOBJECT skin = Skin(0, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skin->m_nFlags = OF_VISIBLE | c.flags;
        skin->m_nFlags2 = c.flags2;
        skin->m_bVisible = c.visible;
        skin->m_fCameraDistance = c.objectDistance;
        skinMeshes[0].m_fCameraDistance = c.instanceDistance;
        // The map is not invalidated between rows, unlike in the test of static casters: skinned
        // volumes follow a change of flags in the very next frame.
        Frame();
        EXPECT_EQ(CountIn("RenderSkinMeshesShadowsForSkyLight", "ESkinMesh::RenderShadow"), c.volumes);
        if (c.technique) EXPECT_EQ(CountIn("RenderSkinMeshesShadowsForSkyLight", c.technique), 1);
    }
    // The last row left OF2_NO_SKY_SHADOW set, which would suppress the volume by itself. It is
    // cleared, and visibility restored, so that the skinned shadow setting is the one thing left
    // to stop the pass.
    GameSettings.m_bSkinMeshShadows = false;
    skin->m_nFlags2 = 0;
    skin->m_bVisible = 1;
    Frame();
    EXPECT_FALSE(Ran("RenderSkinMeshesShadowsForSkyLight"));
}

// Opaque and transparent skins share one pass function. The first run draws the floor.tga model
// and meets glass.tga, and the second draws the glass.tga model with RenderSkinMeshT. CountIn()
// adds up both runs, hence 2 draws in total.
TEST_F(SkyPasses, TheSkinnedPassRunsAgainOnlyForTransparentTextures) {
    Skin(0, 100);
    Frame();
    EXPECT_EQ(Runs("RenderSkyProjectorSkinMeshes"), 1);
    EXPECT_EQ(CountIn("RenderSkyProjectorSkinMeshes", "ESkinMesh::Render"), 1);
    Skin(1, 100, "glass.tga");
    Frame();
    EXPECT_EQ(Runs("RenderSkyProjectorSkinMeshes"), 2);
    EXPECT_EQ(CountIn("RenderSkyProjectorSkinMeshes", "ESkinMesh::Render"), 2);   // one in each
    EXPECT_EQ(CountIn("RenderSkyProjectorSkinMeshes", "RenderSkinMeshT"), 1);
}

TEST_F(SkyPasses, SunTechniques) {
    struct Case {
        const char* texture;
        bool skinned;
        float distance;
        uint32_t kind;
        const char* technique;
    };
    const Case cases[] = {
        {"floor.tga", false, 500, 0, "tech"},
        {"shiny.tga", false, 500, 0, "techSpec"},
        {"rough.tga", false, 500, 0, "techDet"},
        {"glass.tga", false, 500, 0, "techT"},
        {"floor.tga", true, 320, KIND_CHARACTER, "RenderSkinMesh"},
        {"floor.tga", true, 320.5f, KIND_CHARACTER, "techSimple"},
        {"floor.tga", true, 320.5f, KIND_DEAD_CHARACTER, "techSimple"},
        {"floor.tga", true, 320.5f, KIND_MULTI_PLAYER, "techSimple"},
        {"floor.tga", true, 5000, KIND_ITEM, "RenderSkinMesh"},
        {"shiny.tga", true, 100, KIND_CHARACTER, "RenderSkinMeshSpecular"},
        {"glass.tga", true, 100, KIND_CHARACTER, "RenderSkinMeshT"},
    };
    // Both options stay on for the whole table, so differences between rows come from the texture,
    // distance and kind.
    GameSettings.m_bVideoOption3 = true;
    GameSettings.m_bVideoOption5 = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.texture) + (c.skinned ? " skinned" : ""));
        // Textures keep lists of the meshes that use them, so the previous row's users have to go
        // along with its skin slots. Otherwise an earlier model could add to the count expected to
        // be 1.
        Renderer.DeleteAllTextures();
        for (HOBJECT h : skins) *h = ObjectSlot{};
        skins.clear();
        if (c.skinned) {
            HOBJECT h = Skin(0, c.distance, c.texture);
            h->m_nKind = c.kind;
        } else {
            // One model file per texture: a loaded model keeps its textures.
            const std::string model = std::string("models/") + c.texture + ".x";
            scene.tree.Write(model, QuadX(100, c.texture));
            scene.Place(0, (std::string("models\\") + c.texture + ".x").c_str(), {0, 0, 0});
        }
        Frame();
        // Transparent static surfaces have a pass of their own, whereas transparent skins are
        // drawn in a further run of the same skinned pass, so their rows look under one name.
        const char* pass = c.skinned                                  ? "RenderSkyProjectorSkinMeshes"
                           : std::string(c.technique) == "techT" ? "RenderSkyProjectorSceneT"
                                                                      : "RenderSkyProjectorScene";
        EXPECT_EQ(CountIn(pass, c.technique), 1) << pass;
        if (!c.skinned) EXPECT_EQ(DrawsIn(pass), 1u);
    }
}

TEST_F(SkyPasses, WhatTheSunLeavesUnlit) {
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    // The first frame proves that the floor is normally drawn once. The zeros that follow then
    // come from the one property changed before each frame, which is why each is undone before the
    // next is tried.
    Frame();
    EXPECT_EQ(DrawsIn("RenderSkyProjectorScene"), 1u);
    floor->m_nFlags2 = OF2_NO_SKY_LIGHT;   // takes no part in the sky light
    Frame();
    EXPECT_EQ(DrawsIn("RenderSkyProjectorScene"), 0u);
    floor->m_nFlags2 = 0;
    Scene::MeshOf(floor)->m_nLightmapTexture = 2;   // carries its light
    Frame();
    EXPECT_EQ(DrawsIn("RenderSkyProjectorScene"), 0u);
    // A transparent 0x2000 surface is left to its volume.
    Scene::MeshOf(floor)->m_nLightmapTexture = 0;
    scene.tree.Write("models/pane.x", QuadX(100, "glass.tga"));
    HOBJECT pane = scene.Place(1, "models\\pane.x", {0, 50, 0});
    pane->m_nFlags |= OF_SKY_STENCIL;
    // The caster flag is cleared and the map declared valid, so this frame does not search for
    // casters by drawing the map. When the flag is true again afterwards, it was set by meeting
    // the pane in the frame's other work.
    RendererTestAccess::SkyStencilCasters() = false;
    SkyProjector.m_bMapValid = true;
    Frame();
    EXPECT_EQ(DrawsIn("RenderSkyProjectorSceneT"), 0u);
    EXPECT_TRUE(RendererTestAccess::SkyStencilCasters());
}

TEST_F(SkyPasses, TheEffectsGetTheSunAndTheMap) {
    scene.Place(0, "models\\floor.x", {0, 0, 0});
    // The values are chosen to be recognisable in the effects: 1024 comes back as the map size and
    // as 1/1024, the last argument scales the epsilon to 2 * 0.0037 = 0.0074, and 4000 comes back
    // as the length of the volumes.
    SkyProjector.SetParams(1024, 6000, 4000, 2.0f);
    Frame();
    plat::effect::Effect& e = *Sky().effect;
    float epsilon = 0, size = 0, size1 = 0, power = 0;
    e.GetFloat(Sky().SHADOW_EPSILON, &epsilon);
    e.GetFloat(Sky().SMAP_SIZE, &size);
    e.GetFloat(Sky().SMAP_SIZE1, &size1);
    e.GetFloat(Sky().g_LightPower, &power);
    EXPECT_FLOAT_EQ(epsilon, 2.0f * 0.0037f);
    EXPECT_FLOAT_EQ(size, 1024.0f);
    EXPECT_FLOAT_EQ(size1, 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(power, 1.5f);
    Vec4 colour, direction;
    e.GetVector(Sky().g_LightDiffuse, &colour);
    EXPECT_EQ(colour, (Vec4{1.0f, float(0xE0) / 255.0f, float(0xC0) / 255.0f, 1.0f}));
    // The light's direction in the camera's view space.
    e.GetVector(Sky().g_vLightDir, &direction);
    // TransformNormal() applies the view's rotation without its translation, as a direction needs;
    // a camera position mixed in would turn the vector.
    const Vec3 expected = Normalize(TransformNormal(Normalize(Vec3{-1, -1, 0.5f}), Camera.m_mView));
    EXPECT_NEAR(direction.x, expected.x, 1e-5f);
    EXPECT_NEAR(direction.y, expected.y, 1e-5f);
    EXPECT_NEAR(direction.z, expected.z, 1e-5f);
    // A point of the floor seen by the camera lands where the sun's map holds it.
    Mat4 viewToLight;
    e.GetMatrix(Sky().g_mViewToLightProj, &viewToLight);
    const Vec3 point{250, 0, -80};
    // The effect's matrix starts from camera space, so it has to undo the camera's view before
    // applying the sun's view and projection. Both routes must give the same point; the small
    // tolerance allows for rounding on the longer one.
    const Vec3 viaCamera = TransformCoord(TransformCoord(point, Camera.m_mView), viewToLight);
    const Vec3 direct = TransformCoord(point, SkyProjector.m_mView * SkyProjector.m_mProjection);
    EXPECT_NEAR(viaCamera.x, direct.x, 1e-4f);
    EXPECT_NEAR(viaCamera.y, direct.y, 1e-4f);
    EXPECT_NEAR(viaCamera.z, direct.z, 1e-4f);
    plat::gfx::BaseTexture* bound = nullptr;
    e.GetTexture(Sky().g_txShadow, &bound);
    EXPECT_EQ(bound, SkyProjector.GetShadowTexture());

    // The sky volumes get the sun's direction and their length.
    efekt& volumes = *EffectMgr.FindEffect("skinnedskylight");
    // A skin with the default volume flags is added because the skinned volume effect gets its
    // values when there is a skinned volume to draw.
    Skin(0, 100);
    Frame();
    Vec4 skyDir;
    float length = 0;
    volumes.effect->GetVector(volumes.g_SkyLightDir, &skyDir);
    volumes.effect->GetFloat(volumes.g_fFarClip, &length);
    const Vec3 unit = Normalize(Vec3{-1, -1, 0.5f});
    EXPECT_EQ(skyDir, (Vec4{unit.x, unit.y, unit.z, 1.0f}));
    EXPECT_FLOAT_EQ(length, 4000.0f);
}

// Idle time counts from the map's last drawing, not from its last reading:
// five seconds after it was drawn the lit pass's map is given back, and the
// same frame's sky step makes it again and draws it anew.
TEST_F(SkyPasses, FiveSecondsAfterItWasDrawnTheMapIsGivenBackAndDrawnAgain) {
    scene.Place(0, "models\\floor.x", {0, 0, 0});
    Frame(1.0f);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 1);
    // The first frame drew the map at age zero. These four frames bring it to four seconds and the
    // one after the loop to five, although the sun's pass reads the map in between.
    for (int second = 1; second < 5; ++second) Frame(1.0f);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 1) << "four seconds: kept";
    Frame(1.0f);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 2) << "five seconds: given back and made again";
    EXPECT_TRUE(SkyProjector.GetShadowTexture());
    EXPECT_TRUE(SkyProjector.m_bMapValid);
    for (int second = 1; second < 5; ++second) Frame(1.0f);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 2);
    Frame(1.0f);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 3);

    // Without the sky light nothing makes it again.
    GameSettings.UseSkyLight = false;
    // The same five seconds pass with the sky light off. The map is given back as before, but no
    // sky step follows to make it anew, so the texture stays null until the light is switched on
    // again.
    for (int second = 0; second < 5; ++second) Frame(1.0f);
    EXPECT_FALSE(SkyProjector.GetShadowTexture());
    GameSettings.UseSkyLight = true;
    Frame(1.0f);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 4);
}

TEST_F(SkyPasses, AMapThatCannotBeMadeIsNotDrawnAndTriedAgain) {
    scene.Place(0, "models\\floor.x", {0, 0, 0});
    SkyProjector.SetParams(16384, 12000, 8000, 1.0f);   // beyond what the device makes
    // The failure must leave the state ready for another attempt: the map stays invalid, the count
    // stays 0 and the render target is left alone. Without a target to switch to, drawing the
    // casters would land in the frame itself.
    Frame();
    EXPECT_TRUE(ConsoleHas("Dalej nie ma, wychodze"));
    EXPECT_FALSE(Ran("RenderSkyProjectorSceneShadow"));
    EXPECT_FALSE(SkyProjector.m_bMapValid);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 0);
    EXPECT_EQ(device->Calls().Count(gfx::CallKind::RenderTarget), 0u);   // nothing drawn over the frame
    EXPECT_TRUE(Ran("RenderSkyProjectorScene"));   // the sun still lights, without map shadows

    // A size the device can make is enough to recover. Create() is not called again; the next
    // frame makes the map, draws it and raises the count from 0 to 1.
    SkyProjector.SetParams(512, 12000, 8000, 1.0f);
    Frame();
    EXPECT_TRUE(Ran("RenderSkyProjectorSceneShadow"));
    EXPECT_TRUE(SkyProjector.m_bMapValid);
    EXPECT_EQ(SkyProjector.m_nMapsDrawn, 1);
}

} // namespace
