// The per-frame step of every character: the hazard list, then each live
// character's fixed sequence of perception, movement, turning, shooting,
// phase end and suspension.
// (Stand-in bodies until this file is written.)
#include "characters/CPostacMgr.h"

#include "engine/EEngine.h"

void CPostacMgr::Update() {
    NoteCall("CPostacMgr::Update");
    fFrameTime = Engine.m_fFrameTime;
    TnijAlarmy();
    for (strpostac& c : m_Characters)
        if (c.used && c.bDelete) DeleteCharacter(&c);
}
void CPostacMgr::UpdatePostac(strpostac*) { NoteCall("CPostacMgr::UpdatePostac"); }
void CPostacMgr::RegenerateHealth(strpostac*) { NoteCall("CPostacMgr::RegenerateHealth"); }
void CPostacMgr::UpdateWeapons(strpostac*) { NoteCall("CPostacMgr::UpdateWeapons"); }
