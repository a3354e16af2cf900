// "scripts\worlds0.txt" .. "worlds3.txt": the worlds the lobby offers per game
// mode, as pairs of lines (the name shown, then the world file).
#include "ui/CMenu.h"

#include "base/CheckedInput.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kWorldFolder = "worlds\\";

// Whether the line was cut by the line reader: it filled the buffer and the
// file goes on with more of the same line. The rest is read past.
bool CutLine(FILE* f, const char* line, int lineChars) {
    if (int(std::strlen(line)) < lineChars) return false;
    const int next = std::fgetc(f);
    if (next == EOF || next == '\n' || next == '\r') {
        if (next != EOF) std::ungetc(next, f);
        return false;
    }
    for (int c = next; c != EOF && c != '\n';) c = std::fgetc(f);
    return true;
}

// A world file of the lobby: a relative name under "worlds\" that stays
// there.
bool WorldFileName(const char* world) {
    const size_t folder = std::strlen(kWorldFolder);
    return std::strlen(world) > folder && CompareNoCase(std::string(world, folder).c_str(), kWorldFolder) == 0 &&
           !std::strstr(world, "..") && !std::strchr(world, ':') && plat::IsSafeDataName(world);
}

} // namespace

int CMenu::ReadWorldList(const char* file, char (*lines)[kWorldLineBytes]) {
    if (!lines) return 0;
    for (int i = 0; i < kWorldLines; ++i) lines[i][0] = 0;
    FILE* f = file ? plat::OpenFile(file, "rb") : nullptr;
    if (!f) return 0;
    // Pairs of non-empty lines: the name shown, then the world file. A pair
    // with a line too long for its field, or whose world file is no world of
    // the game's folder, is refused whole with a console line; the pairs
    // beyond what the list holds are refused together.
    constexpr int kLineChars = kWorldLineBytes - 1;
    int kept = 0;
    int lineNumber = 0, nameLine = 0;
    bool nameCut = false;
    char name[kWorldLineBytes] = "";
    char line[kWorldLineBytes];
    bool haveName = false;
    while (ReadTextLine(f, line, kLineChars)) {
        ++lineNumber;
        const bool cut = CutLine(f, line, kLineChars);
        if (!line[0]) continue;
        if (!haveName) {
            CopyText(name, sizeof name, line);
            nameLine = lineNumber;
            nameCut = cut;
            haveName = true;
            continue;
        }
        haveName = false;
        TextRecord pair("world list", file, nameLine);
        if (nameCut) pair.Check().Fail("the name shown", "is longer than its field");
        else if (cut) pair.Check().Fail("the world file", "is longer than its field");
        else if (!WorldFileName(line)) pair.Check().Fail("the world file", "is no world of the \"worlds\\\" folder");
        else if (kept + 2 > kWorldLines - 1) pair.Check().Fail("the pair", "does not fit: the list is full");
        if (pair.Refused(kept + 2 > kWorldLines - 1 ? "pair and every one after it" : "pair")) {
            if (kept + 2 > kWorldLines - 1) break;
            continue;
        }
        CopyText(lines[kept++], kWorldLineBytes, name);
        CopyText(lines[kept++], kWorldLineBytes, line);
    }
    std::fclose(f);
    if (haveName && kept + 2 <= kWorldLines - 1) {
        TextRecord lone("world list", file, nameLine);
        lone.Check().Fail("the name shown", "has no world file after it");
        lone.Refused("line");
    }
    return kept / 2;
}

void CMenu::ReadWorldLists() {
    for (int mode = 0; mode < kWorldLists; ++mode) {
        char file[32];
        std::snprintf(file, sizeof file, "scripts\\worlds%d.txt", mode);
        m_WorldCounts[mode] = ReadWorldList(file, m_WorldLists[mode]);
    }
}
