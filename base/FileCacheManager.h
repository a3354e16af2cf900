// FileCacheManager: small text files kept whole in memory and read line by line
// through handles, many times, without touching the disk (the rag-doll lists of
// skinned models). Fixed tables: 500 files and 500 open handles.
#pragma once
#include <cstdint>
#include <memory>

struct FileCacheEntry {
    static constexpr int kMaxName = 261;
    bool used = false;
    char name[kMaxName + 1] = "";   // the path the file was loaded by
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> data;
};

struct FileCacheHandle {
    bool used = false;
    FileCacheEntry* entry = nullptr;
    int32_t position = 0;
};

// The class and its one global object share the name (`FileCacheManager.Open`);
// say `class FileCacheManager` where the type itself is meant.
class FileCacheManager {
public:
    static constexpr int kMaxFiles = 500;
    static constexpr int kMaxHandles = 500;

    FileCacheManager() = default;
    virtual ~FileCacheManager() = default;

    // Drops every file and handle (tests and shut-down).
    void Shutdown();

    // Loads a data file into the first free entry: its index, or -1 (a full table
    // prints a line; a missing file fails quietly). A file already cached is
    // loaded again: callers load each file once.
    int LoadFile(const char* path);
    // Releases the first entry loaded by that path (ignoring case). Handles still
    // open on it are closed, so they read nothing afterwards.
    void DropFile(const char* path);
    // A handle at the start of the cached file (loaded when not cached yet), or
    // null when it cannot be loaded or every handle is in use (with a line).
    FileCacheHandle* Open(const char* path);
    // Reads one line into buffer (size bytes: at most size - 1 characters and a
    // terminator). A line ends at LF or CR; a CR is taken as the first half of
    // a CR LF pair, so a lone CR swallows the character after it. An over-long
    // line comes back in pieces. No tab or text-key processing.
    void ReadLine(FileCacheHandle* handle, char* buffer, int size);
    // The same for readers that take a line whole or not at all: true when the
    // whole line fit (at most size - 1 characters). A longer line gives false
    // with its first size - 1 characters in the buffer, and the rest of it,
    // line end included, is passed over, so the next call reads the next line.
    // False with the buffer untouched for a handle that cannot be read.
    bool ReadWholeLine(FileCacheHandle* handle, char* buffer, int size);
    bool IsEof(FileCacheHandle* handle);
    void Close(FileCacheHandle* handle);

    int CountFiles() const;
    int CountHandles() const;

private:
    FileCacheEntry* Find(const char* path);
    bool Readable(const FileCacheHandle* handle) const;

    FileCacheEntry m_Files[kMaxFiles];
    FileCacheHandle m_Handles[kMaxHandles];
};

extern class FileCacheManager FileCacheManager;
