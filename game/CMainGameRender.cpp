// The game's share of a drawn frame: the screens that replace play, the
// multiplayer connecting and waiting screens, and over the world the HUD, the
// debug texts and the end-of-demo screen. Positions are laid out on the
// 1024 x 768 grid and scaled by the settings' factors.
#include "game/CMainGame.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "game/HeroChatter.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "render/EFont.h"
#include "ui/Panel.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kConnectingBlue = 0xFF0967AD;
constexpr unsigned kSystemFont = 0;
constexpr unsigned kNeatFont = 2;
constexpr int kConnectingPictures = 6;

// A text with its dark copy 2 units right and down behind it.
void DrawShadowed(const char* text, float x, float y, uint32_t color, bool alignRight) {
    const float offset = 2.0f * Sy();
    EFont.DrawText(text, x + offset, y + offset, kBlack, kNeatFont, 1.0f, false, alignRight);
    EFont.DrawText(text, x, y, color, kNeatFont, 1.0f, false, alignRight);
}

}  // namespace

void CMainGame::Render() {
    NoteCall("CMainGame::Render");
    if (!m_bInitialized) return;
    if (m_bLevelEndActive) {
        RenderLevelEnd();
        return;
    }
    if (m_bChapterChoiceActive) {
        RenderChapterChoice();
        return;
    }
    if (m_bEndGameActive) {
        RenderEndGame();
        return;
    }
    const bool multi = !Multi.IsSinglePlayer();
    const bool waitingForStart = multi && Multi.IsMatchWaiting();
    if (m_worldFrame == kFrameHostHold && waitingForStart && Multi.Session().m_iGameMode == 0 &&
        Multi.IsServerReady()) {
        RenderConnecting();
        return;
    }
    if (m_worldFrame > kFrameHostHold && m_worldFrame <= kFrameStartHold && waitingForStart &&
        Multi.Session().m_iGameMode != 0) {
        RenderWaiting();
        if (Multi.IsSessionLost()) {
            Multi.Render();
        }
        return;
    }
    if (multi && Multi.IsGameOver()) {
        Multi.Render();
        return;
    }
    RenderPlay();
}

// The host of a two-hero session waits for the other hero behind a picture
// with a small animation that changes every half second.
void CMainGame::RenderConnecting() {
    NoteCall("CMainGame::RenderConnecting");
    ESurface picture;
    const char* file = GameSettings.m_bFirstHero ? "misc\\bmp\\connecting.bmp" : "misc\\bmp\\connecting_s.bmp";
    if (picture.Load(file, GameSettings.screenwidth, GameSettings.screenheight) == 0) picture.DrawAt(0, 0);
    picture.Release();

    m_fConnectTimer += 2.0f * Engine.GetFrameTime();
    if (m_fConnectTimer > 1.0f) {
        m_fConnectTimer = 0.0f;
        if (++m_iConnectFrame > kConnectingPictures) m_iConnectFrame = 1;
    }
    char texture[32];
    std::snprintf(texture, sizeof texture, "connecting_anim_0%i.tga", m_iConnectFrame);
    ERect animation;
    const float x = 871.0f * Sx(), y = 560.0f * Sy();
    animation.Create(texture, x, y, x + 64.0f * Sx(), y + 64.0f * Sy(), kWhite);
    animation.SetRenderStates(false);
    animation.Render();
    animation.RestoreRenderStates();
    animation.Release();

    EFont.SetRenderStates();
    EFont.DrawText(TextKeys.GetText(">MP26"), 512.0f * Sx(), 620.0f * Sy(), kConnectingBlue, kNeatFont, 1.0f, true,
                   false);
    EFont.RestoreRenderStates();
}

// Every player of a session in modes 1 to 3 waits for the host's start with
// the list of the players who have introduced themselves.
void CMainGame::RenderWaiting() {
    NoteCall("CMainGame::RenderWaiting");
    const float sx = Sx(), sy = Sy();
    const float row = 32.0f * sy;
    const float x0 = 240.0f * sx, x1 = 784.0f * sx;
    const bool heroMode = Multi.Session().m_iGameMode == 1;
    const float y0 = (heroMode ? 120.0f : 80.0f) * sy;
    const int rows = heroMode ? 11 : 19;

    Panel.RenderConnectionFrame(heroMode, x0 - 32.0f * sx, y0 - 32.0f * sx, x1 + 32.0f * sx,
                                y0 + float(rows) * row + 32.0f * sx);

    EFont.SetRenderStates();
    if (heroMode) DrawShadowed(TextKeys.GetText(">MP27"), x0 + 16.0f * sx, y0 - row / 2.0f, kWhite, false);
    if (Multi.IsServer())
        DrawShadowed(TextKeys.GetText(">MP25"), x1, y0 + float(rows - 1) * row, kWhite, true);
    float y = y0 + row - (heroMode ? 4.0f : 3.0f) * sy;
    // The network thread writes whole records of the table: it is read under
    // the session's lock, as the session's own drawing does.
    const auto lock = Multi.LockTables();
    for (uint32_t slot = 0; slot <= uint32_t(CMulti::kMaxPlayers); ++slot) {
        const strMultiPlayer& p = Multi.PlayerRecord(slot);
        if (!p.m_bActive || !p.m_bIntroduced) continue;
        const uint32_t color = Multi.GetNameColor(p.m_iColor);
        DrawShadowed(p.m_szName, x0 + 16.0f * sx, y, color, false);
        if (!heroMode) DrawShadowed(TextKeys.GetText(p.m_Team ? ">MP05" : ">MP06"), x1 - 16.0f * sx, y, color, true);
        y += row;
    }
    EFont.RestoreRenderStates();
}

void CMainGame::RenderPlay() {
    const float sx = Sx(), sy = Sy();
    if (m_worldFrame < kFirstDrawnFrame) Console.AddLoadingProgress(1);
    HeroChatter.Render();
    if (CutScene.IsPlaying()) {
        CutScene.Render();
    }
    PlayerInternal::Render();
    Panel.Render();
    ItemMgr.Render();
    if (!Multi.IsSinglePlayer()) {
        Multi.Render();
    }

    EFont.SetRenderStates();
    char line[512];
    if (GameSettings.DrawFPS) {
        std::snprintf(line, sizeof line, "FPS: %i", int(Engine.FPS()));
        EFont.DrawText(line, float(GameSettings.screenwidth) - 164.0f * sx, 2.0f, kYellow, kSystemFont, 2.0f, false,
                       false);
    }
    if (GameSettings.PrintPolygonCount) Debug.RenderPolygonStats();
    if (GameSettings.DrawWorld) {
        const float x = 512.0f * sx;
        EFont.DrawText(" v 0.304 Demo, 25 IX 2006.", x, 672.0f * sy, kYellow, kSystemFont, 1.0f, true, false);
        std::snprintf(line, sizeof line, "%s: %s", GameSettings.m_szLevelText, Engine.CurrentWorld());
        EFont.DrawText(line, x, 704.0f * sy, kYellow, kSystemFont, 1.0f, true, false);
        std::snprintf(line, sizeof line, "(%.02f, %.02f, %.02f)", double(Camera.m_vPosition.x),
                      double(Camera.m_vPosition.y), double(Camera.m_vPosition.z));
        EFont.DrawText(line, x, 736.0f * sy, kYellow, kSystemFont, 1.0f, true, false);
    }
    EFont.RestoreRenderStates();

    if (GameSettings.SystemDebug) Debug.Render();
    if (GameSettings.DebugLights) Debug.RenderDebugLights();
    if (GameSettings.DebugVM) Debug.RenderVideoMemoryStats();
    if (GameSettings.m_bGameEnded) RenderEndDemo();
}

void CMainGame::RenderEndDemo() {
    NoteCall("CMainGame::RenderEndDemo");
    m_EndDemoPicture.DrawAt(0, 0);
    const float sx = Sx(), sy = Sy();
    float y = 310.0f * sy;
    EFont.SetRenderStates();
    for (const char* text : m_szEndText) {
        // The line step follows the horizontal factor, as the screen was laid out.
        if (text[0]) EFont.DrawText(text, 360.0f * sx, y, Panel.HudColor(), kNeatFont, 1.0f, false, false);
        y += 32.0f * sx;
    }
    EFont.RestoreRenderStates();
}
