// The sprite manager (stand-in: no sprites yet).
#include "render/SpriteMgr.h"

#include "app/StandInCalls.h"

class SpriteMgr SpriteMgr;

void SpriteMgr::Update() { NoteStandInCall("SpriteMgr::Update"); }
