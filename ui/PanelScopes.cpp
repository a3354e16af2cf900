// The crosshair that opens with the player's movement, and the sniper and zoom
// scopes with their range display.
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "platform/gfx/Device.h"
#include "render/EFont.h"
#include "ui/Panel.h"
#include "ui/PanelGeometry.h"
#include "ui/PanelLines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace plat::gfx;

namespace {

// Each render method reads the weapon and player state afresh, while two values carry over between
// calls: the crosshair's opening and the range percentage shown. Both are moved toward their
// targets in steps scaled by the frame time. The crosshair and the sniper scope's cross share one
// vertex buffer, so each fills it with its own lines just before drawing. Line drawing goes
// through one helper that sets up the device and puts the saved states back; the quads bracket
// their own states.
constexpr int kLines = 4;
constexpr float kCrosshairStep = 18.0f;   // opening change per second
constexpr float kRangeStep = 80.0f;       // range percent per second
constexpr uint32_t kFriendColor = 0xFF00FF00;
constexpr uint32_t kEnemyColor = 0xFFFF0000;
constexpr uint32_t kRangeMovingColor = 0xFFFF0000;
constexpr uint32_t kRangeSettledColor = 0xFF000000;
constexpr uint32_t kScopeLineColor = 0xFF000000;
constexpr uint32_t kRangeTextColor = 0xFFFF0000;
constexpr int kRangeFont = 2;
constexpr float kUnitsPerMetre = 64.0f;
constexpr float kScopeHalf = 280.0f;
// In radians: 270 degrees. A shown range of 50 turns the dial by 2.356, or 135 degrees.
constexpr float kDialTurn = 4.712389f;    // three quarters of a turn at 100 %

struct Line {
    float x1, y1, x2, y2;
};

// Fills the crosshair buffer with four lines; false when it cannot be written.
bool WriteLines(VertexBuffer* vb, const Line (&lines)[kLines], uint32_t color) {
    // False tells the caller to skip the draw, so lines left in the buffer by the other user are
    // not shown in the wrong place or colour.
    if (!vb) return false;
    void* p = nullptr;
    if (!Succeeded(vb->Lock(0, 0, &p, 0)) || !p) return false;
    // Two vertices per line, in the order a line list reads them. The buffer must have room for
    // all eight.
    LineVertex v[kLines * 2];
    for (int i = 0; i < kLines; ++i) {
        v[2 * i] = {lines[i].x1, lines[i].y1, 1.0f, 1.0f, color};
        v[2 * i + 1] = {lines[i].x2, lines[i].y2, 1.0f, 1.0f, color};
    }
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    return true;
}

// The screen centre in whole pixels.
void ScreenCentre(float* cx, float* cy) {
    *cx = float(int(float(GameSettings.screenwidth) / 2.0f));
    *cy = float(int(float(GameSettings.screenheight) / 2.0f));
}

// The quad's render states are set and restored around its own draw, so nothing drawn later
// inherits the additive choice.
void DrawQuad(ERect& quad, bool additive) {
    quad.SetRenderStates(additive);
    quad.Render();
    quad.RestoreRenderStates();
}

} // namespace

// ---- crosshair --------------------------------------------------------------

void Panel::RenderCrosshair() {
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    // Leaving here also skips the update of the opening, which therefore resumes from its last
    // value when the crosshair returns.
    if (!weapon || weapon->melee || Engine.CameraForced()) return;
    // While the aim blend is still below 1 the crosshair stays on screen; it goes once the blend
    // is complete.
    if (Bronie.m_bAiming && Bronie.m_fAimBlend >= 1.0f) return;
    if (weapon->desc && weapon->desc->Laser && Bronie.m_bLightOn) return;

    // Friends and enemies show only to players below the hardest difficulty.
    uint32_t color = m_HudColor;
    if (GameSettings.Difficulty < 2) {
        if (m_bTargetFriend) color = kFriendColor;
        // Tested last, so the enemy colour wins if both flags are set.
        if (m_bTargetEnemy) color = kEnemyColor;
    }
    hud::Stance stance;
    stance.aiming = Bronie.m_bAiming;
    stance.onGround = Player.IsOnGround();
    stance.crouching = Player.IsCrouching();
    stance.moving = Player.IsMovingOnGround();
    stance.running = Player.IsRunning();
    const float target = hud::CrosshairOpening(weapon->dispersion, stance);
    // The step is scaled by the frame time to keep the speed independent of the frame rate: at
    // 0.02 seconds a frame it is 0.36.
    m_fCrosshairSpread = hud::Approach(m_fCrosshairSpread, target, kCrosshairStep * m_fDeltaTime);

    const float sx = GameSettings.m_fScaleX;
    float cx = 0, cy = 0;
    ScreenCentre(&cx, &cy);
    // Pixels from the centre to the near end of each line. The added 1 keeps the lines apart even
    // when the opening is 0. With a scale of 1 and an opening of 2 the gap is 17.
    const float gap = float(int(m_fCrosshairSpread * 8.0f * sx) + 1);
    // The lines grow with the opening too, but at an eighth of the rate: the same opening of 2
    // gives 8 + 2 = 10 pixels, so the upper line runs from 17 to 27 pixels above the centre.
    const float length = float(int(8.0f * sx + m_fCrosshairSpread * 8.0f * sx * 0.125f));
    const Line lines[kLines] = {
        {cx, cy - gap, cx, cy - gap - length},
        {cx + gap, cy, cx + gap + length, cy},
        {cx, cy + gap, cx, cy + gap + length},
        {cx - gap, cy, cx - gap - length, cy},
    };
    if (!WriteLines(m_pCrosshairVB.Get(), lines, color)) return;
    hud::DrawVertexColourLines(m_pCrosshairVB.Get(), m_dwCrosshairFVF, kLines);
}

// ---- scopes -----------------------------------------------------------------

// The range percentage of what the crosshair meets; the shown value runs
// toward it, red while it moves and black once it has arrived.
static uint32_t UpdateRangeShown(float* shown, float deltaTime) {
    const float far = Camera.m_fFarZ;
    // The clamp holds the result within 0 to 100, and a far plane of 0 gives 0 instead of a
    // division by zero. With the far plane at 8000, a distance of 2000 gives 25.
    const int percent = far > 0.0f ? int(std::clamp(Player.AimDistance(), 0.0f, far) / far * 100.0f) : 0;
    // An exact comparison works because the target is a whole number and the shown value is meant
    // to land on it.
    if (*shown == float(percent)) return kRangeSettledColor;
    *shown = hud::Approach(*shown, float(percent), kRangeStep * deltaTime);
    // Also returned on the call in which the value arrives, so the settled colour appears from the
    // next call on.
    return kRangeMovingColor;
}

void Panel::RenderSniperScope() {
    DrawQuad(m_ScopeTint, true);
    m_Scope.SetRenderStates(false);
    m_Scope.Render();
    // The masks are drawn with the states set for the scope picture, which is why those are
    // restored only at the end of the method.
    for (ERect* mask : {&m_ScopeMaskTop, &m_ScopeMaskBottom, &m_ScopeMaskLeft, &m_ScopeMaskRight}) mask->Render();

    // Advances the shown range as well as choosing the colour, so it belongs once in a frame and
    // before the arrow's position is worked out.
    const uint32_t rangeColor = UpdateRangeShown(&m_fRangeShown, m_fDeltaTime);
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    // The arrow climbs 1.33 unscaled pixels per percent. At 100 and a vertical scale of 1 it has
    // risen 133, taking its top edge from 563 to 430.
    const float rise = 1.33f * m_fRangeShown * sy;
    m_RangeArrow.SetColor(rangeColor);
    m_RangeArrow.SetRect(618.0f * sx, 563.0f * sy - rise, 638.0f * sx, 583.0f * sy - rise);
    m_RangeArrow.Render();
    m_RangeArrow.Render();

    // Four black lines from the screen's edges to its centre.
    float cx = 0, cy = 0;
    ScreenCentre(&cx, &cy);
    const float w = float(GameSettings.screenwidth), h = float(GameSettings.screenheight);
    const Line lines[kLines] = {{0, cy, cx, cy}, {w, cy, cx, cy}, {cx, h, cx, cy}, {cx, 0, cx, cy}};
    // If the buffer can't be filled only the cross is left out; the states are still restored
    // below.
    if (WriteLines(m_pCrosshairVB.Get(), lines, kScopeLineColor)) hud::DrawVertexColourLines(m_pCrosshairVB.Get(), m_dwCrosshairFVF, kLines);
    m_Scope.RestoreRenderStates();
}

void Panel::RenderZoomScope() {
    DrawQuad(m_ScopeTint, true);
    m_ZoomScope.SetRenderStates(false);
    // Here the masks come before the scope picture, so the picture lies over them where they
    // overlap.
    for (ERect* mask : {&m_ScopeMaskTop, &m_ScopeMaskBottom, &m_ScopeMaskLeft, &m_ScopeMaskRight}) mask->Render();
    m_ZoomScope.Render();

    // The returned colour is not needed, since the dial shows the range by its angle; the call is
    // made to advance the value.
    UpdateRangeShown(&m_fRangeShown, m_fDeltaTime);
    const float sx = GameSettings.m_fScaleX;
    // One scale serves both axes, which keeps the dial square and its rotation undistorted at any
    // screen shape. The negative angle makes it turn opposite to the helper's positive direction
    // as the range grows.
    const hud::Corners c =
        hud::RotatedSquare({512.0f * sx, 384.0f * sx}, kScopeHalf * sx, -m_fRangeShown / 100.0f * kDialTurn);
    m_ZoomDial.SetCorners(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y, c.p[3].x, c.p[3].y, 0.0f, 1.0f,
                          0.0f, 1.0f, 1.0f);
    m_ZoomDial.Render();
    m_ZoomScope.RestoreRenderStates();
}

void Panel::RenderRangeTexts() {
    if (!m_bZoomScope || PlayerStatus.m_bDead) return;
    const float sx = GameSettings.m_fScaleX;
    char text[64];
    EFont.SetFiltering(true);
    // Both operands are cut to whole numbers first, so a distance of 1000 units shows as 15
    // metres.
    std::snprintf(text, sizeof text, "%i", int(Player.AimDistance()) / int(kUnitsPerMetre));
    EFont.DrawText(text, 512.0f * sx, 520.0f * sx, kRangeTextColor, kRangeFont, 1.6f, true, false);
    // Integer division rounds toward zero, so coordinates from -63 to 63 units all show as 0.
    std::snprintf(text, sizeof text, "%i, %i", int(Player.AimPoint().x) / int(kUnitsPerMetre),
                  int(Player.AimPoint().z) / int(kUnitsPerMetre));
    EFont.DrawText(text, 530.0f * sx, 400.0f * sx, kRangeTextColor, kRangeFont, 0.8f, false, false);
    // Filtering is switched off again so that text drawn afterwards does not inherit it.
    EFont.SetFiltering(false);
}

// The quads drawn before the lines leave stage 0 multiplying by a texture the
// lines do not have, so the stage is set to take the vertex colour alone.
void hud::DrawVertexColourLines(VertexBuffer* vb, uint32_t fvf, uint32_t lines) {
    Device* d = g_pD3DInterface;
    if (!d || !vb) return;
    SavedQuadStates saved;
    // Must come before the first state change, or the restore at the end would bring back the line
    // settings.
    saved.Save();
    uint32_t lighting = 0;
    // Lighting is kept by hand alongside the saved set and is put back just before it.
    d->GetRenderState(RenderState::Lighting, &lighting);
    d->SetRenderState(RenderState::Lighting, 0);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    d->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    d->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    d->SetTransform(TransformState::World, Matrix4{});
    d->SetProgram(nullptr);
    d->SetTexture(0, nullptr);
    d->SetFVF(fvf);
    // The stride is that of LineVertex, so the buffer's contents and the format passed in must
    // both match that layout.
    d->SetStreamSource(0, vb, 0, sizeof(LineVertex));
    // The count is in lines, not vertices: 4 lines read 8 vertices.
    d->DrawPrimitive(PrimitiveType::LineList, 0, lines);
    d->SetRenderState(RenderState::Lighting, lighting);
    saved.Restore();
}
