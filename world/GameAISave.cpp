// The level scripts' block of a saved game: every variable, newest first, as
//   entry 1 byte (1), name 64 bytes (the whole field), bool 1, counter 1,
//   value float 4, set 1
// and a single 0 byte at the end. Setters are not saved.
//
// The block is read whole into a list of its own before anything changes: a
// block cut short or damaged is refused with a console line and the variables
// stay as they were.
#include "world/GameAI.h"

#include "base/Console.h"
#include "base/SaveStream.h"

#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kEntry = 1;
constexpr uint8_t kEnd = 0;

struct SavedVariable {
    char name[strzmienne::kNameBytes] = "";
    bool isBool = false;
    bool isCounter = false;
    float value = 0.0f;
    bool set = false;
};

bool WriteByte(FILE* stream, uint8_t b) { return WriteBytes(stream, &b, 1); }

bool ReadEntry(FILE* stream, SavedVariable* v) {
    if (!ReadBytes(stream, v->name, int(sizeof v->name))) return false;
    // The field is stored whole; nothing says it holds its terminator.
    v->name[sizeof v->name - 1] = 0;
    return ReadBool(stream, &v->isBool) && ReadBool(stream, &v->isCounter) && ReadFloat(stream, &v->value) &&
           ReadBool(stream, &v->set);
}

}  // namespace

bool GameAI::SaveGame(FILE* stream) const { return stream && WriteVariables(stream); }

bool GameAI::LoadGame(FILE* stream) { return stream && ReadVariables(stream); }

bool GameAI::WriteVariables(FILE* stream) const {
    if (!stream) return false;
    for (const strzmienne* v = m_pZmienne; v; v = v->next) {
        if (!WriteByte(stream, kEntry) || !WriteBytes(stream, v->name, int(sizeof v->name)) ||
            !WriteBool(stream, v->isBool) || !WriteBool(stream, v->isCounter) || !WriteFloat(stream, v->value) ||
            !WriteBool(stream, v->set))
            return false;
    }
    return WriteByte(stream, kEnd);
}

bool GameAI::ReadVariables(FILE* stream) {
    if (!stream) return false;
    std::vector<SavedVariable> saved;
    for (;;) {
        uint8_t entry = kEnd;
        if (!ReadBytes(stream, &entry, 1)) {
            Console.Print("GameAI: the saved variables end too early; none loaded");
            return false;
        }
        if (entry == kEnd) break;
        SavedVariable v;
        if (!ReadEntry(stream, &v)) {
            Console.Print("GameAI: the saved variables end too early; none loaded");
            return false;
        }
        saved.push_back(v);
    }
    // Oldest first, so that variables made here stand newest first as they
    // were saved, and of two records of one name the newer one's state is
    // the one left in the record that lookups find.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        strzmienne* v = FindVariable(it->name);
        if (!v) v = NewVariable(it->name);
        v->isBool = it->isBool;
        v->isCounter = it->isCounter;
        v->value = it->value;
        v->set = it->set;
    }
    return true;
}
