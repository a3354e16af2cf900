// Env: the world-wide lighting and atmosphere: four ambient colours, four fog
// colours with their distances, the fog switch, the sky light, the lens-flare
// direction and the sky object drawn around the camera. It also passes the bloom
// settings to the post-processing and the sky-light projector settings to the
// projector, so the world reader and writer reach them in one place.
#pragma once
#include "base/CallNotes.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

// The class and its one global object share the name (`Env.SetFogR`); say
// `class Env` where the type itself is meant.
class Env {
public:
    static constexpr int kSlots = 4;   // ambient and fog index 0..3; the console edits 0

    virtual ~Env() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // Colours are 0x00RRGGBB. An index outside 0..3 is taken as the nearest one.
    void SetAmbientColor(uint32_t color, int index);
    void GetAmbientColor(uint32_t* out, int index) const;
    void GetAmbientR(float* out, int index) const;
    void GetAmbientG(float* out, int index) const;
    void GetAmbientB(float* out, int index) const;
    // A channel setter takes the integer part of a value 0..255 (values outside
    // are held at the nearest end) and keeps the two other channels.
    void SetAmbientR(float value, int index);
    void SetAmbientG(float value, int index);
    void SetAmbientB(float value, int index);

    // Also the camera's clear colour, and for index 0 the console variables
    // "FogR", "FogG" and "FogB".
    void SetFogColor(uint32_t color, int index);
    void GetFogColor(uint32_t* out, int index) const;
    void GetFogR(float* out, int index) const;
    void GetFogG(float* out, int index) const;
    void GetFogB(float* out, int index) const;
    void SetFogR(float value, int index);
    void SetFogG(float value, int index);
    void SetFogB(float value, int index);
    void SetFogFar(float distance, int index);
    void GetFogFar(float* out, int index) const;
    void SetFogNear(float distance, int index);
    void GetFogNear(float* out, int index) const;
    void EnableFog() { m_bFog = true; }
    void DisableFog() { m_bFog = false; }
    bool IsFogEnabled() const { return m_bFog; }

    void SetSkyLightColor(uint32_t color) { m_SkyLightColor = color; }
    void GetSkyLightColor(uint32_t* out) const;
    void SetSkyLightR(float value);
    void SetSkyLightG(float value);
    void SetSkyLightB(float value);
    void SetSkyLightPower(float power) { m_fSkyLightPower = power; }
    void GetSkyLightPower(float* out) const;
    // Directions are copied, not normalised.
    void SetSkyLightDirection(const Vec3* direction);
    void GetSkyLightDirection(Vec3* out) const;
    void SetLensFlareDirection(const Vec3* direction);
    void GetLensFlareDirection(Vec3* out) const;

    void SetBloomParams(float cone, float power);
    void GetBloomParams(float* cone, float* power) const;
    void SetSkyLightProjector(int shadowMapSize, int orthoSize, int distance, float biasFactor);
    void GetSkyLightProjector(int* shadowMapSize, int* orthoSize, int* distance, float* biasFactor) const;

    // The sky: a mesh object drawn around the camera before the scene.
    HOBJECT CreateSky(const char* meshFile);
    void DeleteSky();
    const char* GetSkyMeshName() const;

    void Update() { NoteCall("Env::Update"); }
    void Render();
    void OnEnterWorld() { NoteCall("Env::OnEnterWorld"); }
    void OnExitWorld() {
        NoteCall("Env::OnExitWorld");
        DeleteSky();
    }
    void OnDeviceReset() {}

    uint32_t m_AmbientColor[kSlots] = {};
    uint32_t m_FogColor[kSlots] = {};
    float m_fFogFar[kSlots] = {};
    float m_fFogNear[kSlots] = {};
    bool m_bFog = false;
    float m_fSkyLightPower = 2.0f;
    uint32_t m_SkyLightColor = 0;
    Vec3 m_vSkyLightDirection{-1.0f, -0.5f, 0.5f};
    HOBJECT m_hSky = nullptr;
    Vec3 m_vLensFlareDirection{-1.0f, -0.5f, 0.5f};
    float m_fBloomCone = 0.0f;     // kept here as well for the world writer
    float m_fBloomPower = 0.0f;
};

extern class Env Env;
