// Phase changes: a phase's entry actions in their fixed order, how a phase
// ends and which follows, falling asleep and waking, Bezier phases.
// (Stand-in bodies until this file is written.)
#include "characters/CPostacMgr.h"

void CPostacMgr::SetFaza(strpostac* character, const char* phase, int) {
    NoteCall("CPostacMgr::SetFaza");
    if (!character || !character->pDsc) return;
    if (strFaza* found = FindPhase(character->pDsc, phase)) {
        character->pActFaza = found;
        character->fPhaseTime = 0;
    }
}
void CPostacMgr::StartPhase(strpostac*, strFaza*) { NoteCall("CPostacMgr::StartPhase"); }
void CPostacMgr::StartPhaseAnimation(strpostac*, bool) { NoteCall("CPostacMgr::StartPhaseAnimation"); }
bool CPostacMgr::IsAnimationDone(strpostac*) { return true; }
void CPostacMgr::CheckPhaseEnd(strpostac*) { NoteCall("CPostacMgr::CheckPhaseEnd"); }
void CPostacMgr::StartSuspended(strpostac* character) {
    NoteCall("CPostacMgr::StartSuspended");
    if (character) character->bSuspended = true;
}
void CPostacMgr::UpdateSuspended(strpostac*) { NoteCall("CPostacMgr::UpdateSuspended"); }
void CPostacMgr::WakeUp(strpostac*) { NoteCall("CPostacMgr::WakeUp"); }
void CPostacMgr::StartBezier(strpostac*) { NoteCall("CPostacMgr::StartBezier"); }
void CPostacMgr::StopBezier(strpostac*) { NoteCall("CPostacMgr::StopBezier"); }
void CPostacMgr::UpdateBezier(strpostac*) { NoteCall("CPostacMgr::UpdateBezier"); }
bool CPostacMgr::HasContactPhases(strpostac* character) {
    return character && character->pActFaza && character->pActFaza->on_kontakt.count > 0;
}

void CPostacMgr::SetFazaOnPlayerDeath() {
    NoteCall("CPostacMgr::SetFazaOnPlayerDeath");
    for (strpostac& c : m_Characters) {
        if (!c.IsLiving() || !c.pDsc) continue;
        SetFaza(&c, c.pDsc->smierc_gracza[0] ? c.pDsc->smierc_gracza : c.pDsc->default_faza, 0);
    }
}
