// Entering the next segment of a walk: the next point goes onto the ground
// and gives the surface underfoot, a shooting phase looks again at once and
// checks that it can shoot, a server tells the clients, and a waiting bot,
// held by its walk step, stops there. A walker without a place or a phase
// does not walk.
#include "tests/characters/MoveTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "engine/EEngine.h"
#include "multi/CMulti.h"
#include "render/ERenderer.h"

#include <gtest/gtest.h>

namespace {

using movetest::Calls;
using movetest::CallCount;
using movetest::MoveScene;

// The calls that matter here, in their order.
std::vector<std::string> Steps() {
    static const char* const kNames[] = {"CPostacMgr::UpdateVisibility", "CPostacMgr::ProbeGround",
                                         "CPostacMgr::UpdateCanShoot", "CPostacMgr::BotUpdateWWezleBiegu",
                                         "CMulti::SendBotMove"};
    std::vector<std::string> out;
    for (const std::string& call : Calls())
        for (const char* name : kNames)
            if (call == name) out.push_back(call);
    return out;
}

TEST(MoveSegment, TheNextSegmentIsGroundedAndAnnounced) {
    struct Case {
        bool shooting, bot;
        int netMode;
        std::vector<std::string> steps;
        bool entersSegment;
    };
    const std::string vis = "CPostacMgr::UpdateVisibility", probe = "CPostacMgr::ProbeGround",
                      canShoot = "CPostacMgr::UpdateCanShoot", bot = "CPostacMgr::BotUpdateWWezleBiegu",
                      send = "CMulti::SendBotMove";
    const Case cases[] = {
        {false, false, 0, {vis, probe}, true},
        {true, false, 0, {vis, probe, vis, canShoot}, true},
        {false, false, 1, {vis, probe, send}, true},
        {true, false, 1, {vis, probe, vis, canShoot, send}, true},
        {false, true, 1, {vis, probe, bot}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << (k.shooting ? "shooting " : "") << (k.bot ? "bot " : "") << "net mode "
                                          << k.netMode);
        MoveScene scene;
        HOBJECT floor = scene.AddWall({-500, -32, -500}, {500, 0, 500});
        const int texture = Renderer.GetTextureID("piasek.tga");
        Renderer.GetTextureByID(unsigned(texture))->m_iMaterial = MATERIAL_SAND;
        MoveScene::MeshOf(floor)->m_TextureIDs[0] = texture;
        MoveScene::FrameTime(0.1f);
        strpostac& c = scene.Walker({{0, 10, 0}, {40, 10, 0}, {80, 10, 0}, {120, 10, 0}});
        scene.Walk().force_speed = 400;
        scene.Walk().bot = k.bot;
        c.bWaiting = k.bot;   // a waiting bot's walk step holds it
        c.fShotInterval = k.shooting ? 0.5f : 0.0f;
        MultiTestAccess::SetRole(NetRole(k.netMode));
        Calls().clear();

        PostacMgrTestAccess::UpdatePathMove(&c);
        EXPECT_EQ(Steps(), k.steps);
        EXPECT_EQ(c.pointIndex, 1);
        EXPECT_TRUE(coltest::Near(c.points[2], {80, 0, 0})) << "the next point stands on the floor";
        EXPECT_EQ(c.surface, MATERIAL_SAND);
        if (k.entersSegment) {
            EXPECT_TRUE(coltest::Near(c.vPos, {40, 10, 0}));
            EXPECT_NEAR(c.fSegLen, Length(Vec3{40, -10, 0}), 1e-4f);
            EXPECT_EQ(c.fSegPos, 0);
        } else {
            EXPECT_TRUE(coltest::Near(c.vPos, {0, 10, 0})) << "held where it was";
        }
        MultiTestAccess::SetRole(NetRole::Single);
    }
}

// Without a place on the graph the character looks for one and stands; without
// a phase it takes the fall-back phase and does not move this frame.
TEST(MoveSegment, NoPlaceOrNoPhaseMeansNoWalk) {
    {
        MoveScene scene;
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        c.pActPlace = nullptr;
        c.pActPath = nullptr;
        PostacMgrTestAccess::UpdatePathMove(&c);
        EXPECT_FALSE(c.bMoving);
        EXPECT_NE(c.pActPlace, nullptr) << "found its place again";
    }
    {
        MoveScene scene;
        MoveScene::FrameTime(0.1f);
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        gridtest::AddPhase(*c.pDsc, "czekaj");
        c.pActFaza = nullptr;
        PostacMgrTestAccess::UpdatePathMove(&c);
        ASSERT_TRUE(c.pActFaza);
        EXPECT_STREQ(c.pActFaza->name, "czekaj");
        EXPECT_EQ(c.vPos.x, 0);
    }
}

}  // namespace
