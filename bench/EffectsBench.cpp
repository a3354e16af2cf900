// A frame of a full effects table, drawn headless on the software rasteriser
// (SDL_VIDEODRIVER=offscreen): smoke sprites that keep throwing sparks, fire
// sprites, sparks and blood drops started through the effects manager from
// descriptions made here, updated, batched and drawn. Beside it, a bare frame
// through the device: as many camera-facing quads written into one buffer and
// drawn with one call and one blend. Each frame ends by reading the back
// buffer, so both sides wait for the rasteriser alike.
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/gfx/Device.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plat::gfx;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kUsableSlots = CFX::MAX_FX - 1;   // record 0 is never an effect

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An uncompressed 32-bit Targa picture of one colour.
std::string Tga(int size, uint32_t argb) {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {size & 255, size >> 8, size & 255, size >> 8, 32, 8 | 0x20}) b.push_back(char(v));
    for (int i = 0; i < size * size; ++i)
        for (int shift : {0, 8, 16, 24}) b.push_back(char((argb >> shift) & 255));
    return b;
}

// The program's globals on a throw-away data tree with an OpenGL device on an
// offscreen window as the game's device.
class Stage {
public:
    Stage() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        test::ResetAllGlobals();
        Console.Create();
        for (const char* name : {"bench_smoke.tga", "bench_fire.tga", "bench_blood1.tga", "bench_blood2.tga"})
            m_tree.Write(std::string("textures/") + name, Tga(16, 0xA0C0C0C0));
        m_tree.Write("scripts/BloodDrops.txt", "bench_blood1.tga\r\nbench_blood2.tga\r\n");
        m_tree.Write("scripts/BloodDropsOF.txt", "bench_blood1.tga\r\n");
        if (!plat::InitVideo()) return;
        plat::WindowDesc wd;
        wd.title = "effects bench";
        wd.width = int(kWidth);
        wd.height = int(kHeight);
        m_window = plat::CreateAppWindow(wd);
        m_graphics = Graphics::CreateOpenGL();
        if (!m_window || !m_graphics) return;
        PresentParams params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.backBufferFormat = Format::X8R8G8B8;
        params.windowed = true;
        params.autoDepthStencilFormat = Format::D24S8;
        m_graphics->CreateDevice(m_window, VertexProcessing::Hardware, params, m_device);
        if (!m_device) return;
        g_pD3DInterface = m_device.get();
        Renderer.Init();

        // Looking at the middle of the effects from outside them.
        Camera.SetFarZ(20000);
        const Vec3 eye{0, 300, -900};
        Camera.SetPosition(&eye);
        const ERotation look(Normalize(Vec3{0, 100, 600} - eye));
        Camera.SetOrientation(&look);
        EngineTestAccess::FrameTime() = kFrameTime;
    }
    ~Stage() {
        FX.ReleaseStreakBuffer();
        FX.Reset();
        Renderer.DeleteAllTextures();
        g_pD3DInterface = nullptr;
        m_device.reset();
        m_graphics.reset();
        if (m_window) plat::DestroyAppWindow(m_window);
        test::ResetAllGlobals();
    }
    Device* device() const { return m_device.get(); }

    // Waits for the frame: the back buffer read back.
    void FinishFrame() {
        Ref<Surface> back;
        m_device->GetBackBuffer(0, back);
        m_device->ReadSurface(back.Get(), m_pixels);
    }

private:
    test::TempTree m_tree;
    plat::WindowHandle m_window = nullptr;
    std::unique_ptr<Graphics> m_graphics;
    std::unique_ptr<Device> m_device;
    std::vector<uint32_t> m_pixels;
};

// The descriptions a busy scene is made of, spread over a 1600 x 1600 area in
// front of the camera.
struct Descriptions {
    strFXDesc spark, smoke, fire, blood;

    Descriptions() {
        CopyText(spark.name, sizeof spark.name, "bench_spark");
        spark.type = FX_SPARK;
        spark.move = true;
        spark.position = {0, 100, 600};
        spark.positionRandom = {1600, 300, 1600};
        spark.velocity = {0, 200, 0};
        spark.velocityRandom = {300, 200, 300};
        spark.gravity = 400;
        spark.lifeTime = 0.6f;
        spark.lifeTimeRandom = 0.4f;
        spark.noHitTest = true;

        CopyText(smoke.name, sizeof smoke.name, "bench_smoke");
        smoke.type = FX_SPRITE;
        CopyText(smoke.file, sizeof smoke.file, "bench_smoke.tga");
        smoke.move = true;
        smoke.position = {0, 100, 600};
        smoke.positionRandom = {1600, 300, 1600};
        smoke.velocity = {0, 30, 0};
        smoke.velocityRandom = {20, 10, 20};
        smoke.scale = {60, 60, 60};
        smoke.scaleRandom = {20, 20, 20};
        smoke.color = {0.7f, 0.7f, 0.7f};
        smoke.lifeTime = 4;
        smoke.lifeTimeRandom = 2;
        smoke.grow = 0.2f;
        smoke.fadeOut = true;
        // Every smoke puff keeps throwing sparks.
        CopyText(smoke.everyName[0], sizeof smoke.everyName[0], spark.name);
        smoke.everyDesc[0] = &spark;
        smoke.everyPeriod[0] = 0.25f;
        smoke.everyRandom[0] = 0.1f;

        fire = smoke;
        CopyText(fire.name, sizeof fire.name, "bench_fire");
        CopyText(fire.file, sizeof fire.file, "bench_fire.tga");
        fire.additive = true;
        fire.color = {1.0f, 0.6f, 0.3f};

        CopyText(blood.name, sizeof blood.name, "bench_blood");
        blood.type = FX_BLOODDROP;
        blood.move = true;
        blood.position = {0, 300, 600};
        blood.positionRandom = {1600, 300, 1600};
        blood.velocityRandom = {100, 50, 100};
        blood.gravity = 300;
        blood.scale = {4, 4, 4};
        blood.color = {0.6f, 0.0f, 0.0f};
        blood.lifeTime = 3;
        blood.lifeTimeRandom = 1;
    }
};

int LiveEffects() {
    int n = 0;
    for (int slot = 1; slot < CFX::MAX_FX; ++slot) n += FX.m_FX[slot].active ? 1 : 0;
    return n;
}

// Records filled by hand where the effects manager started nothing: the
// drawing is measured with them all the same.
void FillByHand(const Descriptions& d) {
    const int textures[3] = {Renderer.GetTextureID("bench_smoke.tga"), Renderer.GetTextureID("bench_fire.tga"),
                             Renderer.GetTextureID("bench_blood1.tga")};
    for (int slot = 1, k = 0; slot < CFX::MAX_FX; ++slot, ++k) {
        strFX& fx = FX.m_FX[slot];
        if (fx.active) continue;
        fx.Clear();
        fx.active = true;
        fx.slot = slot;
        const int kind = k % 4;   // smoke, fire, spark, blood
        fx.type = kind == 2 ? FX_SPARK : kind == 3 ? FX_BLOODDROP : FX_SPRITE;
        const Vec3 p = d.smoke.position + Vec3{float(RandomInt() % 1600) - 800, float(RandomInt() % 300) - 150,
                                               float(RandomInt() % 1600) - 800};
        fx.position = fx.drawPosition = p;
        fx.history[0] = p;
        fx.history[1] = fx.history[2] = p - Vec3{0, 20, 0};
        fx.forward = {0, 1, 0};
        fx.up = {0, 0, 1};
        fx.right = {1, 0, 0};
        fx.visible = true;
        fx.texture = kind == 2 ? 0 : textures[kind == 3 ? 2 : kind];
        fx.size = kind == 3 ? Vec3{4, 4, 4} : Vec3{60, 60, 60};
        fx.blendFlags = kind == 1 ? FXBLEND_ADDITIVE : kind == 3 ? FXBLEND_MULTIPLY : 0;
        fx.packedColor = 0xB3B3B3B3;
        fx.cameraDistance = Length(p - Camera.m_vPosition);
        fx.range = 20000;
    }
    FX.BuildStreaks();
}

// What the engine wrote this frame: sprite quads and streaks.
struct Written {
    int spriteQuads = 0, streaks = 0;
    int Quads() const { return spriteQuads + streaks * 3; }   // a streak is six triangles
};
Written WrittenThisFrame() {
    Written w;
    for (const CFX::SpriteGroup& g : FX.m_Groups) w.spriteQuads += g.quadCount;
    w.streaks = FX.m_nStreaks;
    return w;
}

// The bare frame: the same quads written straight into one buffer, drawn with
// one texture, one blend and one call. A sprite is a camera-facing quad of its
// size at its place; a streak three thin quads from its head back along its
// motion.
class BareQuads {
public:
    explicit BareQuads(Device& d) : m_device(d) {
        d.CreateVertexBuffer(kMaxQuads * 6 * sizeof(CFX::SpriteVertex), kUsageWriteOnly, CFX::kSpriteFVF,
                             Pool::Managed, m_buffer);
        m_texture = Renderer.GetTextureID("bench_smoke.tga");
    }
    bool Ready() const { return bool(m_buffer); }

    void Frame(const Written& budget) {
        Device& d = m_device;
        d.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        d.BeginScene();
        void* locked = nullptr;
        const uint32_t bytes = uint32_t(budget.Quads()) * 6 * sizeof(CFX::SpriteVertex);
        if (bytes > 0 && Succeeded(m_buffer->Lock(0, bytes, &locked, 0)) && locked) {
            const uint32_t quads = WriteQuads(static_cast<CFX::SpriteVertex*>(locked), budget);
            m_buffer->Unlock();
            d.SetRenderState(RenderState::Lighting, 0);
            d.SetRenderState(RenderState::CullMode, kCullNone);
            d.SetRenderState(RenderState::ZWriteEnable, 0);
            d.SetRenderState(RenderState::AlphaBlendEnable, 1);
            d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
            d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
            d.SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
            d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
            d.SetTransform(TransformState::World, Matrix4{});
            Renderer.SetTexture(0, unsigned(m_texture));
            d.SetFVF(CFX::kSpriteFVF);
            d.SetStreamSource(0, m_buffer.Get(), 0, sizeof(CFX::SpriteVertex));
            d.DrawPrimitive(PrimitiveType::TriangleList, 0, quads * 2);
        }
        d.EndScene();
    }

private:
    static constexpr int kMaxQuads = kUsableSlots + CFX::kMaxStreaks * 3;

    static void Quad(CFX::SpriteVertex*& v, const Vec3& p, const Vec3& a, const Vec3& b) {
        for (const Vec3& c : {p + a - b, p + a + b, p + b - a, p + b - a, p - a - b, p + a - b})
            *v++ = {c.x, c.y, c.z, 0xB3B3B3B3, 0, 0};
    }
    static uint32_t WriteQuads(CFX::SpriteVertex* v, const Written& budget) {
        Vec3 right;
        Camera.GetRight(&right);
        const Vec3 up = Camera.m_vUp;
        int sprites = 0, streaks = 0;
        for (int slot = 1; slot < CFX::MAX_FX; ++slot) {
            const strFX& fx = FX.m_FX[slot];
            if (!fx.active) continue;
            if ((fx.type == FX_SPRITE || fx.type == FX_BLOODDROP) && sprites < budget.spriteQuads) {
                Quad(v, fx.drawPosition, up * (fx.size.y * 0.5f), right * (fx.size.x * 0.5f));
                ++sprites;
            } else if ((fx.type == FX_SPARK || fx.type == FX_TRACER) && streaks < budget.streaks) {
                const Vec3 middle = (fx.position + fx.history[1]) * 0.5f;
                const Vec3 along = (fx.position - fx.history[1]) * 0.5f;
                for (const Vec3& side : {fx.up, fx.right, fx.up + fx.right})
                    Quad(v, middle, along, side * 0.35f);
                ++streaks;
            }
        }
        return uint32_t(sprites + streaks * 3);
    }

    Device& m_device;
    Ref<VertexBuffer> m_buffer;
    int m_texture = 0;
};

void BM_EffectsFrame(benchmark::State& state) {
    Stage stage;
    if (!stage.device()) {
        state.SkipWithError("no OpenGL device could be made");
        return;
    }
    Device& device = *stage.device();
    plat::SeedRandom(32);
    FX.ReadBloodDrops();
    FX.CreateStreakBuffer();

    // A full table: the four kinds in turn, then a second of frames so that
    // the children and the replacement of short-lived effects settle.
    const Descriptions desc;
    const strFXDesc* kinds[4] = {&desc.smoke, &desc.fire, &desc.spark, &desc.blood};
    // Effects land and expire as the frames run: each measured frame starts
    // from a full table again, topped up outside the timing.
    auto topUp = [&] {
        for (int k = 0; k < 4 * kUsableSlots && LiveEffects() < kUsableSlots; ++k) FX.AddFX(kinds[k % 4]);
    };
    topUp();
    const bool byHand = LiveEffects() == 0;
    if (byHand) FillByHand(desc);

    auto engineFrame = [&] {
        FX.Update();
        FX.UpdateSprites();
        device.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        device.BeginScene();
        FX.Render();
        device.EndScene();
        stage.FinishFrame();
    };
    for (int i = 0; i < 60; ++i) engineFrame();

    BareQuads bare(device);
    if (!bare.Ready()) {
        state.SkipWithError("the bare buffer could not be made");
        return;
    }
    double engineTotal = 0, bareTotal = 0;
    int64_t effects = 0, quads = 0;
    for (auto _ : state) {
        if (!byHand) topUp();
        auto start = std::chrono::steady_clock::now();
        engineFrame();
        const double engine = SecondsSince(start);
        engineTotal += engine;
        state.SetIterationTime(engine);
        effects += LiveEffects();   // what the frame's update left of the full table
        const Written written = WrittenThisFrame();
        quads += written.Quads();

        start = std::chrono::steady_clock::now();
        bare.Frame(written);
        stage.FinishFrame();
        bareTotal += SecondsSince(start);
    }
    const double frames = double(state.iterations());
    state.counters["effects"] = benchmark::Counter(double(effects) / frames);
    state.counters["quads"] = benchmark::Counter(double(quads) / frames);
    state.counters["filled_by_hand"] = benchmark::Counter(byHand ? 1 : 0);
    state.counters["engine_ms"] = benchmark::Counter(engineTotal * 1e3 / frames);
    state.counters["bare_ms"] = benchmark::Counter(bareTotal * 1e3 / frames);
    if (engineTotal > 0)
        state.counters["effects_per_ms"] = benchmark::Counter(double(effects) / frames / (engineTotal * 1e3 / frames));
    if (bareTotal > 0) state.counters["x_engine_over_bare"] = benchmark::Counter(engineTotal / bareTotal);
}
BENCHMARK(BM_EffectsFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
