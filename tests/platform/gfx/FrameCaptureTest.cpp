// The frame capture: a frame drawn through the OpenGL device, kept at the back
// end and drawn again pass by pass, gives the back buffer the live frame gave,
// even after the textures, buffers and uniforms it used were changed; the pass
// marks split it into the named passes; and the marks leave the call record
// alone.
#include "platform/gfx/FrameCapture.h"
#include "tests/platform/gfx/GfxFixture.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace gfxtest;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF404040u, kMagenta = 0xFFFF00FFu;

void Fill(Texture& t, uint32_t argb) {
    LockedRect r;
    ASSERT_EQ(t.LockRect(0, r, nullptr, 0), Result::Ok);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) std::memcpy(static_cast<uint8_t*>(r.bits) + size_t(y) * size_t(r.pitch) + x * 4, &argb, 4);
    ASSERT_EQ(t.UnlockRect(0), Result::Ok);
}

template <class V>
void Write(VertexBuffer& vb, const std::vector<V>& vertices) {
    void* p = nullptr;
    ASSERT_EQ(vb.Lock(0, uint32_t(vertices.size() * sizeof(V)), &p, 0), Result::Ok);
    std::memcpy(p, vertices.data(), vertices.size() * sizeof(V));
    ASSERT_EQ(vb.Unlock(), Result::Ok);
}

// A rectangle in clip space as two clockwise triangles, textured whole.
std::vector<TexturedVertex> Rect(float x1, float y1, float x2, float y2) {
    return {{x1, y1, 0.5f, kWhite, 0, 0}, {x2, y1, 0.5f, kWhite, 1, 0}, {x1, y2, 0.5f, kWhite, 0, 1},
            {x2, y1, 0.5f, kWhite, 1, 0}, {x2, y2, 0.5f, kWhite, 1, 1}, {x1, y2, 0.5f, kWhite, 0, 1}};
}

// The mean colour of a region, channel by channel.
std::array<double, 3> Mean(const std::vector<uint32_t>& px, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1,
                           uint32_t y1) {
    std::array<double, 3> sum{};
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) sum[size_t(c)] += double((px[size_t(y) * width + x] >> (16 - 8 * c)) & 255);
    for (double& s : sum) s /= double((x1 - x0) * (y1 - y0));
    return sum;
}

// The frame: a clear, two textured halves drawn from one dynamic buffer and one
// texture rewritten between them, three bands drawn by a program whose colour
// uniform changes between draws, and the present, each part after its mark.
struct Frame {
    explicit Frame(Device& d) : d(d) {
        EXPECT_EQ(d.CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), Result::Ok);
        EXPECT_EQ(d.CreateVertexBuffer(6 * sizeof(TexturedVertex), kUsageDynamic | kUsageWriteOnly,
                                       kFvfXyz | kFvfDiffuse | kFvfTex1, Pool::Default, quads),
                  Result::Ok);
        const std::string vs = std::string(kProgramConventionGlsl) + R"(
in vec3 inPosition;
void main() {
    gl_Position = vec4(inPosition, 1.0);
    gl_Position.xy += gfx_PixelOffset * gl_Position.w;
}
)";
        const std::string fs = std::string(kProgramConventionGlsl) + R"(
uniform vec4 g_Colour;
out vec4 fragColor;
void main() { fragColor = g_Colour; }
)";
        std::string log;
        EXPECT_EQ(d.CreateProgram(vs, fs, program, &log), Result::Ok) << log;
        const VertexElement position[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
        EXPECT_EQ(d.CreateVertexDeclaration(position, 1, decl), Result::Ok);
        EXPECT_EQ(d.CreateVertexBuffer(6 * sizeof(TexturedVertex), kUsageDynamic | kUsageWriteOnly, 0, Pool::Default,
                                       bands),
                  Result::Ok);
    }
    void Draw() {
        d.MarkPass("clear");
        d.Clear(kClearTarget | kClearZBuffer | kClearStencil, kGrey, 1.0f, 0);
        d.MarkPass("nothing drawn");

        d.MarkPass("base");
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);
        d.SetTexture(0, texture.Get());
        d.SetStreamSource(0, quads.Get(), 0, sizeof(TexturedVertex));
        Fill(*texture, kRed);
        Write(*quads, Rect(-1, 1, 0, -1));
        d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        Fill(*texture, kBlue);
        Write(*quads, Rect(0, 1, 1, -1));
        d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        d.SetTexture(0, nullptr);

        d.MarkPass("light", "lamp");
        d.SetProgram(program.Get());
        d.SetVertexDeclaration(decl.Get());
        d.SetStreamSource(0, bands.Get(), 0, sizeof(float) * 3);
        Band(1.0f, 0.75f, kGreen);    // rows 0 to 7
        Band(-0.75f, -1.0f, kWhite);  // rows 56 to 63
        d.MarkPass("light");
        // Rows 16 to 47, kept to rows 24 to 39 by the scissor rectangle.
        d.SetScissorRect(plat::gfx::Rect{0, 24, 64, 40});
        d.SetRenderState(RenderState::ScissorTestEnable, 1);
        Band(0.5f, -0.5f, kMagenta);
        d.SetRenderState(RenderState::ScissorTestEnable, 0);
        d.MarkPass("light");
        Band(0.75f, 0.625f, kGreen);   // rows 8 to 11
        d.SetProgram(nullptr);

        d.MarkPass("present");
        d.Present();
    }
    // A band across the whole width drawn with the colour uniform.
    void Band(float top, float bottom, uint32_t argb) {
        const float v[] = {-1, top, 0.5f, 1, top, 0.5f, -1, bottom, 0.5f, 1, top, 0.5f, 1, bottom, 0.5f, -1, bottom, 0.5f};
        void* p = nullptr;
        ASSERT_EQ(bands->Lock(0, sizeof v, &p, 0), Result::Ok);
        std::memcpy(p, v, sizeof v);
        ASSERT_EQ(bands->Unlock(), Result::Ok);
        const float colour[4] = {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                                 float(argb & 255) / 255.0f, 1.0f};
        ASSERT_EQ(d.SetUniformFloats(program->FindUniform("g_Colour")->location, colour, 1), Result::Ok);
        d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    }

    Device& d;
    Ref<Texture> texture;
    Ref<VertexBuffer> quads, bands;
    Ref<Program> program;
    Ref<VertexDeclaration> decl;
};

TEST(FrameCapture, ReplayedPassByPassTheFrameGivesTheLiveBackBuffer) {
    GlDevice gl;
    REQUIRE_GL(gl);
    Device& d = *gl.device;
    Frame frame(d);
    CapturingBackend& capture = CapturingBackend::InstallOn(d);
    EXPECT_EQ(&CapturingBackend::InstallOn(d), &capture) << "one capture in front of the device";
    FrameCapture captured;
    capture.Start(captured);
    frame.Draw();
    capture.Stop();
    const std::vector<uint32_t> live = gl.Read();

    // The live frame is the picture the test means.
    struct Region {
        const char* name;
        uint32_t x0, y0, x1, y1;
        uint32_t colour;
    };
    const Region regions[] = {
        {"green band", 0, 0, 64, 8, kGreen},        {"second green band", 0, 8, 64, 12, kGreen},
        {"red half", 2, 14, 30, 22, kRed},          {"blue half", 34, 14, 62, 22, kBlue},
        {"magenta band", 0, 24, 64, 40, kMagenta},  {"red half below", 2, 42, 30, 54, kRed},
        {"blue half below", 34, 42, 62, 54, kBlue}, {"white band", 0, 56, 64, 64, kWhite},
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        const std::array<double, 3> m = Mean(live, 64, r.x0, r.y0, r.x1, r.y1);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[size_t(c)], double((r.colour >> (16 - 8 * c)) & 255), 1.0);
    }

    // The passes the marks named, in order; a mark without calls makes none.
    const auto& passes = captured.Passes();
    std::vector<std::string> names, marks;
    std::vector<size_t> draws;
    for (const auto& p : passes) {
        names.push_back(p.name);
        marks.push_back(p.mark);
        draws.push_back(p.draws);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"clear", "base", "light lamp", "light", "light (2)", "present"}));
    EXPECT_EQ(marks, (std::vector<std::string>{"clear", "base", "light", "light", "light", "present"}));
    EXPECT_EQ(draws, (std::vector<size_t>{0, 2, 2, 1, 1, 0}));
    for (size_t i = 1; i < passes.size(); ++i) EXPECT_EQ(passes[i].first, passes[i - 1].end);
    EXPECT_EQ(passes.back().end, captured.CallCount());

    // Everything the frame used is changed, and the back buffer cleared.
    Fill(*frame.texture, kGreen);
    Write(*frame.quads, std::vector<TexturedVertex>(6, TexturedVertex{}));
    const float black[4] = {0, 0, 0, 1};
    d.SetProgram(frame.program.Get());
    d.SetUniformFloats(frame.program->FindUniform("g_Colour")->location, black, 1);
    d.SetProgram(nullptr);
    d.Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    ASSERT_NE(gl.Read(), live);

    for (size_t p = 0; p < passes.size(); ++p) {
        capture.Replay(captured, p);
        capture.WaitForDrawing();
    }
    const std::vector<uint32_t> replayed = gl.Read();
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        const std::array<double, 3> a = Mean(live, 64, r.x0, r.y0, r.x1, r.y1);
        const std::array<double, 3> b = Mean(replayed, 64, r.x0, r.y0, r.x1, r.y1);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[size_t(c)], b[size_t(c)], 0.5);
    }
    const std::array<double, 3> a = Mean(live, 64, 0, 0, 64, 64), b = Mean(replayed, 64, 0, 0, 64, 64);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[size_t(c)], b[size_t(c)], 0.5);

    // Live frames after the replay still draw and capture as before.
    capture.Start(captured);
    frame.Draw();
    capture.Stop();
    EXPECT_EQ(gl.Read(), live);
    EXPECT_EQ(captured.Passes().size(), 6u);
}

TEST(FrameCapture, MarksAndTheCaptureLeaveTheCallRecordAsItWas) {
    auto graphics = Graphics::CreateRecording(std::make_shared<RecordingScript>());
    ASSERT_TRUE(graphics);
    PresentParams params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 64;
    params.autoDepthStencilFormat = Format::D24S8;
    std::unique_ptr<Device> device;
    ASSERT_EQ(graphics->CreateDevice(nullptr, VertexProcessing::Hardware, params, device), Result::Ok);
    Device& d = *device;
    Ref<VertexBuffer> vb = MakeBuffer(d, ScreenRect(0, 0, 8, 8, kRed), kFvfXyzRhw | kFvfDiffuse);
    auto draw = [&](bool marked) {
        d.Calls().Clear();
        if (marked) d.MarkPass("clear");
        d.Clear(kClearTarget, kGrey, 1.0f, 0);
        if (marked) d.MarkPass("light", "lamp");
        d.SetFVF(kFvfXyzRhw | kFvfDiffuse);
        d.SetStreamSource(0, vb.Get(), 0, sizeof(ScreenColourVertex));
        d.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        d.Present();
        return d.Calls().Texts();
    };
    const std::vector<std::string> plain = draw(false);
    EXPECT_EQ(draw(true), plain);

    // With the capture in front the record is the same, and the capture has
    // the frame's clear, draw and present in its passes.
    CapturingBackend& capture = CapturingBackend::InstallOn(d);
    FrameCapture captured;
    capture.Start(captured);
    EXPECT_EQ(draw(true), plain);
    capture.Stop();
    ASSERT_EQ(captured.Passes().size(), 2u);
    EXPECT_EQ(captured.Passes()[0].name, "clear");
    EXPECT_EQ(captured.Passes()[1].name, "light lamp");
    EXPECT_EQ(captured.Passes()[1].draws, 1u);
    EXPECT_EQ(captured.CallCount(), 3u);
}

} // namespace
