// Keeping the characters' models and voices loaded before they are needed: a
// respawner names its description at world load, and the description's model
// goes into a hidden object far out of the world while its voice set is read.
#include "base/CallNotes.h"
#include "characters/CPostacMgr.h"
#include "engine/LoadTimes.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "game/CMainGame.h"

#include <cstdio>

namespace {

// Where the kept models stand: nobody ever sees or meets them there.
constexpr float kFarAway = -9999999.0f;

const char* BaseVoiceFolder(int32_t soundCategory, bool altVoices) {
    switch (soundCategory) {
    case 0: return altVoices ? "voices\\EnemyRF" : "voices\\EnemyRM";
    case 2: return "voices\\EnemyB";
    case 3: return "voices\\EnemyRM";
    case 4: return "voices\\EnemyOT";
    case 5: return altVoices ? "voices\\EnemySM" : "voices\\EnemyOT";
    default: return "voices\\EnemyAQ";
    }
}

}  // namespace

void CPostacMgr::VoiceFolder(int32_t soundCategory, bool altVoices, char* folder, size_t folderSize, char* pattern,
                             size_t patternSize) {
    const char* base = BaseVoiceFolder(soundCategory, altVoices);
    // The alternative sets live beside the usual ones, with an N after the name.
    if (folder && folderSize) std::snprintf(folder, folderSize, altVoices ? "%sN" : "%s", base);
    if (pattern && patternSize) std::snprintf(pattern, patternSize, altVoices ? "%sN\\*.wav" : "%s\\*.wav", base);
}

void CPostacMgr::PrecacheDescription(const char* name) {
    NoteCall("CPostacMgr::PrecacheDescription");
    if (!name || !*name) return;
    loadtimes::Step step(loadtimes::Part::kCharacters);
    // The loading screen counts every request, also those that load nothing.
    Console.AddLoadingProgress(1);
    strPostacDsc* description = FindDescription(name);
    if (!description || description->precached) return;
    description->precached = true;
    PrecacheModel(description->model);
    char folder[64], pattern[80];
    VoiceFolder(description->sound_category, GameSettings.m_bVoices, folder, sizeof folder, pattern, sizeof pattern);
    MainGame.PrecacheSoundDir(pattern, folder);
}

void CPostacMgr::PrecacheModel(const char* file) {
    if (!file || !*file) return;
    for (const char* kept : precachedModelNames)
        if (CompareNoCase(kept, file) == 0) return;
    for (int i = 0; i < kPrecachedModels; ++i) {
        if (precachedModels[i]) continue;
        const Vec3 position{kFarAway, kFarAway, kFarAway};
        precachedModels[i] = Engine.AddObjectFromFile(OT_SKINMESH, file, OF_VISIBLE, DISCARD_ALL_PHYSICS, &position,
                                                      nullptr);
        if (precachedModels[i]) CopyText(precachedModelNames[i], sizeof precachedModelNames[i], file);
        return;
    }
}

void CPostacMgr::ReleasePrecachedModels() {
    for (int i = 0; i < kPrecachedModels; ++i) {
        Engine.DeleteObject(precachedModels[i]);
        precachedModels[i] = nullptr;
        precachedModelNames[i][0] = 0;
    }
}
