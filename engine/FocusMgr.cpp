// The focus object (stand-in: no device loss yet).
#include "engine/FocusMgr.h"

#include "engine/CallNotes.h"
#include "engine/D3DMain.h"

class FocusMgr FocusMgr;

void FocusMgr::Init() {
    NoteCall("FocusMgr::Init");
    m_bOnFocus = true;
}

void FocusMgr::Shutdown() { NoteCall("FocusMgr::Shutdown"); }

bool FocusMgr::TestCooperativeLevel() {
    NoteCall("FocusMgr::TestCooperativeLevel");
    return g_D3DMain.m_bInitialized && m_bOnFocus;
}
