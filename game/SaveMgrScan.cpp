// The save manager's slot list (the saves in "save\" for the menu's load and
// save pages, newest first) and the header reads that need no running game.
#include "game/SaveMgr.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "game/SaveMgrInternal.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kExtensionLength = 4;   // ".sav"
enum { kYear, kMonth, kDayOfWeek, kDay, kHour, kMinute, kSecond, kMillisecond };

// A stored month or difficulty with no text of its own shows this.
constexpr const char* kUnknownText = "?";

const char* MonthName(int month) {
    static const char* const keys[12] = {">S01", ">S02", ">S03", ">S04", ">S05", ">S06",
                                         ">S07", ">S08", ">S09", ">S10", ">S11", ">S12"};
    return month >= 1 && month <= 12 ? TextKeys.GetText(keys[month - 1]) : kUnknownText;
}

const char* DifficultyName(int32_t difficulty) {
    static const char* const keys[3] = {">Dif0", ">Dif1", ">Dif2"};
    return difficulty >= 0 && difficulty <= 2 ? TextKeys.GetText(keys[difficulty]) : kUnknownText;
}

// The number the name starts with, 0 when it starts with no digit; a long
// run of digits stops at the largest slot number instead of overflowing.
int32_t LeadingNumber(const char* name) {
    int64_t value = 0;
    for (const char* c = name; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        if (value >= SaveMgr::kMaxSlotNumber) return SaveMgr::kMaxSlotNumber;
    }
    return int32_t(value);
}

// The slot texts a readable save file gives.
void FillFromFile(SaveSlot& slot) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(slot.savePath, bytes)) return;
    plat::ByteReader f(bytes);
    savefile::Header header;
    if (!savefile::ReadHeader(f, header)) return;
    std::memcpy(slot.time, header.time, sizeof slot.time);
    CopyText(slot.description, sizeof slot.description, header.description);
    // Hour and minute each in their own buffer: one shared buffer would show
    // the same number twice.
    char hour[8], minute[8];
    std::snprintf(hour, sizeof hour, "%02d", int(header.time[kHour]));
    std::snprintf(minute, sizeof minute, "%02d", int(header.time[kMinute]));
    std::snprintf(slot.dateText, sizeof slot.dateText, "%s %i, %i; %s: %s", MonthName(header.time[kMonth]),
                  int(header.time[kDay]), int(header.time[kYear]), hour, minute);
    CopyText(slot.difficultyText, sizeof slot.difficultyText, DifficultyName(header.difficulty));
    CopyText(slot.heroText, sizeof slot.heroText, TextKeys.GetText(header.hero ? ">PlR" : ">PlD"));
}

bool Newer(const SaveSlot* a, const SaveSlot* b) {
    for (int field : {kYear, kMonth, kDay, kHour, kMinute, kSecond})
        if (a->time[field] != b->time[field]) return a->time[field] > b->time[field];
    return false;
}

} // namespace

namespace savefile {

bool ReadHeader(plat::ByteReader& f, Header& out) {
    if (!ReadInt(f, &out.version) || out.version != SaveMgr::kVersion) return false;
    uint8_t stamp[kTimeBytes];
    uint8_t hero = 0;
    if (!ReadBytes(f, &hero, 1) || !ReadInt(f, &out.difficulty) || !ReadString(f, out.world, sizeof out.world) ||
        !ReadString(f, out.description, sizeof out.description) || !ReadBytes(f, stamp, kTimeBytes))
        return false;
    out.hero = hero != 0;
    out.heroByte = hero;
    plat::ByteReader in(stamp, sizeof stamp);
    for (uint16_t& field : out.time) field = in.ReadU16();
    return true;
}

std::string HeaderFault(const Header& header) {
    // What a game writes: a flag 0 or 1, one of the three difficulties, and
    // the local time of the save (any year).
    plat::NumberCheck check;
    check.Whole(header.heroByte, 0, 1, "the hero flag");
    check.Whole(header.difficulty, 0, 2, "the difficulty");
    check.Whole(header.time[kMonth], 1, 12, "the month");
    check.Whole(header.time[kDayOfWeek], 0, 6, "the day of the week");
    check.Whole(header.time[kDay], 1, 31, "the day");
    check.Whole(header.time[kHour], 0, 23, "the hour");
    check.Whole(header.time[kMinute], 0, 59, "the minute");
    check.Whole(header.time[kSecond], 0, 60, "the second");
    check.Whole(header.time[kMillisecond], 0, 999, "the millisecond");
    return check.Fault();
}

} // namespace savefile

void SaveMgr::FreeFileList() {
    while (m_pFileList) {
        SaveSlot* next = m_pFileList->next;
        delete m_pFileList;
        m_pFileList = next;
    }
}

int SaveMgr::ScanSaves() {
    FreeFileList();
    m_iHighestSlot = 0;
    std::vector<SaveSlot*> slots;
    for (const plat::DirEntry& entry : plat::ScanFolder("save\\*.sav")) {
        if (entry.folder || entry.name.empty() || entry.name[0] == '.') continue;
        // A name that cannot be held whole is left out rather than cut to
        // another file's name.
        if (entry.name.size() < kExtensionLength ||
            entry.name.size() - kExtensionLength >= size_t(SaveSlot::kTextBytes) ||
            entry.name.size() + 5 >= size_t(SaveSlot::kPathBytes))
            continue;
        char file[SaveSlot::kPathBytes];
        CopyText(file, sizeof file, entry.name.c_str());
        if (ContainsNoCase(file, "auto")) continue;
        ToLowerPolish(file);   // slots are kept in lower case

        auto* slot = new SaveSlot();
        std::snprintf(slot->savePath, sizeof slot->savePath, "save\\%s", file);
        CopyText(slot->picturePath, sizeof slot->picturePath, slot->savePath);
        std::memcpy(slot->picturePath + std::strlen(slot->picturePath) - kExtensionLength, ".bmp", kExtensionLength);
        CopyText(slot->name, sizeof slot->name, file);
        slot->name[std::strlen(file) - kExtensionLength] = '\0';
        m_iHighestSlot = std::max(m_iHighestSlot, LeadingNumber(slot->name));
        FillFromFile(*slot);
        // Each new entry goes to the head, as the list is kept.
        slots.insert(slots.begin(), slot);
    }

    std::stable_sort(slots.begin(), slots.end(), Newer);
    // The quick save sits at the end of the list, whatever its date.
    auto quick = std::find_if(slots.begin(), slots.end(), [](SaveSlot* s) {
        return ContainsNoCase(s->name, "quick");
    });
    if (slots.size() > 1 && quick != slots.end()) std::rotate(quick, quick + 1, slots.end());

    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i]->previous = i > 0 ? slots[i - 1] : nullptr;
        slots[i]->next = i + 1 < slots.size() ? slots[i + 1] : nullptr;
    }
    m_pFileList = slots.empty() ? nullptr : slots.front();
    return int(slots.size());
}

void SaveMgr::AddNewSlotEntry() {
    auto* slot = new SaveSlot();
    const plat::LocalTime now = plat::LocalNow();
    std::snprintf(slot->dateText, sizeof slot->dateText, "%s %i, %i; %i:%i", MonthName(now.month), now.day, now.year,
                  now.hour, now.minute);
    CopyText(slot->description, sizeof slot->description, TextKeys.GetText(">S00"));
    if (m_iHighestSlot < kMaxSlotNumber) ++m_iHighestSlot;
    std::snprintf(slot->name, sizeof slot->name, "%d", int(m_iHighestSlot));
    slot->next = m_pFileList;
    if (m_pFileList) m_pFileList->previous = slot;
    m_pFileList = slot;
}

bool SaveMgr::CheckSaveFile(const char* name) {
    if (!name || !name[0]) return false;
    char savePath[SaveSlot::kPathBytes], picturePath[SaveSlot::kPathBytes];
    if (!savefile::MakePaths(name, savePath, picturePath)) return false;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(savePath, bytes)) {
        savefile::ShowMessage(">S13");
        return false;
    }
    plat::ByteReader f(bytes);
    int32_t version = 0;
    const bool current = ReadInt(f, &version) && version == kVersion;
    if (!current) savefile::ShowMessage(">S14");
    return current;
}

bool SaveMgr::GetSaveWorld(const char* name, char* out, int capacity) {
    if (!out || capacity < 1) return false;
    out[0] = '\0';
    if (!name || !name[0]) return false;
    char savePath[SaveSlot::kPathBytes], picturePath[SaveSlot::kPathBytes];
    if (!savefile::MakePaths(name, savePath, picturePath)) return false;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(savePath, bytes)) return false;
    plat::ByteReader f(bytes);
    // The header as far as the world's name, each value checked as a load
    // checks it (the load reads and checks the rest).
    int32_t version = 0;
    uint8_t hero = 0;
    int32_t difficulty = 0;
    const bool whole = ReadInt(f, &version) && version == kVersion && ReadBytes(f, &hero, 1) && hero <= 1 &&
                       ReadInt(f, &difficulty) && difficulty >= 0 && difficulty <= 2 && ReadString(f, out, capacity);
    if (whole) return true;
    out[0] = '\0';
    Console.PrintConcat2(savePath, " is not a saved game of this version or is damaged: its world is not read");
    return false;
}

int SaveMgr::RemoveStaleTemporaries() {
    int removed = 0;
    for (const plat::DirEntry& entry : plat::ScanFolder("save\\*.tmp")) {
        if (entry.folder || entry.name.empty()) continue;
        // Only what the atomic writes of a save and its picture leave: a name
        // ending in ".sav.tmp" or ".bmp.tmp".
        const std::string& name = entry.name;
        constexpr size_t kTail = 8;   // ".sav.tmp"
        if (name.size() <= kTail) continue;
        const std::string tail = name.substr(name.size() - kTail);
        if (CompareNoCase(tail.c_str(), ".sav.tmp") != 0 && CompareNoCase(tail.c_str(), ".bmp.tmp") != 0) continue;
        const std::string path = "save\\" + name;
        if (plat::DeleteFile(path)) {
            Console.PrintConcat2("Removed what an interrupted save left: ", path.c_str());
            ++removed;
        }
    }
    return removed;
}
