// The environment: colours and their channel rule, fog, sky light, the sky.
#include "engine/Env.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "platform/gfx/Device.h"
#include "render/EFont.h"
#include "render/EPostProcess.h"
#include "render/ERenderer.h"
#include "render/ESkyProjector.h"

#include <cmath>

using namespace plat::gfx;

// Holds the ambient and fog settings by slot, the sky light and lens flare values and the handle
// of the sky object, and draws the sky. Channel setters rebuild the full colour with WithChannel
// and pass it to the setter of the whole colour, so side effects there happen for them too. Fog
// colours also go to Camera and Console, bloom to PostProcess and the sky projector's settings to
// SkyProjector. Render draws the object made by CreateSky and needs a ready world and a device.
class Env Env;

namespace {

// The renderer indexes its tables with these, so an index from a world file or
// an object's fog_idx never leaves them.
int Slot(int index) { return index < 0 ? 0 : index >= Env::kSlots ? Env::kSlots - 1 : index; }

// Gives 0 to 255. Red sits at shift 16, green at 8 and blue at 0, so 0x00336699 reads as 51, 102
// and 153.
float Channel(uint32_t colour, int shift) { return float((colour >> shift) & 0xFFu); }

// The integer part of v / 255 x 255, of which only the low 8 bits count (300
// stores 44), placed at the channel's shift; the top byte is cleared. A value
// that is no number counts as 0.
uint32_t WithChannel(uint32_t colour, int shift, float value) {
    const float v = value / 255.0f * 255.0f;
    // The finite test and the fmod keep the conversion to int below in range, however large the
    // value. A negative whole part wraps: -1 is stored as 255, -300 as 212.
    const double whole = std::isfinite(v) ? std::fmod(std::trunc(double(v)), 256.0) : 0.0;
    const uint32_t channel = uint32_t(int(whole) & 0xFF);
    // The old channel is cleared before the new one is merged in: 0x44 at shift 8 turns 0x00112233
    // into 0x00114433.
    colour &= ~(0xFFu << shift);
    return (colour | channel << shift) & 0x00FFFFFFu;
}

// Lets the getters accept a null pointer for a value the caller does not want.
void Out(float* out, float value) {
    if (out) *out = value;
}

}  // namespace

// Stores the colour as given, top byte included; the channel setters are the ones that clear that
// byte.
void Env::SetAmbientColor(uint32_t color, int index) { m_AmbientColor[Slot(index)] = color; }
void Env::GetAmbientColor(uint32_t* out, int index) const {
    if (out) *out = m_AmbientColor[Slot(index)];
}
void Env::GetAmbientR(float* out, int index) const { Out(out, Channel(m_AmbientColor[Slot(index)], 16)); }
void Env::GetAmbientG(float* out, int index) const { Out(out, Channel(m_AmbientColor[Slot(index)], 8)); }
void Env::GetAmbientB(float* out, int index) const { Out(out, Channel(m_AmbientColor[Slot(index)], 0)); }
// Reads and writes through the same clamped slot, so an index of -1 changes slot 0 and the other
// two channels keep their values.
void Env::SetAmbientR(float v, int index) { SetAmbientColor(WithChannel(m_AmbientColor[Slot(index)], 16, v), index); }
void Env::SetAmbientG(float v, int index) { SetAmbientColor(WithChannel(m_AmbientColor[Slot(index)], 8, v), index); }
void Env::SetAmbientB(float v, int index) { SetAmbientColor(WithChannel(m_AmbientColor[Slot(index)], 0, v), index); }

void Env::SetFogColor(uint32_t color, int index) {
    m_FogColor[Slot(index)] = color;
    // The background follows the last fog colour set, whichever slot it was for.
    Camera.SetBackgroundColor(color);
    // The console variables mirror slot 0 only. The clamped index is compared, so a negative index
    // updates them as well.
    if (Slot(index) == 0) {
        Console.SetVariable("FogR", Channel(color, 16));
        Console.SetVariable("FogG", Channel(color, 8));
        Console.SetVariable("FogB", Channel(color, 0));
    }
}
void Env::GetFogColor(uint32_t* out, int index) const {
    if (out) *out = m_FogColor[Slot(index)];
}
void Env::GetFogR(float* out, int index) const { Out(out, Channel(m_FogColor[Slot(index)], 16)); }
void Env::GetFogG(float* out, int index) const { Out(out, Channel(m_FogColor[Slot(index)], 8)); }
void Env::GetFogB(float* out, int index) const { Out(out, Channel(m_FogColor[Slot(index)], 0)); }
// Each channel setter goes through SetFogColor, so setting three channels one by one passes two
// intermediate colours to the camera.
void Env::SetFogR(float v, int index) { SetFogColor(WithChannel(m_FogColor[Slot(index)], 16, v), index); }
void Env::SetFogG(float v, int index) { SetFogColor(WithChannel(m_FogColor[Slot(index)], 8, v), index); }
void Env::SetFogB(float v, int index) { SetFogColor(WithChannel(m_FogColor[Slot(index)], 0, v), index); }
// Near and far are stored independently; neither setter compares them.
void Env::SetFogFar(float distance, int index) { m_fFogFar[Slot(index)] = distance; }
void Env::GetFogFar(float* out, int index) const { Out(out, m_fFogFar[Slot(index)]); }
void Env::SetFogNear(float distance, int index) { m_fFogNear[Slot(index)] = distance; }
void Env::GetFogNear(float* out, int index) const { Out(out, m_fFogNear[Slot(index)]); }

void Env::GetSkyLightColor(uint32_t* out) const {
    if (out) *out = m_SkyLightColor;
}
void Env::SetSkyLightR(float v) { SetSkyLightColor(WithChannel(m_SkyLightColor, 16, v)); }
void Env::SetSkyLightG(float v) { SetSkyLightColor(WithChannel(m_SkyLightColor, 8, v)); }
void Env::SetSkyLightB(float v) { SetSkyLightColor(WithChannel(m_SkyLightColor, 0, v)); }
void Env::GetSkyLightPower(float* out) const { Out(out, m_fSkyLightPower); }

void Env::SetSkyLightDirection(const Vec3* direction) {
    // A null pointer leaves the direction unchanged, and the vector is stored without being
    // normalised.
    if (direction) m_vSkyLightDirection = *direction;
}
void Env::GetSkyLightDirection(Vec3* out) const {
    if (out) *out = m_vSkyLightDirection;
}
void Env::SetLensFlareDirection(const Vec3* direction) {
    if (direction) m_vLensFlareDirection = *direction;
}
void Env::GetLensFlareDirection(Vec3* out) const {
    if (out) *out = m_vLensFlareDirection;
}

void Env::SetBloomParams(float cone, float power) {
    m_fBloomCone = cone;
    m_fBloomPower = power;
    PostProcess.SetBloomParams(cone, power);
}
// Answers from PostProcess, not from the copies SetBloomParams keeps here.
void Env::GetBloomParams(float* cone, float* power) const {
    PostProcess.GetBloomParams(cone, power);
}

void Env::SetSkyLightProjector(int shadowMapSize, int orthoSize, int distance, float biasFactor) {
    // No copy is kept in Env; the getter below asks SkyProjector as well.
    SkyProjector.SetParams(unsigned(shadowMapSize), orthoSize, distance, biasFactor);
}
void Env::GetSkyLightProjector(int* shadowMapSize, int* orthoSize, int* distance, float* biasFactor) const {
    SkyProjector.GetParams(shadowMapSize, orthoSize, distance, biasFactor);
}

HOBJECT Env::CreateSky(const char* meshFile) {
    // The old sky goes first, so Env holds at most one. If the new object cannot be made, the old
    // one is gone all the same.
    DeleteSky();
    // Far outside the world, so nothing meets it; the sky pass draws it around
    // the camera with the view's translation taken away.
    const Vec3 farAway{1e11f, 1e11f, 1e11f};
    m_hSky = Engine.AddObjectFromFile(OT_MESH, meshFile, NOINTERSECT, 0, &farAway, nullptr);
    return m_hSky;
}

void Env::DeleteSky() {
    if (!m_hSky) return;
    Engine.DeleteObject(m_hSky);
    // Clearing the handle makes a second call do nothing and lets Render and GetSkyMeshName see
    // that there is no sky.
    m_hSky = nullptr;
}

const char* Env::GetSkyMeshName() const { return m_hSky ? m_hSky->m_szFileName : nullptr; }

void Env::Render() {
    NoteCall("Env::Render");
    // The type is tested before pObject is cast to EMesh below.
    if (!Engine.WorldReady() || !m_hSky || !m_hSky->pObject || m_hSky->m_nType != OT_MESH) return;
    NoteCall("Env::Render sky");
    const auto* sky = static_cast<const EMesh*>(m_hSky->pObject);
    const plat::Mesh* video = sky->GetVideoMesh();
    if (!video) {
        Console.Print("Nie ma mesha nieba");
        return;
    }
    Device* d = g_pD3DInterface;
    if (!d) return;

    // The text states first (they leave blending, depth and culling as the
    // sky wants most of them), then what the sky needs of its own.
    EFont.SetRenderStates();
    EFont.RestoreRenderStates();
    // Switches every stage off, so it has to come before stage 0 is set up again further down.
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        d->SetTextureStageState(stage, TextureStageState::ColorOp, kTopDisable);
        d->SetTextureStageState(stage, TextureStageState::AlphaOp, kTopDisable);
    }
    d->SetRenderState(RenderState::CullMode, kCullNone);
    for (uint32_t sampler = 0; sampler < 2; ++sampler) {
        // Sampler states take integers, so the float bias is passed as its bit pattern.
        d->SetSamplerState(sampler, SamplerState::MipMapLodBias, FloatBits(0.0f));
        d->SetSamplerState(sampler, SamplerState::MagFilter, kTexfAnisotropic);
        d->SetSamplerState(sampler, SamplerState::MinFilter, kTexfAnisotropic);
        d->SetSamplerState(sampler, SamplerState::MipFilter, kTexfAnisotropic);
    }

    // The sky turns with the camera but never comes nearer: the view without
    // its translation. Depth is tested but not written, so everything drawn
    // after it covers it.
    Matrix4 previousView;
    // Saved because the view is replaced for the sky alone and put back after the draw.
    d->GetTransform(TransformState::View, previousView);
    Mat4 turnOnly = Camera.m_mView;
    // The translation is in the fourth row of the matrix. turnOnly is a copy, so the camera's own
    // view stays intact.
    turnOnly.m[3][0] = turnOnly.m[3][1] = turnOnly.m[3][2] = 0.0f;
    d->SetTransform(TransformState::View, DeviceMatrix(turnOnly));
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    // Stage 0 passes the texture colour through alone, without mixing in vertex colour or
    // lighting.
    d->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    d->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, kTopDisable);
    d->SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
    // With no program bound, the fixed pipeline uses the transforms and stage states set here.
    d->SetProgram(nullptr);
    Renderer.UseMeshVertexDeclaration();
    // The object's own transform is not used: its position of 1e11 on each axis would put the mesh
    // far out of view.
    d->SetTransform(TransformState::World, Matrix4{});

    // In wireframe mode the sky is not drawn, but the states are still set above and put back
    // below.
    if (!GameSettings.m_bWireframe) {
        for (int material = 0; material < sky->m_nSubsets; ++material) {
            // Subset and texture share an index, so the texture is bound before its subset is
            // drawn.
            Renderer.SetTexture(0, unsigned(sky->m_TextureIDs[material]));
            video->DrawSubset(uint32_t(material));
        }
    }

    // Only the view and the two depth states are put back. Culling, blending, filters and the
    // world matrix stay as the sky left them, so later passes must set their own.
    d->SetTransform(TransformState::View, previousView);
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetRenderState(RenderState::ZWriteEnable, 1);
}

// Replaces the members only: Camera, Console, PostProcess and SkyProjector are not told and keep
// their values. Nothing is deleted from the engine here, so DeleteSky has to come first while a
// sky exists.
void Env::Reset() { *this = Env(); }
