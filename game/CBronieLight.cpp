// The laser sight and the flashlight some weapons carry at their light socket.
//
// The flashlight is a projector that follows the socket. The laser is a thin
// beam quad drawn by the weapons themselves, a dot where it meets a surface
// and a trail of dust sprites along it, farther apart the farther they are.
#include "game/CBronie.h"

#include "base/CallNotes.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "level/CutScene.h"
#include "platform/gfx/SavedStates.h"
#include "render/CFX.h"
#include "render/ERenderer.h"

#include <cstring>

using namespace plat::gfx;

namespace {

constexpr const char* kFlashlightName = "PlayerProjector";
constexpr uint32_t kFlashlightFlags = 1;
constexpr uint32_t kFlashlightFlags2 = 0x80;
constexpr float kFlashlightRange = 900.0f;
constexpr float kFlashlightPower = 3.0f;
constexpr float kFlashlightCone = 0.6283185f;   // pi / 5
constexpr float kFlashlightSurfaceDistance = 3.0f;

constexpr uint32_t kDustFlags2 = 1;
constexpr uint32_t kDustShown = 0x801;          // visible, no depth test
constexpr uint32_t kDotShown = 1;
constexpr float kDotScale = 2.0f;               // the dot's scale at the socket; it grows with the beam
constexpr float kDustScaleStep = 0.0425f;       // sprite i: i x step + base
constexpr float kDustScaleBase = 0.01f;
constexpr float kDustFirstStep = 4.0f;          // units between the first specks
constexpr float kDustSpread = 1.02f;            // each further step grows by this
constexpr float kBeamBeyondFar = 12.0f;         // the beam reaches past the far distance
constexpr float kDotScalePerUnit = 0.01f;
constexpr float kBeamHalfWidthPerUnit = 0.001f; // the beam widens with its length
constexpr float kBeamHalfWidthBase = 0.02f;
constexpr uint32_t kBeamColour = 0x50FFFFFF;
constexpr int kBeamVertices = 6;
using BeamVertex = CFX::SpriteVertex;           // position, colour, one texture coordinate
static_assert(sizeof(BeamVertex) == 24);
constexpr uint32_t kBeamBytes = kBeamVertices * sizeof(BeamVertex);

}  // namespace

void CBronie::ToggleLight() {
    NoteCall("CBronie::ToggleLight");
    m_bLightOn = !m_bLightOn;
}

void CBronie::UpdateLight() {
    const ItemInstance* weapon = m_pCurrentWeapon;
    if (!m_bLightOn || !weapon || !weapon->desc) {
        RemoveFlashlight();
        RemoveLaser();
        return;
    }
    const ItemDescription& desc = *weapon->desc;
    if (!desc.Laser) RemoveLaser();
    if (!desc.Latarka) RemoveFlashlight();
    if (!desc.Laser && !desc.Latarka) return;

    // Without the socket both stay where they were.
    Vec3 socket;
    ERotation orientation;
    if (!Engine.GetSocketPosition(weapon->model, desc.Light_Socket, &socket, &orientation)) return;
    if (desc.Laser) {
        if (!m_hLaserDust[0]) CreateLaser();
        UpdateLaser(socket, orientation.forward);
    }
    if (desc.Latarka) {
        if (!m_hFlashlight) CreateFlashlight();
        Engine.SetObjectPositionAndRotation(m_hFlashlight, &socket, &orientation);
    }
}

void CBronie::CreateFlashlight() {
    const Vec3 origin{};
    m_hFlashlight = Engine.AddObjectFromFile(OT_PROJECTOR, kFlashlightTexture, kFlashlightFlags, kFlashlightFlags2,
                                             &origin, nullptr);
    if (!m_hFlashlight) return;
    Engine.SetObjectName(m_hFlashlight, kFlashlightName);
    Engine.SetLightRange(m_hFlashlight, kFlashlightRange);
    Engine.SetLightPower(m_hFlashlight, kFlashlightPower);
    const ERotation alongZ;
    Engine.SetObjectPositionAndRotation(m_hFlashlight, &origin, &alongZ);
    Engine.SetLightCone(m_hFlashlight, kFlashlightCone);
    Engine.SetSurfaceDistance(m_hFlashlight, kFlashlightSurfaceDistance);
}

void CBronie::RemoveFlashlight() {
    if (!m_hFlashlight) return;
    Engine.DeleteObject(m_hFlashlight);
    m_hFlashlight = nullptr;
}

void CBronie::CreateLaser() {
    // A laser half made before (a sprite refused) is made afresh, not twice.
    RemoveLaser();
    for (int i = 0; i < kLaserDust; ++i) {
        HOBJECT sprite = Engine.AddObjectFromFile(OT_SPRITE, kLaserDustTexture, 0, kDustFlags2, nullptr, nullptr);
        m_hLaserDust[i] = sprite;
        const float scale = i == 0 ? kDotScale : float(i) * kDustScaleStep + kDustScaleBase;
        Engine.SetObjectScale(sprite, scale, scale, scale);
    }
    m_pBeamVB.Reset();
    if (Device* d = g_pD3DInterface)
        d->CreateVertexBuffer(kBeamBytes, kUsageWriteOnly, kBeamFVF, Pool::Managed, m_pBeamVB);
}

void CBronie::RemoveLaser() {
    for (HOBJECT& sprite : m_hLaserDust) {
        if (sprite) Engine.DeleteObject(sprite);
        sprite = nullptr;
    }
    m_pBeamVB.Reset();
}

void CBronie::UpdateLaser(const Vec3& socket, const Vec3& forward) {
    if (!m_pCurrentWeapon) return;

    // The beam runs past the far distance unless something it cannot pass stops it.
    float farZ = 0.0f;
    Camera.GetFarZ(&farZ);
    Vec3 end = socket + forward * (farZ + kBeamBeyondFar);
    const SegmentHit hit =
        IntersectSegment.FirstHit(socket, end, {.m_pFilter = FilterExcludePlayer, .m_bCanSeeThru = 1});
    if (hit.m_bHit) end = hit.m_vPoint;
    const float length = Length(end - socket);

    // Dust in the air in front of the surface, each speck somewhere in its step.
    float along = 0.0f;
    float step = kDustFirstStep;
    int i = 1;
    while (along + step < length && i < kLaserDust) {
        const Vec3 speck = socket + forward * (along + RandomFloat(step));
        Engine.SetObjectPosition(m_hLaserDust[i], &speck);
        Engine.SetObjectFlags(m_hLaserDust[i], kDustShown, 0xFFFFFFFFu);
        step = float(i) * kDustSpread * kDustFirstStep;
        along += step;
        ++i;
    }
    for (; i < kLaserDust; ++i) Engine.SetObjectFlags(m_hLaserDust[i], 0, 0xFFFFFFFFu);

    // The dot sits just short of the surface, larger the farther it is.
    const Vec3 dot = socket + forward * (length > 1.0f ? length - 1.0f : length);
    const float dotScale = length * kDotScalePerUnit + kDotScale;
    Engine.SetObjectFlags(m_hLaserDust[0], kDotShown, 0xFFFFFFFFu);
    Engine.SetObjectPosition(m_hLaserDust[0], &dot);
    Engine.SetObjectScale(m_hLaserDust[0], dotScale, dotScale, dotScale);

    FillBeam(socket, end, length);
}

void CBronie::FillBeam(const Vec3& socket, const Vec3& end, float length) {
    if (!m_pBeamVB) return;
    // The quad faces the camera: its corners lie along the view's right and up.
    const Vec3 side = (Camera.m_vRight + Camera.m_vUp) * (length * kBeamHalfWidthPerUnit + kBeamHalfWidthBase);
    const Vec3 endLow = end - side, endHigh = end + side;
    const Vec3 socketLow = socket - side, socketHigh = socket + side;
    auto at = [](const Vec3& p, float u, float v) { return BeamVertex{p.x, p.y, p.z, kBeamColour, u, v}; };
    const BeamVertex beam[kBeamVertices] = {
        at(endLow, 0, 0), at(socketHigh, 1, 1), at(socketLow, 0, 1),
        at(endLow, 0, 0), at(endHigh, 1, 0),    at(socketHigh, 1, 1),
    };
    void* data = nullptr;
    if (!Succeeded(m_pBeamVB->Lock(0, 0, &data, 0)) || !data) return;
    std::memcpy(data, beam, sizeof beam);
    m_pBeamVB->Unlock();
}

void CBronie::RenderLaser() {
    if (CutScene.IsPlaying() || Engine.CameraForced()) return;
    Device* d = g_pD3DInterface;
    if (!d || !m_pBeamVB) return;

    // A see-through beam over the scene: hidden behind walls, hiding nothing.
    const SavedStates saved = SaveBlendAndDepth(*d);
    d->SetRenderState(RenderState::CullMode, kCullNone);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetTransform(TransformState::World, Matrix4{});
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    SetStageOps(*d, 0, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse);
    d->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    d->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    d->SetRenderState(RenderState::BlendOp, kBlendOpAdd);
    d->SetRenderState(RenderState::AlphaRef, 0);
    d->SetRenderState(RenderState::AlphaTestEnable, 0);
    d->SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);

    Renderer.SetTexture(0, unsigned(m_iLaserTexture));
    d->SetStreamSource(0, m_pBeamVB.Get(), 0, sizeof(BeamVertex));
    d->SetFVF(kBeamFVF);
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);

    saved.Restore();
    d->SetRenderState(RenderState::CullMode, kCullCCW);
}
