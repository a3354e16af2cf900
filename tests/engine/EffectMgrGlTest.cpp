// The data tree's "ambient" effect through the effect manager on OpenGL
// (llvmpipe when headless): a mesh triangle drawn by the base and ambient
// techniques, the way the renderer's passes draw, and read back.
#include "engine/EEffectMgr.h"

#include "tests/app/AppTestSupport.h"
#include "tests/platform/gfx/GfxFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gfxtest;

// Neither black nor any colour the effect should produce, so a pixel that was not drawn can be
// told from one that was.
constexpr uint32_t kClearColour = 0xFF102030u;

// The static-mesh vertex: position, normal, tangent, binormal, two uv sets.
struct MeshVertex {
    // The order is tied to the byte offsets of the declaration in SetUp: 0, 12, 24, 36, 48 and 56.
    float p[3], n[3], t[3], b[3], uv0[2], uv1[2];
};
// Sixteen floats of 4 bytes. Padding would break the stride and the offsets given to the device.
static_assert(sizeof(MeshVertex) == 64);

// A file that cannot be opened gives an empty string, which SetUp then reports.
std::string SourceDataFile(const char* relative) {
    std::ifstream in(std::string(ZORV_SOURCE_DATA_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holds the device, a tree with the real effect file, and one textured triangle. The tests differ
// only in the parameters they set and the techniques they draw.
class AmbientEffect : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        std::string source = SourceDataFile("fx/ambient.fx");
        ASSERT_FALSE(source.empty());
        // The effect file has to be in the tree before the manager looks for it.
        tree.Write("fx/ambient.fx", source);
        EffectMgr.Init(gl.device.get());
        Device& d = *gl.device;
        const VertexElement mesh[] = {
            {0, 0, DeclType::Float3, DeclUsage::Position, 0},  {0, 12, DeclType::Float3, DeclUsage::Normal, 0},
            {0, 24, DeclType::Float3, DeclUsage::Tangent, 0},  {0, 36, DeclType::Float3, DeclUsage::Binormal, 0},
            {0, 48, DeclType::Float2, DeclUsage::TexCoord, 0}, {0, 56, DeclType::Float2, DeclUsage::TexCoord, 1}};
        ASSERT_EQ(d.CreateVertexDeclaration(mesh, 6, decl), Result::Ok);
        // A clockwise triangle in the middle, its normal up.
        const float corners[3][2] = {{-0.5f, -0.5f}, {0.0f, 0.5f}, {0.5f, -0.5f}};
        std::vector<MeshVertex> verts(3);
        for (int i = 0; i < 3; ++i) {
            MeshVertex& v = verts[size_t(i)];
            v = {};
            // With identity matrices these are already clip coordinates. The depth of 0.5 lies
            // between the near and far limits, in front of the cleared 1.
            v.p[0] = corners[i][0];
            v.p[1] = corners[i][1];
            v.p[2] = 0.5f;
            v.n[1] = 1.0f;
            v.uv0[0] = corners[i][0] + 0.5f;
            // Texture v runs downwards and y runs upwards, so the top corner at y = 0.5 gets v =
            // 0.
            v.uv0[1] = 0.5f - corners[i][1];
        }
        vb = MakeBuffer(d, verts, 0);
        ASSERT_EQ(d.CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), Result::Ok);
        LockedRect lr;
        ASSERT_EQ(texture->LockRect(0, lr, nullptr, 0), Result::Ok);
        for (int y = 0; y < 2; ++y) {
            // The pitch is in bytes and may be wider than two texels, so rows are stepped in bytes
            // before the cast.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            // All four texels are alike, so neither filtering nor the texture coordinates affect
            // the colours expected later.
            row[0] = row[1] = 0xFF80C040u;
        }
        texture->UnlockRect(0);
    }
    // Runs before the fixture's members are destroyed, so the manager lets go of its effects while
    // the device still exists.
    void TearDown() override { EffectMgr.Shutdown(); }

    // One subset drawn in every pass of the technique.
    void DrawSubset(efekt& e, EffectHandle technique) {
        Device& d = *gl.device;
        // The technique is chosen before Begin, which reports how many passes it has.
        ASSERT_EQ(e.effect->SetTechnique(technique), Result::Ok);
        d.SetVertexDeclaration(decl.Get());
        d.SetStreamSource(0, vb.Get(), 0, sizeof(MeshVertex));
        uint32_t passes = 0;
        ASSERT_EQ(e.effect->Begin(&passes, 0), Result::Ok);
        ASSERT_GT(passes, 0u);
        for (uint32_t i = 0; i < passes; ++i) {
            ASSERT_EQ(e.effect->BeginPass(i), Result::Ok);
            // Only an expectation, so that EndPass and End still run after a failed draw and the
            // effect is not left open.
            EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
            e.effect->EndPass();
        }
        e.effect->End();
    }

    // Declared first and so destroyed last, after the buffer, declaration and texture made from
    // it.
    GlDevice gl;
    test::AppTree tree;
    Ref<VertexDeclaration> decl;
    Ref<VertexBuffer> vb;
    Ref<Texture> texture;
};

// The base technique lays down depth and black, and the ambient one then adds light where that
// depth matches. The target is not cleared in between, so the order of the draws matters.
TEST_F(AmbientEffect, BaseThenAmbientDrawsTheLitTexture) {
    efekt* e = EffectMgr.FindEffect("AMBIENT");
    // A failure prints the newest console line.
    ASSERT_TRUE(e) << Console.GetLine(Console::kLines - 1);
    ASSERT_TRUE(e->RenderSceneBase && e->RenderSceneAmbient && e->RenderSceneBaseT);
    ASSERT_TRUE(e->RenderSceneAmbientDetail && e->RenderSceneAmbientDetailFullyBrightT0);
    ASSERT_TRUE(e->g_mWorldViewProjection && e->g_mWorld && e->g_Texture && e->g_AmbientLightDiffuse);
    EXPECT_EQ(e->technique, e->RenderSceneBase);
    Device& d = *gl.device;
    plat::effect::Effect& fx = *e->effect;
    ASSERT_EQ(fx.SetMatrix(e->g_mWorldViewProjection, Mat4{}), Result::Ok);
    ASSERT_EQ(fx.SetMatrix(e->g_mWorld, Mat4{}), Result::Ok);
    ASSERT_EQ(fx.SetTexture(e->g_Texture, texture.Get()), Result::Ok);
    ASSERT_EQ(fx.SetVector(e->g_AmbientLightDiffuse, Vec4{0.5f, 0.5f, 0.5f, 1.0f}), Result::Ok);
    // The sky is off for the first draws, so the expected colour comes from the ambient light
    // alone.
    ASSERT_EQ(fx.SetBool(e->g_UseSkyLight, false), Result::Ok);

    d.Clear(kClearTarget | kClearZBuffer, kClearColour, 1.0f, 0);
    DrawSubset(*e, e->RenderSceneBase);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 32, 36), 0xFF000000u);   // depth and black
    EXPECT_EQ(gl.At(px, 4, 4), kClearColour);

    DrawSubset(*e, e->RenderSceneAmbient);
    px = gl.Read();
    // Half of the texture: 80 C0 40 times 0.5 gives 40 60 20. The tolerance of 2 allows for
    // rounding.
    EXPECT_TRUE(Near(gl.At(px, 32, 36), 0xFF406020u, 2)) << std::hex << gl.At(px, 32, 36);
    EXPECT_EQ(gl.At(px, 4, 4), kClearColour);
    EXPECT_EQ(gl.At(px, 60, 60), kClearColour);
    // The pass states are put back at End.
    EXPECT_EQ(d.GetRenderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(d.GetProgram(), nullptr);

    // The transparent and translucent passes light with the sky as well.
    ASSERT_EQ(fx.SetBool(e->g_UseSkyLight, true), Result::Ok);
    // Straight down onto a normal that points straight up, so the sky light counts in full.
    ASSERT_EQ(fx.SetVector(e->g_SkyLightDir, Vec4{0.0f, -1.0f, 0.0f, 1.0f}), Result::Ok);
    ASSERT_EQ(fx.SetVector(e->g_SkyLightDiffuse, Vec4{0.25f, 0.25f, 0.25f, 1.0f}), Result::Ok);
    DrawSubset(*e, e->RenderSceneAmbientT);
    px = gl.Read();
    // Ambient 0.5 and sky 0.25 make 0.75, and 80 C0 40 times that is 60 90 30. The colour from the
    // draw before is not added in, which would have given a red of A0.
    EXPECT_TRUE(Near(gl.At(px, 32, 36), 0xFF609030u, 2)) << std::hex << gl.At(px, 32, 36);
    EXPECT_EQ(gl.At(px, 4, 4), kClearColour);
}

} // namespace
