// One rigid body: access to its state, the derivation of the dependent fields,
// the integrator, impulses, waking and sleeping with the simulation's awake
// count, and the transfer of the state to the engine objects.
#include "physics/ERigidBodyPhysics.h"

#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "engine/EEngine.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/RigidBodyMath.h"

#include <cmath>
#include <cstring>

namespace {

// Integration errors above this shorten an adaptive step.
constexpr double kAdaptiveErrorLimit = 0.08;
// A body awake this long is woken again by KeepAwake, restarting its awake time.
constexpr double kKeepAwakeAfter = 5.0;
// The rolling sound follows the body at most this often (seconds).
constexpr double kSoundPositionInterval = 0.15;
// Thrown items resting with an axis steeper than this are laid flat.
constexpr float kFlatLimit = 0.7f;

// The 13 integrated doubles of a state, in derivative order.
double* IntegratedValue(ERigidBodyState& s, int i) {
    if (i < 3) return &s.x[i];
    if (i < 7) return &s.q[i - 3];
    if (i < 10) return &s.P[i - 7];
    return &s.L[i - 10];
}
double DerivativeValue(const ERigidBodyDerivative& d, int i) {
    if (i < 3) return d.dx[i];
    if (i < 7) return d.dq[i - 3];
    if (i < 10) return d.dP[i - 7];
    return d.dL[i - 10];
}
constexpr int kIntegratedValues = 13;

int32_t& AwakeCount() { return RigidBodySimulation.m_iNumAwake; }

// Bodies marked not important stay asleep while many bodies move.
bool RefusedByAwakeLimit(const RigidBodyPhysicsParams& params) {
    return params.notImportant && AwakeCount() >= ERigidBodyPhysics::kNotImportantAwakeLimit;
}

bool IsFinite3(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}   // namespace

ERigidBodyPhysics::ERigidBodyPhysics() = default;

ERigidBodyPhysics::~ERigidBodyPhysics() { Release(); }

// --- access ---

CollisionFinder* ERigidBodyPhysics::GetFinder() const { return m_bConstructed ? m_pFinder : nullptr; }

void ERigidBodyPhysics::GetState(ERigidBodyState* out) const {
    if (out) *out = m_State;
}

void ERigidBodyPhysics::SetState(const ERigidBodyState* state, bool derive) {
    if (!state) return;
    m_State = *state;
    if (derive) SetNewState(&m_State);
}

// --- state and integration ---

void ERigidBodyPhysics::SetNewState(ERigidBodyState* s) const {
    if (!s) return;
    rb::Scale(s->v, s->P, 1.0 / s->mass);

    const double qLen = std::sqrt(s->q[0] * s->q[0] + s->q[1] * s->q[1] + s->q[2] * s->q[2] + s->q[3] * s->q[3]);
    if (qLen == 0) Console.Print("ERROR in ERigidBodyPhysics::SetNewState(): dQLen==0 !!!");
    else
        for (double& c : s->q) c /= qLen;

    const double x = s->q[0], y = s->q[1], z = s->q[2], w = s->q[3];
    double* R = s->R;
    R[0] = 1 - 2 * y * y - 2 * z * z;
    R[1] = 2 * x * y - 2 * w * z;
    R[2] = 2 * x * z + 2 * w * y;
    R[3] = 2 * x * y + 2 * w * z;
    R[4] = 1 - 2 * x * x - 2 * z * z;
    R[5] = 2 * y * z - 2 * w * x;
    R[6] = 2 * x * z - 2 * w * y;
    R[7] = 2 * y * z + 2 * w * x;
    R[8] = 1 - 2 * x * x - 2 * y * y;

    double rIbodyinv[9];
    rb::MulMat(rIbodyinv, R, s->Ibodyinv);
    rb::MulMatTransposed(s->Iinv, rIbodyinv, R);
    rb::MulMatVec(s->omega, s->Iinv, s->L);
}

void ERigidBodyPhysics::ComputeForceAndTorque() {
    rb::Set(m_State.force, 0, -m_State.mass * kRigidBodyGravity, 0);
    rb::Set(m_State.torque, 0, 0, 0);
}

void ERigidBodyPhysics::ComputeDerivative(double /*t*/, ERigidBodyDerivative* out) {
    if (!out) return;
    ComputeForceAndTorque();
    const ERigidBodyState& s = m_State;
    rb::Copy(out->dx, s.v);
    // dq/dt = 0.5 (0, omega) q, with q stored vector part first.
    const double* qv = s.q;
    const double w = s.q[3];
    double omegaCrossQ[3];
    rb::Cross(omegaCrossQ, s.omega, qv);
    for (int i = 0; i < 3; ++i) out->dq[i] = 0.5 * (w * s.omega[i] + omegaCrossQ[i]);
    out->dq[3] = -0.5 * rb::Dot(s.omega, qv);
    rb::Copy(out->dP, s.force);
    rb::Copy(out->dL, s.torque);
}

namespace {

// One Euler step of size h on the body's own state, dependent fields re-derived.
void EulerStep(ERigidBodyPhysics& body, double h) {
    ERigidBodyDerivative d;
    body.ComputeDerivative(body.m_State.time, &d);
    for (int i = 0; i < kIntegratedValues; ++i) *IntegratedValue(body.m_State, i) += h * DerivativeValue(d, i);
    body.SetNewState(&body.m_State);
}

}   // namespace

void ERigidBodyPhysics::Integrate(double t0, double t1, ERigidBodyState* out, bool adaptive) {
    if (!out || !m_bConstructed) return;
    const ERigidBodyState kept = m_State;
    const double h = t1 - t0;
    if (h < 0) return;

    // The forces at the start; each half step below evaluates its own.
    ERigidBodyDerivative start;
    ComputeDerivative(t0, &start);

    EulerStep(*this, h / 2);
    EulerStep(*this, h / 2);
    *out = m_State;
    out->time = t1;

    // The error estimate against one whole step. It sums the signed
    // differences, so errors of opposite sign cancel; only the adaptive option
    // reads it.
    m_State = kept;
    EulerStep(*this, h);
    double sum = 0;
    for (int i = 0; i < kIntegratedValues; ++i) sum += *IntegratedValue(*out, i) - *IntegratedValue(m_State, i);
    const double error = std::fabs(sum);

    if (adaptive && error > kAdaptiveErrorLimit) {
        const double shorter = h * std::sqrt(kAdaptiveErrorLimit / error);
        m_State = kept;
        EulerStep(*this, shorter);
        *out = m_State;
        out->time = t0 + shorter;
    }
    m_State = kept;
}

void ERigidBodyPhysics::StopMotion() {
    rb::Set(m_State.P, 0, 0, 0);
    rb::Set(m_State.L, 0, 0, 0);
    SetNewState(&m_State);
}

void ERigidBodyPhysics::ApplyImpulse(const double point[3], const double impulse[3]) {
    if (!point || !impulse || !m_bAwake) return;
    // Impulses reach bodies from peers' messages; a non-finite one would poison
    // the state for good.
    if (!IsFinite3(point) || !IsFinite3(impulse)) {
        Console.Print("ERigidBodyPhysics::ApplyImpulse: impulse with a non-finite value refused");
        return;
    }
    rb::Add(m_State.P, m_State.P, impulse);
    double r[3], torque[3];
    rb::Sub(r, point, m_State.x);
    rb::Cross(torque, r, impulse);
    rb::Add(m_State.L, m_State.L, torque);
    rb::Scale(m_State.v, m_State.P, 1.0 / m_State.mass);
    rb::MulMatVec(m_State.omega, m_State.Iinv, m_State.L);
}

// --- waking and sleeping ---

namespace {

void SetJointsActive(ERigidBodyJoint* const* joints, bool active) {
    for (int i = 0; i < ERigidBodyPhysics::kMaxJoints && joints[i]; ++i) joints[i]->m_bActive = active;
}

// Awake from now, with the awake time restarted; a body that was asleep starts
// its step count again and is counted.
void MarkAwake(ERigidBodyPhysics& body) {
    if (!body.m_bAwake) {
        body.m_iStepCounter = 0;
        ++AwakeCount();
    }
    body.m_bAwake = 1;
    body.m_dAwakeTime = 0;
    SetJointsActive(body.m_pJoints, true);
}

}   // namespace

void ERigidBodyPhysics::WakeUp() {
    if (!m_bConstructed || RefusedByAwakeLimit(m_Params)) return;
    if (!m_bAwake) {
        EngineObject.TriggerActionByName(m_Params.szGiveActionTo);
        if (m_pRollingSound) {
            SoundMgr.PlaySound(m_pRollingSound, false);
            m_bWaitingForSilence = 0;
            m_dSilenceTimer = 0;
        }
    }
    MarkAwake(*this);
}

void ERigidBodyPhysics::KeepAwake() {
    if (!m_bConstructed || RefusedByAwakeLimit(m_Params)) return;
    if (m_bAwake && m_dAwakeTime < kKeepAwakeAfter) return;
    MarkAwake(*this);
}

void ERigidBodyPhysics::WakeUpSilent() {
    if (!m_bConstructed || m_bAwake) return;
    MarkAwake(*this);
}

void ERigidBodyPhysics::SetAsleep() {
    if (m_bAwake && AwakeCount() > 0) --AwakeCount();
    m_bAwake = 0;
    SetJointsActive(m_pJoints, false);
}

void ERigidBodyPhysics::Sleep() {
    SetAsleep();
    if (!m_Params.bAsBox) return;

    // A thrown item should not come to rest standing on an edge or corner in the
    // view of the player: one resting steeply is laid flat, looking along its
    // right axis in the horizontal plane.
    ERotation rotation;
    Engine.GetObjectRotation(m_hObject, &rotation);
    const bool forwardLevel = rotation.forward.y > -kFlatLimit && rotation.forward.y < kFlatLimit;
    const bool rightSteep = rotation.right.y < -kFlatLimit || rotation.right.y > kFlatLimit;
    if (!forwardLevel && !rightSteep) return;
    const Vec3 flatRight{rotation.right.x, 0, rotation.right.z};
    if (std::sqrt(flatRight.x * flatRight.x + flatRight.z * flatRight.z) >= 1e-6f) rotation.SetDirection(flatRight);
    else rotation.SetYawPitchRoll(0, 0, 0);
    Engine.SetObjectRotation(m_hObject, &rotation);
}

// --- engine objects ---

bool ERigidBodyPhysics::IsRepeatedPush(const Vec3& position, const ERotation& rotation) const {
    if (!s_bSkipRepeatedPushes || !RigidBodySimulation.m_bStepping || m_uPushedInStep == 0 ||
        m_uPushedInStep != RigidBodySimulation.m_uStepNumber)
        return false;
    // Compared as bytes: the very values given last time.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!same(position, m_vPushedPosition) || !same(rotation, m_PushedRotation)) return false;
    // The objects still hold that place: nothing moved them in between.
    for (HOBJECT h : {m_hConstructionObj, m_hObject})
        if (h && (!same(h->m_vPosition, position) || !same(h->m_Rotation, rotation) ||
                  !same(h->m_vBasePosition, position)))
            return false;
    return true;
}

void ERigidBodyPhysics::UpdateEngineObject() {
    if (!m_hConstructionObj) return;
    const Vec3 position{float(m_State.x[0]), float(m_State.x[1]), float(m_State.x[2])};
    // The engine's matrices take row vectors: the rotation goes over transposed.
    Mat4 rowVector;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rowVector.m[r][c] = (r < 3 && c < 3) ? float(m_State.R[c * 3 + r]) : 0.0f;
    ERotation rotation;
    rotation.SetQuaternion(QuaternionRotationMatrix(rowVector));
    if (!IsRepeatedPush(position, rotation)) {
        Engine.SetObjectPositionAndRotation(m_hConstructionObj, &position, &rotation, false);
        if (m_hObject) Engine.SetObjectPositionAndRotation(m_hObject, &position, &rotation, false);
        const bool stepping = RigidBodySimulation.m_bStepping;
        m_uPushedInStep = stepping ? RigidBodySimulation.m_uStepNumber : 0;
        m_vPushedPosition = position;
        m_PushedRotation = rotation;
    }

    if (!m_pRollingSound) return;
    // The rolling sound plays again once it has been silent long enough.
    if (m_Params.soundSwitch && !SoundMgr.IsPlaying(m_pRollingSound)) {
        m_bWaitingForSilence = 1;
        if (double(m_Params.silenceBetweenSounds) <= m_dSilenceTimer) {
            m_bWaitingForSilence = 0;
            m_dSilenceTimer = 0;
            SoundMgr.PlaySound(m_pRollingSound, false);
        }
    }
    if (m_dSoundPositionTimer > kSoundPositionInterval) {
        m_dSoundPositionTimer = 0;
        SoundMgr.SetSoundPosition(m_pRollingSound, &position);
    }
}
