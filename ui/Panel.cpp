// The HUD object.
#include "ui/Panel.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"

#include <algorithm>
#include <cstring>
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
    for (char* line : m_szSubtitle) line[0] = 0;
    m_nBlackFrames = 0;
    m_fBlackOverlayAlpha = 0.0f;
    m_iUseState = 0;
    m_bTargetFriend = m_bTargetEnemy = false;
    m_szTargetName[0] = 0;
    m_iTargetColor = 0;
    m_fTargetMeter = -1.0f;
    m_fTargetMeterMax = 0.0f;
    m_hPickupTarget = nullptr;
    ResetEffects();
}

void Panel::ShowSubtitle(const char* text) {
    NoteCall("Panel::ShowSubtitle");
    if (!text || !*text) return;
    char lines[3][kSubtitleBytes] = {};
    CopyText(lines[0], sizeof lines[0], text);
    // Line 1 up to the first '*', line 2 up to the next, line 3 the rest.
    for (int i = 0; i < 2; ++i) {
        char* star = std::strchr(lines[i], '*');
        if (!star) break;
        *star = 0;
        CopyText(lines[i + 1], sizeof lines[i + 1], star + 1);
    }
    SetSubtitleLines(lines[0], lines[1], lines[2]);
}

void Panel::SetSubtitleLines(const char* line1, const char* line2, const char* line3) {
    NoteCall("Panel::SetSubtitleLines");
    const char* given[3] = {line1, line2, line3};
    for (int i = 0; i < 3; ++i) CopyText(m_szSubtitle[i], sizeof m_szSubtitle[i], given[i]);
}

void Panel::Render() {
    NoteCall("Panel::Render");
    // A load starts the fade at 1; it clears in two seconds unless a scripted
    // blackout or a lost mission holds it.
    if (m_fFade > 0 && !m_bBlackout && !m_bMissionLost)
        m_fFade = std::max(0.0f, m_fFade - kFadePerSecond * Engine.m_fFrameTime);
}
