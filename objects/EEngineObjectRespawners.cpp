// Respawners: objects whose action brings characters back, a given number of
// times, each a while after the previous one died; and the per-world cache of
// their places on the navigation graph, the "<world>.gen" text file beside the
// world file (five lines a respawner: its name, the three ids of its path, the
// id of its place). A cache that does not hold what it can mean (a record cut
// short, an id that is not a whole number of its range, a name of no
// respawner, a path or place the graph does not have) is refused whole with
// one console line and built again from the graph, as the navigation cache is.
#include "objects/EEngineObject.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "engine/LoadTimes.h"
#include "level/GameAI.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kCacheLineMax = 256;   // characters of one line of the cache file

// A world object whose action names a character to respawn.
bool IsRespawner(const ObjectSlot& slot) {
    return slot.m_bUsed && slot.pActionParams && slot.pActionParams->respawnCharacterName[0];
}

template <class Visit>
void ForEachRespawner(Visit visit) {
    for (int i = 0; i < kSpriteSlotsFirst; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (IsRespawner(*h)) visit(h);
    }
}

// The cache's real path: the world's name with ".gen" appended. The world
// name may come from a session's host, so a name leaving the data tree is
// refused (the path resolver says so on the console).
bool CachePath(std::string& path) {
    return plat::ResolveDataPath(std::string(Engine.CurrentWorld()) + ".gen", path);
}

// A character this respawner made is still walking about.
bool HasLivingCharacter(const char* respawnerName) {
    for (const strpostac& c : PostacMgr.Characters())
        if (c.used && !c.bDead && CompareNoCase(c.name, respawnerName) == 0) return true;
    return false;
}

constexpr int kRecordLines = 5;

// One record of the cache, checked, with what it names in the world.
struct CacheRecord {
    HOBJECT respawner = nullptr;
    strPath* path = nullptr;
    strPlace* place = nullptr;
};

// A line holding one whole number and nothing else, within [lo, hi].
int32_t WholeLine(TextRecord& record, const char* line, int64_t lo, int64_t hi, const char* what) {
    const char* p = line;
    while (IsBlank(*p)) ++p;
    const char* end = p;
    while (*end && !IsBlank(*end) && *end != '\r' && *end != '\n') ++end;
    const char* rest = end;
    while (IsBlank(*rest) || *rest == '\r' || *rest == '\n') ++rest;
    int64_t value = 0;
    const char* digits = *p == '+' && p[1] >= '0' && p[1] <= '9' ? p + 1 : p;
    const auto [stop, error] = std::from_chars(digits, end, value);
    if (p == end || error != std::errc{} || stop != end || *rest) {
        record.Check().Fail(what, "is not a whole number");
        return 0;
    }
    record.Check().Whole(value, lo, hi, what);
    return record.Ok() ? int32_t(value) : 0;
}

// The record of the five lines from `first` (the file's line number of its
// name); false with the record's refusal when it cannot mean a respawner's
// place on this world's graph. The name is not echoed: a damaged file's bytes
// stay out of the console.
bool CheckRecord(const std::vector<std::string>& lines, size_t first, const std::string& file, CacheRecord& out) {
    TextRecord check("respawner cache", file.c_str(), int(first) + 1);
    const std::string& name = lines[first];
    int32_t pathId[3] = {};
    for (int i = 0; i < 3; ++i)
        pathId[i] = WholeLine(check, lines[first + 1 + size_t(i)].c_str(), INT32_MIN, INT32_MAX, "a path id");
    const int32_t placeId = WholeLine(check, lines[first + 4].c_str(), 0, INT32_MAX, "the place id");
    if (check.Ok()) {
        HOBJECT h = name.size() < sizeof h->m_szName ? Engine.FindObject(name.c_str()) : nullptr;
        if (!h || !IsRespawner(*h)) check.Check().Fail("the name", "is no respawner of this world");
        else out.respawner = h;
    }
    if (check.Ok()) {
        out.path = PathMgr.FindPathById(pathId[0], pathId[1], pathId[2]);
        if (!out.path) check.Check().Fail("the path ids", "name no path of the navigation graph");
    }
    if (check.Ok()) {
        out.place = PathMgr.FindPlaceById(out.path, placeId);
        if (!out.place) check.Check().Fail("the place id", "names no place of its path");
    }
    if (check.Ok()) return true;
    char where[48];
    std::snprintf(where, sizeof where, "record at line %d", int(first) + 1);
    Console.Print(("ERROR in respawner cache: " + file + ", " + where + ": " + check.Check().Fault() +
                   "; cache refused and built again")
                      .c_str());
    return false;
}

// Gives the respawner the path and place of its record.
void ApplyRecord(const CacheRecord& record) {
    HOBJECT h = record.respawner;
    h->pRespawnPath = record.path;
    h->pRespawnPlace = record.place;
    if (h->pActionParams && h->pActionParams->respawnCharacterName[0])
        PostacMgr.PrecacheDescription(h->pActionParams->respawnCharacterName);
}

void AppendLine(std::string& text, const char* value) {
    text += value;
    text += '\n';
}

void AppendNumber(std::string& text, int32_t value) {
    char number[16];
    std::snprintf(number, sizeof number, "%i", int(value));
    AppendLine(text, number);
}

}  // namespace

void EEngineObject::RespawnCharacter(HOBJECT h) {
    NoteCall("EEngineObject::RespawnCharacter");
    const ActionParams* a = h ? h->pActionParams : nullptr;
    if (!a) return;
    if (!a->respawnCharacterName[0]) {
        Console.Print("EEngineObject::RespawnCharacter nie ma name!");
        return;
    }
    Vec3 position;
    ERotation rotation;
    Engine.GetObjectPosition(h, &position);
    Engine.GetObjectRotation(h, &rotation);
    const char* phase = (RandomInt() & 1) ? a->respawnPhase0 : a->respawnPhase1;
    PostacMgr.RespawnCharacter(a->respawnCharacterName, &position, &rotation, phase, h);
    ++h->m_Action.respawnCount;
}

// Runs every frame once the action has run. The count passes the number of
// respawns by one after the action that follows the last respawn, which stops
// the respawner for good.
void EEngineObject::UpdateRespawner(HOBJECT h) {
    NoteCall("EEngineObject::UpdateRespawner");
    const ActionParams* a = h ? h->pActionParams : nullptr;
    if (!a) return;
    ActionState& s = h->m_Action;
    if (s.respawnCount > a->respawnCount) return;
    if (a->respawnDoNotIf[0] && GameAI.IsVariableSet(a->respawnDoNotIf)) return;
    if (HasLivingCharacter(h->m_szName)) return;
    if (s.respawnTimer <= 0) {
        // The wait starts on the first frame with nobody left. Without a
        // delay there is nothing to wait for: the next one comes at once.
        s.respawnTimer = a->respawnSeconds;
        if (a->respawnSeconds > 0) return;
    } else {
        s.respawnTimer -= m_fFrameTime;
        if (s.respawnTimer > 0) return;
    }
    if (s.respawnCount == a->respawnCount) {
        if (a->respawnActionAfterLast[0]) Engine.RunObjectActionByName(a->respawnActionAfterLast, false);
        ++s.respawnCount;
        return;
    }
    RespawnCharacter(h);
}

bool EEngineObject::HasRespawnerData() {
    std::string path;
    return CachePath(path) && FileExists(path.c_str());
}

void EEngineObject::BuildRespawnerData() {
    NoteCall("EEngineObject::BuildRespawnerData");
    ForEachRespawner([](HOBJECT h) {
        PostacMgr.PrecacheDescription(h->pActionParams->respawnCharacterName);
        strPath* path = nullptr;
        strPlace* place = nullptr;
        PathMgr.FindNearestPlace(&h->m_vPosition, &path, &place, 1);
        h->pRespawnPath = path;
        h->pRespawnPlace = place;
    });
}

// The whole file is made in memory and put in place in one step, so a game
// stopped half-way never leaves a cut record behind.
void EEngineObject::WriteRespawnerData() {
    NoteCall("EEngineObject::WriteRespawnerData");
    std::string path;
    if (!CachePath(path)) {
        WriteLog("Failed to save respawner data!");
        return;
    }
    std::string text;
    ForEachRespawner([&text](HOBJECT h) {
        const strPath* respawnPath = static_cast<const strPath*>(h->pRespawnPath);
        const strPlace* place = static_cast<const strPlace*>(h->pRespawnPlace);
        if (!respawnPath) {
            Console.PrintConcat2(h->m_szName, " nie skeszowal sciezek!");
            return;
        }
        if (!place) {
            Console.PrintConcat2(h->m_szName, "nie ma skeszowanego miejsca!");
            return;
        }
        AppendLine(text, h->m_szName);
        for (int32_t id : respawnPath->m_pPath) AppendNumber(text, id);
        AppendNumber(text, place->id);
    });
    // A world without respawners leaves no file.
    if (text.empty()) {
        plat::DeleteFile(path);
        return;
    }
    if (!plat::WriteFileAtomic(path, text.data(), text.size())) WriteLog("Failed to save respawner data!");
}

void EEngineObject::DeleteRespawnerData() {
    std::string path;
    if (CachePath(path)) plat::DeleteFile(path);
}

void EEngineObject::ReadRespawnerData() {
    loadtimes::Step step(loadtimes::Part::kNavigation);
    const double start = plat::PerfSeconds();
    std::string path;
    FILE* f = CachePath(path) ? plat::OpenFile(path, "rb") : nullptr;
    if (!f) {
        WriteLog("Failed to load respawner data!");
        return;
    }
    // The whole file first: a record found wrong refuses the cache, which is
    // then built again for every respawner.
    std::vector<std::string> lines;
    char line[kCacheLineMax + 1];
    bool tooLong = false;
    while (ReadTextLine(f, line, kCacheLineMax)) {
        tooLong = tooLong || std::strlen(line) >= size_t(kCacheLineMax);
        lines.emplace_back(line);
    }
    std::fclose(f);
    const std::string file = std::string(Engine.CurrentWorld()) + ".gen";
    std::vector<CacheRecord> records(lines.size() / kRecordLines);
    bool good = true;
    if (tooLong || lines.size() % kRecordLines) {
        Console.Print(("ERROR in respawner cache: " + file + ": " +
                       (tooLong ? "a line longer than a record's" : "the last record is cut short") +
                       "; cache refused and built again")
                          .c_str());
        good = false;
    }
    for (size_t r = 0; good && r < records.size(); ++r)
        good = CheckRecord(lines, r * kRecordLines, file, records[r]);
    if (!good) {
        DeleteRespawnerData();
        BuildRespawnerData();
        WriteRespawnerData();
        return;
    }
    for (const CacheRecord& record : records) ApplyRecord(record);
    Console.PrintFloat("RespawnerDataLoad time: ", float(plat::PerfSeconds() - start));
}
