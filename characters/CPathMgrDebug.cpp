// Drawing the navigation graph for debugging.
#include "characters/CPathMgr.h"

void CPathMgr::RenderDebug() { NoteCall("CPathMgr::RenderDebug"); }
