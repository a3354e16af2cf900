// Case-insensitive path resolution with a small cache of folder listings.
#include "platform/Paths.h"

#include "platform/Log.h"
#include "platform/Text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plat {
namespace {

// Turns a name with either separator and any letter case into a real path by walking it one part
// at a time, from the data root or from "/". ResolvePath splits the name, then MatchPart tries the
// exact spelling on disk before it searches a folder listing kept in g_listings under g_cacheLock.
// ResolveDataPath puts a purely textual check in front, so a refused name is not looked up at all.
// Setting the root also drops the listings.
std::string g_root;
std::mutex g_cacheLock;
// Real folder path -> names it held when last read. Small by design: it is
// dropped whole when it grows past the limit.
std::unordered_map<std::string, std::vector<std::string>> g_listings;
constexpr size_t kMaxCachedFolders = 256;

bool PathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link counts as present even when its target is gone.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ReadListing(const std::string& folder) {
    std::vector<std::string> names;
    // ResolvePath spells the file system root as an empty string, which opendir would not accept.
    if (DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string_view n = e->d_name;
            if (n != "." && n != "..") names.emplace_back(n);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order. Sorting makes the choice repeatable when names differ only in
    // case: asked for "TEST.W", "Test.w" wins over "test.w".
    std::sort(names.begin(), names.end());
    return names;
}

const std::string* FindInListing(const std::vector<std::string>& names, std::string_view part) {
    for (const std::string& n : names)
        if (EqualNoCaseAscii(n, part)) return &n;
    return nullptr;
}

// Finds the real spelling of one part inside a real folder; empty if none.
std::string MatchPart(const std::string& folder, std::string_view part) {
    std::string exact = folder + "/" + std::string(part);
    if (PathExists(exact)) return std::string(part);

    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = g_listings.find(folder);
    if (it != g_listings.end()) {
        // A remembered spelling must still exist: files come and go.
        if (const std::string* hit = FindInListing(it->second, part))
            if (PathExists(folder + "/" + *hit)) return *hit;
    }
    // Reached when the folder has no listing yet or its listing gave no live match, so a new file
    // is found by reading again. The clearing must come before the reference below is taken, since
    // it would leave that dangling.
    if (g_listings.size() >= kMaxCachedFolders) g_listings.clear();
    std::vector<std::string>& names = g_listings[folder];
    names = ReadListing(folder);
    if (const std::string* hit = FindInListing(names, part)) return *hit;
    return {};
}

// Splits on both separators, dropping empty and "." parts and applying "..".
std::vector<std::string_view> SplitParts(std::string_view name, bool& climbedOut) {
    // The parts are views into name, so the caller's text must outlive them.
    std::vector<std::string_view> parts;
    climbedOut = false;
    size_t i = 0;
    // The bound includes name.size(), where substr still gives an empty part, which is dropped.
    // For "a/" i goes 0, 2, 3 and only "a" is kept.
    while (i <= name.size()) {
        size_t j = name.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = name.size();
        std::string_view p = name.substr(i, j - i);
        if (p == "..") {
            // Climbing is judged at each step, not by the final depth: "a/../b" is fine, while
            // "a/../../b" sets the flag although it ends in a part.
            if (parts.empty()) climbedOut = true;
            else parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        i = j + 1;
    }
    return parts;
}

bool IsAbsoluteName(std::string_view name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    return name.size() >= 2 && name[1] == ':'; // a drive letter
}

} // namespace

void SetDataRoot(std::string_view folder) {
    std::string f(folder);
    if (f.empty()) f = ".";
    if (char* real = ::realpath(f.c_str(), nullptr)) {
        g_root = real;
        std::free(real);
    } else {
        g_root = f;
    }
    while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
    ClearPathCache();
}

const std::string& DataRoot() {
    if (g_root.empty()) SetDataRoot(DataRootFromEnvironment());
    return g_root;
}

std::string DataRootFromEnvironment() {
    if (const char* env = std::getenv("ZORV_DATA"); env && *env) return env;
    char buf[4096];
    if (::getcwd(buf, sizeof buf)) return buf;
    return ".";
}

std::string ResolvePath(std::string_view name) {
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    std::string path = absolute ? std::string() : DataRoot();
    // Each part is added with its own leading slash, so a root of "/" would otherwise give
    // "//name".
    if (path == "/") path.clear();
    bool climbed = false;
    std::vector<std::string_view> parts = SplitParts(name, climbed);
    if (!absolute && climbed) {
        // Relative names that step above the root are taken literally from it.
        std::string rooted = path;
        for (size_t i = 0; i < name.size();) {
            size_t j = name.find_first_of("\\/", i);
            if (j == std::string_view::npos) j = name.size();
            // The ".." parts stay in the text for the system to apply: with root "/data", "..\x"
            // gives "/data/../x", and no letter case is matched.
            if (j > i) rooted += "/" + std::string(name.substr(i, j - i));
            i = j + 1;
        }
        return rooted;
    }
    bool exists = true;
    for (std::string_view part : parts) {
        if (exists) {
            std::string real = MatchPart(path, part);
            if (!real.empty()) {
                path += "/" + real;
                continue;
            }
            // Nothing can exist below a missing part, so the rest is appended without lookups.
            exists = false;
        }
        path += "/";
        path += part;
    }
    if (path.empty()) path = "/";
    return path;
}

bool IsSafeDataName(std::string_view name) {
    if (IsAbsoluteName(name)) return false;
    bool climbed = false;
    SplitParts(name, climbed);
    return !climbed;
}

bool ResolveDataPath(std::string_view name, std::string& out) {
    if (!IsSafeDataName(name)) {
        std::string line = "Refused file name outside the data tree: ";
        line += name;
        LogLine(line);
        return false;
    }
    out = ResolvePath(name);
    return true;
}

void ClearPathCache() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    g_listings.clear();
}

} // namespace plat
