// A level script ("scripts\ai\*.txt") as the game's start reads it, then every
// level it makes entered as a world start enters it, its actions run for a
// few frames and by name, and the variables' block saved and read back. Every
// text of every record must end within its field, every step chain must stay
// within its level's list, and every variable must read back as it was saved.
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/CutScene.h"
#include "world/GameAI.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

template <size_t N>
void Ended(const char (&field)[N]) {
    if (!std::memchr(field, '\0', N)) Finding("a text of a record does not end within its field");
}

void CheckStep(const strakcje& s) {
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

std::vector<uint8_t> SaveVariables() {
    std::vector<uint8_t> bytes;
    FILE* f = std::tmpfile();
    if (!f) return bytes;
    GameAI.SaveGame(f);
    bytes.resize(size_t(std::ftell(f)));
    std::rewind(f);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
    return bytes;
}


// What a lookup finds for every name of the list: the state a saved game must
// bring back (of two records of one name only the newer one is ever found).
std::vector<uint8_t> FoundStates() {
    std::vector<uint8_t> out;
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next) {
        const strzmienne* found = GameAI.FindVariable(v->name);
        out.push_back(found ? 1 : 0);   // an empty name is never found
        if (!found) continue;
        out.insert(out.end(), found->name, found->name + sizeof found->name);
        out.insert(out.end(), {uint8_t(found->isBool), uint8_t(found->isCounter), uint8_t(found->set)});
        const auto* value = reinterpret_cast<const uint8_t*>(&found->value);
        out.insert(out.end(), value, value + sizeof found->value);
    }
    return out;
}

// The block saved, read into an empty list (as a saved game is loaded), and
// every name must find what it found before.
void RoundTrip() {
    const std::vector<uint8_t> saved = SaveVariables();
    std::vector<uint8_t> found = FoundStates();
    FILE* f = std::tmpfile();
    if (!f) return;
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::rewind(f);
    GameAI.DeleteVariables();
    if (!GameAI.LoadGame(f)) Finding("the variables' own block is refused");
    std::fclose(f);
    // Records of one name are one record after the load: compare by name.
    for (size_t at = 0; at < found.size();) {
        if (!found[at++]) continue;
        const char* name = reinterpret_cast<const char*>(&found[at]);
        const strzmienne* v = GameAI.FindVariable(name);
        if (!v || v->isBool != bool(found[at + 64]) || v->isCounter != bool(found[at + 65]) ||
            v->set != bool(found[at + 66]) || std::memcmp(&v->value, &found[at + 67], sizeof v->value) != 0)
            Finding("a name finds another state after the variables were saved and read back");
        at += 64 + 3 + sizeof v->value;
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
        std::snprintf(Engine.m_szCurrentWorld, sizeof Engine.m_szCurrentWorld, "%s", level->world);
        GameAI.SetupLevel();
        GameAI.PrecacheSounds();
        GameAI.m_bEnabled = true;
        MainGame.worldFrame = 300;
        Engine.m_fFrameTime = 0.5f;
        for (int frame = 0; frame < 3; ++frame) GameAI.Update();
        for (const strakcje* a = level->actions; a; a = a->next)
            if (a->name[0]) GameAI.ActivateAction(a->name);
    }
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next) Ended(v->name);

    RoundTrip();

    // What the run changed of the world around the scripts.
    GameAI.Reset();
    CutScene.Reset();
    MainGame.Reset();
    GameSettings.SetDefaults();
    Engine.m_WorldToStart[0] = Engine.m_szCurrentWorld[0] = Engine.m_szWorldTitle[0] = 0;
    return 0;
}
