// A small text file kept whole in memory and read line by line through
// handles, as the lists of skinned models are read: to its end, through
// buffers of the sizes readers use, two handles at once, and a handle left
// open on the file when it is dropped.
#include "base/FileCacheManager.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kName = "models\\fuzz\\ragdoll.txt";

// A line read is ended within the caller's buffer.
void Plausible(const char* buffer, int capacity) {
    if (!std::memchr(buffer, '\0', size_t(capacity)))
        fuzz::Implausible("file cache: a line not ended within its " + std::to_string(capacity) + " bytes");
}

// Reads to the end of the file; a line per call, so a file of n bytes ends
// within n + 1 calls.
void ReadToTheEnd(FileCacheHandle* handle, char* buffer, int capacity, size_t bytes) {
    for (size_t calls = 0; !FileCacheManager.IsEof(handle); ++calls) {
        if (calls > bytes + 1) {
            std::fprintf(stderr, "fuzz: the file cache's line reader stopped moving on\n");
            std::abort();
        }
        FileCacheManager.ReadLine(handle, buffer, capacity);
        Plausible(buffer, capacity);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("models/fuzz/ragdoll.txt", data, size);
    FileCacheHandle* whole = FileCacheManager.Open(kName);
    FileCacheHandle* pieces = FileCacheManager.Open(kName);
    if (whole && pieces) {
        char line[256];
        char piece[3];
        ReadToTheEnd(whole, line, sizeof line, size);
        ReadToTheEnd(pieces, piece, sizeof piece, size);
        FileCacheManager.Close(whole);
        FileCacheManager.DropFile(kName);
        FileCacheManager.ReadLine(pieces, line, sizeof line);
    }
    FileCacheManager.Shutdown();
    return 0;
}
