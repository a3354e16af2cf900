// Contact with the target, and turning: the body turns gradually towards the
// way it wants to face, a bot faces its target while it walks any way, and
// the spine's aim returns to rest outside the phases that turn it.
#include "tests/characters/MoveTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "game/PlayerStatus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using movetest::MoveScene;

// A target straight ahead of a character facing +Z: the contact cone's test
// decides. Inside the cone the contact distance counts when the target is
// seen; outside it (a cone of 0) only a touch within 32 does; a heard alarm
// always does. Nothing before world frame 240, for a dead player, for a phase
// without contact phases, on a partner's run or without a target.
TEST(MoveContact, ContactPhasesStartWhenTheTargetComesCloseOrAnAlarmIsHeard) {
    struct Case {
        const char* what;
        float cone, distance;
        bool seen, alarm;
        int worldFrame;
        bool playerDead, noContactPhases, running;
        bool contact;
        bool noTarget;
    };
    const Case cases[] = {
        {"seen inside the cone", 0.5f, 600, true, false, 240, false, false, false, true, false},
        {"unseen inside the cone", 0.5f, 600, false, false, 240, false, false, false, false, false},
        {"beyond the contact distance", 0.5f, 700, true, false, 240, false, false, false, false, false},
        {"touching outside the cone", 0, 30, false, false, 240, false, false, false, true, false},
        {"near outside the cone", 0, 40, true, false, 240, false, false, false, false, false},
        {"an alarm heard", 0.5f, 5000, false, true, 240, false, false, false, true, false},
        {"too early", 0.5f, 600, true, true, 239, false, false, false, false, false},
        {"the player dead", 0.5f, 600, true, false, 240, true, false, false, false, false},
        {"no contact phases", 0.5f, 600, true, false, 240, false, true, false, false, false},
        {"a partner's run", 0.5f, 600, true, false, 240, false, false, true, false, false},
        // Nobody to touch: an invisible player leaves the distance at its start, 0.
        {"no target", 0, 0, false, false, 240, false, false, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MoveScene scene;
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        c.pDsc->kat_kontaktu = k.cone;
        c.pDsc->odleglosc_kontaktu = 640;
        c.vFaceDir = c.vFaceDirSmooth = {0, 0, 1};
        c.hTarget = k.noTarget ? nullptr : scene.AddTarget(c.vPos + Vec3{0, 0, k.distance});
        c.fTargetDist = k.distance;
        c.bSeesTarget = k.seen;
        c.bPartnerRunning = k.running;
        if (!k.noContactPhases) scene.Walk().on_kontakt.Append("stoj");
        if (k.alarm) PostacMgr.AddAlarm(&c.vPos, 500, 0, 0, 10);
        MainGame.SetWorldFrame(k.worldFrame);
        PlayerStatus.m_bDead = k.playerDead;

        EXPECT_EQ(PostacMgrTestAccess::CheckContact(&c), k.contact);
        EXPECT_STREQ(c.pActFaza->name, k.contact ? "stoj" : "idz");
    }
}

// The wanted facing is reached by spherical steps of frame time x 0.5 x
// `mod_obrotu` (1 for 0), never less than 0.15 nor more than 0.85 of the way;
// a difference of 0.05 or less is left alone.
TEST(MoveTurn, TheBodyTurnsTowardsItsFacingInClampedSteps) {
    struct Case {
        float frameTime, modObrotu, fromAngle;
        float fraction;   // of the turn done in the frame; 0 for none
    };
    const Case cases[] = {
        {0.1f, 1, kPi / 2, 0.15f}, {0.1f, 0, kPi / 2, 0.15f}, {0.2f, 3, kPi / 2, 0.3f},
        {4.0f, 1, kPi / 2, 0.85f}, {0.1f, 1, 0.04f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << k.frameTime << " mod_obrotu " << k.modObrotu << " from "
                                          << k.fromAngle);
        MoveScene scene;
        MoveScene::FrameTime(k.frameTime);
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        scene.Walk().mod_obrotu = k.modObrotu;
        c.rotCurrent = ERotation(k.fromAngle, 0, 0);
        c.vFaceDirSmooth = c.rotCurrent.forward;
        c.vFaceDir = {0, 0, 1};

        const float start = std::atan2(c.rotCurrent.forward.x, c.rotCurrent.forward.z);
        ASSERT_NEAR(std::fabs(start), k.fromAngle, 1e-4f);
        PostacMgrTestAccess::UpdateRotation(&c);
        const float left = std::atan2(c.rotCurrent.forward.x, c.rotCurrent.forward.z);
        EXPECT_NEAR(left, start * (1 - k.fraction), 1e-3f);
        EXPECT_NEAR(Length(c.vFaceDirSmooth), 1.0f, 1e-5f);
    }
}

// A bot walking with a target faces along its walk turned by its walking
// direction: backwards (0), left (1), forwards (2), right (3).
TEST(MoveTurn, AWalkingBotFacesAlongItsWalkTurnedByItsDirection) {
    struct Case {
        int botDir;
        Vec3 facing;
    };
    for (const Case& k : {Case{0, {0, 0, -1}}, Case{1, {1, 0, 0}}, Case{2, {0, 0, 1}}, Case{3, {-1, 0, 0}}}) {
        SCOPED_TRACE(k.botDir);
        MoveScene scene;
        strpostac& c = scene.Walker(MoveScene::Along({300}));
        c.vMoveDir = {0, 0, 1};
        scene.Walk().bot = true;
        c.hTarget = scene.AddTarget({0, 0, 1000});
        c.botDir = k.botDir;
        PostacMgrTestAccess::UpdateRotation(&c);
        EXPECT_TRUE(coltest::Near(c.vFaceDir, k.facing, 1e-4f));
    }
}

// Outside a bot phase the spine's horizontal turn goes back to 0 at rate 8,
// unless the phase turns the spine vertically; a phase that turns no part of
// the spine (or turns it vertically while the target is not coming closer)
// sets both aims back to 0.
TEST(MoveTurn, TheSpineReturnsToRestOutsideTurningPhases) {
    MoveScene scene;
    strpostac& c = scene.Walker(MoveScene::Along({300}));
    HOBJECT body = scene.GiveBody(c);
    ESkinMesh* skin = MoveScene::SkinOf(body);
    auto turnSpine = [&] {
        c.fYawTurn = 0.5f;
        c.fPitchTurn = 0.3f;
        skin->SetAimPitch(0.5f);
        skin->SetAimYaw(0.3f);
        skin->SetAimPitchSpeed(1);
    };

    turnSpine();
    PostacMgrTestAccess::UpdateRotation(&c);
    EXPECT_EQ(c.fYawTurn, 0);
    EXPECT_EQ(skin->m_dAimX, 0);
    EXPECT_EQ(skin->m_dAimXSpeed, 8);

    turnSpine();
    scene.Walk().pionowy_skret_do_gracza = true;
    PostacMgrTestAccess::UpdateRotation(&c);
    EXPECT_EQ(c.fYawTurn, 0.5f);
    EXPECT_NEAR(skin->m_dAimX, 0.5, 1e-6);

    for (const bool vertical : {false, true}) {
        turnSpine();
        scene.Walk().pionowy_skret_do_gracza = vertical;
        c.bApproaching = false;
        PostacMgrTestAccess::UpdateTurns(&c);
        EXPECT_EQ(c.fYawTurn, 0);
        EXPECT_EQ(c.fPitchTurn, 0);
        EXPECT_EQ(skin->m_dAimX, 0);
        EXPECT_EQ(skin->m_dAimY, 0);
    }
}

}  // namespace
