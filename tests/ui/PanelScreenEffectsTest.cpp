// The HUD's whole-screen effects: blood after hits, the picture turning toward
// a hit, angles that stay numbers when rounding pushes a dot product past 1,
// rain and snow on the lens, the fade and the flash.
#include "engine/Camera.h"
#include "render/ERenderer.h"
#include "tests/ui/PanelEffectsSupport.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/PanelGeometry.h"

#include <cmath>
#include <set>

namespace {

using namespace paneltest;

// A hit lights three overlays, picking the darkest first and the lowest index among equals. A
// render draws each lit overlay at its present level and only then takes the frame time off, which
// is why the very first draw is still at full level.
TEST_F(PanelEffectsTest, TwoQuickHitsLightAllFiveOverlaysAtMostHalfOpaqueAndGoneInASecond) {
    const Vec3 source{0, 0, 100};
    PanelTestAccess::DeltaTime() = 0.3f;
    Panel.AddScreenBlood(&source);
    EXPECT_EQ(std::vector<float>(PanelTestAccess::BloodOverlayLevels(), PanelTestAccess::BloodOverlayLevels() + 5),
              (std::vector<float>{1, 1, 1, 0, 0}));
    PanelTestAccess::RenderBloodOverlays();
    EXPECT_EQ(PanelTestAccess::BloodOverlays()[0].GetColor(), 0x7FFFFFFFu) << "a fresh overlay is at most half opaque";
    // The second hit lights the two dark overlays first, then the faintest.
    Panel.AddScreenBlood(&source);
    // The render in between took 0.3 off the first three, leaving {0.7, 0.7, 0.7, 0, 0}. The
    // second hit spends two of its three on the zeros and the last on index 0.
    EXPECT_EQ(std::vector<float>(PanelTestAccess::BloodOverlayLevels(), PanelTestAccess::BloodOverlayLevels() + 5),
              (std::vector<float>{1, 0.7f, 0.7f, 1, 1}));

    // A second later every overlay has faded out and none is drawn.
    PanelTestAccess::DeltaTime() = 0.25f;
    // Overlays at 0.7 draw at 0.7, 0.45 and 0.2 and are then used up. Those at 1 also draw at
    // 0.25, so the fourth frame has three draws and the fifth none.
    const size_t drawnFrames[] = {5, 5, 5, 3, 0};
    for (size_t drawn : drawnFrames) {
        device->Calls().Clear();
        InStatusGroup([] { PanelTestAccess::RenderBloodOverlays(); });
        EXPECT_EQ(Draws(), drawn);
        for (const ERect& overlay : PanelTestAccess::BloodOverlays()) EXPECT_LE(overlay.GetColor() >> 24, 127u);
    }
}

// Each new hit restarts the picture's clock, so all four cases expect the same colour. Here time
// advances before the draw, unlike the blood overlays: the first frame already shows 255 * 0.75 =
// 191, or 0xBF, in all four channels.
TEST_F(PanelEffectsTest, HitPictureTurnsTowardTheHitClockwiseForTheRightAndFadesInASecond) {
    Camera.m_vPosition = {10, 50, 10};
    Camera.m_vForward = Normalize(Vec3{0, 0.5f, 1});   // looking a little up: the turn is taken flat
    Camera.m_vRight = {1, 0, 0};
    // Where the picture's top-left corner lands: the half-size is 256 about
    // the centre (512, 384).
    const struct {
        // The heights of -40 and 90 must not affect the turn, just as the upward tilt of the
        // camera must not. One corner is enough to tell the four turns apart: a quarter clockwise
        // carries the top-left corner to where the top-right was, (768, 128).
        const char* name;
        Vec3 offset;
        float x, y;
    } cases[] = {
        {"ahead", {0, 0, 300}, 256, 128},
        {"right: turned a quarter clockwise", {300, -40, 0}, 768, 128},
        {"behind: turned by pi", {0, 90, -300}, 768, 640},
        {"left", {-300, 0, 0}, 256, 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 source = Camera.m_vPosition + c.offset;
        Panel.AddScreenBlood(&source);
        PanelTestAccess::DeltaTime() = 0.25f;
        PanelTestAccess::RenderHitDirection();
        const TLVertex topLeft = QuadVertices(PanelTestAccess::HitDirection())[0];
        EXPECT_NEAR(topLeft.x, c.x, 0.01f);
        EXPECT_NEAR(topLeft.y, c.y, 0.01f);
        EXPECT_EQ(topLeft.color, 0xBFBFBFBFu) << "a quarter second in";
    }
    // The last case left the clock at 0.25 s, so four more frames reach 1.25 s. Ending the effect
    // also puts the time back to 0.
    for (int frame = 0; frame < 4; ++frame) PanelTestAccess::RenderHitDirection();
    EXPECT_FALSE(PanelTestAccess::HitActive());
    EXPECT_EQ(PanelTestAccess::HitTime(), 0.0f);
}

TEST(PanelAngles, DotProductsRoundedPastOneStillGiveAnAngle) {
    // acos gives NaN for an argument even one float step outside -1 to 1, and a NaN angle would
    // spread into every vertex turned by it.
    EXPECT_EQ(hud::SafeAcos(1.0000001f), 0.0f);
    EXPECT_FLOAT_EQ(hud::SafeAcos(-1.0000001f), kPi);
    // Parallel and opposite directions of every heading and length: some of
    // them round their dot product past 1.
    const Vec3 right{1, 0, 0};
    for (int i = 0; i < 3600; ++i) {
        // The step is a tenth of a degree, so 3600 of them go once round the circle. The
        // remainders vary length, height and scale out of step with the heading, which gives the
        // rounding many different inputs.
        const float heading = float(i) * 0.001745329f, length = 1.0f + float(i % 97) * 13.7f;
        const Vec3 d{std::sin(heading) * length, float(i % 7), std::cos(heading) * length};
        const Vec3 f = d * (0.37f + float(i % 11));
        const float same = hud::SignedGroundAngle(d, f, right), opposite = hud::SignedGroundAngle(-1.0f * d, f, right);
        ASSERT_FALSE(std::isnan(same) || std::isnan(opposite)) << "heading " << heading;
        // The tolerance is wide because acos is steep near 1: a dot product short by 6e-8 already
        // gives an angle of about 0.00035.
        EXPECT_NEAR(same, 0.0f, 0.002f);
        // Straight behind may come out as pi or -pi, depending on the sign of a tiny sideways
        // part, so only the size is compared.
        EXPECT_NEAR(std::fabs(opposite), kPi, 0.002f);
    }
}

TEST_F(PanelEffectsTest, NoLensDropsWithoutRain) {
    for (bool haveLevel : {false, true}) {
        if (haveLevel) UseLevel(false, true);
        // Ten frames of one second outlast the longest wait between drops, 1.2 s, so a spawn that
        // ignored the weather would show up. The second pass sets winter without rain, which must
        // not bring snow either.
        PanelTestAccess::DeltaTime() = 1.0f;
        for (int frame = 0; frame < 10; ++frame) PanelTestAccess::UpdateLensDrops();
        EXPECT_EQ(PanelTestAccess::LensDropCount(), 0);
        EXPECT_EQ(PanelTestAccess::LensDrops(), nullptr);
    }
}

TEST_F(PanelEffectsTest, RainSpawnsDropsAndTheTwelfthIsRefused) {
    UseLevel(true, false);
    PanelTestAccess::DeltaTime() = 0.01f;
    PanelTestAccess::UpdateLensDrops();
    ASSERT_EQ(PanelTestAccess::LensDropCount(), 1) << "the first frame's timer is due";
    EXPECT_GE(PanelTestAccess::LensDropTimer(), 0.5f);
    EXPECT_LT(PanelTestAccess::LensDropTimer(), 1.2f);
    PanelTestAccess::ClearLensDrops();

    // The drops get x = 0, 10, 20 and so on. The eleventh, at 100, is the last to fit; the one at
    // 110 is turned away and no older drop makes room for it.
    for (int i = 0; i < 12; ++i) PanelTestAccess::AddLensDrop(10.0f * float(i), 20, 1);
    EXPECT_EQ(PanelTestAccess::LensDropCount(), 11);
    int linked = 0;
    // The list is linked both ways, so the walk checks the back link of each neighbour as well as
    // the count.
    for (strRainDrops* d = PanelTestAccess::LensDrops(); d; d = d->next) {
        if (d->next) EXPECT_EQ(d->next->previous, d);
        ++linked;
    }
    EXPECT_EQ(linked, 11);
    EXPECT_EQ(PanelTestAccess::LensDrops()->x1, 100.0f) << "the newest drop heads the list";
    // Removing one in the middle keeps the links whole.
    PanelTestAccess::RemoveLensDrop(PanelTestAccess::LensDrops()->next->next);
    EXPECT_EQ(PanelTestAccess::LensDropCount(), 10);
    EXPECT_EQ(PanelTestAccess::LensDrops()->next->next->previous, PanelTestAccess::LensDrops()->next);
    // A removal must also give its place back, or the list would stay one short of its limit.
    PanelTestAccess::AddLensDrop(0, 0, 1);
    EXPECT_EQ(PanelTestAccess::LensDropCount(), 11);
}

TEST_F(PanelEffectsTest, DropPicturesAndSizesByWeather) {
    const struct {
        bool winter;
        int variant;
        const char* picture;
    } cases[] = {
        {false, 0, "kropla_deszczu1.tga"}, {false, 3, "kropla_deszczu3.tga"}, {false, 6, "kropla_deszczu5.tga"},
        {true, 1, "kropla_sniegu1.tga"},   {true, 6, "kropla_sniegu5.tga"},
    };
    // Variants outside 1 to 5 are pulled to the nearest end: 0 uses picture 1 and 6 uses picture
    // 5, in rain and snow alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        UseLevel(true, c.winter);
        PanelTestAccess::AddLensDrop(100, 200, c.variant);
        const strRainDrops& d = *PanelTestAccess::LensDrops();
        EXPECT_EQ(d.texture, Renderer.GetTextureID(c.picture));
        EXPECT_EQ(d.x1, 100.0f);
        EXPECT_EQ(d.y1, 200.0f);
        const float size = d.x2 - d.x1;
        EXPECT_GE(size, 32.0f);
        EXPECT_LT(size, c.winter ? 102.4f : 64.0f);
        EXPECT_FLOAT_EQ(d.y2 - d.y1, size);
        PanelTestAccess::ClearLensDrops();
    }
}

TEST_F(PanelEffectsTest, RaindropsStretchDownAndFadeWhileSnowStaysPutForEightSeconds) {
    const struct {
        bool winter;
        float age;          // after ageing
        bool present;
        // The rain rows follow (age / 1.5) squared: 0.5 s gives 1/9, 1.5 s gives 1 and 3 s gives
        // 4. With the bottom edge running eight times as far, a drop at 3 s is 28 units taller
        // than it began.
        float slide;        // of the top edge; the bottom runs eight times as far
        uint32_t grey;
    } cases[] = {
        {false, 0.5f, true, 1.0f / 9.0f, 255},
        {false, 1.5f, true, 1.0f, 191},
        {false, 3.0f, true, 4.0f, 0},
        {false, 3.25f, false, 0, 0},
        {true, 4.0f, true, 0.0f, 127},
        {true, 8.0f, true, 0.0f, 0},
        {true, 8.25f, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.winter ? "snow" : "rain") + " at " + std::to_string(c.age));
        UseLevel(true, c.winter);
        PanelTestAccess::LensDropTimer() = 100;   // nothing new falls meanwhile
        PanelTestAccess::AddLensDrop(100, 200, 2);
        const strRainDrops* drop = PanelTestAccess::LensDrops();
        // Copied before the updates, because in the expired cases the updates remove the drop and
        // the pointer must not be read again.
        const float x1 = drop->x1, y1 = drop->y1, y2 = drop->y2;
        // Two equal halves add up exactly in floats, so the 3 s and 8 s rows land right on the end
        // of life. A drop of that age is still there, only black; it goes once its age is past the
        // limit.
        PanelTestAccess::DeltaTime() = c.age / 2.0f;
        PanelTestAccess::UpdateLensDrops();
        PanelTestAccess::UpdateLensDrops();
        ASSERT_EQ(PanelTestAccess::LensDropCount(), c.present ? 1 : 0);
        if (c.present) {
            const plat::gfx::VertexBuffer* vb = PanelTestAccess::LensDrops()->vb.Get();
            const ScreenPoint bottomLeft = BufferVertex(vb, 28, 0), topLeft = BufferVertex(vb, 28, 1);
            EXPECT_NEAR(topLeft.y, y1 + c.slide, 1e-3f);
            EXPECT_NEAR(bottomLeft.y, y2 + 8.0f * c.slide, 1e-3f);
            EXPECT_EQ(topLeft.x, x1);
            // The multiplication repeats the grey in all four bytes: 191 becomes 0xBFBFBFBF.
            EXPECT_EQ(topLeft.color, c.grey * 0x01010101u);
        }
        PanelTestAccess::ClearLensDrops();
    }
}

TEST_F(PanelEffectsTest, DropsOfOnePictureAreDrawnTogether) {
    UseLevel(true, false);
    // The pictures alternate, so drawing in list order would need five binds. Two binds for five
    // draws show that the drops are grouped by picture.
    for (int variant : {1, 2, 1, 2, 1}) PanelTestAccess::AddLensDrop(50, 50, variant);
    device->Calls().Clear();
    PanelTestAccess::RenderLensDrops();
    EXPECT_EQ(Draws(), 5u);
    std::vector<std::string> binds = device->Calls().Texts({plat::gfx::CallKind::Texture});
    EXPECT_EQ(binds.size(), 2u) << "one bind per picture";

    UseLevel(false, false);
    device->Calls().Clear();
    PanelTestAccess::RenderLensDrops();
    EXPECT_EQ(Draws(), 0u) << "not drawn in a dry level";
}

TEST_F(PanelEffectsTest, FadeAboveOneDrawsOpaqueAndClearsInThreeSecondsUnlessHeld) {
    PanelTestAccess::DeltaTime() = 0.1f;
    Panel.SetFade(1.5f);
    PanelTestAccess::RenderFade();
    // The level is capped before it becomes a colour byte; 1.5 * 255 would not fit in one.
    EXPECT_EQ(PanelTestAccess::BlackQuad().GetColor() >> 24, 255u);
    // Counting starts at 1 because the render above was the first of the thirty frames of 0.1 s.
    for (int frame = 1; frame < 30; ++frame) PanelTestAccess::RenderFade();
    EXPECT_NEAR(Panel.Fade(), 0.0f, 1e-4f);

    // Either flag alone must hold the level. The picture is still drawn meanwhile, at 0.5 * 255
    // cut to 127.
    for (bool* hold : {&PanelTestAccess::FadeOut(), &PanelTestAccess::MissionLost()}) {
        Panel.SetFade(0.5f);
        *hold = true;
        PanelTestAccess::RenderFade();
        EXPECT_EQ(Panel.Fade(), 0.5f);
        EXPECT_EQ(PanelTestAccess::BlackQuad().GetColor() >> 24, 127u);
        *hold = false;
    }

    PanelTestAccess::Flash() = 1.0f;
    PanelTestAccess::RenderFlash();
    EXPECT_EQ(PanelTestAccess::WhiteQuad().GetColor(), 0xFFFFFFFFu);
    // With the first draw this makes 1.3 s, beyond the flash's one second, so small errors in the
    // 0.1 steps cannot leave a remainder, and the exact 0 shows that the level never goes below
    // it.
    for (int frame = 0; frame < 12; ++frame) PanelTestAccess::RenderFlash();
    EXPECT_EQ(PanelTestAccess::Flash(), 0.0f) << "a flash lasts a second and stops at 0";
}

} // namespace
