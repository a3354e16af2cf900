// The level scripts' block of a saved game read as the save manager reads it,
// over the variables a script declared and the game set. A refused block must
// leave the variables as they were; a taken one must leave every name ended
// within its field, every value finite and within what a counter counts, and
// save a block from which every name reads back what it had.
#include "level/GameAI.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LevelScriptFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace levelscriptfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/ai/zmienne.txt", "bool alarm\nbool alarm\nlicznik czas\nbool cisza\n");
    GameAI.Init();
    GameAI.SetVariable("alarm");
    GameAI.SetVariable("poza_skryptem");
    const std::vector<uint8_t> before = SaveVariables();

    if (!LoadVariables(std::vector<uint8_t>(data, data + size))) {
        if (SaveVariables() != before) Finding("a refused block changed the variables");
    } else {
        for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next)
            if (!std::memchr(v->name, '\0', sizeof v->name)) Finding("a loaded name does not end within its field");
        PlausibleVariables();
        CheckRoundTrip();
    }
    GameAI.Reset();
    return 0;
}
