// What the parts of the world reader share among themselves: a line's keyword
// and the loader's state within one load.
#pragma once
#include "engine/EEngine.h"
#include "engine/ObjectSlot.h"
#include "world/EWorldMgr.h"
#include "world/WorldParams.h"

#include <string>

namespace worldload {

// The keyword of a line: its first word after leading spaces, or "" when it is
// longer than any key.
struct Keyword {
    char text[EWorldMgr::kKeywordChars + 1] = "";
    explicit Keyword(const char* line);
};

// A file name from data must stay inside the data tree: true for an empty name
// or one that does; otherwise the resolver prints why and the result is false.
bool DataNameOK(const char* name);

// A record the engine keeps whole: get the object's (or the defaults), change
// what the row names from the line, hand all of it back.
template <class Record>
void ChangeRecord(HOBJECT h, const worldparams::Key& row, const char* line, Record (EEngine::*get)(HOBJECT),
                  void (EEngine::*set)(HOBJECT, const Record*), const char* labelOverride = nullptr) {
    Record r = (Engine.*get)(h);
    // A refused line leaves the object as it was.
    if (worldparams::ApplyLine(row, line, &r, labelOverride)) (Engine.*set)(h, &r);
}

// The numbers of the line being read, each checked where it is taken; when
// one fails, Refused() prints the one console line and the caller stores none.
class LineNumbers {
public:
    explicit LineNumbers(const char* line) : m_Line(line), m_Record(worldparams::LineRecord()) {}
    float Real(int word, double lo, double hi, const char* what) {
        return m_Record.Real(WorldMgr.GetWord(m_Line, word), lo, hi, what);
    }
    // Any real within the world's reach: a coordinate, an offset, a factor.
    float Any(int word, const char* what) {
        return Real(word, -plat::meaning::kWorldReach, plat::meaning::kWorldReach, what);
    }
    // A length, a range, a distance: 0 or more.
    float Length(int word, const char* what) { return Real(word, 0.0, plat::meaning::kLongest, what); }
    float Degrees(int word, const char* what) {
        return Real(word, -worldparams::kDegreesReach, worldparams::kDegreesReach, what);
    }
    int64_t Whole(int word, int64_t lo, int64_t hi, const char* what) {
        return worldparams::CheckedWhole(m_Record, WorldMgr.GetWord(m_Line, word), lo, hi, what);
    }
    // 32 bits of flags or a colour, written unsigned (or signed by older files).
    uint32_t Bits(int word, const char* what) {
        return uint32_t(Whole(word, worldparams::kLeastBits, worldparams::kMostBits, what));
    }
    bool Switch(int word, const char* what) { return Bits(word, what) != 0; }
    bool Refused() { return m_Record.Refused(); }

private:
    const char* m_Line;
    TextRecord m_Record;
};

}  // namespace worldload

// The loader's state machine: the object of the last block line and whether
// its block is still open.
struct EWorldMgr::LoadState {
    HOBJECT current = nullptr;
    bool open = false;
    ObjectDesc desc;
};
