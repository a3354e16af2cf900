// A world list of the lobby ("scripts\worlds1.txt") as the menu reads it when
// it opens, with the sample text keys expanded in its lines: at most 127 lines
// are kept, each ended within its 128 bytes, none of them empty, and the count
// is the number of whole pairs; then the host page walks through its worlds.
#include "base/TextKeys.h"
#include "tests/fuzz/FuzzSupport.h"
#include "ui/CMenu.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

// A world file the list offers is a world of the game's folder: a relative
// name under "worlds\\" that stays there.
void Plausible(const char* world) {
    if (strncasecmp(world, "worlds\\", 7) != 0 || !world[7])
        fuzz::Implausible(std::string("world list: a world file outside the worlds folder: ") + world);
    if (std::strstr(world, "..") || std::strchr(world, ':'))
        fuzz::Implausible(std::string("world list: a world file leaving its folder: ") + world);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("scripts/worlds1.txt", data, size);
    TextKeys.Init();
    Menu.ReadWorldLists();

    const char* fault = nullptr;
    const int count = Menu.m_WorldCounts[1];
    if (count < 0 || 2 * count > CMenu::kWorldLines - 1) fault = "a count past the lines the list keeps";
    for (int mode = 0; mode < CMenu::kWorldLists && !fault; ++mode)
        if (mode != 1 && Menu.m_WorldCounts[mode] != 0) fault = "a missing list has worlds";
    int kept = 0;
    for (int i = 0; i < CMenu::kWorldLines && !fault; ++i) {
        const char* line = Menu.m_WorldLists[1][i];
        if (!std::memchr(line, '\0', CMenu::kWorldLineBytes)) fault = "a line not ended within its bytes";
        else if (line[0] && kept != i) fault = "an empty line among the kept ones";
        else if (line[0]) ++kept;
    }
    if (!fault && (kept > CMenu::kWorldLines - 1 || kept / 2 != count)) fault = "the count is not the kept pairs";
    for (int i = 0; i < count && !fault; ++i) Plausible(Menu.m_WorldLists[1][2 * i + 1]);

    // The mode with this list, and every world of it in turn.
    Menu.BuildHostSettingsPage();
    Menu.OnHostSettingsRelease(3);
    for (int i = 0; i <= count && !fault; ++i) {
        Menu.OnHostSettingsRelease(5);
        if (Menu.m_iSelectedWorld < 0 || (count > 0 && Menu.m_iSelectedWorld >= count))
            fault = "the chosen world is outside the list";
    }
    Menu.ClearEntries();
    TextKeys.Shutdown();
    if (fault) {
        std::fprintf(stderr, "fuzz: %s\n", fault);
        std::abort();
    }
    return 0;
}
