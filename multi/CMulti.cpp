// The multiplayer manager: its life so far; the wire messages live in
// CMultiMessages*.cpp.
#include "multi/CMulti.h"

#include "base/CallNotes.h"
#include "base/TextUtils.h"

CMulti Multi;

void CMulti::OnEngineStart() { NoteCall("CMulti::OnEngineStart"); }

void CMulti::OnEngineShutdown() { NoteCall("CMulti::OnEngineShutdown"); }

void CMulti::Reset() {
    std::lock_guard lock(m_Lock);
    m_iNetMode = 0;
    m_iGameMode = 0;
    m_bGameStarted = false;
    m_bServerReady = false;
    m_bGameOver = false;
    m_bSessionLost = false;
    m_Session = strMultiSession();
    for (strMultiPlayer& p : m_Players) p = strMultiPlayer();
    m_nPickups = 0;
    m_szLastPickup[0] = 0;
    m_nItemSpawns = 0;
    m_iWeaponState = 0;
    m_iMySlot = 0;
    m_iLastAttacker = -1;
    m_vLastHitPosition = Vec3{};
    ResetMessages();
}

