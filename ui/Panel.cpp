// The HUD's life: construction, world entry and exit, the frame's update and
// the fixed order of drawing.
#include "ui/Panel.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "multi/CMulti.h"
#include "platform/gfx/Device.h"
#include "ui/PanelInternal.h"

#include <cstdio>
#include <new>

using namespace panel_detail;
using namespace plat::gfx;

// Builds the HUD's pictures when a world is entered, ages the drops in Update and draws a frame in
// Render. OnEnterWorld lays out the quads and marks the remembered texts as not built; ReleaseAll
// undoes that for world exit, Reset and destruction alike. Update has to run before Render in a
// frame, because it copies the frame time that the drawing steps use to run down their own timers.
// Render first deals with the cases that replace the HUD, then draws pictures, texts, fades,
// subtitles and the flash, each over the one before.
class Panel Panel;

namespace {

constexpr int kModeMapControl = 2;
constexpr int kModeTeamPoints = 3;

// The mode number counts only outside single player. Render uses the answer twice: team icons are
// drawn in these modes and the battery is left out.
bool TeamGame() {
    return !Multi.IsSinglePlayer() && (Multi.GameMode() == kModeMapControl || Multi.GameMode() == kModeTeamPoints);
}

// The same picture one offset right and down, for drop shadows.
void CreateShadowed(ERect& quad, ERect& shadow, const char* texture, float x1, float y1, float x2, float y2,
                    uint32_t color, uint32_t shadowColor, float offset) {
    quad.Create(texture, x1, y1, x2, y2, color);
    // The offset is added to scaled coordinates, so it is in pixels: 1.0f stays one pixel at any
    // resolution, while the battery passes 1.2f * sx and its shadow grows with the screen.
    shadow.Create(texture, x1 + offset, y1 + offset, x2 + offset, y2 + offset, shadowColor);
}

// A zero leaves that operation as it is, which lets Render change the alpha operation alone.
// Without a device the call does nothing.
void SetStageOps(uint32_t colorOp, uint32_t alphaOp) {
    Device* d = g_pD3DInterface;
    if (!d) return;
    if (colorOp) d->SetTextureStageState(0, TextureStageState::ColorOp, colorOp);
    if (alphaOp) d->SetTextureStageState(0, TextureStageState::AlphaOp, alphaOp);
}

} // namespace

Panel::Panel() = default;

Panel::~Panel() { ReleaseAll(); }

// The object is rebuilt at its own address, so the global and references to it stay usable.
void Panel::Reset() {
    // Everything made goes, then every member takes its construction value.
    this->~Panel();
    ::new (this) class Panel();
    // The new object already has its own flag off, but GameView's copy lies outside it and would
    // keep the old value.
    SetLetterbox(false);
}

bool Panel::IsPlayingView() const { return !m_bLetterbox && !Engine.CameraForced(); }

void Panel::SetLetterbox(bool on) {
    m_bLetterbox = on;
    GameView.letterbox = on;
}

void Panel::OnEnterWorld() {
    NoteCall("Panel::OnEnterWorld");
    const float sx = Sx(), sy = Sy();
    const bool first = GameSettings.m_bFirstHero;
    const char* prefix = first ? "hud_rusko_" : "hud_dallan_";
    char name[64];
    // Puts the hero's prefix into a file name: "%shealth.tga" becomes hud_rusko_health.tga for the
    // first hero. The results share one buffer, so each lasts only until the next call.
    auto Named = [&](const char* format) -> const char* {
        std::snprintf(name, sizeof name, format, prefix);
        return name;
    };

    m_iBlackFrames = 0;
    m_HudColor = first ? kColorFirstHero : kColorSecondHero;
    m_TextColor = first ? kTextColorFirstHero : kTextColorSecondHero;
    m_IconShadowColor = kIconShadowColor;
    m_TextShadowColor = kTextShadowColor;

    m_bFadeOut = false;
    // The rectangle is a placeholder; RenderHitDirection sets turned corners each time it draws.
    m_HitDirection.Create("hud_ico_poszczau.tga", 0, 0, 128, 128, kWhite);
    m_bHitActive = false;
    // The fade, the blank frames and the cinema bars share this quad, and each sets its own
    // rectangle and colour.
    m_BlackQuad.Create("menu_black.tga", 0, 0, 64, 64, kWhite);
    // A loss carried over from the last world would go on raising the fade and switch the bars on.
    m_bMissionLost = false;
    m_FlagIcon.Create("hud_flag_target.tga", 0, 0, 64, 64, kWhite);
    m_TargetIcon.Create("hud_rusko_target.tga", 0, 0, 64, 64, kWhite);
    m_ConnectionList.Create("hud_connection_list.tga", 0, 0, 64, 64, kWhite);
    m_ConnectionList2.Create("hud_connection_list2.tga", 0, 0, 64, 64, kWhite);

    // The prompts' icons sit right of the screen centre.
    const float ix1 = 520 * sx, iy1 = 392 * sy, ix2 = 568 * sx, iy2 = 440 * sy;
    // The three icons share one place of 48 by 48 units, starting 8 units right of and 8 below the
    // layout's centre at 512, 384.
    CreateShadowed(m_UseIcon, m_UseIconShadow, Named("%sico_use.tga"), ix1, iy1, ix2, iy2, m_HudColor,
                   m_IconShadowColor, 1.0f);
    CreateShadowed(m_UseDeniedIcon, m_UseDeniedIconShadow, Named("%sico_use_denied.tga"), ix1, iy1, ix2, iy2,
                   m_HudColor, m_IconShadowColor, 1.0f);
    CreateShadowed(m_PickupIcon, m_PickupIconShadow, Named("%sico_pickup.tga"), ix1, iy1, ix2, iy2, m_HudColor,
                   m_IconShadowColor, 1.0f);
    m_MedkitPip.Create(Named("%spowerup_on.tga"), 0, 0, 64, 64, m_HudColor);
    m_MedkitPipOff.Create(Named("%spowerup_off.tga"), 0, 0, 64, 64, m_IconShadowColor);

    CreateShadowed(m_Battery, m_BatteryShadow, "hud_ico_battery.tga", 200 * sx, 712 * sy, 216 * sx, 760 * sy,
                   m_HudColor, kOpaqueBlack, 1.2f * sx);
    m_BatteryLevel.Create("hud_ico_battery_level.tga", 0, 0, 64, 64, kWhite);

    m_WhiteQuad.Create("siberia_bialy.tga", 0, 0, 1024 * sx, 768 * sy, kWhite);
    m_fFlash = 0.0f;
    m_GrenadePip.Create("hud_ico_grenade.tga", 0, 0, 64, 64, m_HudColor);

    // The radar stays round on any screen: sx both ways.
    m_RadarDisc.Create("hud_direction_pointer.tga", 872 * sx, 24 * sx, 1000 * sx, 152 * sx, m_HudColor);
    m_RadarPointer.Create("hud_direction_pointer_pointer.tga", 872 * sx, 24 * sx, 1000 * sx, 152 * sx, m_HudColor);

    // The scopes' square, 560 units across around the centre, is square in
    // pixels too; its masks cover the rest of the screen. The bottom mask's
    // lower edge follows the screen's height (sy), the others the square.
    const float l = 232 * sx, t = 104 * sx, r = 792 * sx, b = 664 * sx;
    m_Scope.Create("hud_sniper_celownik.tga", l, t, r, b, kWhite);
    m_RangeArrow.Create("hud_trojkat_celownik.tga", 0, 0, 64, 64, kWhite);
    m_ScopeTint.Create("hud_sniper_celownik_kolor.tga", l, t, r, b, kWhite);
    // The top and bottom masks take the full width and the side masks only the rows from t to b,
    // so the four meet without overlapping.
    m_ScopeMaskTop.Create("menu_black.tga", 0, 0, 1024 * sx, t, kWhite);
    m_ScopeMaskBottom.Create("menu_black.tga", 0, b, 1024 * sx, 768 * sy, kWhite);
    m_ScopeMaskLeft.Create("menu_black.tga", 0, t, l, b, kWhite);
    m_ScopeMaskRight.Create("menu_black.tga", r, t, 1024 * sx, b, kWhite);
    m_ZoomScope.Create("hud_z300_celownik_01.tga", l, t, r, b, kWhite);
    m_ZoomDial.Create("hud_z300_celownik_02.tga", l, t, r, b, kWhite);

    CreateShadowed(m_HealthPanel, m_HealthPanelShadow, Named("%shealth.tga"), 8 * sx, 384 * sy, 200 * sx, 768 * sy,
                   m_HudColor, m_IconShadowColor, 1.0f);
    m_fShownHealthBar = m_fShownHealthText = kHealthNotShown;
    // The top edge lies 192 * sx below the panel's top. With both scales at 1 the picture covers
    // rows 576 to 768, the lower half of the panel.
    m_HealthHealthy.Create(Named("%shealth_healthy.tga"), 8 * sx, 384 * sy + 192 * sx, 200 * sx, 768 * sy,
                           m_HudColor);
    m_HealthWounded.Create(Named("%shealth_wounded.tga"), 8 * sx, 384 * sy + 192 * sx, 200 * sx, 768 * sy, kWhite);

    // Mirrors the health panel: 1024 - 8 - 192 = 824, so it spans 824 to 1016 as the other spans 8
    // to 200.
    CreateShadowed(m_AmmoPanel, m_AmmoPanelShadow, Named("%sammo.tga"), (1024 - 8 - 192) * sx, 384 * sy, 1016 * sx,
                   768 * sy, m_HudColor, m_IconShadowColor, 1.0f);
    // ReleaseAll drops the texts and the weapon icon but not these remembered values, so they are
    // marked here as standing for nothing built.
    m_iShownWeapon = m_iShownRounds = m_iShownReserve = kNotShown;
    for (float& timer : m_fSlotTimer) timer = 0.0f;

    m_pCrosshairVB.Reset();
    if (Device* d = g_pD3DInterface) {
        // Eight vertices of 20 bytes make 160 bytes. If creation fails the reference is emptied,
        // so the member holds a finished buffer or nothing.
        if (!Succeeded(d->CreateVertexBuffer(kCrosshairVertices * 20, kUsageWriteOnly, m_dwCrosshairFVF,
                                             Pool::Managed, m_pCrosshairVB)))
            m_pCrosshairVB.Reset();
    }
    m_fCrosshairSpread = 0.0f;

    for (int i = 0; i < kBloodOverlays; ++i) {
        // Reuses the buffer behind Named for pictures 0 to 4. An opacity of 0 keeps an overlay
        // undrawn until a hit lights it.
        std::snprintf(name, sizeof name, "hud_ekran_krwi%i.tga", i);
        m_BloodOverlay[i].Create(name, 0, 0, 1024 * sx, 768 * sy, kWhite);
        m_fBloodOverlay[i] = 0.0f;
    }
    m_DeathOverlay.Create("hud_ekran_death.tga", 0, 0, 1024 * sx, 768 * sy, kWhite);
    m_szUseText[0] = 0;
    m_szPickupText[0] = 0;

    CreateScanlines();
    m_szTargetName[0] = 0;
    // Render draws the meter only for values above 0, so -1 hides it.
    m_fTargetMeter = -1.0f;
    m_LaserDot.Create("spr_pylek_lasera_bialy.tga", 0, 0, 64, 64, kWhite);
}

void Panel::OnExitWorld() {
    NoteCall("Panel::OnExitWorld");
    ReleaseAll();
}

// The quads are listed by hand: a new ERect member has to be added here, or to one of the loops,
// to be released with the rest.
void Panel::ReleaseAll() {
    ERect* quads[] = {
        &m_LaserDot, &m_FlagIcon, &m_RadarDisc, &m_RadarPointer, &m_Battery, &m_BatteryShadow, &m_BatteryLevel,
        &m_MedkitPip, &m_MedkitPipOff, &m_GrenadePip, &m_UseIcon, &m_UseIconShadow, &m_UseDeniedIcon,
        &m_UseDeniedIconShadow, &m_Scope, &m_ScopeMaskTop, &m_ScopeMaskBottom, &m_ScopeMaskLeft, &m_ScopeMaskRight,
        &m_ScopeTint, &m_RangeArrow, &m_ZoomScope, &m_ZoomDial, &m_TargetIcon, &m_DeathOverlay, &m_PickupIcon,
        &m_PickupIconShadow, &m_HitDirection, &m_AmmoPanel, &m_AmmoPanelShadow, &m_WeaponIcon, &m_WeaponIconShadow,
        &m_HealthPanel, &m_HealthPanelShadow, &m_HealthHealthy, &m_HealthWounded, &m_BlackQuad, &m_WhiteQuad,
        &m_ConnectionList, &m_ConnectionList2,
    };
    for (ERect* quad : quads) quad->Release();
    for (ERect& quad : m_BloodOverlay) quad.Release();
    for (ERect& quad : m_SlotIcons) quad.Release();
    m_pCrosshairVB.Reset();
    m_pScanlinesVB.Reset();
    EText** texts[] = {&m_pUseText, &m_pUseTextShadow, &m_pPickupText, &m_pPickupTextShadow,
                       &m_pAmmoText, &m_pAmmoTextShadow, &m_pHealthText, &m_pHealthTextShadow};
    for (EText** text : texts) DropText(*text);
    ClearPickups();
    ClearMessages();
    ClearBloodDrops();
    ClearLensDrops();
    // The subtitles go as three empty lines would clear them.
    for (EText*& line : m_pSubtitle) DropText(line);
    for (char* line : m_szSubtitle) line[0] = 0;
}

void Panel::Update() {
    NoteCall("Panel::Update");
    // Comes first because both drop updates add this time to their ages; Render's timers use the
    // same value.
    m_fDeltaTime = Engine.GetFrameTime();
    UpdateBloodDrops();
    UpdateLensDrops();
}

void Panel::Render() {
    NoteCall("Panel::Render");
    // With the HUD off nothing below runs, so the fade, the blank frames and the other timers that
    // run down while drawing stand still.
    if (!GameSettings.DrawHUD) return;
    // A world entered from a saved game stays black until it is drawn; so does
    // a cutscene being fast-forwarded.
    const bool loading = MainGame.WorldFrame() < CMainGame::kFirstDrawnFrame;
    if ((loading && SaveMgr.m_bLoadedFromSave) || Engine.Skipping()) {
        // Set again on every held frame. Once drawing starts, at 0.5 per second, the fade needs
        // one second to fall to 1, still solid black, and two more to clear.
        m_fFade = 1.5f;
        RenderFade();
        return;
    }
    if (loading) return;
    const bool multi = !Multi.IsSinglePlayer();
    if (multi && Multi.IsSessionLost()) {
        RenderSessionLost();
        return;
    }

    // Read once, so the whole frame follows one path even if the letterbox is switched on further
    // down.
    const bool playing = IsPlayingView();
    if (playing && (GameSettings.m_bFirstHero || multi) && Player.IsSpecialActive()) RenderSpecialView();
    if (TeamGame()) RenderTeamIcons();
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    if (playing && weapon && !PlayerStatus.m_bDead) {
        // The sniper scope wins if both flags are set, and the crosshair is drawn only when
        // neither is.
        if (m_bSniperScope) RenderSniperScope();
        else if (m_bZoomScope) RenderZoomScope();
        else RenderCrosshair();
    }

    // The pictures share one 2D state block, saved with the use icon's quad.
    m_UseIcon.SetRenderStates(false);
    if (!playing) {
        RenderLetterbox();
    } else {
        RenderUseIcon();
        RenderPickupIcon();
        // The status pictures are drawn twice as bright as their textures.
        SetStageOps(0, kTopModulate2x);
        RenderHealthBar();
        if (weapon) RenderWeaponIcon();
        RenderMedkits();
        RenderGrenades();
        if (!TeamGame()) RenderBattery();
        // Without this the icons that follow would also get doubled alpha.
        SetStageOps(0, kTopModulate);
        RenderPickupIcons();
        RenderMessageIcons();
        RenderBloodOverlays();
        if (m_bHitActive) RenderHitDirection();
        RenderRadar();
        RenderWeaponSlots();
        if (m_fTargetMeter > 0) RenderTargetMeter();
        if (Bronie.m_iAction == kActionGrenadeHold) RenderThrowMeter();
        // Whatever the steps since then left in the alpha operation, the lens drops start from
        // plain modulation; their drawing sets no stage operation itself.
        SetStageOps(0, kTopModulate);
    }
    // Outside the branch on purpose of order: drops lie over the cinema bars as well as over the
    // HUD pictures.
    RenderLensDrops();
    // Closes the state block opened on this same quad; the font then sets and restores its own.
    m_UseIcon.RestoreRenderStates();

    EFont.SetRenderStates();
    if (playing) {
        RenderHealthText();
        RenderAmmoText();
        RenderUsePrompt();
        RenderPickupTexts();
        RenderPickupPrompt();
        RenderMessageTexts();
        if (m_szTargetName[0]) RenderTargetName();
        if (m_bZoomScope) RenderRangeTexts();
    }
    // A lost mission takes the bars' path from the next frame on.
    if (m_bMissionLost) SetLetterbox(true);
    EFont.RestoreRenderStates();

    if (PlayerStatus.m_bDead) RenderDeathScreen();
    // RenderFade lowers the value only when neither flag is set, so the two never work against
    // each other. The sum is not capped: five seconds from 0 give 2.5, and after the flag clears
    // it takes three seconds to fall to 1 before the picture starts to show.
    if (m_bFadeOut || m_bMissionLost) m_fFade += m_fDeltaTime * kFadePerSecond;
    if (m_fFade > 0) RenderFade();
    // Drawn after the fade, which would otherwise cover the texts.
    if (m_bMissionLost) {
        EFont.SetRenderStates();
        RenderMissionLostTexts();
        EFont.RestoreRenderStates();
    }
    if (m_iBlackFrames > 0) {
        RenderBlackFrame();
        // Counted after drawing, so a request for 3 gives three black frames.
        --m_iBlackFrames;
    }
    // Subtitles come after the fade and the black frame and so stay readable over both. One line
    // in use is enough to run the update.
    if (m_pSubtitle[0] || m_pSubtitle[1] || m_pSubtitle[2]) {
        EFont.SetRenderStates();
        UpdateSubtitles();
        EFont.RestoreRenderStates();
    }
    if (m_fFlash > 0) RenderFlash();
}
