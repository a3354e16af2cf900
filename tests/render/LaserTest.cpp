// Laser beams: the slot table, the side axis of any beam, the two crossed
// quads and their flicker, the dust along a beam (spacing, colour, the frame's
// cap, squares facing the camera) and the additive drawing that leaves the
// device's states as it found them, and a beam drawn for real on OpenGL.
#include "base/ERotation.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "platform/CheckedNumbers.h"
#include "platform/Random.h"
#include "render/ELaserMgr.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/platform/math/Near.h"
#include "tests/render/CallLogState.h"
#include "tests/render/RenderTestSupport.h"

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace rendertest;
using Vertex = ELaserMgr::Vertex;

// A world entered with both laser textures in place, on a recording device.
struct LaserWorld {
    LaserWorld() {
        tree.WriteTga("textures/spr_laser_bialy.tga");
        tree.WriteTga("textures/spr_pylek_lasera_bialy.tga");
        Renderer.Init();
        LaserMgr.Init();
    }
    RenderTree tree;
    RecordingDevice device;
};

std::vector<Vertex> Vertices(const VertexBuffer* buffer, int count) {
    std::vector<Vertex> out(static_cast<size_t>(count));
    if (!buffer || buffer->Bytes().size() < out.size() * sizeof(Vertex)) return {};
    std::memcpy(out.data(), buffer->Bytes().data(), out.size() * sizeof(Vertex));
    return out;
}

Vec3 Pos(const Vertex& v) { return {v.x, v.y, v.z}; }
uint32_t Alpha(uint32_t colour) { return colour >> 24; }

TEST(Laser, WorldEntryMakesTheBuffersAndTexturesAndExitFreesEverySlot) {
    LaserWorld world;
    ASSERT_TRUE(LaserMgr.m_pBeamVB);
    ASSERT_TRUE(LaserMgr.m_pDustVB);
    for (const VertexBuffer* b : {LaserMgr.m_pBeamVB.Get(), LaserMgr.m_pDustVB.Get()}) {
        EXPECT_EQ(b->Fvf(), 0x142u);
        EXPECT_EQ(b->GetPool(), Pool::Managed);
        EXPECT_TRUE(b->Usage() & kUsageWriteOnly);
    }
    EXPECT_EQ(LaserMgr.m_pBeamVB->Size(), 0x12000u);
    EXPECT_EQ(LaserMgr.m_pDustVB->Size(), 0x90000u);
    ASSERT_NE(Renderer.GetTextureByID(unsigned(LaserMgr.m_nBeamTexture)), nullptr);
    ASSERT_NE(Renderer.GetTextureByID(unsigned(LaserMgr.m_nDustTexture)), nullptr);
    EXPECT_STREQ(Renderer.GetTextureByID(unsigned(LaserMgr.m_nBeamTexture))->m_szName, "spr_laser_bialy.tga");
    EXPECT_STREQ(Renderer.GetTextureByID(unsigned(LaserMgr.m_nDustTexture))->m_szName, "spr_pylek_lasera_bialy.tga");

    LaserMgr.AddLaser({0, 0, 0}, {0, 0, 100}, 0xFF0000);
    LaserMgr.AddLaser({0, 0, 0}, {0, 0, 100}, 0x00FF00);
    LaserMgr.Update();
    LaserMgr.Release();
    EXPECT_FALSE(LaserMgr.m_pBeamVB);
    EXPECT_FALSE(LaserMgr.m_pDustVB);
    for (int i = 0; i < ELaserMgr::kMaxLasers; ++i) EXPECT_FALSE(LaserMgr.GetBeam(i).used) << i;
    // Nothing left to draw after the exit.
    world.device->Calls().Clear();
    LaserMgr.Render();
    EXPECT_EQ(world.device->Calls().Count(CallKind::Draw), 0u);

    // The next world starts with every slot free at its own index.
    LaserMgr.Init();
    EXPECT_EQ(LaserMgr.AddLaser({0, 0, 0}, {1, 0, 0}, 0), 0);
}

TEST(Laser, AFullTableRefusesTheNextBeamAndItsIndexDoesNothing) {
    RenderTree tree;
    for (int i = 0; i < ELaserMgr::kMaxLasers; ++i)
        ASSERT_EQ(LaserMgr.AddLaser({float(i), 0, 0}, {float(i), 0, 50}, uint32_t(i)), i);
    EXPECT_EQ(LaserMgr.AddLaser({0, 0, 0}, {0, 0, 50}, 0x600000), ELaserMgr::kMaxLasers);

    strLaser before[ELaserMgr::kMaxLasers];
    for (int i = 0; i < ELaserMgr::kMaxLasers; ++i) before[i] = LaserMgr.GetBeam(i);
    LaserMgr.SetLaser(ELaserMgr::kMaxLasers, {9, 9, 9}, {99, 99, 99});
    LaserMgr.RemoveLaser(ELaserMgr::kMaxLasers);
    LaserMgr.SetLaser(-1, {9, 9, 9}, {99, 99, 99});
    LaserMgr.RemoveLaser(-1);
    for (int i = 0; i < ELaserMgr::kMaxLasers; ++i) {
        const strLaser now = LaserMgr.GetBeam(i);
        EXPECT_TRUE(now.used) << i;
        EXPECT_EQ(now.start, before[i].start) << i;
        EXPECT_EQ(now.end, before[i].end) << i;
    }

    // A freed slot is the first one taken again, with the new beam's values.
    LaserMgr.RemoveLaser(7);
    EXPECT_FALSE(LaserMgr.GetBeam(7).used);
    EXPECT_EQ(LaserMgr.AddLaser({1, 2, 3}, {4, 5, 6}, 0x123456, true), 7);
    const strLaser seventh = LaserMgr.GetBeam(7);
    EXPECT_EQ(seventh.index, 7);
    EXPECT_EQ(seventh.colour, 0x123456u);
    EXPECT_TRUE(seventh.flag);
    EXPECT_EQ(seventh.start, (Vec3{1, 2, 3}));
    EXPECT_EQ(seventh.end, (Vec3{4, 5, 6}));
    LaserMgr.RemoveAll();
    for (int i = 0; i < ELaserMgr::kMaxLasers; ++i) EXPECT_FALSE(LaserMgr.GetBeam(i).used) << i;
}

TEST(Laser, EveryBeamHasAUnitSideAcrossItsDirectionEvenStraightUpOrOfNoLength) {
    struct Case {
        const char* what;
        Vec3 start, end;
    } cases[] = {
        {"along z", {0, 0, 0}, {0, 0, 100}},
        {"along x", {5, 1, 5}, {105, 1, 5}},
        {"slanting", {0, 0, 0}, {30, -40, 120}},
        {"straight up", {3, 0, 3}, {3, 250, 3}},
        {"straight down", {3, 250, 3}, {3, 0, 3}},
        {"almost straight up", {0, 0, 0}, {1e-4f, 500, 0}},
        {"down with a vanishing slant", {0, 0, 0}, {0, -1000, 1e-30f}},
        {"no length", {7, 7, 7}, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTree tree;
        const int slot = LaserMgr.AddLaser(c.start, c.end, 0xFFFFFF);
        const Vec3 side = LaserMgr.GetBeam(slot).side;
        ASSERT_TRUE(plat::Finite(side)) << side;
        EXPECT_NEAR(Length(side), 1.0f, 1e-4f);
        const Vec3 along = c.end - c.start;
        if (Length(along) > 0) EXPECT_NEAR(Dot(side, Normalize(along)), 0.0f, 1e-3f);
        // Moving the beam recomputes the side.
        LaserMgr.SetLaser(slot, c.start, c.start + Vec3{0, 0, 10});
        EXPECT_TRUE(Near(LaserMgr.GetBeam(slot).side, Vec3{1, 0, 0}));
    }
    RenderTree tree;
    // Looking along z the right hand is +x; along x it is -z.
    EXPECT_EQ(LaserMgr.GetBeam(LaserMgr.AddLaser({0, 0, 0}, {0, 0, 9}, 0)).side, (Vec3{1, 0, 0}));
    EXPECT_EQ(LaserMgr.GetBeam(LaserMgr.AddLaser({0, 0, 0}, {9, 0, 0}, 0)).side, (Vec3{0, 0, -1}));
    // The side is kept for a free slot too: the used flag is not looked at.
    LaserMgr.SetLaser(200, {0, 0, 0}, {9, 0, 0});
    EXPECT_EQ(LaserMgr.GetBeam(200).side, (Vec3{0, 0, -1}));
    EXPECT_FALSE(LaserMgr.GetBeam(200).used);
}

TEST(Laser, ABeamIsTwoCrossedQuadsThatFlickerInItsOwnHue) {
    LaserWorld world;
    plat::SeedRandom(7);
    const Vec3 s{1, 2, 3}, e{1, 2, 13};   // side +x
    LaserMgr.AddLaser(s, e, 0xAA123456);   // an alpha from the caller is not kept
    const Vec3 y{0, 0.4f, 0}, w{0.4f, 0, 0};
    const struct {
        Vec3 p;
        float u, v;
    } expected[12] = {
        {s + y, 0, 0}, {e + y, 0, 1}, {s - y, 1, 0}, {s - y, 1, 0}, {e + y, 0, 1}, {e - y, 1, 1},
        {s + w, 1, 0}, {e + w, 1, 1}, {s - w, 0, 0}, {s - w, 0, 0}, {e + w, 1, 1}, {e - w, 0, 1},
    };
    std::set<uint32_t> alphas;
    for (int frame = 0; frame < 60; ++frame) {
        LaserMgr.Update();
        ASSERT_EQ(LaserMgr.m_nBeams, 1);
        const std::vector<Vertex> v = Vertices(LaserMgr.m_pBeamVB.Get(), 12);
        ASSERT_EQ(v.size(), 12u);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Near(Pos(v[i]), expected[i].p));
            EXPECT_EQ(v[i].u, expected[i].u);
            EXPECT_EQ(v[i].v, expected[i].v);
            EXPECT_EQ(v[i].color & 0xFFFFFF, 0x359AFFu);   // the hue at full strength
            EXPECT_EQ(v[i].color, v[0].color);   // one flicker for the whole beam
        }
        EXPECT_GE(Alpha(v[0].color), 64u);
        EXPECT_LE(Alpha(v[0].color), 126u);
        alphas.insert(Alpha(v[0].color));
    }
    EXPECT_GT(alphas.size(), 10u);   // a new value every frame
}

// The callers' dim colours would add next to nothing under the glow's
// source-colour blend: a beam glows in its hue, its brightest channel full.
TEST(Laser, ABeamGlowsInItsHueAtFullStrength) {
    struct Case {
        uint32_t given, drawn;
    } cases[] = {
        {0x400000, 0xFF0000},   // a red sight
        {0x004000, 0x00FF00},   // a green sight
        {0x600000, 0xFF0000},   // a tripwire
        {0x808040, 0xFFFF7F},
        {0xFFFFFF, 0xFFFFFF},
        {0x000000, 0x000000},   // black stays black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        LaserWorld world;
        LaserMgr.AddLaser({0, 0, 0}, {0, 0, 10}, c.given);
        LaserMgr.Update();
        const std::vector<Vertex> v = Vertices(LaserMgr.m_pBeamVB.Get(), 12);
        ASSERT_EQ(v.size(), 12u);
        EXPECT_EQ(v[0].color & 0xFFFFFF, c.drawn);
    }
}

// Seen from afar a beam of its own width would be thinner than a pixel and
// break up: its far end widens to stand a few pixels across, its near end
// keeps its own width.
TEST(Laser, AFarBeamStaysAFewPixelsAcrossOnTheScreen) {
    LaserWorld world;
    const Vec3 eye{0, 0, 0};
    const ERotation ahead(Vec3{0, 0, 1});
    Camera.SetPosition(&eye);
    Camera.SetOrientation(&ahead);
    Camera.SetupCamera();
    LaserMgr.AddLaser({0, 0, 20}, {0, 0, 3000}, 0xFF0000);
    LaserMgr.Update();
    const std::vector<Vertex> v = Vertices(LaserMgr.m_pBeamVB.Get(), 12);
    ASSERT_EQ(v.size(), 12u);
    // One pixel at a depth, in world units.
    const float pixel = 2.0f / (Camera.m_mProjection.m[1][1] * float(GameSettings.screenheight));
    const float nearWidth = Pos(v[0]).y - Pos(v[2]).y, farWidth = Pos(v[1]).y - Pos(v[5]).y;
    EXPECT_NEAR(nearWidth, 0.8f, 1e-4f);
    EXPECT_GE(farWidth / (pixel * 3000.0f), 4.9f);
    EXPECT_LE(farWidth / (pixel * 3000.0f), 5.1f);
    // The lying quad widens alike.
    EXPECT_NEAR(Length(Pos(v[7]) - Pos(v[11])), farWidth, 1e-3f);
}

TEST(Laser, OnlyUsedSlotsAreBuiltInIndexOrderAndAMovedBeamFollowsAtOnce) {
    LaserWorld world;
    LaserMgr.AddLaser({0, 0, 0}, {0, 0, 1}, 0x0000FF);
    const int b = LaserMgr.AddLaser({0, 0, 0}, {0, 0, 1}, 0x00FF00);
    const int c = LaserMgr.AddLaser({0, 0, 0}, {0, 0, 1}, 0xFF0000);
    LaserMgr.RemoveLaser(b);
    LaserMgr.SetLaser(c, {50, 0, 0}, {50, 0, 20});
    LaserMgr.Update();
    ASSERT_EQ(LaserMgr.m_nBeams, 2);
    const std::vector<Vertex> v = Vertices(LaserMgr.m_pBeamVB.Get(), 24);
    EXPECT_EQ(v[0].color & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(v[12].color & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(Near(Pos(v[13]), Vec3{50, 0.4f, 20}));   // the moved end, raised
}

TEST(Laser, AVerticalBeamStillHasAQuadOfWidthAcrossIt) {
    LaserWorld world;
    LaserMgr.AddLaser({0, 0, 0}, {0, 300, 0}, 0xFFFFFF);
    LaserMgr.Update();
    const std::vector<Vertex> v = Vertices(LaserMgr.m_pBeamVB.Get(), 12);
    ASSERT_EQ(v.size(), 12u);
    for (const Vertex& x : v) ASSERT_TRUE(plat::Finite(Pos(x)));
    // The lying quad: its two start corners 0.8 apart, square to the beam.
    const Vec3 across = Pos(v[6]) - Pos(v[8]);
    EXPECT_NEAR(Length(across), 0.8f, 1e-5f);
    EXPECT_NEAR(across.y, 0.0f, 1e-5f);
}

TEST(Laser, ASpeckEverySixUnitsFromSixOnBelowTheLength) {
    struct Case {
        float length;
        int specks;
    } cases[] = {{0, 0}, {5, 0}, {6, 0}, {6.5f, 1}, {12, 1}, {13, 2}, {24.5f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        RenderTree tree;
        // Slanting, so the count cannot come from one axis alone.
        const Vec3 dir = Normalize(Vec3{2, -1, 2});
        LaserMgr.AddLaser({10, 20, 30}, Vec3{10, 20, 30} + dir * c.length, 0x808080);
        LaserMgr.Update();
        EXPECT_EQ(LaserMgr.m_nDust, c.specks);
    }
}

TEST(Laser, TheSpecksOfAThirteenUnitBeamLieInTheirOwnSixUnitStretch) {
    const Vec3 s{10, 20, 30};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        RenderTree tree;
        plat::SeedRandom(seed);
        LaserMgr.AddLaser(s, s + Vec3{13, 0, 0}, 0x808080);
        LaserMgr.Update();
        ASSERT_EQ(LaserMgr.m_nDust, 2);
        for (int k = 0; k < 2; ++k) {
            const Vec3 d = LaserMgr.m_DustPositions[k] - s;
            // Along the beam in [6, 12) or [12, 18), give or take the half-unit jitter.
            EXPECT_GE(d.x, 6.0f * float(k + 1) - 0.5f) << k;
            EXPECT_LT(d.x, 6.0f * float(k + 2) + 0.5f) << k;
            EXPECT_LE(std::fabs(d.y), 0.5f) << k;
            EXPECT_LE(std::fabs(d.z), 0.5f) << k;
        }
    }
}

// Each channel times 2.5, of which only the low byte is kept: a bright
// beam's dust wraps round to a dim one.
TEST(Laser, DustIsTwoAndAHalfTimesTheBeamColourInItsLowByte) {
    struct Case {
        uint32_t beam, dust;
    } cases[] = {
        {0xFFFFFF, 0x7D7D7D},     // 637 keeps its low byte 0x7D
        {0x600000, 0xF00000},     // the tripwire's
        {0x203040, 0x5078A0},
        {0x000066, 0x0000FF},     // 255 exactly
        {0x000067, 0x000001},     // 257 wraps to 1
        {0xAA102030, 0x285078},   // the caller's alpha byte plays no part
        {0x000000, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.beam);
        RenderTree tree;
        LaserMgr.AddLaser({0, 0, 0}, {0, 0, 20}, c.beam);
        LaserMgr.Update();
        ASSERT_EQ(LaserMgr.m_nDust, 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(LaserMgr.m_DustColours[k], c.dust) << std::hex << LaserMgr.m_DustColours[k];
    }
}

TEST(Laser, AFrameHoldsAtMost4095SpecksAndTheRestAreDropped) {
    LaserWorld world;
    LaserMgr.AddLaser({0, 0, 0}, {0, 0, 6.0f * 5000}, 0x101010);
    LaserMgr.AddLaser({0, 0, 0}, {0, 0, 600}, 0x404040);
    LaserMgr.Update();
    ASSERT_EQ(LaserMgr.m_nDust, ELaserMgr::kMaxDust);
    EXPECT_EQ(LaserMgr.m_DustColours[ELaserMgr::kMaxDust - 1], 0x282828u);   // still the first beam's
    EXPECT_TRUE(LaserMgr.AddDust({0, 0, 0}, 0xFFFFFF));
    EXPECT_EQ(LaserMgr.m_nDust, ELaserMgr::kMaxDust);

    world.device->Calls().Clear();
    LaserMgr.Render();
    const DrawState dust = StateAtDraw(world.device->Calls(), 1);
    EXPECT_EQ(StateOf(dust, "Draw"), "DrawPrimitive TRIANGLELIST 0 8190");

    // The next frame starts counting again.
    LaserMgr.RemoveLaser(0);
    LaserMgr.Update();
    EXPECT_EQ(LaserMgr.m_nDust, 99);
    EXPECT_FALSE(LaserMgr.AddDust({1, 2, 3}, 0xABCDEF));
    EXPECT_EQ(LaserMgr.m_DustPositions[99], (Vec3{1, 2, 3}));
    EXPECT_EQ(LaserMgr.m_DustColours[99], 0xABCDEFu);
}

TEST(Laser, ASpeckIsASmallSquareFacingTheCamera) {
    LaserWorld world;
    const ERotation view(0.7f, 0.3f, 0.0f);
    Camera.SetOrientation(&view);
    const Vec3 up = view.up, right = view.right;
    std::set<float> sizes;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        plat::SeedRandom(seed);
        LaserMgr.RemoveAll();
        LaserMgr.AddLaser({5, 5, 5}, {5, 5, 12}, 0x600000);   // one speck
        LaserMgr.Update();
        ASSERT_EQ(LaserMgr.m_nDust, 1);
        const std::vector<Vertex> v = Vertices(LaserMgr.m_pDustVB.Get(), 6);
        // Triangles (Q1, Q3, Q4) and (Q1, Q2, Q3).
        const Vec3 q1 = Pos(v[0]), q3 = Pos(v[1]), q4 = Pos(v[2]), q2 = Pos(v[4]);
        EXPECT_EQ(Pos(v[3]), q1);
        EXPECT_EQ(Pos(v[5]), q3);
        EXPECT_TRUE(Near((q1 + q3) * 0.5f, LaserMgr.m_DustPositions[0], 1e-4f));
        const float h = Length(q2 - q1) / 2;
        EXPECT_GE(h, 0.2f - 1e-5f);
        EXPECT_LT(h, 0.8f);
        EXPECT_TRUE(Near(q2 - q1, right * (2 * h), 1e-4f));
        EXPECT_TRUE(Near(q4 - q1, up * (2 * h), 1e-4f));
        sizes.insert(h);
        const float uv[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(v[i].u, uv[i][0]) << i;
            EXPECT_EQ(v[i].v, uv[i][1]) << i;
            EXPECT_EQ(v[i].color & 0xFFFFFF, 0xF00000u) << i;
            EXPECT_GE(Alpha(v[i].color), 64u) << i;
            EXPECT_LE(Alpha(v[i].color), 126u) << i;
        }
    }
    EXPECT_GT(sizes.size(), 5u);   // a new size every frame
}

TEST(Laser, DrawingAddsBeamsThenDustAndPutsTheStatesBack) {
    LaserWorld world;
    Device& d = *world.device;
    // What the frame had set before the beams.
    const struct {
        RenderState state;
        uint32_t value;
    } before[] = {
        {RenderState::BlendOp, kBlendOpMax},          {RenderState::AlphaBlendEnable, 0},
        {RenderState::SrcBlend, kBlendSrcAlpha},      {RenderState::DestBlend, kBlendInvSrcAlpha},
        {RenderState::AlphaTestEnable, 1},            {RenderState::AlphaRef, 0x80},
        {RenderState::AlphaFunc, kCmpLess},           {RenderState::ZEnable, 0},
        {RenderState::ZWriteEnable, 1},
    };
    for (const auto& s : before) d.SetRenderState(s.state, s.value);

    // No beam: nothing is touched.
    LaserMgr.Update();
    d.Calls().Clear();
    LaserMgr.Render();
    EXPECT_TRUE(d.Calls().All().empty());

    LaserMgr.AddLaser({0, 0, 0}, {0, 0, 13}, 0x600000);   // two specks
    LaserMgr.AddLaser({0, 9, 0}, {0, 9, 4}, 0x600000);    // none
    LaserMgr.Update();
    d.Calls().Clear();
    LaserMgr.Render();
    ASSERT_EQ(d.Calls().Count(CallKind::Draw), 2u);

    const DrawState beams = StateAtDraw(d.Calls(), 0);
    const DrawState dust = StateAtDraw(d.Calls(), 1);
    EXPECT_EQ(StateOf(beams, "Draw"), "DrawPrimitive TRIANGLELIST 0 8");
    EXPECT_EQ(StateOf(dust, "Draw"), "DrawPrimitive TRIANGLELIST 0 4");
    EXPECT_EQ(StateOf(beams, "SetTexture 0"), BoundTexture(LaserMgr.m_nBeamTexture));
    EXPECT_EQ(StateOf(dust, "SetTexture 0"), BoundTexture(LaserMgr.m_nDustTexture));
    EXPECT_EQ(StateOf(beams, "SetStreamSource 0"), Streamed(LaserMgr.m_pBeamVB.Get(), 24));
    EXPECT_EQ(StateOf(dust, "SetStreamSource 0"), Streamed(LaserMgr.m_pDustVB.Get(), 24));
    ExpectStates(beams, {
                            {"RenderState CULLMODE", kCullNone},
                            {"RenderState ZENABLE", 1},
                            {"RenderState ZWRITEENABLE", 0},
                            {"RenderState ALPHABLENDENABLE", 1},
                            {"RenderState SRCBLEND", kBlendSrcColor},
                            {"RenderState DESTBLEND", kBlendOne},
                            {"RenderState BLENDOP", kBlendOpAdd},
                            {"RenderState ALPHATESTENABLE", 0},
                            {"RenderState ALPHAREF", 0},
                            {"RenderState ALPHAFUNC", kCmpGreaterEqual},
                            {"TextureStageState 0 COLOROP", kTopModulate},
                            {"TextureStageState 0 COLORARG1", kTaTexture},
                            {"TextureStageState 0 COLORARG2", kTaDiffuse},
                            {"TextureStageState 0 ALPHAOP", kTopModulate},
                            {"TextureStageState 0 ALPHAARG1", kTaTexture},
                            {"TextureStageState 0 ALPHAARG2", kTaDiffuse},
                        });
    EXPECT_EQ(StateOf(beams, "SetFVF"), "0x142");
    EXPECT_EQ(StateOf(beams, "SetTransform"), "WORLD");
    const Matrix4 identity;
    EXPECT_EQ(std::memcmp(&d.CurrentState().world, &identity, sizeof identity), 0);

    for (const auto& s : before) EXPECT_EQ(d.GetRenderState(s.state), s.value) << RenderStateName(s.state);
    EXPECT_EQ(d.GetRenderState(RenderState::CullMode), kCullCCW);
}

// Share of the region's pixels for which the test holds.
template <class Test>
double Share(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1, Test test) {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            if (test(gl.At(px, uint32_t(x), uint32_t(y)) & 0xFFFFFF)) ++hits;
    return all ? double(hits) / all : 0.0;
}

TEST(LaserPicture, ARedBeamAcrossTheViewGlowsOnBlackAndNothingElseLightsUp) {
    RenderTree tree;
    gfxtest::GlDevice gl(160, 120);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    tree.WriteTga("textures/spr_laser_bialy.tga");
    tree.WriteTga("textures/spr_pylek_lasera_bialy.tga");
    Renderer.Init();
    LaserMgr.Init();
    // The camera at the origin looking along +z; the beam crosses the whole
    // view 10 units ahead at the height of the eye.
    const Vec3 eye{0, 0, 0};
    const ERotation ahead(Vec3{0, 0, 1});
    Camera.SetPosition(&eye);
    Camera.SetOrientation(&ahead);
    Camera.SetupCamera();
    LaserMgr.AddLaser({-40, 0, 10}, {40, 0, 10}, 0xFF0000);
    LaserMgr.Update();

    Device& d = *gl.device;
    d.Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    d.BeginScene();
    LaserMgr.Render();
    d.EndScene();
    const std::vector<uint32_t> px = gl.Read();
    LaserMgr.Release();
    g_pD3DInterface = nullptr;

    const auto red = [](uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) < 40 && (c & 0xFF) < 40; };
    const auto black = [](uint32_t c) { return c == 0; };
    EXPECT_GT(Share(gl, px, 0, 58, 160, 62, red), 0.9);   // the bar along the middle row
    EXPECT_EQ(Share(gl, px, 0, 0, 160, 35, black), 1.0);
    EXPECT_EQ(Share(gl, px, 0, 85, 160, 120, black), 1.0);
}

}  // namespace
