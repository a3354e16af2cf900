// The multiplayer manager: only the noted chat line so far.
#include "multi/CMulti.h"

#include "app/StandInCalls.h"
#include "app/TextUtils.h"

CMulti Multi;

bool CMulti::SendChat(const char* text) {
    CopyText(m_szLastChat, sizeof m_szLastChat, text);
    return false;
}

void CMulti::OnEngineStart() { NoteStandInCall("CMulti::OnEngineStart"); }

void CMulti::OnEngineShutdown() { NoteStandInCall("CMulti::OnEngineShutdown"); }
