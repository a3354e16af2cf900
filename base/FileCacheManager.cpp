// The file cache: whole files in memory, read line by line through handles.
#include "base/FileCacheManager.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstring>
#include <vector>

// Holds whole files in a fixed array of entries and reads them through handles from a second fixed
// array. Open finds the file by name or loads it, then binds a free handle to the entry; each
// handle keeps its own position, so several can read one file independently. Closing a handle
// leaves the file cached. DropFile and Shutdown release the memory, and both reset the handles
// concerned first, so that none is left pointing at a freed entry.
class FileCacheManager FileCacheManager;

void FileCacheManager::Shutdown() {
    for (FileCacheHandle& h : m_Handles) h = FileCacheHandle();
    for (FileCacheEntry& e : m_Files) {
        e.used = false;
        e.name[0] = 0;
        e.size = 0;
        e.data.reset();
    }
}

// Returns the index of the slot taken, or -1. The entry is filled only after every check has
// passed, so a failed load leaves the slot free. It does not look for an entry already holding the
// file; Open calls Find first for that.
int FileCacheManager::LoadFile(const char* path) {
    if (!path || !*path) return -1;
    int index = -1;
    for (int i = 0; i < kMaxFiles; ++i)
        if (!m_Files[i].used) {
            index = i;
            break;
        }
    if (index < 0) {
        Console.PrintConcat2("ERROR in FileCacheManager: no more free space in cache! file: ", path);
        return -1;
    }
    // Find compares the full path with the stored name, so a name cut to fit would never match
    // again.
    if (std::strlen(path) > size_t(FileCacheEntry::kMaxName)) {
        Console.PrintConcat2("ERROR in FileCacheManager: file name too long: ", path);
        return -1;
    }
    std::string real;
    if (!plat::ResolveDataPath(path, real)) return -1;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(real, bytes)) return -1;
    if (bytes.size() > size_t(INT32_MAX)) {
        Console.PrintConcat2("ERROR in FileCacheManager: file too large: ", path);
        return -1;
    }
    FileCacheEntry& e = m_Files[index];
    e.size = int32_t(bytes.size());
    e.data = std::make_unique<uint8_t[]>(bytes.size() ? bytes.size() : 1);
    if (!bytes.empty()) std::memcpy(e.data.get(), bytes.data(), bytes.size());
    CopyText(e.name, sizeof e.name, path);
    e.used = true;
    return index;
}

FileCacheEntry* FileCacheManager::Find(const char* path) {
    if (!path) return nullptr;
    for (FileCacheEntry& e : m_Files)
        if (e.used && CompareNoCase(e.name, path) == 0) return &e;
    return nullptr;
}

void FileCacheManager::DropFile(const char* path) {
    FileCacheEntry* e = Find(path);
    if (!e) return;
    // A handle left on the entry would read freed memory, or another file that
    // later takes the entry.
    for (FileCacheHandle& h : m_Handles)
        if (h.entry == e) h = FileCacheHandle();
    e->used = false;
    e->name[0] = 0;
    e->size = 0;
    e->data.reset();
}

FileCacheHandle* FileCacheManager::Open(const char* path) {
    FileCacheEntry* e = Find(path);
    if (!e) {
        int index = LoadFile(path);
        if (index < 0) return nullptr;
        e = &m_Files[index];
    }
    for (FileCacheHandle& h : m_Handles)
        if (!h.used) {
            h.used = true;
            h.entry = e;
            h.position = 0;
            return &h;
        }
    Console.PrintConcat2("ERROR in FileCacheManager: no more free file handles! file: ", path);
    return nullptr;
}

bool FileCacheManager::Readable(const FileCacheHandle* handle) const {
    return handle && handle->used && handle->entry && handle->entry->used;
}

// Text that does not fit stays for the next call. With size 4, "abc" fills the buffer before its
// line end is read, so the following call returns an empty line; ReadWholeLine consumes that line
// end.
void FileCacheManager::ReadLine(FileCacheHandle* handle, char* buffer, int size) {
    if (!Readable(handle) || !buffer || size <= 0) return;
    const FileCacheEntry& e = *handle->entry;
    int32_t& pos = handle->position;
    int i = 0;
    for (; i < size - 1; ++i) {
        // A CR as the last byte moves the position one past the size, so it is brought back here.
        if (pos >= e.size) {
            pos = e.size;
            break;
        }
        uint8_t c = e.data[size_t(pos)];
        if (c == '\n') {
            ++pos;
            break;
        }
        if (c == '\r') {
            pos += 2;   // the first half of a CR LF pair
            break;
        }
        buffer[i] = char(c);
        ++pos;
    }
    buffer[i] = 0;
}

namespace {

// Moves past the line end at the position, as ReadLine does: a LF is one
// byte, a CR is taken as the first half of a CR LF pair; true when there was
// one.
bool SkipLineEnd(const FileCacheEntry& e, int32_t& pos) {
    if (pos >= e.size) return false;
    const uint8_t c = e.data[size_t(pos)];
    if (c == '\n') {
        ++pos;
        return true;
    }
    if (c != '\r') return false;
    pos += 2;
    return true;
}

} // namespace

// With size 4, "abcdef" followed by a line "xy" gives "abc" and false, the rest being skipped; the
// next call gives "xy" and true. At the end of the data it also returns true, with an empty
// buffer, so a reading loop has to ask IsEof.
bool FileCacheManager::ReadWholeLine(FileCacheHandle* handle, char* buffer, int size) {
    if (!Readable(handle) || !buffer || size <= 0) return false;
    const FileCacheEntry& e = *handle->entry;
    int32_t& pos = handle->position;
    int i = 0;
    while (pos < e.size && i < size - 1) {
        const uint8_t c = e.data[size_t(pos)];
        if (c == '\n' || c == '\r') break;
        buffer[i++] = char(c);
        ++pos;
    }
    buffer[i] = 0;
    // A line that exactly fills the buffer still counts as whole when its end
    // (or the data's) comes next.
    if (pos >= e.size || SkipLineEnd(e, pos)) return true;
    while (pos < e.size && !SkipLineEnd(e, pos)) ++pos;
    return false;
}

// An unreadable handle gives false too, so a loop that runs until the end must check the result of
// Open first.
bool FileCacheManager::IsEof(FileCacheHandle* handle) {
    if (!Readable(handle)) return false;
    if (handle->position < handle->entry->size) return false;
    handle->position = handle->entry->size;
    return true;
}

// A later Open may give out this same handle again, so the caller must not use the pointer after
// closing it.
void FileCacheManager::Close(FileCacheHandle* handle) {
    if (handle) handle->used = false;
}

int FileCacheManager::CountFiles() const {
    int n = 0;
    for (const FileCacheEntry& e : m_Files) n += e.used ? 1 : 0;
    return n;
}

int FileCacheManager::CountHandles() const {
    int n = 0;
    for (const FileCacheHandle& h : m_Handles) n += h.used ? 1 : 0;
    return n;
}
