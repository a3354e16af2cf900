// Effects on OpenGL (llvmpipe when headless): pictures drawn through an effect
// with a texture, a bone palette in its uniform block and a switch family, and
// the compiler's errors and link failures as the effect reports them.
#include "platform/effect/Effect.h"
#include "tests/platform/gfx/GfxFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gfxtest;
using plat::effect::Effect;
using plat::effect::Handle;
using plat::effect::kInvalidData;

// Differs from the four texel colours and from the products expected in the second draw, so a
// pixel that reads back as this value shows that no quad covered it.
constexpr uint32_t kClearColour = 0xFF204060u;

const char* const kSource = R"(// draws a textured quad moved by one bone of the palette
uniform mat4 g_mWorldViewProjection;
uniform mat4 mWorldMatrixArray[64];
uniform int CurNumBones = 0;
uniform vec4 g_Colour = vec4(1.0);
uniform sampler2D g_Texture;
sampler g_Texture { MinFilter = POINT; MagFilter = POINT; MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; }

attribute vec3 inPosition;
attribute vec2 inTexCoord0;
varying vec2 vTexCoord;

#ifdef VERTEX
vec4 VS() {
    vTexCoord = inTexCoord0;
    return vec4(inPosition, 1.0) * mWorldMatrixArray[CurNumBones] * g_mWorldViewProjection;
}
#endif
#ifdef FRAGMENT
vec4 PS() {
    vec4 c = texture(g_Texture, vTexCoord) * g_Colour;
#ifdef HALF
    c.rgb *= 0.5;
#endif
    return c;
}
#endif

technique plain { pass p0 { vertex = VS; fragment = PS; ZEnable = FALSE; CullMode = NONE; } }
technique half : HALF;
)";

// Five packed floats, 20 bytes: the vertex declaration in SetUp reads the texture coordinate at
// byte 12, just after x, y and z, and Draw passes the struct's size as the stride. Layout, offsets
// and stride must change together.
struct QuadVertex {
    float x, y, z, u, v;
};

// Gives each test its own device, quad and 2 by 2 texture. The quad fills clip space from -1 to 1,
// so where it lands on the target is decided by the matrices a test sets, and the four texel
// colours show which corner of it a pixel came from.
class EffectGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        Device& d = *gl.device;
        const VertexElement elements[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                                          {0, 12, DeclType::Float2, DeclUsage::TexCoord, 0}};
        ASSERT_EQ(d.CreateVertexDeclaration(elements, 2, decl), Result::Ok);
        // The whole target, clockwise, v = 0 at the top.
        std::vector<QuadVertex> quad = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},  {-1, -1, 0.5f, 0, 1},
                                        {1, 1, 0.5f, 1, 0},  {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
        vb = MakeBuffer(d, quad, 0);
        ASSERT_EQ(d.CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), Result::Ok);
        LockedRect lr;
        ASSERT_EQ(texture->LockRect(0, lr, nullptr, 0), Result::Ok);
        auto* row0 = static_cast<uint32_t*>(lr.bits);
        // The pitch is counted in bytes and may exceed the 8 bytes that two texels take, so the
        // second row is reached through a byte pointer and not as row0 + 2.
        auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + lr.pitch);
        // Red and green on top, blue and white below. With four different colours a flipped or
        // mirrored picture cannot pass for the right one.
        row0[0] = 0xFFFF0000u;
        row0[1] = 0xFF00FF00u;
        row1[0] = 0xFF0000FFu;
        row1[1] = 0xFFFFFFFFu;
        texture->UnlockRect(0);
    }

    // Runs all passes of the current technique over the quad. The caller sets technique,
    // parameters and clear colour beforehand, because the values go to the program in BeginPass. A
    // failed ASSERT here leaves only this helper, and the calling test goes on.
    void Draw(Effect& e) {
        Device& d = *gl.device;
        d.SetVertexDeclaration(decl.Get());
        d.SetStreamSource(0, vb.Get(), 0, sizeof(QuadVertex));
        uint32_t passes = 0;
        ASSERT_EQ(e.Begin(&passes, 0), Result::Ok);
        for (uint32_t i = 0; i < passes; ++i) {
            ASSERT_EQ(e.BeginPass(i), Result::Ok);
            // Two triangles of a list use up the six vertices built in SetUp.
            EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2), Result::Ok);
            e.EndPass();
        }
        e.End();
    }

    // Declared before the references below, so it is destroyed after them and the device outlives
    // the buffer, the texture and the declaration it created.
    GlDevice gl;
    Ref<VertexDeclaration> decl;
    Ref<VertexBuffer> vb;
    Ref<Texture> texture;
};

TEST_F(EffectGl, DrawsWithTextureBonePaletteAndSwitches) {
    Device& d = *gl.device;
    std::unique_ptr<Effect> e;
    std::string errors;
    ASSERT_EQ(Effect::Create(&d, kSource, "quad.fx", e, &errors), Result::Ok) << errors;
    ASSERT_EQ(e->ValidateTechnique("plain"), Result::Ok);
    ASSERT_EQ(e->ValidateTechnique("half"), Result::Ok);

    // Bone 37 shrinks the quad into the left half of the target; the others
    // would throw it out of sight.
    std::vector<Mat4> palette(64, MatrixTranslation(10, 10, 0));
    // Vectors stand on the left of the matrices, so scaling applies first: x becomes 0.5x - 0.5,
    // which takes -1 to -1 and 1 to 0. A bone of the fill value moves x to 9..11 instead, outside
    // the clip range.
    palette[37] = MatrixScaling(0.5f, 1, 1) * MatrixTranslation(-0.5f, 0, 0);
    ASSERT_EQ(e->SetMatrixArray("mWorldMatrixArray", palette.data(), 64), Result::Ok);
    ASSERT_EQ(e->SetInt("CurNumBones", 37), Result::Ok);
    // Works as the identity here, so the bone alone decides where the quad lands.
    ASSERT_EQ(e->SetMatrix("g_mWorldViewProjection", Mat4{}), Result::Ok);
    ASSERT_EQ(e->SetTexture("g_Texture", texture.Get()), Result::Ok);
    ASSERT_EQ(e->SetTechnique("plain"), Result::Ok);
    d.Clear(kClearTarget | kClearZBuffer, kClearColour, 1.0f, 0);
    Draw(*e);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 8, 8), 0xFFFF0000u);     // top left texel
    EXPECT_EQ(gl.At(px, 24, 8), 0xFF00FF00u);    // top right texel, still in the left half
    EXPECT_EQ(gl.At(px, 8, 56), 0xFF0000FFu);
    EXPECT_EQ(gl.At(px, 24, 56), 0xFFFFFFFFu);
    EXPECT_EQ(gl.At(px, 48, 8), kClearColour);   // the right half is untouched
    EXPECT_EQ(gl.At(px, 56, 56), kClearColour);

    // The family member compiled with HALF, and a colour changed between two
    // draws of one pass through CommitChanges.
    ASSERT_EQ(e->SetTechnique("half"), Result::Ok);
    d.Clear(kClearTarget, kClearColour, 1.0f, 0);
    // Draw() is not used here, since the values have to change between two draw calls while the
    // pass is still open.
    d.SetVertexDeclaration(decl.Get());
    d.SetStreamSource(0, vb.Get(), 0, sizeof(QuadVertex));
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), Result::Ok);
    ASSERT_EQ(e->BeginPass(0), Result::Ok);
    d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    // The mirror of bone 37: x becomes 0.5x + 0.5, so the second quad covers 0..1 and leaves the
    // first one's pixels alone. Both results can then be read from a single picture.
    palette[36] = MatrixScaling(0.5f, 1, 1) * MatrixTranslation(0.5f, 0, 0);
    e->SetMatrixArray("mWorldMatrixArray", palette.data(), 64);
    e->SetInt("CurNumBones", 36);
    e->SetVector("g_Colour", Vec4{0, 1, 1, 1});
    // The setters above only store their values. Without this call the second quad would be drawn
    // with bone 37 and the white colour again.
    ASSERT_EQ(e->CommitChanges(), Result::Ok);
    d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    e->EndPass();
    e->End();
    px = gl.Read();
    // Half of 255 is 127.5, which may round to 0x7F or 0x80, hence the tolerance. Alpha stays 0xFF
    // because HALF scales only rgb.
    EXPECT_TRUE(Near(gl.At(px, 8, 8), 0xFF800000u, 2)) << std::hex << gl.At(px, 8, 8);
    EXPECT_TRUE(Near(gl.At(px, 24, 56), 0xFF808080u, 2)) << std::hex << gl.At(px, 24, 56);
    EXPECT_TRUE(Near(gl.At(px, 40, 8), 0xFF000000u, 2)) << std::hex << gl.At(px, 40, 8);    // red * cyan
    EXPECT_TRUE(Near(gl.At(px, 56, 56), 0xFF008080u, 2)) << std::hex << gl.At(px, 56, 56);  // white * cyan
    // No program was bound before Begin, and End puts that state back.
    EXPECT_EQ(d.GetProgram(), nullptr);
}

TEST_F(EffectGl, APaletteShorterThanTheBlockDrawsWithTheBonesItSet) {
    Device& d = *gl.device;
    std::unique_ptr<Effect> e;
    std::string errors;
    ASSERT_EQ(Effect::Create(&d, kSource, "quad.fx", e, &errors), Result::Ok) << errors;
    ASSERT_EQ(e->SetMatrix("g_mWorldViewProjection", Mat4{}), Result::Ok);
    ASSERT_EQ(e->SetTexture("g_Texture", texture.Get()), Result::Ok);
    ASSERT_EQ(e->SetTechnique("plain"), Result::Ok);
    // A whole palette first, then only its first two bones: bone 1 now puts
    // the quad into the right half.
    std::vector<Mat4> palette(64, MatrixTranslation(10, 10, 0));
    ASSERT_EQ(e->SetMatrixArray("mWorldMatrixArray", palette.data(), 64), Result::Ok);
    d.Clear(kClearTarget | kClearZBuffer, kClearColour, 1.0f, 0);
    // Draws with bone 0, the default of CurNumBones, which lies out of sight. The draw is needed
    // for its side effect: it uploads the whole block, so that the next upload can be the short
    // one.
    Draw(*e);
    palette[1] = MatrixScaling(0.5f, 1, 1) * MatrixTranslation(0.5f, 0, 0);
    ASSERT_EQ(e->SetMatrixArray("mWorldMatrixArray", palette.data(), 2), Result::Ok);
    ASSERT_EQ(e->SetInt("CurNumBones", 1), Result::Ok);
    Draw(*e);
    std::vector<uint32_t> px = gl.Read();
    // Still the clear colour, so neither the first draw nor a leftover bone put anything into the
    // left half.
    EXPECT_EQ(gl.At(px, 8, 8), kClearColour);
    EXPECT_EQ(gl.At(px, 40, 8), 0xFFFF0000u);
    EXPECT_EQ(gl.At(px, 56, 56), 0xFFFFFFFFu);
}

TEST_F(EffectGl, CompileErrorsNameTheFileAndLine) {
    std::string source = kSource;
    size_t at = source.find("    vec4 c = texture");
    ASSERT_NE(at, std::string::npos);
    // The new line goes in front of the texture fetch in PS and takes over its number, 21. It sits
    // inside the FRAGMENT branch, so only that stage fails to compile.
    source.insert(at, "    undeclaredThing += 1.0;\n");   // becomes line 21
    std::unique_ptr<Effect> e;
    std::string errors;
    EXPECT_EQ(Effect::Create(gl.device.get(), source, "fx\\broken.fx", e, &errors), kInvalidData);
    EXPECT_FALSE(e);
    EXPECT_NE(errors.find("fx\\broken.fx(21)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("undeclaredThing"), std::string::npos) << errors;

    // A pass naming a function that does not exist: the message names the pass.
    source = kSource;
    source += "\ntechnique wrong {\n    pass p0 { vertex = NoSuchVS; fragment = PS; }\n}\n";
    EXPECT_EQ(Effect::Create(gl.device.get(), source, "fx\\wrong.fx", e, &errors), kInvalidData);
    EXPECT_NE(errors.find("technique wrong, pass p0"), std::string::npos) << errors;
    EXPECT_NE(errors.find("fx\\wrong.fx(33)"), std::string::npos) << errors;
}

TEST_F(EffectGl, TechniquesThatDoNotLinkAreInvalid) {
    std::string source = kSource;
    // Declared but never defined: the stage compiles, the program does not
    // link. Only the permutation with UNLINKED is hit.
    source += R"(
#if defined(VERTEX) && defined(UNLINKED)
vec4 Elsewhere();
vec4 UnlinkedVS() { return Elsewhere(); }
#endif
technique unlinked : UNLINKED { pass p0 { vertex = UnlinkedVS; fragment = PS; } }
technique last { pass p0 { vertex = VS; fragment = PS; } }
)";
    std::unique_ptr<Effect> e;
    std::string errors;
    // Creation succeeds although one technique cannot link. The failure shows only when that
    // technique is validated or begun, so the others stay usable.
    ASSERT_EQ(Effect::Create(gl.device.get(), source, "fx\\link.fx", e, &errors), Result::Ok) << errors;
    EXPECT_EQ(e->ValidateTechnique("unlinked"), Result::Fail);
    EXPECT_EQ(e->ValidateTechnique("plain"), Result::Ok);
    Handle t;
    // The techniques stand in the order plain, half, unlinked, last. A search that starts after
    // half meets unlinked first and has to go on to last.
    ASSERT_EQ(e->FindNextValidTechnique("half", &t), Result::Ok);
    EXPECT_EQ(t, e->GetTechniqueByName("last"));   // the walk steps over it
    ASSERT_EQ(e->SetTechnique("unlinked"), Result::Ok);
    // Starts at 1 so that the 0 below proves Begin wrote the count even though it failed. A caller
    // looping over the passes then draws nothing.
    uint32_t passes = 1;
    EXPECT_EQ(e->Begin(&passes, 0), Result::InvalidCall);
    EXPECT_EQ(passes, 0u);
}

} // namespace
