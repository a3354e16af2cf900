// The HUD's effects over the whole screen: blood and the direction of a hit,
// rain and snow on the lens, the black fade, the white flash, blank frames and
// the cinema bars.
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "level/GameAI.h"
#include "platform/gfx/Device.h"
#include "render/ERenderer.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"
#include "ui/PanelGeometry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace plat::gfx;

namespace {

// Runs each effect from a timer or opacity kept in the Panel object and reduced or advanced by
// m_fDeltaTime. The overlays, the hit marker, the fade and the flash age as they are drawn, so
// they stand still in frames that skip their drawing step. Drops are different: the update step
// ages them, writes their vertices and removes old ones, and drawing only binds and draws the
// buffers. Both drop lists share the templates for writing, unlinking and drawing.
constexpr uint32_t kDropBytes = 4 * sizeof(TLVertex);
// A freshly lit overlay has alpha 127 of 255, about half opaque.
constexpr float kBloodOverlayAlpha = 127.0f;
constexpr float kHitDirectionHalf = 256.0f;
// Height of one bar in layout rows; two bars take 256 of the 768 and leave 512 for the picture.
constexpr float kLetterboxRows = 128.0f;

// Drop sizes: a base of a quarter of 128 units plus a random part, smaller
// for rain than for snow.
constexpr float kDropUnit = 128.0f;
constexpr float kRainSizeRange = 0.25f;
constexpr float kSnowSizeRange = 0.55f;
constexpr int kDropVariants = 5;

float ScreenWidth() { return float(GameSettings.screenwidth); }
float ScreenHeight() { return float(GameSettings.screenheight); }

// The level's record asks for drops on the lens, as snow in a winter level.
bool LevelRains() {
    // Without a current level there is no rain, and likewise no snow below.
    const strai* level = GameAI.GetCurrentLevel();
    return level && level->rain;
}
bool LevelSnows() {
    const strai* level = GameAI.GetCurrentLevel();
    return level && level->winter;
}

// Writes a drop's strip slid by `slide` layout rows: the top edge moves by
// it, the bottom edge eight times as far, so the drop stretches as it runs.
template <class Drop> void WriteDropVertices(Drop& drop, float brightness, float slide) {
    if (!drop.vb) return;
    void* p = nullptr;
    // If the lock fails, the old vertices and the filled flag stay as they were.
    if (!Succeeded(drop.vb->Lock(0, 0, &p, 0)) || !p) return;
    const uint32_t c = hud::GreyARGB(brightness);
    // The slide is the total distance from the drop's start, since y1 and y2 are not changed. At
    // scale 1 a slide of 10 moves the top by 10 and the bottom by 80, making the drop 70 pixels
    // taller.
    const float d = slide * GameSettings.m_fScaleY;
    const TLVertex v[4] = {
        {drop.x1, drop.y2 + 8.0f * d, 1.0f, 1.0f, c, 0.0f, 1.0f},
        {drop.x1, drop.y1 + d, 1.0f, 1.0f, c, 0.0f, 0.0f},
        {drop.x2, drop.y2 + 8.0f * d, 1.0f, 1.0f, c, 1.0f, 1.0f},
        {drop.x2, drop.y1 + d, 1.0f, 1.0f, c, 1.0f, 0.0f},
    };
    std::memcpy(p, v, sizeof v);
    drop.vb->Unlock();
    drop.filled = true;
}

// The head is passed by reference because removing the newest drop moves it. The drop is deleted
// here, so a caller walking the list has to read its next pointer beforehand.
template <class Drop> void Unlink(Drop*& head, int32_t& count, Drop* drop) {
    if (drop->previous) drop->previous->next = drop->next;
    else head = drop->next;
    if (drop->next) drop->next->previous = drop->previous;
    delete drop;   // its buffer goes with it
    --count;
}

// Draws a drop list a picture at a time, so each texture is bound once.
template <class Drop> void DrawDropList(Drop* head, uint32_t fvf) {
    Device* d = g_pD3DInterface;
    if (!d || !head) return;
    // Clears the marks left by the last frame's pass.
    for (Drop* drop = head; drop; drop = drop->next) drop->drawn = false;
    d->SetFVF(fvf);
    // Each round takes the first undrawn drop and draws all that share its texture. Textures A, B,
    // A need two rounds: drops one and three, then drop two. A round marks at least its first
    // drop, so the loop ends.
    for (;;) {
        Drop* first = head;
        while (first && first->drawn) first = first->next;
        if (!first) return;
        const int texture = first->texture;
        Renderer.SetTexture(0, unsigned(texture));
        for (Drop* drop = first; drop; drop = drop->next) {
            if (drop->drawn || drop->texture != texture) continue;
            d->SetStreamSource(0, drop->vb.Get(), 0, sizeof(TLVertex));
            d->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
            drop->drawn = true;
        }
    }
}

} // namespace

// ---- blood on the screen and the hit's direction ----------------------------

void Panel::AddScreenBlood(const Vec3* source) {
    // Each call lights another overlay. With all five dark, a hit lights 0, 1 and 2; a second one
    // shortly after takes 3 and 4, then returns to 0.
    for (int i = 0; i < 3; ++i) AddBloodDrop();
    StartHitDirection(source);
}

void Panel::AddBloodDrop() {
    // The faintest overlay lights up, so quick hits spread over all five.
    float* faintest = std::min_element(std::begin(m_fBloodOverlay), std::end(m_fBloodOverlay));
    *faintest = 1.0f;
}

void Panel::StartHitDirection(const Vec3* source) {
    m_fHitTime = 1.0f;
    m_bHitActive = true;
    // Without a source the marker's second starts again but it keeps pointing at the last known
    // position.
    if (source) m_vHitSource = *source;
}

void Panel::RenderBloodOverlays() {
    for (int i = 0; i < kBloodOverlays; ++i) {
        float& v = m_fBloodOverlay[i];
        if (v <= 0.0f) continue;
        // The opacity goes into the alpha byte and the colour stays white: 0.5 gives 63. An
        // overlay lit at 1 is gone after one second.
        m_BloodOverlay[i].SetColor(uint32_t(v * kBloodOverlayAlpha) << 24 | 0x00FFFFFFu);
        m_BloodOverlay[i].Render();
        v -= m_fDeltaTime;
    }
}

void Panel::RenderHitDirection() {
    // While the menu is open the marker is neither drawn nor aged, so its remaining time is kept.
    if (Menu.m_bOn) return;
    m_fHitTime -= m_fDeltaTime;
    // Held at 0 because the time is also the brightness used below.
    if (m_fHitTime < 0.0f) {
        m_fHitTime = 0.0f;
        m_bHitActive = false;
    }
    // Worked out anew each frame from the current camera, so the marker turns as the player looks
    // around while the source stays fixed.
    const float angle = hud::SignedGroundAngle(m_vHitSource - Camera.m_vPosition, Camera.m_vForward, Camera.m_vRight);
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    // The half side uses sx both ways, which keeps the marker square in pixels around the screen's
    // centre.
    const hud::Corners c = hud::RotatedSquare({512.0f * sx, 384.0f * sy}, kHitDirectionHalf * sx, angle);
    m_HitDirection.SetColor(hud::GreyARGB(m_fHitTime));
    m_HitDirection.SetCorners(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y, c.p[3].x, c.p[3].y, 0.0f,
                              1.0f, 0.0f, 1.0f, 1.0f);
    m_HitDirection.Render();
}

// ---- drops on the lens ------------------------------------------------------

void Panel::AddLensDrop(float x, float y, int variant) {
    if (m_iLensDrops >= kMaxLensDrops) return;
    Device* d = g_pD3DInterface;
    if (!d) return;
    const bool snow = LevelSnows();
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    // The result is in layout units: a random part of 0.1 gives (0.1 + 0.25) * 128 = 44.8.
    const float size = (RandomFloat(snow ? kSnowSizeRange : kRainSizeRange) + 0.25f) * kDropUnit;
    auto* drop = new strRainDrops;
    // The buffer is made before the drop is linked, so a failure deletes a drop the list has never
    // held.
    if (!Succeeded(d->CreateVertexBuffer(kDropBytes, kUsageWriteOnly, m_dwDropFVF, Pool::Managed, drop->vb))) {
        delete drop;
        return;
    }
    drop->x1 = x * sx;
    drop->y1 = y * sy;
    drop->x2 = drop->x1 + size * sx;
    drop->y2 = drop->y1 + size * sy;
    char picture[64];
    // The clamp keeps the name within the five pictures: a variant of 6 in rain gives
    // kropla_deszczu5.tga.
    std::snprintf(picture, sizeof picture, "%s%i.tga", snow ? "kropla_sniegu" : "kropla_deszczu",
                  std::clamp(variant, 1, kDropVariants));
    drop->texture = Renderer.GetTextureID(picture);
    drop->next = m_pLensDrops;
    // The old head needs its back link, or Unlink would later take it for the head and lose the
    // newer drops.
    if (m_pLensDrops) m_pLensDrops->previous = drop;
    m_pLensDrops = drop;
    ++m_iLensDrops;
}

void Panel::RemoveLensDrop(strRainDrops* drop) { Unlink(m_pLensDrops, m_iLensDrops, drop); }

void Panel::ClearLensDrops() {
    while (m_pLensDrops) RemoveLensDrop(m_pLensDrops);
}

void Panel::UpdateLensDrops() {
    // The winter flag alone brings no drops; it only chooses snow over rain once the level asks
    // for drops.
    if (!LevelRains()) return;
    const bool snow = LevelSnows();
    const hud::DropTiming& timing = snow ? hud::kSnowTiming : hud::kRainTiming;
    for (strRainDrops* drop = m_pLensDrops; drop;) {
        // Taken first because the drop may be deleted below.
        strRainDrops* next = drop->next;
        drop->age += m_fDeltaTime;
        if (drop->age > timing.removal) {
            RemoveLensDrop(drop);
        } else {
            const hud::DropLook look = hud::LensDropLook(drop->age, snow);
            WriteDropVertices(*drop, look.brightness, look.slide);
        }
        drop = next;
    }
    m_fLensDropTimer -= m_fDeltaTime;
    if (m_fLensDropTimer <= 0.0f) {
        // The wait is set afresh, not added to what is left, so a long frame still brings one drop
        // at most. It restarts even when AddLensDrop refuses because the list is full.
        m_fLensDropTimer = 0.5f + RandomFloat(0.7f);
        // Separate statements fix the order of the random calls, which function arguments would
        // leave open.
        const float x = RandomFloat(1000.0f);
        const float y = RandomFloat(758.0f);
        AddLensDrop(x, y, RandomInt() % 6 + 1);
    }
}

void Panel::RenderLensDrops() {
    if (!LevelRains()) return;
    DrawDropList(m_pLensDrops, m_dwDropFVF);
}

// ---- blood drops ------------------------------------------------------------

void Panel::RemoveBloodDrop(strBloodDrops* drop) { Unlink(m_pBloodDrops, m_iBloodDrops, drop); }

void Panel::ClearBloodDrops() {
    while (m_pBloodDrops) RemoveBloodDrop(m_pBloodDrops);
}

void Panel::UpdateBloodDrops() {
    for (strBloodDrops* drop = m_pBloodDrops; drop;) {
        strBloodDrops* next = drop->next;
        drop->age += m_fDeltaTime;
        // Blood uses the rain timing in winter levels too.
        if (drop->age > hud::kRainTiming.removal) {
            RemoveBloodDrop(drop);
        } else if (drop->age > 1.0f) {
            // Blood holds still for its first second, then runs down.
            const float s = (drop->age - 1.0f) * (drop->age - 1.0f);
            // The slide grows with the square of the time past the first second: 0.25 rows at age
            // 1.5, 1 row at age 2.
            WriteDropVertices(*drop, hud::LensDropLook(drop->age, false).brightness, s);
        } else if (!drop->filled) {
            WriteDropVertices(*drop, 1.0f, 0.0f);
        }
        drop = next;
    }
}

void Panel::RenderBloodDrops() { DrawDropList(m_pBloodDrops, m_dwDropFVF); }

// ---- whole-screen overlays --------------------------------------------------

void Panel::RenderFade() {
    // Sets its own states because Render calls it outside the shared 2D block, also from the early
    // loading path.
    m_BlackQuad.SetRenderStates(false);
    m_BlackQuad.SetRect(0.0f, 0.0f, ScreenWidth(), ScreenHeight());
    // A fade above 1 stays fully black for a while before it starts to clear.
    const float shown = std::min(m_fFade, 1.0f);
    m_BlackQuad.SetColor(uint32_t(shown * 255.0f) << 24 | 0x00FFFFFFu);
    m_BlackQuad.Render();
    m_BlackQuad.RestoreRenderStates();
    // Lowered only while nothing raises it; Render adds to it under the opposite condition.
    if (!m_bFadeOut && !m_bMissionLost) m_fFade -= kFadePerSecond * m_fDeltaTime;
}

void Panel::RenderFlash() {
    m_WhiteQuad.SetRenderStates(true);
    m_WhiteQuad.SetRect(0.0f, 0.0f, ScreenWidth(), ScreenHeight());
    m_WhiteQuad.SetColor(hud::GreyARGB(std::min(m_fFlash, 1.0f)));
    m_WhiteQuad.Render();
    m_WhiteQuad.RestoreRenderStates();
    // Falls by 1 per second, twice as fast as the fade, and stops at 0.
    m_fFlash = std::max(0.0f, m_fFlash - m_fDeltaTime);
}

void Panel::RenderBlackFrame() {
    m_BlackQuad.SetRenderStates(false);
    // Full opacity has to be set again, since RenderFade may have left this shared quad partly
    // transparent.
    m_BlackQuad.SetColor(0xFFFFFFFFu);
    m_BlackQuad.SetRect(0.0f, 0.0f, ScreenWidth(), ScreenHeight());
    m_BlackQuad.Render();
    m_BlackQuad.RestoreRenderStates();
}

// Sets no render states itself and relies on the block Render has opened. At scale 1 on 768 rows
// the bars cover 0 to 128 and 640 to 768, drawn one after the other with the same quad.
void Panel::RenderLetterbox() {
    const float bar = kLetterboxRows * GameSettings.m_fScaleY;
    m_BlackQuad.SetColor(0xFFFFFFFFu);
    m_BlackQuad.SetRect(0.0f, 0.0f, ScreenWidth(), bar);
    m_BlackQuad.Render();
    m_BlackQuad.SetRect(0.0f, ScreenHeight() - bar, ScreenWidth(), ScreenHeight());
    m_BlackQuad.Render();
}

