// What the parts of the world reader share among themselves: a line's keyword
// and the loader's state within one load.
#pragma once
#include "engine/ObjectSlot.h"
#include "world/EWorldMgr.h"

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

}  // namespace worldload

// The loader's state machine: the object of the last block line and whether
// its block is still open.
struct EWorldMgr::LoadState {
    HOBJECT current = nullptr;
    bool open = false;
    ObjectDesc desc;
};
