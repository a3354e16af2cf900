// The engine's link table: the real components, and the stand-in entries that
// each do the least (for what is not built yet, and for tests to start from).
#include "engine/EngineLinks.h"

#include "app/CmdMgr.h"
#include "base/Console.h"
#include "app/EInput.h"
#include "audio/SoundMgr.h"

namespace {

// Builds the table of function pointers through which the engine reaches its components, and holds
// the one in use. StandInLinks gives every entry a function, so callers need no null test;
// ProgramLinks starts from that table and replaces entries with calls to the real managers. Links
// returns the live table by reference, and the two functions after it overwrite it whole.
EngineLinks StandInLinks() {
    EngineLinks l{};
    // Reports the mesh as not made: a null payload, with the radius set to 0 so the caller does
    // not read an unset value.
    l.meshCreate = [](HOBJECT, const char*, float* radius) -> void* {
        if (radius) *radius = 0;
        return nullptr;
    };
    l.meshDestroy = [](void*) {};
    l.meshSetPosition = [](void*, const Vec3&) {};
    l.meshSetRotation = [](void*, const ERotation&) {};
    l.meshSetScale = [](void*, const Vec3&) {};
    // Scale 1 on each axis, so code that multiplies by it is unaffected.
    l.meshGetScale = [](const void*) { return Vec3{1, 1, 1}; };
    l.meshUpdateTransform = [](void*) {};
    l.meshPayload = [](void*) -> EMesh* { return nullptr; };
    l.meshMgrInit = [] {};
    l.meshMgrShutdown = [] {};
    l.meshMgrDeleteAll = [] {};
    l.meshMgrAfterLoadWorld = [] {};
    l.meshMgrOnLostDevice = [] {};
    l.meshMgrOnResetDevice = [] {};
    l.soundInit = [](plat::WindowHandle) {};
    l.soundDestroy = [] {};
    l.soundStop = [](strSound*) {};
    l.soundRelease = [](strSound*) {};
    l.soundClearCache = [] {};
    l.soundReleaseAll = [] {};
    l.soundStopNonLooping = [] {};
    l.soundPreload = [](const char*) {};
    l.soundSetListener = [](const Vec3&, const Vec3&, const Vec3&) {};
    l.keyboardCreate = [](plat::WindowHandle) { return false; };
    l.keyboardRelease = [] {};
    l.keyboardAcquired = [] { return false; };
    l.actionDown = [](int) { return false; };
    l.saveKeyConfig = [] {};
    l.mouseInit = [](plat::WindowHandle) {};
    l.mouseRelease = [] {};
    // The console's loading screen is the real one, not a stand-in.
    l.beginLoadingBlock = [](const char* world) { Console.BeginLoadingBlock(world); };
    return l;
}

// The program's table: every component that exists is called directly.
EngineLinks ProgramLinks() {
    EngineLinks l = StandInLinks();
    LinkStaticMeshes(l);
    l.soundInit = [](plat::WindowHandle window) { SoundMgr.Init(window); };
    l.soundDestroy = [] { SoundMgr.Destroy(); };
    l.soundStop = [](strSound* sound) { SoundMgr.StopSound(sound); };
    l.soundRelease = [](strSound* sound) { SoundMgr.ReleaseSound(sound); };
    l.soundClearCache = [] { SoundMgr.ClearSoundCache(); };
    l.soundReleaseAll = [] { SoundMgr.ReleaseAllSounds(); };
    l.soundStopNonLooping = [] { SoundMgr.StopNonLoopingSounds(); };
    l.soundPreload = [](const char* file) { SoundMgr.PreloadSound(file); };
    // The commit comes last because position and orientation are deferred settings: both then take
    // effect together.
    l.soundSetListener = [](const Vec3& position, const Vec3& front, const Vec3& top) {
        SoundMgr.SetListenerPosition(&position);
        SoundMgr.SetListenerOrientation(&front, &top);
        SoundMgr.CommitDeferredSettings();
    };
    l.keyboardCreate = [](plat::WindowHandle window) {
        // Success is read from m_bAcquired after the call, the same flag that keyboardAcquired
        // reports later.
        CmdMgr.CreateKeyboard(window);
        return CmdMgr.m_bAcquired;
    };
    l.keyboardRelease = [] { CmdMgr.ReleaseKeyboard(); };
    l.keyboardAcquired = [] { return CmdMgr.m_bAcquired; };
    l.actionDown = [](int action) { return CmdMgr.IsActionDown(action, 0); };
    l.saveKeyConfig = [] { CmdMgr.SaveCfg(); };
    l.mouseInit = [](plat::WindowHandle window) { Mouse.Init(window); };
    l.mouseRelease = [] { Mouse.Release(); };
    return l;
}

// Filled during static initialisation, so calls through Links() belong in code that runs after it.
EngineLinks g_links = ProgramLinks();

}  // namespace

EngineLinks& Links() { return g_links; }

// Entries a test has put in through Links() are lost here, as the whole table is assigned anew.
void ResetLinks() { g_links = ProgramLinks(); }
void UseStandInLinks() { g_links = StandInLinks(); }
