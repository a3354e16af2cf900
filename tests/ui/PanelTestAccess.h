// The HUD's insides for its tests: the record, the constants and the drawing
// steps its public face keeps to itself, for the tests that set a state up
// directly or read back what a step left (the HUD's own tests, and those of
// the game's parts that tell it what to show). `PanelInside.m_Messages` is
// the global HUD's `m_Messages`.
#pragma once
#include "ui/Panel.h"

struct PanelTestAccess {
    static constexpr int kMessages = Panel::kMessages;
    static constexpr int kBloodOverlays = Panel::kBloodOverlays;
    static constexpr uint32_t kIconShadowColor = Panel::kIconShadowColor;
    static constexpr uint32_t kTextShadowColor = Panel::kTextShadowColor;
    static constexpr uint32_t kLowHealthColor = Panel::kLowHealthColor;

    // --- the record ---
    decltype(Panel::m_bMissionLost)& m_bMissionLost = Panel.m_bMissionLost;
    decltype(Panel::m_bFadeOut)& m_bFadeOut = Panel.m_bFadeOut;
    decltype(Panel::m_iBlackFrames)& m_iBlackFrames = Panel.m_iBlackFrames;
    decltype(Panel::m_bTargetFriend)& m_bTargetFriend = Panel.m_bTargetFriend;
    decltype(Panel::m_bTargetEnemy)& m_bTargetEnemy = Panel.m_bTargetEnemy;
    decltype(Panel::m_szTargetName)& m_szTargetName = Panel.m_szTargetName;
    decltype(Panel::m_fTargetMeter)& m_fTargetMeter = Panel.m_fTargetMeter;
    decltype(Panel::m_fTargetMeterMax)& m_fTargetMeterMax = Panel.m_fTargetMeterMax;
    decltype(Panel::m_hPickupTarget)& m_hPickupTarget = Panel.m_hPickupTarget;
    decltype(Panel::m_iRedPoints)& m_iRedPoints = Panel.m_iRedPoints;
    decltype(Panel::m_iGreenPoints)& m_iGreenPoints = Panel.m_iGreenPoints;
    decltype(Panel::m_vRedPoints)& m_vRedPoints = Panel.m_vRedPoints;
    decltype(Panel::m_vGreenPoints)& m_vGreenPoints = Panel.m_vGreenPoints;
    decltype(Panel::m_HudColor)& m_HudColor = Panel.m_HudColor;
    decltype(Panel::m_LaserDot)& m_LaserDot = Panel.m_LaserDot;
    decltype(Panel::m_FlagIcon)& m_FlagIcon = Panel.m_FlagIcon;
    decltype(Panel::m_RadarDisc)& m_RadarDisc = Panel.m_RadarDisc;
    decltype(Panel::m_RadarPointer)& m_RadarPointer = Panel.m_RadarPointer;
    decltype(Panel::m_Battery)& m_Battery = Panel.m_Battery;
    decltype(Panel::m_BatteryShadow)& m_BatteryShadow = Panel.m_BatteryShadow;
    decltype(Panel::m_BatteryLevel)& m_BatteryLevel = Panel.m_BatteryLevel;
    decltype(Panel::m_MedkitPip)& m_MedkitPip = Panel.m_MedkitPip;
    decltype(Panel::m_MedkitPipOff)& m_MedkitPipOff = Panel.m_MedkitPipOff;
    decltype(Panel::m_GrenadePip)& m_GrenadePip = Panel.m_GrenadePip;
    decltype(Panel::m_BloodOverlay)& m_BloodOverlay = Panel.m_BloodOverlay;
    decltype(Panel::m_fBloodOverlay)& m_fBloodOverlay = Panel.m_fBloodOverlay;
    decltype(Panel::m_fDeltaTime)& m_fDeltaTime = Panel.m_fDeltaTime;
    decltype(Panel::m_TextShadowColor)& m_TextShadowColor = Panel.m_TextShadowColor;
    decltype(Panel::m_UseIcon)& m_UseIcon = Panel.m_UseIcon;
    decltype(Panel::m_UseIconShadow)& m_UseIconShadow = Panel.m_UseIconShadow;
    decltype(Panel::m_UseDeniedIcon)& m_UseDeniedIcon = Panel.m_UseDeniedIcon;
    decltype(Panel::m_UseDeniedIconShadow)& m_UseDeniedIconShadow = Panel.m_UseDeniedIconShadow;
    decltype(Panel::m_pUseText)& m_pUseText = Panel.m_pUseText;
    decltype(Panel::m_pUseTextShadow)& m_pUseTextShadow = Panel.m_pUseTextShadow;
    decltype(Panel::m_szUseText)& m_szUseText = Panel.m_szUseText;
    decltype(Panel::m_Scope)& m_Scope = Panel.m_Scope;
    decltype(Panel::m_ScopeMaskTop)& m_ScopeMaskTop = Panel.m_ScopeMaskTop;
    decltype(Panel::m_ScopeMaskBottom)& m_ScopeMaskBottom = Panel.m_ScopeMaskBottom;
    decltype(Panel::m_ScopeMaskLeft)& m_ScopeMaskLeft = Panel.m_ScopeMaskLeft;
    decltype(Panel::m_ScopeMaskRight)& m_ScopeMaskRight = Panel.m_ScopeMaskRight;
    decltype(Panel::m_ScopeTint)& m_ScopeTint = Panel.m_ScopeTint;
    decltype(Panel::m_RangeArrow)& m_RangeArrow = Panel.m_RangeArrow;
    decltype(Panel::m_fRangeShown)& m_fRangeShown = Panel.m_fRangeShown;
    decltype(Panel::m_Messages)& m_Messages = Panel.m_Messages;
    decltype(Panel::m_dwCrosshairFVF)& m_dwCrosshairFVF = Panel.m_dwCrosshairFVF;
    decltype(Panel::m_pCrosshairVB)& m_pCrosshairVB = Panel.m_pCrosshairVB;
    decltype(Panel::m_ZoomScope)& m_ZoomScope = Panel.m_ZoomScope;
    decltype(Panel::m_ZoomDial)& m_ZoomDial = Panel.m_ZoomDial;
    decltype(Panel::m_fCrosshairSpread)& m_fCrosshairSpread = Panel.m_fCrosshairSpread;
    decltype(Panel::m_pScanlinesVB)& m_pScanlinesVB = Panel.m_pScanlinesVB;
    decltype(Panel::m_TargetIcon)& m_TargetIcon = Panel.m_TargetIcon;
    decltype(Panel::m_DeathOverlay)& m_DeathOverlay = Panel.m_DeathOverlay;
    decltype(Panel::m_PickupIcon)& m_PickupIcon = Panel.m_PickupIcon;
    decltype(Panel::m_PickupIconShadow)& m_PickupIconShadow = Panel.m_PickupIconShadow;
    decltype(Panel::m_pPickupText)& m_pPickupText = Panel.m_pPickupText;
    decltype(Panel::m_pPickupTextShadow)& m_pPickupTextShadow = Panel.m_pPickupTextShadow;
    decltype(Panel::m_Pickups)& m_Pickups = Panel.m_Pickups;
    decltype(Panel::m_HitDirection)& m_HitDirection = Panel.m_HitDirection;
    decltype(Panel::m_fHitTime)& m_fHitTime = Panel.m_fHitTime;
    decltype(Panel::m_bHitActive)& m_bHitActive = Panel.m_bHitActive;
    decltype(Panel::m_pLensDrops)& m_pLensDrops = Panel.m_pLensDrops;
    decltype(Panel::m_iLensDrops)& m_iLensDrops = Panel.m_iLensDrops;
    decltype(Panel::m_fLensDropTimer)& m_fLensDropTimer = Panel.m_fLensDropTimer;
    decltype(Panel::m_AmmoPanel)& m_AmmoPanel = Panel.m_AmmoPanel;
    decltype(Panel::m_AmmoPanelShadow)& m_AmmoPanelShadow = Panel.m_AmmoPanelShadow;
    decltype(Panel::m_WeaponIcon)& m_WeaponIcon = Panel.m_WeaponIcon;
    decltype(Panel::m_WeaponIconShadow)& m_WeaponIconShadow = Panel.m_WeaponIconShadow;
    decltype(Panel::m_pAmmoText)& m_pAmmoText = Panel.m_pAmmoText;
    decltype(Panel::m_pAmmoTextShadow)& m_pAmmoTextShadow = Panel.m_pAmmoTextShadow;
    decltype(Panel::m_iShownWeapon)& m_iShownWeapon = Panel.m_iShownWeapon;
    decltype(Panel::m_SlotIcons)& m_SlotIcons = Panel.m_SlotIcons;
    decltype(Panel::m_fSlotTimer)& m_fSlotTimer = Panel.m_fSlotTimer;
    decltype(Panel::m_bSlotDim)& m_bSlotDim = Panel.m_bSlotDim;
    decltype(Panel::m_HealthPanel)& m_HealthPanel = Panel.m_HealthPanel;
    decltype(Panel::m_HealthPanelShadow)& m_HealthPanelShadow = Panel.m_HealthPanelShadow;
    decltype(Panel::m_HealthHealthy)& m_HealthHealthy = Panel.m_HealthHealthy;
    decltype(Panel::m_HealthWounded)& m_HealthWounded = Panel.m_HealthWounded;
    decltype(Panel::m_pHealthText)& m_pHealthText = Panel.m_pHealthText;
    decltype(Panel::m_pHealthTextShadow)& m_pHealthTextShadow = Panel.m_pHealthTextShadow;
    decltype(Panel::m_pSubtitle)& m_pSubtitle = Panel.m_pSubtitle;
    decltype(Panel::m_fSubtitleTime)& m_fSubtitleTime = Panel.m_fSubtitleTime;
    decltype(Panel::m_fFlash)& m_fFlash = Panel.m_fFlash;
    decltype(Panel::m_BlackQuad)& m_BlackQuad = Panel.m_BlackQuad;
    decltype(Panel::m_WhiteQuad)& m_WhiteQuad = Panel.m_WhiteQuad;
    decltype(Panel::m_iTargetColor)& m_iTargetColor = Panel.m_iTargetColor;
    decltype(Panel::m_ConnectionList)& m_ConnectionList = Panel.m_ConnectionList;
    decltype(Panel::m_ConnectionList2)& m_ConnectionList2 = Panel.m_ConnectionList2;
    decltype(Panel::m_szSubtitle)& m_szSubtitle = Panel.m_szSubtitle;

    // --- steps of the update and of the drawing ---
    void AddLensDrop(float x, float y, int variant) { Panel.AddLensDrop(x, y, variant); }
    void RemoveLensDrop(strRainDrops* drop) { Panel.RemoveLensDrop(drop); }
    void ClearLensDrops() { Panel.ClearLensDrops(); }
    void UpdateLensDrops() { Panel.UpdateLensDrops(); }
    uint32_t GetTargetMeterColor(float r) const { return Panel.GetTargetMeterColor(r); }
    void RenderBloodOverlays() { Panel.RenderBloodOverlays(); }
    void RenderHitDirection() { Panel.RenderHitDirection(); }
    void RenderLensDrops() { Panel.RenderLensDrops(); }
    void RenderFade() { Panel.RenderFade(); }
    void RenderFlash() { Panel.RenderFlash(); }
    void RenderCrosshair() { Panel.RenderCrosshair(); }
    void RenderSniperScope() { Panel.RenderSniperScope(); }
    void RenderSpecialView() { Panel.RenderSpecialView(); }
    void RenderTeamIcons() { Panel.RenderTeamIcons(); }
    void RenderRadar() { Panel.RenderRadar(); }
    void RenderTargetMeter() { Panel.RenderTargetMeter(); }
    void RenderTargetName() { Panel.RenderTargetName(); }
    void RenderDeathScreen() { Panel.RenderDeathScreen(); }
    void RenderMissionLostTexts() { Panel.RenderMissionLostTexts(); }
    void RenderSessionLost() { Panel.RenderSessionLost(); }
};

inline PanelTestAccess PanelInside;
