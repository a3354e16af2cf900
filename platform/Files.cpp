// File operations through the path resolver, and sorted folder scans.
#include "platform/Files.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plat {
namespace {

// Carries out file work on data-file names, which ResolvePath turns into real paths before the
// system is called. Whole-file reads, plain writes and copies open their files through OpenFile,
// which refuses folders; WriteFileAtomic resolves the name itself because it needs the path again
// for the rename. ScanFolder splits its pattern into folder and wildcard, then ScanInto lists,
// sorts and filters one folder at a time and calls itself for subfolders. Failures come back as
// false, null or -1, except that a scan simply skips a folder it cannot open.
bool MatchFrom(std::string_view p, std::string_view n) {
    // Iterative matcher with one backtrack point for the last '*'.
    size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || FoldAscii(p[pi]) == FoldAscii(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            // Lets the last star take one more character and tries again after it. For "a*c" on
            // "abcc", mark goes 1, 2, 3 before the final c fits.
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Stars left over may match nothing, so "ab*" fits "ab"; any other remainder fails.
    return pi == p.size();
}

void ScanInto(const std::string& realFolder, const std::string& dataFolder, std::string_view wildcard,
              bool recursive, std::vector<DirEntry>& out) {
    std::vector<DirEntry> here;
    if (DIR* d = ::opendir(realFolder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            DirEntry entry;
            entry.name = std::string(n);
            entry.path = dataFolder.empty() ? entry.name : dataFolder + "\\" + entry.name;
            struct stat st;
            std::string full = realFolder + "/" + entry.name;
            // stat follows links, so a link to a folder counts as one. If it fails, the entry is
            // still listed, as a file of size 0.
            if (::stat(full.c_str(), &st) == 0) {
                entry.folder = S_ISDIR(st.st_mode);
                entry.size = entry.folder ? 0 : int64_t(st.st_size);
            }
            here.push_back(std::move(entry));
        }
        ::closedir(d);
    }
    std::sort(here.begin(), here.end(), [](const DirEntry& a, const DirEntry& b) {
        int c = CompareNoCaseAscii(a.name, b.name);
        // Names equal but for case are ordered by their exact bytes, so the order does not depend
        // on what readdir returns first.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    // The folder is closed by now, so a deep recursion holds only one directory open at a time.
    for (DirEntry& e : here) {
        bool match = WildcardMatch(wildcard, e.name);
        bool descend = recursive && e.folder;
        // Both paths are built before the entry is moved into out, as the recursion still needs
        // them.
        std::string real = realFolder + "/" + e.name;
        std::string data = e.path;
        if (match) out.push_back(std::move(e));
        if (descend) ScanInto(real, data, wildcard, recursive, out);
    }
}

} // namespace

bool FileExists(std::string_view name) {
    struct stat st;
    return ::stat(ResolvePath(name).c_str(), &st) == 0;
}

bool IsFolder(std::string_view name) {
    struct stat st;
    return ::stat(ResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSize(std::string_view name) {
    struct stat st;
    if (::stat(ResolvePath(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

FILE* OpenFile(std::string_view name, const char* mode) {
    std::string path = ResolvePath(name);
    struct stat st;
    // On Linux, fopen can open a folder for reading and fail only at the first read, so folders
    // are refused here.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return std::fopen(path.c_str(), mode);
}

namespace {
template <class Bytes>
bool ReadWholeFileInto(std::string_view name, Bytes& out) {
    out.clear();
    FILE* f = OpenFile(name, "rb");
    if (!f) return false;
    // Read straight into the buffer at the size the file has now, then keep
    // going in case it grew meanwhile.
    struct stat st;
    size_t expected = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? size_t(st.st_size) : 0;
    size_t have = 0;
    // The extra byte gives the read that finds the end somewhere to go. A 100-byte file gets 101:
    // the first read returns 100, the second 0, and the buffer never grows.
    out.resize(expected + 1);
    for (;;) {
        if (have == out.size()) out.resize(out.size() + 65536);
        size_t got = std::fread(out.data() + have, 1, out.size() - have, f);
        if (got == 0) break;
        have += got;
    }
    out.resize(have);
    // After a read error the result is false, but out keeps the bytes that did arrive.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
} // namespace

bool ReadWholeFile(std::string_view name, std::vector<uint8_t>& out) { return ReadWholeFileInto(name, out); }
bool ReadWholeFile(std::string_view name, UnclearedVector<uint8_t>& out) { return ReadWholeFileInto(name, out); }

bool WriteWholeFile(std::string_view name, const void* data, size_t size) {
    FILE* f = OpenFile(name, "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;   // an empty file may come with no buffer
    // Buffered bytes may reach the disk only at fclose, so its result counts too. It stands first
    // so that the file is closed even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool WriteFileAtomic(std::string_view name, const void* data, size_t size) {
    const std::string path = ResolvePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    // The same folder means the same file system, without which rename could not replace the file
    // in one step.
    const std::string temporary = path + std::string(kAtomicTemporarySuffix);
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    // Runs only once every byte is written and the file closed, so a failed write never replaces
    // the old file.
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool CopyFile(std::string_view from, std::string_view to) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(from, bytes)) return false;
    // The source is wholly in memory before the target is opened, so a failed read leaves the
    // target untouched.
    return WriteWholeFile(to, bytes.data(), bytes.size());
}

bool DeleteFile(std::string_view name) {
    std::string path = ResolvePath(name);
    if (::unlink(path.c_str()) == 0) return true;
    return errno == ENOENT;
}

bool MakeFolder(std::string_view name) {
    std::string path = ResolvePath(name);
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    // errno is tested before stat can change it. The name may exist as a plain file, which is a
    // failure.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<DirEntry> ScanFolder(std::string_view pattern, bool recursive) {
    size_t cut = pattern.find_last_of("\\/");
    // "fx\*.fx" gives folder "fx" and wildcard "*.fx". Without a separator the folder is empty and
    // the entries' paths are bare names.
    std::string folder = cut == std::string_view::npos ? std::string() : std::string(pattern.substr(0, cut));
    std::string_view wildcard = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    std::replace(folder.begin(), folder.end(), '/', '\\');
    std::vector<DirEntry> out;
    ScanInto(ResolvePath(folder), folder, wildcard, recursive, out);
    return out;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // MatchFrom would want a dot for "*.*" and miss a name such as "readme", so that pattern is
    // answered here.
    if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
    return MatchFrom(pattern, name);
}

} // namespace plat
