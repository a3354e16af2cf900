// What the rest of the game and the character update already call of the
// characters' partner runs and a multiplayer client's bot moves: each does the
// least until those are built, and notes its call.
#include "characters/CPostacMgr.h"

#include "engine/EEngine.h"

void CPostacMgr::PartnerRunTo(const char*, const char*, const char*) { NoteCall("CPostacMgr::PartnerRunTo"); }

void CPostacMgr::PartnerUpdateRunTo(strpostac*) { NoteCall("CPostacMgr::PartnerUpdateRunTo"); }
void CPostacMgr::UpdateBotMove(strpostac*) { NoteCall("CPostacMgr::UpdateBotMove"); }
