// The entries of the engine's link table: stand-ins that each do the least, and
// the console's loading screen.
#include "engine/EngineLinks.h"

#include "app/Console.h"

namespace {

EngineLinks StandInLinks() {
    EngineLinks l{};
    l.meshCreate = [](HOBJECT, const char*, float* radius) -> void* {
        if (radius) *radius = 0;
        return nullptr;
    };
    l.meshDestroy = [](void*) {};
    l.meshSetPosition = [](void*, const Vec3&) {};
    l.meshSetRotation = [](void*, const ERotation&) {};
    l.meshSetScale = [](void*, const Vec3&) {};
    l.meshGetScale = [](const void*) { return Vec3{1, 1, 1}; };
    l.meshUpdateTransform = [](void*) {};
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

EngineLinks g_links = StandInLinks();

}  // namespace

EngineLinks& Links() { return g_links; }

void ResetLinks() { g_links = StandInLinks(); }
