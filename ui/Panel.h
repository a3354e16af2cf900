// Panel: the in-game heads-up display, one global object that lives for the
// whole run. Its pictures are screen quads and its steady texts prebuilt
// texts, made when a world is entered and let go when it is left; it advances
// its timers in Update and draws everything over the 3D view in one fixed
// order in Render. The player, the weapons, the characters, the cutscenes and
// the engine's objects tell it what to show through the operations of its
// public face (it has no message queue); the record itself is its own.
//
// Layout: every position is written on a 1024 x 768 grid and multiplied by
// GameSettings.m_fScaleX (sx) for horizontal and m_fScaleY (sy) for vertical
// values; what must stay square (radar, scopes, several shadow offsets) uses
// sx both ways.
//
// Code by concern:
//   Panel.cpp          the record's life, world entry and exit, Update, Render
//   PanelMessages.cpp  event and pickup messages, the weapon grid, subtitles
//   PanelStatus.cpp    health, weapon and ammunition, pips, battery, prompts
//   (the screen effects, scopes, icons, radar and end screens in files of their own)
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/gfx/Resources.h"
#include "platform/math/Math.h"
#include "render/EFont.h"
#include "render/ERect.h"
#include "render/Vertices.h"

#include <cstdint>

// One event message: a multiplayer chat line, kill, join or leave.
struct strPanelMessage {
    static constexpr int kTextBytes = 32;   // 31 characters
    char text1[kTextBytes] = "";            // left: a player's name
    ERect icon;
    char text2[kTextBytes] = "";            // right: a victim's name or a chat line
    float fade = 0.0f;                      // 1 when added, falls to 0; 0 = free
    float x = 0.0f, y = 0.0f;               // top centre of the icon, pixels
};

// One pickup message: the item's picture and the amount received.
struct strPanelPickup {
    ERect icon;
    int32_t amount = 0;
    float fade = 0.0f;
    float textX = 0.0f, textY = 0.0f;       // where the number goes, pixels
};

// A drop on the camera lens (rain or snow), or a drop of blood. Both lists are
// doubly linked with the newest at the head.
struct strRainDrops {
    plat::gfx::Ref<plat::gfx::VertexBuffer> vb;   // 4 vertices, a triangle strip
    int32_t texture = 0;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;   // pixels
    strRainDrops* next = nullptr;
    strRainDrops* previous = nullptr;
    float age = 0.0f;
    bool drawn = false;    // already drawn in this frame's pass by texture
    bool filled = false;   // the vertices were written at least once
};

struct strBloodDrops {
    plat::gfx::Ref<plat::gfx::VertexBuffer> vb;
    int32_t texture = 0;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    strBloodDrops* next = nullptr;
    strBloodDrops* previous = nullptr;
    float age = 0.0f;
    bool drawn = false;
    bool filled = false;
};

// The class and its one global object share the name (`Panel.IsLetterbox()`); say
// `class Panel` where the type itself is meant.
class Panel {
public:
    // The HUD colour and the text colour of each hero (HudColor, TextColor).
    static constexpr uint32_t kColorFirstHero = 0xFF7FA7A9;       // Rusko plays
    static constexpr uint32_t kColorSecondHero = 0xFFDBBC8A;      // Dallan plays
    static constexpr uint32_t kTextColorFirstHero = 0xD07FA7A9;
    static constexpr uint32_t kTextColorSecondHero = 0xD0DBBC8A;

    Panel();
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    // Lets go of everything made and puts every member back to its start.
    void Reset();

    // --- lifecycle (the game state) ---
    void OnEnterWorld();
    void OnExitWorld();
    void Update();
    void Render();

    // --- messages, grid, subtitles ---
    void AddMessage(const char* icon, const char* text1, const char* text2);
    void ShowPickup(const char* icon, int amount);
    void ShowWeaponSlots();
    void RebuildWeaponIcons();
    void ShowSubtitle(const char* text);
    void SetSubtitleLines(const char* line1, const char* line2, const char* line3);

    // Blood over the screen and the hit's direction, for a hit from source.
    void AddScreenBlood(const Vec3* source);

    // Cutscene presentation: black bars instead of the HUD (the cutscene
    // player, the console's "WideScreen", a lost mission). The one writer of
    // the flag: it sets GameView's copy with it, so the two never differ.
    bool IsLetterbox() const { return m_bLetterbox; }
    void SetLetterbox(bool on);
    // A lost mission fades to black and shows the mission-lost texts.
    bool IsMissionLost() const { return m_bMissionLost; }
    void SetMissionLost(bool lost) { m_bMissionLost = lost; }
    // The opacity of the black fade, drawn capped at 1; it falls back by itself
    // unless a scripted fade-out or a lost mission raises it.
    float Fade() const { return m_fFade; }
    void SetFade(float opacity) { m_fFade = opacity; }
    // A scripted fade to black: while set, the fade rises.
    void SetFadeOut(bool on) { m_bFadeOut = on; }
    // The coming frames drawn completely black.
    void SetBlackFrames(int32_t frames) { m_iBlackFrames = frames; }

    // The current weapon looks through the sniper or the zoom scope (the
    // weapons); the mouse turns slower while either is set.
    bool IsSniperScope() const { return m_bSniperScope; }
    bool IsZoomScope() const { return m_bZoomScope; }
    void SetScopes(bool sniper, bool zoom) {
        m_bSniperScope = sniper;
        m_bZoomScope = zoom;
    }

    // What lies under the crosshair (the player's action detection, every frame).
    void SetTargetFriend(bool on) { m_bTargetFriend = on; }
    void SetTargetEnemy(bool on) { m_bTargetEnemy = on; }
    // The name and colour of the multiplayer player whose body this is.
    void SetTargetPlayer(HOBJECT body);
    void ClearTargetName() { m_szTargetName[0] = 0; }
    // An aimed partner's health on a meter of this maximum.
    void SetTargetMeter(float health, float max) {
        m_fTargetMeter = health;
        m_fTargetMeterMax = max;
    }
    void ClearTargetMeter() { m_fTargetMeter = -1.0f; }
    // 0 nothing to use, 1 an object can be used, 2 using it is refused.
    int32_t UseState() const { return m_iUseState; }
    void SetUseState(int32_t state) { m_iUseState = state; }
    // The item the use key would pick up.
    void SetPickupTarget(HOBJECT item) { m_hPickupTarget = item; }

    // The radar's points, refilled every frame by the engine's object pass;
    // a point past the most the radar shows is left out.
    void ClearRadarPoints() { m_iRedPoints = m_iGreenPoints = 0; }
    void AddRedPoint(const Vec3& at) {
        if (m_iRedPoints < kMaxPoints) m_vRedPoints[m_iRedPoints++] = at;
    }
    void AddGreenPoint(const Vec3& at) {
        if (m_iGreenPoints < kMaxPoints) m_vGreenPoints[m_iGreenPoints++] = at;
    }

    // The hero's colours of the HUD and of its texts.
    uint32_t HudColor() const { return m_HudColor; }
    uint32_t TextColor() const { return m_TextColor; }
    // The frame of a multiplayer waiting screen's list over this rectangle:
    // the hero mode's or the other modes'.
    void RenderConnectionFrame(bool heroMode, float x1, float y1, float x2, float y2);

private:
    friend struct PanelTestAccess;   // the HUD's tests (tests/ui/PanelTestAccess.h)

    static constexpr uint32_t kIconShadowColor = 0xFF101010;
    static constexpr uint32_t kTextShadowColor = 0xD0101010;
    static constexpr uint32_t kLowHealthColor = 0xD0600000;       // the health number below 20
    static constexpr float kLowHealth = 20.0f;

    static constexpr int kMessages = 5;
    static constexpr int kPickups = 5;
    static constexpr int kGroups = 5;          // weapon grid: groups x places
    static constexpr int kPlaces = 5;
    static constexpr int kSlots = kGroups * kPlaces;
    static constexpr int kBloodOverlays = 5;
    static constexpr int kSubtitleLines = 3;
    static constexpr int kSubtitleBytes = 256;   // 255 characters
    static constexpr int kPromptBytes = 256;
    static constexpr int kTargetNameBytes = 64;
    // Radar points: room for ten, the engine's object pass fills at most nine.
    static constexpr int kPointSlots = 10;
    static constexpr int kMaxPoints = 9;
    static constexpr int kNotShown = 999;           // shown weapon, rounds, reserve: nothing built
    static constexpr float kHealthNotShown = 999.99f;
    static constexpr float kFadePerSecond = 0.5f;
    static constexpr float kSubtitleSeconds = 5.0f;
    static constexpr float kSlotSeconds = 3.0f;
    static constexpr uint32_t kLineFVF = kLineVertexFVF;
    static constexpr uint32_t kDropFVF = kTLVertexFVF;
    static constexpr int kCrosshairVertices = 8;
    static constexpr int kMaxLensDrops = 11;   // a new drop is refused while this many exist
    static constexpr float kHealthNotBuilt = 100000000.0f;   // before the first world
    static constexpr float kTargetMeterMax = 1000.0f;

    // Lets go of every quad, buffer, text, message and drop (world exit, reset
    // and destruction).
    void ReleaseAll();

    // --- messages, grid, subtitles ---
    void UpdateSubtitles();
    void ClearPickups();
    void ClearMessages();

    // --- screen effects, crosshair, scopes ---
    void AddBloodDrop();
    void StartHitDirection(const Vec3* source);
    void AddLensDrop(float x, float y, int variant);
    void UpdateBloodDrops();
    void UpdateLensDrops();
    void ClearBloodDrops();
    void ClearLensDrops();
    void RemoveBloodDrop(strBloodDrops* drop);
    void RemoveLensDrop(strRainDrops* drop);

    // --- icons and end screens ---
    void CreateScanlines();
    // The target meter's colour for a fill of r (0..1): red when low, green when full.
    uint32_t GetTargetMeterColor(float r) const;

    // --- drawing steps, called only by Render ---
    void RenderMessageIcons();
    void RenderMessageTexts();
    void RenderPickupIcons();
    void RenderPickupTexts();
    void RenderWeaponSlots();
    void RenderWeaponIcon();
    void RenderAmmoText();
    void RenderHealthBar();
    void RenderHealthText();
    void RenderMedkits();
    void RenderGrenades();
    void RenderBattery();
    void RenderUseIcon();
    void RenderPickupIcon();
    void RenderUsePrompt();
    void RenderPickupPrompt();

    void RenderBloodOverlays();
    void RenderBloodDrops();
    void RenderHitDirection();
    void RenderLensDrops();
    void RenderCrosshair();
    void RenderSniperScope();
    void RenderZoomScope();
    void RenderRangeTexts();
    void RenderFade();
    void RenderFlash();
    void RenderBlackFrame();
    void RenderLetterbox();

    void RenderSpecialView();
    void RenderTeamIcons();
    void RenderRadar();
    void RenderTargetMeter();
    void RenderThrowMeter();
    void RenderTargetName();
    void RenderDeathScreen();
    void RenderMissionLostTexts();
    void RenderSessionLost();

    // The playing view: no cutscene bars and no camera forced by a script.
    bool IsPlayingView() const;

    // --- the record ---
    ERect m_LaserDot;             // the radar's dot, re-cornered per dot
    ERect m_FlagIcon;             // map-control flag icon
    ERect m_RadarDisc;
    ERect m_RadarPointer;
    ERect m_Battery, m_BatteryShadow, m_BatteryLevel;
    ERect m_MedkitPip, m_MedkitPipOff;   // the second is made and let go, never drawn
    ERect m_GrenadePip;
    ERect m_BloodOverlay[kBloodOverlays];
    float m_fBloodOverlay[kBloodOverlays] = {};
    float m_fDeltaTime = 0.0f;    // this frame's time, copied from the engine by Update
    uint32_t m_IconShadowColor = kIconShadowColor;
    uint32_t m_TextColor = kTextColorFirstHero;
    uint32_t m_TextShadowColor = kTextShadowColor;
    ERect m_UseIcon, m_UseIconShadow, m_UseDeniedIcon, m_UseDeniedIconShadow;
    EText* m_pUseText = nullptr;
    EText* m_pUseTextShadow = nullptr;
    char m_szUseText[kPromptBytes] = "";   // what the use prompt was last built from
    ERect m_Scope, m_ScopeMaskTop, m_ScopeMaskBottom, m_ScopeMaskLeft, m_ScopeMaskRight, m_ScopeTint, m_RangeArrow;
    float m_fRangeShown = 0.0f;   // range percentage the scopes show
    strPanelMessage m_Messages[kMessages];
    uint32_t m_dwCrosshairFVF = kLineFVF;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pCrosshairVB;   // 8 vertices of 20 bytes
    ERect m_ZoomScope, m_ZoomDial;
    float m_fCrosshairSpread = 0.0f;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pScanlinesVB;
    ERect m_TargetIcon;           // over characters' heads
    ERect m_DeathOverlay;
    ERect m_PickupIcon, m_PickupIconShadow;
    EText* m_pPickupText = nullptr;
    EText* m_pPickupTextShadow = nullptr;
    char m_szPickupText[kPromptBytes] = "";
    strPanelPickup m_Pickups[kPickups];
    strBloodDrops* m_pBloodDrops = nullptr;
    int32_t m_iBloodDrops = 0;
    uint32_t m_dwDropFVF = kDropFVF;
    ERect m_HitDirection;
    float m_fHitTime = 0.0f;
    Vec3 m_vHitSource{};
    bool m_bHitActive = false;
    strRainDrops* m_pLensDrops = nullptr;
    int32_t m_iLensDrops = 0;
    float m_fLensDropTimer = 0.0f;
    ERect m_AmmoPanel, m_AmmoPanelShadow, m_WeaponIcon, m_WeaponIconShadow;
    EText* m_pAmmoText = nullptr;
    EText* m_pAmmoTextShadow = nullptr;
    int32_t m_iShownWeapon = kNotShown;
    int32_t m_iShownRounds = kNotShown;
    int32_t m_iShownReserve = kNotShown;
    ERect m_SlotIcons[kSlots];    // weapon grid, group x 5 + place
    float m_fSlotTimer[kSlots] = {};
    bool m_bSlotDim[kSlots] = {};
    ERect m_HealthPanel, m_HealthPanelShadow, m_HealthHealthy, m_HealthWounded;
    EText* m_pHealthText = nullptr;
    EText* m_pHealthTextShadow = nullptr;
    float m_fShownHealthBar = kHealthNotBuilt;
    float m_fShownHealthText = kHealthNotShown;
    EText* m_pSubtitle[kSubtitleLines] = {};
    float m_fSubtitleTime = 0.0f;
    int32_t m_iUseState = 0;
    bool m_bSniperScope = false;
    bool m_bZoomScope = false;
    bool m_bMissionLost = false;   // fades to black and shows the mission-lost texts
    float m_fFade = 0.0f;          // opacity of the black fade; drawn capped at 1
    float m_fFlash = 0.0f;         // opacity of the white flash
    HOBJECT m_hPickupTarget = nullptr;   // the item the use key would pick up
    bool m_bFadeOut = false;       // a scripted fade to black is running
    bool m_bTargetFriend = false;  // what lies under the crosshair
    bool m_bTargetEnemy = false;
    ERect m_BlackQuad;             // fade, letterbox bars, blank frames
    ERect m_WhiteQuad;             // white flash and plain coloured bars
    char m_szTargetName[kTargetNameBytes] = "";   // multiplayer player under the crosshair
    int32_t m_iTargetColor = 0;                    // index into the multiplayer colours
    float m_fTargetMeter = -1.0f;                  // aimed character's health; -1 none
    float m_fTargetMeterMax = kTargetMeterMax;
    int32_t m_iBlackFrames = 0;    // coming frames drawn completely black
    Vec3 m_vRedPoints[kPointSlots] = {};
    Vec3 m_vGreenPoints[kPointSlots] = {};
    int32_t m_iRedPoints = 0;      // refilled every frame by the engine's object pass
    int32_t m_iGreenPoints = 0;
    ERect m_ConnectionList, m_ConnectionList2;   // frames of the multiplayer waiting screens
    uint32_t m_HudColor = kColorFirstHero;

    // The subtitle lines last asked for, kept whether or not the subtitles
    // switch lets them show (the saving messages and voice lines read back).
    char m_szSubtitle[kSubtitleLines][kSubtitleBytes] = {};

    // ---- effects, scopes and icons ----
    int32_t m_iScanlines = 0;                  // lines the scan-line buffer holds
    bool m_bLetterbox = false;   // written through SetLetterbox
};

extern class Panel Panel;
