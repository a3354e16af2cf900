// The camera: gamma ramp, projection, view, listener and its saved block.
#include "engine/Camera.h"
#include <cstring>
#include "engine/DeviceGlobals.h"
#include "platform/gfx/Device.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/SavedBlock.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "objects/EEngineObject.h"

#include <cmath>
#include <vector>

class Camera Camera;

Camera::Camera() : m_Rotation(-kPi, 0, 0) {
    m_ViewRotation = m_Rotation;
    m_SavedRotation = m_Rotation;
    m_SavedViewRotation = m_ViewRotation;
}

void Camera::SetGamma(float gamma) {
    if (gamma < 0.5f) gamma = 0.5f;
    if (gamma > 3.0f) gamma = 3.0f;
    m_fGamma = m_fGammaR = m_fGammaG = m_fGammaB = gamma;
    ApplyGammaRamp();
}

void Camera::GetGamma(float* out) const {
    if (out) *out = m_fGamma;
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

void Camera::BuildGammaRamp(float gammaR, float gammaG, float gammaB, uint16_t out[3][256]) {
    const float gammas[3] = {gammaR, gammaG, gammaB};
    for (int c = 0; c < 3; ++c) {
        // Below 0.01 (or not a number) the exponent would blow up.
        float g = gammas[c] >= 0.01f ? gammas[c] : 0.01f;
        for (int i = 0; i < 256; ++i) {
            double x = i / 255.0;
            double value = 65535.0 * std::pow(x, 1.0 / g);
            if (!(value <= 65535.0)) value = 65535.0;
            out[c][i] = static_cast<uint16_t>(value);
        }
    }
}

void Camera::ApplyGammaRamp() {
    BuildGammaRamp(m_fGammaR, m_fGammaG, m_fGammaB, m_GammaRamp);
    NoteCall("Camera::ApplyGammaRamp");
    if (!g_pD3DInterface) return;
    plat::gfx::GammaRamp ramp;
    std::memcpy(ramp.red, m_GammaRamp[0], sizeof ramp.red);
    std::memcpy(ramp.green, m_GammaRamp[1], sizeof ramp.green);
    std::memcpy(ramp.blue, m_GammaRamp[2], sizeof ramp.blue);
    g_pD3DInterface->SetGammaRamp(ramp);
}

void Camera::SetupCamera() {
    TraceTechs("SetupCamera");
    if (m_bOrtho) {
        m_mProjection = MatrixOrthoLH(m_fOrthoHeight * 4.0f / 3.0f, m_fOrthoHeight, 1.0f, m_fFarZ);
    } else {
        // A left-handed perspective with its far plane at infinity: the far
        // distance bounds only what the other components draw.
        float v = kPi / 4.0f * GameSettings.m_fCurrentFOV;
        float h = v * 4.0f / 3.0f;
        Mat4 p;
        for (auto& row : p.m)
            for (float& e : row) e = 0;
        p.m[0][0] = 1.0f / std::tan(h / 2.0f);
        p.m[1][1] = 1.0f / std::tan(v / 2.0f);
        p.m[2][2] = 1.0f;
        p.m[2][3] = 1.0f;
        p.m[3][2] = -1.0f;
        m_mProjection = p;
    }
    if (g_pD3DInterface)
        g_pD3DInterface->SetTransform(plat::gfx::TransformState::Projection, DeviceMatrix(m_mProjection));
    TraceTechs("Exiting SetupCamera");
}

void Camera::SetFarZ(float farZ) {
    m_fFarZ = farZ;
    SetupCamera();
}

void Camera::GetFarZ(float* out) const {
    if (out) *out = m_fFarZ;
}

void Camera::GetBackgroundColor(uint32_t* out) const {
    if (out) *out = m_BackgroundColor;
}

void Camera::SetPosition(const Vec3* position) {
    if (!position) return;
    m_vPosition = *position;
    UpdateViewMatrix();
}

void Camera::SetOrientation(const ERotation* rotation) {
    if (!rotation) return;
    m_Rotation = *rotation;
    // Scripted camera effects roll the view about its own forward axis; the
    // roll is applied to the fresh copy each time, so it never accumulates.
    float roll = EngineObject.m_fRoll;
    if (roll != 0.0f) {
        m_vForward = m_Rotation.forward;
        m_Rotation.RotateAxisAngle(m_vForward, roll);
    }
    m_ViewRotation = m_Rotation;
    m_vForward = m_ViewRotation.forward;
    m_vRight = m_ViewRotation.right;
    m_vUp = m_ViewRotation.up;
    UpdateViewMatrix();
}

void Camera::SetAngles(float yaw, float pitch) {
    ERotation r(yaw, pitch, 0.0f);
    SetOrientation(&r);
}

void Camera::UpdateViewMatrix() {
    m_vLookAt = m_vPosition + m_vForward;
    m_mView = MatrixLookAtLH(m_vPosition, m_vLookAt, m_vUp);
    m_mWorld = MatrixTransformation(Vec3{1, 1, 1}, m_ViewRotation.quaternion, m_vPosition);
    // What the device draws without a shader (the sky, debug lines) sees the
    // world through the camera too.
    if (g_pD3DInterface) g_pD3DInterface->SetTransform(plat::gfx::TransformState::View, DeviceMatrix(m_mView));
}

void Camera::GetPosition(Vec3* out) const {
    if (out) *out = m_vPosition;
}
void Camera::GetDirection(Vec3* out) const {
    if (out) *out = m_vForward;
}
void Camera::GetRight(Vec3* out) const {
    if (out) *out = m_vRight;
}
void Camera::GetRotation(ERotation* out) const {
    if (out) *out = m_ViewRotation;
}

void Camera::StoreOrientation() {
    m_SavedRotation = m_Rotation;
    m_SavedViewRotation = m_ViewRotation;
}

void Camera::RestoreOrientation() {
    m_Rotation = m_SavedRotation;
    m_ViewRotation = m_SavedViewRotation;
}

void Camera::Update() {
    NoteCall("Camera::Update");
    m_fFrameTime = Engine.GetFrameTime();
}

void Camera::UpdateListener() {
    NoteCall("Camera::UpdateListener");
    if (!GameSettings.sound) return;
    m_fListenerCountdown -= Engine.GetFrameTime();
    if (m_fListenerCountdown > 0.0f) return;
    m_fListenerCountdown = kListenerPeriod;
    // Position, facing with up as the top, then one commit of the deferred settings.
    const Vec3 top{0, 1, 0};
    SoundMgr.SetListenerPosition(&m_vPosition);
    SoundMgr.SetListenerOrientation(&m_vForward, &top);
    SoundMgr.CommitDeferredSettings();
}

namespace {

// The block's fields in stored order (see base/SavedBlock.h), walked by the
// writer and the reader alike. The saved view orientation is stored twice;
// loading takes the second and then sets both saved orientations from the
// live ones. Every float must be a finite number.
template <class Walk, class Cam>
void Fields(Walk& walk, Cam& c) {
    walk.Bool(c.m_bNotInCutScene);
    walk.Bool(c.m_bOrtho);
    walk.U32(c.m_BackgroundColor);
    for (auto* x : {&c.m_fAuxLength1, &c.m_fAux1, &c.m_fAux2, &c.m_fFarZ, &c.m_fAuxLength2, &c.m_fOrthoHeight})
        walk.Float(*x, "a value of the camera");
    for (auto* r :
         {&c.m_ViewRotation, &c.m_SavedViewRotation, &c.m_SavedViewRotation, &c.m_Rotation, &c.m_SavedRotation})
        walk.Rotation(*r, "an orientation of the camera");
    for (auto* v : {&c.m_vForward, &c.m_vLookAt, &c.m_vAuxDirection, &c.m_vPosition, &c.m_vRight, &c.m_vUp})
        walk.Vector(*v, "a position or direction of the camera");
}

} // namespace

bool Camera::Save(plat::ByteWriter& out) const {
    // What the loader would refuse is not written: the save fails instead.
    std::vector<uint8_t> bytes;
    plat::ByteWriter block(bytes);
    SavedBlockWriter writer{block};
    Fields(writer, *this);
    if (!writer.finite) {
        Console.Print("Camera::Save: the camera holds a value that is not a number");
        return false;
    }
    out.WriteBytes(bytes.data(), bytes.size());
    return out.Ok();
}

bool Camera::Load(plat::ByteReader& in) {
    const auto fields = [](auto& walk, auto& c) { Fields(walk, c); };
    if (!ReadSavedBlock(in, *this, fields, "Camera::Load: the camera block of the saved game")) return false;
    StoreOrientation();
    return true;
}

void Camera::Reset() { *this = Camera(); }
