// Procedural aim and the flinch of a hit, multiplied into the spine bones after
// the layers are sampled and before the node matrices are combined.
//
// The aim follows its two targets at set turn rates. A hit starts a flinch at
// fixed angles whose signs say where the bullet struck and from which side;
// the angles then decay to zero at fixed rates. The characters do not fire
// while a flinch lasts, so the decay runs every update even for a skeleton
// that lacks the spine bones the rotations go into.
#include "skin/ESkinMesh.h"

#include "base/GameSettings.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"

namespace {

// The flinch's starting angles, and their rates of decay in radians per second.
constexpr double kFlinchX = 0.25132;
constexpr double kFlinchY = 0.408395;
constexpr double kFlinchXRate = 0.95;
constexpr double kFlinchYRate = 1.0;
// A hit below the hips flinches less.
constexpr double kLowHitScale = 0.87;
// The lower spine follows the upper one's forward flinch by this much.
constexpr double kSpineShare = 0.45;

// This frame's time for the skeleton's own motion.
double SkinFrameTime() { return double(Engine.GetFrameTime()) * double(GameSettings.SkinMeshSpeed); }

// Moves `current` towards `target` by at most `step`.
void Approach(double& current, double target, double step) {
    if (target <= current) {
        current -= step;
        if (current < target) current = target;
    } else {
        current += step;
        if (current > target) current = target;
    }
}

// Moves `angle` towards zero by `step`, stopping there.
void Decay(double& angle, double step) {
    if (angle >= 0) {
        angle -= step;
        if (angle < 0) angle = 0;
    } else {
        angle += step;
        if (angle > 0) angle = 0;
    }
}

} // namespace

void ESkinMesh::SetAimPitch(float angle) { m_dAimX = double(angle); }
void ESkinMesh::SetAimPitchSpeed(float rate) { m_dAimXSpeed = double(rate); }
void ESkinMesh::SetAimYaw(float angle) { m_dAimY = double(angle); }
void ESkinMesh::SetAimYawSpeed(float rate) { m_dAimYSpeed = double(rate); }

void ESkinMesh::GetAimPitch(float* out) const {
    if (out) *out = float(m_dAimX);
}
void ESkinMesh::GetAimPitchSpeed(float* out) const {
    if (out) *out = float(m_dAimXSpeed);
}
void ESkinMesh::GetAimYaw(float* out) const {
    if (out) *out = float(m_dAimY);
}
void ESkinMesh::GetAimYawSpeed(float* out) const {
    if (out) *out = float(m_dAimYSpeed);
}

void ESkinMesh::StartHitReaction(const IntersectResult* hit) {
    if (!hit) return;
    const strSkinMeshNode* root = m_pBones[BONE_ROOT];
    const strSkinMeshNode* neck = m_pBones[BONE_NECK];
    const strSkinMeshNode* lThigh = m_pBones[BONE_L_THIGH];
    const strSkinMeshNode* rThigh = m_pBones[BONE_R_THIGH];
    if (!root || !neck || !lThigh || !rThigh || !m_pBones[BONE_L_UPPERARM] || !m_pBones[BONE_R_UPPERARM]) return;

    double x = kFlinchX, y = kFlinchY;
    const Vec3 hips = root->mCombined.Row3(3);
    const Vec3 side = rThigh->mCombined.Row3(3) - lThigh->mCombined.Row3(3);
    const Vec3 rawUp = neck->mCombined.Row3(3) - hips;
    const Vec3 rawFront = Cross(side, rawUp);
    const Vec3 across = Normalize(Cross(rawUp, rawFront));
    const Vec3 up = Normalize(rawUp), front = Normalize(rawFront);

    const Vec3 d = hit->m_vPoint - hips;
    if (Dot(d, across) < 0) x = -x;
    if (Dot(d, up) < 0) {
        y = -y;
        x *= kLowHitScale;
        y *= kLowHitScale;
    }
    // A shot from behind throws the body the other way.
    if (Dot(hit->m_vSegmentEnd - hit->m_vSegmentStart, front) >= 0) {
        x = -x;
        y = -y;
    }
    m_dRecoilX = x;
    m_dRecoilY = y;
}

bool ESkinMesh::IsInHitReaction() const { return m_dRecoilX != 0 || m_dRecoilY != 0; }

void ESkinMesh::ApplyAim() {
    strSkinMeshNode* spine1 = m_pBones[BONE_SPINE1];
    if (!spine1) return;
    const double dt = SkinFrameTime();
    Approach(m_dAimYCur, m_dAimY, m_dAimYSpeed * dt);
    Approach(m_dAimXCur, m_dAimX, m_dAimXSpeed * dt);
    spine1->mLocal = spine1->mLocal * (MatrixRotationX(float(m_dAimXCur)) * MatrixRotationY(float(m_dAimYCur)));
}

void ESkinMesh::ApplyRecoilX() {
    Decay(m_dRecoilX, SkinFrameTime() * kFlinchXRate);
    strSkinMeshNode* spine = m_pBones[BONE_SPINE];
    strSkinMeshNode* spine1 = m_pBones[BONE_SPINE1];
    if (!spine || !spine1) return;
    spine1->mLocal = spine1->mLocal * MatrixRotationX(float(m_dRecoilX));
    spine->mLocal = spine->mLocal * MatrixRotationX(float(m_dRecoilX * kSpineShare));
}

void ESkinMesh::ApplyRecoilY() {
    Decay(m_dRecoilY, SkinFrameTime() * kFlinchYRate);
    strSkinMeshNode* spine = m_pBones[BONE_SPINE];
    strSkinMeshNode* spine1 = m_pBones[BONE_SPINE1];
    if (!spine || !spine1) return;
    spine1->mLocal = spine1->mLocal * MatrixRotationY(float(m_dRecoilY));
}
