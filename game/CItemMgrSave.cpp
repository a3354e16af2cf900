// The items' block of saved games: one 182-byte record per item lying in the
// world or carried, then a 0 byte.
#include "game/CItemMgr.h"

bool CItemMgr::SaveGame(FILE*) { return true; }
bool CItemMgr::LoadGame(FILE*) { return true; }
