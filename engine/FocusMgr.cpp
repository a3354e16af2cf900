// The focus object (stand-in: no device loss yet).
#include "engine/FocusMgr.h"

#include "app/StandInCalls.h"
#include "engine/D3DMain.h"

class FocusMgr FocusMgr;

void FocusMgr::Init() {
    NoteStandInCall("FocusMgr::Init");
    m_bOnFocus = true;
}

void FocusMgr::Shutdown() { NoteStandInCall("FocusMgr::Shutdown"); }

bool FocusMgr::TestCooperativeLevel() {
    NoteStandInCall("FocusMgr::TestCooperativeLevel");
    return g_D3DMain.m_bInitialized && m_bOnFocus;
}
