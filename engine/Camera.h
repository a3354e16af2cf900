// Camera: the one engine camera. For now it only keeps the values the console
// sets (field of view, far plane, gamma); the transforms, the device and the
// listener come with the camera's own work.
#pragma once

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

    float m_fFarZ = 0.0f;
    float m_fGamma = 1.0f;
    float m_fGammaR = 1.0f;
    float m_fGammaG = 1.0f;
    float m_fGammaB = 1.0f;
    float m_fProjectionFOV = 0.0f;       // the field-of-view factor of the last SetupCamera
};

extern class Camera Camera;
