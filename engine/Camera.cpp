// The camera: the stored values and the gamma ramp.
#include "engine/Camera.h"

#include "app/GameSettings.h"
#include "engine/D3DMain.h"

#include <cmath>

class Camera Camera;

void Camera::SetupCamera() { m_fProjectionFOV = GameSettings.m_fCurrentFOV; }

void Camera::SetFarZ(float farZ) {
    m_fFarZ = farZ;
    SetupCamera();
}

void Camera::SetGamma(float gamma) {
    if (gamma < 0.5f) gamma = 0.5f;
    if (gamma > 3.0f) gamma = 3.0f;
    m_fGamma = m_fGammaR = m_fGammaG = m_fGammaB = gamma;
    ApplyGammaRamp();
}

void Camera::SetGammaR(float gamma) {
    m_fGammaR = gamma;
    ApplyGammaRamp();
}
void Camera::SetGammaG(float gamma) {
    m_fGammaG = gamma;
    ApplyGammaRamp();
}
void Camera::SetGammaB(float gamma) {
    m_fGammaB = gamma;
    ApplyGammaRamp();
}

void Camera::ApplyGammaRamp() {
    if (!g_pD3DInterface) return;
    plat::gfx::GammaRamp ramp;
    auto entry = [](float x, float gamma) {
        if (!(gamma >= 0.01f)) gamma = 0.01f;
        double value = 65535.0 * std::pow(double(x), 1.0 / double(gamma));
        if (value > 65535.0) value = 65535.0;
        return uint16_t(value);
    };
    for (int i = 0; i < 256; ++i) {
        float x = float(i) / 255.0f;
        ramp.red[i] = entry(x, m_fGammaR);
        ramp.green[i] = entry(x, m_fGammaG);
        ramp.blue[i] = entry(x, m_fGammaB);
    }
    g_pD3DInterface->SetGammaRamp(ramp);
}
