// "scripts\worlds0.txt" .. "worlds3.txt": the worlds the lobby offers per game
// mode, as pairs of lines (the name shown, then the world file).
#include "ui/CMenu.h"

#include "base/TextUtils.h"
#include "platform/Files.h"

#include <cstdio>

int CMenu::ReadWorldList(const char* file, char (*lines)[kWorldLineBytes]) {
    if (!lines) return 0;
    for (int i = 0; i < kWorldLines; ++i) lines[i][0] = 0;
    FILE* f = file ? plat::OpenFile(file, "rb") : nullptr;
    if (!f) return 0;
    // The shared line reader cuts a longer line after its 127th character and
    // hands the rest over as the next line, as every text data file reads.
    constexpr int kLineChars = kWorldLineBytes - 1;
    int kept = 0;
    char line[kWorldLineBytes];
    while (kept < kWorldLines - 1 && ReadTextLine(f, line, kLineChars)) {
        if (!line[0]) continue;
        CopyText(lines[kept++], kWorldLineBytes, line);
    }
    std::fclose(f);
    // A name without its world file is no choice.
    return kept / 2;
}

void CMenu::ReadWorldLists() {
    for (int mode = 0; mode < kWorldLists; ++mode) {
        char file[32];
        std::snprintf(file, sizeof file, "scripts\\worlds%d.txt", mode);
        m_WorldCounts[mode] = ReadWorldList(file, m_WorldLists[mode]);
    }
}
