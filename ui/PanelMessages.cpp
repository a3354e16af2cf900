// The HUD's passing texts: event and pickup messages, the weapon selection
// grid and the subtitle lines.
#include "ui/Panel.h"

#include "base/CallNotes.h"
#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "level/CutScene.h"
#include "platform/gfx/Device.h"
#include "ui/PanelInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace panel_detail;
using namespace plat::gfx;

namespace {

// The slot with the lowest fade; the first of equals, so while all are fully
// bright the oldest place, slot 0, is taken.
template <class Slot, int N>
int MostFaded(const Slot (&slots)[N]) {
    int best = 0;
    for (int i = 1; i < N; ++i)
        if (slots[i].fade < slots[best].fade) best = i;
    return best;
}

// Messages fade twice a frame, once as the picture and once as the text is
// drawn; that doubled rate is what sets their lifetimes.
void FadeDown(float& fade, float perSecond, float dt) { fade = std::max(0.0f, fade - perSecond * dt); }

constexpr float kMessageFade = 0.2f;   // 2.5 s in all
constexpr float kPickupFade = 0.5f;    // 1 s in all

void SetStageOps(uint32_t op) {
    if (Device* d = g_pD3DInterface) {
        d->SetTextureStageState(0, TextureStageState::ColorOp, op);
        d->SetTextureStageState(0, TextureStageState::AlphaOp, op);
    }
}

} // namespace

// --- event messages ------------------------------------------------------------

void Panel::AddMessage(const char* icon, const char* text1, const char* text2) {
    NoteCall("Panel::AddMessage");
    if (!icon || !*icon) return;
    const float sx = Sx(), sy = Sy();
    const int slot = MostFaded(m_Messages);
    strPanelMessage& m = m_Messages[slot];
    m.icon.Release();
    m.fade = 1.0f;
    m.x = 512 * sx;
    m.y = 680 * sy - 32 * sy * float(slot);
    m.icon.Create(icon, m.x - 64 * sx, m.y, m.x + 64 * sx, m.y + 32 * sy, kWhite);
    CopyText(m.text1, sizeof m.text1, text1);
    CopyText(m.text2, sizeof m.text2, text2);
}

void Panel::RenderMessageIcons() {
    for (strPanelMessage& m : m_Messages) {
        if (m.fade <= 0) continue;
        FadeDown(m.fade, kMessageFade, m_fDeltaTime);
        m.icon.SetColor(Grey(FadeBrightness(m.fade)));
        m.icon.Render();
    }
}

void Panel::RenderMessageTexts() {
    const float sx = Sx(), sy = Sy();
    for (strPanelMessage& m : m_Messages) {
        if (m.fade <= 0) continue;
        FadeDown(m.fade, kMessageFade, m_fDeltaTime);
        const uint32_t b = FadeBrightness(m.fade);
        const uint32_t color = Grey(b), shadow = b << 24;
        // The first text ends left of the icon, the second starts right of it.
        const float w = EFont.GetTextWidth(m.text1, kNeatFont, 1.0f);
        EFont.DrawText(m.text1, m.x - w - 38 * sx, m.y + 2 * sy, shadow, kNeatFont, 1.0f, false, false);
        EFont.DrawText(m.text1, m.x - w - 40 * sx, m.y, color, kNeatFont, 1.0f, false, false);
        EFont.DrawText(m.text2, m.x + 50 * sx, m.y + 2 * sy, shadow, kNeatFont, 1.0f, false, false);
        EFont.DrawText(m.text2, m.x + 48 * sx, m.y, color, kNeatFont, 1.0f, false, false);
    }
}

void Panel::ClearMessages() {
    for (strPanelMessage& m : m_Messages) {
        m.icon.Release();
        m.fade = 0.0f;
    }
}

// --- pickup messages -------------------------------------------------------------

void Panel::ShowPickup(const char* icon, int amount) {
    NoteCall("Panel::ShowPickup");
    if (!icon || !*icon) return;
    const float sx = Sx(), sy = Sy();
    const int slot = MostFaded(m_Pickups);
    strPanelPickup& p = m_Pickups[slot];
    p.icon.Release();
    p.fade = 1.0f;
    const float x = 2 * sx, y = 460 * sy - 48 * sy * float(slot);
    p.icon.Create(icon, x, y, x + 128 * sx * 1.4f, y + 32 * sy * 1.4f, m_HudColor);
    p.amount = amount;
    p.textX = x + 136 * sx;
    p.textY = y + 22 * sy;
    RebuildWeaponIcons();
}

void Panel::RenderPickupIcons() {
    for (strPanelPickup& p : m_Pickups) {
        if (p.fade <= 0) continue;
        FadeDown(p.fade, kPickupFade, m_fDeltaTime);
        p.icon.SetColor(Grey(FadeBrightness(p.fade)));
        p.icon.Render();
    }
}

void Panel::RenderPickupTexts() {
    const float sx = Sx();
    for (strPanelPickup& p : m_Pickups) {
        if (p.fade <= 0) continue;
        FadeDown(p.fade, kPickupFade, m_fDeltaTime);
        const uint32_t b = FadeBrightness(p.fade);
        char text[16];
        std::snprintf(text, sizeof text, "%i", p.amount);
        EFont.DrawText(text, p.textX + 2 * sx, p.textY + 2 * sx, b << 24, kHandFont, 1.0f, false, false);
        EFont.DrawText(text, p.textX, p.textY, b << 24 | Rgb(m_HudColor), kHandFont, 1.0f, false, false);
    }
}

void Panel::ClearPickups() {
    for (strPanelPickup& p : m_Pickups) {
        p.icon.Release();
        p.amount = 0;
    }
}

// --- weapon selection grid -------------------------------------------------------

void Panel::ShowWeaponSlots() {
    NoteCall("Panel::ShowWeaponSlots");
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    if (!weapon) return;
    for (int i = 0; i < kSlots; ++i) {
        m_fSlotTimer[i] = kSlotSeconds;
        m_bSlotDim[i] = i / kPlaces != weapon->group;
    }
}

void Panel::RebuildWeaponIcons() {
    NoteCall("Panel::RebuildWeaponIcons");
    const float sx = Sx(), sy = Sy();
    const float width = 128 * 1.6f * sx, h = 32 * 1.6f * sy;
    for (int g = 0; g < kGroups; ++g) {
        const float x = -24 * sx + float(g) * 0.6f * (128 * 1.6f) * sx;
        int k = 0;   // weapons placed in this group so far: they stack from the top
        for (int p = 0; p < kPlaces; ++p) {
            ERect& cell = m_SlotIcons[g * kPlaces + p];
            const ItemInstance* item = Bronie.m_pSlots[g * kPlaces + p];
            if (!item || !item->desc) {
                cell.Release();
                continue;
            }
            // The top edge steps by 0.85 of a row but the bottom by a whole
            // one, so lower icons come out a little taller; kept as drawn.
            const float kf = float(k);
            cell.Create(item->desc->Top_Icon, x, 8 * sy + kf * h * 0.85f, x + width, 8 * sy + kf * h + h, m_HudColor);
            ++k;
        }
    }
}

void Panel::RenderWeaponSlots() {
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    const int current = weapon ? weapon->group * kPlaces + weapon->place : -1;
    for (int i = 0; i < kSlots; ++i) {
        m_fSlotTimer[i] -= m_fDeltaTime;
        if (m_fSlotTimer[i] <= 0) {
            m_fSlotTimer[i] = 0;
            continue;
        }
        // Full strength until the last second, then fading out.
        const float a = std::min(m_fSlotTimer[i], 1.0f) * (m_bSlotDim[i] ? 96.0f : 255.0f);
        m_SlotIcons[i].SetColor(uint32_t(a) << 24 | Rgb(m_HudColor));
        SetStageOps(i == current ? kTopModulate2x : kTopModulate);
        m_SlotIcons[i].Render();
    }
    SetStageOps(kTopModulate);
}

// --- subtitles ---------------------------------------------------------------------

void Panel::ShowSubtitle(const char* text) {
    NoteCall("Panel::ShowSubtitle");
    if (!text || !*text) return;
    char lines[kSubtitleLines][kSubtitleBytes] = {};
    CopyText(lines[0], sizeof lines[0], text);
    // Line 1 up to the first '*', line 2 up to the next, line 3 the rest
    // (further stars included).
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
    for (EText*& line : m_pSubtitle) DropText(line);
    const char* given[kSubtitleLines] = {line1, line2, line3};
    for (int i = 0; i < kSubtitleLines; ++i) CopyText(m_szSubtitle[i], sizeof m_szSubtitle[i], given[i]);
    if (!line1 && !line2 && !line3) return;
    if (!GameSettings.m_bSubtitles) return;
    const float sx = Sx(), sy = Sy();
    // Low on the screen between the cutscene bars, higher during play.
    const bool cinema = m_bLetterbox || CutScene.IsPlaying() || Engine.CameraForced();
    float y = (cinema ? 670 : 600) * sy;
    const bool allThree = line1 && *line1 && line2 && *line2 && line3 && *line3;
    if (allThree) y -= 20 * sy;
    m_fSubtitleTime = 0.0f;
    int made = 0;
    for (const char* line : given) {
        if (!line || !*line) continue;
        const float w = EFont.GetTextWidth(line, kNeatFont, 1.0f);
        m_pSubtitle[made++] = EFont.CreateText(line, 512 * sx - w / 2, y, m_TextColor, kNeatFont, 1.0f);
        y += 32 * sy;
    }
}

void Panel::UpdateSubtitles() {
    m_fSubtitleTime += m_fDeltaTime;
    if (m_fSubtitleTime > kSubtitleSeconds) {
        SetSubtitleLines(nullptr, nullptr, nullptr);
        return;
    }
    for (EText* line : m_pSubtitle) EFont.RenderText(line);
}
