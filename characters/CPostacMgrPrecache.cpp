// Keeping the characters' models and voices loaded before they are needed.
#include "characters/CPostacMgr.h"

void CPostacMgr::PrecacheDescription(const char*) { NoteCall("CPostacMgr::PrecacheDescription"); }
void CPostacMgr::PrecacheModel(const char*) {}
void CPostacMgr::ReleasePrecachedModels() {}
void CPostacMgr::VoiceFolder(int32_t, bool, char* folder, size_t folderSize, char* pattern, size_t patternSize) {
    if (folder && folderSize) folder[0] = 0;
    if (pattern && patternSize) pattern[0] = 0;
}
