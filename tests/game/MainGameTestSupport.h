// A game on a fresh engine for one test: every global at its start
// (EngineTree), an initialised game controller with a loaded world, a fixed
// frame time, and a record of the calls the game makes together with the
// world frame of each.
#pragma once
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EMesh.h"
#include "game/CMainGame.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "level/CutScene.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct NotedCall {
    std::string name;
    uint32_t frame;   // MainGame.WorldFrame() when the call was made
};

inline std::vector<NotedCall>& GameCalls() {
    static std::vector<NotedCall> calls;
    return calls;
}

class GameTree : public EngineTree {
public:
    static constexpr float kFrameTime = 0.02f;

    GameTree() {
        EngineTestAccess::Initialized() = true;
        EngineTestAccess::WorldLoaded() = true;
        EngineTestAccess::FrameTime() = kFrameTime;
        CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "worlds\\test.w");
        GameSettings.m_bGameActive = true;
        MainGame.m_bInitialized = true;
        GameCalls().clear();
        SetCallObserver([](const char* call) { GameCalls().push_back({call, MainGame.WorldFrame()}); });
    }
    ~GameTree() { SetCallObserver(nullptr); }

    // Frames of the game until the counter reaches the frame (at most `limit` updates).
    static void RunTo(uint32_t frame, int limit = 2000) {
        for (int i = 0; i < limit && MainGame.WorldFrame() < frame; ++i) MainGame.Update();
    }
    static void RunFrames(int n) {
        for (int i = 0; i < n; ++i) MainGame.Update();
    }

    static int Count(const std::string& name) {
        return int(std::count_if(GameCalls().begin(), GameCalls().end(),
                                 [&](const NotedCall& c) { return c.name == name; }));
    }
    // The world frame of the first call with this name; -1 when none was made.
    static long FirstFrame(const std::string& name) {
        for (const NotedCall& c : GameCalls())
            if (c.name == name) return long(c.frame);
        return -1;
    }
    // The recorded names that are among `watched`, in order.
    static std::vector<std::string> Only(const std::vector<std::string>& watched) {
        std::vector<std::string> out;
        for (const NotedCall& c : GameCalls())
            if (std::find(watched.begin(), watched.end(), c.name) != watched.end()) out.push_back(c.name);
        return out;
    }

    // Presses (or lets go of) the first key bound to an action.
    static void HoldAction(int action, bool down) {
        if (!CmdMgr.m_Bindings[action][0]) CmdMgr.SetDefaultConfig();
        CmdMgr.m_KeyStates[CmdMgr.m_Bindings[action][0]] = down ? 1 : 0;
    }
};

} // namespace test
