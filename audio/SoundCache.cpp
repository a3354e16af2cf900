// The wave cache: lookup by name, first-free placement and eviction of the
// earliest-loaded wave.
#include "audio/SoundCache.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <cstring>

// Keeps waves in a flat table that is scanned from the front, so a lookup costs at most one pass
// over the entries. LoadToCache picks a slot, reads the file and only then marks the slot used,
// and the other methods find it again through IndexOf. Each used entry owns its wave, so pointers
// obtained through Find stay good only until that entry is unloaded, evicted or cleared.
CSoundCache SoundCache;

int CSoundCache::IndexOf(const char* name) const {
    if (!name) return -1;
    for (unsigned i = 0; i < kEntries; ++i)
        if (m_Entries[i].used && plat::EqualNoCaseAscii(m_Entries[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool CSoundCache::LoadToCache(const char* name) {
    if (!name) return false;
    // A hit leaves loadTime alone, so eviction goes by first load and not by last use.
    if (IndexOf(name) >= 0) return true;
    if (std::strlen(name) >= CSoundCacheEntry::kNameSize) {
        // A cut name would later match a different file, or none.
        Console.Print("ERROR in CSoundCache::LoadToCache(): file name longer than 255 characters");
        return false;
    }

    unsigned slot = kEntries;
    for (unsigned i = 0; i < kEntries && slot == kEntries; ++i)
        if (!m_Entries[i].used) slot = i;
    if (slot == kEntries) {
        slot = 0;
        // The strict comparison keeps the first of equal times: 12, 5, 5 gives slot 1.
        for (unsigned i = 1; i < kEntries; ++i)
            if (m_Entries[i].loadTime < m_Entries[slot].loadTime) slot = i;
        Unload(slot);
    }

    auto wave = std::make_unique<CWaveFile>();
    if (!wave->LoadWaveFromFile(name)) {
        Console.Print("ERROR in CSoundCache::LoadToCache(): LoadWaveFromFile() failed...");
        Console.Print(name);
        return false;
    }
    // Filled only after the read succeeded, so a used entry has a wave and LoadSound can take it
    // without a check.
    CSoundCacheEntry& entry = m_Entries[slot];
    entry.used = true;
    CopyText(entry.name, sizeof entry.name, name);
    // The level clock: the oldest wave of the level is the one to go first.
    entry.loadTime = Engine.TotalTime();
    entry.wave = std::move(wave);
    return true;
}

bool CSoundCache::IsCached(const char* name) const { return IndexOf(name) >= 0; }

bool CSoundCache::Find(const char* name, CSoundCacheEntry** out) {
    const int i = IndexOf(name);
    if (i < 0) return false;
    if (out) *out = &m_Entries[i];
    return true;
}

void CSoundCache::Unload(unsigned index) {
    if (index >= kEntries) return;
    // Clearing the flag alone would free the slot but keep the samples in memory.
    CSoundCacheEntry& entry = m_Entries[index];
    entry.wave.reset();
    entry.used = false;
    entry.name[0] = '\0';
    entry.loadTime = 0.0;
}

bool CSoundCache::UnloadByName(const char* name) {
    const int i = IndexOf(name);
    if (i < 0) return false;
    Unload(static_cast<unsigned>(i));
    return true;
}

void CSoundCache::Clear() {
    for (unsigned i = 0; i < kEntries; ++i) Unload(i);
}

unsigned CSoundCache::Count() const {
    unsigned n = 0;
    for (const CSoundCacheEntry& e : m_Entries) n += e.used ? 1 : 0;
    return n;
}
