// The effect manager on the recording device: the folder scan, names and
// lookups, the console lines of failures, the cached handles, scrambled files,
// device loss and shutdown.
#include "engine/EEffectMgr.h"

#include "base/Console.h"
#include "base/EFileScrambler.h"
#include "platform/Files.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;

// Tests the global EffectMgr from outside: each test writes effect sources below fx/ in a
// temporary tree, hands Init a device, and reads the outcome through the linked list at
// m_pEffects, FindEffect and the console text. The manager is shared by all tests, so the fixture
// empties it when a test ends. The source below serves nearly every test. It holds some of the
// names the manager caches and leaves others out, so both found and null handles can be checked,
// and its shadow techniques come in two-sided and one-sided forms to exercise the choice by device
// capability.
const char* const kEffect = R"(
uniform mat4 g_mWorld;
uniform mat4 g_mWorldViewProjection;
uniform vec4 g_AmbientLightDiffuse = vec4(0.5);
uniform mat4 mWorldMatrixArray[64];
uniform int CurNumBones;
uniform sampler2D g_Texture;
attribute vec3 inPosition;
#ifdef VERTEX
vec4 VS() { return vec4(inPosition, 1.0) * g_mWorld * g_mWorldViewProjection * mWorldMatrixArray[CurNumBones]; }
#endif
#ifdef FRAGMENT
vec4 PS() { return texture(g_Texture, vec2(0.5)) * g_AmbientLightDiffuse; }
#endif
technique RenderSceneBase { pass p0 { vertex = VS; fragment = PS; } }
technique RenderSceneAmbient : AMBIENT;
technique RenderSceneAmbientT0 : AMBIENT TRANSLUCENT;
technique RenderShadowVolume2Sided { pass p0 { vertex = VS; fragment = PS; TwoSidedStencilMode = TRUE; StencilEnable = TRUE; } }
technique RenderShadowVolume2SidedW : WIDE;
technique RenderShadowVolume { pass p0 { vertex = VS; fragment = PS; StencilEnable = TRUE; } }
technique RenderShadowVolumeW : WIDE;
)";

// Only a technique this kind of device cannot run.
const char* const kTwoSidedOnly = R"(
#ifdef VERTEX
vec4 VS() { return vec4(0.0); }
#endif
#ifdef FRAGMENT
vec4 PS() { return vec4(1.0); }
#endif
technique RenderShadowVolume2Sided { pass p0 { vertex = VS; fragment = PS; TwoSidedStencilMode = TRUE; } }
)";

// Builds a recording device whose stencil capabilities the test chooses. The two masks used here,
// 0x1FF and 0x0FF, differ only in bit 0x100, which decides whether two-sided stencil techniques
// are valid.
struct Recorder {
    explicit Recorder(uint32_t stencilCaps = 0x1FF) {
        auto script = std::make_shared<gfx::RecordingScript>();
        script->stencilCaps = stencilCaps;
        graphics = gfx::Graphics::CreateRecording(script);
        gfx::PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 64;
        // A failure is not reported here; it leaves device null, which is why tests assert the
        // device before using it.
        if (graphics) graphics->CreateDevice(nullptr, gfx::VertexProcessing::Hardware, params, device);
    }
    // Members are destroyed in reverse order, so the device goes before the graphics object that
    // created it.
    std::unique_ptr<gfx::Graphics> graphics;
    std::unique_ptr<gfx::Device> device;
};

// A data tree with the console up, and the manager emptied afterwards.
class EffectMgrTest : public ::testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so effects made on rec.device are
    // released while that device still exists.
    ~EffectMgrTest() override { EffectMgr.Shutdown(); }

    // Every console line since the start, joined (long lines wrap on screen).
    static std::string ConsoleText() {
        std::string all;
        // Joined without a separator, so that a message wrapped over two lines is still found by a
        // single search.
        for (int i = 0; i < Console::kLines; ++i) all += Console.GetLine(i);
        return all;
    }
    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t n = 0;
        // Moving on by one character also counts overlapping matches: "aa" occurs twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Walks from the head, so the newest effect comes first. The names are copied into strings
        // and do not depend on the list afterwards.
        for (efekt* e = EffectMgr.m_pEffects; e; e = e->next) names.emplace_back(e->name);
        return names;
    }

    test::AppTree tree;
    Recorder rec;
};

TEST_F(EffectMgrTest, MissingOrEmptyFolderGivesNoEffects) {
    ASSERT_TRUE(rec.device);
    EffectMgr.Init(rec.device.get());
    EXPECT_EQ(EffectMgr.m_pEffects, nullptr);
    EXPECT_EQ(EffectMgr.FindEffect("ambient"), nullptr);

    // Now the folder exists but holds no effect, and Init runs a second time with no Shutdown in
    // between.
    tree.Write("fx/readme.txt", "no effects here");
    EffectMgr.Init(rec.device.get());
    EXPECT_EQ(EffectMgr.m_pEffects, nullptr);
    EXPECT_EQ(EffectMgr.FindEffect("readme"), nullptr);
    EXPECT_EQ(EffectMgr.FindEffect(""), nullptr);
    EXPECT_EQ(ConsoleText().find("effect"), std::string::npos);
}

TEST_F(EffectMgrTest, ScanLoadsInNameOrderAndSkipsWhatIsNoEffect) {
    ASSERT_TRUE(rec.device);
    tree.Write("fx/x.fx", kEffect);
    // The capital shows that the order ignores case: a, Light, x. Plain byte order would load
    // Light before a, since 'L' is 76 and 'a' is 97, and the list would read x, a, Light.
    tree.Write("fx/Light.fx", kEffect);
    tree.Write("fx/a.fx", kEffect);
    tree.Write("fx/.fx", kEffect);              // three characters: no name left
    tree.Write("fx/.hidden.fx", kEffect);       // starts with a dot
    // A directory whose name ends like an effect file: it must neither load as an effect itself
    // nor have its contents scanned.
    tree.Write("fx/folder.fx/inside.fx", kEffect);
    tree.Write("fx/notes.txt", kEffect);
    EffectMgr.Init(rec.device.get());
    // Loaded a, Light, x; the newest is the head.
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "Light", "a"}));
    efekt* a = EffectMgr.FindEffect("a");
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->path, "fx\\a.fx");
    // prev points towards the head, at the effect loaded next: Light came after a, and the head
    // has nothing before it.
    EXPECT_EQ(a->prev, EffectMgr.FindEffect("Light"));
    EXPECT_EQ(EffectMgr.m_pEffects->prev, nullptr);
    // Lookup ignores case, but the effect keeps the spelling of its file name.
    for (const char* name : {"light", "LIGHT", "Light", "lIgHt"}) {
        efekt* e = EffectMgr.FindEffect(name);
        ASSERT_TRUE(e) << name;
        EXPECT_STREQ(e->name, "Light");
    }
    // A lookup needs the whole name; a prefix does not match.
    EXPECT_EQ(EffectMgr.FindEffect("ligh"), nullptr);
    EXPECT_EQ(EffectMgr.FindEffect("hidden"), nullptr);
    EXPECT_EQ(EffectMgr.FindEffect(".hidden"), nullptr);
    EXPECT_EQ(EffectMgr.FindEffect("folder"), nullptr);
    EXPECT_EQ(EffectMgr.FindEffect(nullptr), nullptr);
    // Skipped files are passed over silently; only real failures may write to the console.
    EXPECT_EQ(ConsoleText(), "");

    // The fixture's destructor calls Shutdown again after this, so it has to cope with an already
    // empty manager.
    EffectMgr.Shutdown();
    EXPECT_EQ(EffectMgr.m_pEffects, nullptr);
    EXPECT_EQ(EffectMgr.FindEffect("a"), nullptr);
}

TEST_F(EffectMgrTest, SecondAddOfALoadedNameReadsNothing) {
    ASSERT_TRUE(rec.device);
    tree.Write("fx/Light.fx", kEffect);
    EffectMgr.Init(rec.device.get());
    efekt* first = EffectMgr.FindEffect("light");
    ASSERT_TRUE(first);
    // The file is gone and the path names nothing: only a lookup can answer.
    ASSERT_TRUE(plat::DeleteFile("fx\\Light.fx"));
    EXPECT_EQ(EffectMgr.AddEffect("LIGHT", "fx\\nothing.fx"), first);
    EXPECT_EQ(EffectMgr.AddEffect("Light", "fx\\Light.fx"), first);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Light"}));
    // Trying to open either path would have left a "problem with file" line, as the missing file
    // does in the next test.
    EXPECT_EQ(ConsoleText(), "");
}

TEST_F(EffectMgrTest, FailuresAreReportedOnceAndKeepNothing) {
    ASSERT_TRUE(rec.device);
    Recorder oneSided(0x0FF);
    ASSERT_TRUE(oneSided.device);
    tree.Write("fx/broken.fx", std::string(kEffect) + "technique RenderFog { pass p0 { vertex = VS; } }\n");
    tree.Write("fx/good.fx", kEffect);
    // This one compiles, but its only technique needs two-sided stencil, which the 0x0FF device
    // lacks, so it fails at validation instead.
    tree.Write("fx/shadowonly.fx", kTwoSidedOnly);
    EffectMgr.Init(oneSided.device.get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"good"}));   // the scan goes on past failures
    std::string text = ConsoleText();
    EXPECT_EQ(Occurrences(text, "effect broken (fx\\broken.fx) create error D3DXERR_INVALIDDATA (2905): "
                                "fx\\broken.fx(22): pass p0 has no fragment function!"),
              1u)
        << text;
    EXPECT_EQ(Occurrences(text, "effect fx\\shadowonly.fx - no valid technique!"), 1u) << text;

    EXPECT_EQ(EffectMgr.AddEffect("missing", "fx\\missing.fx"), nullptr);
    EXPECT_NE(ConsoleText().find("ERROR in EEffectMgr::AddEffect(): problem with file fx\\missing.fx"), std::string::npos);
    // A path that climbs out of the data tree gives null and the same console line as a missing
    // file.
    EXPECT_EQ(EffectMgr.AddEffect("outside", "..\\..\\etc\\passwd"), nullptr);
    EXPECT_NE(ConsoleText().find("problem with file ..\\..\\etc\\passwd"), std::string::npos);
    // The path names a file that has already loaded well, so the null result can only come from
    // the 300-character name.
    std::string longName(300, 'n');
    EXPECT_EQ(EffectMgr.AddEffect(longName.c_str(), "fx\\good.fx"), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"good"}));
}

TEST_F(EffectMgrTest, WithoutADeviceEveryFileIsACreateError) {
    tree.Write("fx/ambient.fx", kEffect);
    // A null device does not stop the scan: the file is still found, and the failure shows up when
    // its effect is created.
    EffectMgr.Init(nullptr);
    EXPECT_EQ(EffectMgr.m_pEffects, nullptr);
    EXPECT_NE(ConsoleText().find("effect ambient (fx\\ambient.fx) create error D3DERR_INVALIDCALL (2156): "),
              std::string::npos)
        << ConsoleText();
}

TEST_F(EffectMgrTest, HandlesAreCachedOnceAndMissingOnesAreNull) {
    // Each round uses a fresh device, one with two-sided stencil and one without, because the
    // shadow handles depend on it.
    for (uint32_t caps : {0x1FFu, 0x0FFu}) {
        Recorder r(caps);
        ASSERT_TRUE(r.device);
        tree.Write("fx/ambient.fx", kEffect);
        EffectMgr.Init(r.device.get());
        efekt* e = EffectMgr.FindEffect("ambient");
        ASSERT_TRUE(e);
        plat::effect::Effect& fx = *e->effect;
        EXPECT_EQ(e->technique, fx.GetTechniqueByName("RenderSceneBase"));   // the first valid one
        // The manager also makes the chosen technique current on the effect, besides storing its
        // handle.
        EXPECT_EQ(fx.GetCurrentTechnique(), e->technique);
        EXPECT_EQ(e->g_mWorld, fx.GetParameterByName(nullptr, "g_mWorld"));
        EXPECT_TRUE(e->g_mWorldViewProjection);
        EXPECT_TRUE(e->g_AmbientLightDiffuse);
        EXPECT_TRUE(e->mWorldMatrixArray);
        EXPECT_TRUE(e->CurNumBones);
        EXPECT_TRUE(e->g_Texture);
        EXPECT_FALSE(e->g_mView);
        EXPECT_FALSE(e->g_LightPos);
        EXPECT_FALSE(e->SMAP_SIZE1);
        EXPECT_TRUE(e->RenderSceneBase);
        EXPECT_TRUE(e->RenderSceneAmbient);
        EXPECT_TRUE(e->RenderSceneAmbientT0);
        // RenderSceneAmbientT0 exists but RenderSceneAmbientT does not, so a cached name must
        // match in full.
        EXPECT_FALSE(e->RenderSceneAmbientT);
        EXPECT_FALSE(e->tech);
        EXPECT_FALSE(e->RenderSceneAmbientWater);
        bool twoSided = caps & gfx::kStencilCapsTwoSided;
        // One field serves both variants: with 0x1FF it holds the two-sided technique, with 0x0FF
        // the one-sided one. Callers need not ask which the device supports.
        EXPECT_EQ(e->RenderShadowVolume,
                  fx.GetTechniqueByName(twoSided ? "RenderShadowVolume2Sided" : "RenderShadowVolume"))
            << caps;
        EXPECT_EQ(e->RenderShadowVolumeW,
                  fx.GetTechniqueByName(twoSided ? "RenderShadowVolume2SidedW" : "RenderShadowVolumeW"))
            << caps;
        // A null handle is ignored by the effect.
        EXPECT_EQ(fx.SetMatrix(e->g_mView, Mat4{}), plat::gfx::Result::InvalidCall);
        // Must come before the end of the round, because r and the device these effects were made
        // on are destroyed there.
        EffectMgr.Shutdown();
    }
}

TEST_F(EffectMgrTest, ScrambledAndPlainCopiesGiveTheSameEffect) {
    ASSERT_TRUE(rec.device);
    std::vector<uint8_t> plain(kEffect, kEffect + std::strlen(kEffect));
    std::vector<uint8_t> scrambled = FileScrambler.MakeScrambled(plain);
    // If scrambling changed nothing, both files would be plain and the comparison would prove
    // nothing.
    ASSERT_NE(scrambled, plain);
    tree.Write("fx/plain.fx", kEffect);
    tree.Write("fx/scrambled.fx", std::string(scrambled.begin(), scrambled.end()));
    EffectMgr.Init(rec.device.get());
    efekt* p = EffectMgr.FindEffect("plain");
    efekt* s = EffectMgr.FindEffect("scrambled");
    ASSERT_TRUE(p && s) << ConsoleText();
    plat::effect::EffectDesc pd, sd;
    p->effect->GetDesc(pd);
    s->effect->GetDesc(sd);
    EXPECT_EQ(pd.parameters, sd.parameters);
    EXPECT_EQ(pd.techniques, sd.techniques);
    // Comparing by index checks the order of the parameters as well as their names and sizes.
    for (uint32_t i = 0; i < pd.parameters; ++i) {
        plat::effect::ParameterDesc a, b;
        p->effect->GetParameterDesc(p->effect->GetParameter(nullptr, i), a);
        s->effect->GetParameterDesc(s->effect->GetParameter(nullptr, i), b);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.bytes, b.bytes);
    }
    for (uint32_t i = 0; i < pd.techniques; ++i) {
        plat::effect::TechniqueDesc a, b;
        p->effect->GetTechniqueDesc(p->effect->GetTechnique(i), a);
        s->effect->GetTechniqueDesc(s->effect->GetTechnique(i), b);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.passes, b.passes);
    }
    Vec4 a, b;
    p->effect->GetVector(p->g_AmbientLightDiffuse, &a);
    s->effect->GetVector(s->g_AmbientLightDiffuse, &b);
    EXPECT_EQ(a, b);
    // The source writes vec4(0.5), and the single number fills all four components.
    EXPECT_EQ(a, (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(EffectMgrTest, DeviceLossIsForwardedToEveryEffect) {
    ASSERT_TRUE(rec.device);
    gfx::Device& d = *rec.device;
    tree.Write("fx/one.fx", kEffect);
    tree.Write("fx/two.fx", kEffect);
    EffectMgr.Init(&d);
    gfx::Ref<gfx::Texture> target;
    // Direct3D 9 requires default-pool resources to be released before a device can be reset,
    // which makes such a texture a good probe for the loss handling.
    ASSERT_EQ(d.CreateTexture(8, 8, 1, gfx::kUsageRenderTarget, gfx::Format::A8R8G8B8, gfx::Pool::Default, target),
              gfx::Result::Ok);
    for (efekt* e = EffectMgr.m_pEffects; e; e = e->next)
        ASSERT_EQ(e->effect->SetTexture(e->g_Texture, target.Get()), gfx::Result::Ok);
    // Drops the test's own reference, so that from here on the texture is held through the effects
    // it was set on.
    target.Reset();
    d.ForceLoss(true);
    EffectMgr.OnLostDevice();
    d.ForceLoss(false);
    // This comes after OnLostDevice, where the effects must let go of the texture, and before
    // OnResetDevice, which needs a working device again.
    EXPECT_EQ(d.Reset(d.GetPresentParams()), gfx::Result::Ok);
    EffectMgr.OnResetDevice();
    EffectMgr.OnEnterWorld();
    EffectMgr.OnExitWorld();
    EXPECT_EQ(Names().size(), 2u);   // effects live through loss and world switches
}

} // namespace
