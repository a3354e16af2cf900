// The level scripts' block of a saved game read as the save manager reads it,
// over the variables a script declared and the game set. A refused block must
// leave the variables as they were; a taken one must leave every name ended
// within its field and save a block from which every name reads back what it
// had.
#include "tests/fuzz/FuzzSupport.h"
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

bool Load(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (!f) return false;
    if (size) std::fwrite(data, 1, size, f);
    std::rewind(f);
    const bool loaded = GameAI.LoadGame(f);
    std::fclose(f);
    return loaded;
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
    input.Write("scripts/ai/zmienne.txt", "bool alarm\nbool alarm\nlicznik czas\nbool cisza\n");
    GameAI.Init();
    GameAI.SetVariable("alarm");
    GameAI.SetVariable("poza_skryptem");
    const std::vector<uint8_t> before = SaveVariables();

    if (!Load(data, size)) {
        if (SaveVariables() != before) Finding("a refused block changed the variables");
    } else {
        for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next)
            if (!std::memchr(v->name, '\0', sizeof v->name)) Finding("a loaded name does not end within its field");
        RoundTrip();
    }
    GameAI.Reset();
    return 0;
}
