// Respawners: objects whose action brings characters back, a given number of
// times, each a while after the previous one died; and the per-world cache of
// their places on the navigation graph, the "<world>.gen" text file beside the
// world file (five lines a respawner: its name, the three ids of its path, the
// id of its place).
#include "engine/EEngineObject.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "engine/LoadTimes.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "world/GameAI.h"

#include <cstdio>
#include <string>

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
    return plat::ResolveDataPath(std::string(Engine.m_szCurrentWorld) + ".gen", path);
}

// A character this respawner made is still walking about.
bool HasLivingCharacter(const char* respawnerName) {
    for (const strpostac& c : PostacMgr.m_Characters)
        if (c.used && !c.bDead && CompareNoCase(c.name, respawnerName) == 0) return true;
    return false;
}

// One record of the cache, as the file's lines give it.
struct CacheRecord {
    char name[kCacheLineMax + 1] = "";
    int32_t pathId[3] = {};
    int32_t placeId = 0;
};

// The next five lines; false at the end of the file or when the last record
// is cut short (what it has is not used).
bool ReadRecord(FILE* f, CacheRecord& record) {
    char line[kCacheLineMax + 1];
    if (!ReadTextLine(f, record.name, kCacheLineMax)) return false;
    int32_t* numbers[] = {&record.pathId[0], &record.pathId[1], &record.pathId[2], &record.placeId};
    for (int32_t* number : numbers) {
        if (!ReadTextLine(f, line, kCacheLineMax)) return false;
        *number = TextToInt(line);
    }
    return true;
}

// Gives the named respawner the path and place the record names.
void ApplyRecord(const CacheRecord& record) {
    HOBJECT h = Engine.FindObject(record.name);
    if (!h) {
        if (record.name[0]) Console.PrintConcat2("Nie znalazlem respawnera ", record.name);
        return;
    }
    strPath* path = PathMgr.FindPathById(record.pathId[0], record.pathId[1], record.pathId[2]);
    if (!path) {
        Console.PrintConcat2(h->m_szName, " ma zapisany zly path respawnu!");
        return;
    }
    strPlace* place = PathMgr.FindPlaceById(path, record.placeId);
    if (!place) {
        h->pRespawnPath = nullptr;
        Console.PrintConcat2(h->m_szName, " ma zapisany zly place respawnu!");
        return;
    }
    h->pRespawnPath = path;
    h->pRespawnPlace = place;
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
    NoteCall("EEngineObject::ReadRespawnerData");
    loadtimes::Step step(loadtimes::Part::kNavigation);
    const double start = plat::PerfSeconds();
    std::string path;
    FILE* f = CachePath(path) ? plat::OpenFile(path, "rb") : nullptr;
    if (!f) {
        WriteLog("Failed to load respawner data!");
        return;
    }
    CacheRecord record;
    while (ReadRecord(f, record)) ApplyRecord(record);
    std::fclose(f);
    Console.PrintFloat("RespawnerDataLoad time: ", float(plat::PerfSeconds() - start));
}
