// The stand-in entries of the engine's link table: each does the least.
#include "engine/EngineLinks.h"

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
    l.beginLoadingBlock = [](const char*) {};
    return l;
}

EngineLinks g_links = StandInLinks();

}  // namespace

EngineLinks& Links() { return g_links; }

void ResetLinks() { g_links = StandInLinks(); }
