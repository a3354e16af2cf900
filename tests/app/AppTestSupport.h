// Every global back to its start on a fresh temp data tree for one test, the
// console up, and all down again afterwards; small stream helpers for the
// readers.
#pragma once
#include "base/Console.h"
#include "base/FileCacheManager.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"
#include "ui/Panel.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace test {

class AppTree : public TempTree {
public:
    AppTree() {
        ResetAllGlobals();
        Console.Create();
    }
    ~AppTree() { ResetAllGlobals(); }

    // Writes scripts\text_keys.txt and loads it.
    void LoadTextKeys(std::string_view content) {
        Write("scripts/text_keys.txt", content);
        TextKeys.Init();
    }
};

// A stream in memory holding the bytes, positioned at the start; it frees
// itself when closed.
inline FILE* StreamWith(std::string_view bytes) {
    FILE* f = fmemopen(nullptr, bytes.size() + 1, "w+");
    if (!f) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

} // namespace test
