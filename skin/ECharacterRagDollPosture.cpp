// What the rag doll reads from the body's pose: whether it lies flat, whether
// it lies on its side (and then rolls it off a little every step), whether its
// head is twisted against the spine (and then straightens the head bones), and
// when it has lain still long enough to stop.
//
// The pose tests read the bones' rag-doll targets, which UpdateBones writes
// from the particles after every step call. A model that lacks one of the
// bones a test needs is left alone by that test.
#include "skin/ECharacterRagDoll.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "skin/ECharacterRagDollGeometry.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The pelvis and torso particles whose heights tell whether the body lies flat.
constexpr const char* kFlatParticles[] = {
    "P_miednica1", "P_miednica4", "miednica5", "miednica6", "L_miednica2", "L_miednica3", "L_tulow1",
    "L_tulow2",    "L_tulow3",    "L_tulow4",  "P_tulow1",  "P_tulow2",    "P_tulow3",    "P_tulow4",
};
constexpr float kFlatSpan = 23.0f;

// Shoulders steeper than this (the sine of 30 degrees) mean the body lies on
// its side.
constexpr float kSideSlope = 0.5f;
constexpr double kRollAfter = 0.3;   // seconds before a body is rolled at all
constexpr float kRollAngle = 0.0012f;  // radians per step
constexpr float kRollLift = 0.005f;    // per step, so the roll does not grind into the floor

constexpr double kMaxRun = 8.0;
// Still on the back: the root moved less than 4 h in each of the last two
// sampled frames, between 2 and 5 seconds.
constexpr double kEarlyFrom = 2.0, kEarlyUntil = 5.0, kEarlyFactor = 4.0;
// Still in any posture from 4 seconds on: less than 7.4 h.
constexpr double kLateFrom = 4.0, kLateFactor = 7.4;

double DistanceDouble(const Vec3& a, const Vec3& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    const double dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The mesh's bones in these slots, or false when the mesh or one bone is
// missing.
template <size_t N>
bool Bones(const ESkinMesh* mesh, const int (&slots)[N], strSkinMeshNode* (&out)[N]) {
    if (!mesh) return false;
    for (size_t i = 0; i < N; ++i)
        if (!(out[i] = mesh->m_pBones[slots[i]])) return false;
    return true;
}

} // namespace

bool ECharacterRagDoll::IsLyingFlat() const {
    float lowest = 0, highest = 0;
    bool any = false;
    for (const char* name : kFlatParticles) {
        const int i = FindNamedParticleIndex(name);
        const Vec3* p = i >= 0 ? m_NamedPositions[i] : nullptr;
        if (!p) continue;
        lowest = any ? std::min(lowest, p->y) : p->y;
        highest = any ? std::max(highest, p->y) : p->y;
        any = true;
    }
    return any && highest - lowest < kFlatSpan;
}

void ECharacterRagDoll::RollOffSide() {
    if (m_dElapsed < kRollAfter) return;
    enum { LC, RC, LT, RT };
    strSkinMeshNode* b[4];
    if (!Bones(m_pSkinMesh, {BONE_L_CLAVICLE, BONE_R_CLAVICLE, BONE_L_THIGH, BONE_R_THIGH}, b)) return;
    const Vec3& lc = b[LC]->vRagDollTarget;
    const Vec3& rc = b[RC]->vRagDollTarget;
    const Vec3& lt = b[LT]->vRagDollTarget;
    const Vec3& rt = b[RT]->vRagDollTarget;

    const Vec3 s = Norm(rc - lc);
    m_bOnSide = (s.y < -kSideSlope || s.y > kSideSlope) ? 1 : 0;
    if (!m_bOnSide) return;
    // 0: the right shoulder is the lower one; 1: the left one is.
    m_iSideUp = s.y < 0 ? 0 : 1;
    // Shoulders and hips turned against each other: rolling would wring the
    // body further, so leave it.
    if (Dot(lc - rc, lt - rt) < 0) return;

    const Vec3 shoulders = Mid(lc, rc);
    const Vec3 hips = Mid(lt, rt);
    const Vec3 axis = Norm(shoulders - hips);
    const Vec3 centre = Mid(shoulders, hips);
    const Mat4 turn = MatrixRotationAxis(axis, m_iSideUp == 0 ? kRollAngle : -kRollAngle);
    // Only the positions move: the integration turns the roll and the lift
    // into velocity.
    for (int i = 0; i < m_iNumParticles; ++i) {
        Vec3& p = m_Particles[i].m_vPos;
        p = centre + TransformNormal(p - centre, turn);
        p.y += kRollLift;
    }
}

void ECharacterRagDoll::CheckTwist() {
    enum { RT, LT, RC, LC, RU, LU, HEAD, NECK, NUB };
    strSkinMeshNode* b[9];
    if (!Bones(m_pSkinMesh,
               {BONE_R_THIGH, BONE_L_THIGH, BONE_R_CLAVICLE, BONE_L_CLAVICLE, BONE_R_UPPERARM, BONE_L_UPPERARM,
                BONE_HEAD, BONE_NECK, BONE_HEADNUB},
               b))
        return;
    auto T = [&](int i) -> Vec3& { return b[i]->vRagDollTarget; };

    const Vec3 t = Norm(T(RT) - T(LT));
    const Vec3 k = Norm(T(RC) - T(LC));
    const Vec3 u = Norm(T(RU) - T(LU));
    bool twisted = Dot(t, u) < 0 || Dot(t, k) < 0 || Dot(k, u) < 0;

    const Vec3 hips = Mid(T(RT), T(LT));
    const Vec3 arms = Mid(T(RU), T(LU));
    const Vec3 spine = Norm(arms - hips);
    const Vec3 head = Norm(T(NUB) - T(HEAD));
    // The head pointing back down the spine is twisted as well.
    if (Dot(head, spine) < 0) twisted = true;
    if (!twisted) return;

    // Put the head back on the spine's line at the body's own proportions and
    // let the bones above the head nub keep their bind pose.
    const float* body = m_pSkinMesh->m_fBody;
    T(HEAD) = hips + spine * body[MEASURE_BODY_HEIGHT];
    T(NECK) = T(HEAD) - spine * body[MEASURE_NECK_LENGTH];
    T(NUB) = T(HEAD) + spine * body[MEASURE_HEADNUB_LENGTH];
    SetKeepBindPose(b[NUB]->iIndex);
    // The mesh reads it every frame; once twisted, always treated as twisted.
    m_bTwisted = 1;
}

bool ECharacterRagDoll::CheckStop() {
    // Only frames that stepped count, so short frames stretch the limits in
    // game time rather than stopping a body that has not moved yet.
    if (!m_bStepped) return m_bActive != 0;

    const double frame = Engine.GetFrameTime();
    const double h = std::min(frame, double(m_fTimeStep));
    if (m_dElapsed > kMaxRun) m_bActive = 0;

    const strSkinMeshNode* root = m_pSkinMesh ? m_pSkinMesh->m_pBones[BONE_ROOT] : nullptr;
    Vec3* H = m_vRootHistory;
    auto sample = [&] {
        H[0] = H[1];
        H[1] = H[2];
        H[2] = root->vRagDollTarget;
    };
    auto stillWithin = [&](double factor) {
        return DistanceDouble(H[0], H[1]) < factor * h && DistanceDouble(H[1], H[2]) < factor * h;
    };
    // Between 4 and 5 seconds on the back both tests sample, so the later one
    // compares the newest position with itself; it stays that way.
    if (m_dElapsed > kEarlyFrom && m_dElapsed < kEarlyUntil && !m_bOnSide && root) {
        sample();
        if (stillWithin(kEarlyFactor)) m_bActive = 0;
    }
    if (m_dElapsed > kLateFrom && root) {
        sample();
        if (stillWithin(kLateFactor)) m_bActive = 0;
    }

    m_dElapsed += frame;
    return m_bActive != 0;
}

bool ECharacterRagDoll::IsSpineStuck() {
    enum { NUB, NECK, ROOT, LCALF, RCALF };
    strSkinMeshNode* b[5];
    if (!Bones(m_pSkinMesh, {BONE_HEADNUB, BONE_NECK, BONE_ROOT, BONE_L_CALF, BONE_R_CALF}, b)) return false;
    const Vec3 points[4] = {b[NUB]->vRagDollTarget, b[NECK]->vRagDollTarget, b[ROOT]->vRagDollTarget,
                            Mid(b[LCALF]->vRagDollTarget, b[RCALF]->vRagDollTarget)};
    for (int i = 0; i < 3; ++i) {
        if (!SegmentHitsWorld(&points[i], &points[i + 1])) continue;
        char line[64];
        // The engine's world clock.
        std::snprintf(line, sizeof line, "%f, kregoslup wbity", double(Engine.TotalTime()));
        Console.Print(line);
        return true;
    }
    return false;
}
