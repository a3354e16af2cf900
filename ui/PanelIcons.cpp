// The HUD's icons placed by the world: the special view with its scan lines
// and the marks over characters and other players, the marks over team mates
// and flags in the team games, the radar with its points, team mates, flags
// and the objective pointer, and the name, health and throw meters by the
// crosshair.
#include "base/GameSettings.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "input/EInput.h"
#include "multi/CMulti.h"
#include "platform/gfx/Device.h"
#include "render/EFont.h"
#include "ui/Panel.h"
#include "ui/PanelGeometry.h"
#include "ui/PanelLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>

using namespace plat::gfx;

namespace {

constexpr uint32_t kScanlineRGB = 0x00B76221;   // amber
constexpr float kSpecialViewReach = 6000.0f;
constexpr float kUnitsPerMetre = 64.0f;
constexpr float kBlinkSeconds = 3.0f;           // a character fresh from respawning blinks this long
constexpr const char* kIconNode = "Bip01_Neck";
constexpr float kIconHalf = 24.0f;
constexpr float kRadarLeft = 872.0f, kRadarTop = 24.0f, kRadarRight = 1000.0f, kRadarBottom = 152.0f;
constexpr float kRadarDotHalf = 6.0f;
constexpr uint32_t kRedPointColor = 0xFFFF0000;
constexpr uint32_t kGreenPointColor = 0xFF00FF00;
constexpr uint32_t kMeterFrameColor = 0x80606060;
constexpr uint32_t kThrowBarColor = 0x8000FF00;
constexpr float kMeterHeight = 40.0f;
constexpr float kMeterBottom = 438.0f;
constexpr int kNameFont = 2;
constexpr float kTeamIconReach = 60000.0f;
constexpr uint32_t kTeamMateColor = 0xFF00FF00;
constexpr int kModeMapControl = 2;
// The capture bar beside a flag: 8 layout units wide, 48 high when the flag
// is fully held.
constexpr float kCaptureBarLeft = 36.0f, kCaptureBarRight = 28.0f, kCaptureBarHeight = 48.0f;

hud::Point2 RadarCentre(float sx) {
    return {(kRadarLeft + kRadarRight) / 2.0f * sx, (kRadarTop + kRadarBottom) / 2.0f * sx};
}

void PutCorners(ERect& quad, const hud::Corners& c) {
    quad.SetCorners(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y, c.p[3].x, c.p[3].y, 0.0f, 1.0f, 0.0f,
                    1.0f, 1.0f);
}

// A meter beside the crosshair: a grey frame one pixel round the column, then
// the filled part of height `fraction` from the bottom.
void DrawMeter(ERect& quad, float left, float right, float fraction, uint32_t color) {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    const float bottom = kMeterBottom * sy, top = bottom - kMeterHeight * sy;
    quad.SetColor(kMeterFrameColor);
    quad.SetRect(left * sx - 1.0f, top - 1.0f, right * sx + 1.0f, bottom + 1.0f);
    quad.Render();
    quad.SetColor(color);
    quad.SetRect(left * sx, bottom - kMeterHeight * sy * fraction, right * sx, bottom);
    quad.Render();
}

// A flag's colour by who holds it: grey while nobody does, red for team 0
// (negative values), blue for team 1.
uint32_t FlagRGB(float capture) {
    if (capture < 0.0f) return 0x008E0808;
    if (capture > 0.0f) return 0x000C7FBA;
    return 0x00808080;
}

// The screen point of a character object's neck, for an icon over its head;
// false without a neck node or behind the eye.
bool NeckOnScreen(HOBJECT body, float* x, float* y) {
    Vec3 neck;
    if (!Engine.GetBonePosition(body, kIconNode, &neck)) return false;
    return CPostacMgr::ProjectLabel(neck, Camera.m_mView, Camera.m_mProjection, GameSettings.m_fScaleX,
                                    GameSettings.m_fScaleY, x, y);
}

// The character of another player, shown and in front of the local player.
HOBJECT OtherPlayerInFront(uint32_t slot) {
    const strMultiPlayer& p = Multi.PlayerRecord(slot);
    if (slot == Multi.OwnSlot() || !p.m_bActive || !p.m_bIntroduced) return nullptr;
    const HOBJECT body = p.m_hCharacter;
    if (!body || !body->m_bVisible) return nullptr;
    return hud::InFront(Player.Position(), Camera.m_vForward, body->m_vPosition) ? body : nullptr;
}

void PlaceIcon(ERect& icon, float x, float y, uint32_t color) {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    icon.SetColor(color);
    icon.SetRect(x - kIconHalf * sx, y - kIconHalf * sy, x + kIconHalf * sx, y + kIconHalf * sy);
    icon.Render();
}

} // namespace

// ---- special view -----------------------------------------------------------

void Panel::CreateScanlines() {
    m_pScanlinesVB.Reset();
    m_iScanlines = 0;
    Device* d = g_pD3DInterface;
    const int height = GameSettings.screenheight, n = height / 2;
    if (!d || n <= 0) return;
    Ref<VertexBuffer> vb;
    if (!Succeeded(d->CreateVertexBuffer(uint32_t(n) * 2 * sizeof(LineVertex), kUsageWriteOnly, m_dwCrosshairFVF,
                                         Pool::Managed, vb)))
        return;
    void* p = nullptr;
    if (!Succeeded(vb->Lock(0, 0, &p, 0)) || !p) return;
    auto* v = static_cast<LineVertex*>(p);
    const float half = float(height) / 2.0f, width = float(GameSettings.screenwidth);
    for (int j = 0; j < n; ++j) {
        // More opaque toward the top and bottom edges.
        const float g = std::fabs(half - 2.0f * float(j)) / half;
        const uint32_t color = uint32_t(64 + int(127.0f * g * g)) << 24 | kScanlineRGB;
        v[2 * j] = {0.0f, 2.0f * float(j), 1.0f, 1.0f, color};
        v[2 * j + 1] = {width, 2.0f * float(j), 1.0f, 1.0f, color};
    }
    vb->Unlock();
    m_pScanlinesVB = vb;
    m_iScanlines = n;
}

void Panel::RenderSpecialView() {
    Device* d = g_pD3DInterface;
    if (!d) return;
    SavedQuadStates saved;
    saved.Save();
    hud::DrawVertexColourLines(m_pScanlinesVB.Get(), m_dwCrosshairFVF, uint32_t(m_iScanlines));

    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    m_TargetIcon.SetRenderStates(false);
    for (strpostac& c : PostacMgr.Characters()) {
        c.bIconShown = false;
        const HOBJECT body = c.hObject;
        if (!c.IsLiving() || !body || !body->m_bVisible || body->m_nType != OT_SKINMESH) continue;
        const float distance = Length(c.vPos - Camera.m_vPosition);
        if (distance > kSpecialViewReach) continue;
        c.iconMetres = int32_t(distance / kUnitsPerMetre);
        uint32_t a = hud::DistanceAlpha(distance);
        if (c.fClock < kBlinkSeconds && int(c.fClock * 10.0f) % 2 == 1) a = 0;
        Vec3 neck;
        if (!Engine.GetBonePosition(body, kIconNode, &neck)) continue;
        if (!hud::InFrontFlat(Camera.m_vPosition, Camera.m_vForward, neck)) continue;
        float x = 0, y = 0;
        if (!CPostacMgr::ProjectLabel(neck, Camera.m_mView, Camera.m_mProjection, sx, sy, &x, &y)) continue;
        const uint32_t color = c.bPartner ? (a << 24 | a << 8) : (a << 24 | a << 16);
        PlaceIcon(m_TargetIcon, x, y, color);
        c.bIconShown = true;
        c.fIconX = x;
        c.fIconY = y;
        c.iconColor = color;
    }
    // The other players of a session, all in green.
    if (!Multi.IsSinglePlayer()) {
        const auto lock = Multi.LockTables();   // the network thread writes the table
        for (uint32_t slot = 0; slot < uint32_t(CMulti::kMaxPlayers); ++slot) {
            const HOBJECT body = OtherPlayerInFront(slot);
            if (!body) continue;
            const float distance = Length(body->m_vPosition - Camera.m_vPosition);
            if (distance > kSpecialViewReach) continue;
            float x = 0, y = 0;
            if (!NeckOnScreen(body, &x, &y)) continue;
            const uint32_t a = hud::DistanceAlpha(distance);
            PlaceIcon(m_TargetIcon, x, y, a << 24 | a << 8);
        }
    }
    m_TargetIcon.RestoreRenderStates();
    saved.Restore();
}

void Panel::RenderTeamIcons() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    const auto lock = Multi.LockTables();   // the network thread writes the table
    m_TargetIcon.SetRenderStates(false);
    const uint8_t team = Multi.OwnTeam();
    for (uint32_t slot = 0; slot < uint32_t(CMulti::kMaxPlayers); ++slot) {
        const HOBJECT body = OtherPlayerInFront(slot);
        if (!body || Multi.PlayerRecord(slot).m_Team != team) continue;
        if (Length(body->m_vPosition - Camera.m_vPosition) > kTeamIconReach) continue;
        float x = 0, y = 0;
        if (NeckOnScreen(body, &x, &y)) PlaceIcon(m_TargetIcon, x, y, kTeamMateColor);
    }

    // The flags of map control, each with a bar of how far it is held.
    if (Multi.GameMode() == kModeMapControl) {
        for (int i = 0; i < CMulti::kFlags; ++i) {
            const HOBJECT model = Multi.FlagModel(i);
            if (!model || !hud::InFront(Player.Position(), Camera.m_vForward, model->m_vPosition)) continue;
            const float distance = Length(model->m_vPosition - Camera.m_vPosition);
            if (distance > kTeamIconReach) continue;
            float x = 0, y = 0;
            if (!CPostacMgr::ProjectLabel(model->m_vPosition, Camera.m_mView, Camera.m_mProjection, sx, sy, &x, &y))
                continue;
            const float capture = Multi.FlagCapture(i);
            const uint32_t color = hud::DistanceAlpha(distance) << 24 | FlagRGB(capture);
            PlaceIcon(m_FlagIcon, x, y, color);
            m_WhiteQuad.SetColor(color);
            const float barBottom = y + kIconHalf * sy;
            m_WhiteQuad.SetRect(x - kCaptureBarLeft * sx, barBottom - std::fabs(capture) * kCaptureBarHeight * sy,
                                x - kCaptureBarRight * sx, barBottom);
            m_WhiteQuad.Render();
        }
    }
    m_TargetIcon.RestoreRenderStates();
}

// ---- radar ------------------------------------------------------------------

void Panel::RenderRadar() {
    const float sx = GameSettings.m_fScaleX;
    const hud::Point2 centre = RadarCentre(sx);
    m_RadarDisc.Render();
    m_RadarDisc.Render();

    // The way to the objective; multiplayer has none.
    if (Multi.IsSinglePlayer()) {
        const float angle = hud::SignedGroundAngle(PlayerStatus.m_vObjective - Camera.m_vPosition, Camera.m_vForward,
                                                   Camera.m_vRight);
        PutCorners(m_RadarPointer, hud::RotatedSquare(centre, (kRadarRight - kRadarLeft) / 2.0f * sx, angle));
        m_RadarPointer.Render();
    }

    // The points turn with the player's heading.
    const float turn = -float(Mouse.m_Current.yaw);
    m_LaserDot.SetBlendMode(true);
    auto dot = [&](const Vec3& point, uint32_t color) {
        const hud::Point2 o = hud::RadarOffset(point, Camera.m_vPosition, sx);
        // The colour first: setting it rewrites the quad's plain rectangle.
        m_LaserDot.SetColor(color);
        PutCorners(m_LaserDot,
                   hud::RotatedSquareAbout({centre.x + o.x, centre.y + o.y}, kRadarDotHalf * sx, centre, turn));
        m_LaserDot.Render();
    };
    const int reds = std::clamp(m_iRedPoints, 0, int(std::size(m_vRedPoints)));
    const int greens = std::clamp(m_iGreenPoints, 0, int(std::size(m_vGreenPoints)));
    for (int i = 0; i < reds; ++i) dot(m_vRedPoints[i], kRedPointColor);
    for (int i = 0; i < greens; ++i) dot(m_vGreenPoints[i], kGreenPointColor);
    if (!Multi.IsSinglePlayer()) {
        const auto lock = Multi.LockTables();   // the network thread writes the table
        // The own team, the local player included.
        for (uint32_t slot = 0; slot < uint32_t(CMulti::kMaxPlayers); ++slot) {
            const strMultiPlayer& p = Multi.PlayerRecord(slot);
            if (p.m_bActive && p.m_bSpawned && p.m_Team == Multi.OwnTeam())
                dot(p.m_vReceivedPos, kTeamMateColor);
        }
        if (Multi.GameMode() == kModeMapControl) {
            for (int i = 0; i < CMulti::kFlags; ++i) {
                if (const HOBJECT flag = Multi.Flag(i))
                    dot(flag->m_vPosition, 0xFF000000u | FlagRGB(Multi.FlagCapture(i)));
            }
        }
    }
    m_LaserDot.SetBlendMode(false);
}

// ---- what is under the crosshair --------------------------------------------

void Panel::SetTargetPlayer(HOBJECT body) {
    Multi.GetPlayerNameByObject(body, m_szTargetName, sizeof m_szTargetName, &m_iTargetColor);
}

uint32_t Panel::GetTargetMeterColor(float r) const { return hud::TargetMeterColor(r); }

void Panel::RenderTargetMeter() {
    // Without a maximum there is nothing to measure against.
    if (!(m_fTargetMeterMax > 0.0f)) return;
    const float r = std::min(std::max(m_fTargetMeter, 0.1f), m_fTargetMeterMax) / m_fTargetMeterMax;
    DrawMeter(m_WhiteQuad, 490.0f, 496.0f, r, GetTargetMeterColor(r));
}

void Panel::RenderTargetName() {
    if (!m_szTargetName[0]) return;
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    // The colour index comes from a peer: keep it inside the table.
    const int index = std::clamp(int(m_iTargetColor), 0, CMulti::kNameColors - 1);
    EFont.DrawText(m_szTargetName, 514.0f * sx, 400.0f * sy + 2.0f * sx, 0xFF000000, kNameFont, 1.0f, true, false);
    EFont.DrawText(m_szTargetName, 512.0f * sx, 400.0f * sy, Multi.GetNameColor(index), kNameFont, 1.0f, true, false);
}

void Panel::RenderThrowMeter() {
    const float r = std::clamp(Bronie.m_fGrenadeCooking, 0.01f, 1.0f);
    DrawMeter(m_WhiteQuad, 534.0f, 540.0f, r, kThrowBarColor);
}
