// What the level scripts' fuzz targets share: the variables' saved block
// written and read through a scratch stream, and the check that a saved game
// brings back what every name finds.
#pragma once
#include "level/GameAI.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MemoryStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace levelscriptfuzz {

[[noreturn]] inline void Finding(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

inline std::vector<uint8_t> SaveVariables() {
    std::vector<uint8_t> bytes;
    test::MemoryStream f;
    GameAI.SaveGame(f);
    bytes = f.Bytes();
    return bytes;
}

inline bool LoadVariables(const std::vector<uint8_t>& bytes) {
    test::MemoryStream f;
    if (!bytes.empty()) f.Writer().WriteBytes(bytes.data(), bytes.size());
    f.Rewind();
    const bool loaded = GameAI.LoadGame(f);
    return loaded;
}

// What a name finds: the state a saved game must bring back.
struct Found {
    std::string name;
    bool isBool, isCounter, set;
    uint32_t valueBits;
};

inline Found StateOf(const char* name, const strzmienne& v) {
    Found f{name, v.isBool, v.isCounter, v.set, 0};
    std::memcpy(&f.valueBits, &v.value, sizeof f.valueBits);
    return f;
}

inline bool operator==(const Found& a, const Found& b) {
    return a.name == b.name && a.isBool == b.isBool && a.isCounter == b.isCounter && a.set == b.set &&
           a.valueBits == b.valueBits;
}

// Every variable's value finite and within what a counter counts (a float
// counts by ones up to 1e7), whatever a script or a saved block gave.
inline void PlausibleVariables() {
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next)
        if (!fuzz::Within(v->value, -1.0e7, 1.0e7))
            fuzz::Implausible(std::string("level script variable: value = ") + std::to_string(v->value));
}

// The variables saved and read into an empty list, as a saved game is loaded:
// every name of the list must find the state it found before. (Records of one
// name become one record, the one lookups found.)
inline void CheckRoundTrip() {
    std::vector<Found> before;
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next)
        if (const strzmienne* found = GameAI.FindVariable(v->name)) before.push_back(StateOf(v->name, *found));
    const std::vector<uint8_t> saved = SaveVariables();
    GameAI.DeleteVariables();
    if (!LoadVariables(saved)) Finding("the variables' own block is refused");
    for (const Found& f : before) {
        const strzmienne* v = GameAI.FindVariable(f.name.c_str());
        if (!v || !(StateOf(f.name.c_str(), *v) == f))
            Finding("a name finds another state after the variables were saved and read back");
    }
}

}  // namespace levelscriptfuzz
