// The level scripts on the object test tree: scripts written into the tree's
// "scripts\ai", read as the game's start reads them, a world entered and its
// frames stepped with a frame time the test chooses.
#pragma once
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "level/GameAI.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <string>
#include <vector>

namespace scripttest {

constexpr const char* kWorld = "worlds\\test.w";

class ScriptTree : public objtest::ObjectTree {
public:
    // Writes scripts/ai/<file>.
    void Script(const std::string& file, const std::string& text) const { Write("scripts/ai/" + file, text); }

    // The text as the only script, read at the game's start; then the world
    // "worlds\test.w" entered with its level's actions switched on.
    void Run(const std::string& text) const {
        Script("level.txt", text);
        GameAI.Init();
        Enter(kWorld);
    }

    // The world starts (its level chosen) and has run long enough for the
    // actions to be switched on.
    static void Enter(const char* world) {
        CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), world);
        GameAI.SetupLevel();
        GameAI.m_bEnabled = true;
        MainGame.SetWorldFrame(300);
    }

    // One frame of the scripts with this frame time.
    static void Frame(float seconds = 0.02f) {
        EngineTestAccess::FrameTime() = seconds;
        GameAI.Update();
    }

    static int ConsoleCount(const std::string& text) {
        int n = 0;
        for (int i = 0; i < Console.kLines; ++i)
            if (Console.GetLine(i) == text) ++n;
        return n;
    }
};

// The steps of an action from its named record, in chain order.
inline std::vector<const strakcje*> Chain(const strakcje* first) {
    std::vector<const strakcje*> steps;
    for (const strakcje* s = first; s && steps.size() < 100; s = s->nextStep) steps.push_back(s);
    return steps;
}

// The newest level record of that world (ASCII case ignored), or null.
inline const strai* FindLevel(const char* world) {
    for (const strai* l = GameAI.FirstLevel(); l; l = l->next)
        if (CompareNoCase(l->world, world) == 0) return l;
    return nullptr;
}

// The newest named action record of the level, or null.
inline const strakcje* FindAction(const strai* level, const char* name) {
    for (const strakcje* a = level ? level->actions : nullptr; a; a = a->next)
        if (a->name[0] && CompareNoCase(a->name, name) == 0) return a;
    return nullptr;
}

inline int CountVariables() {
    int n = 0;
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next) ++n;
    return n;
}

}  // namespace scripttest
