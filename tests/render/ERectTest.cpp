// Screen quads on the recording device: vertices, colour and alpha, the saved
// state block, missing textures.
#include "render/ERect.h"
#include "tests/render/RenderTestSupport.h"

#include <cstring>

namespace {

using namespace rendertest;

// The quad must have been created: without a buffer GetVertexBuffer returns null, and it is
// dereferenced here. The result is a copy, so call this again after each change to the quad.
std::vector<TLVertex> Vertices(const ERect& r) {
    std::vector<TLVertex> v(ERect::kVertices);
    const auto& bytes = r.GetVertexBuffer()->Bytes();
    EXPECT_EQ(bytes.size(), sizeof(TLVertex) * v.size());
    std::memcpy(v.data(), bytes.data(), sizeof(TLVertex) * v.size());
    return v;
}

struct Corner {
    float x, y, u, v;
};
// The list may be shorter than v, in which case only the leading vertices are compared, but it
// must not be longer.
void ExpectCorners(const std::vector<TLVertex>& v, std::initializer_list<Corner> corners, const char* what) {
    int i = 0;
    for (const Corner& c : corners) {
        EXPECT_EQ(v[i].x, c.x) << what << " vertex " << i;
        EXPECT_EQ(v[i].y, c.y) << what << " vertex " << i;
        EXPECT_EQ(v[i].u, c.u) << what << " vertex " << i;
        EXPECT_EQ(v[i].v, c.v) << what << " vertex " << i;
        ++i;
    }
}

class ERectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The quads below ask for "quad.tga" without a folder; the texture is found under misc.
        tree.WriteTga("misc/quad.tga");
        Renderer.Init();
    }
    RenderTree tree;
    RecordingDevice device;
};

TEST_F(ERectTest, RectangleVerticesAndCorners) {
    ERect r;
    r.SetRect(1, 1, 2, 2);   // ignored before Create
    r.Create("quad.tga", 10, 20, 110, 70, 0x80FF0000);
    ASSERT_TRUE(r.IsCreated());
    auto v = Vertices(r);
    // The order is top left, bottom left, bottom right, then bottom right, top right, top left.
    // The two shared corners are written twice because the draw uses no index buffer.
    ExpectCorners(v, {{10, 20, 0, 0}, {10, 70, 0, 1}, {110, 70, 1, 1}, {110, 70, 1, 1}, {110, 20, 1, 0}, {10, 20, 0, 0}},
                  "rect");
    for (const TLVertex& x : v) {
        EXPECT_EQ(x.color, 0x80FF0000u);
        EXPECT_EQ(x.z, 1.0f);
        EXPECT_EQ(x.rhw, 1.0f);
    }

    // The corners are given clockwise from the top left, then the left and right u, the top and
    // bottom v, and a depth that goes into both z and rhw. The vertices come out wound the other
    // way from those of Create, so culling by winding would hide one of the two forms.
    r.SetCorners(0, 0, 100, 5, 90, 50, 5, 45, 0.25f, 0.75f, 0.1f, 0.9f, 0.5f);
    v = Vertices(r);
    // TL, BR, BL, TL, TR, BR
    ExpectCorners(v, {{0, 0, 0.25f, 0.1f}, {90, 50, 0.75f, 0.9f}, {5, 45, 0.25f, 0.9f}, {0, 0, 0.25f, 0.1f},
                      {100, 5, 0.75f, 0.1f}, {90, 50, 0.75f, 0.9f}},
                  "corners");
    EXPECT_EQ(v[0].z, 0.5f);
    EXPECT_EQ(v[0].rhw, 0.5f);

    // A colour change writes the axis-aligned rectangle again.
    r.SetColor(0xFF00FF00);
    // SetColor rebuilds the vertices from the stored rectangle, 10, 20 to 110, 70, and drops the
    // free corners, the partial u and v among them. Code that uses SetCorners has to call it again
    // after a colour change.
    v = Vertices(r);
    ExpectCorners(v, {{10, 20, 0, 0}, {10, 70, 0, 1}, {110, 70, 1, 1}}, "after SetColor");
    EXPECT_EQ(v[5].color, 0xFF00FF00u);
}

// Alpha is clamped to 0 .. 1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and is
// stored as 0x7F. Only the top byte changes, and the vertices are rewritten at once.
TEST_F(ERectTest, AlphaIsClampedAndKeepsTheColour) {
    ERect r;
    r.Create("quad.tga", 0, 0, 8, 8, 0x12345678);
    r.SetAlpha(1.7f);
    EXPECT_EQ(r.GetColor(), 0xFF345678u);
    r.SetAlpha(-0.2f);
    EXPECT_EQ(r.GetColor(), 0x00345678u);
    r.SetAlpha(0.5f);
    EXPECT_EQ(r.GetColor(), 0x7F345678u);
    EXPECT_EQ(Vertices(r)[3].color, 0x7F345678u);
}

TEST_F(ERectTest, StatesAreRestoredAfterAnAdditiveDraw) {
    ERect r;
    r.Create("quad.tga", 0, 0, 8, 8, 0xFFFFFFFF);
    // The scene's states are chosen to differ from what the quad sets, so a state that is not
    // restored shows up at the end.
    device->SetRenderState(RenderState::SrcBlend, kBlendDestColor);
    device->SetRenderState(RenderState::DestBlend, kBlendZero);
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopAdd);

    r.SetRenderStates(true);
    EXPECT_EQ(device->GetRenderState(RenderState::SrcBlend), kBlendSrcColor);
    EXPECT_EQ(device->GetRenderState(RenderState::DestBlend), kBlendOne);
    EXPECT_EQ(device->GetRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(device->GetFVF(), ERect::kFVF);
    // The blend mode may be changed between setting and restoring the states. The source factor
    // goes from the colour to its alpha, and the restore below still returns to the scene's
    // values, not to those of SetRenderStates.
    r.SetBlendMode(true);
    EXPECT_EQ(device->GetRenderState(RenderState::SrcBlend), kBlendSrcAlpha);
    EXPECT_EQ(device->GetRenderState(RenderState::DestBlend), kBlendOne);
    device->Calls().Clear();
    r.Render();
    EXPECT_EQ(device->Calls().Texts({CallKind::Draw}), std::vector<std::string>{"DrawPrimitive TRIANGLELIST 0 2"});
    EXPECT_NE(device->GetTexture(0), nullptr);
    r.RestoreRenderStates();
    EXPECT_EQ(device->GetRenderState(RenderState::SrcBlend), kBlendDestColor);
    EXPECT_EQ(device->GetRenderState(RenderState::DestBlend), kBlendZero);
    EXPECT_EQ(device->GetRenderState(RenderState::ZEnable), 1u);
    uint32_t op = 0;
    device->GetTextureStageState(0, TextureStageState::ColorOp, &op);
    EXPECT_EQ(op, kTopAdd);
}

// A quad's picture ends at its edges while the quad's states are set; the
// addressing the scene had comes back with the states.
TEST_F(ERectTest, PicturesAreClampedWhileTheQuadsStatesAreSet) {
    ERect r;
    r.Create("quad.tga", 0, 0, 8, 8, 0xFFFFFFFF);
    // U and V get different modes, so a restore that mixed up the two would be noticed.
    device->SetSamplerState(0, SamplerState::AddressU, kAddressWrap);
    device->SetSamplerState(0, SamplerState::AddressV, kAddressMirror);
    r.SetRenderStates(false);
    uint32_t u = 0, v = 0;
    device->GetSamplerState(0, SamplerState::AddressU, &u);
    device->GetSamplerState(0, SamplerState::AddressV, &v);
    EXPECT_EQ(u, kAddressClamp);
    EXPECT_EQ(v, kAddressClamp);
    r.Render();
    r.RestoreRenderStates();
    device->GetSamplerState(0, SamplerState::AddressU, &u);
    device->GetSamplerState(0, SamplerState::AddressV, &v);
    EXPECT_EQ(u, kAddressWrap);
    EXPECT_EQ(v, kAddressMirror);
}

// RenderTextureOnly needs no SetRenderStates and RestoreRenderStates around it: it changes states
// for its one draw and puts them back itself. With the first argument false the caller must have
// bound the texture already.
TEST_F(ERectTest, TextureOnlyDrawLeavesTheStatesAsTheyWere) {
    ERect r;
    r.Create("quad.tga", 0, 0, 8, 8, 0xFFFFFFFF);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::CullMode, kCullCCW);
    device->SetTexture(0, nullptr);
    device->Calls().Clear();
    r.RenderTextureOnly(false, true);
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 1u);
    EXPECT_EQ(device->Calls().Count(CallKind::Texture), 0u) << "no bind when not asked";
    // Shows that states were in fact changed during the draw; without this the two comparisons
    // below would also pass for a call that touched nothing.
    EXPECT_NE(device->Calls().Texts({CallKind::RenderState}).size(), 0u);
    EXPECT_EQ(device->GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device->GetRenderState(RenderState::CullMode), kCullCCW);
    r.RenderTextureOnly(true, false);
    EXPECT_NE(device->GetTexture(0), nullptr);
}

// A quad whose texture is not found has no buffer, and each call on it must still be harmless: the
// colour is kept, and neither way of drawing reaches the device.
TEST_F(ERectTest, MissingTextureDrawsNothing) {
    ERect r;
    r.Create("nothere.tga", 0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_FALSE(r.IsCreated());
    EXPECT_EQ(r.GetVertexBuffer(), nullptr);
    r.SetColor(0xFF112233);   // only stored
    EXPECT_EQ(r.GetColor(), 0xFF112233u);
    device->Calls().Clear();
    r.SetRenderStates(false);
    r.Render();
    r.RenderTextureOnly(true, true);
    r.RestoreRenderStates();
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 0u);
}

TEST_F(ERectTest, TheBufferGoesWithTheQuad) {
    Ref<VertexBuffer> held;
    {
        ERect r;
        r.Create("quad.tga", 0, 0, 8, 8, 0xFFFFFFFF);
        // Share adds a reference of its own, so the count is 2: the quad's and this one. The test
        // can then watch the buffer after the quad lets go of it.
        held = Ref<VertexBuffer>::Share(const_cast<VertexBuffer*>(r.GetVertexBuffer()));
        EXPECT_EQ(held->RefCount(), 2u);
        // Creating again replaces the buffer.
        r.Create("quad.tga", 0, 0, 4, 4, 0xFFFFFFFF);
        EXPECT_EQ(held->RefCount(), 1u);
        // The assignment gives up the first buffer and takes the second, whose count is again 2
        // until the quad is destroyed at the closing brace.
        held = Ref<VertexBuffer>::Share(const_cast<VertexBuffer*>(r.GetVertexBuffer()));
    }
    EXPECT_EQ(held->RefCount(), 1u) << "the destructor released its reference";
}

} // namespace
