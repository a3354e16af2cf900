// The multiplayer manager: only the noted chat line so far.
#include "multi/CMulti.h"

#include "base/CallNotes.h"
#include "base/TextUtils.h"

CMulti Multi;

bool CMulti::SendChat(const char* text) {
    CopyText(m_szLastChat, sizeof m_szLastChat, text);
    return false;
}

void CMulti::OnEngineStart() { NoteCall("CMulti::OnEngineStart"); }

void CMulti::OnEngineShutdown() { NoteCall("CMulti::OnEngineShutdown"); }

void CMulti::Reset() { *this = CMulti(); }
