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
    worldparams::ApplyLine(row, line, &r, labelOverride);
    (Engine.*set)(h, &r);
}

}  // namespace worldload

// The loader's state machine: the object of the last block line and whether
// its block is still open.
struct EWorldMgr::LoadState {
    HOBJECT current = nullptr;
    bool open = false;
    ObjectDesc desc;
};
