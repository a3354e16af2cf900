// The sun's shadow-map projector: its placement over the camera, its render
// targets made on demand and given back when idle, and the switching of the
// device's targets while the map is drawn.
#include "render/ESkyProjector.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "level/CutScene.h"
#include "platform/gfx/Device.h"

#include <cmath>

namespace gfx = plat::gfx;

namespace {

// The video-memory category of the sky's and the projectors' targets.
constexpr int kTargetMemory = 2;
// The map is cleared to red 0: nothing stands in front of the sun there.
constexpr uint32_t kMapClearColour = 0x000000FF;

} // namespace

// The saved device targets are dropped, not put back, so this must not run between SetRenderTarget
// and RestoreRenderTarget. Clearing m_bCreated makes SetRenderTarget refuse until the next Create.
void ESkyProjector::Reset() {
    m_pShadowTexture.Reset();
    m_pShadowDepth.Reset();
    m_SavedTargets = {};
    m_nMapsDrawn = 0;
    m_nShadowMapSize = kDefaultShadowMapSize;
    m_nOrthoSize = kDefaultOrthoSize;
    m_nDistance = kDefaultDistance;
    m_fBiasFactor = kDefaultBiasFactor;
    m_fIdleTime = 0.0f;
    m_vEye = {kUnplaced, kUnplaced, kUnplaced};
    m_vDirection = {0.0f, -1.0f, 0.0f};
    m_mProjection = Mat4{};
    m_mView = Mat4{};
    m_bCreated = false;
    m_bMapValid = false;
}

// ---- World entry and exit ------------------------------------------------------

void ESkyProjector::Create() {
    TraceTechs("ESkyProjector::Create");
    m_vEye = {kUnplaced, kUnplaced, kUnplaced};
    m_fIdleTime = 0.0f;
    // No targets are made here; the first SetRenderTarget does that.
    m_bCreated = true;
    m_bMapValid = false;
    TraceTechs("ESkyProjector::Create exit");
}

void ESkyProjector::Destroy() {
    NoteCall("ESkyProjector::Destroy");
    TraceTechs("ESkyProjector::Destroy");
    // The size, distance and bias settings are kept for the next Create.
    ReleaseRenderTextures();
    m_bCreated = false;
    TraceTechs("ESkyProjector::Destroy exit");
}

// ---- Settings ----------------------------------------------------------------------

void ESkyProjector::SetParams(unsigned shadowMapSize, int orthoSize, int distance, float biasFactor) {
    m_nShadowMapSize = int(shadowMapSize);
    m_nOrthoSize = orthoSize;
    m_nDistance = distance;
    m_fBiasFactor = biasFactor;
    // Before Create the values are only stored and take effect when the targets are first made.
    if (!m_bCreated) return;
    ReleaseRenderTextures();
    CreateRenderTextures();
}

void ESkyProjector::GetParams(int* shadowMapSize, int* orthoSize, int* distance, float* biasFactor) const {
    if (shadowMapSize) *shadowMapSize = m_nShadowMapSize;
    if (orthoSize) *orthoSize = m_nOrthoSize;
    if (distance) *distance = m_nDistance;
    if (biasFactor) *biasFactor = m_fBiasFactor;
}

void ESkyProjector::GetShadowMapSize(int* out) const {
    // This is the size that was set, not always the size in use: with low textures a setting of
    // 4096 is reported as 4096 while the texture is 2048.
    if (out) *out = m_nShadowMapSize;
}

// ---- Placement -------------------------------------------------------------------------

void ESkyProjector::Recalculate() {
    TraceTechs("ESkyProjector::Recalculate");
    Vec3 direction;
    Env.GetSkyLightDirection(&direction);
    // Without a direction there is no sun to stand under: the projector stays
    // where it was and so does its map.
    if (LengthSq(direction) == 0.0f) {
        TraceTechs("ESkyProjector::Recalculate exit");
        return;
    }
    // The zero-length case has left above, so this does not divide by zero.
    direction = Normalize(direction);
    Vec3 camera;
    Camera.GetPosition(&camera);
    // The eye stands half the distance up the light. With 8000, light straight down and the camera
    // at height 100, it is at height 4100, which puts the camera about midway through the depth
    // range.
    const Vec3 eye = camera + direction * (-float(m_nDistance) * 0.5f);
    const bool force = CutScene.IsPlaying() || Engine.CameraForced();
    // Both the camera and the sun can move the eye. With the camera still and the default
    // distance, the sun has to turn by roughly 15 degrees to shift it 1024 units.
    if (Length(eye - m_vEye) < kMoveDistance && !force) {
        TraceTechs("ESkyProjector::Recalculate exit");
        return;
    }
    // The eye moves on a one-unit grid.
    m_vEye = {std::trunc(eye.x), std::trunc(eye.y), std::trunc(eye.z)};
    m_vDirection = direction;
    m_bMapValid = false;
    const float size = float(m_nOrthoSize);
    m_mProjection = MatrixOrthoLH(size, size, 1.0f, float(m_nDistance));
    // Looking straight down the world's up axis needs another up.
    const Vec3 up = std::fabs(direction.y) > kOverheadCosine ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{0.0f, 1.0f, 0.0f};
    // The other up axis is used within about 2.6 degrees of the vertical, where the cross product
    // with +Y shrinks towards zero and the matrix would degenerate.
    m_mView = MatrixLookAtLH(m_vEye, camera, up);
    TraceTechs("ESkyProjector::Recalculate exit");
}

void ESkyProjector::Update() {
    if (!m_bCreated) return;
    Recalculate();
    // The time grows every frame and is set back only by SetRenderTarget, so reading the shadow
    // texture does not keep it alive.
    m_fIdleTime += Engine.GetFrameTime();
    if (m_fIdleTime >= kIdleRelease && m_pShadowTexture) ReleaseRenderTextures();
}

// ---- Render targets ---------------------------------------------------------------------

void ESkyProjector::CreateRenderTextures() {
    TraceTechs("ESkyProjector::CreateRenderTextures");
    gfx::Device* device = g_pD3DInterface;
    // Each way out below must end this count, the failing ones included.
    Debug.BeginVideoMemoryCount(kTargetMemory);
    m_pShadowTexture.Reset();
    int size = m_nShadowMapSize;
    // The limit only lowers: 4096 becomes 2048, while 1024 stays.
    if (GameSettings.m_bLowTextures && size > kLowTexturesMapSize) size = kLowTexturesMapSize;
    // A negative size becomes 0 here instead of wrapping to a huge unsigned side.
    const auto side = uint32_t(size > 0 ? size : 0);
    if (!device || !gfx::Succeeded(device->CreateTexture(side, side, 1, gfx::kUsageRenderTarget, gfx::Format::R32F,
                                                          gfx::Pool::Default, m_pShadowTexture)))
        Console.Print("CreateRenderTextures 1 failed");
    // A null device also ends here, because the texture was reset above; past this block the
    // device is known to exist.
    if (!m_pShadowTexture) {
        TraceTechs("ESkyProjector::CreateRenderTextures exit 1");
        Console.Print("Shadow texture not created");
        Debug.EndVideoMemoryCount();
        return;
    }
    m_pShadowDepth.Reset();
    if (!gfx::Succeeded(device->CreateDepthStencilSurface(
            side, side, gfx::Format(GameSettings.m_iDepthStencilFormat), 0, m_pShadowDepth)))
        Console.Print("CreateRenderTextures 2 failed");
    if (m_pShadowDepth) {
        Debug.EndVideoMemoryCount();
        Recalculate();
        // Recalculate may return early with the flag unchanged when the camera has hardly moved,
        // but the new texture holds no map yet, so the flag is cleared in any case.
        m_bMapValid = false;
        TraceTechs("ESkyProjector::CreateRenderTextures exit ok");
        return;
    }
    TraceTechs("ESkyProjector::CreateRenderTextures exit 2");
    Console.Print("Shadow depth not created");
    // The targets exist as a pair or not at all, so a texture without its depth surface is given
    // up.
    m_pShadowTexture.Reset();
    Debug.EndVideoMemoryCount();
}

void ESkyProjector::ReleaseRenderTextures() {
    Debug.BeginVideoMemoryCount(kTargetMemory);
    m_pShadowTexture.Reset();
    m_pShadowDepth.Reset();
    Debug.EndVideoMemoryCount();
}

// After a true result the caller has to call RestoreRenderTarget; the false returns all come
// before the switch.
bool ESkyProjector::SetRenderTarget() {
    TraceTechs("ESkyProjector::SetRenderTarget");
    gfx::Device* device = g_pD3DInterface;
    if (!m_bCreated || !device) return false;
    // Using the map restarts the idle clock, which keeps Update from releasing the targets.
    m_fIdleTime = 0.0f;
    if (!m_pShadowTexture || !m_pShadowDepth) {
        CreateRenderTextures();
        if (!m_pShadowTexture || !m_pShadowDepth) {
            Console.Print("Dalej nie ma, wychodze");
            return false;
        }
    }
    m_SavedTargets.Switch(*device, m_pShadowTexture->GetSurfaceLevel(0).Get(), m_pShadowDepth.Get());
    // The clear must follow the switch, or it would wipe the caller's targets. Depth 1.0 is the
    // far end, so the first caster drawn passes a less-than test.
    device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, kMapClearColour, 1.0f, 0);
    TraceTechs("ESkyProjector::SetRenderTarget exit");
    return true;
}

void ESkyProjector::RestoreRenderTarget() {
    TraceTechs("ESkyProjector::RestoreRenderTarget");
    gfx::Device* device = g_pD3DInterface;
    if (!device) return;
    // Puts back what the last Switch in SetRenderTarget saved.
    m_SavedTargets.Restore(*device);
    TraceTechs("ESkyProjector::RestoreRenderTarget exit");
}
