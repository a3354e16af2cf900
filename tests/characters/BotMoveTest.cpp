// A multiplayer client's bots following the server's moves: which moves a bot
// takes, where it then stands, heads and looks, its lower body started again
// only on a change, and its walk along the move until it stands or kneels.
#include "tests/characters/MoveTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using movetest::CallCount;
using movetest::MoveScene;

constexpr uint8_t kBotId = 7;

// A client with one bot (network id 7) standing on a graph line with a body,
// in a looping bot phase.
class BotScene : public MoveScene {
public:
    BotScene() {
        MultiTestAccess::SetRole(NetRole::Client);
        strPath* path = gridtest::NewPath();
        const std::vector<strPlace*> line = gridtest::MakeLine(path, 3);
        bot = &Soldier(path, line[0]);
        bot->netId = kBotId;
        phase = gridtest::AddPhase(*bot->pDsc, "bot_biegnie");
        phase->bot = true;
        phase->loop = true;
        bot->pActFaza = phase;
        body = GiveBody(*bot);
        Calls().clear();
    }
    ~BotScene() { MultiTestAccess::SetRole(NetRole::Single); }

    static BotMoveAnimRecord Move(const Vec3& position, const Vec3& move, int direction = 2, int pose = 0,
                                  int slot = 0) {
        BotMoveAnimRecord r;
        r.netId = kBotId;
        r.position = position;
        r.move = move;
        r.direction = uint8_t(direction);
        r.pose = uint8_t(pose);
        r.targetSlot = uint8_t(slot);
        return r;
    }
    static std::vector<std::string>& Calls() { return movetest::Calls(); }

    strpostac* bot = nullptr;
    strFaza* phase = nullptr;
    HOBJECT body = nullptr;
};

// A standing bot takes a move only in a phase that moves; a walking one in any.
TEST(BotMove, AStandingBotTakesAMoveOnlyInAMovingPhase) {
    struct Case {
        const char* what;
        void (*shape)(strFaza&);
        bool walking;
        bool taken;
    };
    const Case cases[] = {
        {"looping", [](strFaza& f) { f.loop = true; }, false, true},
        {"to the player", [](strFaza& f) { f.estimate_do_gracza = true; }, false, true},
        {"to a mesh", [](strFaza& f) { CopyText(f.estimate_do_mesha, sizeof f.estimate_do_mesha, "skrzynia"); }, false,
         true},
        {"to a character", [](strFaza& f) { CopyText(f.estimate_do_postaci, sizeof f.estimate_do_postaci, "wrog"); },
         false, true},
        {"to a firing place", [](strFaza& f) { f.estimate_do_strzalu = true; }, false, true},
        {"weaving", [](strFaza& f) { f.estimate_kluczy = true; }, false, true},
        {"to cover", [](strFaza& f) { f.estimate_kryjowka = true; }, false, true},
        {"away from the player", [](strFaza& f) { f.estimate_od_gracza = true; }, false, true},
        {"standing still", [](strFaza&) {}, false, false},
        {"standing still but walking", [](strFaza&) {}, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BotScene scene;
        strFaza* phase = gridtest::AddPhase(*scene.bot->pDsc, "test");
        k.shape(*phase);
        scene.bot->pActFaza = phase;
        scene.bot->bMoving = k.walking;
        const Vec3 before = scene.bot->vPos;
        const BotMoveAnimRecord move = BotScene::Move({50, 0, 70}, {0, 0, 200});
        PostacMgr.MultiRuchBota(&move);
        EXPECT_EQ(coltest::Near(scene.bot->vPos, {50, 0, 70}), k.taken);
        EXPECT_EQ(scene.bot->bMoving, k.taken || k.walking);
        if (!k.taken) EXPECT_TRUE(coltest::Near(scene.bot->vPos, before));
    }
    // Without a phase a standing bot takes nothing either.
    BotScene scene;
    scene.bot->pActFaza = nullptr;
    const BotMoveRecord move{kBotId, {50, 0, 70}, {0, 0, 200}, 0};
    PostacMgr.ApplyBotMove(&move);
    EXPECT_FALSE(scene.bot->bMoving);
}

TEST(BotMove, TheBotStandsWhereTheServerHasItAndHeadsAlongTheMove) {
    BotScene scene;
    scene.bot->fSegPos = 40;
    scene.bot->fBotTravelled = 90;
    const BotMoveAnimRecord move = BotScene::Move({100, 0, 50}, {0, 0, 300}, 1, 3);
    PostacMgr.MultiRuchBota(&move);
    strpostac& c = *scene.bot;
    EXPECT_TRUE(coltest::Near(c.vPos, {100, 0, 50}));
    EXPECT_TRUE(coltest::Near(c.vBotStart, {100, 0, 50}));
    EXPECT_TRUE(coltest::Near(scene.body->m_vPosition, {100, 0, 50})) << "the body moves there at once";
    EXPECT_TRUE(coltest::Near(c.vBotDir, {0, 0, 1}));
    EXPECT_TRUE(coltest::Near(c.vMoveDir, {0, 0, 1}));
    EXPECT_FLOAT_EQ(c.fBotDist, 300);
    EXPECT_EQ(c.fSegPos, 0);
    EXPECT_EQ(c.fBotTravelled, 0);
    EXPECT_EQ(c.botDir, 1);
    EXPECT_EQ(c.botPose, 3);
    EXPECT_STREQ(c.animBotDn, "dol_idzie_lewo_kucki");
    EXPECT_STREQ(scene.body->m_szAnimation, "dol_idzie_lewo_kucki");
    EXPECT_TRUE(c.bMoving);

    // The move without the animation leaves gait, direction and pose alone.
    const BotMoveRecord plain{kBotId, {120, 0, 50}, {-40, 0, 0}, 0};
    scene.Calls().clear();
    PostacMgr.ApplyBotMove(&plain);
    EXPECT_TRUE(coltest::Near(c.vPos, {120, 0, 50}));
    EXPECT_TRUE(coltest::Near(c.vMoveDir, {-1, 0, 0}));
    EXPECT_FLOAT_EQ(c.fBotDist, 40);
    EXPECT_EQ(c.botDir, 1);
    EXPECT_EQ(c.botPose, 3);
    EXPECT_EQ(CallCount("EEngine::SetAnimationLayer2"), 0);
}

// A move of no length keeps the direction the bot had: no direction is made of nothing.
TEST(BotMove, AZeroMoveKeepsTheLastDirection) {
    BotScene scene;
    const BotMoveAnimRecord first = BotScene::Move({0, 0, 0}, {300, 0, 0});
    PostacMgr.MultiRuchBota(&first);
    const BotMoveAnimRecord still = BotScene::Move({30, 0, 0}, {0, 0, 0});
    PostacMgr.MultiRuchBota(&still);
    strpostac& c = *scene.bot;
    EXPECT_TRUE(coltest::Near(c.vBotDir, {1, 0, 0}));
    EXPECT_TRUE(coltest::Near(c.vMoveDir, {1, 0, 0}));
    EXPECT_EQ(c.fBotDist, 0);
    EXPECT_TRUE(coltest::Near(c.vPos, {30, 0, 0}));
    const BotMoveRecord plain{kBotId, {40, 0, 0}, {0, 0, 0}, 0};
    PostacMgr.ApplyBotMove(&plain);
    EXPECT_TRUE(coltest::Near(c.vMoveDir, {1, 0, 0}));
    for (float v : {c.vBotDir.x, c.vBotDir.y, c.vBotDir.z}) EXPECT_FALSE(std::isnan(v));
}

// The target by the move's slot: the receiver's own slot is its own player, a
// session slot another player's character, and a slot past the session's 16
// nobody (the table of players is never read there).
TEST(BotMove, TheTargetComesFromTheSlot) {
    struct Case {
        int slot;
        bool ownPlayer;
        int tableReads;
    };
    const Case cases[] = {{3, true, 0}, {0, false, 1}, {15, false, 1}, {16, false, 0}, {255, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.slot);
        BotScene scene;
        MultiTestAccess::MySlot() = 3;
        HOBJECT someone = scene.AddTarget({500, 0, 500});
        PlayerTestAccess::SetBody(scene.AddTarget({0, 0, 900}));
        scene.bot->hTarget = someone;
        scene.Calls().clear();
        const BotMoveAnimRecord move = BotScene::Move({0, 0, 0}, {0, 0, 100}, 2, 0, k.slot);
        PostacMgr.MultiRuchBota(&move);
        EXPECT_EQ(scene.bot->hTarget, k.ownPlayer ? Player.Body() : nullptr);
        EXPECT_EQ(CallCount("CMulti::GetRemotePlayerObject"), k.tableReads);
        const BotMoveRecord plain{kBotId, {0, 0, 0}, {0, 0, 100}, uint8_t(k.slot)};
        scene.bot->hTarget = someone;
        PostacMgr.ApplyBotMove(&plain);
        EXPECT_EQ(scene.bot->hTarget, k.ownPlayer ? Player.Body() : nullptr);
        MultiTestAccess::MySlot() = 0;
    }
}

TEST(BotMove, AMoveForNoCharacterIsPrintedAndDropped) {
    BotScene scene;
    BotMoveAnimRecord move = BotScene::Move({50, 0, 70}, {0, 0, 200});
    move.netId = 42;
    PostacMgr.MultiRuchBota(&move);
    EXPECT_TRUE(scene.ConsoleSaid("MultiRuchBota - nie znalazlem postaci 42"));
    EXPECT_FALSE(scene.bot->bMoving);
    EXPECT_TRUE(coltest::Near(scene.bot->vPos, {0, 0, 0}));
    const BotMoveRecord plain{43, {50, 0, 70}, {0, 0, 200}, 0};
    PostacMgr.ApplyBotMove(&plain);
    EXPECT_TRUE(scene.ConsoleSaid("MultiRuchBota - nie znalazlem postaci 43"));
    EXPECT_FALSE(scene.bot->bMoving);
}

// The lower body starts again only when gait, direction or pose changes.
TEST(BotMove, TheLowerBodyRestartsOnlyOnAChange) {
    struct Case {
        const char* what;
        int direction, pose;
        int restarts;
        const char* animation;
    };
    const Case cases[] = {
        {"the same walk", 2, 0, 0, "dol_biegnie_przod"},
        {"another direction", 0, 0, 1, "dol_biegnie_tyl"},
        {"crouching", 2, 1, 1, "dol_biegnie_przod_kucki"},
        {"walking", 2, 2, 1, "dol_idzie_przod"},
        {"walking low", 3, 4, 1, "dol_idzie_prawo_nisko_kucki"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BotScene scene;
        const BotMoveAnimRecord first = BotScene::Move({0, 0, 0}, {0, 0, 100}, 2, 0);
        PostacMgr.MultiRuchBota(&first);
        ASSERT_EQ(CallCount("EEngine::SetAnimationLayer2"), 1);
        scene.Calls().clear();
        const BotMoveAnimRecord next = BotScene::Move({0, 0, 20}, {0, 0, 100}, k.direction, k.pose);
        PostacMgr.MultiRuchBota(&next);
        EXPECT_EQ(CallCount("EEngine::SetAnimationLayer2"), k.restarts);
        EXPECT_STREQ(scene.bot->animBotDn, k.animation);
        EXPECT_STREQ(scene.body->m_szAnimation, k.animation);
    }
}

// Slides the planted left foot back by `step` in the model's own space, as a
// walk cycle does, and runs the client's walk once.
struct Feet {
    HOBJECT body;
    Vec3 left{-14, 8, 0};
    Vec3 right{14, 30, 0};
    explicit Feet(strpostac& c) : body(c.hObject) {
        MoveScene::SetFeet(body, left, right);
        PostacMgrTestAccess::UpdateFootsteps(&c);
    }
    void Step(strpostac& c, float step) {
        left.z -= step;
        MoveScene::SetFeet(body, left, right);
        PostacMgrTestAccess::UpdateBotMove(&c);
    }
};

// The bot walks to the end of the move, walks on the spot for another fifth of
// it, and then stands or kneels by its pose.
TEST(BotMove, AClientBotStopsAfterOneAndAFifthOfTheMove) {
    struct Case {
        int pose;
        const char* stance;
    };
    const Case cases[] = {{0, "dol_stoi"}, {1, "dol_kleczy"}, {2, "dol_stoi"}, {3, "dol_kleczy"}, {4, "dol_kleczy"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pose);
        BotScene scene;
        MoveScene::FrameTime(0.05f);
        Feet feet(*scene.bot);
        const BotMoveAnimRecord move = BotScene::Move({0, 0, 0}, {100, 0, 0}, 2, k.pose);
        PostacMgr.MultiRuchBota(&move);
        CopyText(scene.bot->animDn, sizeof scene.bot->animDn, "dol_idzie");
        const std::string walk = scene.bot->animBotDn;
        // Steps of 7: the end of the move (100) after 15 of them; 120 % (120)
        // passed with the 18th.
        for (int frame = 1; frame <= 17; ++frame) {
            feet.Step(*scene.bot, 7);
            ASSERT_TRUE(scene.bot->bMoving) << "frame " << frame;
            EXPECT_NEAR(scene.bot->vPos.x, std::min(7.0f * frame, 100.0f), 1e-3f) << "frame " << frame;
            EXPECT_EQ(scene.bot->animBotDn, walk) << "still walking, on the spot at the end";
        }
        feet.Step(*scene.bot, 7);
        EXPECT_FALSE(scene.bot->bMoving);
        EXPECT_NEAR(scene.bot->vPos.x, 100.0f, 1e-3f);
        EXPECT_EQ(scene.bot->animDn[0], 0);
        EXPECT_STREQ(scene.bot->animBotDn, k.stance);
        EXPECT_STREQ(scene.body->m_szAnimation, k.stance);
        // Standing, it goes nowhere.
        feet.Step(*scene.bot, 7);
        EXPECT_NEAR(scene.bot->vPos.x, 100.0f, 1e-3f);
    }
}

// Outside a bot phase a stopping character plays no stance of its own.
TEST(BotMove, OnlyABotPhaseTakesAStance) {
    BotScene scene;
    scene.phase->bot = false;
    Feet feet(*scene.bot);
    const BotMoveAnimRecord move = BotScene::Move({0, 0, 0}, {10, 0, 0}, 2, 1);
    PostacMgr.MultiRuchBota(&move);
    for (int frame = 0; frame < 3 && scene.bot->bMoving; ++frame) feet.Step(*scene.bot, 7);
    EXPECT_FALSE(scene.bot->bMoving);
    EXPECT_STREQ(scene.bot->animBotDn, "dol_biegnie_przod_kucki");
}

}  // namespace
