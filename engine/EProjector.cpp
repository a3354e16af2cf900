// The projector's payload: its matrices, its projected texture and the shadow
// map targets, made on demand and let go when unused or on device loss.
#include "engine/EProjector.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "platform/gfx/Device.h"
#include "render/ERenderer.h"

#include <cmath>

namespace gfx = plat::gfx;

namespace {

constexpr float kDegreesPerRadian = 180.0f / kPi;
// A forward axis this close to the world's up makes a look-at with that up
// degenerate; the projector's own up axis is used instead.
constexpr float kNearlyVertical = 0.999f;

// Said when the targets cannot be made (code page 1250).
constexpr const char* kTargetsFailedLine = "Nie uda\xB3o si\xEA stworzy\xE6 tekstury projektora ";

} // namespace

EProjector::~EProjector() = default;

bool EProjector::Create(HOBJECT owner, const char* textureName) {
    TraceTechs("EProjector::Create");
    m_hObject = owner;
    CopyText(m_szTexture, sizeof m_szTexture, textureName ? textureName : "");
    m_fIdleTime = 0;
    if (owner) m_fConeDegrees = owner->m_fCone * kDegreesPerRadian;
    Recalculate();
    m_bCreated = true;
    TraceTechs("EProjector::Create exit");
    return true;
}

void EProjector::Destroy() {
    TraceTechs("EProjector::Destroy");
    ReleaseTextures();
    m_bCreated = false;
    m_fIdleTime = 0;
    TraceTechs("EProjector::Destroy exit");
}

void EProjector::ReleaseTextures() {
    if (!m_pShadowTexture && !m_pShadowDepth) return;
    Debug.BeginVideoMemoryCount(Debug::kCategoryRenderTargets);
    m_pShadowTexture.Reset();
    m_pShadowDepth.Reset();
    Debug.EndVideoMemoryCount();
    // Whatever the map held is gone with it: the next frame draws it again.
    if (m_hObject) m_hObject->m_bProjectorDrawn = 0;
}

void EProjector::Recalculate() {
    TraceTechs("EProjector::Recalculate");
    HOBJECT h = m_hObject;
    if (!h) return;
    m_mProjection = MatrixPerspectiveFovLH(h->m_fCone, 1.0f, 1.0f, h->m_fRange);
    h->m_fHalfConeCos = std::cos(h->m_fCone * 0.5f);
    const Vec3& eye = h->m_vPosition;
    const Vec3& forward = h->m_Rotation.forward;
    const Vec3 worldUp{0, 1, 0};
    const Vec3 up = std::fabs(Dot(forward, worldUp)) > kNearlyVertical ? h->m_Rotation.up : worldUp;
    m_mView = MatrixLookAtLH(eye, eye + forward, up);
    TraceTechs("EProjector::Recalculate exit");
}

void EProjector::SetTexture(const char* name) {
    if (!name || !*name) return;
    CopyText(m_szTexture, sizeof m_szTexture, name);
    CreateRenderTextures();
}

plat::gfx::Texture* EProjector::GetProjectedTexture() const {
    const strtexture* t = m_nTextureId ? Renderer.GetTextureByID(unsigned(m_nTextureId)) : nullptr;
    return t ? t->m_pTexture.Get() : nullptr;
}

void EProjector::CreateRenderTextures() {
    NoteCall("EProjector::CreateRenderTextures");
    TraceTechs("EProjector::CreateRenderTextures");
    gfx::Device* device = g_pD3DInterface;
    // Without a device there is nothing to make; the first draw on one makes it.
    if (!device) return;
    // After a failure has been said, the retries of each frame are quiet.
    const bool say = !m_bFailureSaid;
    m_nTextureId = Renderer.GetTextureID(m_szTexture);
    if (!GetProjectedTexture() && say) Console.Print("Projector - no texture!");

    Debug.BeginVideoMemoryCount(Debug::kCategoryRenderTargets);
    const auto size = uint32_t(m_nShadowMapSize);
    m_pShadowTexture.Reset();
    if (!gfx::Succeeded(device->CreateTexture(size, size, 1, gfx::kUsageRenderTarget, gfx::Format::R32F,
                                              gfx::Pool::Default, m_pShadowTexture))) {
        if (say) Console.Print("CreateRenderTextures 1 failed");
        m_pShadowTexture.Reset();
    }
    if (!m_pShadowTexture) {
        TraceTechs("EProjector::CreateRenderTextures exit 1");
        if (say) Console.Print("Shadow texture not created");
        Debug.EndVideoMemoryCount();
        return;
    }
    m_pShadowDepth.Reset();
    if (!gfx::Succeeded(device->CreateDepthStencilSurface(size, size, gfx::Format(GameSettings.m_iDepthStencilFormat),
                                                          0, m_pShadowDepth))) {
        if (say) Console.Print("CreateRenderTextures 2 failed");
        m_pShadowDepth.Reset();
    }
    if (m_pShadowDepth) {
        Recalculate();
        if (m_hObject) m_hObject->m_bProjectorDrawn = 0;
        m_bFailureSaid = false;
        TraceTechs("EProjector::CreateRenderTextures exit ok");
    } else {
        TraceTechs("EProjector::CreateRenderTextures exit 2");
        if (say) Console.Print("Shadow depth not created");
        m_pShadowTexture.Reset();
    }
    Debug.EndVideoMemoryCount();
}

bool EProjector::SetRenderTarget() {
    TraceTechs("EProjector::SetRenderTarget");
    m_fIdleTime = 0;
    gfx::Device* device = g_pD3DInterface;
    if (!HasRenderTargets()) CreateRenderTextures();
    if (!device || !HasRenderTargets()) {
        // Said once; every frame tries again, quietly, until the targets are made.
        if (!m_bFailureSaid) Console.PrintConcat2(kTargetsFailedLine, m_hObject ? m_hObject->m_szName : "");
        m_bFailureSaid = true;
        return false;
    }
    m_SavedTargets.Switch(*device, m_pShadowTexture->GetSurfaceLevel(0).Get(), m_pShadowDepth.Get());
    device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, kMapClearColour, 1.0f, 0);
    TraceTechs("EProjector::SetRenderTarget exit");
    return true;
}

void EProjector::RestoreRenderTarget() {
    TraceTechs("EProjector::RestoreRenderTarget");
    if (gfx::Device* device = g_pD3DInterface) m_SavedTargets.Restore(*device);
    TraceTechs("EProjector::RestoreRenderTarget exit");
}

void EProjector::UpdateIdle() {
    m_fIdleTime += Engine.GetFrameTime();
    if (m_fIdleTime >= kIdleRelease && m_pShadowTexture) ReleaseTextures();
}

void EProjector::SetShadowMapSize(int size) {
    if (size == m_nShadowMapSize) return;
    m_nShadowMapSize = size;
    ReleaseTextures();
}
