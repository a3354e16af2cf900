// The HUD's status: health gauge and number, weapon icon and ammunition,
// medkit and grenade pips, the battery and the use and pickup prompts.
#include "ui/Panel.h"

#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "input/CmdMgr.h"
#include "ui/PanelInternal.h"

#include <algorithm>
#include <cstdio>

using namespace panel_detail;

namespace {

// Draws the status elements from the player's, weapon's and panel's current values, one method for
// each element. Building a text or loading an icon is kept apart from drawing it: the health,
// ammunition, weapon and use prompt methods remember what they last built and rebuild only when
// that differs, then draw on every call. The pickup prompt is rebuilt each time instead. Shadows
// go down before the things that cast them, so the order of the draw calls matters throughout.
constexpr int kMaxPips = 6;
constexpr uint32_t kEmptyPip = 0x40000000;
constexpr uint32_t kBatteryLow = 0xFFFFFF00;      // yellow
constexpr uint32_t kBatteryEmpty = 0xFFFF0000;    // red

// A steady text and its shadow, built at one place in one font size.
void BuildShadowed(EText*& text, EText*& shadow, const char* s, float x, float y, float shadowDx, float shadowDy,
                   uint32_t color, uint32_t shadowColor, unsigned font, float size) {
    // The old pair is dropped first, because the pointers are overwritten below and the earlier
    // texts could no longer be reached.
    DropText(text);
    DropText(shadow);
    text = EFont.CreateText(s, x, y, color, font, size);
    shadow = EFont.CreateText(s, x + shadowDx, y + shadowDy, shadowColor, font, size);
}

// The counters are drawn smoothed, the main text twice to make it bolder.
void DrawBold(EText* text, EText* shadow) {
    EFont.SetFiltering(true);
    EFont.RenderText(shadow);
    EFont.RenderText(text);
    EFont.RenderText(text);
    EFont.SetFiltering(false);
}

// The name of the first key bound to the use action.
const char* UseKeyName() {
    // Unbound slots and numbers outside the name table are passed over, which also keeps the index
    // into the table within range.
    for (int32_t key : CmdMgr.m_Bindings[CPlayer::kActionUse])
        if (key > 0 && key < CmdMgr::kStates) return CmdMgr.m_KeyNames[key];
    return "";
}

} // namespace

// --- health ------------------------------------------------------------------------

void Panel::RenderHealthBar() {
    m_HealthPanelShadow.Render();
    m_HealthPanel.Render();
    const float health = PlayerStatus.m_fHealth, maximum = PlayerStatus.m_fMaxHealth;
    // The corners depend on health, so they are worked out again only when it changes; the quads
    // keep them between calls.
    if (health != m_fShownHealthBar) {
        m_fShownHealthBar = health;
        const float sx = Sx(), sy = Sy();
        // The picture's full-health row differs a row between the heroes; the
        // gauge's bottom row is 243 of 256. Without a usable maximum the gauge
        // is empty.
        const float top = GameSettings.m_bFirstHero ? 48.0f : 49.0f;
        // The share of health that is gone: 0 at full health, 1 at none.
        const float lost = maximum > 0 ? (maximum - health) / maximum : 1.0f;
        // The picture row where the two halves meet. With the first hero at 50 of 100, it is 48 +
        // 195 * 0.5 = 145.5.
        const float v = top + (243.0f - top) * lost;
        // The 256 picture rows cover 192 unscaled pixels, from 576 to 768, hence 0.75 a row. Row
        // 145.5 lands at 685.125 when the scale is 1.
        const float y = 576 * sy + 0.75f * sy * v;
        const float x1 = 8 * sx, x2 = 200 * sx, y1 = 576 * sy, y2 = 768 * sy;
        // The wounded picture fills the part above the dividing row and the healthy one the part
        // below. Both use the same y and the same texture row, so they meet without a gap or a
        // jump in the picture.
        m_HealthWounded.SetCorners(x1, y1, x2, y1, x2, y, x1, y, 0, 1, 0, v / 256, 1.0f);
        m_HealthHealthy.SetCorners(x1, y, x2, y, x2, y2, x1, y2, 0, 1, v / 256, 1, 1.0f);
    }
    m_HealthHealthy.Render();
    m_HealthWounded.Render();
}

void Panel::RenderHealthText() {
    const float health = PlayerStatus.m_fHealth;
    // The null test forces a build when there is no text yet, even if the remembered number
    // happens to match.
    if (health != m_fShownHealthText || !m_pHealthText) {
        m_fShownHealthText = health;
        const float sx = Sx(), sy = Sy();
        char text[16];
        // The fraction is cut off, so 0.9 shows as 0, while the low health colour is chosen from
        // the uncut value.
        std::snprintf(text, sizeof text, "%i", int(health));
        const float w = EFont.GetTextWidth(text, kNeatFont, 1.0f);
        const uint32_t color = health < kLowHealth ? kLowHealthColor : m_TextColor;
        BuildShadowed(m_pHealthText, m_pHealthTextShadow, text, 120 * sx - w / 2, 720 * sy, 2 * sx, 2 * sx, color,
                      m_TextShadowColor, kNeatFont, 1.2f);
    }
    DrawBold(m_pHealthText, m_pHealthTextShadow);
}

// --- weapon and ammunition -------------------------------------------------------

void Panel::RenderWeaponIcon() {
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    if (!weapon || !weapon->desc) return;
    // A melee weapon still gets its icon, but no ammunition panel behind it.
    if (!weapon->melee) {
        m_AmmoPanelShadow.Render();
        m_AmmoPanel.Render();
    }
    // Creating the icon is needed only on a change of weapon type, so two instances with the same
    // id share the icon already loaded.
    if (weapon->desc->Unique_Id != m_iShownWeapon) {
        const float sx = Sx(), sy = Sy();
        // Both quads give up the previous weapon's picture before being created again with the new
        // one.
        m_WeaponIcon.Release();
        m_WeaponIconShadow.Release();
        // The icon's 128 by 32 base size is enlarged by 1.4, giving 179.2 by 44.8 before the
        // screen scale.
        const float x1 = 840 * sx, y1 = 672 * sy, x2 = x1 + 128 * sx * 1.4f, y2 = y1 + 32 * sy * 1.4f;
        m_WeaponIcon.Create(weapon->desc->Ammo_Icon, x1, y1, x2, y2, m_HudColor);
        m_WeaponIconShadow.Create(weapon->desc->Ammo_Icon, x1 + 1, y1 + 1, x2 + 1, y2 + 1, m_IconShadowColor);
        m_iShownWeapon = weapon->desc->Unique_Id;
    }
    m_WeaponIconShadow.Render();
    m_WeaponIcon.Render();
}

void Panel::RenderAmmoText() {
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    if (!weapon || weapon->melee) return;
    // Either number changing rebuilds the whole text, since both stand in one string such as
    // 12/90.
    if (weapon->magazine != m_iShownRounds || weapon->spare != m_iShownReserve || !m_pAmmoText) {
        const float sx = Sx(), sy = Sy();
        char text[32];
        std::snprintf(text, sizeof text, "%i/%i", weapon->magazine, weapon->spare);
        // Centred by its width at size 1, drawn at 1.2.
        const float w = EFont.GetTextWidth(text, kNeatFont, 1.0f);
        BuildShadowed(m_pAmmoText, m_pAmmoTextShadow, text, 912 * sx - w / 2, 720 * sy, 2 * sx, 2 * sx, m_TextColor,
                      m_TextShadowColor, kNeatFont, 1.2f);
        // The remembered counts are updated together with the text; leaving one out would rebuild
        // it on every call.
        m_iShownRounds = weapon->magazine;
        m_iShownReserve = weapon->spare;
    }
    DrawBold(m_pAmmoText, m_pAmmoTextShadow);
}

// --- pips and battery ------------------------------------------------------------

namespace {

// n lit pips out of six: a black shadow under each lit one, a faint one in
// each empty place. The pip's position steps by (dx, dy).
void DrawPips(ERect& pip, int n, float x, float y, float w, float h, float dx, float dy, uint32_t color) {
    const float shadow = 1.4f * Sx();
    n = std::clamp(n, 0, kMaxPips);
    // One quad is moved and recoloured for every place. With n = 2, places 0 and 1 get a black
    // shadow and a coloured pip, and places 2 to 5 get the faint quad alone.
    for (int i = 0; i < kMaxPips; ++i) {
        const float px = x + dx * float(i), py = y + dy * float(i);
        pip.SetRect(px + shadow, py + shadow, px + shadow + w, py + shadow + h);
        pip.SetColor(i < n ? kOpaqueBlack : kEmptyPip);
        pip.Render();
        // An empty place is finished after its faint quad.
        if (i >= n) continue;
        pip.SetRect(px, py, px + w, py + h);
        pip.SetColor(color);
        pip.Render();
    }
}

} // namespace

void Panel::RenderMedkits() {
    const float sx = Sx(), sy = Sy();
    const bool first = GameSettings.m_bFirstHero;
    // The row runs to the right in steps of 18. The start differs between the heroes: for the
    // first, the pips stand at 67, 85 and so on up to 157 before scaling.
    DrawPips(m_MedkitPip, PlayerStatus.m_iMedkits, (first ? 67 : 76) * sx, (first ? 702 : 697) * sy, 16 * sx, 16 * sy,
             18 * sx, 0, m_HudColor);
}

void Panel::RenderGrenades() {
    const float sx = Sx(), sy = Sy();
    // The negative vertical step stacks the grenades upward from 740, so with a scale of 1 the
    // sixth is at 620.
    DrawPips(m_GrenadePip, PlayerStatus.m_iGrenades, 992 * sx, 740 * sy, 20 * sx, 20 * sy, 0, -24 * sx, m_HudColor);
}

void Panel::RenderBattery() {
    const float sx = Sx(), sy = Sy();
    const float m = PlayerStatus.m_fSpecial;
    m_BatteryShadow.Render();
    // At 0.05 or less the level is left out and the battery appears empty.
    if (m > 0.05f) {
        // The bottom edge stays at 757 and the top rises with the charge, up to 39 unscaled pixels
        // at 1. A charge of 0.5 puts the top at 737.5.
        m_BatteryLevel.SetRect(202 * sx, 757 * sy - m * 39 * sy, 215 * sx, 757 * sy);
        // The bounds belong to the lower band: exactly 0.5 is yellow and exactly 0.25 is red.
        m_BatteryLevel.SetColor(m > 0.5f ? m_HudColor : m > 0.25f ? kBatteryLow : kBatteryEmpty);
        m_BatteryLevel.Render();
    }
    // Drawn last so that the battery picture lies over the level.
    m_Battery.Render();
}

// --- use and pickup prompts -------------------------------------------------------

void Panel::RenderUseIcon() {
    // State 1 shows the use icon and state 2 the denied one; other values draw nothing.
    if (m_iUseState == 1) {
        m_UseIconShadow.Render();
        m_UseIcon.Render();
    } else if (m_iUseState == 2) {
        m_UseDeniedIconShadow.Render();
        m_UseDeniedIcon.Render();
    }
}

void Panel::RenderPickupIcon() {
    if (!m_hPickupTarget) return;
    m_PickupIconShadow.Render();
    m_PickupIcon.Render();
}

void Panel::RenderUsePrompt() {
    // Both prompts stand at the same place on the screen, so a pickup target keeps this one from
    // being drawn over the other.
    if (m_hPickupTarget || m_iUseState != 1) return;
    char text[kPromptBytes];
    // Composed on every call so that a new key binding shows at once; the costlier text objects
    // are rebuilt only if the result differs.
    std::snprintf(text, sizeof text, "%s '%s' %s.", TextKeys.GetText(">G01"), UseKeyName(), TextKeys.GetText(">G03"));
    if (!m_pUseText || CompareNoCase(text, m_szUseText) != 0) {
        const float sx = Sx(), sy = Sy();
        BuildShadowed(m_pUseText, m_pUseTextShadow, text, 520 * sx, 448 * sy, 2 * sx, 2 * sx, m_TextColor,
                      m_TextShadowColor, kHandFont, 1.0f);
        CopyText(m_szUseText, sizeof m_szUseText, text);
    }
    EFont.RenderText(m_pUseTextShadow);
    EFont.RenderText(m_pUseText);
}

void Panel::RenderPickupPrompt() {
    if (!m_hPickupTarget) return;
    const ItemInstance* item = ItemMgr.FindItemByObject(m_hPickupTarget);
    // The target may not lead to an item with a description, and the name is needed below; without
    // it no prompt is drawn.
    if (!item || !item->desc) return;
    char text[kPromptBytes];
    std::snprintf(text, sizeof text, "%s '%s' %s %s.", TextKeys.GetText(">G01"), UseKeyName(),
                  TextKeys.GetText(">G02"), item->desc->Name);
    const float sx = Sx(), sy = Sy();
    // There is no comparison here, so the name and key are current on every call, at the price of
    // dropping and creating both texts each time.
    BuildShadowed(m_pPickupText, m_pPickupTextShadow, text, 520 * sx, 448 * sy, 2 * sx, 2 * sx, m_TextColor,
                  m_TextShadowColor, kHandFont, 1.0f);
    CopyText(m_szPickupText, sizeof m_szPickupText, text);
    EFont.RenderText(m_pPickupTextShadow);
    EFont.RenderText(m_pPickupText);
}
