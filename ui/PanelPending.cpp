// The screen effects, scopes, icons, radar and end screens of the HUD: empty
// until their own files take them over (this file then goes).
#include "ui/Panel.h"

#include "base/CallNotes.h"

#include <algorithm>

void Panel::AddScreenBlood(const Vec3* /*source*/) { NoteCall("Panel::AddScreenBlood"); }
void Panel::AddBloodDrop() {}
void Panel::StartHitDirection(const Vec3* /*source*/) {}
void Panel::AddLensDrop(float /*x*/, float /*y*/, int /*variant*/) {}
void Panel::UpdateBloodDrops() {}
void Panel::UpdateLensDrops() {}
void Panel::ClearBloodDrops() {}
void Panel::ClearLensDrops() {}
void Panel::RemoveBloodDrop(strBloodDrops* /*drop*/) {}
void Panel::RemoveLensDrop(strRainDrops* /*drop*/) {}
void Panel::CreateScanlines() {}
uint32_t Panel::GetTargetMeterColor(float /*r*/) const { return 0; }
void Panel::RenderBloodOverlays() {}
void Panel::RenderBloodDrops() {}
void Panel::RenderHitDirection() {}
void Panel::RenderLensDrops() {}
void Panel::RenderCrosshair() {}
void Panel::RenderSniperScope() {}
void Panel::RenderZoomScope() {}
void Panel::RenderRangeTexts() {}
// Not drawn yet, but the fade still runs down as drawing it will, so the
// player's keys come back after a load or a cutscene.
void Panel::RenderFade() {
    if (!m_bFadeOut && !m_bMissionLost) m_fFade = std::max(0.0f, m_fFade - kFadePerSecond * m_fDeltaTime);
}
void Panel::RenderFlash() {}
void Panel::RenderBlackFrame() {}
void Panel::RenderLetterbox() {}
void Panel::RenderSpecialView() {}
void Panel::RenderTeamIcons() {}
void Panel::RenderRadar() {}
void Panel::RenderTargetMeter() {}
void Panel::RenderThrowMeter() {}
void Panel::RenderTargetName() {}
void Panel::RenderDeathScreen() {}
void Panel::RenderMissionLostTexts() {}
void Panel::RenderSessionLost() {}
