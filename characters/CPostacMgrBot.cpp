// Multiplayer bots and bot phases: the lower-body walk chosen from the move
// and the target, the upper body and the idle stance.
// (Stand-in bodies until this file is written.)
#include "characters/CPostacMgr.h"

#include <cstdio>

bool CPostacMgr::BotUpdateWWezleBiegu(strpostac*, bool, bool) {
    NoteCall("CPostacMgr::BotUpdateWWezleBiegu");
    return true;
}
void CPostacMgr::BotUpdate(strpostac*) { NoteCall("CPostacMgr::BotUpdate"); }
void CPostacMgr::BotAnimationName(bool, int, int, char* out, size_t capacity) {
    if (capacity) out[0] = 0;
}
