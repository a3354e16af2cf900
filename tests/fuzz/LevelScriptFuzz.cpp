// A level script ("scripts\ai\*.txt") as the game's start reads it, then every
// level it makes entered as a world start enters it, its actions run for a
// few frames and by name, and the variables' block saved and read back. Every
// text of every record must end within its field, every step chain must stay
// within its level's list, every number within what it can mean (distances 0
// or more, limits and values within reach, the light multiplier within its
// range), and every variable must read back as it was saved.
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "level/CutScene.h"
#include "level/GameAI.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LevelScriptFuzzSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace levelscriptfuzz;

template <size_t N>
void Ended(const char (&field)[N]) {
    if (!std::memchr(field, '\0', N)) Finding("a text of a record does not end within its field");
}

void Real(const char* what, double value, double lo, double hi) {
    if (!fuzz::Within(value, lo, hi)) fuzz::Implausible(std::string("level script step: ") + what + " = " + std::to_string(value));
}

void CheckStep(const strakcje& s) {
    constexpr double kReach = 1.0e6;
    Real("mesh nearer", s.meshNearer, 0, kReach);
    Real("mesh farther", s.meshFarther, 0, kReach);
    Real("hostile nearer", s.hostileNearer, 0, kReach);
    Real("counter above", s.counterAbove, -kReach, kReach);
    Real("counter below", s.counterBelow, -kReach, kReach);
    for (const auto* text : {&s.name, &s.ifSet, &s.ifNotSet, &s.ifDead, &s.ifShot, &s.ifAction, &s.ifPlayerSeenBy,
                             &s.ifPlayerHas, &s.meshName, &s.set, &s.unset, &s.phase, &s.phaseCharacter,
                             &s.cutscene, &s.objectAction, &s.killObject, &s.killCharacter})
        Ended(*text);
    Ended(s.counterName);
    Ended(s.startLevel);
    Ended(s.print);
    Ended(s.sound);
    Ended(s.ambientSound);
    Ended(s.music);
}

void CheckLevel(const strai& level) {
    if (!fuzz::Within(level.lightPowerMultiplier, 0, 100))
        fuzz::Implausible("level: Light_Power_Multiplier = " + std::to_string(level.lightPowerMultiplier));
    Ended(level.world);
    Ended(level.title);
    Ended(level.music);
    for (const auto& picture : level.loadingPictures) Ended(picture);
    std::vector<const strakcje*> records;
    for (const strakcje* a = level.actions; a; a = a->next) {
        CheckStep(*a);
        records.push_back(a);
    }
    for (const strakcje* a : records) {
        if (!a->nextStep) continue;
        bool inList = false;
        for (const strakcje* r : records) inList = inList || r == a->nextStep;
        if (!inList) Finding("a step leads out of its level's list");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/ai/fuzz.txt", data, size);
    GameAI.Init();

    int entered = 0;
    for (const strai* level = GameAI.FirstLevel(); level && entered < 4; level = level->next, ++entered) {
        CheckLevel(*level);
        std::snprintf(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "%s", level->world);
        GameAI.SetupLevel();
        GameAI.PrecacheSounds();
        GameAI.m_bEnabled = true;
        MainGame.SetWorldFrame(300);
        EngineTestAccess::FrameTime() = 0.5f;
        for (int frame = 0; frame < 3; ++frame) GameAI.Update();
        for (const strakcje* a = level->actions; a; a = a->next)
            if (a->name[0]) GameAI.ActivateAction(a->name);
    }
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next) Ended(v->name);
    PlausibleVariables();

    CheckRoundTrip();

    // What the run changed of the world around the scripts.
    GameAI.Reset();
    CutScene.Reset();
    MainGame.Reset();
    GameSettings.SetDefaults();
    EngineTestAccess::WorldToStart()[0] = EngineTestAccess::CurrentWorld()[0] = EngineTestAccess::WorldTitle()[0] = 0;
    return 0;
}
