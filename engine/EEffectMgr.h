// EEffectMgr: every effect file of the folder "fx", compiled once at engine
// start. Each loaded effect is an `efekt` record that also keeps the handles of
// the parameters and techniques the renderer's passes use, looked up by name
// once, so that drawing never searches by name. A handle an effect does not
// have is null, and the passes skip what needs it.
#pragma once
#include "base/CallNotes.h"
#include "platform/effect/Effect.h"

#include <memory>

namespace plat::gfx {
class Device;
}

using EffectHandle = plat::effect::Handle;

// The cached parameter handles, in their order.
#define EFEKT_PARAMETERS(X)                                                                                        \
    X(g_SkyLightDir) X(g_SkyLightDiffuse) X(g_AmbientLightDiffuse) X(g_LightPos) X(g_LightDiffuse) X(g_LightRange) \
    X(g_LightPower) X(g_fFullyBrightInNormalMask) X(g_LightView) X(g_fFarClip) X(g_Texture) X(g_Normal)             \
    X(g_Normal2) X(g_Normal3) X(g_NormalMask) X(g_Environmental) X(g_Detail) X(g_AddWaterNormal) X(g_mWorld)        \
    X(g_mView) X(g_mViewInv) X(g_mProj) X(g_mWorldView) X(g_mWorldViewProjection) X(g_CameraPosition)               \
    X(g_fDetailDensity) X(g_fNormalDensity) X(g_fDebugLights) X(g_WaterColor) X(g_SpecularPower)                    \
    X(g_SpecularCone) X(g_FogColor) X(g_FogFar) X(g_FogNear) X(g_UseSkyLight) X(g_vLightDir) X(g_vLightPos)         \
    X(g_fCosTheta) X(SHADOW_EPSILON) X(SMAP_SIZE) X(SMAP_SIZE1) X(g_txLight) X(g_txShadow) X(g_mViewToLightProj)    \
    X(mWorldMatrixArray) X(CurNumBones)

// The cached technique handles, in their order (the shadow-volume pair follows).
#define EFEKT_AMBIENT_VARIANTS(X, suffix)                                                                         \
    X(RenderSceneAmbientDetailFullyBright##suffix) X(RenderSceneAmbientFullyBright##suffix)                        \
    X(RenderSceneAmbientDetail##suffix) X(RenderSceneAmbient##suffix)                                               \
    X(RenderSceneAmbientEnvironmentalDetail##suffix) X(RenderSceneAmbientEnvironmental##suffix)                     \
    X(RenderSceneAmbientEnvironmentalDetailWater##suffix) X(RenderSceneAmbientEnvironmentalWater##suffix)
#define EFEKT_TECHNIQUES(X)                                                                                         \
    X(tech) X(techSimple) X(techM) X(tech3) X(techDet) X(techDetM) X(techEnv) X(techEnvM) X(techEnvDet)            \
    X(techEnvDetM) X(techSpec) X(techSpecM) X(techSpec3) X(techSpecDet) X(techSpecDetM) X(techSpecEnv)              \
    X(techSpecEnvM) X(techSpecEnvDet) X(techSpecEnvDetM)                                                            \
    X(techT) X(techDetT) X(techEnvT) X(techEnvDetT) X(techSpecT) X(techSpecDetT) X(techSpecEnvT) X(techSpecEnvDetT) \
    X(techT0) X(techDetT0) X(techEnvT0) X(techEnvDetT0) X(techSpecT0) X(techSpecDetT0) X(techSpecEnvT0)             \
    X(techSpecEnvDetT0)                                                                                             \
    X(RenderSkinMesh) X(RenderSkinMeshSpecular) X(RenderSkinMeshT) X(RenderSkinMeshSpecularT)                       \
    X(RenderFog) X(RenderFogT)                                                                                      \
    X(RenderSceneBase) X(RenderSceneBaseT)                                                                          \
    EFEKT_AMBIENT_VARIANTS(X, ) EFEKT_AMBIENT_VARIANTS(X, M) EFEKT_AMBIENT_VARIANTS(X, T)                           \
    EFEKT_AMBIENT_VARIANTS(X, T0)                                                                                   \
    X(RenderSceneAmbientWater)

// One loaded effect.
struct efekt {
    static constexpr int kMaxName = 255;
    static constexpr int kMaxPath = 511;

    char name[kMaxName + 1] = "";   // the file name without ".fx"
    char path[kMaxPath + 1] = "";   // "fx\" and the file name
    std::unique_ptr<plat::effect::Effect> effect;
    EffectHandle technique;         // the first valid technique, set on the effect at load

#define EFEKT_FIELD(n) EffectHandle n;
    EFEKT_PARAMETERS(EFEKT_FIELD)
    EFEKT_TECHNIQUES(EFEKT_FIELD)
#undef EFEKT_FIELD
    // "RenderShadowVolume2Sided" and "RenderShadowVolume2SidedW" on a device with
    // two-sided stencil, else "RenderShadowVolume" and "RenderShadowVolumeW".
    EffectHandle RenderShadowVolume;
    EffectHandle RenderShadowVolumeW;

    efekt* next = nullptr;
    efekt* prev = nullptr;
};

class EEffectMgr {
public:
    static constexpr int kParameterHandles = 46;
    static constexpr int kTechniqueHandles = 78;

    virtual ~EEffectMgr();

    // Loads every "fx\*.fx" file (in name order) on the device. Without a
    // device nothing can be compiled: every file is reported as a create error.
    void Init(plat::gfx::Device* device = nullptr);
    void Shutdown();

    // The record of an effect already loaded under the name (any letter case)
    // without reading anything; else loads it from the path. Null after a
    // console line when the file cannot be read or compiled, or has no
    // technique this device can run.
    efekt* AddEffect(const char* name, const char* path);
    // The first record whose name equals the given one ignoring letter case.
    efekt* FindEffect(const char* name) const;

    void OnLostDevice();
    void OnResetDevice();
    void OnEnterWorld() { NoteCall("EEffectMgr::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("EEffectMgr::OnExitWorld"); }

    efekt* m_pEffects = nullptr;   // the newest first

private:
    plat::gfx::Device* m_pDevice = nullptr;
};

extern EEffectMgr EffectMgr;
