// Whether a character sees its target: the gates that blind everybody, the
// real segment query against walls and bodies, the eye and aim points, and how
// often the timed test runs.
#include "base/GameSettings.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "ui/Panel.h"

#include <functional>

namespace {

using charworld::CallLog;
using charworld::CharacterWorld;

// An enemy at the origin looking along +z at the standing player 1000 away,
// nothing between them.
struct Lookout {
    // The script has to be read before Make, which needs the description "wrog" from it. The
    // player is put at y 56, the height of a standing body's position above the floor.
    CharacterWorld world;
    strpostac* enemy = nullptr;
    explicit Lookout(const std::string& keys = "", const std::string& phases = "") {
        world.ReadScript(charworld::Enemy("wrog", keys, phases));
        enemy = world.Make("wrog", {0, 0, 0});
        CharacterWorld::PlacePlayer({0, 56, 1000});
    }
    bool Look() {
        // A run-out timer forces a real test; otherwise the call could hand back the stored answer
        // and miss what the case has just changed.
        enemy->fVisTimer = 0;
        return PostacMgrTestAccess::UpdateVisibility(enemy);
    }
};

TEST(SensesSight, GatesThatBlindTheTimedTest) {
    struct Case {
        const char* name;
        std::function<void(Lookout&)> change;
        bool sees;
    };
    // Each case changes one thing in the open view, apart from the server role where that is the
    // point. Occlusion, a dead player and a distance of 12100 blind a character in single player
    // but not on a server. The frame gate opens exactly at 150, and a far plane of 900 falls short
    // of the player at 1000.
    const Case cases[] = {
        {"open_view", [](Lookout&) {}, true},
        {"invisible", [](Lookout&) { GameSettings.Invisible = true; }, false},
        {"first_frames", [](Lookout&) { MainGame.SetWorldFrame(149); }, false},
        {"frame_150", [](Lookout&) { MainGame.SetWorldFrame(150); }, true},
        {"scripted_camera", [](Lookout&) { EngineTestAccess::CameraForced() = true; }, false},
        {"no_body", [](Lookout& l) { l.enemy->hObject = nullptr; }, false},
        {"occluded_single_player", [](Lookout& l) { l.enemy->hObject->m_bOccluded = 1; }, false},
        {"occluded_on_server", [](Lookout& l) { l.enemy->hObject->m_bOccluded = 1; MultiTestAccess::SetRole(NetRole::Server); }, true},
        {"player_dead", [](Lookout&) { PlayerStatus.m_bDead = true; }, false},
        {"player_dead_on_server", [](Lookout&) { PlayerStatus.m_bDead = true; MultiTestAccess::SetRole(NetRole::Server); }, true},
        {"wide_screen", [](Lookout&) { Panel.SetLetterbox(true); }, false},
        {"partner_running", [](Lookout& l) { l.enemy->bPartnerRunning = true; }, false},
        {"far_single_player", [](Lookout&) { CharacterWorld::PlacePlayer({0, 56, 12100}); }, false},
        {"far_on_server", [](Lookout&) { CharacterWorld::PlacePlayer({0, 56, 12100}); MultiTestAccess::SetRole(NetRole::Server); }, true},
        {"beyond_far_plane", [](Lookout&) { Camera.m_fFarZ = 900; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Lookout l;
        ASSERT_NE(l.enemy, nullptr);
        k.change(l);
        EXPECT_EQ(l.Look(), k.sees);
    }
    SCOPED_TRACE("nie_patrz_na_gracza");
    // This gate is a key of the description, so it must be in the script when the character is
    // made and cannot be one of the changes above.
    Lookout blind("nie_patrz_na_gracza\n");
    EXPECT_FALSE(blind.Look());
}

TEST(SensesSight, CanSeeOnlyCharactersAndThePlayer) {
    Lookout l;
    const Vec3 eye{0, 96, 0};
    EXPECT_TRUE(PostacMgrTestAccess::CanSee(&eye, l.enemy, Player.Body()));
    EXPECT_FALSE(PostacMgrTestAccess::CanSee(&eye, l.enemy, nullptr));
    EXPECT_FALSE(PostacMgrTestAccess::CanSee(&eye, nullptr, Player.Body()));
    // The crate is only 40 high, while the line from the eye at 96 to the player passes above it.
    // It is refused for its kind, not because something hides it.
    HOBJECT crate = l.world.paths.Box({-20, 0, 480}, {20, 40, 520}, 0, "skrzynia", OF_VISIBLE);
    ASSERT_NE(crate, nullptr);
    EXPECT_FALSE(PostacMgrTestAccess::CanSee(&eye, l.enemy, crate));
    // The same crate in the same place becomes a valid target once its kind is that of a remote
    // player, which shows that the kind alone decides.
    Engine.SetObjectKind(crate, KIND_MULTI_PLAYER, 0xFFFFFFFFu);
    EXPECT_TRUE(PostacMgrTestAccess::CanSee(&eye, l.enemy, crate));
}

TEST(SensesSight, AimPointFollowsThePlayersStanceAndTheSpineBone) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
    strpostac* enemy = world.Make("wrog", {0, 0, 0});
    strpostac* partner = world.Make("kumpel", {300, 0, 900});
    ASSERT_TRUE(enemy && partner);
    const Vec3 eye{0, 96, 0};

    CharacterWorld::PlacePlayer({0, 56, 1000});
    EXPECT_TRUE(PostacMgrTestAccess::CanSee(&eye, enemy, Player.Body()));
    // The aim point lies 46 above the standing body's position, 56 + 46 = 102, and only 20 above
    // the crouching one, 30 + 20 = 50. A successful CanSee leaves it in the character.
    EXPECT_FLOAT_EQ(enemy->vTargetPoint.y, 56 + 46);
    CharacterWorld::PlacePlayer({0, 30, 1000}, true);
    EXPECT_TRUE(PostacMgrTestAccess::CanSee(&eye, enemy, Player.Body()));
    EXPECT_FLOAT_EQ(enemy->vTargetPoint.y, 30 + 20);

    // For a character the height comes from the spine bone instead of a fixed offset. The partner
    // stands at y 0, so the bone's own height is the expected value, with x and z those of the
    // body.
    EXPECT_TRUE(PostacMgrTestAccess::CanSee(&eye, enemy, partner->hObject));
    EXPECT_FLOAT_EQ(enemy->vTargetPoint.x, 300);
    EXPECT_FLOAT_EQ(enemy->vTargetPoint.y, charworld::kSpine1.y);
    EXPECT_FLOAT_EQ(enemy->vTargetPoint.z, 900);
}

TEST(SensesSight, WallsBlockUnlessSeeThrough) {
    Lookout l;
    ASSERT_TRUE(l.Look());
    // The wall reaches from the floor to 300 and 200 to either side, well across a sight line that
    // runs at about 100. The look before it proves that the view was open.
    HOBJECT wall = l.world.paths.Box({-200, 0, 480}, {200, 300, 520});
    ASSERT_NE(wall, nullptr);
    EXPECT_FALSE(l.Look());
    Engine.SetObjectFlags2(wall, CAN_SEE_THRU, CAN_SEE_THRU);
    EXPECT_TRUE(l.Look());
}

TEST(SensesSight, OtherBodiesBlockButTheTargetDoesNot) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
    strpostac* partner = world.Make("kumpel", {0, 0, 0});
    strpostac* enemy = world.Make("wrog", {0, 0, 1000});
    ASSERT_TRUE(partner && enemy);
    // The player is moved far off the z axis, so its body cannot be what stands on the sight line.
    CharacterWorld::PlacePlayer({5000, 56, 0});
    partner->fVisTimer = 0;
    EXPECT_TRUE(PostacMgrTestAccess::UpdateVisibility(partner));
    EXPECT_EQ(partner->hTarget, enemy->hObject);

    // Another enemy right on the sight line, farther than the target: no matter.
    strpostac* behind = world.Make("wrog", {0, 0, 1300}, "tylny");
    partner->fVisTimer = 0;
    EXPECT_TRUE(PostacMgrTestAccess::UpdateVisibility(partner));
    // One between them: its body stops the sight line.
    strpostac* between = world.Make("wrog", {0, 0, 500}, "srodkowy");
    ASSERT_TRUE(behind && between);
    // Without this it would be the nearest enemy at 500, and the partner would simply take it as
    // target and see it. On the other side it is passed over as a target, but its body still
    // blocks.
    between->hObject->m_bSide = 1;   // not a candidate itself
    partner->fVisTimer = 0;
    EXPECT_FALSE(PostacMgrTestAccess::UpdateVisibility(partner));
    // Choosing and seeing are separate steps: the hidden enemy stays the target although the
    // answer is no.
    EXPECT_EQ(partner->hTarget, enemy->hObject);
}

TEST(SensesSight, EyesAtTheSocketOrAboveTheFeet) {
    // A low wall near the enemy hides the player from eyes at 96, not from
    // eyes at the head's socket (160) or raised by the phase's mod_y.
    struct Case {
        const char* name;
        const char* keys;
        const char* phases;
        bool sees;
    };
    // The player's aim point is at 102 and the wall's top at 140. From 96 the line is still near
    // 97 at the wall and is stopped. From the socket at 160 it passes at about 154, and with mod_y
    // at 96 + 60 = 156 it passes at about 150. A socket the model lacks falls back to 96.
    const Case cases[] = {
        {"feet_plus_96", "", "", false},
        {"eye_socket", "socket_eyes oczy\n", "", true},
        {"missing_socket", "socket_eyes nie_ma\n", "", false},
        {"mod_y", "", "faza wysoko\nmod_y 60\n", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Lookout l(k.keys, k.phases);
        // The raised eyes belong to a phase, so the phase has to be the current one; reading it
        // from the script is not enough.
        if (k.phases[0]) l.enemy->pActFaza = PostacMgrTestAccess::FindPhase(l.enemy->pDsc, "wysoko");
        ASSERT_NE(l.world.paths.Box({-200, 0, 90}, {200, 140, 110}), nullptr);
        EXPECT_EQ(l.Look(), k.sees);
    }
}

TEST(SensesSight, TimedTestKeepsItsAnswerUntilTheTimerRunsOut) {
    Lookout l("", "faza czujny\ninstant_vis_check\n");
    // Moving towards the player makes the test set bApproaching. Reversing the direction later
    // shows whether a test ran, because only a test works the flag out again.
    l.enemy->vMoveDir = {0, 0, 1};
    EXPECT_TRUE(l.Look());
    EXPECT_FLOAT_EQ(l.enemy->fTargetDist, Length(Vec3{0, 56, 1000}));
    // The wait grows with distance: the target is about 1001.6 away, and divided by 640 that gives
    // about 1.565 s until the next test.
    EXPECT_NEAR(l.enemy->fVisTimer, l.enemy->fTargetDist / 640, 1e-4f);
    EXPECT_TRUE(l.enemy->bApproaching);
    // While the timer runs, the call answers from this field, so it is set here by hand.
    l.enemy->bSeesTarget = true;

    // A wall goes up: the last answer stands until the timer runs out.
    ASSERT_NE(l.world.paths.Box({-200, 0, 480}, {200, 300, 520}), nullptr);
    l.enemy->vMoveDir = {0, 0, -1};
    // 0.5 s leaves about 1.065 s on the timer, so the new wall goes unnoticed. The next frame of
    // 1.1 s uses that up and the test runs.
    EngineTestAccess::FrameTime() = 0.5f;
    EXPECT_TRUE(PostacMgrTestAccess::UpdateVisibility(l.enemy));
    EXPECT_TRUE(l.enemy->bApproaching);   // unchanged: no test ran
    EngineTestAccess::FrameTime() = 1.1f;
    EXPECT_FALSE(PostacMgrTestAccess::UpdateVisibility(l.enemy));
    EXPECT_FALSE(l.enemy->bApproaching);

    // A phase with instant_vis_check tests every time.
    l.enemy->bSeesTarget = true;
    l.enemy->pActFaza = PostacMgrTestAccess::FindPhase(l.enemy->pDsc, "czujny");
    // Ten seconds cannot run out in a frame of 1.1 s, and the stored answer is yes, so a no can
    // only come from a test made in spite of the timer.
    l.enemy->fVisTimer = 10;
    EXPECT_FALSE(PostacMgrTestAccess::UpdateVisibility(l.enemy));
}

TEST(SensesSight, TargetAt1280IsTestedEveryTwoSecondsByAnEnemyAndEvery064ByThePartner) {
    struct Case {
        const char* name;
        bool partner;
        int tests;   // over 10 s of 100 frames a second, the first frame tests
    };
    // At 1280 the enemy waits 1280 / 640 = 2 s and tests at about 0, 2, 4, 6 and 8 s, which makes
    // 5. The partner waits 0.64 s: the first test and 15 more, the last near 9.6 s, make 16.
    for (const Case& k : {Case{"enemy", false, 5}, Case{"partner", true, 16}}) {
        SCOPED_TRACE(k.name);
        CharacterWorld world;
        world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
        strpostac* watcher = nullptr;
        if (k.partner) {
            watcher = world.Make("kumpel", {0, 0, 0});
            world.Make("wrog", {0, 0, 1280});
            CharacterWorld::PlacePlayer({0, 56, -20000});
        } else {
            watcher = world.Make("wrog", {0, 0, 0});
            // Placed at y 0, not at standing height, so that the distance is exactly 1280 and the
            // interval exactly 2 s.
            CharacterWorld::PlacePlayer({0, 0, 1280});
        }
        ASSERT_NE(watcher, nullptr);
        EngineTestAccess::FrameTime() = 0.01f;
        CallLog log;
        int seen = 0;
        for (int frame = 0; frame < 1000; ++frame) {
            // The caller stores the answer, and the frames between two tests return it. Without
            // this the count of 1000 seen frames would not be reached.
            watcher->bSeesTarget = PostacMgrTestAccess::UpdateVisibility(watcher);
            seen += watcher->bSeesTarget ? 1 : 0;
        }
        // ChooseTarget is called once for each real test and not while the timer runs, so its
        // calls count the tests.
        EXPECT_EQ(CallLog::Count("CPostacMgr::ChooseTarget"), k.tests);
        EXPECT_EQ(seen, 1000);
    }
}

TEST(SensesSight, PartnerLooksOnlyAtLivingEnemies) {
    CharacterWorld world;
    world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
    strpostac* partner = world.Make("kumpel", {0, 0, 0});
    ASSERT_NE(partner, nullptr);
    CharacterWorld::PlacePlayer({0, 56, 500});
    // Only the player about: the partner does not look at it, and tries again next frame.
    EXPECT_FALSE(PostacMgrTestAccess::UpdateVisibility(partner));
    EXPECT_EQ(partner->hTarget, Player.Body());
    // A look that finds no enemy leaves the timer run out. That is why the calls below get a fresh
    // test without resetting it.
    EXPECT_LE(partner->fVisTimer, 0);

    strpostac* enemy = world.Make("wrog", {0, 0, 800});
    ASSERT_NE(enemy, nullptr);
    // A ghost can still be chosen as the target but is not seen. Clearing the flag is enough for
    // the next call to see it, so the failed look did not start a wait either.
    enemy->bGhost = true;
    EXPECT_FALSE(PostacMgrTestAccess::UpdateVisibility(partner));
    EXPECT_EQ(partner->hTarget, enemy->hObject);
    enemy->bGhost = false;
    EXPECT_TRUE(PostacMgrTestAccess::UpdateVisibility(partner));
}

TEST(SensesSight, SeesTargetIsTheStoredAnswerBehindTheGates) {
    struct Case {
        const char* name;
        std::function<void(strpostac*)> change;
        bool sees;
    };
    const Case cases[] = {
        {"stored", [](strpostac*) {}, true},
        {"invisible", [](strpostac*) { GameSettings.Invisible = true; }, false},
        {"first_frames", [](strpostac*) { MainGame.SetWorldFrame(100); }, false},
        {"scripted_camera", [](strpostac*) { EngineTestAccess::CameraForced() = true; }, false},
        {"no_target", [](strpostac* c) { c->hTarget = nullptr; }, false},
        {"not_seen", [](strpostac* c) { c->bSeesTarget = false; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Lookout l;
        // Target and answer are set by hand, with no look made, so a yes can come only from the
        // stored state. Each case then closes one gate or removes one of the two.
        l.enemy->hTarget = Player.Body();
        l.enemy->bSeesTarget = true;
        k.change(l.enemy);
        EXPECT_EQ(PostacMgrTestAccess::SeesTarget(l.enemy), k.sees);
    }
    // No character at all gives a plain no, so a caller may ask without checking first.
    EXPECT_FALSE(PostacMgrTestAccess::SeesTarget(nullptr));
}

}  // namespace
