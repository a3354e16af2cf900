// The frame's post-processing: its targets, the scene and depth brackets, the
// motion-blur decision, the auto-focus and the chain of full-screen passes.
#include "render/EPostProcess.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEffectMgr.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "engine/ObjectFilters.h"
#include "game/CBronie.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "objects/EEngineObject.h"
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using namespace plat::gfx;
using plat::effect::Effect;
using plat::effect::Handle;

namespace {

// What a first clear of a redirected target fills it with: opaque white (in
// the depth target: fully blurred and farthest), the far plane, stencil 0.
constexpr uint32_t kFirstClearColour = 0xFFFFFFFFu;

// Said (once a world) when the chain finds no render target to end on.
constexpr const char* kNoScreenTargetLine = "PostProcess: no render target for the picture";

// The depth-of-field sampling disc: offsets in pixels within a unit circle.
constexpr float kFilterTapPixels[EPostProcess::kFilterTaps][2] = {
    {-0.326212f, -0.405805f}, {-0.840144f, -0.07358f}, {-0.695914f, 0.457137f}, {-0.203345f, 0.620716f},
    {0.96234f, -0.194983f},   {0.473434f, -0.480026f}, {0.519456f, 0.767022f},  {0.185461f, -0.893124f},
    {0.507431f, 0.064425f},   {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}, {-0.791559f, -0.597705f},
};

// Motion blur: how long after a nearby explosion and after a hit the frames
// blend, the slow-motion strength from which they do, and the smallest
// setting that allows it at all.
constexpr float kExplosionBlurTime = 4.0f;
constexpr float kHitBlurTime = 0.15f;
constexpr float kSlowMotionBlurStrength = 0.2f;
constexpr float kMinMotionBlurSetting = 0.15f;
constexpr float kMotionBlurWeight = 0.6f;

// Focus: where it rests when the view meets nothing, and its values while the
// player reloads (looking at the weapon).
constexpr float kFocusOnNothing = 2500.0f;
constexpr float kReloadFocus = 16.0f;
constexpr float kReloadFocalRange = 128.0f;
constexpr float kFocalRange = 5000.0f;

// Clears target, depth and stencil (the stencil only where the depth buffer has one).
void FirstClear(Device& d) {
    uint32_t flags = kClearTarget;
    Ref<Surface> depth;
    if (Succeeded(d.GetDepthStencilSurface(depth)) && depth) {
        flags |= kClearZBuffer;
        if (StencilBits(depth->GetDesc().format)) flags |= kClearStencil;
    }
    d.Clear(flags, kFirstClearColour, 1.0f, 0);
}

// A surface the chain's last step may draw into in place of the full-size
// targets: 8-bit channels like theirs (alpha or none).
bool HoldsTargetPixels(const Surface& s) {
    const Format f = s.GetDesc().format;
    return f == Format::A8R8G8B8 || f == Format::X8R8G8B8;
}

} // namespace

// ---- Life cycle -------------------------------------------------------------------------

void EPostProcess::Create() {
    NoteCall("EPostProcess::Create");
    Device* d = g_pD3DInterface;
    if (!d) return;
    if (d->GetDeviceCaps().pixelShaderVersion < ShaderVersion(2, 0)) {
        Console.Print("EPostProcess::Create error - PS 2.0 not supported!");
        return;
    }
    const VertexElement quadLayout[] = {
        {0, 0, DeclType::Float4, DeclUsage::Position, 0},
        {0, 16, DeclType::Float2, DeclUsage::TexCoord, 0},
    };
    if (!Succeeded(d->CreateVertexDeclaration(quadLayout, 2, m_pDecl))) return;
    if (!Succeeded(d->CreateVertexBuffer(sizeof m_Quad, kUsageWriteOnly, 0, Pool::Managed, m_pQuadVB))) {
        m_pDecl.Reset();
        return;
    }
    // Retries belong to device resets: a world's first targets get none.
    m_bMayRetryTargets = false;
    m_bNoScreenTargetSaid = false;
    CreateTargets();
    if (!m_pTargetTex || !m_pTargetSurf || !m_pMotionBlurTex) return;
    ConvertPixelsToTexels("ConvertPixelsToTexelsH", 16);
    ConvertPixelsToTexels("ConvertPixelsToTexelsV", 16);
    ConvertPixelsToTexels("ConvertPixelsToTexels", 4);
    m_bSceneCleared = false;
    m_bDepthCleared = false;
    m_bCreated = true;
}

void EPostProcess::Destroy() {
    NoteCall("EPostProcess::Destroy");
    m_pDecl.Reset();
    m_pQuadVB.Reset();
    m_bCreated = false;
}

void EPostProcess::ReleaseTargets() {
    NoteCall("EPostProcess::ReleaseTargets");
    Debug.BeginVideoMemoryCount(Debug::kCategoryPostProcess);
    ReleaseTargetsQuietly();
    Debug.EndVideoMemoryCount();
    // The device reset that follows re-creates them; should that fail, the
    // next frame may try once more, and no frame after it.
    m_bMayRetryTargets = true;
}

void EPostProcess::ReleaseTargetsQuietly() {
    m_pSavedSceneTarget.Reset();
    m_pSavedDepthTarget.Reset();
    m_bSceneRedirected = false;
    // The effect holds the last textures it was given: they would outlive the
    // targets (and a device reset refuses them). Only while the effect is still
    // the manager's own.
    const efekt* fx = EffectMgr.FindEffect("dof");
    if (m_pEffect && fx && fx->effect.get() == m_pEffect)
        for (Handle h : {m_hSceneColor, m_hBloomBlur, m_hBlurDepth}) m_pEffect->SetTexture(h, nullptr);
    for (Ref<Surface>* s : {&m_pMainSurf, &m_pDepthSurf, &m_pTargetSurf, &m_pBloomSurf[0], &m_pBloomSurf[1],
                            &m_pBloomSurf2, &m_pBloomSurf3, &m_pMotionBlurSurf})
        s->Reset();
    for (Ref<Texture>* t : {&m_pMainTex, &m_pDepthTex, &m_pTargetTex, &m_pBloomTex[0], &m_pBloomTex[1],
                            &m_pBloomTex2, &m_pBloomTex3, &m_pMotionBlurTex})
        t->Reset();
}

bool EPostProcess::TargetsComplete() const {
    return m_pMainTex && m_pMainSurf && m_pDepthTex && m_pDepthSurf && m_pTargetTex && m_pTargetSurf &&
           m_pBloomTex[0] && m_pBloomSurf[0] && m_pBloomTex[1] && m_pBloomSurf[1] && m_pBloomTex2 &&
           m_pBloomSurf2 && m_pBloomTex3 && m_pBloomSurf3 && m_pMotionBlurTex && m_pMotionBlurSurf;
}

// ---- Targets ----------------------------------------------------------------------------

void EPostProcess::CreateTargets() {
    NoteCall("EPostProcess::CreateTargets");
    // Whatever is left of earlier targets goes first: they are made anew.
    ReleaseTargetsQuietly();
    m_nWidth = uint32_t(GameSettings.screenwidth);
    m_nHeight = uint32_t(GameSettings.screenheight);
    efekt* fx = EffectMgr.FindEffect("dof");
    m_pEffect = fx ? fx->effect.get() : nullptr;
    Device* d = g_pD3DInterface;
    if (!m_pEffect || !d) return;
    LookUpHandles();
    SetFilterTaps();
    SetViewportParams();
    BuildQuad();

    struct Target {
        const char* textureLine;
        const char* surfaceLine;
        int index;   // the bloom pair's index printed after its texture's line; -1 none
        Ref<Texture>* texture;
        Ref<Surface>* surface;
        uint32_t width, height;
        Format format;
    };
    const uint32_t w = m_nWidth, h = m_nHeight;
    const Target targets[] = {
        {"PostProcess: Failed creating MainTex", "PostProcess: Failed creating MainSurf", -1, &m_pMainTex,
         &m_pMainSurf, w, h, Format::A8R8G8B8},
        {"PostProcess: Failed creating DepthTex", "PostProcess: Failed creating DepthSurf", -1, &m_pDepthTex,
         &m_pDepthSurf, w, h, Format::G16R16F},
        {"PostProcess: Failed creating TargetTex", "PostProcess: Failed creating TargetSurf", -1, &m_pTargetTex,
         &m_pTargetSurf, w, h, Format::A8R8G8B8},
        {"PostProcess: Failed creating BloomTex", "PostProcess: Failed creating BloomSurf", 0, &m_pBloomTex[0],
         &m_pBloomSurf[0], w / 16, h / 16, Format::A8R8G8B8},
        {"PostProcess: Failed creating BloomTex", "PostProcess: Failed creating BloomSurf", 1, &m_pBloomTex[1],
         &m_pBloomSurf[1], w / 16, h / 16, Format::A8R8G8B8},
        {"PostProcess: Failed creating BloomTex2", "PostProcess: Failed creating BloomSurf2", -1, &m_pBloomTex2,
         &m_pBloomSurf2, w, h, Format::A8R8G8B8},
        {"PostProcess: Failed creating BloomTex3", "PostProcess: Failed creating BloomSurf3", -1, &m_pBloomTex3,
         &m_pBloomSurf3, w / 4, h / 4, Format::A8R8G8B8},
        {"PostProcess: Failed creating MotionBlurTex", "PostProcess: Failed creating MotionBlurSurf", -1,
         &m_pMotionBlurTex, &m_pMotionBlurSurf, w, h, Format::A8R8G8B8},
    };
    Debug.BeginVideoMemoryCount(Debug::kCategoryPostProcess);
    for (const Target& t : targets) {
        if (!Succeeded(d->CreateTexture(t.width, t.height, 1, kUsageRenderTarget, t.format, Pool::Default,
                                        *t.texture)) ||
            !*t.texture) {
            if (t.index < 0) Console.Print(t.textureLine);
            else Console.PrintInt(t.textureLine, t.index);
            break;
        }
        *t.surface = (*t.texture)->GetSurfaceLevel(0);
        if (!*t.surface) {
            Console.Print(t.surfaceLine);
            break;
        }
    }
    Debug.EndVideoMemoryCount();
    // New targets hold nothing yet: the first redirection into each clears it.
    if (TargetsComplete()) {
        m_bSceneCleared = false;
        m_bDepthCleared = false;
    }
}

void EPostProcess::LookUpHandles() {
    Effect& e = *m_pEffect;
    m_hBloomCone = e.GetParameterByName(nullptr, "g_fBloomCone");
    m_hBloomPower = e.GetParameterByName(nullptr, "g_fBloomPower");
    m_hSceneColor = e.GetParameterByName(nullptr, "tSceneColor");
    m_hBloomBlur = e.GetParameterByName(nullptr, "tBloomBlur");
    m_hMotionBlurCoef = e.GetParameterByName(nullptr, "fMotionBlurCoef");
    m_hBlurDepth = e.GetParameterByName(nullptr, "tBlurDepth");
    m_hMaxCoC = e.GetParameterByName(nullptr, "maxCoC");
    m_hFocalRange = e.GetParameterByName(nullptr, "g_FocalRange");
    m_hFocalDist = e.GetParameterByName(nullptr, "g_FocalDist");
    m_hViewportScale = e.GetParameterByName(nullptr, "viewportScale");
    m_hViewportBias = e.GetParameterByName(nullptr, "viewportBias");
    m_hFilterTaps = e.GetParameterByName(nullptr, "filterTaps");
    m_hDownFilter = e.GetTechniqueByName("DownFilter");
    m_hBrightPass = e.GetTechniqueByName("BrightPass");
    m_hBloomHorizontal = e.GetTechniqueByName("BloomHorizontal");
    m_hBloomVertical = e.GetTechniqueByName("BloomVertical");
    m_hCombine = e.GetTechniqueByName("Combine");
    m_hMotionBlur = e.GetTechniqueByName("MotionBlur");
    m_hToScreen = e.GetTechniqueByName("ToScreen");
    m_hFilterDoF = e.GetTechniqueByName("FilterDoF");
}

void EPostProcess::SetFilterTaps() {
    if (!m_pEffect || !m_nWidth || !m_nHeight) return;
    Vec4 taps[kFilterTaps];
    for (int i = 0; i < kFilterTaps; ++i)
        taps[i] = {kFilterTapPixels[i][0] / float(m_nWidth), kFilterTapPixels[i][1] / float(m_nHeight), 0.0f, 0.0f};
    m_pEffect->SetVectorArray(m_hFilterTaps, taps, kFilterTaps);
}

void EPostProcess::SetViewportParams() {
    if (!m_pEffect || !m_nWidth || !m_nHeight) return;
    m_pEffect->SetVector(m_hViewportScale, {2.0f / float(m_nWidth), -2.0f / float(m_nHeight), 1.0f, 1.0f});
    m_pEffect->SetVector(m_hViewportBias, {-1.0f, 1.0f, 0.0f, 0.0f});
}

void EPostProcess::BuildQuad() {
    const float right = float(m_nWidth) - 0.5f, bottom = float(m_nHeight) - 0.5f;
    const float quad[4][6] = {
        {-0.5f, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
        {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f},
        {-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
        {right, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
    };
    std::memcpy(m_Quad, quad, sizeof m_Quad);
    void* locked = nullptr;
    if (m_pQuadVB && Succeeded(m_pQuadVB->Lock(0, 0, &locked, 0)) && locked) {
        std::memcpy(locked, m_Quad, sizeof m_Quad);
        m_pQuadVB->Unlock();
    }
}

void EPostProcess::ConvertPixelsToTexels(const char* annotation, uint32_t divisor) {
    if (!m_pEffect || !annotation || !divisor) return;
    Effect& e = *m_pEffect;
    const float texelsX = float(m_nWidth / divisor), texelsY = float(m_nHeight / divisor);
    for (uint32_t i = 0;; ++i) {
        Handle parameter = e.GetParameter(nullptr, i);
        if (!parameter) break;
        Handle note = e.GetAnnotationByName(parameter, annotation);
        const char* sourceName = nullptr;
        if (!note || !Succeeded(e.GetString(note, &sourceName)) || !sourceName) continue;
        Handle source = e.GetParameterByName(nullptr, sourceName);
        plat::effect::ParameterDesc desc;
        if (!source || !Succeeded(e.GetParameterDesc(source, desc))) continue;
        // The tables hold two floats per entry.
        const uint32_t count = desc.bytes / 8;
        if (!count) continue;
        std::unique_ptr<Vec4[]> values(new (std::nothrow) Vec4[count]);
        if (!values) return;
        if (!Succeeded(e.GetVectorArray(source, values.get(), count))) continue;
        for (uint32_t k = 0; k < count; ++k) {
            values[k].x /= texelsX;
            values[k].y /= texelsY;
        }
        e.SetVectorArray(parameter, values.get(), count);
    }
}

// ---- Per frame ----------------------------------------------------------------------------

void EPostProcess::Update() {
    NoteCall("EPostProcess::Update");
    if (!m_bCreated) return;
    m_bMotionBlur = false;
    if (GameSettings.m_fMotionBlur < kMinMotionBlurSetting) return;
    const bool slowMotion = !GameSettings.m_bFirstHero && Player.IsSpecialActive() &&
                            Player.SlowMotionBlend() > kSlowMotionBlurStrength && GameView.IsSinglePlayer();
    m_bMotionBlur = Player.TimeSinceExplosion() < kExplosionBlurTime || Player.TimeSinceHit() < kHitBlurTime ||
                    slowMotion || PlayerStatus.m_bDead || EngineObject.IsCameraMotionBlur();
}

void EPostProcess::UpdateFocus() {
    NoteCall("EPostProcess::UpdateFocus");
    if (!m_bCreated) return;
    if (Bronie.m_pCurrentWeapon && Bronie.IsReloading()) {
        m_fTargetFocalDist = m_fFocalDist = kReloadFocus;
        m_fFocalRange = kReloadFocalRange;
        return;
    }
    float farZ = 0.0f;
    Camera.GetFarZ(&farZ);
    Vec3 start, forward;
    Camera.GetPosition(&start);
    Camera.GetDirection(&forward);
    const Vec3 end = start + forward * farZ;
    m_fFocalRange = kFocalRange;

    const SegmentHit hit = IntersectSegment.FirstHit(start, end,
                                                     {.m_pFilter = FilterMeshesExcludePlayer,
                                                      .m_hUser = GameView.playerBody,
                                                      .m_bCanSeeThru = 0,
                                                      .m_bCoarseFar = 1,
                                                      .m_fCoarseDistance = 1.0f});
    m_fTargetFocalDist = hit.m_bHit ? Length(hit.m_vPoint - start) : kFocusOnNothing;

    // Eased towards the target, never beyond it.
    const float step = farZ * Engine.GetFrameTime();
    if (m_fFocalDist < m_fTargetFocalDist) m_fFocalDist = std::min(m_fFocalDist + step, m_fTargetFocalDist);
    else m_fFocalDist = std::max(m_fFocalDist - step, m_fTargetFocalDist);
}

void EPostProcess::SetFocusParams(Effect* effect) {
    if (!effect || !m_bCreated) return;
    if (m_fFocalRange == 0.0f) m_fFocalRange = 1.0f;
    effect->SetFloat("g_FocalRange", 1.0f / m_fFocalRange);
    effect->SetFloat("g_FocalDist", m_fFocalDist);
}

// Redirection needs every target: with one missing the scene is drawn straight
// into the back buffer rather than into nothing.
bool EPostProcess::Active() const {
    return m_bCreated && GameView.worldFrame > kQuietFrames && g_pD3DInterface && m_pEffect && TargetsComplete();
}

void EPostProcess::BeginScene() {
    NoteCall("EPostProcess::BeginScene");
    m_bSceneRedirected = false;
    if (!Active()) return;
    Device& d = *g_pD3DInterface;
    if (!Succeeded(d.GetRenderTarget(0, m_pSavedSceneTarget))) return;
    if (!Succeeded(d.SetRenderTarget(0, m_pMainSurf.Get()))) {
        m_pSavedSceneTarget.Reset();
        return;
    }
    if (!m_bSceneCleared) FirstClear(d);
    // The frame's own clear reached only the back buffer: the scene texture
    // starts every frame from the same colour, so that where nothing is drawn
    // (a world without a sky) the clear colour shows and not an older frame.
    uint32_t background = 0;
    Camera.GetBackgroundColor(&background);
    d.Clear(kClearTarget, background, 1.0f, 0);
    m_bSceneRedirected = true;
}

void EPostProcess::EndScene() {
    NoteCall("EPostProcess::EndScene");
    if (!m_pSavedSceneTarget || !g_pD3DInterface) return;
    g_pD3DInterface->SetRenderTarget(0, m_pSavedSceneTarget.Get());
    m_pSavedSceneTarget.Reset();
}

bool EPostProcess::BeginDepth() {
    NoteCall("EPostProcess::BeginDepth");
    if (!Active()) return false;
    Device& d = *g_pD3DInterface;
    if (!Succeeded(d.GetRenderTarget(0, m_pSavedDepthTarget))) return false;
    if (!Succeeded(d.SetRenderTarget(0, m_pDepthSurf.Get()))) {
        m_pSavedDepthTarget.Reset();
        return false;
    }
    if (!m_bDepthCleared) {
        FirstClear(d);
        m_bDepthCleared = true;
    }
    // Where the depth passes draw nothing this frame lies nothing in focus:
    // an object that moved away leaves no blur amount behind.
    d.Clear(kClearTarget, kFirstClearColour, 1.0f, 0);
    return true;
}

void EPostProcess::EndDepth() {
    NoteCall("EPostProcess::EndDepth");
    if (!m_pSavedDepthTarget || !g_pD3DInterface) return;
    g_pD3DInterface->SetRenderTarget(0, m_pSavedDepthTarget.Get());
    m_pSavedDepthTarget.Reset();
}

// ---- The chain ------------------------------------------------------------------------------

void EPostProcess::DrawStep(Surface* target, Handle technique) {
    Device& d = *g_pD3DInterface;
    Effect& e = *m_pEffect;
    d.SetRenderTarget(0, target);
    e.SetTechnique(technique);
    // Named like the renderer's techniques, so the order of the steps can be watched.
    plat::effect::TechniqueDesc desc;
    if (Succeeded(e.GetTechniqueDesc(technique, desc))) NoteCall(desc.name);
    uint32_t passes = 0;
    e.Begin(&passes, 0);
    for (uint32_t i = 0; i < passes; ++i) {
        e.BeginPass(i);
        d.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        e.EndPass();
    }
    e.End();
}

void EPostProcess::Stretch(Surface* from, Surface* to) {
    g_pD3DInterface->StretchRect(from, nullptr, to, nullptr, kTexfLinear);
}

void EPostProcess::Render() {
    NoteCall("EPostProcess::Render");
    const bool sceneInTexture = m_bSceneRedirected;
    m_bSceneRedirected = false;
    if (!m_bCreated || GameView.worldFrame <= kQuietFrames || !g_pD3DInterface) return;
    if (!TargetsComplete()) {
        // A re-creation that failed after a device reset is tried once more,
        // never every frame.
        if (m_bMayRetryTargets) {
            m_bMayRetryTargets = false;
            CreateTargets();
        }
        return;
    }
    // This frame's scene went straight to the back buffer: it stays there.
    if (!sceneInTexture || !m_pEffect) return;

    Device& d = *g_pD3DInterface;
    Effect& e = *m_pEffect;
    // The chain ends where the scene's bracket left render target 0 (the back
    // buffer). Without it there is nowhere to put the picture: nothing of the
    // chain is drawn and render target 0 stays as it is.
    Ref<Surface> backBuffer;
    if (!Succeeded(d.GetRenderTarget(0, backBuffer)) || !backBuffer) {
        if (!m_bNoScreenTargetSaid) Console.Print(kNoScreenTargetLine);
        m_bNoScreenTargetSaid = true;
        m_bHistoryValid = false;   // no picture of this frame to blend the next one with
        return;
    }
    d.SetVertexDeclaration(m_pDecl.Get());
    d.SetFVF(0);
    d.SetStreamSource(0, m_pQuadVB.Get(), 0, kQuadStride);

    // Bloom: the scene down to 1/4 and 1/16, its bright parts, blurred twice
    // each way, scaled up and added to the scene.
    e.SetFloat(m_hBloomCone, m_fBloomCone);
    e.SetFloat(m_hBloomPower, m_fBloomPower);
    e.SetTexture(m_hSceneColor, m_pMainTex.Get());
    DrawStep(m_pBloomSurf3.Get(), m_hDownFilter);
    e.SetTexture(m_hSceneColor, m_pBloomTex3.Get());
    DrawStep(m_pBloomSurf[0].Get(), m_hDownFilter);
    e.SetTexture(m_hSceneColor, m_pBloomTex[0].Get());
    DrawStep(m_pBloomSurf[1].Get(), m_hBrightPass);
    for (int round = 0; round < 2; ++round) {
        e.SetTexture(m_hSceneColor, m_pBloomTex[1].Get());
        DrawStep(m_pBloomSurf[0].Get(), m_hBloomHorizontal);
        e.SetTexture(m_hSceneColor, m_pBloomTex[0].Get());
        DrawStep(m_pBloomSurf[1].Get(), m_hBloomVertical);
    }
    Stretch(m_pBloomSurf[1].Get(), m_pBloomSurf2.Get());

    // A frame that does not blend with the previous one keeps no picture for
    // the next: its last step draws straight into the back buffer when that
    // holds 8-bit channels like the targets, which gives the very pixels the
    // copies through the full-size targets and the final step would.
    const bool direct = !m_bMotionBlur && HoldsTargetPixels(*backBuffer);
    const bool depthOfField = GameSettings.m_bDepthOfField;
    e.SetTexture(m_hSceneColor, m_pMainTex.Get());
    e.SetTexture(m_hBloomBlur, m_pBloomTex2.Get());
    DrawStep(direct && !depthOfField ? backBuffer.Get() : m_pTargetSurf.Get(), m_hCombine);

    // Depth of field into the second full-size target (or the picture as it is).
    if (depthOfField) {
        e.SetTexture(m_hSceneColor, m_pTargetTex.Get());
        e.SetTexture(m_hBlurDepth, m_pDepthTex.Get());
        e.SetFloat(m_hMaxCoC, m_fCoCSize / 2.0f);
        DrawStep(direct ? backBuffer.Get() : m_pBloomSurf2.Get(), m_hFilterDoF);
    }
    if (direct) {
        m_bHistoryValid = false;
        m_bSceneCleared = true;
        return;
    }
    if (!depthOfField) Stretch(m_pTargetSurf.Get(), m_pBloomSurf2.Get());

    // Motion blur: blended with the previous frame's picture, which is kept.
    // A blur period starts from the current picture, so its first frame shows
    // no trail.
    if (!m_bMotionBlur) {
        Stretch(m_pBloomSurf2.Get(), m_pTargetSurf.Get());
        m_bHistoryValid = false;
    } else {
        if (!m_bHistoryValid) {
            Stretch(m_pBloomSurf2.Get(), m_pTargetSurf.Get());
        } else {
            e.SetTexture(m_hSceneColor, m_pBloomTex2.Get());
            e.SetTexture(m_hBloomBlur, m_pMotionBlurTex.Get());
            e.SetFloat(m_hMotionBlurCoef, GameSettings.m_fMotionBlur * kMotionBlurWeight);
            DrawStep(m_pTargetSurf.Get(), m_hMotionBlur);
        }
        Stretch(m_pTargetSurf.Get(), m_pMotionBlurSurf.Get());
        m_bHistoryValid = true;
    }

    // To the screen.
    e.SetTexture(m_hSceneColor, m_pTargetTex.Get());
    DrawStep(backBuffer.Get(), m_hToScreen);
    m_bSceneCleared = true;
}
