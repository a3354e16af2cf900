// The slot list of the load and save pages built over a save folder holding
// whatever files the input makes: it is several files, each a line with the
// file's name followed by its bytes, one from the next by a line "@@". The
// list must hold every entry once with its links both ways, each text ended
// within its field, no automatic save, and a slot number that never turns
// negative, also after the new-save entry is added.
#include "game/SaveMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kMaxFiles = 16;

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

bool Ended(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

// A name the folder can hold: no separators or terminators, never "." or "..".
std::string FileName(std::string_view line) {
    std::string name(line.substr(0, 200));
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

void CheckList(int count) {
    int listed = 0;
    const SaveSlot* previous = nullptr;
    for (const SaveSlot* s = SaveMgr.m_pFileList; s; s = s->next) {
        if (++listed > count + 1) Finding("the list is longer than the count");
        if (s->previous != previous) Finding("a slot's link back is wrong");
        if (!Ended(s->savePath, sizeof s->savePath) || !Ended(s->picturePath, sizeof s->picturePath) ||
            !Ended(s->name, sizeof s->name) || !Ended(s->description, sizeof s->description) ||
            !Ended(s->dateText, sizeof s->dateText) || !Ended(s->difficultyText, sizeof s->difficultyText) ||
            !Ended(s->heroText, sizeof s->heroText))
            Finding("a slot's text does not end within its field");
        if (std::strstr(s->name, "auto")) Finding("the automatic save is listed");
        previous = s;
    }
    if (listed != count) Finding("the count is not the list's length");
    if (SaveMgr.m_iHighestSlot < 0) Finding("the highest slot number turned negative");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/.keep", "");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < kMaxFiles && !rest.empty(); ++i) {
        const size_t end = rest.find("\n@@\n");
        const std::string_view file = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 4);
        const size_t newline = file.find('\n');
        const std::string name = FileName(file.substr(0, newline));
        const std::string_view bytes = newline == std::string_view::npos ? std::string_view() : file.substr(newline + 1);
        input.Write("save/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    const int count = SaveMgr.ScanSaves();
    CheckList(count);
    SaveMgr.AddNewSlotEntry();
    CheckList(count + 1);
    SaveMgr.Reset();
    return 0;
}
