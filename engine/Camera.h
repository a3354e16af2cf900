// Camera: the one engine camera. It holds the eye position and orientation,
// builds the projection and view transforms, keeps the clear colour and the far
// distance, owns the gamma ramp and moves the sound listener with the eye.
#pragma once
#include "base/ERotation.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>

// The class and its one global object share the name (`Camera.SetFarZ`); say
// `class Camera` where the type itself is meant.
class Camera {
public:
    static constexpr int kSavedBytes = 682;
    static constexpr float kListenerPeriod = 0.25f;   // seconds between listener moves

    Camera();
    virtual ~Camera() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // Gamma: the overall value is clamped to 0.5..3.0 and given to all three
    // channels; a channel alone is taken as it is. Each rebuilds the ramp.
    void SetGamma(float gamma);
    void GetGamma(float* out) const;
    void SetGammaR(float gamma);
    void SetGammaG(float gamma);
    void SetGammaB(float gamma);
    void ApplyGammaRamp();
    // 256 entries per channel: 65535 * (i / 255) ^ (1 / g), g at least 0.01.
    static void BuildGammaRamp(float gammaR, float gammaG, float gammaB, uint16_t out[3][256]);

    // The projection from the settings' field-of-view factor in use, kept and
    // set on the device.
    void SetupCamera();
    void SetFarZ(float farZ);
    void ReapplyFarZ() { SetFarZ(m_fFarZ); }
    void GetFarZ(float* out) const;
    void SetBackgroundColor(uint32_t color) { m_BackgroundColor = color; }
    void GetBackgroundColor(uint32_t* out) const;

    void SetPosition(const Vec3* position);
    void SetOrientation(const ERotation* rotation);
    void SetAngles(float yaw, float pitch);
    // The view from the position and axes, kept and set on the device.
    void UpdateViewMatrix();

    void GetPosition(Vec3* out) const;
    void GetDirection(Vec3* out) const;
    void GetRight(Vec3* out) const;
    void GetRotation(ERotation* out) const;

    void StoreOrientation();
    void RestoreOrientation();
    void Update();           // takes the engine frame time
    void UpdateListener();   // moves the sound listener at most every kListenerPeriod
    void EnterCutScene() { m_bNotInCutScene = false; }
    void LeaveCutScene() { m_bNotInCutScene = true; }

    // The saved-game block (682 bytes). A null stream does nothing; a short or
    // damaged block is refused with a console line and changes nothing.
    bool Save(plat::ByteWriter& out) const;
    bool Load(plat::ByteReader& in);

    ERotation m_Rotation;               // as last set
    ERotation m_ViewRotation;           // as used for the view (rolled)
    float m_fListenerCountdown = 0;
    float m_fGamma = 1.0f;              // kept for reading back
    float m_fGammaR = 1.0f, m_fGammaG = 1.0f, m_fGammaB = 1.0f;
    Vec3 m_vListenerUp{0, 1, 0};
    bool m_bOrtho = false;
    float m_fOrthoHeight = 0;
    bool m_bNotInCutScene = true;
    Vec3 m_vAuxDirection{};             // the auxiliary values are kept for the saved game only
    float m_fAuxLength1 = 0, m_fAuxLength2 = 0;
    float m_fFrameTime = 0;
    float m_fAux1 = 0, m_fAux2 = 0;
    ERotation m_SavedRotation;
    ERotation m_SavedViewRotation;
    Mat4 m_mProjection;
    Mat4 m_mView;
    Mat4 m_mWorld;
    uint32_t m_BackgroundColor = 0;
    Vec3 m_vPosition{1.0f, 1600.0f, -128.0f};
    Vec3 m_vForward{0, 0, 1};
    Vec3 m_vRight{1, 0, 0};
    Vec3 m_vUp{0, 1, 0};
    Vec3 m_vLookAt{};
    float m_fFarZ = 0;

    uint16_t m_GammaRamp[3][256] = {};  // the last ramp built, red, green, blue
};

extern class Camera Camera;
