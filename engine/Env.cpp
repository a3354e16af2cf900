// The environment: stored values and the colour channel rule.
#include "engine/Env.h"

#include "app/Console.h"
#include "engine/Camera.h"

class Env Env;

namespace {

bool ValidIndex(int index) { return index >= 0 && index < Env::kSlots; }

// The integer part of the value, low 8 bits, placed at the channel's shift.
uint32_t WithChannel(uint32_t colour, int shift, float value) {
    // A value too large to convert (or not a number) counts as 0.
    long long whole = (value > -9e18f && value < 9e18f) ? static_cast<long long>(value) : 0;
    uint32_t channel = static_cast<uint32_t>(whole) & 0xFFu;
    colour &= ~(0xFFu << shift);
    return (colour | channel << shift) & 0x00FFFFFFu;
}

} // namespace

void Env::SetAmbientR(float value, int index) {
    if (ValidIndex(index)) m_AmbientColor[index] = WithChannel(m_AmbientColor[index], 16, value);
}
void Env::SetAmbientG(float value, int index) {
    if (ValidIndex(index)) m_AmbientColor[index] = WithChannel(m_AmbientColor[index], 8, value);
}
void Env::SetAmbientB(float value, int index) {
    if (ValidIndex(index)) m_AmbientColor[index] = WithChannel(m_AmbientColor[index], 0, value);
}
void Env::SetFogR(float value, int index) {
    if (ValidIndex(index)) m_FogColor[index] = WithChannel(m_FogColor[index], 16, value);
}
void Env::SetFogG(float value, int index) {
    if (ValidIndex(index)) m_FogColor[index] = WithChannel(m_FogColor[index], 8, value);
}
void Env::SetFogB(float value, int index) {
    if (ValidIndex(index)) m_FogColor[index] = WithChannel(m_FogColor[index], 0, value);
}
void Env::SetFogColor(uint32_t colour, int index) {
    if (!ValidIndex(index)) return;
    m_FogColor[index] = colour;
    Camera.SetBackgroundColor(colour);
    if (index == 0) {
        Console.SetVariable("FogR", float((colour >> 16) & 0xFFu));
        Console.SetVariable("FogG", float((colour >> 8) & 0xFFu));
        Console.SetVariable("FogB", float(colour & 0xFFu));
    }
}

void Env::GetFogColor(uint32_t* out, int index) const {
    if (out && ValidIndex(index)) *out = m_FogColor[index];
}

void Env::SetFogFar(float distance, int index) {
    if (ValidIndex(index)) m_fFogFar[index] = distance;
}
void Env::SetFogNear(float distance, int index) {
    if (ValidIndex(index)) m_fFogNear[index] = distance;
}
void Env::SetSkyLightR(float value) { m_SkyLightColor = WithChannel(m_SkyLightColor, 16, value); }
void Env::SetSkyLightG(float value) { m_SkyLightColor = WithChannel(m_SkyLightColor, 8, value); }
void Env::SetSkyLightB(float value) { m_SkyLightColor = WithChannel(m_SkyLightColor, 0, value); }

void Env::SetSkyLightDirection(float x, float y, float z) {
    m_vSkyLightDirection[0] = x;
    m_vSkyLightDirection[1] = y;
    m_vSkyLightDirection[2] = z;
}

void Env::SetLensFlareDirection(float x, float y, float z) {
    m_vLensFlareDirection[0] = x;
    m_vLensFlareDirection[1] = y;
    m_vLensFlareDirection[2] = z;
}

void Env::SetBloomParams(float cone, float power) {
    m_fBloomCone = cone;
    m_fBloomPower = power;
}
