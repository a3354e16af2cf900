// The cutscene's screen overlays: the black and white full-screen quads of a
// world, the fades and flashes a phase computes from its time, and the
// phase's picture over them.
#include "level/CutScene.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"

#include <algorithm>

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// An overlay coming in: opaque up to its start, thinning over its length,
// then gone. Returns whether it is drawn; level is 0..255.
bool FadeIn(const strCutSceneOverlay& o, float t, float* level) {
    if (!o.on) return false;
    if (t <= o.start) {
        *level = 255.0f;
        return true;
    }
    if (t > o.start + o.duration) return false;
    *level = (1.0f - (t - o.start) / o.duration) * 255.0f;
    return true;
}

// An overlay going out: from its start it thickens over its length and
// stays opaque after it.
bool FadeOut(const strCutSceneOverlay& o, float t, float* level) {
    if (!o.on || t <= o.start) return false;
    const float f = o.duration > 0 ? (t - o.start) / o.duration : 1.0f;
    *level = std::min(f, 1.0f) * 255.0f;
    return true;
}

void Draw(ERect& rect) {
    rect.SetRenderStates(false);
    rect.Render();
    rect.RestoreRenderStates();
}

}  // namespace

void CutScene::OnEnterWorld() {
    NoteCall("CutScene::OnEnterWorld");
    const float width = float(GameSettings.screenwidth), height = float(GameSettings.screenheight);
    m_BlackRect.Create(kBlackTexture, 0, 0, width, height, kOpaqueWhite);
    m_WhiteRect.Create(kWhiteTexture, 0, 0, width, height, kOpaqueWhite);
}

void CutScene::OnExitWorld() {
    NoteCall("CutScene::OnExitWorld");
    m_PictureRect.Release();
    m_BlackRect.Release();
    m_WhiteRect.Release();
    EndSceneWith(SceneEnd::WithoutEndActions);
}

// The overlays of the phase at its time, in a fixed order; the one computed
// last sets the level that both quads share, and "black" overrides them all.
CutScene::OverlayLevels CutScene::ComputeOverlays() const {
    OverlayLevels out;
    if (!m_pPhase) return out;
    const strphase& p = *m_pPhase;
    const float t = m_fPhaseTime;
    float level = 0;
    if (FadeIn(p.fade_in, t, &level)) out.black = true;
    if (FadeOut(p.fade_out, t, &level)) out.black = true;
    if (FadeIn(p.flash_in, t, &level)) out.white = true;
    if (FadeOut(p.flash_out, t, &level)) out.white = true;
    if (p.black) {
        out.black = true;
        level = 255.0f;
    }
    out.level = int(level);
    return out;
}

void CutScene::Render() {
    NoteCall("CutScene::Render");
    if (!m_pPhase) return;
    const OverlayLevels o = ComputeOverlays();
    const uint32_t a = uint32_t(std::clamp(o.level, 0, 255));
    const uint32_t colour = a << 24 | a << 16 | a << 8 | a;
    if (o.black) {
        m_BlackRect.SetColor(colour);
        Draw(m_BlackRect);
    }
    if (o.white) {
        m_WhiteRect.SetColor(colour);
        Draw(m_WhiteRect);
    }
    if (m_pPhase->on_screen[0]) Draw(m_PictureRect);
}
