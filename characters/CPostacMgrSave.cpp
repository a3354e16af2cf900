// The characters' block of a saved game.
#include "characters/CPostacMgr.h"

// The characters' own block comes later: for now it is empty, written and read as nothing.
bool CPostacMgr::Save(FILE*) { return true; }
bool CPostacMgr::Load(FILE*) { return true; }
