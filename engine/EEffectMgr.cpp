// The effect manager (stand-in: no effects yet).
#include "engine/EEffectMgr.h"

#include "app/StandInCalls.h"

EEffectMgr EffectMgr;

void EEffectMgr::OnLostDevice() { NoteStandInCall("EEffectMgr::OnLostDevice"); }

void EEffectMgr::OnResetDevice() { NoteStandInCall("EEffectMgr::OnResetDevice"); }
