// Camera: the one engine camera. For now it keeps the values the console sets
// (field of view, far plane, gamma), the clear colour, and the device's gamma
// ramp; the transforms and the listener come with the camera's own work.
#pragma once
#include <cstdint>

// The class and its one global object share the name (`Camera.SetFarZ`); say
// `class Camera` where the type itself is meant.
class Camera {
public:
    virtual ~Camera() = default;

    // Builds the projection from the settings' current field of view. For now it
    // only notes the factor it would build from.
    void SetupCamera();
    void SetFarZ(float farZ);            // stores, then SetupCamera
    void SetGamma(float gamma);          // clamped to 0.5..3.0, sets all channels
    float GetGamma() const { return m_fGamma; }
    void SetGammaR(float gamma);         // one channel, no clamping
    void SetGammaG(float gamma);
    void SetGammaB(float gamma);
    // Builds the gamma ramp from the three channel gammas and sets it on the
    // device (nothing without a device).
    void ApplyGammaRamp();
    void ReapplyFarZ() { SetFarZ(m_fFarZ); }   // after a device reset
    void GetFarZ(float* out) const {
        if (out) *out = m_fFarZ;
    }
    void SetBackgroundColor(uint32_t colour) { m_BackgroundColor = colour; }
    void GetBackgroundColor(uint32_t* out) const {
        if (out) *out = m_BackgroundColor;
    }

    float m_fFarZ = 0.0f;
    float m_fGamma = 1.0f;
    float m_fGammaR = 1.0f;
    float m_fGammaG = 1.0f;
    float m_fGammaB = 1.0f;
    uint32_t m_BackgroundColor = 0;      // the back buffer's clear colour
    float m_fProjectionFOV = 0.0f;       // the field-of-view factor of the last SetupCamera
};

extern class Camera Camera;
