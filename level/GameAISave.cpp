// The level scripts' block of a saved game: every variable, newest first, as
//   entry 1 byte (1), name 64 bytes (the whole field), bool 1, counter 1,
//   value float 4, set 1
// and a single 0 byte at the end. Setters are not saved.
//
// The block is read whole into a list of its own before anything changes: a
// block cut short or damaged (an entry mark other than 0 or 1, a name that
// does not end within its field, a switch other than 0 or 1, a value that is
// not finite or beyond what a counter counts) is refused with a console line
// and the variables stay as they were.
#include "level/GameAI.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/SavedBlockRanges.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kEntry = 1;
constexpr uint8_t kEnd = 0;
// The bytes of an entry after its mark: name, bool, counter, value, set.
constexpr int kEntryBytes = strzmienne::kNameBytes + 1 + 1 + 4 + 1;
// A counter's value: beyond this a float no longer counts by ones.
constexpr double kCounterReach = 1.0e7;

struct SavedVariable {
    char name[strzmienne::kNameBytes] = "";
    bool isBool = false;
    bool isCounter = false;
    float value = 0.0f;
    bool set = false;
};

bool WriteByte(plat::ByteWriter& stream, uint8_t b) { return WriteBytes(stream, &b, 1); }

// An entry's fields after its mark, in stored order: one list walked by the
// writer (over the variables) and the checking reader (into SavedVariable).
template <class Walk, class Variable>
void VariableFields(Walk& walk, Variable& v) {
    walk.Name(v.name, "the name");
    walk.Flag(v.isBool, "the bool switch");
    walk.Flag(v.isCounter, "the counter switch");
    walk.Real(v.value, -kCounterReach, kCounterReach, "the value");
    walk.Flag(v.set, "the set switch");
}

// The name is the whole field, whatever the array holds after its terminator.
struct EntryWriter : RangedBlockWriter {
    void Name(const char (&name)[strzmienne::kNameBytes], const char*) { Bytes(name, sizeof name); }
};

struct EntryReader : RangedBlockReader {
    void Name(char (&name)[strzmienne::kNameBytes], const char* what) {
        char read[strzmienne::kNameBytes];
        if (!in.ReadBytes(read, sizeof read)) return;
        if (!std::memchr(read, 0, sizeof read)) check.Fail(what, "does not end within its field");
        if (store) std::memcpy(name, read, sizeof read);
    }
};

// One entry's bytes, checked; the fault when they cannot be a variable.
bool ReadEntry(plat::ByteReader& stream, SavedVariable* v, std::string* fault) {
    uint8_t bytes[kEntryBytes];
    if (!ReadBytes(stream, bytes, kEntryBytes)) {
        *fault = "the record ends early";
        return false;
    }
    EntryReader entry{{{plat::ByteReader(bytes, sizeof bytes), true}}};
    VariableFields(entry, *v);
    *fault = entry.Fault();
    return entry.Ok();
}

void Refuse(int entry, const std::string& fault) {
    char where[32];
    std::snprintf(where, sizeof where, "entry %d", entry);
    RefuseRecord("saved game", "the level scripts' variables", where, fault, "block");
}

}  // namespace

bool GameAI::SaveGame(plat::ByteWriter& out) const { return WriteVariables(out); }

bool GameAI::LoadGame(plat::ByteReader& in) { return ReadVariables(in); }

bool GameAI::WriteVariables(plat::ByteWriter& stream) const {
    for (const strzmienne* v = m_pZmienne; v; v = v->next) {
        if (!WriteByte(stream, kEntry)) return false;
        EntryWriter entry{{{stream}}};
        VariableFields(entry, *v);
        if (!stream.Ok()) return false;
    }
    return WriteByte(stream, kEnd);
}

bool GameAI::ReadVariables(plat::ByteReader& stream) {
    std::vector<SavedVariable> saved;
    for (;;) {
        uint8_t entry = kEnd;
        if (!ReadBytes(stream, &entry, 1)) {
            Console.Print("GameAI: the saved variables end too early; none loaded");
            return false;
        }
        if (entry == kEnd) break;
        if (entry != kEntry) {
            Refuse(int(saved.size()) + 1, "its mark is neither an entry nor the end");
            return false;
        }
        SavedVariable v;
        std::string fault;
        if (!ReadEntry(stream, &v, &fault)) {
            if (fault == "the record ends early") Console.Print("GameAI: the saved variables end too early; none loaded");
            else Refuse(int(saved.size()) + 1, fault);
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
