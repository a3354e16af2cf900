// Walking the route at the pace of the feet, doors on the way, contact,
// turning and aiming, placing the body and the weapon, riding, the ground
// probe and fleeing from hazards.
// (Stand-in bodies until this file is written.)
#include "characters/CPostacMgr.h"

float CPostacMgr::UpdateFootsteps(strpostac*) {
    NoteCall("CPostacMgr::UpdateFootsteps");
    return 1.0f;
}
void CPostacMgr::UpdatePathMove(strpostac*) { NoteCall("CPostacMgr::UpdatePathMove"); }
bool CPostacMgr::OpenDoorAhead(const Vec3*, const Vec3*, bool) { return false; }
bool CPostacMgr::CheckContact(strpostac*) {
    NoteCall("CPostacMgr::CheckContact");
    return false;
}
void CPostacMgr::UpdateRotation(strpostac*) { NoteCall("CPostacMgr::UpdateRotation"); }
void CPostacMgr::UpdateTurns(strpostac*) { NoteCall("CPostacMgr::UpdateTurns"); }
void CPostacMgr::SetPosition(strpostac*, const Vec3*, const ERotation*) { NoteCall("CPostacMgr::SetPosition"); }
void CPostacMgr::UpdatePozycjeGanow(strpostac*) { NoteCall("CPostacMgr::UpdatePozycjeGanow"); }
void CPostacMgr::UpdateJazde(strpostac*) { NoteCall("CPostacMgr::UpdateJazde"); }
int CPostacMgr::ProbeGround(Vec3*) {
    NoteCall("CPostacMgr::ProbeGround");
    return 0;
}
bool CPostacMgr::StartFlee(strpostac*) { return false; }
