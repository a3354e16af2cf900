// The device on the recording back end: the call record, scripted answers,
// the loss and reset state machine, resource rules and checks.
#include "platform/gfx/Device.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace plat::gfx;

// Fixture holding a device on the recording back end. The script is shared with the back end, so a
// test can keep its own handle, or go through r.script, and change the answers after the device
// exists. Members are destroyed in reverse order, so the device goes before the Graphics that made
// it; keep that order when adding fields.
struct Recorder {
    // With no argument a fresh script is made for each Recorder, so scripted answers do not leak
    // from one test into the next. Creation results are not checked here: a script that refuses
    // the format below leaves device null, and a test that needs the device has to expect it.
    explicit Recorder(std::shared_ptr<RecordingScript> s = std::make_shared<RecordingScript>()) : script(s) {
        graphics = Graphics::CreateRecording(script);
        params.backBufferWidth = 800;
        params.backBufferHeight = 600;
        params.backBufferFormat = Format::X8R8G8B8;
        params.autoDepthStencilFormat = Format::D24S8;
        // CreateRecording gives null when the script says the system is missing, hence the guard.
        if (graphics) graphics->CreateDevice(nullptr, VertexProcessing::Hardware, params, device);
    }
    std::shared_ptr<RecordingScript> script;
    std::unique_ptr<Graphics> graphics;
    std::unique_ptr<Device> device;
    PresentParams params;
};

// Log lines of the platform layer, caught for one test.
std::vector<std::string> g_lines;
// Swaps the log sink for one that appends to g_lines and puts the old one back on leaving scope.
// Tests declare it before the Recorder, so it is destroyed after it and also catches lines from
// the device's creation and teardown. The lines sit in a global because the sink lambda captures
// nothing.
struct CatchLog {
    CatchLog() {
        // Lines left by an earlier test would otherwise satisfy a check that something was logged.
        g_lines.clear();
        previous = plat::SetLogSink([](std::string_view l) { g_lines.emplace_back(l); });
    }
    ~CatchLog() { plat::SetLogSink(previous); }
    plat::LogSink previous;
};

// Makes a managed vertex buffer for a test. It uses EXPECT because the ASSERT macros return
// without a value and do not compile in a function that returns one, so after a failed creation
// the caller still runs on with whatever the Ref holds.
Ref<VertexBuffer> Buffer(Device& d, uint32_t bytes) {
    Ref<VertexBuffer> vb;
    EXPECT_EQ(d.CreateVertexBuffer(bytes, kUsageWriteOnly, 0, Pool::Managed, vb), Result::Ok);
    return vb;
}

TEST(RecordingDevice, StateChangesAndDrawsAreRecordedInOrder) {
    Recorder r;
    ASSERT_TRUE(r.device);
    Device& d = *r.device;
    // FVF 0x144 below is a pre-transformed position (16 bytes), a diffuse colour (4) and one
    // texture coordinate pair (8), 28 bytes a vertex. Two listed triangles take six vertices, so
    // the draw fits this buffer exactly.
    Ref<VertexBuffer> vb = Buffer(d, 6 * 28);
    Ref<Texture> tex;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, tex), Result::Ok);
    // Drops whatever the setup recorded, so that the expected list can start at the Clear call.
    d.Calls().Clear();

    d.Clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    d.BeginScene();
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    d.SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    d.SetSamplerState(0, SamplerState::MagFilter, kTexfLinear);
    d.SetTexture(0, tex.Get());
    d.SetFVF(0x144);
    d.SetStreamSource(0, vb.Get(), 0, 28);
    d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    d.EndScene();
    d.Present();

    // Flags and enum values appear as decimal numbers: target 1 and depth 2 make the 3 after
    // Clear, and source alpha is blend value 5. Resource ids are taken from the objects, so the
    // test does not depend on how many were made before.
    const std::vector<std::string> expected = {
        "Clear 3 FF000000 1 0",
        "BeginScene",
        "RenderState ALPHABLENDENABLE 1",
        "RenderState SRCBLEND 5",
        "TextureStageState 0 COLOROP 4",
        "SamplerState 0 MAGFILTER 2",
        "SetTexture 0 texture#" + std::to_string(tex->Id()),
        "SetFVF 0x144",
        "SetStreamSource 0 vb#" + std::to_string(vb->Id()) + " 0 28",
        "DrawPrimitive TRIANGLELIST 0 2",
        "EndScene",
        "Present",
    };
    EXPECT_EQ(d.Calls().Texts(), expected);
    EXPECT_EQ(d.Calls().Count(CallKind::Draw), 1u);
    // Filtering by kind keeps the recorded order of the calls that remain.
    EXPECT_EQ(d.Calls().Texts({CallKind::RenderState}),
              (std::vector<std::string>{"RenderState ALPHABLENDENABLE 1", "RenderState SRCBLEND 5"}));
}

// Reads states from a device on which nothing was set yet, then checks that a set value comes back
// and that unknown states or indices are turned away.
TEST(RecordingDevice, StatesReadBackWithDirect3DDefaults) {
    Recorder r;
    Device& d = *r.device;
    struct Case {
        RenderState state;
        uint32_t value;
    };
    // Float states are stored as their bit pattern, so the fog end default is compared as the bits
    // of 1.0f, not as the integer 1.
    const Case defaults[] = {
        {RenderState::ZEnable, 1},          {RenderState::CullMode, kCullCCW},     {RenderState::Lighting, 1},
        {RenderState::ZWriteEnable, 1},     {RenderState::SrcBlend, kBlendOne},    {RenderState::DestBlend, kBlendZero},
        {RenderState::AlphaFunc, kCmpAlways}, {RenderState::ColorWriteEnable, 0xF}, {RenderState::StencilMask, 0xFFFFFFFFu},
        {RenderState::FogEnd, FloatBits(1.0f)}, {RenderState::ShadeMode, kShadeGouraud}, {RenderState::BlendOp, kBlendOpAdd},
    };
    for (const Case& c : defaults) EXPECT_EQ(d.GetRenderState(c.state), c.value) << RenderStateName(c.state);
    uint32_t v = 0;
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::ColorOp, &v), Result::Ok);
    EXPECT_EQ(v, kTopModulate);
    // Stage 0 modulates by default while stage 1 is disabled, so a second texture has no effect
    // until its stage is given an operation.
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorOp, &v), Result::Ok);
    EXPECT_EQ(v, kTopDisable);
    EXPECT_EQ(d.GetSamplerState(0, SamplerState::MinFilter, &v), Result::Ok);
    EXPECT_EQ(v, kTexfPoint);

    // The bits pass through unchanged, which is why an exact comparison of floats holds here.
    d.SetRenderState(RenderState::DepthBias, FloatBits(-0.002f));
    EXPECT_EQ(BitsFloat(d.GetRenderState(RenderState::DepthBias)), -0.002f);
    // A state the device does not know is refused and not recorded.
    d.Calls().Clear();
    EXPECT_EQ(d.SetRenderState(RenderState(3), 1), Result::InvalidCall);
    // Direct3D 9 has eight texture stages and sixteen pixel samplers, numbered from 0, so 8 and 16
    // are the first indices past the end.
    EXPECT_EQ(d.SetTextureStageState(8, TextureStageState::ColorOp, 1), Result::InvalidCall);
    EXPECT_EQ(d.SetSamplerState(16, SamplerState::MinFilter, 1), Result::InvalidCall);
    EXPECT_TRUE(d.Calls().All().empty());
}

// A device has one vertex layout at a time. Setting a non-zero FVF clears the declaration, and
// setting a declaration turns the FVF to 0, so code that asks for the current layout finds one of
// the two.
TEST(RecordingDevice, FvfAndDeclarationReplaceEachOther) {
    Recorder r;
    Device& d = *r.device;
    const VertexElement post[] = {{0, 0, DeclType::Float4, DeclUsage::Position, 0},
                                  {0, 16, DeclType::Float2, DeclUsage::TexCoord, 0}};
    Ref<VertexDeclaration> decl;
    ASSERT_EQ(d.CreateVertexDeclaration(post, 2, decl), Result::Ok);
    d.SetFVF(kFvfXyz | kFvfDiffuse);
    // 0x42 is the plain position bit 0x2 together with the diffuse bit 0x40.
    EXPECT_EQ(d.GetFVF(), 0x42u);
    EXPECT_EQ(d.GetVertexDeclaration(), nullptr);
    d.SetVertexDeclaration(decl.Get());
    EXPECT_EQ(d.GetFVF(), 0u);
    EXPECT_EQ(d.GetVertexDeclaration(), decl.Get());
    // FVF 0 leaves the declaration in place, as the renderer sets both.
    d.SetFVF(0);
    EXPECT_EQ(d.GetVertexDeclaration(), decl.Get());
    // A code that names both an untransformed and a pre-transformed position is refused.
    EXPECT_EQ(d.SetFVF(kFvfXyz | kFvfXyzRhw), Result::InvalidCall);
    // A texture coordinate with usage index 9 is refused when the declaration is created, not
    // later at a draw.
    const VertexElement bad[] = {{0, 0, DeclType::Float3, DeclUsage::TexCoord, 9}};
    Ref<VertexDeclaration> none;
    EXPECT_EQ(d.CreateVertexDeclaration(bad, 1, none), Result::InvalidCall);
}

// Draws are checked against the sizes of the bound buffers, and indexed draws against the index
// values too. Each refused draw here is one step past a draw that fits, so an off-by-one in the
// range checks shows up.
TEST(RecordingDevice, DrawsOutsideTheirBuffersAreRefused) {
    CatchLog log;
    Recorder r;
    Device& d = *r.device;
    // Position (12 bytes), diffuse (4) and one texture coordinate pair (8) make 24 bytes, so the
    // buffer holds vertices 0 to 5.
    Ref<VertexBuffer> vb = Buffer(d, 6 * 24);
    d.SetFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);
    d.SetStreamSource(0, vb.Get(), 0, 24);
    d.Calls().Clear();
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2), Result::Ok);
    // Two triangles from vertex 1 need vertices 1 to 6, one more than the buffer has.
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, 1, 2), Result::InvalidCall);
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, 0, 0), Result::InvalidCall);
    // A strip of n triangles uses n + 2 vertices: four take the six there are, five would need a
    // seventh.
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 4), Result::Ok);
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 5), Result::InvalidCall);

    Ref<IndexBuffer> ib;
    ASSERT_EQ(d.CreateIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed, ib), Result::Ok);
    uint16_t* idx = nullptr;
    // Offset 0 with size 0 locks the whole buffer, as in Direct3D.
    ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), Result::Ok);
    const uint16_t good[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(idx, good, sizeof good);
    ib->Unlock();
    d.SetIndices(ib.Get());
    EXPECT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 0, 2), Result::Ok);
    // The base vertex is added to each index, so index 5 becomes vertex 6, past the end.
    EXPECT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, 6, 0, 2), Result::InvalidCall);
    // Six indices from position 3 would reach position 8, but the buffer ends at 5.
    EXPECT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 3, 2), Result::InvalidCall);
    // An index that points past the vertices (as a damaged mesh file could
    // give) is caught, also after the buffer was rewritten.
    ASSERT_EQ(ib->Lock(4, 2, reinterpret_cast<void**>(&idx), 0), Result::Ok);
    *idx = 6;
    // The lock at byte 4 covers the third 16-bit index, so the first triangle is now 0, 1, 6 while
    // the second is still 3, 4, 5.
    ib->Unlock();
    EXPECT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 0, 1), Result::InvalidCall);
    // The same buffer still draws from index 3, because the bad index lies outside the range this
    // call reads.
    EXPECT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 3, 1), Result::Ok);
    // Two accepted draws of each kind remain in the record; the refused ones are not in it.
    EXPECT_EQ(d.Calls().Count(CallKind::Draw), 2u);
    EXPECT_EQ(d.Calls().Count(CallKind::DrawIndexed), 2u);
    EXPECT_FALSE(g_lines.empty());
}

// Goes from the format queries to device creation, which has to agree with them. The script
// refuses D24S8, the Recorder's own depth format, so r.device is null here and the test works
// through r.graphics.
TEST(RecordingDevice, FormatAnswersComeFromTheScript) {
    auto script = std::make_shared<RecordingScript>();
    script->refusedBackBuffers = {Format::R5G6B5};
    script->refusedDepthStencils = {Format::D24S8, Format::D15S1};
    script->multiSample4 = false;
    Recorder r(script);
    Graphics& g = *r.graphics;
    EXPECT_FALSE(g.CheckBackBufferFormat(Format::R5G6B5));
    EXPECT_TRUE(g.CheckBackBufferFormat(Format::X1R5G5B5));
    EXPECT_FALSE(g.CheckDepthStencil(Format::X8R8G8B8, Format::D24S8));
    EXPECT_TRUE(g.CheckDepthStencil(Format::X8R8G8B8, Format::D24X4S4));
    EXPECT_FALSE(g.CheckDepthStencil(Format::X8R8G8B8, Format::X8R8G8B8));   // not a depth format
    EXPECT_FALSE(g.CheckMultiSample(Format::X8R8G8B8, false, 4));

    struct Case {
        Format backBuffer;
        VertexProcessing vp;
        Result expected;
    };
    // Set after the Graphics was made: the back end looks at the shared script when asked, so
    // later calls see the change.
    script->refuseHardwareVertexProcessing = true;
    const Case cases[] = {
        {Format::R5G6B5, VertexProcessing::Software, Result::NotAvailable},
        {Format::X1R5G5B5, VertexProcessing::Hardware, Result::NotAvailable},
        {Format::X1R5G5B5, VertexProcessing::Software, Result::Ok},
        {Format::A1R5G5B5, VertexProcessing::Software, Result::Ok},
    };
    for (const Case& c : cases) {
        PresentParams pp = r.params;
        pp.backBufferFormat = c.backBuffer;
        // D16 is not on the refused list, so the results in the table depend on the back buffer
        // format and the vertex processing alone.
        pp.autoDepthStencilFormat = Format::D16;
        std::unique_ptr<Device> dev;
        EXPECT_EQ(g.CreateDevice(nullptr, c.vp, pp, dev), c.expected) << FormatName(c.backBuffer);
        // A refused creation leaves the pointer null, so the result and the pointer can be tested
        // interchangeably.
        EXPECT_EQ(dev != nullptr, c.expected == Result::Ok);
    }
    // A refused auto depth format fails the creation as well.
    PresentParams pp = r.params;
    pp.autoDepthStencilFormat = Format::D24S8;
    std::unique_ptr<Device> dev;
    EXPECT_EQ(g.CreateDevice(nullptr, VertexProcessing::Software, pp, dev), Result::NotAvailable);
    // Scripted results come first.
    script->createResults = {Result::OutOfVideoMemory};
    pp.autoDepthStencilFormat = Format::D16;
    // These parameters are acceptable, as the next call shows; the queued result is used up by
    // this call and the normal checks apply again after it.
    EXPECT_EQ(g.CreateDevice(nullptr, VertexProcessing::Software, pp, dev), Result::OutOfVideoMemory);
    EXPECT_EQ(g.CreateDevice(nullptr, VertexProcessing::Software, pp, dev), Result::Ok);

    auto missing = std::make_shared<RecordingScript>();
    missing->systemMissing = true;
    EXPECT_EQ(Graphics::CreateRecording(missing), nullptr);
}

// The refusal depends on format and usage together, so support for a format as a texture says
// nothing about drawing into it. A caller learns of it from the creation result and has to be
// ready to go without the target.
TEST(RecordingDevice, RenderTargetsOfARefusedFormatRunOutOfVideoMemory) {
    auto script = std::make_shared<RecordingScript>();
    script->refusedRenderTargets = {Format::G16R16F};
    Recorder r(script);
    Device& d = *r.device;
    struct Case {
        Format format;
        uint32_t usage;
        Pool pool;
        Result expected;
    };
    const Case cases[] = {
        {Format::G16R16F, kUsageRenderTarget, Pool::Default, Result::OutOfVideoMemory},
        {Format::R32F, kUsageRenderTarget, Pool::Default, Result::Ok},
        {Format::G16R16F, 0, Pool::Managed, Result::Ok},   // a plain texture of the format is made
    };
    for (const Case& c : cases) {
        // A new Ref for each row, so a texture from the row before cannot make the check below
        // pass.
        Ref<Texture> t;
        EXPECT_EQ(d.CreateTexture(16, 16, 1, c.usage, c.format, c.pool, t), c.expected) << FormatName(c.format);
        EXPECT_EQ(bool(t), c.expected == Result::Ok);
    }
}

// The script is filled in before the Recorder is built, so the device starts with these caps.
TEST(RecordingDevice, CapsAndAdapterComeFromTheScript) {
    auto script = std::make_shared<RecordingScript>();
    script->pixelShaderVersion = ShaderVersion(2, 0);
    script->stencilCaps = 0;
    Recorder r(script);
    DeviceCaps caps = r.device->GetDeviceCaps();
    // The major version sits in the second byte, 2 * 256 + 0, without the 0xFFFF prefix that
    // Direct3D's pixel shader version tokens carry.
    EXPECT_EQ(caps.pixelShaderVersion, 0x200u);
    EXPECT_EQ(caps.stencilCaps, 0u);
    DisplayMode mode;
    EXPECT_EQ(r.graphics->GetAdapterDisplayMode(mode), Result::Ok);
    // The display mode is independent of the 800 wide back buffer the device was created with.
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(r.graphics->GetAdapterIdentifier().driver, "recording");
}

// Walks the whole cycle a renderer has to follow: poll until the answer changes from DeviceLost to
// DeviceNotReset, let go of the back buffer and the default-pool resources, then Reset. Any other
// order is refused, and a failed Reset leaves the device waiting for another try.
TEST(RecordingDevice, LostThenNotResetThenResetBringsItBack) {
    CatchLog log;
    Recorder r;
    Device& d = *r.device;
    RecordingScript& s = *r.script;
    Ref<Texture> managed, target;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, managed), Result::Ok);
    ASSERT_EQ(d.CreateTexture(64, 64, 1, kUsageRenderTarget, Format::R32F, Pool::Default, target), Result::Ok);
    LockedRect lr;
    ASSERT_EQ(managed->LockRect(0, lr, nullptr, 0), Result::Ok);
    // A marker texel, looked for again after the reset.
    static_cast<uint32_t*>(lr.bits)[0] = 0xFF123456u;
    managed->UnlockRect(0);
    d.SetRenderState(RenderState::CullMode, kCullNone);
    Ref<Surface> mainTarget;
    // This reference to the back buffer is taken on purpose: it blocks the first Reset further
    // down.
    d.GetRenderTarget(0, mainTarget);

    EXPECT_EQ(d.TestCooperativeLevel(), Result::Ok);
    s.windowUsable = false;   // minimised
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceLost);
    // Asking again does not move the state on; the loss lasts as long as the window is unusable.
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(d.Present(), Result::DeviceLost);
    EXPECT_EQ(d.Reset(r.params), Result::DeviceLost);   // too early
    s.windowUsable = true;
    // A usable window does not restore the device by itself, it just makes Reset possible.
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceNotReset);

    // Still holding the back buffer and a default-pool target: refused.
    EXPECT_EQ(d.Reset(r.params), Result::InvalidCall);
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceNotReset);
    mainTarget.Reset();
    // The back buffer is released now, but the R32F target in the default pool still blocks the
    // reset. The managed texture is held throughout and does not.
    EXPECT_EQ(d.Reset(r.params), Result::InvalidCall);
    target.Reset();
    // A scripted failure, then success.
    s.resetResults = {Result::OutOfVideoMemory};
    EXPECT_EQ(d.Reset(r.params), Result::OutOfVideoMemory);
    // The failed attempt used up the scripted result and changed nothing else, so the same call
    // can be repeated.
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(d.Reset(r.params), Result::Ok);
    EXPECT_EQ(d.TestCooperativeLevel(), Result::Ok);
    EXPECT_EQ(d.Present(), Result::Ok);

    // States are back at their defaults; managed resources kept their contents.
    EXPECT_EQ(d.GetRenderState(RenderState::CullMode), kCullCCW);
    std::vector<uint32_t> px;
    ASSERT_EQ(d.ReadSurface(managed->GetSurfaceLevel(0).Get(), px), Result::Ok);
    EXPECT_EQ(px[0], 0xFF123456u);
    ASSERT_EQ(d.GetRenderTarget(0, mainTarget), Result::Ok);
    // After a reset, slot 0 is the back buffer again, and it has to be fetched anew because the
    // old reference was given up.
    EXPECT_EQ(mainTarget->GetRole(), Surface::Role::BackBuffer);
    EXPECT_FALSE(g_lines.empty());

    // A forced loss works the same way.
    mainTarget.Reset();
    // The window is usable at this point, so the loss comes from the forced flag alone. Taking the
    // flag away leads to DeviceNotReset, the same as when a window comes back.
    d.ForceLoss(true);
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceLost);
    d.ForceLoss(false);
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(d.Reset(r.params), Result::Ok);
    // Scripted answers override the state machine, one call each.
    s.cooperativeLevels = {Result::DeviceLost, Result::Fail};
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(d.TestCooperativeLevel(), Result::Fail);
    // With both queued answers used up, the state machine speaks again, and it is Ok since the
    // reset above.
    EXPECT_EQ(d.TestCooperativeLevel(), Result::Ok);
}

// Clear still reports success on a lost device, so a frame can run through without checking it;
// the loss is learned from TestCooperativeLevel and Present. States set meanwhile can be read
// back, though the Reset that must follow returns states to their defaults.
TEST(RecordingDevice, WhileLostNothingIsDrawnButStatesAreKept) {
    Recorder r;
    Device& d = *r.device;
    r.script->windowUsable = false;
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(d.Clear(kClearTarget, 0, 1.0f, 0), Result::Ok);
    EXPECT_EQ(d.SetRenderState(RenderState::FogEnable, 1), Result::Ok);
    EXPECT_EQ(d.GetRenderState(RenderState::FogEnable), 1u);
}

// A device that was not lost can be reset too, here to a larger back buffer.
TEST(RecordingDevice, ResetChangesTheBackBufferAndTheDepthFormat) {
    Recorder r;
    Device& d = *r.device;
    PresentParams pp = r.params;
    pp.backBufferWidth = 1024;
    pp.backBufferHeight = 768;
    pp.autoDepthStencilFormat = Format::D24S8;
    ASSERT_EQ(d.Reset(pp), Result::Ok);
    // Fetched after the reset, since a held back buffer would have made it fail.
    Ref<Surface> bb, ds;
    d.GetBackBuffer(0, bb);
    d.GetDepthStencilSurface(ds);
    EXPECT_EQ(bb->GetDesc().width, 1024u);
    EXPECT_EQ(ds->GetDesc().format, Format::D24S8);
    Viewport vp;
    // The viewport grows with the back buffer, with no SetViewport call.
    d.GetViewport(vp);
    EXPECT_EQ(vp.width, 1024u);
    EXPECT_EQ(vp.height, 768u);
    EXPECT_EQ(d.GetPresentParams().backBufferHeight, 768u);
    // Clearing stencil by itself needs a depth format with stencil bits, which D24S8 has.
    EXPECT_EQ(d.Clear(kClearStencil, 0, 1.0f, 0), Result::Ok);
}

// Shows the save and restore sequence around a shadow map pass. The viewport has to be read before
// the switch, because setting a render target replaces it with the whole of the new surface.
TEST(RecordingDevice, RenderTargetSwitchResetsTheViewport) {
    Recorder r;
    Device& d = *r.device;
    Ref<Texture> shadow;
    ASSERT_EQ(d.CreateTexture(256, 256, 1, kUsageRenderTarget, Format::R32F, Pool::Default, shadow), Result::Ok);
    Ref<Surface> depth;
    ASSERT_EQ(d.CreateDepthStencilSurface(256, 256, Format::D24S8, 0, depth), Result::Ok);
    d.SetViewport({10, 10, 100, 100, 0.0f, 1.0f});
    Viewport saved;
    d.GetViewport(saved);
    Ref<Surface> savedTarget, savedDepth;
    d.GetRenderTarget(0, savedTarget);
    d.GetDepthStencilSurface(savedDepth);
    // The surface Ref is a temporary that ends with this statement; shadow keeps the texture
    // itself alive for the pass.
    ASSERT_EQ(d.SetRenderTarget(0, shadow->GetSurfaceLevel(0).Get()), Result::Ok);
    ASSERT_EQ(d.SetDepthStencilSurface(depth.Get()), Result::Ok);
    Viewport vp;
    d.GetViewport(vp);
    EXPECT_EQ(vp.x, 0u);
    EXPECT_EQ(vp.width, 256u);
    // Restoring puts everything back.
    d.SetDepthStencilSurface(savedDepth.Get());
    d.SetRenderTarget(0, savedTarget.Get());
    // This has to come after SetRenderTarget, which would otherwise overwrite the restored
    // viewport with the full 800 x 600.
    d.SetViewport(saved);
    d.GetViewport(vp);
    EXPECT_EQ(vp.x, 10u);
    EXPECT_EQ(vp.width, 100u);
    // Not a target: refused. A viewport beyond the target: refused.
    Ref<Texture> plain;
    ASSERT_EQ(d.CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, plain), Result::Ok);
    EXPECT_EQ(d.SetRenderTarget(0, plain->GetSurfaceLevel(0).Get()), Result::InvalidCall);
    // The surface is a valid target, so it is the slot that is refused: 1 is not available.
    EXPECT_EQ(d.SetRenderTarget(1, savedTarget.Get()), Result::InvalidCall);
    // 700 + 200 = 900 goes past the 800 wide back buffer.
    EXPECT_EQ(d.SetViewport({700, 0, 200, 10, 0.0f, 1.0f}), Result::InvalidCall);
}

// The scissor rectangle is kept and recorded like the viewport; a new render
// target (and a reset) brings it back to the whole surface.
TEST(RecordingDevice, ScissorRectIsRecordedAndFollowsTheRenderTarget) {
    Recorder r;
    Device& d = *r.device;
    Rect rect;
    d.GetScissorRect(rect);
    // Right and bottom are the edges just past the last pixel, so the full surface is 0, 0, 800,
    // 600.
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    EXPECT_EQ(d.GetRenderState(RenderState::ScissorTestEnable), 0u);
    d.SetRecording(true);
    EXPECT_EQ(d.SetScissorRect(Rect{10, 20, 110, 220}), Result::Ok);
    EXPECT_EQ(d.SetRenderState(RenderState::ScissorTestEnable, 1), Result::Ok);
    EXPECT_EQ(d.SetScissorRect(Rect{5, 5, 5, 5}), Result::Ok);   // empty: nothing passes
    // Right 9 lies left of 10, an inverted rectangle; equal edges, as in the call before, are
    // allowed.
    EXPECT_EQ(d.SetScissorRect(Rect{10, 20, 9, 220}), Result::InvalidCall);
    EXPECT_EQ(d.SetScissorRect(Rect{-1, 0, 10, 10}), Result::InvalidCall);
    // The two refused rectangles leave no entry, and the last accepted one stays in force, as the
    // next read shows.
    EXPECT_EQ(d.Calls().Texts(),
              (std::vector<std::string>{"SetScissorRect 10 20 110 220", "RenderState SCISSORTESTENABLE 1",
                                        "SetScissorRect 5 5 5 5"}));
    d.GetScissorRect(rect);
    EXPECT_EQ(rect.left, 5);
    Ref<Texture> target;
    ASSERT_EQ(d.CreateTexture(256, 128, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, target), Result::Ok);
    ASSERT_EQ(d.SetRenderTarget(0, target->GetSurfaceLevel(0).Get()), Result::Ok);
    d.GetScissorRect(rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 256);
    EXPECT_EQ(rect.bottom, 128);
}

// Covers who holds a texture alive, and which locks are allowed. A level's surface and a binding
// to a stage both count as references to the texture.
TEST(RecordingDevice, ReferencesAreCountedAndSurfacesShareTheirTexture) {
    Recorder r;
    Device& d = *r.device;
    Ref<Texture> t;
    // A level count of 0 asks for the full chain down to 1x1.
    ASSERT_EQ(d.CreateTexture(16, 8, 0, 0, Format::A8R8G8B8, Pool::Managed, t), Result::Ok);
    EXPECT_EQ(t->GetLevelCount(), 5u);   // 16x8, 8x4, 4x2, 2x1, 1x1
    SurfaceDesc desc;
    EXPECT_EQ(t->GetLevelDesc(4, desc), Result::Ok);
    EXPECT_EQ(desc.width, 1u);
    EXPECT_EQ(t->RefCount(), 1u);
    {
        Ref<Surface> s = t->GetSurfaceLevel(1);
        // The surface counts against its texture, so holding just a level is enough to keep the
        // whole texture alive.
        EXPECT_EQ(t->RefCount(), 2u);
        EXPECT_EQ(s->GetDesc().width, 8u);
        d.SetTexture(0, t.Get());
        EXPECT_EQ(t->RefCount(), 3u);
        d.SetTexture(0, nullptr);
    }
    // Unbinding dropped one reference and the end of the scope released the surface, which leaves
    // t alone.
    EXPECT_EQ(t->RefCount(), 1u);
    // Locks: a rectangle outside the level is refused; a second lock too.
    LockedRect lr;
    // The level is 16 wide, so a right edge of 17 is one texel too far.
    Rect outside{0, 0, 17, 8};
    EXPECT_EQ(t->LockRect(0, lr, &outside, 0), Result::InvalidCall);
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), Result::InvalidCall);
    EXPECT_EQ(t->UnlockRect(0), Result::Ok);
    // Locks do not nest: the second one failed, so a single unlock ended the lock and another has
    // nothing to release.
    EXPECT_EQ(t->UnlockRect(0), Result::InvalidCall);

    // Compressed levels lock as rows of 4x4 blocks.
    Ref<Texture> dxt;
    ASSERT_EQ(d.CreateTexture(8, 8, 0, 0, Format::DXT1, Pool::Managed, dxt), Result::Ok);
    ASSERT_EQ(dxt->LockRect(0, lr, nullptr, 0), Result::Ok);
    // A DXT1 block takes 8 bytes and an 8 texel row spans two blocks, hence 16 bytes for a row of
    // blocks.
    EXPECT_EQ(lr.pitch, 16);
    dxt->UnlockRect(0);
    // Render targets are not lockable.
    Ref<Texture> rt;
    ASSERT_EQ(d.CreateTexture(8, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, rt), Result::Ok);
    EXPECT_EQ(rt->LockRect(0, lr, nullptr, 0), Result::InvalidCall);
}

// The three references outlive the Recorder, whose device is destroyed at the end of the inner
// scope with the texture still bound. The device clears its pointer in the resources, and their
// memory can still be locked.
TEST(RecordingDevice, ResourcesHeldAfterTheDeviceIsGoneAreHarmless) {
    Ref<Texture> t;
    Ref<VertexBuffer> vb;
    Ref<Surface> level;
    {
        Recorder r;
        ASSERT_EQ(r.device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, t), Result::Ok);
        level = t->GetSurfaceLevel(0);
        vb = Buffer(*r.device, 64);
        r.device->SetTexture(0, t.Get());
    }
    EXPECT_EQ(t->GetDevice(), nullptr);
    EXPECT_EQ(level->GetDevice(), nullptr);
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(t->UnlockRect(0), Result::Ok);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), Result::Ok);
    EXPECT_EQ(vb->Unlock(), Result::Ok);
}

// Uniforms are found by reading the shader text, so programs can be tested with no GL context. A
// name declared in both stages becomes one entry.
TEST(RecordingDevice, ProgramsReportTheirUniformsWithoutGl) {
    Recorder r;
    Device& d = *r.device;
    Ref<Program> p;
    std::string log;
    ASSERT_EQ(d.CreateProgram("uniform mat4 g_mWorldViewProjection;\nuniform vec4 g_vLight[4];\n"
                              "layout(std140) uniform Bones { mat4 mWorldMatrixArray[64]; };\nvoid main() {}",
                              "uniform sampler2D g_Texture;\nuniform vec4 g_vLight[4];\nvoid main() {}", p, &log),
              Result::Ok)
        << log;
    const UniformInfo* light = p->FindUniform("g_vLight");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, UniformType::Vec4);
    EXPECT_EQ(light->arraySize, 4u);
    // g_mWorldViewProjection, g_vLight and g_Texture: the light array counts once, and the matrix
    // inside the Bones block is not among them.
    EXPECT_EQ(p->Uniforms().size(), 3u);
    EXPECT_EQ(p->FindUniformBlock("Bones"), 0);
    ASSERT_EQ(d.SetProgram(p.Get()), Result::Ok);
    const float v[16] = {};
    // Cleared after SetProgram, so the uniform upload is the sole entry expected below.
    d.Calls().Clear();
    // Nine vec4 are asked for but the array has four, so 16 floats are used, exactly what v holds.
    EXPECT_EQ(d.SetUniformFloats(light->location, v, 9), Result::Ok);   // clipped to the array
    EXPECT_EQ(d.SetUniformFloats(p->FindUniform("g_Texture")->location, v, 1), Result::InvalidCall);
    // Unlike glUniform, which silently ignores location -1, the device reports it, so a failed
    // lookup does not go unnoticed.
    EXPECT_EQ(d.SetUniformFloats(-1, v, 1), Result::InvalidCall);
    EXPECT_EQ(d.Calls().Texts(), (std::vector<std::string>{"Uniform g_vLight 4"}));
    Ref<Program> broken;
    // The first source has no main, which makes the creation fail.
    EXPECT_NE(d.CreateProgram("uniform float x;", "void main() {}", broken, &log), Result::Ok);
}

// UpdateSurface carries pictures from system memory to the back buffer and asks for equal formats.
// The reverse direction is refused, and so is StretchRect with a system-memory source.
TEST(RecordingDevice, SurfacesCopyOnlyBetweenMatchingKinds) {
    Recorder r;
    Device& d = *r.device;
    Ref<Surface> pic, other;
    ASSERT_EQ(d.CreateOffscreenPlainSurface(640, 480, Format::X8R8G8B8, Pool::SystemMem, pic), Result::Ok);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(64, 48, Format::R5G6B5, Pool::SystemMem, other), Result::Ok);
    Ref<Surface> bb;
    d.GetBackBuffer(0, bb);
    EXPECT_EQ(d.UpdateSurface(pic.Get(), nullptr, bb.Get(), nullptr), Result::Ok);
    EXPECT_EQ(d.UpdateSurface(other.Get(), nullptr, bb.Get(), nullptr), Result::InvalidCall);   // format
    EXPECT_EQ(d.UpdateSurface(bb.Get(), nullptr, pic.Get(), nullptr), Result::InvalidCall);
    EXPECT_EQ(d.StretchRect(pic.Get(), nullptr, bb.Get(), nullptr, kTexfLinear), Result::InvalidCall);
    // One column wider than the 640 wide source.
    Rect tooBig{0, 0, 641, 10};
    EXPECT_EQ(d.UpdateSurface(pic.Get(), &tooBig, bb.Get(), nullptr), Result::InvalidCall);
    // A system-memory picture reads back what was written.
    LockedRect lr;
    ASSERT_EQ(other->LockRect(lr, nullptr, 0), Result::Ok);
    static_cast<uint16_t*>(lr.bits)[0] = 0xF800;   // pure red in 5-6-5
    other->UnlockRect();
    std::vector<uint32_t> px;
    ASSERT_EQ(d.ReadSurface(other.Get(), px), Result::Ok);
    // The five red bits of 0xF800 are full and widen from 31 to 255, green and blue are 0, and a
    // format without alpha reads as opaque.
    EXPECT_EQ(px[0], 0xFFFF0000u);
}

} // namespace
