// Env: the world-wide lighting and atmosphere (ambient and fog colours, fog
// distances, sky light, lens-flare direction, bloom). For now it only keeps the
// values the console sets; the sky object, drawing and the forwarding to the
// camera, post-processing and sky projector come with the environment's work.
#pragma once
#include <cstdint>

// The class and its one global object share the name (`Env.SetFogR`); say
// `class Env` where the type itself is meant.
class Env {
public:
    static constexpr int kSlots = 4;   // ambient and fog index 0..3; the console edits 0

    virtual ~Env() = default;

    // Colours are 0x00RRGGBB. A channel setter takes a value 0..255 (the integer
    // part, low 8 bits) and keeps the two other channels.
    void SetAmbientR(float value, int index);
    void SetAmbientG(float value, int index);
    void SetAmbientB(float value, int index);
    void SetFogR(float value, int index);
    void SetFogG(float value, int index);
    void SetFogB(float value, int index);
    // Also the camera's clear colour, whatever the index; index 0 also sets the
    // console variables "FogR", "FogG" and "FogB".
    void SetFogColor(uint32_t colour, int index);
    void GetFogColor(uint32_t* out, int index) const;   // null writes nothing
    void OnDeviceReset() {}                             // nothing to rebuild
    void SetFogFar(float distance, int index);
    void SetFogNear(float distance, int index);
    void EnableFog() { m_bFog = true; }
    void DisableFog() { m_bFog = false; }
    bool IsFogEnabled() const { return m_bFog; }
    void SetSkyLightR(float value);
    void SetSkyLightG(float value);
    void SetSkyLightB(float value);
    void SetSkyLightPower(float power) { m_fSkyLightPower = power; }
    // Copied, not normalised. They take a vector record once the math types exist.
    void SetSkyLightDirection(float x, float y, float z);
    void SetLensFlareDirection(float x, float y, float z);
    void SetBloomParams(float cone, float power);

    uint32_t m_AmbientColor[kSlots] = {};
    uint32_t m_FogColor[kSlots] = {};
    float m_fFogFar[kSlots] = {};
    float m_fFogNear[kSlots] = {};
    bool m_bFog = false;
    float m_fSkyLightPower = 2.0f;
    uint32_t m_SkyLightColor = 0;
    float m_vSkyLightDirection[3] = {-1.0f, -0.5f, 0.5f};
    float m_vLensFlareDirection[3] = {-1.0f, -0.5f, 0.5f};
    float m_fBloomCone = 0.0f;
    float m_fBloomPower = 0.0f;
};

extern class Env Env;
