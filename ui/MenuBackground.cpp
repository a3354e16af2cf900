// The menu's animated background: the opening's stages, and the panels,
// circles, crosshair, strips and frame drawn each frame.
#include "ui/MenuBackground.h"

#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"

#include <cmath>

namespace {

using enum MenuBackground::Quad;
constexpr int kAngles = MenuBackground::kAngles;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Where the quads' pictures come from, by quad index (11 has none).
constexpr const char* kPictureNames[kQuads] = {
    "menu_black.tga",
    "menu_bckg_left.tga",
    "menu_bckg_right.tga",
    "menu_bckg_center.tga",
    "menu_bckg_map.tga",
    "menu_character_ramka.tga",
    "menu_load_ramka.tga",
    "menu_bckg_circle1.tga",
    "menu_bckg_circle2_inner.tga",
    "menu_bckg_circle2_middle.tga",
    "menu_bckg_circle2_outer.tga",
    nullptr,
    "menu_bckg_crosshair.tga",
    "menu_bckg_pan_thing.tga",
};

// One turning circle: a square on the grid (in sx units both ways) turned
// about its pivot; the angle it gains per second; its opacity at full alpha.
struct Circle {
    int quad;
    float left, top, right, bottom;
    float pivotX, pivotY;
    float turnPerSecond;
    float opacity;
};
// In drawing order, which is also the order of the angles.
constexpr Circle kCircles[kAngles] = {
    {kCircle1, 512, 128, 1024, 640, 768, 384, -0.05f, 45},
    {kCircle1, 0, 394, 300, 694, 150, 544, 0.08f, 45},
    {kCircle2Outer, 800, 60, 900, 160, 850, 110, 1.48f, 255},
    {kCircle2Middle, 800, 60, 900, 160, 850, 110, -2.25f, 255},
    {kCircle2Inner, 800, 60, 900, 160, 850, 110, 3.99f, 255},
};

// The crosshair's stroll: its first spot, the box its targets are drawn from
// and its speed in screen pixels per second (the same on every screen size).
constexpr float kCrosshairStartX = 412.0f;
constexpr float kCrosshairStartY = 204.0f;
constexpr float kCrosshairTargetLeft = 157.0f;
constexpr float kCrosshairTargetWidth = 597.0f;
constexpr float kCrosshairTargetTop = 193.0f;
constexpr float kCrosshairTargetHeight = 284.0f;
constexpr float kCrosshairSpeed = 32.0f;
constexpr float kCrosshairSize = 168.0f;

// The two strips' rows on the grid, and how often the picture repeats across.
constexpr float kStripRows[2][2] = {{164.0f, 188.0f}, {584.0f, 608.0f}};
constexpr float kStripRepeats = 64.0f;

// White with the given opacity (0..255) as its alpha byte.
uint32_t WhiteWithOpacity(float opacity) { return (uint32_t(opacity) << 24) | 0x00FFFFFFu; }

// An angle moved back into -pi..pi by one turn.
float WrapAngle(float angle) {
    if (angle > kPi) angle -= kTwoPi;
    if (angle < -kPi) angle += kTwoPi;
    return angle;
}

void DrawCircles(MenuBackground& b) {
    // Every coordinate of the circles takes the horizontal factor, the
    // vertical ones too, so they stay round on any screen.
    const float s = b.m_fScaleX;
    for (int i = 0; i < kAngles; ++i) {
        const Circle& c = kCircles[i];
        float& angle = b.m_fAngles[i];
        angle = WrapAngle(angle + c.turnPerSecond * b.m_fFrameTime);
        const Mat4 turn = MatrixTranslation(-c.pivotX * s, -c.pivotY * s, 0.0f) * MatrixRotationZ(angle) *
                          MatrixTranslation(c.pivotX * s, c.pivotY * s, 0.0f);
        auto corner = [&](float x, float y) { return Transform(Vec4{x * s, y * s, 0.0f, 1.0f}, turn); };
        const Vec4 tl = corner(c.left, c.top), tr = corner(c.right, c.top);
        const Vec4 br = corner(c.right, c.bottom), bl = corner(c.left, c.bottom);
        ERect& quad = b.m_Quads[c.quad];
        quad.SetColor(WhiteWithOpacity(b.m_fAlpha * c.opacity));
        quad.SetCorners(tl.x, tl.y, tr.x, tr.y, br.x, br.y, bl.x, bl.y, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
        quad.Render();
    }
}

void DrawCrosshair(MenuBackground& b) {
    const float sx = b.m_fScaleX, sy = b.m_fScaleY;
    float* position = b.m_vCrosshairPosition;
    float* target = b.m_vCrosshairTarget;
    if (position[0] == target[0] && position[1] == target[1] && position[2] == target[2]) {
        b.m_fCrosshairWait -= b.m_fFrameTime;
        if (b.m_fCrosshairWait < 0.0f) {
            b.m_fCrosshairWait = RandomFloat(1.0f);
            target[0] = (kCrosshairTargetLeft + RandomFloat(kCrosshairTargetWidth)) * sx;
            target[1] = (kCrosshairTargetTop + RandomFloat(kCrosshairTargetHeight)) * sy;
            target[2] = 0.0f;
        }
    } else {
        // Screen pixels per second, whatever the screen's size.
        const float step = kCrosshairSpeed * b.m_fFrameTime;
        const float dx = target[0] - position[0], dy = target[1] - position[1], dz = target[2] - position[2];
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance <= step) {
            for (int k = 0; k < 3; ++k) position[k] = target[k];
        } else {
            position[0] += dx / distance * step;
            position[1] += dy / distance * step;
            position[2] += dz / distance * step;
        }
    }
    ERect& quad = b.m_Quads[kCrosshair];
    quad.SetColor(WhiteWithOpacity(b.m_fAlpha * 255.0f));
    quad.SetRect(position[0], position[1], position[0] + kCrosshairSize * sx, position[1] + kCrosshairSize * sy);
    quad.Render();
}

void DrawStrips(MenuBackground& b) {
    const float sx = b.m_fScaleX, sy = b.m_fScaleY;
    // One picture width per second; the picture repeats across the strip, so
    // the sampler must wrap whatever the last draw (a movie, say) left there.
    b.m_fStripOffset -= b.m_fFrameTime;
    plat::gfx::Device* device = g_pD3DInterface;
    uint32_t savedAddress = plat::gfx::kAddressWrap;
    if (device) {
        device->GetSamplerState(0, plat::gfx::SamplerState::AddressU, &savedAddress);
        device->SetSamplerState(0, plat::gfx::SamplerState::AddressU, plat::gfx::kAddressWrap);
    }
    ERect& strip = b.m_Quads[kPanThing];
    strip.SetColor(kWhite);
    const float left = 0.0f, right = 1024.0f * sx;
    const float u0 = b.m_fStripOffset, u1 = b.m_fStripOffset + kStripRepeats;
    for (const auto& rows : kStripRows) {
        const float top = rows[0] * sy, bottom = rows[1] * sy;
        strip.SetCorners(left, top, right, top, right, bottom, left, bottom, u0, u1, 0.0f, 1.0f, 1.0f);
        strip.Render();
    }
    if (device) device->SetSamplerState(0, plat::gfx::SamplerState::AddressU, savedAddress);
}

void DrawPanels(MenuBackground& b) {
    const float sx = b.m_fScaleX, sy = b.m_fScaleY;
    b.m_Quads[kBlack].Render();

    // The panels fall from above in the first half second of stage -4.
    float drop = 0.0f;
    if (b.m_iStage == -4) drop = std::fmax(0.0f, (1.0f - 2.0f * b.m_fStageTimer) * 768.0f * sy);
    const float mid = 512.0f * sx;
    const float half = b.m_fWidth * 400.0f * sx;
    const float bottom = drop + 1024.0f * sy;

    ERect& centre = b.m_Quads[kCentre];
    centre.SetColor(WhiteWithOpacity(b.m_fAlpha * 255.0f));
    centre.SetRect(mid - 1.35f * half, drop, mid + 1.35f * half, bottom);
    centre.Render();

    if (b.m_iStage >= -2) DrawCircles(b);
    if (b.m_iStage == 0) DrawCrosshair(b);
    if (b.m_iStage >= -2) DrawStrips(b);

    ERect& left = b.m_Quads[kLeft];
    left.SetColor(kWhite);
    left.SetRect(mid - 128.0f * sx - half, drop, mid - half, bottom);
    left.Render();
    ERect& right = b.m_Quads[kRight];
    right.SetColor(kWhite);
    right.SetRect(mid + half, drop, mid + half + 128.0f * sx, bottom);
    right.Render();
}

void DrawFrame(MenuBackground& b) {
    const float sx = b.m_fScaleX, sy = b.m_fScaleY;
    const float reach = 400.0f * sx;
    // From -reach to +reach: a negative half width puts the left edge on the
    // right, which draws the picture mirrored.
    const float half = reach * 2.0f * b.m_fFrameOpening - reach;
    const int picture = b.m_bLoadFrame ? kLoadFrame : b.m_bCharacterFrame ? kCharacterFrame : kMap;
    ERect& frame = b.m_Quads[picture];
    frame.SetColor(kWhite);
    frame.SetRect(512.0f * sx - 1.35f * half, 0.0f, 512.0f * sx + 1.35f * half, 1024.0f * sy);
    frame.Render();
}

} // namespace

void MenuBackground::LoadResources() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    for (int i = 0; i < kQuads; ++i) {
        if (!kPictureNames[i]) continue;
        if (i == kBlack) {
            m_Quads[i].Create(kPictureNames[i], 0.0f, 0.0f, float(GameSettings.screenwidth),
                              float(GameSettings.screenheight), kWhite);
        } else if (i == kCrosshair) {
            m_Quads[i].Create(kPictureNames[i], 0.0f, 0.0f, 96.0f * sx, 96.0f * sy, kWhite);
        } else {
            m_Quads[i].Create(kPictureNames[i], 0.0f, 0.0f, 64.0f, 64.0f, kWhite);
        }
    }
    for (float& angle : m_fAngles) angle = RandomFloat(kPi);
}

void MenuBackground::UnloadResources() {
    for (int i = 0; i < kQuads; ++i)
        if (kPictureNames[i]) m_Quads[i].Release();
}

void MenuBackground::Reset() {
    m_fScaleX = GameSettings.m_fScaleX;
    m_fScaleY = GameSettings.m_fScaleY;
    m_iStage = -5;
    m_fStageTimer = 0.0f;
    m_fAlpha = 0.0f;
    m_fFrameOpening = 0.0f;
    m_fWidth = 0.0f;
    // Both coordinates of the first spot take the horizontal factor.
    m_vCrosshairTarget[0] = m_vCrosshairPosition[0] = kCrosshairStartX * m_fScaleX;
    m_vCrosshairTarget[1] = m_vCrosshairPosition[1] = kCrosshairStartY * m_fScaleX;
    m_vCrosshairTarget[2] = m_vCrosshairPosition[2] = 0.0f;
    m_fCrosshairWait = 0.0f;
    m_fStripOffset = 0.0f;
    if (m_bOpeningSeen) {
        m_iStage = 0;
        m_fFrameOpening = 1.0f;
        m_fStageTimer = 0.0f;
        m_fAlpha = 1.0f;
        m_fWidth = 1.0f;
    }
}

void MenuBackground::Skip() {
    m_bOpeningSeen = true;
    m_iStage = 0;
    m_fWidth = 1.0f;
    m_fFrameOpening = 1.0f;
    m_fStageTimer = 1.0f;
    m_fAlpha = 1.0f;
    m_fCrosshairWait = 1.0f;
}

bool MenuBackground::Update() {
    m_fFrameTime = Engine.GetFrameTime();
    const float dt = m_fFrameTime;
    // Each value has passed its end only when strictly over 1.
    switch (m_iStage) {
    case -5:
        m_iStage = -4;
        return false;
    case -4:   // the panels drop in during the first half of this second
        m_fWidth = 0.0f;
        m_fStageTimer += dt;
        if (m_fStageTimer > 1.0f) {
            m_fStageTimer = 0.0f;
            m_iStage = -3;
        }
        return false;
    case -3:   // the centre panel widens
        m_fWidth += dt;
        m_fStageTimer += dt;
        m_fAlpha = 0.1f;
        m_fFrameOpening = 0.0f;
        if (m_fStageTimer > 1.0f) {
            m_fWidth = 1.0f;
            m_fStageTimer = 0.0f;
            m_iStage = -2;
        }
        return false;
    case -2:   // the centre panel, circles and strips fade in
        m_fAlpha += dt;
        if (m_fAlpha > 1.0f) {
            m_fAlpha = 1.0f;
            m_fFrameOpening = 0.0f;
            m_fStageTimer = 0.0f;
            m_iStage = -1;
        }
        return false;
    case -1:   // the frame opens
        m_fFrameOpening += dt;
        if (m_fFrameOpening > 1.0f) {
            m_fFrameOpening = 1.0f;
            m_fStageTimer = 0.0f;
            m_iStage = 0;
            m_bOpeningSeen = true;
        }
        return false;
    default:
        return true;
    }
}

bool MenuBackground::Render() {
    // The centre panel's quad keeps the states the whole background is drawn with.
    ERect& states = m_Quads[kCentre];
    states.SetRenderStates(false);
    DrawPanels(*this);
    if (m_iStage >= -1) DrawFrame(*this);
    states.RestoreRenderStates();
    return m_iStage == 0;
}

void MenuBackground::Clear() {
    UnloadResources();
    m_fFrameTime = 0.0f;
    m_bOpeningSeen = false;
    m_fStripOffset = 0.0f;
    m_fStageTimer = 0.0f;
    for (float& angle : m_fAngles) angle = 0.0f;
    m_fWidth = 0.0f;
    m_fAlpha = 0.0f;
    m_fFrameOpening = 0.0f;
    m_fScaleX = m_fScaleY = 1.0f;
    for (int k = 0; k < 3; ++k) m_vCrosshairTarget[k] = m_vCrosshairPosition[k] = 0.0f;
    m_fCrosshairWait = 0.0f;
    m_iStage = -5;
    m_bCharacterFrame = false;
    m_bLoadFrame = false;
}
