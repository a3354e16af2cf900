// The HUD object.
#include "ui/Panel.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"

class Panel Panel;

void Panel::OnEnterWorld() {
    NoteCall("Panel::OnEnterWorld");
    m_HudColor = GameSettings.m_bFirstHero ? kColorFirstHero : kColorSecondHero;
}
