// Brings the engine singletons up on a fresh temp data tree for one test and down
// again afterwards, with a mesh payload that tests can make fail and a record of
// the calls the engine makes into other components.
#pragma once
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/CallNotes.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/FocusMgr.h"
#include "engine/EEngineObject.h"
#include "engine/EMesh.h"
#include "engine/EngineLinks.h"
#include "engine/Env.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "platform/Clock.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace test {

// The mesh payload the tests hand the engine: a file whose name begins with
// "missing" cannot be made. Other components read an OT_MESH payload as an
// EMesh, so it is one, never created and without geometry.
struct FakeMesh : EMesh {
    Vec3 position{};
    ERotation rotation{};
    Vec3 scale{1, 1, 1};
    int transformUpdates = 0;
};

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Index of the first recorded call with this name, or -1.
inline int CallIndex(const std::string& name) {
    auto& c = Calls();
    auto it = std::find(c.begin(), c.end(), name);
    return it == c.end() ? -1 : int(it - c.begin());
}

inline int CallCount(const std::string& name) { return int(std::count(Calls().begin(), Calls().end(), name)); }

// The test's own clock, stepped by hand.
inline double& ClockNow() {
    static double now = 0;
    return now;
}

class EngineTree : public TempTree {
public:
    EngineTree() {
        ResetAllGlobals();
        FocusMgr.m_bOnFocus = true;   // the device is up and has the focus
        Console.Create();
        EngineLinks& l = Links();
        l.meshCreate = [](HOBJECT, const char* file, float* radius) -> void* {
            if (std::strncmp(file, "missing", 7) == 0) return nullptr;
            if (radius) *radius = 50.0f;
            return static_cast<EMesh*>(new FakeMesh);
        };
        l.meshDestroy = [](void* mesh) { delete static_cast<FakeMesh*>(mesh); };
        l.meshSetPosition = [](void* mesh, const Vec3& p) { static_cast<FakeMesh*>(mesh)->position = p; };
        l.meshSetRotation = [](void* mesh, const ERotation& r) { static_cast<FakeMesh*>(mesh)->rotation = r; };
        l.meshSetScale = [](void* mesh, const Vec3& s) { static_cast<FakeMesh*>(mesh)->scale = s; };
        l.meshGetScale = [](const void* mesh) { return static_cast<const FakeMesh*>(mesh)->scale; };
        l.meshUpdateTransform = [](void* mesh) { ++static_cast<FakeMesh*>(mesh)->transformUpdates; };
        Calls().clear();
        SetCallObserver([](const char* call) { Calls().push_back(call); });
        ClockNow() = 100.0;
        plat::SetPerfSecondsSource([] { return ClockNow(); });
    }
    ~EngineTree() {
        SetCallObserver(nullptr);
        ResetAllGlobals();   // while the links still know the fake meshes
        ResetLinks();
    }

    // Console line n counted back from the newest (0 = the newest).
    static std::string Line(int back) { return Console.GetLine(Console.kLines - 1 - back); }

    static HOBJECT Add(int32_t type, const char* file = "box.x", uint32_t flags = OF_DEFAULT) {
        return Engine.AddObjectFromFile(type, file, flags, 0, nullptr, nullptr);
    }
};

} // namespace test
