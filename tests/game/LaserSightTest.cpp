// The laser sight: the dot where the beam meets a surface, the dust in front
// of it, the beam's quad, what the light switch and the weapon's kind keep or
// remove; and the flashlight that follows the light socket.
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "tests/game/GrenadeRocketLaserSupport.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/CallLogState.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/RequireGl.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace weapontest;

namespace {

// Builds the state the tests here start from: a weapon in hand with its laser flag set and the
// light switched on. A test changes the weapon's flags, the switch, the socket or the wall, then
// calls Bronie.UpdateLight, which creates, moves or removes the objects held in m_hLaserDust and
// m_hFlashlight. RenderLaser draws separately from m_pBeamVB, so the drawing tests run UpdateLight
// first. Bronie, Engine and Renderer are globals, so each test makes its own tree before touching
// them.
class LaserTree : public WeaponTree {
public:
    LaserTree() {
        m_pRifle = Describe("ColtM4", 7);
        m_pRifle->Laser = true;
        InHand(m_pRifle, 15, 5, 20);
        Bronie.m_bLightOn = true;
    }
    ItemDescription* m_pRifle = nullptr;
};

// Reads the x scale only; y and z are fetched because the call needs somewhere to put them.
float ScaleOf(HOBJECT h) {
    float x = 0, y = 0, z = 0;
    Engine.GetObjectScale(h, &x, &y, &z);
    return x;
}

}  // namespace

// The beam is 100 long here: the dot sits 1 short of that, at 99, and its scale is 100 x 0.01 + 2
// = 3.
TEST(LaserSight, AtAWallTheDotSitsJustShortOfItAndTheDustOnlyInFront) {
    LaserTree tree;
    tree.WallAt(100.0f);
    Bronie.UpdateLight();
    HOBJECT dot = Bronie.m_hLaserDust[0];
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->m_nFlags, 1u);
    fxtest::ExpectNear(dot->m_vPosition, {0, 0, 99});
    EXPECT_NEAR(ScaleOf(dot), 3.0f, 1e-4f);
    int shown = 0;
    // Index 0 is the dot, so the dust starts at 1.
    for (int i = 1; i < CBronie::kLaserDust; ++i) {
        HOBJECT speck = Bronie.m_hLaserDust[i];
        ASSERT_NE(speck, nullptr);
        if (speck->m_nFlags == 0) continue;
        EXPECT_EQ(speck->m_nFlags, 0x801u);
        EXPECT_GT(speck->m_vPosition.z, 0.0f);
        EXPECT_LT(speck->m_vPosition.z, 100.0f) << i;
        EXPECT_NEAR(ScaleOf(speck), float(i) * 0.0425f + 0.01f, 1e-5f);
        // The sixth speck lies at 4 + 4.08 x (1 + 2 + ... + 6) = 89.68; a seventh would be at
        // 118.24, behind the wall.
        ++shown;
    }
    // Steps of 4, then 4.08, 8.16, 12.24 ...: six fit before the wall.
    EXPECT_EQ(shown, 6);
    // The specks shown come first; the rest are hidden.
    for (int i = 1; i <= shown; ++i) EXPECT_NE(Bronie.m_hLaserDust[i]->m_nFlags, 0u);
}

// The same formulas with a length of 10012: the dot is at 10011 and its scale is 102.12. The last
// speck, at about 2028 by the steps above, is far short of that, so none is hidden.
TEST(LaserSight, WithNothingAheadTheBeamRunsPastTheFarDistance) {
    LaserTree tree;
    Bronie.UpdateLight();
    HOBJECT dot = Bronie.m_hLaserDust[0];
    ASSERT_NE(dot, nullptr);
    fxtest::ExpectNear(dot->m_vPosition, {0, 0, 10011}, 1e-2f);
    EXPECT_NEAR(ScaleOf(dot), 10012 * 0.01f + 2.0f, 1e-3f);
    for (HOBJECT speck : Bronie.m_hLaserDust) EXPECT_NE(speck->m_nFlags, 0u);   // all 31 specks fit
}

TEST(LaserSight, TheLightSwitchAndTheWeaponsKindDecideWhatStays) {
    LaserTree tree;
    Bronie.UpdateLight();
    ASSERT_NE(Bronie.m_hLaserDust[0], nullptr);
    // Counted while the laser exists, so that the drop after switching off can be measured.
    const int objects = Engine.GetObjectCount();

    Bronie.ToggleLight();   // off: everything goes
    Bronie.UpdateLight();
    for (HOBJECT speck : Bronie.m_hLaserDust) EXPECT_EQ(speck, nullptr);
    // Null handles alone could hide objects left behind in the engine; the count shows that the
    // dot and all its specks were deleted.
    EXPECT_EQ(Engine.GetObjectCount(), objects - CBronie::kLaserDust);

    Bronie.ToggleLight();
    Bronie.UpdateLight();
    EXPECT_NE(Bronie.m_hLaserDust[0], nullptr);
    tree.m_pRifle->Laser = false;   // a weapon without one loses it
    Bronie.UpdateLight();
    EXPECT_EQ(Bronie.m_hLaserDust[0], nullptr);

    // The laser is brought back first, so that the empty hands have something to remove.
    tree.m_pRifle->Laser = true;
    Bronie.UpdateLight();
    Bronie.m_pCurrentWeapon = nullptr;   // empty hands
    Bronie.UpdateLight();
    EXPECT_EQ(Bronie.m_hLaserDust[0], nullptr);
}

TEST(LaserSight, WithoutTheLightSocketTheLaserStaysWhereItWas) {
    LaserTree tree;
    Bronie.UpdateLight();
    HOBJECT dot = Bronie.m_hLaserDust[0];
    ASSERT_NE(dot, nullptr);
    CopyText(tree.m_pRifle->Light_Socket, sizeof tree.m_pRifle->Light_Socket, "nowhere");
    // The new wall would pull the dot to 99 if the beam were traced again, so the old position
    // below shows that the update left it alone.
    tree.WallAt(100.0f);
    Bronie.UpdateLight();
    EXPECT_EQ(Bronie.m_hLaserDust[0], dot);
    fxtest::ExpectNear(dot->m_vPosition, {0, 0, 10011}, 1e-2f);
}

TEST(Flashlight, AProjectorFollowsTheLightSocket) {
    LaserTree tree;
    tree.m_pRifle->Laser = false;
    tree.m_pRifle->Latarka = true;
    Bronie.UpdateLight();
    HOBJECT light = Bronie.m_hFlashlight;
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(Bronie.m_hLaserDust[0], nullptr);
    EXPECT_EQ(light->m_nType, OT_PROJECTOR);
    EXPECT_STREQ(light->m_szName, "PlayerProjector");
    EXPECT_FLOAT_EQ(light->m_fRange, 900.0f);
    EXPECT_FLOAT_EQ(light->m_fPower, 3.0f);
    EXPECT_NEAR(light->m_fCone, 3.14159265f / 5, 1e-6f);
    EXPECT_FLOAT_EQ(light->m_fSurfaceDistance, 3.0f);

    const Vec3 moved{30, 40, 50};
    Engine.SetObjectPosition(tree.m_hModel, &moved);
    Bronie.UpdateLight();
    // The same handle after the move: the projector is repositioned, not created anew.
    EXPECT_EQ(Bronie.m_hFlashlight, light);
    fxtest::ExpectNear(light->m_vPosition, moved);

    Bronie.ToggleLight();
    Bronie.UpdateLight();
    EXPECT_EQ(Bronie.m_hFlashlight, nullptr);
    // The member is null by now, so the object is checked through the pointer kept from before.
    EXPECT_FALSE(light->m_bUsed);
}

TEST(LaserSight, TheBeamIsTwoSeeThroughTrianglesFromTheSocketToTheDot) {
    LaserTree tree;
    rendertest::RecordingDevice device;
    tree.WallAt(100.0f);
    Bronie.UpdateLight();
    ASSERT_TRUE(Bronie.m_pBeamVB);

    // The quad faces the camera (right +X, up +Y) and is L x 0.001 + 0.02 = 0.12 wide each way.
    const auto& bytes = Bronie.m_pBeamVB->Bytes();
    // Six vertices of 24 bytes: three floats of position, a 4-byte colour and two floats of
    // texture coordinates. The stream's stride below must match.
    ASSERT_EQ(bytes.size(), 144u);
    CFX::SpriteVertex v[6];
    std::memcpy(v, bytes.data(), sizeof v);
    const float w = 0.12f;
    // The far corners lie at the full length, 100, one unit beyond the dot. The corners are offset
    // by 0.12 to either side of the axis.
    const Vec3 corners[6] = {{-w, -w, 100}, {w, w, 0}, {-w, -w, 0}, {-w, -w, 100}, {w, w, 100}, {w, w, 0}};
    const float uv[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
        fxtest::ExpectNear({v[i].x, v[i].y, v[i].z}, corners[i], 1e-4f);
        EXPECT_EQ(v[i].color, 0x50FFFFFFu);
        EXPECT_EQ(v[i].u, uv[i][0]);
        EXPECT_EQ(v[i].v, uv[i][1]);
    }

    // Set to something other than what the laser uses, so that the check after drawing can tell a
    // restored value from a leftover one. The log is cleared next, which makes draw 0 the laser's
    // own.
    device->SetRenderState(plat::gfx::RenderState::SrcBlend, plat::gfx::kBlendOne);
    device->Calls().Clear();
    Bronie.RenderLaser();
    const rendertest::DrawState at = rendertest::StateAtDraw(device->Calls(), 0);
    EXPECT_EQ(rendertest::StateOf(at, "Draw"), "DrawPrimitive TRIANGLELIST 0 2");
    rendertest::ExpectStates(at, {{"RenderState CULLMODE", plat::gfx::kCullNone},
                                  {"RenderState ZENABLE", 1},
                                  {"RenderState ZWRITEENABLE", 0},
                                  {"RenderState ALPHABLENDENABLE", 1},
                                  {"RenderState SRCBLEND", plat::gfx::kBlendSrcAlpha},
                                  {"RenderState DESTBLEND", plat::gfx::kBlendInvSrcAlpha},
                                  {"RenderState BLENDOP", plat::gfx::kBlendOpAdd},
                                  {"RenderState ALPHATESTENABLE", 0},
                                  {"TextureStageState 0 COLOROP", plat::gfx::kTopModulate},
                                  {"TextureStageState 0 ALPHAOP", plat::gfx::kTopModulate}});
    EXPECT_EQ(rendertest::StateOf(at, "SetStreamSource 0"), rendertest::Streamed(Bronie.m_pBeamVB.Get(), 24));
    // Afterwards the blending is as it was and culling is back to counter-clockwise.
    EXPECT_EQ(device->GetRenderState(plat::gfx::RenderState::SrcBlend), uint32_t(plat::gfx::kBlendOne));
    // Unlike the source blend, culling was not set beforehand: the check is for a fixed value, not
    // for the earlier one.
    EXPECT_EQ(device->GetRenderState(plat::gfx::RenderState::CullMode), uint32_t(plat::gfx::kCullCCW));

    // Nothing is drawn while the engine forces the camera.
    device->Calls().Clear();
    EngineTestAccess::CameraForced() = true;
    Bronie.RenderLaser();
    EXPECT_EQ(device->Calls().Count(plat::gfx::CallKind::Draw), 0u);
}

// Drawn for real: the beam from a socket a little below the eye lightens the
// background where it passes and leaves it beside the beam.
TEST(LaserSight, TheBeamLightensThePixelsItCrosses) {
    LaserTree tree;
    constexpr uint32_t kWidth = 160, kHeight = 120, kBackground = 0x404040;
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    // The texture must be on disk before its ID is asked for. Being plain white, it leaves the
    // vertex colour unchanged when modulated.
    tree.Write(CBronie::kLaserTexture, rendertest::TgaFile(4, 4, 0xFFFFFFFF));
    Renderer.Init();
    Bronie.m_iLaserTexture = Renderer.GetTextureID(CBronie::kLaserTexture);
    Camera.SetFarZ(10000);
    const Vec3 eye{};
    Camera.SetPosition(&eye);
    const ERotation look(Vec3{0, 0, 1});
    Camera.SetOrientation(&look);
    // One unit below the eye, so that the beam is seen from above and not end-on.
    const Vec3 socket{0, -1, 0};
    Engine.SetObjectPosition(tree.m_hModel, &socket);
    tree.WallAt(100.0f);
    Bronie.UpdateLight();

    plat::gfx::Device& d = *gl.device;
    d.Clear(plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000 | kBackground, 1.0f, 0);
    d.BeginScene();
    Bronie.RenderLaser();
    d.EndScene();
    const std::vector<uint32_t> px = gl.Read();
    // The device is declared after the tree and so is destroyed before it; the global must not
    // point at it by then.
    g_pD3DInterface = nullptr;

    // The green channel at the pixel a world point falls on.
    auto greenAt = [&](const Vec3& world) {
        // After the divide by w, -1..1 maps to the pixel grid, with y flipped because row 0 is the
        // top: a point straight ahead falls on 80, 60.
        const Vec4 clip = Transform(world, Camera.m_mView * Camera.m_mProjection);
        const int x = int((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
        const int y = int((0.5f - clip.y / clip.w * 0.5f) * kHeight);
        // The -1 for a point off the screen fails both kinds of check below, so a wrong projection
        // cannot pass unnoticed.
        if (x < 0 || x >= int(kWidth) || y < 0 || y >= int(kHeight)) return -1;
        return int((gl.At(px, uint32_t(x), uint32_t(y)) >> 8) & 255);
    };
    // A third of white over the grey: about 124.
    EXPECT_GT(greenAt({0, -1, 8}), 100);
    EXPECT_GT(greenAt({0, -1, 12}), 100);
    // Two units to the side, then 2.5 above the beam: both must keep the background's 64, give or
    // take 2.
    EXPECT_NEAR(greenAt({2, -1, 8}), 64, 2);
    EXPECT_NEAR(greenAt({0, 1.5f, 8}), 64, 2);
}
