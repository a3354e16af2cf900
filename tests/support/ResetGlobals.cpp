// The one list of the program's global objects, each brought back to its start
// through its own Reset, Shutdown or Clear. The order follows who holds what:
// the object table first (its objects point into meshes, sounds and effects),
// then the game and the engine components, then what holds device resources
// (textures, effects, fonts), the device itself, the shell and the foundation
// last. What keeps no state at all (the file scrambler) has nothing to reset.
#include "tests/support/ResetGlobals.h"

#include "app/D3DMain.h"
#include "app/StartUpDialog.h"
#include "app/WinMain.h"
#include "audio/SoundCache.h"
#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/FileCacheManager.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/EEffectMgr.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "engine/EMeshSocketsMgr.h"
#include "engine/Env.h"
#include "engine/FocusMgr.h"
#include "engine/ObjectFilters.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/HeroChatter.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/CutScene.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/RigidBodyParametersMgr.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/VideoMemory.h"
#include "render/CFX.h"
#include "render/EFont.h"
#include "render/ELaserMgr.h"
#include "render/ELensFlare.h"
#include "render/EPostProcess.h"
#include "render/ERenderer.h"
#include "render/ESkyProjector.h"
#include "render/Opady.h"
#include "render/SpriteMgr.h"
#include "render/VisBlockers.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/support/MultiTestAccess.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"
#include "world/BezierMgr.h"
#include "world/EWorldMgr.h"

namespace test {

void ResetAllGlobals() {
    // The rigid bodies first: each releases its construction object and its
    // finder, which the object table and the collision manager still hold.
    RigidBodySimulation.Reset();
    RigidBodyParametersMgr.Reset();

    // The object table.
    Engine.Reset();
    EngineObject.Reset();

    // The game, its characters and its world.
    MainGame.Reset();   // with GameView's world frame, which it writes
    Player.Reset();   // its bodies in GameView with it
    Bronie.Reset();
    PlayerStatus.Reset();
    HeroChatter.Reset();
    ItemMgr.Reset();
    SaveMgr.Reset();
    PostacMgr.Reset();
    PathMgr.Reset();
    WorldMgr.Reset();
    BezierMgr.Reset();
    GameAI.Reset();
    CutScene.Reset();
    MultiTestAccess::Shutdown();   // GameView's network role with it
    Menu.Reset();
    Panel.Reset();

    // The engine's components.
    Camera.Reset();
    Env.Reset();
    FocusMgr.Reset();
    MovePlayerSlide.ReleaseFinder(true);   // before its finder's table is cleared under it
    CollisionMgr.Reset();
    IntersectSegment.Reset();
    FX.Reset();
    LaserMgr.Reset();
    g_FXSegmentHit = FXSegmentHitParams{};   // a plain record of a query's options
    MeshSocketsMgr.Shutdown();
    SkinMeshMgr.DeleteAllSkinMeshes();
    SkinMeshAnimation.Shutdown();   // after the models: their animations point into it
    ResetBalancedVariants();
    MeshMgr.DeleteAll();
    EffectMgr.Shutdown();

    // What draws.
    SpriteMgr.Reset();
    VisBlockers.Clear();
    PostProcess.Reset();
    SkyProjector.Reset();
    LensFlare.Reset();
    Opady.Reset();
    EFont.Release();
    Renderer.DeleteAllTextures();
    Renderer.Destroy();
    Console.Init();   // the loading screen is the console's: its start step clears it
    Debug.Reset();    // after every release it keeps count of

    // Sound.
    SoundMgr.Destroy();
    SoundCache.Clear();

    // The device, once nothing holds a resource of it.
    g_D3DMain.Reset();

    // The shell.
    CmdMgr.Reset();
    Mouse.Reset();
    EInput.Reset();
    StartUpCancelled = false;
    StartUpFullScreen = false;
    g_bQuitDone = false;
    g_hMainWindow = nullptr;
    g_szAppName[0] = 0;

    // The foundation.
    FileCacheManager.Shutdown();
    TextKeys.Shutdown();
    Console.Destroy();
    GameSettings.SetDefaults();

    // The platform's sources a test may set: the clock, the video memory
    // query and the input state; and the one random sequence, last, since
    // a fresh player above draws from it.
    plat::SetPerfSecondsSource({});
    plat::SetVideoMemoryQuery({});
    plat::ResetInput();
    plat::SeedRandom(1);
}

} // namespace test
