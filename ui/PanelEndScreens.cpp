// The screens over play when it ends: the player's death, the lost mission and
// the lost multiplayer session; and the frame of the multiplayer waiting screens.
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "render/EFont.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kEndFont = 2;
constexpr float kLinePitch = 32.0f;
constexpr uint32_t kEndTextRGB = 0x00FF2020;
constexpr uint32_t kSessionLostColor = 0xFFFF0000;
constexpr float kDeathTextStart = 2.0f;     // seconds dead before the texts show
constexpr float kDarkenPerSecond = 0.15f;
constexpr float kOverlayStart = 0.5f;
constexpr float kOverlayPerSecond = 0.6f;
constexpr float kMultiRespawnHint = 6.0f;   // seconds dead before the respawn line joins

// Centred lines, 32 rows apart, each first in black with the text's alpha and
// then in its colour at the same place.
void DrawEndLines(const char* const* keys, int count, float x, float y, uint32_t color) {
    const float sy = GameSettings.m_fScaleY;
    for (int i = 0; i < count; ++i) {
        const char* text = TextKeys.GetText(keys[i]);
        const float lineY = y + float(i) * kLinePitch * sy;
        EFont.DrawText(text, x, lineY, color & 0xFF000000u, kEndFont, 1.0f, true, false);
        EFont.DrawText(text, x, lineY, color, kEndFont, 1.0f, true, false);
    }
}

void DrawFullScreen(ERect& quad, uint32_t color) {
    quad.SetColor(color);
    quad.SetRect(0.0f, 0.0f, float(GameSettings.screenwidth), float(GameSettings.screenheight));
    quad.Render();
}

} // namespace

void Panel::RenderDeathScreen() {
    const float t = Player.DeathTime();
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;

    // The death picture shows from half a second; the screen darkens from two.
    const float darkness = std::clamp((t - kDeathTextStart) * kDarkenPerSecond, 0.0f, 1.0f);
    m_DeathOverlay.SetRenderStates(false);
    m_DeathOverlay.SetAlpha((t - kOverlayStart) * kOverlayPerSecond);
    m_DeathOverlay.Render();
    DrawFullScreen(m_BlackQuad, uint32_t(darkness * 255.0f) << 24 | 0x00FFFFFFu);
    m_DeathOverlay.RestoreRenderStates();

    const uint32_t a = uint32_t(darkness * 255.0f);
    const uint32_t color = (a << 24) + kEndTextRGB;
    const char* keys[3];
    int count = 0;
    if (!Multi.IsSinglePlayer()) {
        keys[count++] = ">G10";
        // The session's own count of the local player's death, which is what
        // lets a respawn be asked for.
        if (Multi.TimeSinceDeath() >= kMultiRespawnHint) keys[count++] = ">G11";
    } else {
        keys[count++] = ">G08";
        keys[count++] = ">G09";
        if (t > kDeathTextStart) keys[count++] = ">G11";
    }
    EFont.SetRenderStates();
    DrawEndLines(keys, count, 514.0f * sx, 360.0f * sy + 2.0f * sx, color);
    EFont.RestoreRenderStates();
}

void Panel::RenderMissionLostTexts() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    static const char* const kKeys[] = {">G04", ">G09", ">G11"};
    DrawEndLines(kKeys, 3, 514.0f * sx, 400.0f * sy + 2.0f * sx, 0xFF000000u | kEndTextRGB);
}

void Panel::RenderSessionLost() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    m_BlackQuad.SetRenderStates(false);
    DrawFullScreen(m_BlackQuad, 0xFFFFFFFFu);
    m_BlackQuad.RestoreRenderStates();
    EFont.SetRenderStates();
    EFont.DrawText(TextKeys.GetText(">MP29"), 512.0f * sx, 500.0f * sy, kSessionLostColor, kEndFont, 1.0f, true, false);
    EFont.DrawText(TextKeys.GetText(">G09"), 512.0f * sx, 532.0f * sy, kSessionLostColor, kEndFont, 1.0f, true, false);
    EFont.RestoreRenderStates();
}

void Panel::RenderConnectionFrame(bool heroMode, float x1, float y1, float x2, float y2) {
    ERect& frame = heroMode ? m_ConnectionList : m_ConnectionList2;
    frame.SetRect(x1, y1, x2, y2);
    frame.SetRenderStates(false);
    frame.Render();
    frame.RestoreRenderStates();
}
