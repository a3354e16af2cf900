// CSoundCache: the wave cache, a fixed table of 550 named waves read ahead of
// time (precaching) so that creating a sound needs no disk access. Waves live
// for one world: the sound manager empties the cache at world changes.
#pragma once
#include "audio/WaveFile.h"

#include <memory>

struct CSoundCacheEntry {
    static constexpr int kNameSize = 256;   // 255 characters and a terminator

    bool used = false;
    char name[kNameSize] = "";
    double loadTime = 0.0;   // the engine's level clock when the wave was read
    std::unique_ptr<CWaveFile> wave;
};

class CSoundCache {
public:
    static constexpr unsigned kEntries = 550;

    // Makes sure the named wave is cached: true when it already is (names
    // compare without regard to ASCII case) or once it has been read. A full
    // table first gives up its earliest-loaded entry (the lowest index among
    // equals); when the read then fails that entry stays empty. False for a
    // null name, a name over 255 characters or a file that cannot be read.
    bool LoadToCache(const char* name);
    bool IsCached(const char* name) const;
    // The first used entry of that name, in table order.
    bool Find(const char* name, CSoundCacheEntry** out);
    // Frees an entry's wave; an index of 550 or more does nothing.
    void Unload(unsigned index);
    // Unloads the first entry of that name; false when there is none.
    bool UnloadByName(const char* name);
    void Clear();

    // The number of used entries.
    unsigned Count() const;
    const CSoundCacheEntry& Entry(unsigned index) const { return m_Entries[index]; }

private:
    int IndexOf(const char* name) const;

    CSoundCacheEntry m_Entries[kEntries];
};

extern CSoundCache SoundCache;
