// The HUD object.
#include "ui/Panel.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"

#include <algorithm>
#include <iterator>

class Panel Panel;

void Panel::OnEnterWorld() {
    NoteCall("Panel::OnEnterWorld");
    m_HudColor = GameSettings.m_bFirstHero ? kColorFirstHero : kColorSecondHero;
}

void Panel::Reset() {
    m_ConnectionList.Release();
    m_ConnectionList2.Release();
    m_bLetterbox = m_bSniperScope = m_bZoomScope = false;
    m_fCameraReturn = 0;
    m_nCameraBlend = 0;
    m_bBlackout = false;
    std::fill(std::begin(m_vRedPoints), std::end(m_vRedPoints), Vec3{});
    m_nRedPoints = 0;
    std::fill(std::begin(m_vGreenPoints), std::end(m_vGreenPoints), Vec3{});
    m_nGreenPoints = 0;
    m_bMissionLost = false;
    m_fFade = 0.0f;
    m_HudColor = kColorFirstHero;
}
