// The menu's life, entries, page changes, pointer, buttons, sliders, text
// editing, keys, Update and Render.
// PENDING: the framework replaces this file; until then the menu only switches
// on and off, and Escape returns to a loaded world.
#include "ui/CMenu.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "game/SaveMgr.h"
#include "platform/Keys.h"

CMenu Menu;

CMenu::CMenu() = default;
CMenu::~CMenu() { ClearEntries(); }

void CMenu::Reset() {
    ClearEntries();
    m_bOn = false;
    m_iPage = kPageMain;
}

void CMenu::On() {
    NoteCall("CMenu::On");
    if (m_bOn) return;
    SaveMgr.CaptureThumbnail();
    m_bOn = true;
    GameSettings.m_bGameActive = false;
}

void CMenu::Off() {
    if (!m_bOn) return;
    m_bOn = false;
    SaveMgr.ReleaseThumbnail();
    GameSettings.m_bGameActive = true;
}

void CMenu::OnKeyDown(int virtualKey) {
    NoteCall("CMenu::OnKeyDown");
    if (virtualKey == plat::VK_ESCAPE && Engine.m_bWorldLoaded) Off();
}

void CMenu::OnKeyUp(int) { NoteCall("CMenu::OnKeyUp"); }
void CMenu::Update() { NoteCall("CMenu::Update"); }
void CMenu::Render() { NoteCall("CMenu::Render"); }
void CMenu::OnEnterWorld() { NoteCall("CMenu::OnEnterWorld"); }
void CMenu::OnExitWorld() { NoteCall("CMenu::OnExitWorld"); }
void CMenu::LoadResources() {}
void CMenu::UnloadResources() {}

int CMenu::AddEntry(int, const char*, float, float, float, bool, int, bool, bool, bool) { return -1; }
submenu* CMenu::SetEntryText(int, const char*, bool, bool) { return nullptr; }
const char* CMenu::GetEntryText(int) const { return ""; }
submenu* CMenu::FindEntry(int) const { return nullptr; }
void CMenu::ClearEntries() {}
void CMenu::GoToPage(int, bool) {}
void CMenu::BuildPage() {}
void CMenu::OnRelease(submenu*) {}
void CMenu::EditKey(int) {}
void CMenu::AddSlider(float, float, float, float, float*) {}
void CMenu::DrawPicture(ERect&, float, float, float, float, uint32_t) {}
void CMenu::DrawPanel(ERect&, float, float, float, float) {}
void CMenu::DrawShadowedText(const char*, float, float, uint32_t, float, bool, bool) {}
bool CMenu::PointerInside(float, float, float, float) const { return false; }
