// Brings the engine singletons up on a fresh temp data tree for one test and down
// again afterwards, with real static meshes (a file whose name begins with
// "missing" is never written, so it fails to load) and a record of the calls the
// engine makes into other components.
#pragma once
#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/Env.h"
#include "engine/FocusMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "objects/EEngineObject.h"
#include "platform/Clock.h"
#include "tests/engine/MeshEngineSupport.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Fills a fixed text field of a record (name, variable, file), cut to fit.
#define SET(field, text) CopyText(field, sizeof field, text)

namespace test {

// The mesh every test object loads: a box whose corners lie 50 units from its
// origin (18, 24, 40 from the centre on each axis).
inline std::string TestMeshText() { return meshtest::BoxX({-18, -24, -40}, {18, 24, 40}); }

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
        MeshMgr.DeleteAll();
        Current() = this;
        Calls().clear();
        SetCallObserver([](const char* call) { Calls().push_back(call); });
        ClockNow() = 100.0;
        plat::SetPerfSecondsSource([] { return ClockNow(); });
    }
    ~EngineTree() {
        SetCallObserver(nullptr);
        ResetAllGlobals();
        // What Engine.Init brought up goes down with the test.
        SoundMgr.Destroy();
        MeshMgr.DeleteAll();
        Current() = nullptr;
        plat::SetPerfSecondsSource({});
        Console.Destroy();
    }

    // Console line n counted back from the newest (0 = the newest).
    static std::string Line(int back) { return Console.GetLine(Console.kLines - 1 - back); }

    // Adds an object; a mesh's or a skinned model's file is written first (the
    // test box) unless its name begins with "missing".
    static HOBJECT Add(int32_t type, const char* file = "box.x", uint32_t flags = OF_DEFAULT) {
        if (type == OT_MESH || type == OT_SKINMESH) WriteMesh(file);
        return Engine.AddObjectFromFile(type, file, flags, 0, nullptr, nullptr);
    }
    static void WriteMesh(const char* file) {
        std::string name = file ? file : "";
        if (name.empty() || name.rfind("missing", 0) == 0 || !Current()) return;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!Current()->Exists(name)) Current()->Write(name, TestMeshText());
    }

private:
    static EngineTree*& Current() {
        static EngineTree* tree = nullptr;
        return tree;
    }
};

} // namespace test
