// The one reset of every global object: each global, moved away from its start,
// is back at its start afterwards, so a global left out of the list (or a
// Reset that forgets a member) shows here.
#include "app/D3DMain.h"
#include "app/StartUpDialog.h"
#include "app/WinMain.h"
#include "base/GameSettings.h"
#include "characters/CPostacMgr.h"
#include "collision/ECollisionMgr.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "engine/FocusMgr.h"
#include "engine/GameView.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/CutScene.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "render/ELensFlare.h"
#include "render/EPostProcess.h"
#include "render/ESkyProjector.h"
#include "render/SpriteMgr.h"
#include "render/VisBlockers.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"
#include "world/EWorldMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// Checks the reset of the globals from a table of rows, each pairing a way to move one global with
// a test for its start value. The loop takes a row through four steps: at start, moved, reset, at
// start again. The rows share the process's real globals, so the reset that ends one row also sets
// up the next. A global with no row here is not checked by this test.
struct Case {
    // Used only as the trace label on a failure; nothing is looked up by it.
    const char* global;
    // Has to change something that atStart reads, or the row stops the test at the "moved it"
    // check.
    std::function<void()> move;    // away from the start
    // Runs three times per row, so it must give the same answer after each reset. The random row
    // draws a number on every call, and passes only because a reset comes between its first and
    // last draw.
    std::function<bool()> atStart;
};

TEST(ResetAllGlobals, BringsEveryGlobalBackToItsStart) {
    test::TempTree tree;
    // Tests run earlier in the same process may have left globals moved, and the first row's
    // opening check would then fail.
    test::ResetAllGlobals();
    // Seed 1 is taken as the start of the sequence: a reset has to make the next draw equal the
    // first draw after this seeding.
    plat::SeedRandom(1);
    // This draw uses up the first number, so the random row relies on the resets of the rows
    // before it to rewind the sequence.
    const int firstRandom = plat::Random();

    // Start values are not all zero: PlayerStatus goes from health 100 and kills 0 to 3 and 4, and
    // must return to both. The clock row can only ask that the reading is no longer the planted
    // -7.0, since a real time has no fixed value to compare.
    const Case cases[] = {
        {"Engine", [] { EngineTestAccess::Quit() = true; EngineTestAccess::FrameNumber() = 9; },
         [] { return !Engine.QuitRequested() && Engine.FrameNumber() == 0; }},
        {"EngineObject", [] { EngineObject.m_fRoll = 1.5f; EngineObject.m_nDirectionPointer = 3; },
         [] { return EngineObject.m_fRoll == 0 && EngineObject.m_nDirectionPointer == 0; }},
        {"MainGame", [] { MainGame.SetWorldFrame(250); MainGame.m_bInitialized = true; MainGame.m_szMusicName[0] = 'x'; },
         [] {
             // SetWorldFrame(250) is checked in two places, so a reset that clears the frame in
             // MainGame but leaves GameView's at 250 fails.
             return MainGame.WorldFrame() == 0 && GameView.worldFrame == 0 && !MainGame.m_bInitialized &&
                    MainGame.GetMusicName()[0] == 0;
         }},
        {"Player", [] { PlayerTestAccess::Crouching() = true; PlayerTestAccess::Lean() = 0.5f; },
         [] { return !Player.IsCrouching() && PlayerTestAccess::Lean() == 0; }},
        {"Bronie", [] { Bronie.m_fRecoil = 2; }, [] { return Bronie.m_fRecoil == 0; }},
        {"PlayerStatus", [] { PlayerStatus.m_fHealth = 3; PlayerStatus.m_iKills[0] = 4; },
         [] { return PlayerStatus.m_fHealth == 100.0f && PlayerStatus.m_iKills[0] == 0; }},
        {"ItemMgr", [] { ItemMgr.m_bWorldItemsRead = true; }, [] { return !ItemMgr.m_bWorldItemsRead; }},
        {"SaveMgr", [] { SaveMgr.m_bLoadedFromSave = true; }, [] { return !SaveMgr.m_bLoadedFromSave; }},
        {"PostacMgr", [] { PostacMgr.Characters()[0].used = true; },
         [] { return !PostacMgr.Characters()[0].used; }},
        {"WorldMgr", [] { WorldMgr.m_bLoadError = true; }, [] { return !WorldMgr.m_bLoadError; }},
        {"GameAI", [] { GameAI.m_bEnabled = true; }, [] { return !GameAI.m_bEnabled; }},
        {"CutScene", [] { test::SetCutScenePlaying(true); }, [] { return !CutScene.IsPlaying(); }},
        {"Multi", [] { MultiTestAccess::SetRole(NetRole::Client); }, [] { return Multi.IsSinglePlayer() && GameView.IsSinglePlayer(); }},
        {"Menu", [] { Menu.m_bOn = true; }, [] { return !Menu.m_bOn; }},
        {"Panel", [] { Panel.SetLetterbox(true); PanelTestAccess::RedPointCount() = 2; PanelTestAccess::HudColor() = 1; },
         [] {
             // Letterbox is also read from both Panel and GameView, as either could be left behind
             // alone.
             return !Panel.IsLetterbox() && !GameView.letterbox && PanelTestAccess::RedPointCount() == 0 &&
                    Panel.HudColor() == Panel::kColorFirstHero;
         }},
        {"Camera", [] { Camera.m_BackgroundColor = 0xFF00FF00; Camera.m_fFarZ = 5; },
         [] { return Camera.m_BackgroundColor == 0 && Camera.m_fFarZ == 0; }},
        {"Env", [] { Env.m_bFog = true; }, [] { return !Env.m_bFog; }},
        {"FocusMgr", [] { FocusMgr.m_bOnFocus = true; }, [] { return !FocusMgr.m_bOnFocus; }},
        {"RigidBodySimulation",
         [] {
             RigidBodySimulation.TakeSlot(new ERigidBodyPhysics);
             RigidBodySimulation.m_bInitialised = true;
             // Any nonzero count would do; 2 need not match the single body added above.
             RigidBodySimulation.m_iNumAwake = 2;
         },
         [] {
             // The slot count and slot 0's used flag are tested separately, so zeroing the count
             // while the slot stays marked still fails.
             return RigidBodySimulation.m_iNumSlots == 0 && !RigidBodySimulation.m_Slots[0].bUsed &&
                    !RigidBodySimulation.m_bInitialised && RigidBodySimulation.m_iNumAwake == 0;
         }},
        {"CollisionMgr",
         [] {
             // Both corners are gone once this lambda returns; the later check reads the finder
             // count, not the box.
             const Vec3 lo{0, 0, 0}, hi{1, 1, 1};
             CollisionMgr.AddBoxFinder(&lo, &hi);
         },
         [] { return CollisionMgr.GetFinderCount() == 0; }},
        {"SpriteMgr", [] { SpriteMgr.m_bReady = true; }, [] { return !SpriteMgr.m_bReady; }},
        {"VisBlockers", [] { VisBlockers.m_nBlockers = 1; },
         [] { return VisBlockers.m_nBlockers == 0; }},
        {"PostProcess", [] { PostProcess.m_fCoCSize = 6; }, [] { return PostProcess.m_fCoCSize == 4.0f; }},
        {"SkyProjector", [] { SkyProjector.m_nDistance = 300; },
         [] { return SkyProjector.m_nDistance == ESkyProjector::kDefaultDistance; }},
        {"LensFlare", [] { LensFlare.m_szScriptName[0] = 'x'; }, [] { return LensFlare.m_szScriptName[0] == 0; }},
        {"g_D3DMain", [] { g_D3DMain.m_bInitialized = true; g_D3DMain.m_dwMinStencilBits = 8; },
         [] { return !g_D3DMain.m_bInitialized && g_D3DMain.m_dwMinStencilBits == 0; }},
        {"CmdMgr", [] { CmdMgr.m_Bindings[3][0] = 17; CmdMgr.m_KeyStates[17] = 1; },
         [] { return CmdMgr.m_Bindings[3][0] == 0 && CmdMgr.m_KeyStates[17] == 0; }},
        {"Mouse", [] { Mouse.m_Saved.yaw = 1; Mouse.m_Current.scale = 2; },
         [] { return Mouse.m_Saved.yaw == 0 && Mouse.m_Current.scale == MouseStats::kDefaultScale; }},
        {"EInput", [] { EInput.m_bCreated = true; }, [] { return !EInput.Exists(); }},
        {"StartUpCancelled", [] { StartUpCancelled = true; }, [] { return !StartUpCancelled; }},
        {"g_bQuitDone", [] { g_bQuitDone = true; }, [] { return !g_bQuitDone; }},
        {"g_szAppName", [] { std::snprintf(g_szAppName, sizeof g_szAppName, "Zq"); },
         [] { return g_szAppName[0] == 0; }},
        {"GameSettings", [] { GameSettings.m_bEditorMode = true; }, [] { return !GameSettings.m_bEditorMode; }},
        {"the clock source", [] { plat::SetPerfSecondsSource([] { return -7.0; }); },
         [] { return plat::PerfSeconds() != -7.0; }},
        {"the random sequence", [] { plat::SeedRandom(99); plat::Random(); },
         [firstRandom] { return plat::Random() == firstRandom; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global);
        // ASSERT leaves the whole test, so the remaining rows do not run: a row that begins moved
        // would prove nothing about the reset.
        ASSERT_TRUE(c.atStart()) << "at its start before the test moves it";
        c.move();
        // Guards against a row that passes without testing anything. With several members joined
        // by &&, one moved member is enough here, while the check after the reset needs all of
        // them back.
        ASSERT_FALSE(c.atStart()) << "the test moved it";
        test::ResetAllGlobals();
        // EXPECT lets the loop go on, so one run can report several globals that were not reset.
        EXPECT_TRUE(c.atStart());
    }
}

} // namespace
