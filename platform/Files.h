// File operations on data-file names: every name goes through the resolver,
// so "Scripts\Items.txt" finds scripts/items.txt.
#pragma once
#include "platform/Uncleared.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

bool FileExists(std::string_view name);   // a file or a folder
bool IsFolder(std::string_view name);
int64_t FileSize(std::string_view name);   // -1 when missing

// fopen on the resolved name ("rb", "wb", "a+", ...).
FILE* OpenFile(std::string_view name, const char* mode);
bool ReadWholeFile(std::string_view name, std::vector<uint8_t>& out);
// The same into a buffer that is not cleared first, for large files read to be
// parsed at once.
bool ReadWholeFile(std::string_view name, UnclearedVector<uint8_t>& out);
bool WriteWholeFile(std::string_view name, const void* data, size_t size);
// Writes the bytes beside the file first, under the file's name followed by
// kAtomicTemporarySuffix, then puts them in the file's place in one step: a
// reader sees the old file or the new one, never half of it. False, with the
// old file (if any) untouched and no temporary left, when either step fails.
bool WriteFileAtomic(std::string_view name, const void* data, size_t size);
inline constexpr std::string_view kAtomicTemporarySuffix = ".tmp";

bool CopyFile(std::string_view from, std::string_view to);   // overwrites
bool DeleteFile(std::string_view name);                        // missing is no error
bool MakeFolder(std::string_view name);                        // existing is no error

struct DirEntry {
    std::string name;     // the leaf as stored on disk
    std::string path;     // a data-file name: the pattern's folder, backslash, relative path
    bool folder = false;
    int64_t size = 0;
};

// Lists what matches a pattern such as "fx\*.fx" or "scripts\mesh_sockets\*.*":
// the folder part is resolved, the last part is a wildcard (* and ?, any case;
// "*.*" and "*" match everything). Entries come in case-insensitive name order,
// "." and ".." never. A recursive scan descends into every subfolder (matching
// or not) right after the folder's own entry would stand, and its entries'
// paths carry the subfolder ("textures\walls\brick.tga").
std::vector<DirEntry> ScanFolder(std::string_view pattern, bool recursive = false);

// Windows-style wildcard match without regard to ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

} // namespace plat
