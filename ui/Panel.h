// Panel: the in-game HUD. For now only the letterbox flag the console sets, the
// scope flags the mouse reads, the HUD colour and the two frame rectangles the
// game's waiting screen draws on; the HUD's pictures, texts and drawing come
// with its own work.
#pragma once
#include "base/CallNotes.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "platform/gfx/Resources.h"
#include "render/ERect.h"

#include <cstdint>

// A drop on the lens (rain or snow) or of blood: four vertices of a
// triangle strip over its rectangle, aged and slid as it runs down; the
// drops of one list are linked newest first.
struct strRainDrops {
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pVB;
    int m_iTexture = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    strRainDrops* next = nullptr;
    strRainDrops* previous = nullptr;
    float age = 0;
    bool drawn = false;    // drawn in this frame's pass over the list
    bool filled = false;   // the vertices have been written at least once
};
// Blood drops keep the very same fields.
using strBloodDrops = strRainDrops;

// The class and its one global object share the name (`Panel.m_bLetterbox`); say
// `class Panel` where the type itself is meant.
class Panel {
public:
    static constexpr uint32_t kColorFirstHero = 0xFF7FA7A9;    // Rusko plays
    static constexpr uint32_t kColorSecondHero = 0xFFDBBC8A;   // Dallan plays

    Panel() = default;
    virtual ~Panel() = default;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    // Lets go of the frames and puts every value back to its start.
    void Reset();

    // World entry takes the playable hero's colour; the rest does nothing until
    // the HUD is built.
    void OnEnterWorld();
    void OnExitWorld() { NoteCall("Panel::OnExitWorld"); }
    void Update() { NoteCall("Panel::Update"); }
    // Draws nothing yet; only the black fade runs down, as drawing it will.
    void Render();

    bool m_bLetterbox = false;   // the wide-screen mode of cutscenes (console "WideScreen")
    // The current weapon looks through the sniper or the zoom scope (set by the
    // weapons each frame); the mouse turns slower while either is set.
    bool m_bSniperScope = false;
    bool m_bZoomScope = false;
    float m_fCameraReturn = 0;   // 1: the camera returns to the player after a forced view
    int m_nCameraBlend = 0;      // set to 3 whenever the engine forces the camera
    bool m_bBlackout = false;    // the screen is blacked out (set by scripted actions)
    // The red and green points of the HUD, refilled by the object pass every
    // frame in slot order.
    static constexpr int kMaxPoints = 9;
    Vec3 m_vRedPoints[kMaxPoints] = {};
    int m_nRedPoints = 0;
    Vec3 m_vGreenPoints[kMaxPoints] = {};
    int m_nGreenPoints = 0;

    // --- what the player reads and calls; the HUD's own work fills them in ---
    bool m_bMissionLost = false;   // a character whose death loses the mission died
    float m_fFade = 0.0f;          // the black fade, 0..1
    static constexpr float kFadePerSecond = 0.5f;
    uint32_t m_HudColor = kColorFirstHero;   // texts of the HUD and the end-of-demo screen

    // Subtitles: up to three lines. ShowSubtitle splits its text at its first
    // two '*'; three nulls to SetSubtitleLines clear them. The lines are kept
    // (nothing is drawn until the HUD is built).
    static constexpr int kSubtitleBytes = 256;
    void ShowSubtitle(const char* text);
    void SetSubtitleLines(const char* line1, const char* line2, const char* line3);
    char m_szSubtitle[3][kSubtitleBytes] = {};
    // Frames the HUD draws fully black before it counts down to 0 (a
    // cutscene's phase start asks for one). Stand-in member: kept, nothing
    // draws it until the HUD is built.
    int m_nBlackFrames = 0;
    // The alpha of the HUD's full-screen black overlay, which fades out as the
    // HUD draws; a cutscene's end starts it again at 1. Stand-in member: kept,
    // nothing draws or fades it until the HUD is built.
    void SetBlackOverlayAlpha(float alpha) {
        NoteCall("Panel::SetBlackOverlayAlpha");
        m_fBlackOverlayAlpha = alpha;
    }
    float m_fBlackOverlayAlpha = 0.0f;
    // The weapons' and items' messages: a pickup with its icon and count, the
    // weapon grid shown for a moment, the grid's icons rebuilt after a load.
    // Stand-in members: they note themselves until the HUD is built.
    void ShowPickup(const char* /*icon*/, int /*count*/) { NoteCall("Panel::ShowPickup"); }
    void ShowWeaponSlots() { NoteCall("Panel::ShowWeaponSlots"); }
    void RebuildWeaponIcons() { NoteCall("Panel::RebuildWeaponIcons"); }
    // What the player's crosshair found this frame (written by the player,
    // nothing draws it until the HUD is built): the use prompt (0 nothing
    // usable, 1 usable now, 2 an action that cannot be used now), a friend or
    // an enemy aimed at, an aimed team mate's name and colour index, an aimed
    // partner's health (-1 for none) and its display maximum, the item the use
    // key picks up.
    int32_t m_iUseState = 0;
    bool m_bTargetFriend = false;
    bool m_bTargetEnemy = false;
    static constexpr int kTargetNameBytes = 32;
    char m_szTargetName[kTargetNameBytes] = "";
    int32_t m_iTargetColor = 0;
    float m_fTargetMeter = -1.0f;
    float m_fTargetMeterMax = 0.0f;
    HOBJECT m_hPickupTarget = nullptr;
    // Frames of the multiplayer waiting screen: the player list of game mode 1
    // and the taller one of the team modes. Never created yet: they draw nothing.
    ERect m_ConnectionList;
    ERect m_ConnectionList2;

    // ---- effects, scopes and icons ----
    static constexpr int kBloodOverlays = 5;
    static constexpr int kMaxLensDrops = 11;   // a new drop is refused while this many exist
    static constexpr int kRadarPoints = 10;     // slots of each radar point list

    // Blood, the hit's direction and the drops on the lens.
    void AddScreenBlood(const Vec3* source);
    void AddBloodDrop();
    void StartHitDirection(const Vec3* source);
    void AddLensDrop(float x, float y, int variant);
    void RemoveLensDrop(strRainDrops* drop);
    void ClearLensDrops();
    void UpdateLensDrops();
    void RenderLensDrops();
    void RemoveBloodDrop(strBloodDrops* drop);
    void ClearBloodDrops();
    void UpdateBloodDrops();
    void RenderBloodDrops();
    void RenderBloodOverlays();
    void RenderHitDirection();
    // The crosshair and the scopes.
    void RenderCrosshair();
    void RenderSniperScope();
    void RenderZoomScope();
    void RenderRangeTexts();
    // Whole-screen overlays.
    void RenderFade();
    void RenderFlash();
    void RenderBlackFrame();
    void RenderLetterbox();
    // Icons in the world, the radar, the target under the crosshair.
    void CreateScanlines();
    void RenderSpecialView();
    void RenderTeamIcons();
    void RenderRadar();
    void RenderTargetMeter();
    uint32_t GetTargetMeterColor(float r) const;
    void RenderTargetName();
    void RenderThrowMeter();
    // End screens.
    void RenderDeathScreen();
    void RenderMissionLostTexts();
    void RenderSessionLost();
    // Drops, overlays, buffers and the values above back to their start.
    void ResetEffects();

    ERect m_LaserDot;
    ERect m_FlagIcon;
    ERect m_RadarDisc;
    ERect m_RadarPointer;
    ERect m_BloodOverlay[kBloodOverlays];
    float m_fBloodOverlay[kBloodOverlays] = {};
    float m_fDeltaTime = 0.0f;
    ERect m_Scope, m_ScopeMaskTop, m_ScopeMaskBottom, m_ScopeMaskLeft, m_ScopeMaskRight, m_ScopeTint, m_RangeArrow;
    float m_fRangeShown = 0.0f;
    uint32_t m_dwCrosshairFVF = 0x44;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pCrosshairVB;
    ERect m_ZoomScope, m_ZoomDial;
    float m_fCrosshairSpread = 0.0f;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pScanlinesVB;
    int m_iScanlines = 0;   // lines the scan-line buffer holds
    ERect m_TargetIcon;
    ERect m_DeathOverlay;
    strBloodDrops* m_pBloodDrops = nullptr;
    int m_iBloodDrops = 0;
    uint32_t m_dwDropFVF = 0x144;
    ERect m_HitDirection;
    float m_fHitTime = 0.0f;
    Vec3 m_vHitSource{};
    bool m_bHitActive = false;
    strRainDrops* m_pLensDrops = nullptr;
    int m_iLensDrops = 0;
    float m_fLensDropTimer = 0.0f;
    float m_fFlash = 0.0f;
    bool m_bFadeOut = false;
    ERect m_BlackQuad;
    ERect m_WhiteQuad;
    int m_iBlackFrames = 0;
    int m_iRedPoints = 0;
    int m_iGreenPoints = 0;
};

extern class Panel Panel;
