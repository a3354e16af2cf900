// The HUD's marks for the other players of a session: the special view's
// icons over them, the team mates' and flags' icons of the team games with
// the flags' capture bars, and the team mates and flags on the radar.
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "input/EInput.h"
#include "multi/CMulti.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/ui/PanelEffectsSupport.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/PanelGeometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace paneltest;

constexpr const char* kPlayerModel = "models\\gracz\\gracz.x";   // neck 150 above the feet
constexpr const char* kNecklessModel = "models\\kloc\\kloc.x";   // one bone, no neck
constexpr int kMapControl = 2, kTeamPoints = 3;

// The eye 100 above the ground looking along +z with a quarter-turn field of
// view; the local player stands under it. The neck of a player standing on
// the ground 1000 ahead (150 up, 50 above the eye) shows at (512, 384 - 0.05 * 384).
constexpr Vec3 kEye{0, 100, 0};
constexpr float kNeckX = 512.0f, kNeckY = 384.0f - 0.05f * 384.0f;

class PanelTeamIconsTest : public PanelEffectsTest {
protected:
    void SetUp() override {
        tree.WriteTga("misc/hud_flag_target.tga");   // before the renderer looks the tree over
        PanelEffectsTest::SetUp();
        tree.Write("models/gracz/gracz.x",
                   "xof 0303txt 0032\n"
                   "Frame Bip01 {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,90,0,1;; }\n"
                   " Frame Bip01_Neck {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,60,0,1;; }\n"
                   " }\n}\n");
        tree.Write("models/kloc/kloc.x", "xof 0303txt 0032\nFrame Bip01 {\n}\n");
        PanelTestAccess::FlagIcon().Create("hud_flag_target.tga", 0, 0, 64, 64, 0xFFFFFFFF);

        Camera.m_vPosition = kEye;
        Camera.m_vForward = {0, 0, 1};
        Camera.m_vRight = {1, 0, 0};
        Camera.m_mView = MatrixLookAtLH(kEye, kEye + Vec3{0, 0, 1}, {0, 1, 0});
        Camera.m_mProjection = MatrixPerspectiveFovLH(float(kPi) / 2.0f, 4.0f / 3.0f, 1.0f, 100000.0f);
        PlayerTestAccess::Position() = {0, 56, 0};
        Mouse.m_Current.yaw = 0.0;

        MultiTestAccess::SetRole(NetRole::Server);
        MultiTestAccess::GameMode() = kTeamPoints;
        MultiTestAccess::MySlot() = 0;
        MultiTestAccess::Profile().m_Team = 1;
    }

    // A player in the slot, joined, in the world and shown at its feet `at`.
    static strMultiPlayer& Join(uint32_t slot, const Vec3& at, uint8_t team = 1, const char* model = kPlayerModel) {
        strMultiPlayer& p = MultiTestAccess::Players()[slot];
        p.m_bActive = p.m_bIntroduced = p.m_bSpawned = 1;
        p.m_Team = team;
        p.m_vReceivedPos = at;
        ObjectDesc desc{};
        desc.type = OT_SKINMESH;
        CopyText(desc.fileName, sizeof desc.fileName, model);
        desc.position = at;
        desc.scale = {1, 1, 1};
        p.m_hCharacter = Engine.AddObject(&desc);
        EXPECT_NE(p.m_hCharacter, nullptr) << model;
        if (p.m_hCharacter) {
            p.m_hCharacter->m_bVisible = 1;
            Engine.UpdateSkinMeshMatrices(p.m_hCharacter);
        }
        return p;
    }
    static void EmptyTable() {
        for (strMultiPlayer& p : MultiTestAccess::Players()) {
            p.m_bActive = p.m_bIntroduced = p.m_bSpawned = 0;
            p.m_hCharacter = nullptr;
        }
    }

    size_t DrawTeamIcons() {
        device->Calls().Clear();
        PanelTestAccess::RenderTeamIcons();
        return Draws();
    }
    size_t DrawSpecialView() {
        device->Calls().Clear();
        PanelTestAccess::RenderSpecialView();
        return Draws();
    }
    size_t DrawRadar() {
        device->Calls().Clear();
        InStatusGroup([] { PanelTestAccess::RenderRadar(); });
        return Draws();
    }

    // The last drawn icon's centre and half-size.
    // The rectangle a quad was last given.
    struct Box {
        float left, top, right, bottom;
    };
    static Box BoxOf(const ERect& quad) {
        const std::vector<TLVertex> v = QuadVertices(quad);
        Box b{v[0].x, v[0].y, v[0].x, v[0].y};
        for (const TLVertex& p : v) {
            b.left = std::min(b.left, p.x);
            b.right = std::max(b.right, p.x);
            b.top = std::min(b.top, p.y);
            b.bottom = std::max(b.bottom, p.y);
        }
        return b;
    }
    // The last drawn icon: 48 square about the point.
    static void ExpectIconAt(const ERect& icon, float x, float y) {
        const Box b = BoxOf(icon);
        EXPECT_NEAR((b.left + b.right) / 2.0f, x, 0.05f);
        EXPECT_NEAR((b.top + b.bottom) / 2.0f, y, 0.05f);
        EXPECT_NEAR(b.right - b.left, 48.0f, 0.01f);
        EXPECT_NEAR(b.bottom - b.top, 48.0f, 0.01f);
    }

    ObjectSlot flagObjects[CMulti::kFlags];
};

// Which players are marked: one player, set up as the row says, and whether
// the team games' mark and the special view's mark show over it.
TEST_F(PanelTeamIconsTest, MarksOnlyForShownOtherPlayersInFrontAndInReachWithANeck) {
    const struct {
        const char* name;
        Vec3 at;
        uint8_t team;
        uint32_t slot;
        const char* model;
        std::function<void(strMultiPlayer&)> change;
        bool teamMark, specialMark;
    } cases[] = {
        {"a team mate ahead", {0, 0, 1000}, 1, 3, kPlayerModel, nullptr, true, true},
        {"a team mate 5900 ahead", {0, 0, 5900}, 1, 3, kPlayerModel, nullptr, true, true},
        {"a team mate 6100 ahead", {0, 0, 6100}, 1, 3, kPlayerModel, nullptr, true, false},
        {"a team mate 50000 ahead", {0, 0, 50000}, 1, 3, kPlayerModel, nullptr, true, false},
        {"a team mate 61000 ahead", {0, 0, 61000}, 1, 3, kPlayerModel, nullptr, false, false},
        {"the other team", {0, 0, 1000}, 0, 3, kPlayerModel, nullptr, false, true},
        {"the own slot", {0, 0, 1000}, 1, 0, kPlayerModel, nullptr, false, false},
        {"behind", {0, 0, -1000}, 1, 3, kPlayerModel, nullptr, false, false},
        {"no neck", {0, 0, 1000}, 1, 3, kNecklessModel, nullptr, false, false},
        {"not introduced", {0, 0, 1000}, 1, 3, kPlayerModel, [](strMultiPlayer& p) { p.m_bIntroduced = 0; }, false,
         false},
        {"a free slot", {0, 0, 1000}, 1, 3, kPlayerModel, [](strMultiPlayer& p) { p.m_bActive = 0; }, false, false},
        {"hidden", {0, 0, 1000}, 1, 3, kPlayerModel, [](strMultiPlayer& p) { p.m_hCharacter->m_bVisible = 0; }, false,
         false},
        {"no character", {0, 0, 1000}, 1, 3, kPlayerModel, [](strMultiPlayer& p) { p.m_hCharacter = nullptr; }, false,
         false},
        // The test for in front starts from the local player, not the eye.
        {"ahead of the eye but behind the player", {0, 0, 1000}, 1, 3, kPlayerModel,
         [](strMultiPlayer&) { PlayerTestAccess::Position() = {0, 56, 3000}; }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyTable();
        PlayerTestAccess::Position() = {0, 56, 0};
        strMultiPlayer& p = Join(c.slot, c.at, c.team, c.model);
        if (c.change) c.change(p);
        EXPECT_EQ(DrawTeamIcons(), c.teamMark ? 1u : 0u);
        if (c.teamMark) EXPECT_EQ(PanelTestAccess::TargetIcon().GetColor(), 0xFF00FF00u) << "opaque green at any distance";
        EXPECT_EQ(DrawSpecialView(), c.specialMark ? 1u : 0u);
    }
}

TEST_F(PanelTeamIconsTest, TeamMateMarkSitsOverTheNeckOfEveryMate) {
    Join(5, {0, 0, 1000});
    ASSERT_EQ(DrawTeamIcons(), 1u);
    ExpectIconAt(PanelTestAccess::TargetIcon(), kNeckX, kNeckY);

    // Every mate gets one.
    for (uint32_t slot : {6u, 7u, 8u}) Join(slot, {float(slot) * 100.0f, 0, 2000});
    Join(9, {0, 0, 1500}, 0);
    EXPECT_EQ(DrawTeamIcons(), 4u);
}

TEST_F(PanelTeamIconsTest, FlagMarksColouredByWhoHoldsThemWithACaptureBar) {
    MultiTestAccess::GameMode() = kMapControl;
    // A flag 1000 ahead at the neck's height: alpha 180, on the screen at the
    // neck's point.
    flagObjects[1].m_vPosition = {0, 150, 1000};
    MultiTestAccess::FlagModels()[1] = &flagObjects[1];
    const struct {
        float capture;
        uint32_t color;
    } cases[] = {
        {0.0f, 0xB4808080}, {-0.5f, 0xB48E0808}, {-1.0f, 0xB48E0808}, {0.25f, 0xB40C7FBA}, {1.0f, 0xB40C7FBA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        MultiTestAccess::Capture()[1] = c.capture;
        ASSERT_EQ(DrawTeamIcons(), 2u) << "the flag and its bar";
        EXPECT_EQ(PanelTestAccess::FlagIcon().GetColor(), c.color);
        ExpectIconAt(PanelTestAccess::FlagIcon(), kNeckX, kNeckY);
        // The bar stands left of the icon on the icon's bottom, |capture| x 48 high.
        EXPECT_EQ(QuadVertices(PanelTestAccess::WhiteQuad())[0].color, c.color);
        const Box bar = BoxOf(PanelTestAccess::WhiteQuad());
        EXPECT_NEAR(bar.left, kNeckX - 36.0f, 0.05f);
        EXPECT_NEAR(bar.right, kNeckX - 28.0f, 0.05f);
        EXPECT_NEAR(bar.bottom, kNeckY + 24.0f, 0.05f);
        EXPECT_NEAR(bar.bottom - bar.top, std::fabs(c.capture) * 48.0f, 0.05f);
    }

    // Flags behind the player, out of reach or missing are left out; the team
    // points game has no flags at all.
    flagObjects[0].m_vPosition = {0, 150, -1000};
    flagObjects[2].m_vPosition = {0, 150, 61000};
    MultiTestAccess::FlagModels()[0] = &flagObjects[0];
    MultiTestAccess::FlagModels()[2] = &flagObjects[2];
    EXPECT_EQ(DrawTeamIcons(), 2u);
    flagObjects[2].m_vPosition = {0, 150, 59000};
    EXPECT_EQ(DrawTeamIcons(), 4u);
    EXPECT_EQ(PanelTestAccess::FlagIcon().GetColor() >> 24, 255u) << "far flags are opaque";
    MultiTestAccess::GameMode() = kTeamPoints;
    EXPECT_EQ(DrawTeamIcons(), 0u);
}

TEST_F(PanelTeamIconsTest, SpecialViewMarksOtherPlayersInGreenFadedByDistance) {
    Join(2, {0, 0, 1000});
    ASSERT_EQ(DrawSpecialView(), 1u);
    EXPECT_EQ(PanelTestAccess::TargetIcon().GetColor(), 0xB400B400u);
    ExpectIconAt(PanelTestAccess::TargetIcon(), kNeckX, kNeckY);
    Join(2, {0, 0, 3000});
    ASSERT_EQ(DrawSpecialView(), 1u);
    EXPECT_EQ(PanelTestAccess::TargetIcon().GetColor(), 0xFF00FF00u);

    // Outside a session nobody is marked from the table.
    MultiTestAccess::SetRole(NetRole::Single);
    EXPECT_EQ(DrawSpecialView(), 0u);
}

// The centre of the radar dot drawn last.
hud::Point2 LastDot() {
    const std::vector<TLVertex> v = QuadVertices(PanelTestAccess::LaserDot());
    return {(v[0].x + v[1].x) / 2.0f, (v[0].y + v[1].y) / 2.0f};
}

TEST_F(PanelTeamIconsTest, RadarShowsTheOwnTeamAndTheFlagsInTheirColours) {
    const Vec3 right = kEye + Vec3{240, 0, 0}, ahead = kEye + Vec3{0, 0, 2000};
    const struct {
        const char* name;
        int netMode, gameMode;
        std::function<void()> set;
        size_t dots;
        uint32_t lastColor;
        float x, y;
    } cases[] = {
        {"the own player", 1, kTeamPoints, [&] { Join(0, right); }, 1, 0xFF00FF00, 946, 88},
        {"a mate on the rim", 2, kTeamPoints, [&] { Join(4, ahead); }, 1, 0xFF00FF00, 936, 28},
        {"the other team", 2, kTeamPoints, [&] { Join(4, right, 0); }, 0, 0, 0, 0},
        {"not in the world", 2, kTeamPoints, [&] { Join(4, right).m_bSpawned = 0; }, 0, 0, 0, 0},
        {"the whole team", 1, kTeamPoints,
         [&] {
             Join(0, right);
             Join(1, ahead);
             Join(2, right, 0);
             Join(7, right);
         },
         3, 0xFF00FF00, 946, 88},
        {"single player", 0, kTeamPoints, [&] { Join(4, right); }, 0, 0, 0, 0},
        {"flags after the team", 1, kMapControl,
         [&] {
             Join(0, right);
             flagObjects[0].m_vPosition = right;
             flagObjects[2].m_vPosition = ahead;
             MultiTestAccess::Flags()[0] = &flagObjects[0];
             MultiTestAccess::Flags()[2] = &flagObjects[2];
             MultiTestAccess::Capture()[2] = -0.1f;
         },
         3, 0xFF8E0808, 936, 28},
        {"a flag held by team 1", 2, kMapControl,
         [&] {
             MultiTestAccess::Flags()[1] = &flagObjects[1];
             MultiTestAccess::Capture()[1] = 0.7f;
         },
         1, 0xFF0C7FBA, 936, 88},
        {"a flag nobody holds", 2, kMapControl, [&] { MultiTestAccess::Flags()[1] = &flagObjects[1]; }, 1,
         0xFF808080, 936, 88},
        {"no flags in team points", 2, kTeamPoints,
         [&] {
             MultiTestAccess::Flags()[1] = &flagObjects[1];
             MultiTestAccess::Capture()[1] = 0.7f;
         },
         0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyTable();
        for (int i = 0; i < CMulti::kFlags; ++i) {
            MultiTestAccess::Flags()[i] = nullptr;
            MultiTestAccess::Capture()[i] = 0.0f;
            flagObjects[i].m_vPosition = kEye;
        }
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::GameMode() = c.gameMode;
        c.set();
        const size_t fixed = c.netMode == 0 ? 3 : 2;   // the disc twice, the pointer in single player
        ASSERT_EQ(DrawRadar(), fixed + c.dots);
        if (c.dots == 0) continue;
        EXPECT_EQ(PanelTestAccess::LaserDot().GetColor(), c.lastColor);
        const hud::Point2 dot = LastDot();
        EXPECT_NEAR(dot.x, c.x, 0.01f);
        EXPECT_NEAR(dot.y, c.y, 0.01f);
    }
}

} // namespace
