// The camera: only the stored values so far; no device work yet.
#include "engine/Camera.h"

#include "app/GameSettings.h"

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
}

void Camera::SetGammaR(float gamma) { m_fGammaR = gamma; }
void Camera::SetGammaG(float gamma) { m_fGammaG = gamma; }
void Camera::SetGammaB(float gamma) { m_fGammaB = gamma; }
