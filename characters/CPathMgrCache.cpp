// The graph's cache beside the world: "<world>.pth", a text file written when a
// world's graph is first built and read on later loads. Its first line is the
// byte sum of the start world file; nothing compares it. Numbers are written
// and read in the C locale whatever the user's locale says. Every number is
// checked as it is read (ids whole and within their range, coordinates within
// the world's reach, a radius 0 or more); a cache with a line that fails is
// refused whole and built again.
#include "characters/CPathMgr.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/LoadTimes.h"
#include "objects/EEngineObject.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kLineMax = 256;          // characters of one line of the cache
constexpr uint32_t kLoadProgress = 50; // loading units of each of the two reading passes

// ---- numbers in the C locale ----

// "%f" of the value, whatever locale the process runs in.
void AppendReal(std::string& out, float value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, double(value), std::chars_format::fixed, 6);
    out.append(text, error == std::errc{} ? end : text);
}

void AppendInt(std::string& out, int32_t value) {
    char text[16];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, error == std::errc{} ? end : text);
}

// The blank-separated words of a line.
std::vector<std::string_view> Words(const char* line) {
    std::vector<std::string_view> words;
    const char* p = line;
    while (*p) {
        while (IsBlank(*p)) ++p;
        const char* start = p;
        while (*p && !IsBlank(*p)) ++p;
        if (p > start) words.emplace_back(start, size_t(p - start));
    }
    return words;
}

// The numbers after the key of a line: exactly `count` of them, each a whole
// word that is a number (a sign, digits and nothing after them for an id)
// within [lo, hi]; a failure goes to the line's check.
bool ReadNumbers(TextRecord& check, const char* line, int32_t* out, size_t count, int64_t lo, int64_t hi,
                 const char* what) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != count + 1) {
        check.Check().Fail(what, "has not the count of numbers its key takes");
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string_view w = words[i + 1];
        int64_t value = 0;
        const auto [stop, error] = std::from_chars(w.data(), w.data() + w.size(), value);
        if (error != std::errc{} || stop != w.data() + w.size()) {
            check.Check().Fail(what, "is not a whole number");
            return false;
        }
        out[i] = int32_t(check.Check().Whole(value, lo, hi, what));
    }
    return check.Ok();
}

bool ReadNumbers(TextRecord& check, const char* line, float* out, size_t count, double lo, double hi,
                 const char* what) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != count + 1) {
        check.Check().Fail(what, "has not the count of numbers its key takes");
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string_view w = words[i + 1];
        double value = 0;
        const auto [stop, error] = std::from_chars(w.data(), w.data() + w.size(), value, std::chars_format::general);
        if (error != std::errc{} || stop != w.data() + w.size()) {
            check.Check().Fail(what, "is not a number");
            return false;
        }
        out[i] = float(check.Check().Real(value, lo, hi, what));
    }
    return check.Ok();
}

constexpr double kReach = plat::meaning::kWorldReach;

// The cache's and the world's real paths; false (with the resolver's line) for
// a world name that leaves the data tree.
bool CachePath(const CPathMgr& mgr, std::string& path) {
    return Engine.CurrentWorld()[0] && plat::ResolveDataPath(mgr.PathFileName(), path);
}

void Refuse(const char* what, const char* text) {
    Console.PrintConcat3("Navigation cache: refused ", what, text);
}

}  // namespace

// ---- reading -------------------------------------------------------------------

namespace {

// Where the lines of the file go while it is read. A dry reader only checks
// them (nothing is made), to tell a damaged cache before it is read.
struct CacheReader {
    CPathMgr& mgr;
    const char* file;
    bool dry = false;
    bool inPath = false;         // after a path line that was taken
    bool inPlace = false;        // after a place line that was taken
    strPath* path = nullptr;     // the path the place lines belong to; null after a refused one
    strPlace* place = nullptr;   // the place the coordinate and link lines fill
    bool refused = false;        // some line was refused

    void Line(const char* line, int number);
};

void CacheReader::Line(const char* line, int number) {
    TextRecord check("navigation cache", file, number);
    if (IsFirstWord(line, "m_pPath")) {
        int32_t id[3];
        inPath = inPlace = false;
        path = nullptr;
        place = nullptr;
        if (!ReadNumbers(check, line, id, 3, INT32_MIN, INT32_MAX, "m_pPath")) return (void)(refused = check.Refused());
        inPath = true;
        if (dry) return;
        path = mgr.NewPath();
        for (int i = 0; i < 3; ++i) path->m_pPath[i] = id[i];
        return;
    }
    if (IsFirstWord(line, "CenterPos")) {
        if (!inPath) return;
        float v[3];
        if (!ReadNumbers(check, line, v, 3, -kReach, kReach, "CenterPos")) return (void)(refused = check.Refused());
        if (!dry) path->CenterPos = Vec3{v[0], v[1], v[2]};
        return;
    }
    if (IsFirstWord(line, "Radius")) {
        if (!inPath) return;
        float radius = 0;
        if (!ReadNumbers(check, line, &radius, 1, 0.0, plat::meaning::kLongest, "Radius"))
            return (void)(refused = check.Refused());
        if (!dry) path->Radius = radius;
        return;
    }
    if (IsFirstWord(line, "place")) {
        inPlace = false;
        place = nullptr;
        if (!inPath) return;
        int32_t id = 0;
        if (!ReadNumbers(check, line, &id, 1, 0, INT32_MAX, "place")) return (void)(refused = check.Refused());
        inPlace = true;
        if (dry) return;
        place = mgr.NewPlace();
        place->id = id;
        for (int32_t& n : place->neighbourIds) n = strPlace::kNoNeighbour;
        place->next = path->places;
        if (path->places) path->places->prev = place;
        path->places = place;
        return;
    }
    static constexpr const char* kCoordinates[6] = {"posx", "posy", "posz", "realposx", "realposy", "realposz"};
    for (int i = 0; i < 6; ++i) {
        if (!IsFirstWord(line, kCoordinates[i])) continue;
        if (!inPlace) return;
        float value = 0;
        if (!ReadNumbers(check, line, &value, 1, -kReach, kReach, kCoordinates[i]))
            return (void)(refused = check.Refused());
        if (!dry) (i < 3 ? place->pos : place->realpos)[i % 3] = value;
        return;
    }
    static constexpr const char* kLinks[CPathMgr::kOctants] = {"idx0", "idx1", "idx2", "idx3",
                                                                "idx4", "idx5", "idx6", "idx7"};
    for (int k = 0; k < CPathMgr::kOctants; ++k) {
        if (!IsFirstWord(line, kLinks[k])) continue;
        if (!inPlace) return;
        int32_t id = 0;
        if (!ReadNumbers(check, line, &id, 1, 0, INT32_MAX, kLinks[k])) return (void)(refused = check.Refused());
        if (!dry) place->neighbourIds[k] = id;
        return;
    }
}

}  // namespace

std::string CPathMgr::PathFileName() const { return std::string(Engine.CurrentWorld()) + ".pth"; }

bool CPathMgr::FileByteSum(const std::string& path, uint32_t* sum) {
    if (!sum) return false;
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    uint32_t total = 0;
    unsigned char block[16384];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
        for (size_t i = 0; i < n; ++i) total += block[i];
    std::fclose(f);
    *sum = total;
    return true;
}

// The cache is taken whenever it opens: its first line is not compared with
// anything, so after a world is edited its old cache is used until it is
// deleted. A damaged cache (a first line that is no number, or a line that
// fails its check) goes, and the respawner cache with it: that one names
// places of the graph by id.
bool CPathMgr::PathFileExists() {
    std::string path;
    if (!CachePath(*this, path)) return false;
    FILE* f = plat::OpenFile(path, "rb");
    if (!f || plat::IsFolder(path)) {
        if (f) std::fclose(f);
        return false;
    }
    char line[kLineMax + 1] = "";
    ReadTextLine(f, line, kLineMax);

    const std::vector<std::string_view> words = Words(line);
    int64_t stored = 0;
    bool damaged = !(words.size() == 1 &&
                     std::from_chars(words[0].data(), words[0].data() + words[0].size(), stored).ptr ==
                         words[0].data() + words[0].size() &&
                     stored >= INT32_MIN && stored <= INT32_MAX);
    // Every line checked before it is taken: one that fails (its own line
    // says which) has the whole cache built again.
    if (!damaged) {
        const std::string file = PathFileName();
        CacheReader check{*this, file.c_str(), true};
        for (int number = 2; ReadTextLine(f, line, kLineMax) && !check.refused; ++number) check.Line(line, number);
        damaged = check.refused;
    }
    std::fclose(f);
    if (!damaged) return true;
    Console.PrintConcat2("Navigation cache damaged, built again: ", PathFileName().c_str());
    plat::DeleteFile(path);
    EngineObject.DeleteRespawnerData();
    return false;
}

void CPathMgr::SavePaths() {
    NoteCall("CPathMgr::SavePaths");
    std::string path, start;
    if (!CachePath(*this, path)) return;
    // The first line: the byte sum of the start world of the settings (0 when
    // that file does not open).
    uint32_t sum = 0;
    if (GameSettings.runworld[0] && plat::ResolveDataPath(GameSettings.runworld, start)) FileByteSum(start, &sum);

    std::string text;
    AppendInt(text, int32_t(sum));
    text += '\n';
    for (const strPath* p = m_pPaths; p; p = p->next) {
        text += "\nm_pPath ";
        for (int i = 0; i < 3; ++i) {
            if (i) text += ' ';
            AppendInt(text, p->m_pPath[i]);
        }
        text += "\nCenterPos ";
        for (int i = 0; i < 3; ++i) {
            if (i) text += ' ';
            AppendReal(text, p->CenterPos[i]);
        }
        text += "\nRadius ";
        AppendReal(text, p->Radius);
        text += '\n';
        for (const strPlace* place = p->places; place; place = place->next) {
            text += "\nplace ";
            AppendInt(text, place->id);
            static constexpr const char* kPos[3] = {"\nposx ", "\nposy ", "\nposz "};
            static constexpr const char* kReal[3] = {"\nrealposx ", "\nrealposy ", "\nrealposz "};
            for (int i = 0; i < 3; ++i) {
                text += kPos[i];
                AppendReal(text, place->pos[i]);
            }
            for (int i = 0; i < 3; ++i) {
                text += kReal[i];
                AppendReal(text, place->realpos[i]);
            }
            text += '\n';
            for (int k = 0; k < kOctants; ++k) {
                if (!place->neighbours[k]) continue;
                text += "idx";
                AppendInt(text, k);
                text += ' ';
                AppendInt(text, place->neighbours[k]->id);
                text += '\n';
            }
        }
    }
    // A cache that cannot be written is simply built again next time.
    plat::WriteFileAtomic(path, text.data(), text.size());
}

void CPathMgr::LoadPaths() {
    NoteCall("CPathMgr::LoadPaths");
    loadtimes::Step step(loadtimes::Part::kNavigation);
    // What stands on the graph now stands on the same places of the new one.
    const std::vector<strGraphRef> held = KeepHeldPointers();
    FreePaths();
    std::string name;
    FILE* f = CachePath(*this, name) ? plat::OpenFile(name, "rb") : nullptr;
    if (!f) return;
    const double started = plat::PerfSeconds();
    char line[kLineMax + 1];

    // The loading bar moves by path: half for reading, half for linking.
    uint32_t paths = 0;
    while (ReadTextLine(f, line, kLineMax))
        if (IsFirstWord(line, "m_pPath")) ++paths;
    const uint32_t share = paths ? kLoadProgress / paths : 0;
    const uint32_t remainder = kLoadProgress - paths * share;

    std::rewind(f);
    const std::string file = PathFileName();
    CacheReader reader{*this, file.c_str()};
    for (int number = 1; ReadTextLine(f, line, kLineMax); ++number) {
        if (IsFirstWord(line, "m_pPath")) Console.AddLoadingProgress(share);
        reader.Line(line, number);
    }
    std::fclose(f);
    Console.AddLoadingProgress(remainder);

    // Links by id, through a table for the usual small ids (the first place
    // of an id wins, as in FindPlaceById).
    std::vector<strPlace*> byId(kCacheIdTable);
    for (strPath* path = m_pPaths; path; path = path->next) {
        Console.AddLoadingProgress(share);
        std::fill(byId.begin(), byId.end(), nullptr);
        for (strPlace* place = path->places; place; place = place->next)
            if (place->id < kCacheIdTable && !byId[size_t(place->id)]) byId[size_t(place->id)] = place;
        for (strPlace* place = path->places; place; place = place->next)
            for (int k = 0; k < kOctants; ++k) {
                const int32_t id = place->neighbourIds[k];
                if (id == strPlace::kNoNeighbour) continue;
                strPlace* other = id < kCacheIdTable ? byId[size_t(id)] : FindPlaceById(path, id);
                if (!other) {
                    char text[64];
                    std::snprintf(text, sizeof text, "place %i links to no place %i", int(place->id), int(id));
                    Refuse("link: ", text);
                    continue;
                }
                place->neighbours[k] = other;
            }
        if (const int dropped = DropOneWayLinks(path)) {
            char text[64];
            std::snprintf(text, sizeof text, "%i one-way links", dropped);
            Refuse(text, "");
        }
    }
    Console.AddLoadingProgress(remainder);
    FindHeldPointers(held);
    Console.PrintFloat("Czas czytania sciezek: ", float(plat::PerfSeconds() - started));
}
