// The HUD's insides for its tests: the record, the constants and the drawing
// steps its public face keeps to itself, for the tests that set a state up
// directly or read back what a step left (the HUD's own tests, and those of
// the game's parts that tell it what to show). Each member of the record is
// the global HUD's, by its name without the type prefix (`Messages()` is
// `m_Messages`; a count beside its table is `...Count()`, a string beside its
// text object `...String()`).
#pragma once
#include "ui/Panel.h"

// Hands tests direct references into the one global HUD and forwards calls to its individual
// drawing steps, keeping no state of its own. A test writes a value through an accessor, runs a
// single step, then reads the colours, vertices or counters the step left behind. Nothing is
// copied, so a write changes the HUD itself and stays there for whatever runs next, the following
// test included, until something resets it. A quad keeps only its latest placement and colour, so
// it has to be read before another step draws with it.
struct PanelTestAccess {
    // Panel before :: finds the class although the global object has the same name, because that
    // lookup ignores variables; Panel followed by a dot is the object. Being constexpr, these
    // copies can size arrays and bound loops in tests.
    static constexpr int kMessages = Panel::kMessages;
    static constexpr int kBloodOverlays = Panel::kBloodOverlays;
    static constexpr uint32_t kIconShadowColor = Panel::kIconShadowColor;
    static constexpr uint32_t kTextShadowColor = Panel::kTextShadowColor;
    static constexpr uint32_t kLowHealthColor = Panel::kLowHealthColor;

    // ---- State -----------------------------------------------------------------
    static bool& MissionLost() { return Panel.m_bMissionLost; }
    static bool& FadeOut() { return Panel.m_bFadeOut; }
    static int32_t& BlackFrames() { return Panel.m_iBlackFrames; }
    static bool& TargetFriend() { return Panel.m_bTargetFriend; }
    static bool& TargetEnemy() { return Panel.m_bTargetEnemy; }
    // Returns a reference to the whole array, not a pointer to its first character. The length
    // stays in the type, so sizeof gives kTargetNameBytes for a bounded copy, and range-for works
    // on the tables returned the same way.
    static char (&TargetName())[Panel::kTargetNameBytes] { return Panel.m_szTargetName; }
    static float& TargetMeter() { return Panel.m_fTargetMeter; }
    static float& TargetMeterMax() { return Panel.m_fTargetMeterMax; }
    static HOBJECT& PickupTarget() { return Panel.m_hPickupTarget; }
    static int32_t& RedPointCount() { return Panel.m_iRedPoints; }
    static int32_t& GreenPointCount() { return Panel.m_iGreenPoints; }
    // The table always has kPointSlots entries, whatever RedPointCount() says. Writing an entry
    // leaves the count as it was, so a test that fills slots by hand sets both.
    static Vec3 (&RedPoints())[Panel::kPointSlots] { return Panel.m_vRedPoints; }
    static Vec3 (&GreenPoints())[Panel::kPointSlots] { return Panel.m_vGreenPoints; }
    static uint32_t& HudColor() { return Panel.m_HudColor; }
    // One quad serves for every radar dot of a player or flag, so after RenderRadar() it holds
    // only the dot drawn last. With flags in play that is a flag's, since they follow the team.
    static ERect& LaserDot() { return Panel.m_LaserDot; }
    static ERect& FlagIcon() { return Panel.m_FlagIcon; }
    static ERect& RadarDisc() { return Panel.m_RadarDisc; }
    static ERect& RadarPointer() { return Panel.m_RadarPointer; }
    static ERect& Battery() { return Panel.m_Battery; }
    static ERect& BatteryShadow() { return Panel.m_BatteryShadow; }
    static ERect& BatteryLevel() { return Panel.m_BatteryLevel; }
    static ERect& MedkitPip() { return Panel.m_MedkitPip; }
    static ERect& MedkitPipOff() { return Panel.m_MedkitPipOff; }
    static ERect& GrenadePip() { return Panel.m_GrenadePip; }
    // Shares its index and its length with BloodOverlayLevels(): entry i there is the level kept
    // beside quad i here.
    static ERect (&BloodOverlays())[Panel::kBloodOverlays] { return Panel.m_BloodOverlay; }
    static float (&BloodOverlayLevels())[Panel::kBloodOverlays] { return Panel.m_fBloodOverlay; }
    static float& DeltaTime() { return Panel.m_fDeltaTime; }
    // The HUD's current, writable value; kTextShadowColor above is a constant and doesn't follow
    // changes made here.
    static uint32_t& TextShadowColor() { return Panel.m_TextShadowColor; }
    static ERect& UseIcon() { return Panel.m_UseIcon; }
    static ERect& UseIconShadow() { return Panel.m_UseIconShadow; }
    static ERect& UseDeniedIcon() { return Panel.m_UseDeniedIcon; }
    static ERect& UseDeniedIconShadow() { return Panel.m_UseDeniedIconShadow; }
    // A reference to the pointer itself, so a test can check it for null or replace it. Assigning
    // only redirects the HUD; it neither deletes the old text object nor touches UseTextString().
    static EText*& UseText() { return Panel.m_pUseText; }
    static EText*& UseTextShadow() { return Panel.m_pUseTextShadow; }
    static char (&UseTextString())[Panel::kPromptBytes] { return Panel.m_szUseText; }
    static ERect& Scope() { return Panel.m_Scope; }
    static ERect& ScopeMaskTop() { return Panel.m_ScopeMaskTop; }
    static ERect& ScopeMaskBottom() { return Panel.m_ScopeMaskBottom; }
    static ERect& ScopeMaskLeft() { return Panel.m_ScopeMaskLeft; }
    static ERect& ScopeMaskRight() { return Panel.m_ScopeMaskRight; }
    static ERect& ScopeTint() { return Panel.m_ScopeTint; }
    static ERect& RangeArrow() { return Panel.m_RangeArrow; }
    static float& RangeShown() { return Panel.m_fRangeShown; }
    static strPanelMessage (&Messages())[Panel::kMessages] { return Panel.m_Messages; }
    static uint32_t& CrosshairFVF() { return Panel.m_dwCrosshairFVF; }
    static plat::gfx::Ref<plat::gfx::VertexBuffer>& CrosshairVB() { return Panel.m_pCrosshairVB; }
    static ERect& ZoomScope() { return Panel.m_ZoomScope; }
    static ERect& ZoomDial() { return Panel.m_ZoomDial; }
    static float& CrosshairSpread() { return Panel.m_fCrosshairSpread; }
    static plat::gfx::Ref<plat::gfx::VertexBuffer>& ScanlinesVB() { return Panel.m_pScanlinesVB; }
    // Drawn by both RenderTeamIcons() and RenderSpecialView(), each in its own colour: a mate 1000
    // ahead leaves 0xFF00FF00 after the first and 0xB400B400 after the second. Read it between the
    // two calls.
    static ERect& TargetIcon() { return Panel.m_TargetIcon; }
    static ERect& DeathOverlay() { return Panel.m_DeathOverlay; }
    static ERect& PickupIcon() { return Panel.m_PickupIcon; }
    static ERect& PickupIconShadow() { return Panel.m_PickupIconShadow; }
    static EText*& PickupText() { return Panel.m_pPickupText; }
    static EText*& PickupTextShadow() { return Panel.m_pPickupTextShadow; }
    static strPanelPickup (&Pickups())[Panel::kPickups] { return Panel.m_Pickups; }
    static ERect& HitDirection() { return Panel.m_HitDirection; }
    static float& HitTime() { return Panel.m_fHitTime; }
    static bool& HitActive() { return Panel.m_bHitActive; }
    static strRainDrops*& LensDrops() { return Panel.m_pLensDrops; }
    static int32_t& LensDropCount() { return Panel.m_iLensDrops; }
    static float& LensDropTimer() { return Panel.m_fLensDropTimer; }
    static ERect& AmmoPanel() { return Panel.m_AmmoPanel; }
    static ERect& AmmoPanelShadow() { return Panel.m_AmmoPanelShadow; }
    static ERect& WeaponIcon() { return Panel.m_WeaponIcon; }
    static ERect& WeaponIconShadow() { return Panel.m_WeaponIconShadow; }
    static EText*& AmmoText() { return Panel.m_pAmmoText; }
    static EText*& AmmoTextShadow() { return Panel.m_pAmmoTextShadow; }
    static int32_t& ShownWeapon() { return Panel.m_iShownWeapon; }
    // SlotIcons(), SlotTimer() and SlotDim() are parallel tables of kSlots entries, so one index
    // picks the same slot in all three.
    static ERect (&SlotIcons())[Panel::kSlots] { return Panel.m_SlotIcons; }
    static float (&SlotTimer())[Panel::kSlots] { return Panel.m_fSlotTimer; }
    static bool (&SlotDim())[Panel::kSlots] { return Panel.m_bSlotDim; }
    static ERect& HealthPanel() { return Panel.m_HealthPanel; }
    static ERect& HealthPanelShadow() { return Panel.m_HealthPanelShadow; }
    static ERect& HealthHealthy() { return Panel.m_HealthHealthy; }
    static ERect& HealthWounded() { return Panel.m_HealthWounded; }
    static EText*& HealthText() { return Panel.m_pHealthText; }
    static EText*& HealthTextShadow() { return Panel.m_pHealthTextShadow; }
    static EText* (&Subtitles())[Panel::kSubtitleLines] { return Panel.m_pSubtitle; }
    static float& SubtitleTime() { return Panel.m_fSubtitleTime; }
    static float& Flash() { return Panel.m_fFlash; }
    static ERect& BlackQuad() { return Panel.m_BlackQuad; }
    // Serves as the flags' capture bar, 48 times the absolute capture value high: -0.5 gives 24.
    // At 0 it is still drawn with no height, so a flag always costs two draws.
    static ERect& WhiteQuad() { return Panel.m_WhiteQuad; }
    static int32_t& TargetColor() { return Panel.m_iTargetColor; }
    static ERect& ConnectionList() { return Panel.m_ConnectionList; }
    static ERect& ConnectionList2() { return Panel.m_ConnectionList2; }
    // The first index is the line, matching Subtitles(), and the second the character, so sizeof
    // of one row is kSubtitleBytes.
    static char (&SubtitleStrings())[Panel::kSubtitleLines][Panel::kSubtitleBytes] { return Panel.m_szSubtitle; }

    // ---- Steps -----------------------------------------------------------------
    static void AddLensDrop(float x, float y, int variant) { Panel.AddLensDrop(x, y, variant); }
    static void RemoveLensDrop(strRainDrops* drop) { Panel.RemoveLensDrop(drop); }
    static void ClearLensDrops() { Panel.ClearLensDrops(); }
    static void UpdateLensDrops() { Panel.UpdateLensDrops(); }
    // The one step that returns its result; the others have to be judged by the state or the draw
    // calls they leave.
    static uint32_t GetTargetMeterColor(float r) { return Panel.GetTargetMeterColor(r); }
    static void RenderBloodOverlays() { Panel.RenderBloodOverlays(); }
    static void RenderHitDirection() { Panel.RenderHitDirection(); }
    static void RenderLensDrops() { Panel.RenderLensDrops(); }
    static void RenderFade() { Panel.RenderFade(); }
    static void RenderFlash() { Panel.RenderFlash(); }
    static void RenderCrosshair() { Panel.RenderCrosshair(); }
    static void RenderSniperScope() { Panel.RenderSniperScope(); }
    // Marks other players within a shorter reach than the team icons: one 5900 ahead is marked,
    // one 6100 ahead isn't. Alpha grows with distance, from 180 at 1000 to 255 at 3000.
    static void RenderSpecialView() { Panel.RenderSpecialView(); }
    // Mates are marked at 50000 but not at 61000, and flags only in map control. A flag's colour
    // follows the sign of its capture value: grey at 0, red below, blue above.
    static void RenderTeamIcons() { Panel.RenderTeamIcons(); }
    // Tests run this inside InStatusGroup. Around the centre (936, 88) a dot moves one pixel per
    // 24 units, so 240 to the right lands at x 946. Distant ones stop at the rim 60 pixels out:
    // 2000 ahead would be 83 pixels but shows at y 28.
    static void RenderRadar() { Panel.RenderRadar(); }
    static void RenderTargetMeter() { Panel.RenderTargetMeter(); }
    static void RenderTargetName() { Panel.RenderTargetName(); }
    static void RenderDeathScreen() { Panel.RenderDeathScreen(); }
    static void RenderMissionLostTexts() { Panel.RenderMissionLostTexts(); }
    static void RenderSessionLost() { Panel.RenderSessionLost(); }
};
