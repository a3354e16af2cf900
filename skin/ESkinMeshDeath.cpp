// The death hand-over to the particle rag doll and the dead body's touches:
// the arms swing out during the first moments and the head, hands and feet are
// turned by angles drawn at the hand-over, so no two deaths look alike.
#include "skin/ESkinMesh.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/Geometry.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "physics/ERigidBodyRagDoll.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ECharacterRagDollGeometry.h"

#include <string>

namespace {

// The bones the rag doll writes, in the order they are checked: the 25 from the
// root to the left hand, then both thumbs.
constexpr int kLastBodyBone = BONE_L_HAND;
constexpr int kThumbBones[] = {BONE_R_FINGER0, BONE_L_FINGER0};

// The arms swing out to their full amplitude over this time; the right one is
// a little slower.
constexpr double kArmSwingSeconds = 0.3;
constexpr double kRightArmLag = 0.95;
// Amplitudes shrink by this much per second while both arms lie in the world.
constexpr double kArmSwingDecay = 2.0;

constexpr double kArmSwingAmplitude = 1.50792;
constexpr double kSpareAmplitude = 0.56547;
constexpr double kRandomMax = 32767.0;
constexpr double kHeadTiltMin = 0.5, kHeadTiltRange = 0.86;   // the hands take the same
constexpr double kFootTurnRange = 0.78;

// One draw: negates the value when it is even.
double RandomSign(double value) { return RandomInt() % 2 == 0 ? -value : value; }

// A head tilt or hand turn: its size, its sign, then one chance in nine of
// none at all.
double RandomTurn() {
    double angle = double(RandomInt()) / kRandomMax * kHeadTiltRange + kHeadTiltMin;
    angle = RandomSign(angle);
    if (RandomInt() % 9 == 0) angle = 0;
    return angle;
}

// The share of the full swing reached after `seconds`.
double SwingShare(double seconds) {
    if (seconds >= kArmSwingSeconds) return 1.0;
    const double f = seconds / kArmSwingSeconds;
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}

} // namespace

bool ESkinMesh::CheckRagDollBones() {
    auto bound = [this](int slot) {
        if (m_pBones[slot]) return true;
        Console.Print((std::string("ERROR in RagDoll: something wrong with node: ") + SkinBoneName(slot)).c_str());
        return false;
    };
    for (int slot = 0; slot <= kLastBodyBone; ++slot)
        if (!bound(slot)) return false;
    for (int slot : kThumbBones)
        if (!bound(slot)) return false;
    return true;
}

void ESkinMesh::StartPhysicsOLD(float, float, bool, bool) {
    if (!m_bCreated || !m_pRagDoll || !CheckRagDollBones()) return;
    for (int32_t& mode : m_iLayerMode) mode = LAYER_PARTICLE_RAGDOLL;
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        node.vRagDollTarget = WorldPosition(&node);
        node.vIKTarget = node.vRagDollTarget;
    }
    m_pRagDoll->Start(0.9f, true);

    m_dDeathTime = 0;
    m_dArmSwingL = m_dArmSwingR = 0;
    m_dSpare1 = m_dSpare2 = 0;
    m_dArmSwingAmpL = m_dArmSwingAmpR = kArmSwingAmplitude;
    m_dSpareAmp1 = m_dSpareAmp2 = kSpareAmplitude;

    // The draws keep a fixed order, so a seeded generator replays a death:
    // four sizes, four signs, the head, each hand, each foot.
    double* const amplitudes[] = {&m_dArmSwingAmpL, &m_dArmSwingAmpR, &m_dSpareAmp1, &m_dSpareAmp2};
    for (double* a : amplitudes) *a *= double(RandomInt() / 2) / kRandomMax + 0.5;
    for (double* a : amplitudes) *a = RandomSign(*a);
    m_dHeadTilt = RandomTurn();
    m_dHandTurnL = RandomTurn();
    m_dHandTurnR = RandomTurn();
    m_dFootTurnL = RandomSign(double(RandomInt()) / kRandomMax * kFootTurnRange);
    m_dFootTurnR = RandomSign(double(RandomInt()) / kRandomMax * kFootTurnRange);
}

void ESkinMesh::WakeRagDoll() {
    if (!m_bCreated || !m_pRagDoll || !CheckRagDollBones()) return;
    m_pRagDoll->Wake();
}

void ESkinMesh::RagDollHit(const SkinMeshHit* hit, const Vec3* direction) {
    if (!hit || !direction || !m_pRagDoll) return;
    const Vec3 d = *direction;
    m_pRagDoll->Hit(hit->m_szZone, &d);
}

void ESkinMesh::AddRagDollVelocity(const Vec3* velocity) {
    if (!velocity || !m_pRagDoll) return;
    const Vec3 v = *velocity;
    m_pRagDoll->AddVelocity(&v);
}

void ESkinMesh::PushRagDoll(const Vec3* direction) {
    if (!direction || !m_pRagDoll) return;
    const Vec3 d = *direction;
    m_pRagDoll->Push(&d);
}

void ESkinMesh::StartRigidBodyRagDoll(const IntersectResult* killingShot) {
    if (!m_bCreated) return;
    const Vec3 start = m_pBones[BONE_ROOT] ? WorldPosition(m_pBones[BONE_ROOT]) : m_vPosition;
    auto* ragDoll = new ERigidBodyRagDoll;
    ragDoll->m_pOwner = this;
    if (!ragDoll->Create(&start, killingShot)) {
        delete ragDoll;
        return;
    }
    if (m_pRigidBodyRagDoll) {
        m_pRigidBodyRagDoll->Destroy();
        delete m_pRigidBodyRagDoll;
    }
    m_pRigidBodyRagDoll = ragDoll;
    for (int32_t& mode : m_iLayerMode) mode = LAYER_RIGID_RAGDOLL;
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        node.vRagDollTarget = WorldPosition(&node);
        node.vIKTarget = node.vRagDollTarget;
    }
    m_dDeathTime = 0;
}

void ESkinMesh::SwingDeadArms() {
    strSkinMeshNode* const* b = m_pBones;
    if (!m_pRagDoll || !b[BONE_L_THIGH] || !b[BONE_R_THIGH] || !b[BONE_L_UPPERARM] || !b[BONE_R_UPPERARM] ||
        !b[BONE_L_HAND] || !b[BONE_R_HAND])
        return;

    m_dArmSwingL = m_dArmSwingAmpL * SwingShare(m_dDeathTime);
    m_dArmSwingR = m_dArmSwingAmpR * SwingShare(m_dDeathTime * kRightArmLag);

    // The body's frame from the last pose: the arms swing about its front axis.
    const Vec3 hips = (WorldPosition(b[BONE_L_THIGH]) + WorldPosition(b[BONE_R_THIGH])) * 0.5f;
    const Vec3 shoulders = (WorldPosition(b[BONE_L_UPPERARM]) + WorldPosition(b[BONE_R_UPPERARM])) * 0.5f;
    const Vec3 spine = shoulders - hips;
    Vec3 n = Cross(WorldPosition(b[BONE_R_UPPERARM]) - WorldPosition(b[BONE_L_UPPERARM]), spine);
    Vec3 m = Cross(spine, n);
    n = Normalize(n);
    m = Normalize(m);

    // The pivot is a copy: the upper arm's own target turns with the rest.
    const Mat4 turnL = MatrixRotationAxis(n, float(m_dArmSwingL));
    const Vec3 pivotL = b[BONE_L_UPPERARM]->vIKTarget;
    RotateTargets(uint32_t(b[BONE_L_UPPERARM]->iIndex), &pivotL, &turnL);
    const Mat4 turnR = MatrixRotationAxis(n, float(m_dArmSwingR));
    const Vec3 pivotR = b[BONE_R_UPPERARM]->vIKTarget;
    RotateTargets(uint32_t(b[BONE_R_UPPERARM]->iIndex), &pivotR, &turnR);

    // An arm that would swing into the world gives way: when both do, the swing
    // dies down; when only one does, the rag doll's other arm is pushed instead.
    const bool hitL = m_pRagDoll->SegmentHitsWorld(&b[BONE_L_UPPERARM]->vIKTarget, &b[BONE_L_HAND]->vIKTarget);
    const bool hitR = m_pRagDoll->SegmentHitsWorld(&b[BONE_R_UPPERARM]->vIKTarget, &b[BONE_R_HAND]->vIKTarget);
    if (hitL && hitR) {
        const double dt = double(Engine.GetFrameTime()) * double(GameSettings.SkinMeshSpeed);
        m_dArmSwingAmpL -= kArmSwingDecay * dt;
        if (m_dArmSwingAmpL < 0) m_dArmSwingAmpL = 0;
        m_dArmSwingAmpR -= kArmSwingDecay * dt;
        if (m_dArmSwingAmpR < 0) m_dArmSwingAmpR = 0;
    } else if (hitL) {
        m_pRagDoll->PushRightArm(&m);
    } else if (hitR) {
        const Vec3 back = -m;
        m_pRagDoll->PushLeftArm(&back);
    }
}

void ESkinMesh::RotateTargets(uint32_t node, const Vec3* pivot, const Mat4* rotation) {
    if (node >= m_iNumNodes || !pivot || !rotation) return;
    const Vec3 p = *pivot;
    const Mat4 r = *rotation;
    strSkinMeshNode& n = m_pNodes[node];
    n.vIKTarget = TransformPoint(n.vIKTarget - p, r) + p;
    if (n.iNextSibling >= 0) RotateTargets(uint32_t(n.iNextSibling), &p, &r);
    if (n.iFirstChild >= 0) RotateTargets(uint32_t(n.iFirstChild), &p, &r);
}

// The turns are multiplied into the local matrices, so the node matrices carry
// them on to the children.
void ESkinMesh::TiltDeadHead() {
    if (m_pBones[BONE_HEAD]) m_pBones[BONE_HEAD]->mLocal *= MatrixRotationX(float(m_dHeadTilt));
}

void ESkinMesh::TurnDeadHands() {
    if (!m_pBones[BONE_L_HAND] || !m_pBones[BONE_R_HAND]) return;
    m_pBones[BONE_L_HAND]->mLocal *= MatrixRotationX(float(m_dHandTurnL));
    m_pBones[BONE_R_HAND]->mLocal *= MatrixRotationX(float(m_dHandTurnR));
}

void ESkinMesh::TurnDeadFeet() {
    if (!m_pBones[BONE_L_FOOT] || !m_pBones[BONE_R_FOOT]) return;
    m_pBones[BONE_L_FOOT]->mLocal *= MatrixRotationX(float(m_dFootTurnL));
    m_pBones[BONE_R_FOOT]->mLocal *= MatrixRotationX(float(m_dFootTurnR));
}
