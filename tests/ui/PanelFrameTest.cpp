// The HUD's frame: when it draws at all, what a lost mission does to the
// following frames, where world entry lays its pictures on two screen shapes,
// and that leaving a world lets go of everything entering made.
#include "engine/GameView.h"
#include "multi/CMulti.h"
#include "game/SaveMgr.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/ui/PanelTestAccess.h"
#include "tests/ui/PanelTestSupport.h"

namespace {

using hudtest::CornersOf;
using hudtest::CreatedTexts;
using hudtest::HudTree;

// These tests run the HUD through its life in a world: entry creates the pictures and buffers,
// Render draws frames, and exit lets them go. Each one builds a HudTree first, because entry reads
// its pictures from there, then calls OnEnterWorld before any Render. The inputs are globals such
// as GameSettings, MainGame, SaveMgr and PlayerStatus, and the results are read from the fade, the
// quads' corners, the created texts and the device calls. Later tests count what the HUD holds, to
// show that repeated entries and exits stay balanced.
TEST(PanelFrame, DrawsOnlyInTheFramesOfPlay) {
    struct Case {
        const char* what;
        bool drawHud;
        uint32_t frame;
        bool loadedFromSave;
        bool sessionLost;
        float fadeAfter;   // the fade starts at 0
        bool statusDrawn;
    } cases[] = {
        {"play", true, 250, false, false, 0.0f, true},
        {"DrawHUD 0", false, 250, false, false, 0.0f, false},
        {"DrawHUD 0 while a load is still black", false, 150, true, false, 0.0f, false},
        {"a new world's first frames", true, 199, false, false, 0.0f, false},
        {"a loaded world's first frames are opaque black", true, 199, true, false, 1.5f, false},
        {"a loaded world once drawn", true, 200, true, false, 0.0f, true},
        {"session lost", true, 250, false, true, 0.0f, false},
    };
    // Frames 199 and 200 stand on either side of the point where the HUD starts to draw. Before it
    // a loaded world sets the fade to 1.5, past full black, while a new world leaves it at 0. With
    // DrawHUD off even a loaded world's fade is left alone.
    for (const Case& c : cases) {
        HudTree tree;
        Panel.OnEnterWorld();
        GameSettings.DrawHUD = c.drawHud;
        MainGame.SetWorldFrame(c.frame);
        SaveMgr.m_bLoadedFromSave = c.loadedFromSave;
        if (c.sessionLost) {
            MultiTestAccess::SetRole(NetRole::Client);
            MultiTestAccess::SessionLost() = true;
        }
        // Entering the world makes device calls of its own; they are dropped so that the check for
        // no calls at all covers Render alone.
        tree.ClearCalls();
        Panel.Render();
        EXPECT_FLOAT_EQ(Panel.Fade(), c.fadeAfter) << c.what;
        // The health number is the status group's first steady text.
        EXPECT_EQ(PanelTestAccess::HealthText() != nullptr, c.statusDrawn) << c.what;
        if (!c.drawHud) EXPECT_TRUE(tree.device->Calls().All().empty()) << c.what << ": not a single device call";
        // A lower bound is enough to show that the status group ran, and it does not tie the test
        // to the exact number of elements.
        if (c.statusDrawn) EXPECT_GT(tree.Draws(), 5u) << c.what;
    }
}

// The fade rises by 0.5 a second, so each frame of 0.5 s adds 0.25. Render draws the status first
// and switches to the bars at the end, which is why the first frame still has its health number.
TEST(PanelFrame, ALostMissionTakesTheBarsFromTheNextFrameAndFadesInAtHalfASecond) {
    HudTree tree;
    Panel.OnEnterWorld();
    PanelTestAccess::DeltaTime() = 0.5f;
    Panel.SetMissionLost(true);
    Panel.Render();
    // This frame still showed the status; the next ones take the bars' path.
    EXPECT_NE(PanelTestAccess::HealthText(), nullptr);
    // The HUD and the game view each keep a letterbox flag, and both have to change in the same
    // frame.
    EXPECT_TRUE(Panel.IsLetterbox());
    EXPECT_TRUE(GameView.letterbox);
    EXPECT_FLOAT_EQ(Panel.Fade(), 0.25f);
    // The value is a marker: a health text rebuilt in the second frame would read "42".
    PlayerStatus.m_fHealth = 42.0f;
    // The health text's pointer can still be set from the first frame, so the check looks at the
    // texts created from here on.
    CreatedTexts().clear();
    Panel.Render();
    EXPECT_FLOAT_EQ(Panel.Fade(), 0.5f);
    for (const auto& t : CreatedTexts()) EXPECT_NE(t.text, "42") << "the health number is not rebuilt behind the bars";
}

// Two frames of 0.25 s at 0.5 a second give 2 * 0.125 = 0.25. Unlike a lost mission, this fade
// brings no bars.
TEST(PanelFrame, AScriptedFadeOutRaisesTheFadeAsAMissionLossDoes) {
    HudTree tree;
    Panel.OnEnterWorld();
    PanelTestAccess::DeltaTime() = 0.25f;
    Panel.SetFadeOut(true);
    Panel.Render();
    Panel.Render();
    EXPECT_FLOAT_EQ(Panel.Fade(), 0.25f);
    EXPECT_FALSE(Panel.IsLetterbox());
}

// The count goes 2, 1, 0, and the third Render shows that it stops at 0 and does not turn
// negative.
TEST(PanelFrame, BlackFramesCountDownOneADrawnFrame) {
    HudTree tree;
    Panel.OnEnterWorld();
    Panel.SetBlackFrames(2);
    Panel.Render();
    EXPECT_EQ(PanelTestAccess::BlackFrames(), 1);
    Panel.Render();
    Panel.Render();
    EXPECT_EQ(PanelTestAccess::BlackFrames(), 0);
}

// Where world entry puts its pictures, in 1024 x 768 units: most stretch with
// the screen, the radar, the scope square and the battery's shadow stay square.
TEST(PanelFrame, TheLayoutStretchesExceptWhatMustStaySquare) {
    // Each edge names its own scale factor, because some pictures use the horizontal factor for
    // their vertical edges too. That is what keeps them square on a wide screen.
    struct Rect {
        const char* what;
        const ERect*quad;
        // Each edge: units and the factor it is multiplied by ('x' = sx, 'y' = sy).
        float x1; char fx1;
        float y1; char fy1;
        float x2; char fx2;
        float y2; char fy2;
    } rects[] = {
        {"radar disc", &PanelTestAccess::RadarDisc(), 872, 'x', 24, 'x', 1000, 'x', 152, 'x'},
        {"radar pointer", &PanelTestAccess::RadarPointer(), 872, 'x', 24, 'x', 1000, 'x', 152, 'x'},
        {"sniper scope", &PanelTestAccess::Scope(), 232, 'x', 104, 'x', 792, 'x', 664, 'x'},
        {"zoom dial", &PanelTestAccess::ZoomDial(), 232, 'x', 104, 'x', 792, 'x', 664, 'x'},
        {"scope mask top", &PanelTestAccess::ScopeMaskTop(), 0, 'x', 0, 'x', 1024, 'x', 104, 'x'},
        {"scope mask bottom mixes the factors", &PanelTestAccess::ScopeMaskBottom(), 0, 'x', 664, 'x', 1024, 'x', 768, 'y'},
        {"scope mask left", &PanelTestAccess::ScopeMaskLeft(), 0, 'x', 104, 'x', 232, 'x', 664, 'x'},
        {"health panel", &PanelTestAccess::HealthPanel(), 8, 'x', 384, 'y', 200, 'x', 768, 'y'},
        {"ammunition panel", &PanelTestAccess::AmmoPanel(), 824, 'x', 384, 'y', 1016, 'x', 768, 'y'},
        {"battery", &PanelTestAccess::Battery(), 200, 'x', 712, 'y', 216, 'x', 760, 'y'},
        {"use icon", &PanelTestAccess::UseIcon(), 520, 'x', 392, 'y', 568, 'x', 440, 'y'},
        {"white quad", &PanelTestAccess::WhiteQuad(), 0, 'x', 0, 'y', 1024, 'x', 768, 'y'},
    };
    // At 1024 x 768 both factors are 1 and a mix-up would go unnoticed. At 1920 x 1080 they are
    // 1.875 and 1.40625: the radar disc becomes 240 by 240 pixels, while the health panel becomes
    // 360 by 540.
    for (auto [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        HudTree tree(width, height);
        Panel.OnEnterWorld();
        const float sx = float(width) / 1024.0f, sy = float(height) / 768.0f;
        auto scaled = [&](float units, char f) { return units * (f == 'x' ? sx : sy); };
        for (const Rect& r : rects) {
            const auto c = CornersOf(*r.quad);
            const std::string what = std::string(r.what) + " on " + std::to_string(width);
            // On a wide screen the bottom mask's 664 sx lies below 768 sy: the
            // quad is then upside down, so edges are compared as a pair.
            const float x1 = scaled(r.x1, r.fx1), x2 = scaled(r.x2, r.fx2);
            // For the bottom mask at 1920 x 1080 this gives 664 * 1.875 = 1245 and 768 * 1.40625 =
            // 1080, so the first edge is the lower one.
            const float y1 = scaled(r.y1, r.fy1), y2 = scaled(r.y2, r.fy2);
            EXPECT_NEAR(c.Left(), std::min(x1, x2), 0.01f) << what;
            EXPECT_NEAR(c.Right(), std::max(x1, x2), 0.01f) << what;
            EXPECT_NEAR(c.Top(), std::min(y1, y2), 0.01f) << what;
            EXPECT_NEAR(c.Bottom(), std::max(y1, y2), 0.01f) << what;
        }
        // The shadows sit down and right: one pixel, or 1.2 sx both ways for the battery's.
        const auto battery = CornersOf(PanelTestAccess::Battery()), shadow = CornersOf(PanelTestAccess::BatteryShadow());
        // Both offsets use the horizontal factor: 1.2 pixels at 1024 wide and 2.25 at 1920.
        EXPECT_NEAR(shadow.Left() - battery.Left(), 1.2f * sx, 0.01f);
        EXPECT_NEAR(shadow.Top() - battery.Top(), 1.2f * sx, 0.01f);
        const auto use = CornersOf(PanelTestAccess::UseIcon()), useShadow = CornersOf(PanelTestAccess::UseIconShadow());
        // This offset is one pixel on both screens and does not grow with the scale.
        EXPECT_NEAR(useShadow.Left() - use.Left(), 1.0f, 0.01f);
        EXPECT_NEAR(useShadow.Top() - use.Top(), 1.0f, 0.01f);
        EXPECT_EQ(PanelTestAccess::UseIcon().GetColor(), Panel::kColorFirstHero);
        EXPECT_EQ(PanelTestAccess::UseIconShadow().GetColor(), PanelTestAccess::kIconShadowColor);
    }
}

// The text colour is the HUD colour with alpha D0 in place of FF, and the shadow colour is the
// same for both heroes.
TEST(PanelFrame, TheHeroChoosesTheColoursAndThePictures) {
    struct Case {
        bool firstHero;
        uint32_t hud, text;
        const char* prefix;
    } cases[] = {
        {true, 0xFF7FA7A9, 0xD07FA7A9, "hud_rusko_"},
        {false, 0xFFDBBC8A, 0xD0DBBC8A, "hud_dallan_"},
    };
    for (const Case& c : cases) {
        HudTree tree;
        // Only this hero's set exists: the other hero's pictures would leave the quads empty.
        const char* other = c.firstHero ? "hud_dallan_" : "hud_rusko_";
        // A search from position 0 that returns 0 means the name starts with the other hero's
        // prefix. Pictures shared by both heroes stay in place.
        for (const std::string& name : hudtest::HudPictures())
            if (name.rfind(other, 0) == 0) plat::DeleteFile("misc/" + name);
        // The restart follows the deletion and comes before entry, so the renderer starts with
        // just the pictures that are left.
        Renderer.Shutdown();
        Renderer.Init();
        // The hero has to be set before entry, which picks the colours and the picture set.
        GameSettings.m_bFirstHero = c.firstHero;
        Panel.OnEnterWorld();
        EXPECT_EQ(Panel.HudColor(), c.hud) << c.prefix;
        EXPECT_EQ(Panel.TextColor(), c.text) << c.prefix;
        EXPECT_EQ(PanelTestAccess::TextShadowColor(), 0xD0101010u);
        for (const ERect* quad : {&PanelTestAccess::HealthPanel(), &PanelTestAccess::HealthHealthy(),
                                  &PanelTestAccess::AmmoPanel(), &PanelTestAccess::UseIcon(),
                                  &PanelTestAccess::PickupIcon(), &PanelTestAccess::MedkitPip()})
            EXPECT_TRUE(quad->IsCreated()) << c.prefix;
    }
}

// Every quad, buffer and text the HUD holds while a world lives.
struct Held {
    // Plain counts, so two snapshots can be compared without knowing which element changed.
    size_t quads = 0, texts = 0, buffers = 0;
};
// Counts what exists at this moment: quads that are created, text pointers that are not null and
// buffers that are held. Objects that own an icon, such as messages and pickups, are counted
// through that icon.
Held WhatTheHudHolds() {
    const ERect*quads[] = {
        &PanelTestAccess::LaserDot(), &PanelTestAccess::FlagIcon(), &PanelTestAccess::RadarDisc(),
        &PanelTestAccess::RadarPointer(), &PanelTestAccess::Battery(), &PanelTestAccess::BatteryShadow(),
        &PanelTestAccess::BatteryLevel(), &PanelTestAccess::MedkitPip(), &PanelTestAccess::MedkitPipOff(),
        &PanelTestAccess::GrenadePip(), &PanelTestAccess::UseIcon(), &PanelTestAccess::UseIconShadow(),
        &PanelTestAccess::UseDeniedIcon(), &PanelTestAccess::UseDeniedIconShadow(), &PanelTestAccess::Scope(),
        &PanelTestAccess::ScopeMaskTop(), &PanelTestAccess::ScopeMaskBottom(), &PanelTestAccess::ScopeMaskLeft(),
        &PanelTestAccess::ScopeMaskRight(), &PanelTestAccess::ScopeTint(), &PanelTestAccess::RangeArrow(),
        &PanelTestAccess::ZoomScope(), &PanelTestAccess::ZoomDial(), &PanelTestAccess::TargetIcon(),
        &PanelTestAccess::DeathOverlay(), &PanelTestAccess::PickupIcon(), &PanelTestAccess::PickupIconShadow(),
        &PanelTestAccess::HitDirection(), &PanelTestAccess::AmmoPanel(), &PanelTestAccess::AmmoPanelShadow(),
        &PanelTestAccess::WeaponIcon(), &PanelTestAccess::WeaponIconShadow(), &PanelTestAccess::HealthPanel(),
        &PanelTestAccess::HealthPanelShadow(), &PanelTestAccess::HealthHealthy(), &PanelTestAccess::HealthWounded(),
        &PanelTestAccess::BlackQuad(), &PanelTestAccess::WhiteQuad(), &PanelTestAccess::ConnectionList(),
        &PanelTestAccess::ConnectionList2(),
    };
    Held h;
    // A created quad adds one and an empty one adds nothing.
    for (auto q : quads) h.quads += (*q).IsCreated();
    for (const ERect& q : PanelTestAccess::BloodOverlays()) h.quads += q.IsCreated();
    for (const ERect& q : PanelTestAccess::SlotIcons()) h.quads += q.IsCreated();
    for (const strPanelMessage& m : PanelTestAccess::Messages()) h.quads += m.icon.IsCreated();
    for (const strPanelPickup& p : PanelTestAccess::Pickups()) h.quads += p.icon.IsCreated();
    // Texts are made on demand, so a null pointer here is a normal state and simply is not
    // counted.
    for (EText* t : {PanelTestAccess::UseText(), PanelTestAccess::UseTextShadow(), PanelTestAccess::PickupText(),
                     PanelTestAccess::PickupTextShadow(), PanelTestAccess::AmmoText(),
                     PanelTestAccess::AmmoTextShadow(), PanelTestAccess::HealthText(),
                     PanelTestAccess::HealthTextShadow(), PanelTestAccess::Subtitles()[0],
                     PanelTestAccess::Subtitles()[1], PanelTestAccess::Subtitles()[2]})
        h.texts += t != nullptr;
    h.buffers = (PanelTestAccess::CrosshairVB() ? 1 : 0) + (PanelTestAccess::ScanlinesVB() ? 1 : 0);
    return h;
}

// The second round starts from what the first exit left, so anything that survives an exit or
// fails to come back shows up in its counts.
TEST(PanelFrame, EnteringAndLeavingTwiceLeavesNothingBehind) {
    HudTree tree;
    hudtest::HeldWeapon gun(3, false, 12, 40);
    for (int round = 0; round < 2; ++round) {
        Panel.OnEnterWorld();
        const Held entered = WhatTheHudHolds();
        // The list above names 40 single quads. Without the weapon icon and its shadow 38 remain,
        // and the five blood overlays bring them to 43.
        EXPECT_EQ(entered.quads, 43u) << "every picture but the weapon icon's, which waits for a weapon";
        EXPECT_EQ(entered.buffers, 2u) << "the crosshair's lines and the scan lines";
        // A second entry without an exit replaces what the first made.
        Panel.OnEnterWorld();
        // An equal count means that the second entry reused the same places and did not add to
        // them.
        EXPECT_EQ(WhatTheHudHolds().quads, entered.quads);
        // Drawing adds the steady texts, the weapon icon, a message, a pickup,
        // a grid cell and the subtitle lines.
        Bronie.m_pCurrentWeapon = &gun.item;
        // The slots are laid out five to a group, so group 2, place 1 would be slot 11. The weapon
        // has to be in its slot as well as in hand for the grid cell to get an icon.
        Bronie.m_pSlots[gun.item.group * 5 + gun.item.place] = &gun.item;
        Panel.SetUseState(1);
        Panel.AddMessage("ico_multi_say.tga", "Gracz", "czesc");
        Panel.ShowPickup("ico_ammo.tga", 30);
        Panel.ShowSubtitle("jeden*dwa");
        Panel.Render();
        const Held drawn = WhatTheHudHolds();
        // The five new quads make 48: two for the weapon and one each for the message, the pickup
        // and the cell.
        EXPECT_EQ(drawn.quads, entered.quads + 5) << "weapon icon and shadow, message, pickup, grid cell";
        // Eight of the eleven text pointers counted are set after this frame; the others stay
        // null.
        EXPECT_EQ(drawn.texts, 8u);
        Panel.OnExitWorld();
        const Held left = WhatTheHudHolds();
        EXPECT_EQ(left.quads, 0u) << round;
        EXPECT_EQ(left.texts, 0u) << round;
        EXPECT_EQ(left.buffers, 0u) << round;
        // A message's fade must go back to 0 along with its icon, so no old message carries over
        // into the next world.
        for (const strPanelMessage& m : PanelTestAccess::Messages()) EXPECT_EQ(m.fade, 0.0f);
        // Bronie is global and holds the address of a local weapon. Clearing the pointers also
        // lets the next round enter with empty hands, as the count of 43 expects.
        Bronie.m_pSlots[gun.item.group * 5 + gun.item.place] = nullptr;
        Bronie.m_pCurrentWeapon = nullptr;
    }
}

// Removes one picture and checks that the damage stays local: the battery's quad is empty, its
// level bar still exists, and a frame can be drawn.
TEST(PanelFrame, AMissingPictureOnlyLeavesItsElementOut) {
    HudTree tree;
    plat::DeleteFile("misc/hud_ico_battery.tga");
    Renderer.Shutdown();
    Renderer.Init();
    Panel.OnEnterWorld();
    EXPECT_FALSE(PanelTestAccess::Battery().IsCreated());
    EXPECT_TRUE(PanelTestAccess::BatteryLevel().IsCreated());
    Panel.Render();
    // The health text is made during Render, so finding it shows that the frame still reached the
    // status group with a quad missing.
    EXPECT_NE(PanelTestAccess::HealthText(), nullptr);
}

} // namespace
