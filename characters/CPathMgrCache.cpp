// The graph's cache beside the world: "<world>.pth", a text file written when a
// world's graph is first built and read on later loads. Its first line is the
// byte sum of the world file, so a cache left from an edited world is noticed
// and built again. Numbers are written and read in the C locale whatever the
// user's locale says.
#include "characters/CPathMgr.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "engine/LoadTimes.h"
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

// A whole word as a number; false for anything else (a sign, digits and
// nothing after them; a finite real).
bool WordToInt(std::string_view word, int32_t* out) {
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, *out);
    return error == std::errc{} && stop == end;
}

bool WordToReal(std::string_view word, float* out) {
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, *out, std::chars_format::general);
    return error == std::errc{} && stop == end && std::isfinite(*out);
}

// The numbers after the key of a line: exactly `count` of them, else false.
template <class T, class Convert>
bool ReadNumbers(const char* line, T* out, size_t count, Convert convert) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != count + 1) return false;
    for (size_t i = 0; i < count; ++i)
        if (!convert(words[i + 1], &out[i])) return false;
    return true;
}

// The cache's and the world's real paths; false (with the resolver's line) for
// a world name that leaves the data tree.
bool CachePath(const CPathMgr& mgr, std::string& path) {
    return Engine.m_szCurrentWorld[0] && plat::ResolveDataPath(mgr.PathFileName(), path);
}

void Refuse(const char* what, const char* line) {
    Console.PrintConcat3("Navigation cache: refused ", what, line);
}

}  // namespace

std::string CPathMgr::PathFileName() const { return std::string(Engine.m_szCurrentWorld) + ".pth"; }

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

// A cache that does not belong to the world as it is now (another world file
// under the same name, an edited one, or a damaged first line) goes, and the
// respawner cache with it: that one names places of the old graph by id.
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
    std::fclose(f);

    const std::vector<std::string_view> words = Words(line);
    int32_t stored = 0;
    const bool readable = words.size() == 1 && WordToInt(words[0], &stored);
    std::string world;
    uint32_t sum = 0;
    const bool current = readable && plat::ResolveDataPath(Engine.m_szCurrentWorld, world) &&
                         FileByteSum(world, &sum) && int32_t(sum) == stored;
    if (current) return true;
    Console.PrintConcat2(readable ? "Navigation cache of another world file, built again: "
                                  : "Navigation cache damaged, built again: ",
                         PathFileName().c_str());
    plat::DeleteFile(path);
    EngineObject.DeleteRespawnerData();
    return false;
}

void CPathMgr::SavePaths() {
    NoteCall("CPathMgr::SavePaths");
    std::string path, world;
    if (!CachePath(*this, path) || !plat::ResolveDataPath(Engine.m_szCurrentWorld, world)) return;
    uint32_t sum = 0;
    FileByteSum(world, &sum);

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

// ---- reading -------------------------------------------------------------------

namespace {

// Where the lines of the file go while it is read.
struct CacheReader {
    CPathMgr& mgr;
    strPath* path = nullptr;     // the path the place lines belong to; null after a refused one
    strPlace* place = nullptr;   // the place the coordinate and link lines fill

    void Line(const char* line);
};

void CacheReader::Line(const char* line) {
    if (IsFirstWord(line, "m_pPath")) {
        int32_t id[3];
        path = nullptr;
        place = nullptr;
        if (!ReadNumbers(line, id, 3, WordToInt)) return Refuse("path ", line);
        path = mgr.NewPath();
        for (int i = 0; i < 3; ++i) path->m_pPath[i] = id[i];
        return;
    }
    if (IsFirstWord(line, "CenterPos")) {
        if (!path) return;
        float v[3];
        if (!ReadNumbers(line, v, 3, WordToReal)) return Refuse("centre ", line);
        path->CenterPos = Vec3{v[0], v[1], v[2]};
        return;
    }
    if (IsFirstWord(line, "Radius")) {
        if (!path) return;
        if (!ReadNumbers(line, &path->Radius, 1, WordToReal)) return Refuse("radius ", line);
        return;
    }
    if (IsFirstWord(line, "place")) {
        place = nullptr;
        if (!path) return;
        int32_t id = 0;
        if (!ReadNumbers(line, &id, 1, WordToInt) || id < 0) return Refuse("place ", line);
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
        if (!place) return;
        float value = 0;
        if (!ReadNumbers(line, &value, 1, WordToReal)) return Refuse("coordinate ", line);
        (i < 3 ? place->pos : place->realpos)[i % 3] = value;
        return;
    }
    static constexpr const char* kLinks[CPathMgr::kOctants] = {"idx0", "idx1", "idx2", "idx3",
                                                                "idx4", "idx5", "idx6", "idx7"};
    for (int k = 0; k < CPathMgr::kOctants; ++k) {
        if (!IsFirstWord(line, kLinks[k])) continue;
        if (!place) return;
        int32_t id = 0;
        if (!ReadNumbers(line, &id, 1, WordToInt) || id < 0) return Refuse("link ", line);
        place->neighbourIds[k] = id;
        return;
    }
}

}  // namespace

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
    CacheReader reader{*this};
    while (ReadTextLine(f, line, kLineMax)) {
        if (IsFirstWord(line, "m_pPath")) Console.AddLoadingProgress(share);
        reader.Line(line);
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
