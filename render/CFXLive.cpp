// Live effects: starting and ending them, world entry and exit.
#include "render/CFX.h"

#include "base/CallNotes.h"

#include <cstring>

CFX FX;

void strFX::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    orientation = ERotation{};
}

CFX::CFX() = default;
CFX::~CFX() = default;

void CFX::Reset() {
    for (strFX& fx : m_FX) fx.Clear();
    for (strFXDesc& d : m_Cache) d.Clear();
    for (SpriteGroup& g : m_Groups) g = SpriteGroup{};
    m_pStreakVB.Reset();
    m_nStreaks = 0;
    m_bStreaks = false;
    m_nBloodDrops = m_nBloodStains = 0;
    m_fFrameTime = 0;
    m_nRendered = m_nLimited = 0;
}

strFX* CFX::AddFX(const strFXDesc* desc, HOBJECT, const char*, bool) { NoteCall("CFX::AddFX"); return desc ? &m_FX[0] : nullptr; }
strFX* CFX::AddFXByName(const char*, const Vec3*, const ERotation*) { NoteCall("CFX::AddFXByName"); return nullptr; }
strFX* CFX::AddFXAt(const strFXDesc* desc, const Vec3*, const ERotation*) { NoteCall("CFX::AddFXAt"); return AddFX(desc); }
strFX* CFX::AddFXAttached(const char*, HOBJECT, const char*, bool) { NoteCall("CFX::AddFXAttached"); return nullptr; }
void CFX::RemoveFX(int) { NoteCall("CFX::RemoveFX");}
void CFX::RemoveAllFX() { NoteCall("CFX::RemoveAllFX");}
void CFX::OnEnterWorld() { NoteCall("CFX::OnEnterWorld");}
void CFX::OnExitWorld() { NoteCall("CFX::OnExitWorld");}
int CFX::CountLive() const { return 0; }
