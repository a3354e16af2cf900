// The skinned models' base and ambient passes on the recording device: which
// of them run in a frame, which users they hand to the instance's draw entry
// and with what on the effect at that moment (technique, texture, ambient
// colour, vertex declaration), the transparent follow-ups only after a
// transparent texture with a drawable bone-weighted user, and the missing
// effect's line.
#include "render/ERendererPasses.h"
#include "skin/ESkinMesh.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

constexpr const char* kScript =
    "texture skin.tga\r\n"
    "texture cloth.tga\r\n"
    "texture veil.tga\r\ntransparent\r\n"
    "texture smoke.tga\r\ntranslucent\r\n";

// What the effect held when a pass handed a user to the instance.
struct Draw {
    std::string pass;        // the pass's name without "ERenderer::"
    std::string technique;   // the technique last set by name
    Vec4 ambient;
    gfx::BaseTexture* texture = nullptr;
    gfx::VertexDeclaration* declaration = nullptr;
};

struct Watch {
    std::vector<std::string> passes;
    std::vector<Draw> draws;
    std::string technique;
};
Watch* g_watch = nullptr;

void Observe(const char* call) {
    RecordNote(call);
    if (!g_watch) return;
    const std::string name = call;
    if (name.rfind("ERenderer::", 0) == 0) {
        g_watch->passes.push_back(name.substr(11));
        return;
    }
    if (name == "ESkinMesh::Render") {
        efekt* fx = EffectMgr.FindEffect("skinnedmesh");
        Draw d;
        d.pass = g_watch->passes.empty() ? "" : g_watch->passes.back();
        d.technique = g_watch->technique;
        fx->effect->GetVector(fx->g_AmbientLightDiffuse, &d.ambient);
        fx->effect->GetTexture(fx->g_Texture, &d.texture);
        d.declaration = g_pD3DInterface->GetVertexDeclaration();
        g_watch->draws.push_back(d);
        return;
    }
    if (name.rfind("Render", 0) == 0) g_watch->technique = name;   // techniques set by name
}

class SkinPasses : public ::testing::Test {
protected:
    SkinPasses() : scene(device.device.get()) {
        for (const char* t : {"skin.tga", "cloth.tga", "veil.tga", "smoke.tga"})
            scene.tree.WriteTga(std::string("textures/") + t);
        scene.tree.Write("scripts/textures.txt", kScript);
    }
    ~SkinPasses() override {
        g_watch = nullptr;
        SetCallObserver(nullptr);
        for (HOBJECT h : objects) *h = ObjectSlot{};
        g_nSkinSlotsEnd = kSkinSlotsFirst;
        GameSettings.SetDefaults();
    }
    void Start() {
        scene.Start();
        Scene::Look({0, 300, -600}, {0, 0, 0});
        Env.SetAmbientColor(0x102030, 0);
        Env.SetAmbientColor(0x336699, 1);
        Env.SetAmbientColor(0x808080, 2);
        Env.SetAmbientColor(0xCC8800, 3);
    }

    // Skinned model n in view, with the ambient index.
    HOBJECT Model(int n, int ambientIndex = 0) {
        HOBJECT h = &Engine.Objects()[kSkinSlotsFirst + n];
        *h = ObjectSlot{};
        h->m_bUsed = 1;
        h->m_nIndex = kSkinSlotsFirst + n;
        h->m_nType = OT_SKINMESH;
        h->m_nFlags = OF_VISIBLE;
        h->m_bVisible = 1;
        h->m_nAmbientIndex = ambientIndex;
        models[n].m_hObject = h;
        h->pObject = &models[n];
        objects.push_back(h);
        g_nSkinSlotsEnd = std::max(g_nSkinSlotsEnd, kSkinSlotsFirst + n + 1);
        return h;
    }
    // Material 0 of model n uses the texture (a later user comes first in the texture's list).
    void Uses(int n, const char* texture, bool rigid = false) {
        Renderer.CreateTextureForSkinMesh(texture, &models[n], 0, rigid);
    }

    // One frame, watched.
    void Frame() {
        watch = Watch{};
        scene.StartNotes();
        SetCallObserver(&Observe);
        g_watch = &watch;
        scene.Frame();
        g_watch = nullptr;
    }
    bool Ran(const char* pass) const {
        return std::find(watch.passes.begin(), watch.passes.end(), pass) != watch.passes.end();
    }
    std::vector<Draw> DrawsIn(const char* pass) const {
        std::vector<Draw> out;
        for (const Draw& d : watch.draws)
            if (d.pass == pass) out.push_back(d);
        return out;
    }
    gfx::BaseTexture* TextureOf(const char* name) const {
        return RendererTestAccess::FindTexture(name)->m_pTexture.Get();
    }

    RecordingDevice device;
    Scene scene;
    ESkinMesh models[4];
    std::vector<HOBJECT> objects;
    Watch watch;
};

TEST_F(SkinPasses, WithoutATransparentSkinnedTextureOnlyTheBaseAndAmbientPassesRun) {
    Start();
    Model(0);
    Model(1);
    Uses(0, "skin.tga");
    Uses(1, "skin.tga");
    Uses(1, "cloth.tga", true);   // a rigid part: the static passes draw it
    Uses(0, "smoke.tga");         // translucent: neither of these passes takes it
    Frame();

    EXPECT_TRUE(Ran("RenderSkinMeshesBase"));
    EXPECT_TRUE(Ran("RenderSkinMeshesAmbient"));
    EXPECT_FALSE(Ran("RenderSkinMeshesBaseTransparent"));
    EXPECT_FALSE(Ran("RenderSkinMeshesAmbientTransparent"));

    const std::vector<Draw> base = DrawsIn("RenderSkinMeshesBase");
    ASSERT_EQ(base.size(), 2u) << "the two bone-weighted users of skin.tga";
    for (const Draw& d : base) {
        EXPECT_EQ(d.technique, "RenderBase");
        EXPECT_EQ(d.texture, nullptr) << "the base pass binds no texture";
        ASSERT_NE(d.declaration, nullptr);
        EXPECT_EQ(d.declaration, RendererTestAccess::SkinVertexDeclaration());
    }
    const std::vector<Draw> ambient = DrawsIn("RenderSkinMeshesAmbient");
    ASSERT_EQ(ambient.size(), 2u);
    for (const Draw& d : ambient) {
        EXPECT_EQ(d.technique, "RenderAmbient");
        EXPECT_EQ(d.texture, TextureOf("skin.tga"));
        EXPECT_EQ(d.declaration, RendererTestAccess::SkinVertexDeclaration());
    }
    EXPECT_FALSE(RendererTestAccess::RenderSkinMeshesBase());
}

TEST_F(SkinPasses, SkinnedVertexDeclarationIsTheSeventySixByteLayout) {
    Start();
    gfx::VertexDeclaration* decl = RendererTestAccess::SkinVertexDeclaration();
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl, RendererTestAccess::SkinVertexDeclaration()) << "made once per device";
    const gfx::VertexElement* weights = decl->Find(gfx::DeclUsage::BlendWeight, 0);
    const gfx::VertexElement* indices = decl->Find(gfx::DeclUsage::BlendIndices, 0);
    const gfx::VertexElement* uv = decl->Find(gfx::DeclUsage::TexCoord, 0);
    ASSERT_TRUE(weights && indices && uv);
    EXPECT_EQ(weights->type, gfx::DeclType::Float4);
    EXPECT_EQ(weights->offset, 12u);
    EXPECT_EQ(indices->type, gfx::DeclType::UByte4);
    EXPECT_EQ(indices->offset, 28u);
    EXPECT_EQ(uv->offset + 8u, 76u);
    // Without a device there is none.
    plat::gfx::Device* saved = g_pD3DInterface;
    g_pD3DInterface = nullptr;
    EXPECT_EQ(RendererTestAccess::SkinVertexDeclaration(), nullptr);
    g_pD3DInterface = saved;
}

TEST_F(SkinPasses, TransparentPassesFollowOnlyABoneWeightedUserOfATransparentTexture) {
    Start();
    Model(0);
    Model(1);
    Uses(0, "skin.tga");
    Uses(1, "veil.tga", true);   // rigid only
    Frame();
    EXPECT_FALSE(Ran("RenderSkinMeshesBaseTransparent"));
    EXPECT_FALSE(Ran("RenderSkinMeshesAmbientTransparent"));
    EXPECT_FALSE(RendererTestAccess::RenderSkinMeshesBase());

    // A bone-weighted user of the transparent texture: the base pass leaves it
    // to the transparent passes.
    Uses(0, "veil.tga");
    Frame();
    EXPECT_EQ(DrawsIn("RenderSkinMeshesBase").size(), 1u) << "skin.tga only";
    const std::vector<Draw> baseT = DrawsIn("RenderSkinMeshesBaseTransparent");
    ASSERT_EQ(baseT.size(), 1u);
    EXPECT_EQ(baseT[0].technique, "RenderBaseT");
    EXPECT_EQ(baseT[0].texture, TextureOf("veil.tga"));
    const std::vector<Draw> ambientT = DrawsIn("RenderSkinMeshesAmbientTransparent");
    ASSERT_EQ(ambientT.size(), 1u);
    EXPECT_EQ(ambientT[0].technique, "RenderAmbientT");
    EXPECT_EQ(ambientT[0].texture, TextureOf("veil.tga"));
    EXPECT_EQ(DrawsIn("RenderSkinMeshesAmbient").size(), 1u) << "the ambient pass leaves veil.tga too";

    // The transparent base pass keeps the cull mode; the ambient transparent
    // pass draws with the declaration the ambient pass left.
    for (const gfx::Call& c : scene.CallsOf("RenderSkinMeshesBaseTransparent"))
        EXPECT_NE(c.text.rfind("RenderState CULLMODE", 0), 0u) << c.text;
    for (const gfx::Call& c : scene.CallsOf("RenderSkinMeshesAmbientTransparent"))
        EXPECT_NE(c.kind, gfx::CallKind::VertexDeclaration) << c.text;
    EXPECT_EQ(ambientT[0].declaration, RendererTestAccess::SkinVertexDeclaration());

    // With transparency off the base pass's follow-up still runs, the ambient one does not.
    GameSettings.DrawTransparent = false;
    Frame();
    EXPECT_TRUE(Ran("RenderSkinMeshesBaseTransparent"));
    EXPECT_FALSE(Ran("RenderSkinMeshesAmbientTransparent"));
}

TEST_F(SkinPasses, EachNodeTakesItsObjectsAmbientColour) {
    Start();
    Model(0, 1);
    Model(1, 3);
    Uses(0, "skin.tga");
    Uses(1, "skin.tga");   // first in the texture's list
    Frame();
    const std::vector<Draw> ambient = DrawsIn("RenderSkinMeshesAmbient");
    ASSERT_EQ(ambient.size(), 2u);
    EXPECT_EQ(ambient[0].ambient, (Vec4{0xCC / 255.0f, 0x88 / 255.0f, 0, 1})) << "index 3";
    EXPECT_EQ(ambient[1].ambient, (Vec4{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1})) << "index 1";
}

TEST_F(SkinPasses, InvisibleObjectsAreNeitherDrawnNorCounted) {
    Start();
    Model(0);
    HOBJECT hidden = Model(1);
    Uses(0, "skin.tga");
    Uses(1, "skin.tga");
    Uses(0, "veil.tga", true);   // keeps veil.tga in the frame's list
    Uses(1, "veil.tga");
    hidden->m_bVisible = 0;
    Frame();
    EXPECT_EQ(DrawsIn("RenderSkinMeshesBase").size(), 1u);
    EXPECT_EQ(DrawsIn("RenderSkinMeshesAmbient").size(), 1u);
    EXPECT_FALSE(Ran("RenderSkinMeshesBaseTransparent")) << "the hidden model's veil does not count";

    hidden->m_bVisible = 1;
    Frame();
    EXPECT_EQ(DrawsIn("RenderSkinMeshesBase").size(), 2u);
    EXPECT_TRUE(Ran("RenderSkinMeshesBaseTransparent"));
}

int ConsoleLinesWith(std::string_view text) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find(text) != std::string::npos) ++n;
    return n;
}

TEST_F(SkinPasses, MissingEffectSaysSoOncePerPassAndDrawsNothing) {
    scene.tree.Write("fx/skinnedmesh.fx", "not an effect");
    Start();
    ASSERT_EQ(EffectMgr.FindEffect("skinnedmesh"), nullptr);
    Model(0);
    Uses(0, "veil.tga");
    Renderer.Update();
    const int before = ConsoleLinesWith("No skinnedmesh effect!");
    EXPECT_FALSE(RendererTestAccess::RenderSkinMeshesBase());
    RendererTestAccess::RenderSkinMeshesBaseTransparent();
    RendererTestAccess::RenderSkinMeshesAmbient();
    RendererTestAccess::RenderSkinMeshesAmbientTransparent();
    EXPECT_EQ(ConsoleLinesWith("No skinnedmesh effect!"), before + 4);
}

TEST_F(SkinPasses, AnEffectThatDidNotCompileStopsThePassesQuietly) {
    Start();
    Model(0);
    Uses(0, "veil.tga");
    Renderer.Update();
    efekt* fx = EffectMgr.FindEffect("skinnedmesh");
    ASSERT_NE(fx, nullptr);
    std::unique_ptr<plat::effect::Effect> kept = std::move(fx->effect);
    const int before = ConsoleLinesWith("No skinnedmesh effect!");
    watch = Watch{};
    SetCallObserver(&Observe);
    g_watch = &watch;
    EXPECT_FALSE(RendererTestAccess::RenderSkinMeshesBase());
    RendererTestAccess::RenderSkinMeshesAmbient();
    g_watch = nullptr;
    fx->effect = std::move(kept);
    EXPECT_TRUE(watch.draws.empty());
    EXPECT_EQ(ConsoleLinesWith("No skinnedmesh effect!"), before);
    // With its effect back the transparent user is met.
    EXPECT_TRUE(RendererTestAccess::RenderSkinMeshesBase());
}

} // namespace
