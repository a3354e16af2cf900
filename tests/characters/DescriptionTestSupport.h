// A data tree for the character description scripts: the console up (its log
// and "!error.txt" land in the tree), the character manager empty, and the
// scripts written by the test and read as the game reads them.
#pragma once
#include "base/Console.h"
#include "characters/CPostacMgr.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace test {

class DescriptionTree : public TempTree {
public:
    DescriptionTree() {
        ResetAllGlobals();
        Console.Create();
    }
    ~DescriptionTree() {
        ResetAllGlobals();
        Console.Destroy();
    }

    // "scripts\postacie.txt" with this text, read alone after every earlier
    // description was freed.
    void ReadScript(const std::string& text) const {
        PostacMgr.FreeDescriptions();
        Write("scripts/postacie.txt", text);
        PostacMgrTestAccess::ReadDescriptionFile("scripts\\postacie.txt");
    }

    static strPostacDsc& Description(const char* name) {
        strPostacDsc* d = PostacMgrTestAccess::FindDescription(name);
        EXPECT_NE(d, nullptr) << "no description " << name;
        static strPostacDsc none;
        return d ? *d : none;
    }
    static strFaza& Phase(const char* description, const char* phase) {
        strFaza* f = PostacMgrTestAccess::FindPhase(PostacMgrTestAccess::FindDescription(description), phase);
        EXPECT_NE(f, nullptr) << "no phase " << phase << " in " << description;
        static strFaza none;
        return f ? *f : none;
    }

    // Whether a console line (as logged whole, before the screen splits it)
    // holds the text.
    bool ConsoleLogged(const std::string& text) const { return Read("!console.txt").find(text) != std::string::npos; }
};

// Field values as text, so that one table can hold fields of every type.
inline std::string Show(const char* text) { return text; }
inline std::string Show(bool value) { return value ? "true" : "false"; }
inline std::string Show(int32_t value) { return std::to_string(value); }
inline std::string Show(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}
inline std::string Show(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}
// "count: first, second, ..."
inline std::string Show(const FazaList& list) {
    std::string text = std::to_string(list.count) + ":";
    for (int i = 0; i < list.count && i < FazaList::kMax; ++i) text += std::string(i ? ", " : " ") + list.entries[i];
    return text;
}

} // namespace test
