// The characters' debug drawing: where a label lands on the 1024 x 768 layout,
// which characters get one and what it says, the path lines on the recording
// device, and on OpenGL the yellow path where it lies, only while switched on.
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "platform/gfx/Device.h"
#include "render/EFont.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/characters/DebugPictureSupport.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/RequireGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using debugpicture::ColumnsWith;
using charworld::CharacterWorld;

// The camera at `eye` looking along +z with the settings' field of view.
void LookAlongZ(const Vec3& eye) {
    const ERotation ahead(Vec3{0, 0, 1});
    Camera.SetPosition(&eye);
    Camera.SetOrientation(&ahead);
    Camera.SetupCamera();
}

TEST(CharacterLabels, ProjectionPutsPointsOnTheScaledLayoutAndNoneBehindTheEye) {
    CharacterWorld world;
    LookAlongZ({0, 0, 0});
    const Mat4& view = Camera.m_mView;
    const Mat4& projection = Camera.m_mProjection;
    // At depth 100 these offsets reach the edges of the view.
    const float right = 100.0f / projection.m[0][0], top = 100.0f / projection.m[1][1];
    struct Case {
        const char* name;
        Vec3 point;
        bool shown;
        float x, y;   // on the 1024 x 768 layout, before scaling
    };
    const Case cases[] = {
        {"ahead", {0, 0, 100}, true, 512, 384},
        {"far ahead", {0, 0, 20000}, true, 512, 384},
        {"right edge", {right, 0, 100}, true, 1024, 384},
        {"left edge", {-right, 0, 100}, true, 0, 384},
        {"top edge", {0, top, 100}, true, 512, 0},
        {"half way down", {0, -top / 2, 100}, true, 512, 576},
        {"behind", {0, 0, -100}, false, 0, 0},
        {"behind and aside", {right, top, -100}, false, 0, 0},
        {"on the eye's plane", {50, 0, 0}, false, 0, 0},
    };
    const struct {
        float sx, sy;
    } scales[] = {{1, 1}, {0.625f, 0.625f}, {1.25f, 1.0f}};
    for (const auto& scale : scales) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " at scale " + std::to_string(scale.sx) + " " +
                         std::to_string(scale.sy));
            float x = -1, y = -1;
            EXPECT_EQ(CPostacMgr::ProjectLabel(k.point, view, projection, scale.sx, scale.sy, &x, &y), k.shown);
            if (!k.shown) continue;
            EXPECT_NEAR(x, k.x * scale.sx, 0.05f);
            EXPECT_NEAR(y, k.y * scale.sy, 0.05f);
        }
    }
}

std::vector<DrawnText>* g_drawn = nullptr;
void Record(const DrawnText& drawn) {
    if (g_drawn) g_drawn->push_back(drawn);
}

// The texts the labels asked for, the switch "DebugCharacters" on.
std::vector<DrawnText> LabelTexts() {
    std::vector<DrawnText> drawn;
    g_drawn = &drawn;
    const TextObserver previous = SetTextObserver(Record);
    PostacMgr.RenderDebug();
    SetTextObserver(previous);
    g_drawn = nullptr;
    return drawn;
}

TEST(CharacterLabels, ALivingCharacterInViewIsLabelledByItsNeckWithItsState) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog"));
    GameSettings.m_fScaleX = GameSettings.m_fScaleY = 0.625f;
    GameSettings.DebugCharacters = true;
    // The neck 150 up, straight ahead of the eye.
    LookAlongZ({0, 150, 0});
    strpostac* c = world.Make("wrog", {0, 0, 1000}, "Wartownik");
    ASSERT_NE(c, nullptr);
    c->pActFaza = PostacMgrTestAccess::FindPhase(c->pDsc, "stoi");
    ASSERT_NE(c->pActFaza, nullptr);
    c->hObject->m_bVisible = 1;
    c->bSuspended = c->bSeesTarget = c->bCanShoot = true;

    const std::vector<DrawnText> drawn = LabelTexts();
    const std::vector<std::string> expected = {"Wartownik", "stoi", "Suspended", "Can see player",
                                               "Can shoot in this phase"};
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].text, expected[i]);
        EXPECT_EQ(drawn[i].color, 0xFFD0FFFFu);
        EXPECT_NEAR(drawn[i].x, 512 * 0.625f, 0.05f);
        EXPECT_NEAR(drawn[i].y, (384 + 32 * float(i)) * 0.625f, 0.05f);
    }

    // Only the lines of what holds, and a character without a phase says so.
    c->bSuspended = c->bSeesTarget = c->bCanShoot = false;
    c->pActFaza = nullptr;
    const std::vector<DrawnText> plain = LabelTexts();
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_STREQ(plain[0].text, "Wartownik");
    EXPECT_STREQ(plain[1].text, "NO PHASE");
}

TEST(CharacterLabels, NoLabelForTheDeadTheGoneTheHiddenOrWithTheSwitchOff) {
    struct Case {
        const char* name;
        void (*change)(strpostac&);
        bool labelled;
    };
    const Case cases[] = {
        {"in view", [](strpostac&) {}, true},
        {"dead", [](strpostac& c) { c.bDead = true; }, false},
        {"ghost", [](strpostac& c) { c.bGhost = true; }, false},
        {"hidden this frame", [](strpostac& c) { c.hObject->m_bVisible = 0; }, false},
        {"no body", [](strpostac& c) { c.hObject = nullptr; }, false},
        {"switch off", [](strpostac&) { GameSettings.DebugCharacters = false; }, false},
        {"behind the camera", [](strpostac&) { LookAlongZ({0, 150, 2000}); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CharacterWorld world;
        world.ReadScript(charworld::Enemy("wrog"));
        GameSettings.DebugCharacters = true;
        LookAlongZ({0, 150, 0});
        strpostac* c = world.Make("wrog", {0, 0, 1000});
        ASSERT_NE(c, nullptr);
        c->hObject->m_bVisible = 1;
        HOBJECT body = c->hObject;
        k.change(*c);
        EXPECT_EQ(LabelTexts().empty(), !k.labelled);
        c->hObject = body;
    }
}

TEST(CharacterPaths, EachCharacterWithAPathDrawsItsSegmentsWhileTheSwitchIsOn) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog"));
    strpostac* walking = world.Make("wrog", {0, 0, 1000});
    strpostac* standing = world.Make("wrog", {200, 0, 1000});
    strpostac* full = world.Make("wrog", {400, 0, 1000});
    ASSERT_TRUE(walking && standing && full);
    walking->pointCount = 5;
    standing->pointCount = 1;
    full->pointCount = strpostac::kPoints;

    rendertest::RecordingDevice device(64, 64);
    device->Calls().Clear();
    PostacMgr.RenderDebug();
    EXPECT_EQ(device->Calls().Count(gfx::CallKind::Draw), 0u);

    GameSettings.m_bDrawCharacterPaths = true;
    PostacMgr.RenderDebug();
    // In table order; the character standing still draws nothing.
    EXPECT_EQ(device->Calls().Texts({gfx::CallKind::Draw}),
              (std::vector<std::string>{"DrawPrimitive LINELIST 0 4", "DrawPrimitive LINELIST 0 99"}));
    // A damaged count draws no more than the points there are.
    full->pointCount = 5000;
    device->Calls().Clear();
    PostacMgr.RenderDebug();
    EXPECT_EQ(device->Calls().Texts({gfx::CallKind::Draw}),
              (std::vector<std::string>{"DrawPrimitive LINELIST 0 4", "DrawPrimitive LINELIST 0 99"}));
}

// A character's path across the view, 4 below the eye and 40 ahead: raised
// by 4 it is a yellow line along the middle rows, drawn only while the path
// switch is on.
TEST(CharacterPathPicture, APathIsAYellowLineOnlyWhileSwitchedOn) {
    test::AppTree tree;
    gfxtest::GlDevice gl(160, 120);
    REQUIRE_GL(gl);
    g_pD3DInterface = gl.device.get();
    LookAlongZ({0, 0, 0});
    strPostacDsc* d = PostacMgrTestAccess::NewDescription();
    strpostac* c = PostacMgrTestAccess::NewCharacter(d);
    ASSERT_NE(c, nullptr);
    c->pointCount = 3;
    c->points[0] = {-12, -4, 40};
    c->points[1] = {0, -4, 40};
    c->points[2] = {12, -4, 40};
    GameSettings.DebugCharacters = true;

    gfx::Device& dev = *gl.device;
    const auto draw = [&] {
        dev.Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
        dev.BeginScene();
        PostacMgr.RenderDebug();
        dev.EndScene();
        return gl.Read();
    };
    const auto yellow = [](uint32_t c) { return c == 0xffff00; };
    const auto lit = [](uint32_t c) { return c != 0; };

    GameSettings.m_bDrawCharacterPaths = true;
    const std::vector<uint32_t> on = draw();
    GameSettings.m_bDrawCharacterPaths = false;
    const std::vector<uint32_t> off = draw();
    g_pD3DInterface = nullptr;

    // The line across the middle rows, and nothing above or below them
    // (unraised, it would lie some 15 rows lower).
    EXPECT_GE(ColumnsWith(gl, on, 45, 55, 115, 66, yellow), 65);
    EXPECT_EQ(ColumnsWith(gl, on, 0, 0, 160, 55, lit), 0);
    EXPECT_EQ(ColumnsWith(gl, on, 0, 66, 160, 120, lit), 0);
    EXPECT_EQ(ColumnsWith(gl, off, 0, 0, 160, 120, lit), 0);
}

}  // namespace
