// Pictures drawn by the OpenGL device (offscreen llvmpipe) and read back.
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/support/TempTree.h"

#include "platform/Paths.h"
#include "platform/gfx/Backend.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <SDL.h>

#include <cstring>

namespace {

using namespace gfxtest;

// Draws small pictures through a graphics device, reads the pixels back and compares chosen ones
// with the expected colours. A test normally builds its own GlDevice, checks it with REQUIRE_GL
// before touching the device pointer, sets states, draws and calls Read, which gives 32-bit ARGB
// values with the top row first. States set on the device last until changed, so within one test
// the order of the steps matters and later parts build on what earlier ones left. The shadow
// volume helpers depend on this most: they run as occluder, volume states, volume faces, stencil
// display. The aspect ratio test calls a plain function and needs no device.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
// The grey is the usual clear colour. It differs from the colours being drawn, so a pixel that
// still reads grey was not touched by the draw.
constexpr uint32_t kGrey = 0xFF404040u;

// The viewport {8, 4, 16, 8} is x, y, width, height, so it covers columns 8 to 23 and rows 4 to
// 11. The probes take two opposite corners inside it and then step one pixel over each of its four
// edges. Counting rows from the bottom would move the red block to rows 52 to 59.
TEST(GlDevice, ClearReadsBackTheClearedColourInsideTheViewport) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    ASSERT_EQ(d.Clear(kClearTarget | kClearZBuffer | kClearStencil, 0xFF336699u, 1.0f, 0), Result::Ok);
    std::vector<uint32_t> px = gl.Read();
    ASSERT_EQ(px.size(), 64u * 64u);
    for (uint32_t p : px) ASSERT_EQ(p, 0xFF336699u);

    // A clear touches the viewport only; the viewport counts rows from the top.
    d.SetViewport({8, 4, 16, 8, 0.0f, 1.0f});
    // The picture still holds the first clear, so a pixel outside the viewport must keep
    // 0xFF336699.
    d.Clear(kClearTarget, kRed, 1.0f, 0);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 8, 4), kRed);
    EXPECT_EQ(gl.At(px, 23, 11), kRed);
    EXPECT_EQ(gl.At(px, 7, 4), 0xFF336699u);
    EXPECT_EQ(gl.At(px, 8, 3), 0xFF336699u);
    EXPECT_EQ(gl.At(px, 24, 11), 0xFF336699u);
    EXPECT_EQ(gl.At(px, 23, 12), 0xFF336699u);
}

// D16 is a depth format without stencil bits. A request for the missing part gives InvalidCall,
// while clearing the depth that does exist is accepted.
TEST(GlDevice, ClearOfAMissingStencilIsRefused) {
    GlDevice gl(32, 32, Format::D16);
    REQUIRE_GL(gl);
    EXPECT_EQ(gl.device->Clear(kClearStencil, 0, 1.0f, 0), Result::InvalidCall);
    EXPECT_EQ(gl.device->Clear(kClearZBuffer, 0, 1.0f, 0), Result::Ok);
}

// A triangle over the top-left half, clockwise on screen: the front face.
TEST(GlDevice, PositionAndColourTriangleKeepsTopRowAndClockwiseFront) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    // Cull mode is left at the device's default here; the first half of the test depends on that
    // default dropping counter-clockwise faces.
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    std::vector<ColourVertex> tri = {{-1, 1, 0.5f, kRed}, {1, 1, 0.5f, kRed}, {-1, -1, 0.5f, kRed}};
    DrawList(d, tri, kFvfXyz | kFvfDiffuse);
    // The same triangle wound the other way is a back face and is culled.
    std::vector<ColourVertex> back = {{1, 1, 0.5f, kGreen}, {1, -1, 0.5f, kGreen}, {-1, -1, 0.5f, kGreen}};
    // As listed the three corners run top right, bottom right, bottom left, which is clockwise.
    // The swap makes them counter-clockwise. This triangle covers the bottom-right half, so it
    // never overlaps the red one.
    std::swap(back[1], back[2]);
    DrawList(d, back, kFvfXyz | kFvfDiffuse);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 2, 2), kRed);
    EXPECT_EQ(gl.At(px, 61, 61), kGrey);
    // Pixel (61, 20) lies right of the diagonal, in the half the green triangle would fill. Grey
    // here shows both that it was culled and that the red one stays on its own side.
    EXPECT_EQ(gl.At(px, 61, 20), kGrey);

    // With culling off the counter-clockwise one draws too.
    d.SetRenderState(RenderState::CullMode, kCullNone);
    // The culled draw wrote no depth, so the bottom-right half still holds the cleared 1.0 and the
    // green triangle at 0.5 passes.
    DrawList(d, back, kFvfXyz | kFvfDiffuse);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 61, 61), kGreen);
    // CullMode CW culls the clockwise faces instead.
    d.SetRenderState(RenderState::CullMode, kCullCW);
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    DrawList(d, tri, kFvfXyz | kFvfDiffuse);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 2, 2), kGrey);
}

// The x corners -1 and 0 become 0 and 1, so the triangle leaves the left half of the target. Pixel
// (34, 2) lies just right of the middle and turns red, while (2, 2), which the unmoved triangle
// would cover, stays grey.
TEST(GlDevice, WorldViewProjectionAreRowVectorMatrices) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    // A translation sits in the fourth row: v * M moves the triangle right.
    Matrix4 world;
    // Setting one element is enough because a new Matrix4 is the identity. If the matrix were
    // applied to column vectors, this 1 would be added into w instead of x and distort the
    // triangle rather than move it.
    world.m[3][0] = 1.0f;
    d.SetTransform(TransformState::World, world);
    std::vector<ColourVertex> tri = {{-1, 1, 0.5f, kRed}, {0, 1, 0.5f, kRed}, {-1, -1, 0.5f, kRed}};
    DrawList(d, tri, kFvfXyz | kFvfDiffuse);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 34, 2), kRed);
    EXPECT_EQ(gl.At(px, 2, 2), kGrey);
}

// A 2x2 texture with four colours: texture row 0 is the top of the picture.
// The whole 64 x 64 target as two screen triangles, texture corner to corner.
std::vector<ScreenVertex> TexturedScreenQuad(uint32_t colour) {
    // The corners are fixed at 64 pixels, so the quad fills the target only on a device of the
    // default size. Both triangles run clockwise, and rhw 1 means no perspective. The given colour
    // goes to each corner, which keeps the diffuse value constant over the picture.
    return {{0, 0, 0, 1, colour, 0, 0},   {64, 0, 0, 1, colour, 1, 0},  {0, 64, 0, 1, colour, 0, 1},
            {64, 0, 0, 1, colour, 1, 0},  {64, 64, 0, 1, colour, 1, 1}, {0, 64, 0, 1, colour, 0, 1}};
}

// A square managed texture of `side` x `side` pixels, row by row.
Ref<Texture> PixelTexture(Device& d, uint32_t side, const std::vector<uint32_t>& pixels) {
    // The pixel list must hold at least side * side values. They are stored as whole 32-bit ARGB
    // words, which matches the A8R8G8B8 layout, with the first `side` values forming the row at v
    // = 0.
    Ref<Texture> t;
    EXPECT_EQ(d.CreateTexture(side, side, 1, 0, Format::A8R8G8B8, Pool::Managed, t), Result::Ok);
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), Result::Ok);
    // A locked row may be longer than side * 4 bytes, so each row starts at y * pitch bytes.
    // Treating the memory as one packed array would shear the picture whenever the pitch is
    // larger.
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = pixels[y * side + x];
    EXPECT_EQ(t->UnlockRect(0), Result::Ok);
    return t;
}

// Red is top left, green top right, blue bottom left and white bottom right. With four different
// corners, a flip in either direction or a swap of u and v shows up as a wrong colour.
Ref<Texture> FourColourTexture(Device& d) { return PixelTexture(d, 2, {kRed, kGreen, kBlue, kWhite}); }

// Stretched over 64 pixels, a texel is 32 pixels wide, so the probes at 10 and 50 fall well inside
// different texels. The exact comparisons also need unfiltered sampling: linear filtering with
// wrapping would mix the opposite texel in at pixel 10, which sits about 0.2 of a texel before the
// first texel's centre.
TEST(GlDevice, TexturedTriangleSamplesTopRowAtVZero) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    Ref<Texture> tex = FourColourTexture(d);
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    d.SetTexture(0, tex.Get());
    std::vector<TexturedVertex> quad = {
        {-1, 1, 0.5f, kWhite, 0, 0}, {1, 1, 0.5f, kWhite, 1, 0},  {-1, -1, 0.5f, kWhite, 0, 1},
        {1, 1, 0.5f, kWhite, 1, 0},  {1, -1, 0.5f, kWhite, 1, 1}, {-1, -1, 0.5f, kWhite, 0, 1}};
    DrawList(d, quad, kFvfXyz | kFvfDiffuse | kFvfTex1);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 10, 10), kRed);
    EXPECT_EQ(gl.At(px, 50, 10), kGreen);
    EXPECT_EQ(gl.At(px, 10, 50), kBlue);
    EXPECT_EQ(gl.At(px, 50, 50), kWhite);

    // Stage 0 modulates texture and diffuse by default; SELECTARG2 takes the diffuse.
    for (auto& v : quad) v.colour = 0xFF808080u;
    // The quad is drawn again at the same z of 0.5 with no clear between, so with depth testing on
    // it shows only because equal depths pass.
    DrawList(d, quad, kFvfXyz | kFvfDiffuse | kFvfTex1);
    px = gl.Read();
    EXPECT_TRUE(Near(gl.At(px, 50, 50), 0xFF808080u)) << std::hex << gl.At(px, 50, 50);
    // Red times 0x80 gives 0x80 in the red channel and leaves the others at 0. The white texel
    // above gives 0x80 in all three.
    EXPECT_TRUE(Near(gl.At(px, 10, 10), 0xFF800000u)) << std::hex << gl.At(px, 10, 10);
    d.SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg2);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    DrawList(d, quad, kFvfXyz | kFvfDiffuse | kFvfTex1);
    px = gl.Read();
    // This is the red texel's corner. An even grey shows that the texture no longer takes part in
    // the colour, although it is still bound.
    EXPECT_TRUE(Near(gl.At(px, 10, 10), 0xFF808080u)) << std::hex << gl.At(px, 10, 10);
}

// Pre-transformed vertices cover the pixels whose integer centres lie inside.
TEST(GlDevice, PretransformedQuadFollowsThePixelCentreRule) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    // The rectangle covers columns 10 to 29 and rows 10 to 19. A centre exactly on the left or top
    // edge belongs to it and one on the right or bottom edge does not, so 10 is drawn and 30 is
    // not. OpenGL puts centres at half pixels, so the device has to make up for the difference.
    DrawList(d, ScreenRect(10, 10, 30, 20, kRed), kFvfXyzRhw | kFvfDiffuse);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 10, 10), kRed);
    EXPECT_EQ(gl.At(px, 29, 19), kRed);
    EXPECT_EQ(gl.At(px, 9, 15), kGrey);
    EXPECT_EQ(gl.At(px, 30, 15), kGrey);
    EXPECT_EQ(gl.At(px, 20, 9), kGrey);
    EXPECT_EQ(gl.At(px, 20, 20), kGrey);
}

// Pre-transformed vertices carry a texture and then run the alpha test. In the second part the
// clear makes the picture grey again, so a rejected draw reads grey and an accepted one reads the
// red texel.
TEST(GlDevice, PretransformedTexturedQuadDrawsTextureAndAlphaTest) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    Ref<Texture> tex = FourColourTexture(d);
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetTexture(0, tex.Get());
    std::vector<ScreenVertex> quad = TexturedScreenQuad(kWhite);
    DrawList(d, quad, kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 10, 10), kRed);
    EXPECT_EQ(gl.At(px, 50, 50), kWhite);

    // Alpha test: vertex alpha 5 fails "greater or equal 6"; 6 passes.
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    d.SetRenderState(RenderState::AlphaTestEnable, 1);
    d.SetRenderState(RenderState::AlphaRef, 6);
    d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
    // The texels have alpha 0xFF and would pass by themselves. Taking alpha from the vertex while
    // colour still comes from the default operation puts the value under test at exactly 5 or 6.
    d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg2);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    for (auto& v : quad) v.colour = 0x05FFFFFFu;
    DrawList(d, quad, kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 10, 10), kGrey);
    for (auto& v : quad) v.colour = 0x06FFFFFFu;
    DrawList(d, quad, kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    px = gl.Read();
    // The top byte is masked off because the passing fragment has alpha 6, not the 0xFF of kRed.
    EXPECT_EQ(gl.At(px, 10, 10) & 0xFFFFFF, kRed & 0xFFFFFF);
}

// Each fixed-function draw runs a program made for its switches: every stage
// operation, argument, alpha test and fog setting must still give what the
// stage computes.
TEST(GlDevice, FixedFunctionStageOperationsAlphaTestsAndFog) {
    // The test walks through three groups of settings on one device: stage operations, alpha
    // functions, then fog. The later groups keep the stage set-up made just before the alpha loop,
    // so moving a group changes its expected colours.
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    // The channels all differ between texel and vertex, so a swapped argument or channel changes
    // the result. The texture has a single pixel, which makes the texture coordinates irrelevant.
    constexpr uint32_t kTexel = 0x804080C0u, kVertex = 0xFF804020u;
    Ref<Texture> tex = PixelTexture(d, 1, {kTexel});
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetTexture(0, tex.Get());
    std::vector<ScreenVertex> quad = TexturedScreenQuad(kVertex);
    // Takes the states as they stand, draws the quad on fresh grey and returns the centre pixel
    // without its alpha. It captures `quad` by reference, so recolouring the vertices affects the
    // next call. A result of 0x404040 means the draw was rejected.
    auto drawn = [&] {
        d.Clear(kClearTarget, kGrey, 1.0f, 0);
        DrawList(d, quad, kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
        return gl.At(gl.Read(), 32, 32) & 0xFFFFFFu;
    };

    // One row of the table: the operation, its two arguments and the colour expected in the low 24
    // bits.
    struct Stage {
        uint32_t op, arg1, arg2, rgb;
    };
    // Modulate works per channel on values out of 255: 0x40 * 0x80 / 255 is 32, or 0x20, and 0xC0
    // * 0x20 / 255 is 24, or 0x18. The 2x and 4x rows scale that product to 0x404030 and 0x808060.
    // Add gives 0x40 + 0x80 = 0xC0 and 0xC0 + 0x20 = 0xE0, so no channel reaches the limit.
    const Stage stages[] = {
        {kTopDisable, kTaTexture, kTaDiffuse, 0x804020},     // the vertex colour
        {kTopSelectArg1, kTaTexture, kTaDiffuse, 0x4080C0},  // the texture
        {kTopSelectArg2, kTaTexture, kTaDiffuse, 0x804020},
        {kTopSelectArg1, kTaCurrent, kTaTexture, 0x804020},  // "current" on the first stage: the vertex colour
        {kTopModulate, kTaTexture, kTaDiffuse, 0x202018},
        {kTopModulate2x, kTaTexture, kTaDiffuse, 0x404030},
        {kTopModulate4x, kTaTexture, kTaDiffuse, 0x808060},
        {kTopAdd, kTaTexture, kTaDiffuse, 0xC0C0E0},
        {13, kTaTexture, kTaDiffuse, 0x804020},              // an operation not computed: the vertex colour
    };
    // Operation and both arguments are set for each row, so no row inherits a setting from the one
    // before.
    for (const Stage& s : stages) {
        d.SetTextureStageState(0, TextureStageState::ColorOp, s.op);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, s.arg1);
        d.SetTextureStageState(0, TextureStageState::ColorArg2, s.arg2);
        const uint32_t got = drawn();
        // A slack of 2 absorbs rounding: the exact product for 4x is 128.5, which may end up on
        // either side. Near also compares the top byte, which is 0 in both values here.
        EXPECT_TRUE(Near(got, s.rgb, 2)) << "op " << s.op << " args " << s.arg1 << ", " << s.arg2 << ": " << std::hex
                                         << got << " for " << s.rgb;
    }

    // The alpha test against the vertex alpha 0x40 and the reference 0x40.
    d.SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg2);
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    for (auto& v : quad) v.colour = 0x40804020u;
    d.SetRenderState(RenderState::AlphaTestEnable, 1);
    d.SetRenderState(RenderState::AlphaRef, 0x40);
    // With value and reference equal, the functions that include equality pass and the strict ones
    // fail. The order is the fragment's alpha compared with the reference.
    const std::pair<uint32_t, bool> tests[] = {
        {kCmpNever, false},  {kCmpLess, false},     {kCmpEqual, true},         {kCmpLessEqual, true},
        {kCmpGreater, false}, {kCmpNotEqual, false}, {kCmpGreaterEqual, true}, {kCmpAlways, true},
    };
    for (auto [func, passes] : tests) {
        d.SetRenderState(RenderState::AlphaFunc, func);
        EXPECT_EQ(drawn(), passes ? 0x4080C0u : (kGrey & 0xFFFFFFu)) << "alpha function " << func;
    }
    d.SetRenderState(RenderState::AlphaTestEnable, 0);
    // Never would reject every fragment if it were still consulted. The texture colour shows that
    // the enable switch wins over the function.
    d.SetRenderState(RenderState::AlphaFunc, kCmpNever);
    EXPECT_EQ(drawn(), 0x4080C0u) << "a function without the test";

    // Linear fog halfway: the colour goes half towards the fog's; screen
    // vertices take no fog.
    d.SetRenderState(RenderState::FogEnable, 1);
    d.SetRenderState(RenderState::FogVertexMode, kFogLinear);
    d.SetRenderState(RenderState::FogColor, 0xFF0000FFu);
    const float start = 0.0f, end = 1.0f;
    uint32_t bits;
    // Render states are 32-bit integers, and the fog range is passed as the bit pattern of a
    // float. A plain conversion would store 1 for 1.0f instead of 0x3F800000.
    std::memcpy(&bits, &start, 4);
    d.SetRenderState(RenderState::FogStart, bits);
    std::memcpy(&bits, &end, 4);
    d.SetRenderState(RenderState::FogEnd, bits);
    EXPECT_EQ(drawn(), 0x4080C0u) << "screen vertices in fog";
    // These vertices go through the transforms, which are still at their defaults, and so can take
    // fog. Their depth of 0.5 lies halfway between start 0 and end 1.
    std::vector<TexturedVertex> world = {
        {-1, 1, 0.5f, kWhite, 0, 0}, {1, 1, 0.5f, kWhite, 1, 0},  {-1, -1, 0.5f, kWhite, 0, 1},
        {1, 1, 0.5f, kWhite, 1, 0},  {1, -1, 0.5f, kWhite, 1, 1}, {-1, -1, 0.5f, kWhite, 0, 1}};
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    DrawList(d, world, kFvfXyz | kFvfDiffuse | kFvfTex1);
    const uint32_t fogged = gl.At(gl.Read(), 32, 32) & 0xFFFFFFu;
    // The fog factor is (1 - 0.5) / (1 - 0) = 0.5. The texel 0x4080C0 keeps half of each channel,
    // and the blue fog adds half of 0xFF to the last: 0x20, 0x40 and 96 + 127.5 = 223.5, about
    // 0xE0.
    EXPECT_TRUE(Near(fogged, 0x2040E0, 2)) << std::hex << fogged;
}

// White at alpha 0x80 over black gives 255 * 128 / 255 + 0 = 128, or 0x80 per channel. The back
// buffer format has no alpha channel, so the expected top byte is 0xFF whatever the blend computes
// for alpha.
TEST(GlDevice, AlphaBlendingMixesWithTheTarget) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    // Colour and alpha are both taken straight from the vertex, as no texture is bound in this
    // test.
    d.SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    DrawList(d, ScreenRect(0, 0, 64, 64, 0x80FFFFFFu), kFvfXyzRhw | kFvfDiffuse);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_TRUE(Near(gl.At(px, 32, 32), 0xFF808080u)) << std::hex << gl.At(px, 32, 32);
}

// Shadow volumes: an occluder in the middle third, a front face in front of
// it and a back face behind it. Counting with z-fail marks the middle third.
void DrawOccluderAndClear(Device& d) {
    // Prepares one counting round. The states come first because an earlier round leaves stencil
    // testing on, depth writes off and culling disabled. The clear then resets colour, depth and
    // stencil, and the occluder goes in last with depth 0.5 in columns 22 to 43. It has the clear
    // colour, so it matters only through its depth.
    d.SetRenderState(RenderState::StencilEnable, 0);
    d.SetRenderState(RenderState::ColorWriteEnable, 0xF);
    d.SetRenderState(RenderState::ZWriteEnable, 1);
    d.SetRenderState(RenderState::CullMode, kCullCCW);
    d.Clear(kClearTarget | kClearZBuffer | kClearStencil, kGrey, 1.0f, 0);
    DrawList(d, ScreenRect(22, 0, 44, 64, kGrey, 0.5f), kFvfXyzRhw | kFvfDiffuse);
}

// Swaps the second and third corner of each triangle, which turns its winding round but leaves the
// covered area as it was. The vector is a copy, so the caller's list is unchanged. Writing the
// bound as i + 2 also keeps lists shorter than three from underflowing.
std::vector<ScreenColourVertex> Reversed(std::vector<ScreenColourVertex> v) {
    for (size_t i = 0; i + 2 < v.size(); i += 3) std::swap(v[i + 1], v[i + 2]);
    return v;
}

// Makes the following draws affect the stencil buffer alone. Depth writes are off so that one
// volume face cannot hide the other, and the stencil comparison lets everything pass, so the depth
// test decides which operation runs. The operations are left to the caller.
void VolumeStates(Device& d) {
    d.SetRenderState(RenderState::ZWriteEnable, 0);
    d.SetRenderState(RenderState::ColorWriteEnable, 0);
    d.SetRenderState(RenderState::StencilEnable, 1);
    d.SetRenderState(RenderState::StencilFunc, kCmpAlways);
}

// Turns stencil counts into colours: 0 becomes green, 1 red and 255 blue, and any other count
// keeps the picture below. On return culling is off, stencil testing is on and depth writes are
// still off, which is why a new round starts with DrawOccluderAndClear.
std::vector<uint32_t> ShowStencil(GlDevice& gl) {
    Device& d = *gl.device;
    // Two-sided mode goes off so that the single set of stencil states below applies to the
    // full-screen rectangles.
    d.SetRenderState(RenderState::TwoSidedStencilMode, 0);
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetRenderState(RenderState::ColorWriteEnable, 0xF);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::StencilEnable, 1);
    // The three rectangles must read the counts without changing them. At a given pixel at least
    // two of them fail the comparison, so the fail operation has to be Keep as well.
    d.SetRenderState(RenderState::StencilFail, kStencilKeep);
    d.SetRenderState(RenderState::StencilZFail, kStencilKeep);
    d.SetRenderState(RenderState::StencilPass, kStencilKeep);
    const std::pair<uint32_t, uint32_t> shades[] = {{0, kGreen}, {1, kRed}, {255, kBlue}};
    for (auto [ref, colour] : shades) {
        d.SetRenderState(RenderState::StencilFunc, kCmpEqual);
        d.SetRenderState(RenderState::StencilRef, ref);
        DrawList(d, ScreenRect(0, 0, 64, 64, colour), kFvfXyzRhw | kFvfDiffuse);
    }
    d.SetRenderState(RenderState::ZEnable, 1);
    return gl.Read();
}

// Three ways of counting the same two faces. By column, 5 has the front face only, 32 has front
// (0.3), occluder (0.5) and back (0.8), and 58 has the back face only. With z-fail counting just
// the back face at column 32 fails the depth test, so the count is 1 there and 0 at the sides.
TEST(GlDevice, ShadowVolumeCountTwoSidedAndTwoPassAgree) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    // Clockwise (front) face in front of the occluder over the left two thirds,
    // counter-clockwise (back) face behind it over the right two thirds.
    auto front = ScreenRect(0, 0, 44, 64, kWhite, 0.3f);
    auto back = Reversed(ScreenRect(22, 0, 64, 64, kWhite, 0.8f));

    // One pass, two-sided stencil: back faces increment where the depth test
    // fails, front faces decrement there.
    DrawOccluderAndClear(d);
    VolumeStates(d);
    // Both windings must reach the stencil stage in one pass. The plain states then serve
    // clockwise faces and the Ccw ones counter-clockwise faces.
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetRenderState(RenderState::TwoSidedStencilMode, 1);
    d.SetRenderState(RenderState::StencilZFail, kStencilDecr);
    d.SetRenderState(RenderState::CcwStencilFunc, kCmpAlways);
    d.SetRenderState(RenderState::CcwStencilZFail, kStencilIncr);
    DrawList(d, front, kFvfXyzRhw | kFvfDiffuse);
    DrawList(d, back, kFvfXyzRhw | kFvfDiffuse);
    std::vector<uint32_t> twoSided = ShowStencil(gl);
    EXPECT_EQ(gl.At(twoSided, 5, 30), kGreen);    // lit: count 0
    EXPECT_EQ(gl.At(twoSided, 32, 30), kRed);     // in shadow: count 1
    EXPECT_EQ(gl.At(twoSided, 58, 30), kGreen);

    // Two passes, one-sided: back faces first (culling the clockwise ones).
    DrawOccluderAndClear(d);
    VolumeStates(d);
    d.SetRenderState(RenderState::TwoSidedStencilMode, 0);
    // Culling clockwise faces leaves the back face. Both lists are drawn in each pass, and the
    // cull mode picks the one that counts.
    d.SetRenderState(RenderState::CullMode, kCullCW);
    d.SetRenderState(RenderState::StencilZFail, kStencilIncr);
    DrawList(d, front, kFvfXyzRhw | kFvfDiffuse);
    DrawList(d, back, kFvfXyzRhw | kFvfDiffuse);
    // The second pass keeps the front face and decrements. Increments go first, as in the usual
    // order for one-sided counting, so that a matching pair need not pass through a wrapped value.
    d.SetRenderState(RenderState::CullMode, kCullCCW);
    d.SetRenderState(RenderState::StencilZFail, kStencilDecr);
    DrawList(d, front, kFvfXyzRhw | kFvfDiffuse);
    DrawList(d, back, kFvfXyzRhw | kFvfDiffuse);
    std::vector<uint32_t> twoPass = ShowStencil(gl);
    // The entire pictures are compared, so a difference at any edge of the three regions counts
    // too.
    EXPECT_EQ(twoPass, twoSided);

    // Depth-pass counting of the same volume: the front face increments where it
    // is seen, the back face decrements where it is seen (no occluder).
    DrawOccluderAndClear(d);
    VolumeStates(d);
    d.SetRenderState(RenderState::CullMode, kCullNone);
    d.SetRenderState(RenderState::TwoSidedStencilMode, 1);
    d.SetRenderState(RenderState::StencilZFail, kStencilKeep);
    d.SetRenderState(RenderState::StencilPass, kStencilIncr);
    // The first round left this at increment, and ShowStencil resets only the plain operations.
    // Without this the hidden back face would raise the count at column 32 to 2, which no shade
    // shows.
    d.SetRenderState(RenderState::CcwStencilZFail, kStencilKeep);
    d.SetRenderState(RenderState::CcwStencilPass, kStencilDecr);
    DrawList(d, front, kFvfXyzRhw | kFvfDiffuse);
    DrawList(d, back, kFvfXyzRhw | kFvfDiffuse);
    std::vector<uint32_t> depthPass = ShowStencil(gl);
    EXPECT_EQ(gl.At(depthPass, 5, 30), kRed);     // front seen: 1
    EXPECT_EQ(gl.At(depthPass, 32, 30), kRed);    // front seen, back hidden: 1
    EXPECT_EQ(gl.At(depthPass, 58, 30), kBlue);   // only the back seen: wraps to 255
}

// A picture passes from a 16 x 16 target to a 32 x 32 one, then through sampling into the back
// buffer, then straight into part of it. Red stays above blue at each step, so a vertical flip in
// one of the paths is caught where it happens.
TEST(GlDevice, RenderTargetDrawnThenStretchedIntoAnother) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    Ref<Texture> small, big;
    ASSERT_EQ(d.CreateTexture(16, 16, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, small), Result::Ok);
    ASSERT_EQ(d.CreateTexture(32, 32, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, big), Result::Ok);
    Ref<Surface> smallSurf = small->GetSurfaceLevel(0), bigSurf = big->GetSurfaceLevel(0);
    // Holds the original back buffer so that it can be made the target again after the small
    // texture.
    Ref<Surface> saved;
    ASSERT_EQ(d.GetRenderTarget(0, saved), Result::Ok);

    // Drawing into the small target: its viewport becomes the whole target.
    ASSERT_EQ(d.SetRenderTarget(0, smallSurf.Get()), Result::Ok);
    Viewport vp;
    d.GetViewport(vp);
    EXPECT_EQ(vp.width, 16u);
    EXPECT_EQ(vp.height, 16u);
    // The rest of the test works without a depth buffer: the depth test goes off and the later
    // clears name the colour target alone.
    d.SetDepthStencilSurface(nullptr);
    d.Clear(kClearTarget, kBlue, 1.0f, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    DrawList(d, ScreenRect(0, 0, 16, 8, kRed), kFvfXyzRhw | kFvfDiffuse);   // top half red
    std::vector<uint32_t> sp;
    ASSERT_EQ(d.ReadSurface(smallSurf.Get(), sp), Result::Ok);
    // The read-back is 16 pixels wide, so index 0 is the top-left pixel and 15 * 16 the first
    // pixel of the bottom row.
    EXPECT_EQ(sp[0], kRed);
    EXPECT_EQ(sp[15 * 16], kBlue);

    // Null rectangles stand for the whole surfaces, which doubles the size here. The colour border
    // moves to row 16, and the probes at rows 2 and 29 stay away from the blend that linear
    // filtering makes there.
    ASSERT_EQ(d.StretchRect(smallSurf.Get(), nullptr, bigSurf.Get(), nullptr, kTexfLinear), Result::Ok);
    std::vector<uint32_t> bp;
    ASSERT_EQ(d.ReadSurface(bigSurf.Get(), bp), Result::Ok);
    EXPECT_EQ(bp[2 * 32 + 2], kRed);
    EXPECT_EQ(bp[29 * 32 + 29], kBlue);

    // Back to the back buffer; a target texture is sampled top row at v = 0.
    ASSERT_EQ(d.SetRenderTarget(0, saved.Get()), Result::Ok);
    Ref<Surface> autoDepth;
    d.SetTexture(0, big.Get());
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    std::vector<ScreenVertex> quad = TexturedScreenQuad(kWhite);
    DrawList(d, quad, kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 32, 5), kRed);
    EXPECT_EQ(gl.At(px, 32, 58), kBlue);

    // And straight into part of the back buffer.
    Rect dst{0, 32, 32, 64};
    ASSERT_EQ(d.StretchRect(smallSurf.Get(), nullptr, saved.Get(), &dst, kTexfPoint), Result::Ok);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 10, 34), kRed);
    EXPECT_EQ(gl.At(px, 10, 62), kBlue);
    EXPECT_EQ(gl.At(px, 40, 62), kBlue);   // the quad drawn before
}

// An 8 x 4 picture placed at (5, 6) covers columns 5 to 12 and rows 6 to 9. The probes take its
// first and last pixel and then one step past the right and bottom edges.
TEST(GlDevice, SystemMemoryPictureCopiesOntoTheBackBuffer) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    Ref<Surface> pic;
    ASSERT_EQ(d.CreateOffscreenPlainSurface(8, 4, Format::X8R8G8B8, Pool::SystemMem, pic), Result::Ok);
    LockedRect lr;
    ASSERT_EQ(pic->LockRect(lr, nullptr, 0), Result::Ok);
    // The rows are addressed by pitch, as in PixelTexture. Only the first row is red, which shows
    // whether the copy keeps the top at the top.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = y == 0 ? kRed : kGreen;
    pic->UnlockRect();
    Ref<Surface> bb;
    d.GetBackBuffer(0, bb);
    Point at{5, 6};
    ASSERT_EQ(d.UpdateSurface(pic.Get(), nullptr, bb.Get(), &at), Result::Ok);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 5, 6), kRed);
    EXPECT_EQ(gl.At(px, 12, 9), kGreen);
    EXPECT_EQ(gl.At(px, 13, 9), kGrey);
    EXPECT_EQ(gl.At(px, 5, 10), kGrey);
    // A picture that would spill over the edge is refused.
    Point out{60, 0};
    EXPECT_EQ(d.UpdateSurface(pic.Get(), nullptr, bb.Get(), &out), Result::InvalidCall);
}

// The target is 40 x 30 and the two rectangles sit at unlike corners, so swapped sizes, a mirrored
// picture or exchanged red and blue would all give mismatches.
TEST(GlDevice, ScreenshotBmpLoadsBackWithTheSamePixels) {
    test::TempTree tree;
    GlDevice gl(40, 30);
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.Clear(kClearTarget, 0xFF102030u, 1.0f, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    DrawList(d, ScreenRect(3, 2, 20, 9, 0xFFC08040u), kFvfXyzRhw | kFvfDiffuse);
    DrawList(d, ScreenRect(25, 20, 40, 30, 0xFF00FF7Fu), kFvfXyzRhw | kFvfDiffuse);
    Ref<Surface> bb;
    d.GetBackBuffer(0, bb);
    ASSERT_TRUE(SaveSurfaceToBmp(d, bb.Get(), "zq_screen0000.bmp"));
    std::vector<uint32_t> expected = gl.Read();

    int w = 0, h = 0, n = 0;
    // The bare name goes to the save call, while the image loader needs a real path, so the name
    // is resolved here before loading.
    std::string path = plat::ResolvePath("zq_screen0000.bmp");
    // Asking for 3 channels fixes the result at three bytes per pixel whatever the file holds; `n`
    // receives the file's own channel count.
    stbi_uc* img = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 30);
    // Differences are counted and checked once, so a wrong picture gives one failure instead of up
    // to 1200.
    size_t mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = img + (size_t(y) * w + x) * 3;
            // The loader delivers red, green, blue from the top row down. They are packed into the
            // ARGB order of the read-back, with 0xFF for the alpha that was not loaded.
            uint32_t got = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (got != expected[size_t(y) * w + x]) ++mismatches;
        }
    stbi_image_free(img);
    EXPECT_EQ(mismatches, 0u);
    // Pixel (3, 2) is the first one of the first rectangle. Checking it rules out that two blank
    // pictures were found equal.
    EXPECT_EQ(expected[2 * 40 + 3], 0xFFC08040u);
}

// Runs a custom program through one draw and then through changes of alpha test and uniforms. The
// vertices, indices, texture and block stay bound throughout, so the later draws change just the
// states and values they are about.
TEST(GlDevice, ProgramsDrawWithDeclarationsUniformsAndBlocks) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    // The text in front supplies gfx_PixelOffset and gfxAlphaTest, which the shaders use without
    // declaring. The position stands left of the matrix, matching the row-vector convention. The
    // Bones block is declared alike in both shaders, as linking requires for a block of the same
    // name.
    std::string vs = std::string(kProgramConventionGlsl) + R"(
in vec3 inPosition;
in vec2 inTexCoord0;
uniform mat4 g_mWorldViewProjection;
layout(std140) uniform Bones { vec4 g_Tint[2]; };
out vec2 uv;
void main() {
    gl_Position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
    gl_Position.xy += gfx_PixelOffset * gl_Position.w;
    uv = inTexCoord0;
}
)";
    std::string fs = std::string(kProgramConventionGlsl) + R"(
in vec2 uv;
uniform vec4 g_Colour;
uniform sampler2D g_Texture;
layout(std140) uniform Bones { vec4 g_Tint[2]; };
out vec4 fragColor;
void main() {
    vec4 c = g_Colour * texture(g_Texture, uv) * g_Tint[1];
    gfxAlphaTest(c.a);
    fragColor = c;
}
)";
    Ref<Program> prog;
    std::string log;
    ASSERT_EQ(d.CreateProgram(vs, fs, prog, &log), Result::Ok) << log;
    const UniformInfo* wvp = prog->FindUniform("g_mWorldViewProjection");
    const UniformInfo* colour = prog->FindUniform("g_Colour");
    const UniformInfo* sampler = prog->FindUniform("g_Texture");
    ASSERT_TRUE(wvp && colour && sampler);
    EXPECT_EQ(wvp->type, UniformType::Mat4);
    int bones = prog->FindUniformBlock("Bones");
    ASSERT_GE(bones, 0);

    // The 64-byte mesh vertex: position, normal, tangent, binormal, two uv sets.
    const VertexElement mesh[] = {
        {0, 0, DeclType::Float3, DeclUsage::Position, 0},  {0, 12, DeclType::Float3, DeclUsage::Normal, 0},
        {0, 24, DeclType::Float3, DeclUsage::Tangent, 0},  {0, 36, DeclType::Float3, DeclUsage::Binormal, 0},
        {0, 48, DeclType::Float2, DeclUsage::TexCoord, 0}, {0, 56, DeclType::Float2, DeclUsage::TexCoord, 1}};
    Ref<VertexDeclaration> decl;
    ASSERT_EQ(d.CreateVertexDeclaration(mesh, 6, decl), Result::Ok);
    struct MeshVertex {
        float p[3], n[3], t[3], b[3], uv0[2], uv1[2];
    };
    // The declaration's offsets and the stride of 64 passed to SetStreamSource hold only while the
    // struct has no padding.
    static_assert(sizeof(MeshVertex) == 64);
    std::vector<MeshVertex> verts(4);
    // Each corner is x, y, u, v, in the order top left, top right, bottom left, bottom right.
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        verts[size_t(i)] = {};
        verts[size_t(i)].p[0] = corners[i][0];
        verts[size_t(i)].p[1] = corners[i][1];
        verts[size_t(i)].p[2] = 0.5f;
        verts[size_t(i)].uv0[0] = corners[i][2];
        verts[size_t(i)].uv0[1] = corners[i][3];
    }
    // The format code is 0 because the vertex declaration describes the layout.
    Ref<VertexBuffer> vb = MakeBuffer(d, verts, 0);
    Ref<IndexBuffer> ib;
    ASSERT_EQ(d.CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, ib), Result::Ok);
    uint16_t* idx = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), Result::Ok);
    // Both triangles run clockwise: top left, top right, bottom left, then top right, bottom
    // right, bottom left. The other winding would be culled by default. Six 16-bit indices take
    // the 12 bytes of the buffer.
    const uint16_t list[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(idx, list, sizeof list);
    ib->Unlock();

    Ref<Texture> tex = FourColourTexture(d);
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    d.SetVertexDeclaration(decl.Get());
    d.SetStreamSource(0, vb.Get(), 0, 64);
    d.SetIndices(ib.Get());
    // Slot 3 is used instead of 0, so the texture appears only if the sampler uniform set below
    // really selects the slot.
    d.SetTexture(3, tex.Get());
    ASSERT_EQ(d.SetProgram(prog.Get()), Result::Ok);
    Matrix4 identity;
    EXPECT_EQ(d.SetUniformFloats(wvp->location, &identity.m[0][0], 1), Result::Ok);
    // The factors are all 1.0, so the first draw shows the texel multiplied by the tint alone.
    const float half[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(d.SetUniformFloats(colour->location, half, 1), Result::Ok);
    int32_t stage = 3;
    EXPECT_EQ(d.SetUniformInts(sampler->location, &stage, 1), Result::Ok);
    // Two vec4 values in std140 layout, 16 bytes each. The shader reads the second, which halves
    // green; reading the first would make the picture black. The green texel becomes 0x008000 and
    // the white one 0xFF80FF.
    const float tint[8] = {0, 0, 0, 0, 1.0f, 0.5f, 1.0f, 1.0f};
    EXPECT_EQ(d.SetUniformBlock(bones, tint, sizeof tint), Result::Ok);
    // An integer does not fit a matrix uniform and is refused. The draw that follows relies on the
    // identity set earlier, so the refused call must leave it in place.
    EXPECT_EQ(d.SetUniformInts(wvp->location, &stage, 1), Result::InvalidCall);   // wrong kind
    ASSERT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), Result::Ok);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_TRUE(Near(gl.At(px, 10, 10), 0xFFFF0000u)) << std::hex << gl.At(px, 10, 10);
    EXPECT_TRUE(Near(gl.At(px, 50, 10), 0xFF008000u, 2)) << std::hex << gl.At(px, 50, 10);
    EXPECT_TRUE(Near(gl.At(px, 50, 50), 0xFFFF80FFu, 2)) << std::hex << gl.At(px, 50, 50);

    // The device's alpha test reaches the program through gfxAlphaTest.
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    // Alpha 0.01 is about 2.6 out of 255, below the reference 6, so the draw is discarded and the
    // grey stays.
    const float faint[4] = {1.0f, 1.0f, 1.0f, 0.01f};
    d.SetUniformFloats(colour->location, faint, 1);
    d.SetRenderState(RenderState::AlphaTestEnable, 1);
    d.SetRenderState(RenderState::AlphaRef, 6);
    d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
    d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 10, 10), kGrey);

    // With the test off again (or comparing ALWAYS) the draw goes through the
    // program built without the test, which has every value set since.
    for (uint32_t func : {0u, uint32_t(kCmpAlways)}) {
        d.SetRenderState(RenderState::AlphaTestEnable, func ? 1 : 0);
        d.SetRenderState(RenderState::AlphaFunc, func ? func : uint32_t(kCmpGreaterEqual));
        // Red is halved here and green by the tint, so the white texel gives 0x8080FF and the red
        // one 0x800000.
        const float dim[4] = {0.5f, 1.0f, 1.0f, 0.01f};
        d.SetUniformFloats(colour->location, dim, 1);
        d.Clear(kClearTarget, kGrey, 1.0f, 0);
        d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
        px = gl.Read();
        EXPECT_TRUE(Near(gl.At(px, 10, 10), 0xFF800000u, 2)) << std::hex << gl.At(px, 10, 10);
        EXPECT_TRUE(Near(gl.At(px, 50, 50), 0xFF8080FFu, 2)) << std::hex << gl.At(px, 50, 50);
        // A second change of colour in the same state shows that values keep arriving. The green
        // texel is back to the tint alone, 0x008000.
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        d.SetUniformFloats(colour->location, white, 1);
        d.Clear(kClearTarget, kGrey, 1.0f, 0);
        d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
        px = gl.Read();
        EXPECT_TRUE(Near(gl.At(px, 50, 10), 0xFF008000u, 2)) << std::hex << gl.At(px, 50, 10);
    }
    // And back to the test: the program with it has the values too.
    d.SetRenderState(RenderState::AlphaTestEnable, 1);
    d.SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
    // The colour was opaque white just before, which would pass. Grey comes out only if this faint
    // value reaches the variant with the test.
    d.SetUniformFloats(colour->location, faint, 1);
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 10, 10), kGrey);
    d.SetRenderState(RenderState::AlphaTestEnable, 0);
}

// The fragment shader is valid and the vertex shader uses an undeclared name. Creation must fail,
// leave the reference empty and name the failing stage in the log.
TEST(GlDevice, BrokenShaderReportsTheCompilerText) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Ref<Program> prog;
    std::string log;
    EXPECT_NE(gl.device->CreateProgram("void main() { gl_Position = nope; }", "out vec4 c; void main() { c = vec4(1); }",
                                       prog, &log),
              Result::Ok);
    EXPECT_FALSE(prog);
    EXPECT_NE(log.find("vertex shader"), std::string::npos) << log;
}

TEST(GlDevice, GraphicsAnswersFormatsFromTheDriver) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Graphics& g = *gl.graphics;
    EXPECT_TRUE(g.CheckBackBufferFormat(Format::X8R8G8B8));
    EXPECT_TRUE(g.CheckDepthStencil(Format::X8R8G8B8, Format::D16));
    EXPECT_TRUE(g.CheckDepthStencil(Format::X8R8G8B8, Format::D24S8));
    // Formats without a GL counterpart are never offered.
    EXPECT_FALSE(g.CheckDepthStencil(Format::X8R8G8B8, Format::D15S1));
    EXPECT_FALSE(g.CheckDepthStencil(Format::X8R8G8B8, Format::D24X4S4));
    DeviceCaps caps = gl.device->GetDeviceCaps();
    EXPECT_GE(caps.pixelShaderVersion, ShaderVersion(3, 0));
    EXPECT_TRUE(caps.stencilCaps & kStencilCapsTwoSided);
    // The text depends on the driver, so the test asks only that there is one.
    EXPECT_FALSE(g.GetAdapterIdentifier().description.empty());
}

// Follows the loss of a device in order: a hidden window gives DeviceLost, and even Reset is
// refused then. Showing the window is not enough by itself; the state is DeviceNotReset until a
// Reset succeeds.
TEST(GlDevice, HiddenWindowLosesTheDeviceUntilReset) {
    GlDevice gl(32, 32);
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    ASSERT_EQ(d.TestCooperativeLevel(), Result::Ok);
    // The window handle is an SDL window underneath, which lets the test hide it directly.
    SDL_HideWindow(reinterpret_cast<SDL_Window*>(gl.window));
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(d.Present(), Result::DeviceLost);
    EXPECT_EQ(d.Reset(gl.params), Result::DeviceLost);
    SDL_ShowWindow(reinterpret_cast<SDL_Window*>(gl.window));
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceNotReset);
    // A changed copy, so gl.params keeps the old width of 32. GlDevice::At would index rows with
    // that old width, which is why the check below takes the last pixel instead.
    PresentParams bigger = gl.params;
    bigger.backBufferWidth = 48;
    ASSERT_EQ(d.Reset(bigger), Result::Ok);
    EXPECT_EQ(d.TestCooperativeLevel(), Result::Ok);
    d.Clear(kClearTarget, kRed, 1.0f, 0);
    // The back buffer is fetched after the Reset, so its description is that of the new
    // 48-pixel-wide buffer.
    Ref<Surface> bb;
    d.GetBackBuffer(0, bb);
    EXPECT_EQ(bb->GetDesc().width, 48u);
    std::vector<uint32_t> px;
    ASSERT_EQ(d.ReadSurface(bb.Get(), px), Result::Ok);
    EXPECT_EQ(px.back(), kRed);
    EXPECT_EQ(d.Present(), Result::Ok);
}

// Where Present puts the picture in the window: whole when the shapes agree,
// else as large as fits with its aspect kept, in the middle, bars around.
TEST(GlDevice, PresentFitsThePictureWithItsAspectKept) {
    // Picture size, window size and the expected place. The scale is the smaller of the two
    // ratios: for 800 x 600 in 1366 x 768 that is 1.28 from the height, giving 1024 x 768 and
    // (1366 - 1024) / 2 = 171 on each side. In the 1 x 1 window the height of 0.75 rounds up to 1.
    struct Case {
        uint32_t pw, ph;
        int ww, wh;
        int x, y, w, h;
    } cases[] = {
        {640, 480, 640, 480, 0, 0, 640, 480},       // a window at the mode's size
        {640, 480, 1280, 960, 0, 0, 1280, 960},     // the same shape, larger
        {640, 480, 1280, 1024, 0, 32, 1280, 960},   // a 5:4 screen: bars above and below
        {640, 480, 1920, 1080, 240, 0, 1440, 1080}, // a wide screen: bars left and right
        {800, 600, 1366, 768, 171, 0, 1024, 768},   // odd leftovers split, the picture rounded
        {1024, 768, 1, 1, 0, 0, 1, 1},
        {0, 480, 1280, 1024, 0, 0, 1280, 1024},     // no picture: the whole window
        {640, 480, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        plat::gfx::PictureRect r = plat::gfx::FitIntoWindow(c.pw, c.ph, c.ww, c.wh);
        EXPECT_EQ(r.x, c.x) << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(r.y, c.y) << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(r.width, c.w) << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(r.height, c.h) << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
    }
}

TEST(GlDevice, PresentShowsTheTopRowAtTheTopThroughTheGammaRamp) {
    GlDevice gl(32, 32);
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    std::vector<uint32_t> shown;
    // From here each Present fills `shown` with what the window gets. The device holds a pointer
    // to this local vector, so it is detached at the end, before the vector is destroyed ahead of
    // the device.
    d.CapturePresented(&shown);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    DrawList(d, ScreenRect(0, 0, 32, 8, 0xFFFF8000u), kFvfXyzRhw | kFvfDiffuse);   // a band at the top
    ASSERT_EQ(d.Present(), Result::Ok);
    ASSERT_EQ(shown.size(), 32u * 32u);
    // Row 2 lies in the band of rows 0 to 7 and row 28 far below it, so a picture presented upside
    // down would swap the two results.
    EXPECT_EQ(shown[2 * 32 + 16], 0xFFFF8000u);
    EXPECT_EQ(shown[28 * 32 + 16], kGrey);

    // A ramp that halves red and leaves the rest: the window shows it, the
    // back buffer (and so screenshots) keep the drawn colours.
    GammaRamp ramp = IdentityGammaRamp();
    // Ramp entries are 16-bit. Input 255 gives 255 * 128 = 32640, which is 127 or 0x7F out of 255,
    // and input 0x40 gives 8192, about 0x20. Green and blue keep the identity.
    for (int i = 0; i < 256; ++i) ramp.red[i] = uint16_t(i * 128);
    d.SetGammaRamp(ramp);
    d.Clear(kClearTarget, kGrey, 1.0f, 0);
    DrawList(d, ScreenRect(0, 0, 32, 8, 0xFFFF8000u), kFvfXyzRhw | kFvfDiffuse);
    ASSERT_EQ(d.Present(), Result::Ok);
    EXPECT_TRUE(Near(shown[2 * 32 + 16], 0xFF7F8000u, 1)) << std::hex << shown[2 * 32 + 16];
    EXPECT_TRUE(Near(shown[28 * 32 + 16], 0xFF204040u, 1)) << std::hex << shown[28 * 32 + 16];
    // The ramp belongs to presenting only; reading the back buffer still gives the full red.
    EXPECT_EQ(gl.Read()[2 * 32 + 16], 0xFFFF8000u);
    d.CapturePresented(nullptr);
}

// The fixture makes a device without multisampling, so the test switches by Reset after asking
// whether four samples are available. The presenting half checks result codes, not the shown
// picture.
TEST(GlDevice, PresentWithGammaRampAndMultisampledBackBuffer) {
    GlDevice gl(32, 32);
    REQUIRE_GL(gl);
    if (!gl.graphics->CheckMultiSample(Format::X8R8G8B8, true, 4)) GTEST_SKIP() << "no 4-sample support";
    Device& d = *gl.device;
    PresentParams ms = gl.params;
    ms.multiSamples = 4;
    ASSERT_EQ(d.Reset(ms), Result::Ok);
    // The fixture switched lighting off before the Reset; setting it again means the test does not
    // depend on that surviving.
    d.SetRenderState(RenderState::Lighting, 0);
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    DrawList(d, ScreenRect(0, 0, 16, 32, kRed), kFvfXyzRhw | kFvfDiffuse);
    std::vector<uint32_t> px = gl.Read();
    // Inside the rectangle (its edges are blended by the samples).
    EXPECT_EQ(px[5 * 32 + 5], kRed);
    EXPECT_EQ(px[5 * 32 + 20], kGrey);
    GammaRamp ramp = IdentityGammaRamp();
    for (int i = 0; i < 256; ++i) ramp.red[i] = uint16_t(i * 128);
    d.SetGammaRamp(ramp);
    EXPECT_EQ(d.Present(), Result::Ok);
    // A second Present runs the same path on whatever the first one left bound.
    EXPECT_EQ(d.Present(), Result::Ok);
}

} // namespace

// With the scissor test on, draws and clears keep inside the rectangle (rows
// counted from the top, like the viewport); off, they cover the target again.
TEST(GlDevice, ScissorRectKeepsDrawsAndClearsInside) {
    // The rectangle is left, top, right, bottom with the last two exclusive: columns 8 to 23 and
    // rows 4 to 11. The viewport used later gives a width and height instead.
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    d.Clear(kClearTarget | kClearZBuffer, kGrey, 1.0f, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    ASSERT_EQ(d.SetScissorRect(Rect{8, 4, 24, 12}), Result::Ok);
    d.SetRenderState(RenderState::ScissorTestEnable, 1);
    DrawList(d, ScreenRect(0, 0, 64, 64, kRed), kFvfXyzRhw | kFvfDiffuse);
    std::vector<uint32_t> px = gl.Read();
    EXPECT_EQ(gl.At(px, 8, 4), kRed);
    EXPECT_EQ(gl.At(px, 23, 11), kRed);
    EXPECT_EQ(gl.At(px, 7, 4), kGrey);
    EXPECT_EQ(gl.At(px, 8, 3), kGrey);
    EXPECT_EQ(gl.At(px, 24, 11), kGrey);
    EXPECT_EQ(gl.At(px, 23, 12), kGrey);

    // A clear keeps inside both the viewport and the rectangle.
    d.SetViewport({16, 0, 48, 64, 0.0f, 1.0f});
    d.Clear(kClearTarget, kBlue, 1.0f, 0);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 15, 8), kRed);
    EXPECT_EQ(gl.At(px, 16, 8), kBlue);
    EXPECT_EQ(gl.At(px, 23, 11), kBlue);
    EXPECT_EQ(gl.At(px, 24, 8), kGrey);
    EXPECT_EQ(gl.At(px, 20, 12), kGrey);

    // An empty rectangle lets nothing through.
    ASSERT_EQ(d.SetScissorRect(Rect{0, 0, 0, 0}), Result::Ok);
    d.Clear(kClearTarget, kGreen, 1.0f, 0);
    DrawList(d, ScreenRect(0, 0, 64, 64, kGreen), kFvfXyzRhw | kFvfDiffuse);
    // `px` still holds the picture from before the empty rectangle, and it must come back
    // unchanged in every pixel.
    EXPECT_EQ(gl.Read(), px);

    d.SetRenderState(RenderState::ScissorTestEnable, 0);
    // The viewport has to be widened again too: the one set above starts at column 16 and would
    // keep the white from the left edge.
    d.SetViewport({0, 0, 64, 64, 0.0f, 1.0f});
    DrawList(d, ScreenRect(0, 0, 64, 64, kWhite), kFvfXyzRhw | kFvfDiffuse);
    px = gl.Read();
    EXPECT_EQ(gl.At(px, 0, 0), kWhite);
    EXPECT_EQ(gl.At(px, 63, 63), kWhite);
}
