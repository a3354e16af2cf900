// Drawing the live effects on the recording device: which sprites are batched,
// the quads written for them (size, axes, corners), the blending pass a batch
// is drawn in, the streaks of sparks and tracers with their colours, the caps,
// and the device states around both drawings.
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "multi/CMulti.h"
#include "render/CFX.h"
#include "tests/render/CallLogState.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace rendertest;

// The device state a draw ran with, read back from the call record: the last
// value of each render state, stage state, texture and stream before it.
struct SeenDraw {
    std::string draw;                           // "DrawPrimitive TRIANGLELIST 0 2"
    std::map<std::string, std::string> state;   // "RenderState ZENABLE" -> "1"
    // A key that was not set before the draw gives "(unset)", so a comparison fails with a
    // readable text. Using find also keeps this const: the map's own operator[] would insert an
    // empty entry.
    std::string operator[](const std::string& key) const {
        auto it = state.find(key);
        return it == state.end() ? std::string("(unset)") : it->second;
    }
};

// `state` holds what was set before the record starts.
std::vector<SeenDraw> Draws(const CallLog& log, DrawState state = {}) {
    // StatesAtDraws returns one state map for each draw, with the draw's own text stored under
    // "Draw". That text is taken out and its key erased before the map is moved, so what remains
    // in state is device settings alone.
    std::vector<SeenDraw> out;
    for (DrawState& seen : StatesAtDraws(log, std::move(state))) {
        std::string draw = seen["Draw"];
        seen.erase("Draw");
        out.push_back({std::move(draw), std::move(seen)});
    }
    return out;
}

// The states a drawing changes, as the device holds them now.
std::map<std::string, uint32_t> CurrentStates(const Device& d) {
    // Takes a picture of the device to compare before and after a drawing. Render states are keyed
    // by their bare name, "ZENABLE", without the "RenderState " prefix that SeenDraw uses, and
    // stage values get "stage0 " in front. A state missing from these two lists is not compared,
    // so a newly changed state has to be added here as well.
    std::map<std::string, uint32_t> s;
    for (RenderState r : {RenderState::ZEnable, RenderState::ZWriteEnable, RenderState::ShadeMode,
                          RenderState::CullMode, RenderState::AlphaBlendEnable, RenderState::SrcBlend,
                          RenderState::DestBlend, RenderState::BlendOp, RenderState::AlphaTestEnable,
                          RenderState::AlphaRef, RenderState::AlphaFunc, RenderState::Lighting,
                          RenderState::FogEnable})
        s[RenderStateName(r)] = d.GetRenderState(r);
    for (TextureStageState t : {TextureStageState::ColorOp, TextureStageState::ColorArg1,
                                TextureStageState::ColorArg2, TextureStageState::AlphaOp,
                                TextureStageState::AlphaArg1, TextureStageState::AlphaArg2}) {
        uint32_t v = 0;
        d.GetTextureStageState(0, t, &v);
        s[std::string("stage0 ") + TextureStageStateName(t)] = v;
    }
    return s;
}

template <class V>
std::vector<V> VerticesOf(const VertexBuffer* vb, size_t count) {
    // The bytes are copied into real vertex objects instead of being cast in place, so V must be a
    // plain struct with exactly the layout the buffer was written in. Reading starts at the front
    // of the buffer.
    std::vector<V> v(count);
    EXPECT_GE(vb->Bytes().size(), count * sizeof(V));
    std::memcpy(v.data(), vb->Bytes().data(), count * sizeof(V));
    return v;
}

// Positions come out of float sums and products, so they are compared to within 0.001 for each
// axis; colours and texture coordinates are compared exactly by the callers.
void ExpectAt(const Vec3& got, const Vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}
Vec3 At(const CFX::SpriteVertex& v) { return {v.x, v.y, v.z}; }
Vec3 At(const CFX::StreakVertex& v) { return {v.x, v.y, v.z}; }

// Sets the scene for the drawing tests without running the effects' own update: each test fills
// records of FX.m_FX by hand, lets Frame or BuildStreaks turn them into vertices, and then reads
// the buffers or the recorded device calls. The texture ids double as indexes into FX.m_Groups.
class FXDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files have to exist before the ids are asked for. Ids must come out above 0, because
        // group 0 is the one that draws without a texture.
        for (const char* t : {"smoke.tga", "glow.tga", "hole.tga"}) tree.WriteTga(std::string("textures/") + t);
        Renderer.Init();
        smoke = Renderer.GetTextureID("smoke.tga");
        glow = Renderer.GetTextureID("glow.tga");
        hole = Renderer.GetTextureID("hole.tga");
        ASSERT_GT(smoke, 0);
        ASSERT_GT(glow, 0);
        ASSERT_GT(hole, 0);
        // The camera at the origin looking along +z.
        Camera.m_vPosition = {0, 0, 0};
        Camera.m_vForward = {0, 0, 1};
        Camera.m_vRight = {1, 0, 0};
        Camera.m_vUp = {0, 1, 0};
    }

    // A live sprite straight ahead at that distance, visible, in range,
    // camera-facing, normal blending.
    strFX& Sprite(int slot, int texture, float distance, Vec3 size = {10, 20, 10}) {
        strFX& fx = FX.m_FX[slot];
        // Clearing first lets a test reuse a slot from case to case without inheriting flags from
        // the previous one.
        fx.Clear();
        fx.active = true;
        fx.slot = slot;
        fx.type = FX_SPRITE;
        fx.visible = true;
        fx.texture = texture;
        fx.size = size;
        // The place and the distance are set separately and nothing here derives one from the
        // other. A test that moves drawPosition keeps the cameraDistance it passed in, and range
        // and size decisions go by the latter.
        fx.drawPosition = {0, 0, distance};
        fx.cameraDistance = distance;
        fx.range = 10000;
        fx.packedColor = 0x80FF8040;
        return fx;
    }
    // A spark or tracer at P moving along +z, two updates on from T.
    strFX& Streak(int slot, int type, Vec3 p = {5, 6, 100}, Vec3 t = {5, 6, 80}) {
        strFX& fx = FX.m_FX[slot];
        fx.Clear();
        fx.active = true;
        fx.slot = slot;
        fx.type = type;
        fx.position = p;
        // The newest place is the head of the streak. Both older entries hold T, and the vertex
        // test expects the tail to end there.
        fx.history[0] = p;
        fx.history[1] = t;
        fx.history[2] = t;
        fx.forward = {0, 0, 1};
        fx.up = {0, 1, 0};
        fx.right = {1, 0, 0};
        // The camera stands at the origin, so the length of P is its distance: about 100.2 for the
        // default place, well inside the range of 10000.
        fx.cameraDistance = Length(p);
        fx.range = 10000;
        // Past the first update, at which a tracer in a network game still gets no streak.
        fx.frames = 5;
        return fx;
    }
    // What the frame's update does before the batches are collected.
    static void NewFrame() {
        // Only the collected items are dropped. The vertex buffers stay, and quadCount keeps its
        // old value until UpdateSprites writes the quads again.
        for (CFX::SpriteGroup& g : FX.m_Groups) g.itemCount = 0;
    }
    static void Frame() {
        NewFrame();
        // Collects the live sprites into the group of their texture and writes the quads. It
        // lowers FX.m_nRendered for sprites it refuses but does not start the count, so tests that
        // check the count set it first.
        FX.UpdateSprites();
    }
    std::vector<CFX::SpriteVertex> Quads(int texture) const {
        const CFX::SpriteGroup& g = FX.m_Groups[texture];
        if (!g.buffer) return {};
        // Six vertices make one quad, as two separate triangles. The number comes from quadCount
        // and not itemCount, since a collected sprite can still be left out when the quads are
        // written. A group that has no buffer yet gives an empty list.
        return VerticesOf<CFX::SpriteVertex>(g.buffer.Get(), size_t(g.quadCount) * 6);
    }
    std::string TextureName(int id) const {
        // The number in the call record is the id of the device's texture object, not the
        // renderer's texture id, so it has to be looked up.
        return "texture#" + std::to_string(Renderer.GetTextureByID(unsigned(id))->m_pTexture->Id());
    }
    std::string BufferOf(int texture) const {
        // The text holds the offset 0 and the stride 24: three floats of position, four bytes of
        // colour and two floats of texture coordinates, 12 + 4 + 8.
        return "vb#" + std::to_string(FX.m_Groups[texture].buffer->Id()) + " 0 24";
    }
    // The draws made by one Render, from a clean record. The depth test is
    // set only when it changes, so its value from before counts too.
    std::vector<SeenDraw> RenderDraws() {
        const std::string depthTest = std::to_string(device->GetRenderState(RenderState::ZEnable));
        device->Calls().Clear();
        FX.Render();
        return Draws(device->Calls(), {{"RenderState ZENABLE", depthTest}});
    }

    RenderTree tree;
    RecordingDevice device;
    int smoke = 0, glow = 0, hole = 0;
};

TEST_F(FXDrawTest, LightSpritesKeepTheirApparentSizeAndShineThroughWalls) {
    struct Case {
        float distance;
        float factor;   // drawn size over own size
    } cases[] = {{400, 2.0f}, {50, 1.0f}, {100, 1.0f}, {2500, 5.0f}};
    // The expected factors agree with the square root of distance / 100, held at 1 or more: 400
    // gives 2, 2500 gives 5, and both 50 and 100 give 1. A light of 10 by 20 at distance 400 is
    // therefore written as 20 by 40.
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        strFX& light = Sprite(1, glow, c.distance, {10, 20, 1});
        light.lightSprite = true;
        light.lightVisible = true;
        // The draw flag is set by hand next to the two light fields, as Frame does not run the
        // effects' update.
        light.drawFlags = FXDRAW_LIGHT_SPRITE;
        light.blendFlags = FXBLEND_ADDITIVE;
        Sprite(2, smoke, c.distance, {10, 20, 1});   // an ordinary sprite beside it
        Frame();
        const auto lit = Quads(glow);
        const auto plain = Quads(smoke);
        ASSERT_EQ(lit.size(), 6u);
        ASSERT_EQ(plain.size(), 6u);
        // Corners 0 and 4 lie at opposite ends of the height on the same side, and corners 0 and 1
        // at opposite ends of the width. Absolute values keep the check independent of which end
        // comes first.
        EXPECT_NEAR(std::fabs(lit[0].y - lit[4].y), 20 * c.factor, 1e-3f) << "height";
        EXPECT_NEAR(std::fabs(lit[1].x - lit[0].x), 10 * c.factor, 1e-3f) << "width";
        EXPECT_NEAR(std::fabs(plain[0].y - plain[4].y), 20, 1e-3f) << "an ordinary sprite keeps its size";

        const auto draws = RenderDraws();
        ASSERT_EQ(draws.size(), 2u);
        // The draws are told apart by their texture and not by their place, since the glow is
        // additive and the smoke is not, which puts them in different passes.
        for (const SeenDraw& d : draws) {
            if (d["SetTexture 0"] == TextureName(glow)) EXPECT_EQ(d["RenderState ZENABLE"], "0");
            else EXPECT_EQ(d["RenderState ZENABLE"], "1");
        }
    }
}

TEST_F(FXDrawTest, WhichSpritesAreDrawnAndTheRenderedCount) {
    // The count goes down by one when a sprite is refused during collection, so 7 becomes 6. A
    // distance equal to the range still draws. A limited sprite is collected by the fixed limit
    // and not by its range: at 1000 it is refused although its range is 5000, and at 950 with a
    // range of 900 it is collected, counted and then not written.
    struct Case {
        const char* what;
        bool visible, light, lightVisible, limited;
        float distance, range;
        int quads, rendered;   // the rendered count starts at 7
    } cases[] = {
        {"in range", true, false, false, false, 1000, 5000, 1, 7},
        {"beyond its range", true, false, false, false, 1000, 900, 0, 6},
        {"at its range", true, false, false, false, 900, 900, 1, 7},
        {"hidden", false, false, false, false, 10, 5000, 0, 6},
        {"limited at 1000 with a larger range", true, false, false, true, 1000, 5000, 0, 6},
        {"limited at 950", true, false, false, true, 950, 5000, 1, 7},
        // Collected within 960, then left out by its own range when written.
        {"limited at 950 with a range of 900", true, false, false, true, 950, 900, 0, 7},
        {"light sprite out of sight", true, true, false, false, 10, 5000, 0, 6},
        {"light sprite in sight", true, true, true, false, 10, 5000, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        strFX& fx = Sprite(3, hole, c.distance);
        fx.visible = c.visible;
        fx.lightSprite = c.light;
        fx.lightVisible = c.lightVisible;
        fx.limited = c.limited;
        fx.range = c.range;
        // Set again in each round, because UpdateSprites subtracts from whatever the last case
        // left.
        FX.m_nRendered = 7;
        Frame();
        EXPECT_EQ(FX.m_Groups[hole].quadCount, c.quads);
        EXPECT_EQ(FX.m_nRendered, c.rendered);
    }

    // Only sprites and blood drops are batched; a free record never is.
    Sprite(3, hole, 10).type = FX_MESH;
    Sprite(4, hole, 10).active = false;
    Sprite(5, hole, 10).type = FX_SPARK;
    Sprite(6, hole, 10).type = FX_BLOODDROP;
    FX.m_nRendered = 7;
    Frame();
    EXPECT_EQ(FX.m_Groups[hole].quadCount, 1);
    EXPECT_EQ(FX.m_Groups[hole].items[0], &FX.m_FX[6]);
    EXPECT_EQ(FX.m_nRendered, 7);
}

TEST_F(FXDrawTest, RecordZeroIsNeverDrawn) {
    // The record is live, visible and near, so that nothing but its slot number can keep it from
    // being drawn.
    Sprite(0, smoke, 10);
    Frame();
    EXPECT_EQ(FX.m_Groups[smoke].quadCount, 0);
    EXPECT_TRUE(RenderDraws().empty());
}

TEST_F(FXDrawTest, EachBlendKindInItsOwnPassAndTheLastSpriteDecidesTheGroup) {
    // The values are texts because the call record is text; they are the numeric Direct3D codes,
    // explained beside each pass below.
    struct Pass {
        uint32_t blendFlags;
        const char* colorOp;
        const char* alphaOp;
        const char* src;
        const char* dest;
    };
    const Pass multiply{FXBLEND_MULTIPLY, "7", "1", "1", "3"};   // add; disabled; zero, source colour
    const Pass normal{0, "4", "4", "5", "6"};                    // modulate; source alpha, inverse
    const Pass additive{FXBLEND_ADDITIVE, "4", "4", "3", "2"};   // modulate; source colour, one
    // Checks one recorded draw against its pass. The first lines prove that the right texture and
    // buffer are bound, the middle ones hold what differs by pass, and the rest must be alike in
    // all three: blending on, alpha test off, no depth writes and no culling.
    auto expectPass = [&](const SeenDraw& d, const Pass& p, int texture) {
        EXPECT_EQ(d["SetTexture 0"], TextureName(texture));
        EXPECT_EQ(d["SetStreamSource 0"], BufferOf(texture));
        EXPECT_EQ(d["TextureStageState 0 COLOROP"], p.colorOp);
        EXPECT_EQ(d["TextureStageState 0 COLORARG1"], "2");   // texture
        EXPECT_EQ(d["TextureStageState 0 COLORARG2"], "0");   // diffuse
        EXPECT_EQ(d["TextureStageState 0 ALPHAOP"], p.alphaOp);
        EXPECT_EQ(d["RenderState SRCBLEND"], p.src);
        EXPECT_EQ(d["RenderState DESTBLEND"], p.dest);
        EXPECT_EQ(d["RenderState BLENDOP"], "1");
        EXPECT_EQ(d["RenderState ALPHABLENDENABLE"], "1");
        EXPECT_EQ(d["RenderState ALPHATESTENABLE"], "0");
        EXPECT_EQ(d["RenderState ZWRITEENABLE"], "0");
        EXPECT_EQ(d["RenderState CULLMODE"], "1");
        EXPECT_EQ(d["SetFVF"], "0x142");
    };

    // Groups in reverse id order of their passes: the passes still go
    // multiply, normal, additive.
    Sprite(1, smoke, 100).blendFlags = additive.blendFlags;
    Sprite(2, glow, 100).blendFlags = normal.blendFlags;
    Sprite(3, hole, 100).blendFlags = multiply.blendFlags;
    Frame();
    auto draws = RenderDraws();
    ASSERT_EQ(draws.size(), 3u);
    expectPass(draws[0], multiply, hole);
    expectPass(draws[1], normal, glow);
    expectPass(draws[2], additive, smoke);
    // The last number counts triangles, so one sprite is 2 and the shared group further down is 4.
    EXPECT_EQ(draws[0].draw, "DrawPrimitive TRIANGLELIST 0 2");

    // Two sprites of one texture: drawn together in the pass of whichever
    // was written last.
    for (auto [first, last] : {std::pair{additive, normal}, std::pair{normal, additive}}) {
        // Removes the three sprites of the first part, or their groups would add draws of their
        // own.
        for (strFX& fx : FX.m_FX) fx.Clear();
        Sprite(1, smoke, 100).blendFlags = first.blendFlags;
        Sprite(2, smoke, 100).blendFlags = last.blendFlags;
        Frame();
        draws = RenderDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].draw, "DrawPrimitive TRIANGLELIST 0 4");
        expectPass(draws[0], last, smoke);
    }
}

TEST_F(FXDrawTest, QuadAxesCornersAndColour) {
    const Vec3 p{30, 40, 500};
    // The two axes are directions of length 1. The height axis is scaled by half of size.y and the
    // width axis by half of size.x.
    struct Case {
        const char* what;
        bool flat;
        uint32_t drawFlags;
        Vec3 heightAxis, widthAxis;
    } cases[] = {
        {"camera-facing", false, 0, {0, 0.6f, 0.8f}, {0.8f, 0, -0.6f}},   // the camera's up and right below
        {"flat: height along x, width along z", true, 0, {1, 0, 0}, {0, 0, 1}},
        {"own axes win over flat", true, FXDRAW_OWN_AXES, {0, 0, -1}, {0, 1, 0}},
    };
    // The camera is turned away from the world axes, so its axes cannot be confused with the flat
    // ones or with the record's own.
    Camera.m_vUp = {0, 0.6f, 0.8f};
    Camera.m_vRight = {0.8f, 0, -0.6f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        strFX& fx = Sprite(1, smoke, 500, {10, 30, 1});
        fx.drawPosition = p;
        fx.flat = c.flat;
        fx.drawFlags = c.drawFlags;
        // Each case carries these axes, but they may count only under FXDRAW_OWN_AXES. The third
        // case is flat as well and must still use them.
        fx.up = {0, 0, -1};
        fx.right = {0, 1, 0};
        Frame();
        const auto q = Quads(smoke);
        ASSERT_EQ(q.size(), 6u);
        // Size 10 by 30 gives half a height of 15 and half a width of 5. In the camera-facing case
        // a is (0, 9, 12) and b is (4, 0, -3), so the first corner p + a - b lies at (26, 49,
        // 515).
        const Vec3 a = c.heightAxis * 15.0f, b = c.widthAxis * 5.0f;
        struct Corner {
            Vec3 at;
            // The order is upper left, upper right, lower right, then lower right, lower left,
            // upper left. Both triangles run the same way round, and v grows from the upper edge
            // to the lower one.
            float u, v;
        } want[6] = {{p + a - b, 0, 0}, {p + a + b, 1, 0}, {p + b - a, 1, 1},
                     {p + b - a, 1, 1}, {p - a - b, 0, 1}, {p + a - b, 0, 0}};
        for (int i = 0; i < 6; ++i) {
            ExpectAt(At(q[size_t(i)]), want[i].at, "corner " + std::to_string(i));
            EXPECT_EQ(q[size_t(i)].u, want[i].u) << i;
            EXPECT_EQ(q[size_t(i)].v, want[i].v) << i;
            EXPECT_EQ(q[size_t(i)].color, 0x80FF8040u) << i;
        }
    }
}

TEST_F(FXDrawTest, AGroupDrawsAtMost127SpritesAndKeepsItsBuffer) {
    // Each sprite stands at a distance equal to its slot number, so the depth of a quad tells
    // which record it came from.
    for (int slot = 1; slot <= 130; ++slot) Sprite(slot, smoke, float(slot));
    FX.m_nRendered = 130;
    Frame();
    const CFX::SpriteGroup& g = FX.m_Groups[smoke];
    EXPECT_EQ(g.itemCount, 127);
    EXPECT_EQ(g.quadCount, 127);
    EXPECT_EQ(FX.m_nRendered, 130) << "sprites beyond the cap are dropped without a count";
    ASSERT_TRUE(g.buffer);
    // 0x4800 is 18432 bytes. A quad takes 6 vertices of 24 bytes, 144 in all, so 127 quads need
    // 18288 and fit with room for one more. Raising the cap past 128 would need a larger buffer.
    EXPECT_EQ(g.buffer->Size(), 0x4800u);
    EXPECT_EQ(g.buffer->Fvf(), 0x142u);
    EXPECT_EQ(g.buffer->GetPool(), Pool::Managed);
    EXPECT_TRUE(g.buffer->Usage() & kUsageWriteOnly);
    const auto q = Quads(smoke);
    EXPECT_NEAR(q[126 * 6].z, 127, 1e-3f) << "the last quad is the 127th sprite";
    auto draws = RenderDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw, "DrawPrimitive TRIANGLELIST 0 254");

    // The next frame refills the same buffer.
    const VertexBuffer* first = g.buffer.Get();
    // Slot 1 alone remains. The group is held by reference, so the checks after the next Frame see
    // its new count, and comparing the buffer pointers shows that the fuller buffer was kept and
    // not replaced by a smaller one.
    for (int slot = 2; slot <= 130; ++slot) FX.m_FX[slot].Clear();
    Frame();
    EXPECT_EQ(g.buffer.Get(), first);
    EXPECT_EQ(g.quadCount, 1);
}

TEST_F(FXDrawTest, AFrameDrawnAgainWithoutAnUpdateBatchesEachSpriteOnce) {
    for (int slot = 1; slot <= 3; ++slot) Sprite(slot, smoke, 100.0f * float(slot));
    Frame();
    // Called without NewFrame, so the item count still stands at 3 when it begins. Adding to the
    // old items would give 6 and draw each sprite twice.
    FX.UpdateSprites();   // the game paused with the menu shut: no update between
    EXPECT_EQ(FX.m_Groups[smoke].itemCount, 3);
    EXPECT_EQ(FX.m_Groups[smoke].quadCount, 3);
}

TEST_F(FXDrawTest, AGroupBufferFromAGoneDeviceIsMadeAgain) {
    Sprite(1, smoke, 100);
    Frame();
    ASSERT_TRUE(FX.m_Groups[smoke].buffer);
    {
        // A second device replaces the first (as after a failed reset).
        RecordingDevice other;
        // The group already has a buffer, but it belongs to the first device. UpdateSprites has to
        // notice that it is not the current device's and create another before writing, as a
        // buffer can be used only with the device that made it.
        Frame();
        ASSERT_TRUE(FX.m_Groups[smoke].buffer);
        EXPECT_EQ(FX.m_Groups[smoke].buffer->GetDevice(), other.device.get());
        EXPECT_EQ(FX.m_Groups[smoke].quadCount, 1);
    }
    // Points the global back to the fixture's device by hand. The group's buffer now comes from
    // the inner device, which is gone, so the change of device has to be noticed a second time.
    g_pD3DInterface = device.device.get();
    Frame();
    EXPECT_EQ(FX.m_Groups[smoke].buffer->GetDevice(), device.device.get());
}

TEST_F(FXDrawTest, BloodDropsWithoutATextureBindNoTexture) {
    // Texture id 0 puts the drop in group 0. It shares the multiply pass with the smoke, and
    // within a pass the groups are drawn in id order, so the drop comes first.
    strFX& drop = Sprite(1, 0, 100);
    drop.type = FX_BLOODDROP;
    drop.blendFlags = FXBLEND_MULTIPLY;
    Sprite(2, smoke, 100).blendFlags = FXBLEND_MULTIPLY;
    Frame();
    // Something else left a texture bound on stage 0.
    Renderer.SetTexture(0, unsigned(glow));
    auto draws = RenderDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]["SetStreamSource 0"], BufferOf(0));
    // The glow bound above must be replaced by no texture; left in place, it would be blended into
    // the drop's plain colour.
    EXPECT_EQ(draws[0]["SetTexture 0"], "null");
    EXPECT_EQ(draws[1]["SetTexture 0"], TextureName(smoke));
    // The texture binding is not put back after the drawing: stage 0 still has that of the last
    // group drawn.
    EXPECT_EQ(device->GetTexture(0), Renderer.GetTextureByID(unsigned(smoke))->m_pTexture.Get());
}

TEST_F(FXDrawTest, TheDepthTestChangesOnlyBetweenLightAndOrdinaryGroups) {
    for (int slot : {1, 2}) {
        strFX& light = Sprite(slot, slot == 1 ? glow : hole, 50);
        // Neither light sets a blend flag, so both fall in the normal pass, one after the other.
        // That is what allows them to share a single change of the depth test.
        light.lightSprite = light.lightVisible = true;
        light.drawFlags = FXDRAW_LIGHT_SPRITE;
    }
    // The smoke is drawn after both glows (its pass comes later).
    Sprite(3, smoke, 50).blendFlags = FXBLEND_ADDITIVE;
    Frame();
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    auto draws = RenderDraws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]["RenderState ZENABLE"], "0");
    EXPECT_EQ(draws[1]["RenderState ZENABLE"], "0");
    EXPECT_EQ(draws[2]["RenderState ZENABLE"], "1");
    EXPECT_EQ(draws[2]["SetTexture 0"], TextureName(smoke));
    // Counts record lines that begin with the state's name. The record still holds the last
    // Render, since RenderDraws clears it before drawing and not after. The third change writes 1
    // over 1: the saved value is put back even when it is already set.
    size_t changes = 0;
    for (const Call& c : device->Calls().All())
        if (c.text.rfind("RenderState ZENABLE", 0) == 0) ++changes;
    // Off for the first light group, on again for the smoke, and back to the
    // saved value at the end.
    EXPECT_EQ(changes, 3u) << "two light groups in a row share one change";
    EXPECT_EQ(device->GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(device->GetRenderState(RenderState::ZWriteEnable), 1u);
}

TEST_F(FXDrawTest, SpriteDrawingPutsBackWhatItChanged) {
    Sprite(1, smoke, 100);
    Frame();
    // The states are set to values the drawing itself does not use, for example depth test off
    // where the sprites need it on. A state that was not put back would then differ in the
    // comparison at the end.
    device->SetRenderState(RenderState::SrcBlend, kBlendDestColor);
    device->SetRenderState(RenderState::DestBlend, kBlendInvDestColor);
    device->SetRenderState(RenderState::BlendOp, kBlendOpMax);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::AlphaRef, 6);
    device->SetRenderState(RenderState::AlphaFunc, kCmpLess);
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::CullMode, kCullCW);
    // Taken after the last change above and before the drawing, because this is the state the
    // restored values are measured against.
    auto before = CurrentStates(*device);
    auto draws = RenderDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]["RenderState ALPHAREF"], "0");
    EXPECT_EQ(draws[0]["RenderState ALPHAFUNC"], std::to_string(kCmpGreaterEqual));
    EXPECT_EQ(draws[0]["RenderState ZENABLE"], "1");
    // Operation 1 disables a texture stage. With stages 1 to 4 off, nothing left there by other
    // drawing can alter the sprite's colour from stage 0.
    for (uint32_t stage = 1; stage <= 4; ++stage) {
        EXPECT_EQ(draws[0]["TextureStageState " + std::to_string(stage) + " COLOROP"], "1") << stage;
        EXPECT_EQ(draws[0]["TextureStageState " + std::to_string(stage) + " ALPHAOP"], "1") << stage;
    }
    auto after = CurrentStates(*device);
    // Culling always goes back to counter-clockwise; stage 0 keeps the last pass.
    EXPECT_EQ(after["CULLMODE"], kCullCCW);
    for (const char* saved : {"SRCBLEND", "DESTBLEND", "BLENDOP", "ALPHABLENDENABLE", "ALPHATESTENABLE", "ALPHAREF",
                              "ALPHAFUNC", "ZENABLE", "ZWRITEENABLE"})
        EXPECT_EQ(after[saved], before[saved]) << saved;
}

TEST_F(FXDrawTest, StreakVerticesAndColours) {
    // Colours are alpha, red, green, blue from the top byte down. A spark is bright without the
    // flag, while a tracer needs it; the dim one has both darker colours and an alpha of 0x2F, 47
    // of 255.
    struct Case {
        const char* what;
        int type;
        bool bright;
        uint32_t head, tail;
    } cases[] = {
        {"spark", FX_SPARK, false, 0xFFFFFFB0, 0xFFA07060},
        {"bright tracer", FX_TRACER, true, 0xFFFFFFB0, 0xFFA07060},
        {"dim tracer", FX_TRACER, false, 0x2FB0B0A0, 0x2F807060},
    };
    // Has to come before BuildStreaks, which produces no streaks while there is no buffer.
    FX.CreateStreakBuffer();
    ASSERT_TRUE(FX.m_pStreakVB);
    // A streak is 18 vertices of 16 bytes, 288 in all, so 0x4800 bytes, 18432, hold exactly 64 of
    // them. The cap on streaks depends on this size.
    EXPECT_EQ(FX.m_pStreakVB->Size(), 0x4800u);
    EXPECT_EQ(FX.m_pStreakVB->Fvf(), 0x42u);
    EXPECT_EQ(FX.m_pStreakVB->GetPool(), Pool::Managed);
    const Vec3 p{5, 6, 100}, t{5, 6, 80};
    const Vec3 u{0, 1, 0}, r{1, 0, 0}, ahead = p + Vec3{0, 0, 3};
    // Each row is a small triangle around the head, across the direction of flight: one point up,
    // one right and down, one left and down. The first row, at 0.35, belongs to the tail and the
    // second, at 0.45, to the tip. With this P the second point is (5.35, 5.65, 100).
    const Vec3 rims[6] = {p + u * 0.35f,         p + r * 0.35f - u * 0.35f, p - r * 0.35f - u * 0.35f,
                          p + u * 0.45f,         p + r * 0.45f - u * 0.45f, p - r * 0.45f - u * 0.45f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streak(7, c.type, p, t).brightTracer = c.bright;
        FX.BuildStreaks();
        ASSERT_EQ(FX.m_nStreaks, 1);
        const auto v = VerticesOf<CFX::StreakVertex>(FX.m_pStreakVB.Get(), 18);
        // Triangles 0 to 2 run from the head over a rim point back to T, and 3 to 5 run to a point
        // 3 units ahead, here (5, 6, 103). Only the vertex at the head has the head colour, so the
        // streak fades both ways from there.
        for (int k = 0; k < 6; ++k) {
            const std::string tri = "triangle " + std::to_string(k);
            ExpectAt(At(v[size_t(k * 3)]), p, tri + " head");
            ExpectAt(At(v[size_t(k * 3 + 1)]), rims[k], tri + " rim");
            ExpectAt(At(v[size_t(k * 3 + 2)]), k < 3 ? t : ahead, tri + " end");
            EXPECT_EQ(v[size_t(k * 3)].color, c.head) << tri;
            EXPECT_EQ(v[size_t(k * 3 + 1)].color, c.tail) << tri;
            EXPECT_EQ(v[size_t(k * 3 + 2)].color, c.tail) << tri;
        }
    }
}

TEST_F(FXDrawTest, WhichEffectsGetStreaks) {
    FX.CreateStreakBuffer();
    // The tracer rule needs both a network game and a first update: with frames at 1 there is no
    // streak, with 2 there is. Outside a network game a tracer has one even at 0, and a spark is
    // not held back in either.
    struct Case {
        const char* what;
        int type;
        int netMode;
        uint32_t frames;
        float distance, range;
        bool streak;
    } cases[] = {
        {"spark", FX_SPARK, 0, 0, 100, 5000, true},
        {"tracer", FX_TRACER, 0, 0, 100, 5000, true},
        {"sprite", FX_SPRITE, 0, 5, 100, 5000, false},
        {"spark beyond range", FX_SPARK, 0, 5, 6000, 5000, false},
        {"network tracer, first update", FX_TRACER, 2, 1, 100, 5000, false},
        {"network tracer, second update", FX_TRACER, 1, 2, 100, 5000, true},
        {"network spark, first update", FX_SPARK, 1, 0, 100, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MultiTestAccess::SetRole(NetRole(c.netMode));
        strFX& fx = Streak(9, c.type);
        fx.frames = c.frames;
        fx.cameraDistance = c.distance;
        fx.range = c.range;
        FX.BuildStreaks();
        // The count is built anew on each call, so a case without a streak must bring it from 1
        // back to 0.
        EXPECT_EQ(FX.m_nStreaks, c.streak ? 1 : 0);
    }
    // Back to the single-player role, so that the active flag alone decides the next check and no
    // network role is left behind for later tests.
    MultiTestAccess::SetRole(NetRole::Single);
    FX.m_FX[9].active = false;
    FX.BuildStreaks();
    EXPECT_EQ(FX.m_nStreaks, 0) << "a free record";

    // Without a buffer (outside a world) there are no streaks.
    Streak(9, FX_SPARK);
    // The spark is live and in range, so the missing buffer is the single reason for the count of
    // 0. Render then has to cope with no buffer and make no draw.
    FX.ReleaseStreakBuffer();
    FX.BuildStreaks();
    EXPECT_EQ(FX.m_nStreaks, 0);
    EXPECT_TRUE(RenderDraws().empty());
}

TEST_F(FXDrawTest, AtMost64StreaksInSlotOrder) {
    FX.CreateStreakBuffer();
    // The x of each spark is its slot number. Vertex 0 must then be slot 1, and vertex 63 * 18,
    // the head of the last streak, slot 64; slots 65 to 70 are dropped.
    for (int slot = 1; slot <= 70; ++slot) Streak(slot, FX_SPARK, {float(slot), 0, 100}, {float(slot), 0, 90});
    FX.BuildStreaks();
    EXPECT_EQ(FX.m_nStreaks, 64);
    const auto v = VerticesOf<CFX::StreakVertex>(FX.m_pStreakVB.Get(), 64 * 18);
    EXPECT_EQ(v[0].x, 1.0f);
    EXPECT_EQ(v[63 * 18].x, 64.0f);
    auto draws = RenderDraws();
    ASSERT_EQ(draws.size(), 1u);
    // 64 streaks of 6 triangles each, sent in one draw.
    EXPECT_EQ(draws[0].draw, "DrawPrimitive TRIANGLELIST 0 384");
}

TEST_F(FXDrawTest, StreakDrawingStatesAndWhatItPutsBack) {
    FX.CreateStreakBuffer();
    Streak(1, FX_SPARK);
    FX.BuildStreaks();
    // A texture and texture-based stage settings are left on purpose: streaks have no texture
    // coordinates and must switch to the vertex colour alone.
    Renderer.SetTexture(0, unsigned(smoke));
    device->SetRenderState(RenderState::ShadeMode, kShadeFlat);
    device->SetRenderState(RenderState::CullMode, kCullCW);
    device->SetRenderState(RenderState::SrcBlend, kBlendDestColor);
    device->SetRenderState(RenderState::DestBlend, kBlendZero);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    auto before = CurrentStates(*device);
    // Sprites are switched off, so the record holds the streak draw and no state set by the sprite
    // drawing.
    GameSettings.DrawSprites = false;
    auto draws = RenderDraws();
    ASSERT_EQ(draws.size(), 1u);
    const SeenDraw& d = draws[0];
    EXPECT_EQ(d.draw, "DrawPrimitive TRIANGLELIST 0 6");
    EXPECT_EQ(d["SetStreamSource 0"], "vb#" + std::to_string(FX.m_pStreakVB->Id()) + " 0 16");
    EXPECT_EQ(d["SetFVF"], "0x42");
    EXPECT_EQ(d["SetTexture 0"], "null");
    // Gouraud shading, which blends the head colour into the tail colour along each triangle. The
    // flat mode set above would give each triangle a single colour.
    EXPECT_EQ(d["RenderState SHADEMODE"], "2");
    EXPECT_EQ(d["RenderState LIGHTING"], "0");
    EXPECT_EQ(d["RenderState FOGENABLE"], "0");
    EXPECT_EQ(d["RenderState ZENABLE"], "1");
    EXPECT_EQ(d["RenderState ZWRITEENABLE"], "0");
    EXPECT_EQ(d["RenderState CULLMODE"], "1");
    // Operation 2 selects the first argument, and argument 0 is the diffuse colour, so colour and
    // alpha are taken straight from the vertices.
    EXPECT_EQ(d["TextureStageState 0 COLOROP"], "2");
    EXPECT_EQ(d["TextureStageState 0 COLORARG1"], "0");
    EXPECT_EQ(d["TextureStageState 0 ALPHAOP"], "2");
    EXPECT_EQ(d["TextureStageState 0 ALPHAARG1"], "0");
    EXPECT_EQ(d["RenderState ALPHABLENDENABLE"], "1");
    // Source alpha and one: the streak is added to the picture, weighted by its alpha. This is why
    // the low alpha of a dim tracer makes it faint.
    EXPECT_EQ(d["RenderState SRCBLEND"], "5");
    EXPECT_EQ(d["RenderState DESTBLEND"], "2");
    EXPECT_EQ(d["RenderState BLENDOP"], "1");

    auto after = CurrentStates(*device);
    EXPECT_EQ(after["SHADEMODE"], kShadeFlat);
    // Lighting, fog and depth stay as the streaks set them.
    EXPECT_EQ(after["LIGHTING"], 0u);
    EXPECT_EQ(after["ZWRITEENABLE"], 0u);
    // Culling is in this list: streak drawing returns it to the saved clockwise value, where
    // sprite drawing always leaves counter-clockwise.
    for (const char* saved : {"CULLMODE", "SRCBLEND", "DESTBLEND", "BLENDOP", "ALPHABLENDENABLE", "stage0 COLOROP",
                              "stage0 COLORARG1", "stage0 COLORARG2", "stage0 ALPHAOP", "stage0 ALPHAARG1",
                              "stage0 ALPHAARG2"})
        EXPECT_EQ(after[saved], before[saved]) << saved;
}

TEST_F(FXDrawTest, TheSwitchesAndTheTraceLines) {
    FX.CreateStreakBuffer();
    Streak(1, FX_SPARK);
    FX.BuildStreaks();
    Sprite(2, smoke, 100);
    // The vertices are written once, before the switches change, so the draw counts below depend
    // on what Render does with the switches and not on what was collected.
    Frame();
    struct Case {
        bool drawFX, drawSprites;
        size_t draws;
    } cases[] = {{true, true, 2}, {true, false, 1}, {false, true, 0}, {false, false, 0}};
    // DrawSprites removes the sprite draw and leaves the streaks, giving 1. DrawFX off stops both,
    // whatever DrawSprites says.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DrawFX ") + (c.drawFX ? "on" : "off") + ", DrawSprites " +
                     (c.drawSprites ? "on" : "off"));
        GameSettings.DrawFX = c.drawFX;
        GameSettings.DrawSprites = c.drawSprites;
        auto draws = RenderDraws();
        EXPECT_EQ(draws.size(), c.draws);
        if (!c.drawFX) {
            // The record is cleared just before Render, so an empty one means that it returned
            // before setting any device state.
            EXPECT_TRUE(device->Calls().All().empty()) << "not a single device call";
        }
    }

    GameSettings.DrawFX = GameSettings.DrawSprites = true;
    // Switched on just for this last Render, so the log must hold exactly one pair of lines, one
    // on entering and one on leaving.
    GameSettings.raporttechs = true;
    FX.Render();
    const auto lines = tree.LogLines("!techs.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CFX::Render");
    EXPECT_EQ(lines[1], "Exiting CFX::Render");
}

} // namespace
