// The joints solved as a linear system: the impulses of a group of point joints
// found together through the Gauss solver, with the couplings of joints that
// share a body, and the direction rates and biases of such a system.
#include "physics/ERigidBodyJointsMgr.h"

#include "base/Console.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/ERigidBodySolvers.h"
#include "physics/RigidBodyMath.h"

#include <algorithm>

using namespace rbjoint;

namespace {

// The global pass damps harder than the per-pass one and with no body limit.
constexpr double kGlobalCornerLimit = 0.01;

// A body of a joint and the sign with which the joint's impulse reaches it:
// + on the first body, - on the second.
struct SignedBody {
    ERigidBodyPhysics* body;
    double sign;
};

int JointSides(const ERigidBodyJoint& joint, SignedBody out[2]) {
    ERigidBodyPhysics *a = nullptr, *b = nullptr;
    JointBodies(joint, &a, &b);
    int n = 0;
    if (a) out[n++] = {a, 1.0};
    if (b) out[n++] = {b, -1.0};
    return n;
}

// The relative velocity of the joint's bodies at its point, along its direction.
double RelativeSpeed(const ERigidBodyJoint& joint, const double n[3]) {
    ERigidBodyPhysics *a = nullptr, *b = nullptr;
    JointBodies(joint, &a, &b);
    double uA[3], uB[3], relative[3];
    PointVelocity(a, joint.m_vPoint, uA);
    PointVelocity(b, joint.m_vPoint, uB);
    rb::Sub(relative, uA, uB);
    return rb::Dot(n, relative);
}

// The point acceleration of the body at r from its centre, from its force and
// torque accumulators and its spin.
void PointAcceleration(const ERigidBodyPhysics* body, const double point[3], double out[3]) {
    rb::Set(out, 0, 0, 0);
    if (!body) return;
    const ERigidBodyState& s = body->m_State;
    double r[3], term[3], turned[3], Lw[3], w_r[3];
    rb::Sub(r, point, s.x);
    rb::Scale(out, s.force, 1.0 / s.mass);
    rb::MulMatVec(turned, s.Iinv, s.torque);
    rb::Cross(term, turned, r);
    rb::Add(out, out, term);
    rb::Cross(Lw, s.L, s.omega);
    rb::MulMatVec(turned, s.Iinv, Lw);
    rb::Cross(term, turned, r);
    rb::Add(out, out, term);
    rb::Cross(w_r, s.omega, r);
    rb::Cross(term, s.omega, w_r);
    rb::Add(out, out, term);
}

}   // namespace

void ERigidBodyJointsMgr::SolveJointsGlobal() {
    if (UpdateJointPoints() == 0) return;
    HOBJECT objects[kMaxGlobalObjects];
    ERigidBodyPhysics* bodies[kMaxGlobalObjects];
    const unsigned count = ListJointObjects(kMaxGlobalObjects, objects, bodies);
    ResolveJointPositions(count, objects, bodies);

    // Freed slots keep their old fields and may name bodies long gone: only
    // joints in use and taking part are solved.
    unsigned solved = 0;
    for (ERigidBodyJoint& j : m_Joints) {
        if (!j.m_bUsed || !j.m_bActive || j.m_iKind != JT_POINT) continue;
        if (solved >= kMaxGlobalJoints) {
            if (!m_bJointLimitReported)
                Console.Print("ERigidBodyJointsMgr: over 100 joints, some left unsolved");
            m_bJointLimitReported = true;
            break;
        }
        ERigidBodyJoint* group[1] = {&j};
        SolveJointGroup(1, group);
        ++solved;
    }

    for (unsigned i = 0; i < count; ++i) DampCorners(bodies[i], objects[i], kGlobalCornerLimit, 1.0);
    ResolveJointPositions(count, objects, bodies);
}

bool ERigidBodyJointsMgr::SolveJointGroup(unsigned n, ERigidBodyJoint* joints[]) {
    if (n == 0 || n > kMaxGroupJoints || !joints) return false;
    for (unsigned r = 0; r < n; ++r)
        if (!joints[r]) return false;
    for (unsigned r = 0; r < n; ++r) joints[r]->m_dImpulse = 0;

    ERigidBodyGauss& gauss = RigidBodyGauss;
    for (unsigned r = 0; r < n; ++r) {
        double nr[3];
        rb::Normalize(nr, joints[r]->m_vDirection);
        gauss.b[r] = -RelativeSpeed(*joints[r], nr);
        gauss.x[r] = 0;
        for (unsigned c = 0; c < n; ++c) gauss.M[r * n + c] = CouplingCoefficient(joints[r], joints[c]);
    }
    const bool solved = gauss.Elimination(n);
    // A wild impulse would throw the bodies apart: each is bounded, and kept
    // as the joint's last impulse even when the system could not be solved.
    for (unsigned r = 0; r < n; ++r)
        joints[r]->m_dImpulse = std::clamp(gauss.x[r], -kMaxGroupImpulse, kMaxGroupImpulse);
    if (!solved) return false;

    for (unsigned r = 0; r < n; ++r) {
        ERigidBodyJoint& j = *joints[r];
        double nr[3];
        rb::Normalize(nr, j.m_vDirection);
        ERigidBodyPhysics *a = nullptr, *b = nullptr;
        JointBodies(j, &a, &b);
        PushPair(a, b, j.m_vPoint, nr, j.m_dImpulse);
    }
    return true;
}

namespace {

// Two joints' directions and the bodies each holds, with their sides' signs.
struct JointCouple {
    double nr[3] = {}, nc[3] = {};
    SignedBody rows[2] = {}, cols[2] = {};
    int nRows = 0, nCols = 0;

    JointCouple(const ERigidBodyJoint& first, const ERigidBodyJoint& second) {
        rb::Normalize(nr, first.m_vDirection);
        rb::Normalize(nc, second.m_vDirection);
        nRows = JointSides(first, rows);
        nCols = JointSides(second, cols);
    }
};

}   // namespace

double ERigidBodyJointsMgr::CouplingCoefficient(const ERigidBodyJoint* first, const ERigidBodyJoint* second) {
    if (!first || !second) return 0;
    const JointCouple c(*first, *second);
    double sum = 0;
    // Through every body the two joints share, with the signs of the sides on
    // which each joint holds it.
    for (int i = 0; i < c.nRows; ++i) {
        for (int k = 0; k < c.nCols; ++k) {
            if (c.rows[i].body != c.cols[k].body) continue;
            const ERigidBodyState& s = c.rows[i].body->m_State;
            double rr[3], rc[3], rcn[3], turned[3], back[3], term[3];
            rb::Sub(rr, first->m_vPoint, s.x);
            rb::Sub(rc, second->m_vPoint, s.x);
            rb::Cross(rcn, rc, c.nc);
            rb::MulMatVec(turned, s.Iinv, rcn);
            rb::Cross(back, turned, rr);
            rb::Scale(term, c.nc, 1.0 / s.mass);
            rb::Add(term, term, back);
            sum += c.rows[i].sign * c.cols[k].sign * rb::Dot(c.nr, term);
        }
    }
    return sum;
}

double ERigidBodyJointsMgr::CouplingCoefficientDirect(const ERigidBodyJoint* first, const ERigidBodyJoint* second) {
    if (!first || !second) return 0;
    const JointCouple c(*first, *second);
    // A unit impulse of the second joint goes to copies of its bodies; the
    // first joint's relative velocity is read before and after.
    double change = 0;
    for (int i = 0; i < c.nRows; ++i) {
        ERigidBodyState copy = c.rows[i].body->m_State;
        double before[3], after[3], impulse[3], r[3], torque[3];
        RigidBodyPointVelocity(copy, first->m_vPoint, before);
        for (int k = 0; k < c.nCols; ++k) {
            if (c.cols[k].body != c.rows[i].body) continue;
            rb::Scale(impulse, c.nc, c.cols[k].sign);
            rb::Sub(r, second->m_vPoint, copy.x);
            rb::Add(copy.P, copy.P, impulse);
            rb::Cross(torque, r, impulse);
            rb::Add(copy.L, copy.L, torque);
        }
        rb::Scale(copy.v, copy.P, 1.0 / copy.mass);
        rb::MulMatVec(copy.omega, copy.Iinv, copy.L);
        RigidBodyPointVelocity(copy, first->m_vPoint, after);
        double delta[3];
        rb::Sub(delta, after, before);
        change += c.rows[i].sign * rb::Dot(c.nr, delta);
    }
    return change;
}

void ERigidBodyJointsMgr::DirectionRate(const ERigidBodyJoint* joint, double out[3]) {
    if (!joint || !out) return;
    ERigidBodyPhysics *a = nullptr, *b = nullptr;
    JointBodies(*joint, &a, &b);
    const double* n = joint->m_vDirection;
    if (joint->m_iForm == 1) {
        // The direction is carried round by the second body.
        if (b) rb::Cross(out, b->m_State.omega, n);
        else rb::Set(out, 0, 0, 0);
        return;
    }
    if (joint->m_iForm != 2) return;
    const double zero[3] = {0, 0, 0};
    const double* wA = a ? a->m_State.omega : zero;
    const double* wB = b ? b->m_State.omega : zero;
    double wBx2[3], first[3], wAx1[3], second[3], S[3];
    rb::Cross(wBx2, wB, joint->m_vAux2);
    rb::Cross(first, joint->m_vAux1, wBx2);
    rb::Cross(wAx1, wA, joint->m_vAux1);
    rb::Cross(second, wAx1, joint->m_vAux2);
    rb::Add(S, first, second);
    // The rate of the normalised cross product: its part across n, over |n|.
    const double length = rb::Length(n);
    const double along = rb::Dot(S, n);
    for (int i = 0; i < 3; ++i) out[i] = (S[i] - along * n[i]) / (length > 0 ? length : 1.0);
}

void ERigidBodyJointsMgr::JointBias(unsigned n, const ERigidBodyJoint* const joints[], double out[]) {
    if (!joints || !out) return;
    for (unsigned i = 0; i < n; ++i) {
        out[i] = 0;
        const ERigidBodyJoint* j = joints[i];
        if (!j) continue;
        ERigidBodyPhysics *a = nullptr, *b = nullptr;
        JointBodies(*j, &a, &b);
        double rate[3] = {0, 0, 0};
        if (j->m_iForm == 1 || j->m_iForm == 2) DirectionRate(j, rate);
        double aA[3], aB[3], uA[3], uB[3], da[3], du[3];
        PointAcceleration(a, j->m_vPoint, aA);
        PointAcceleration(b, j->m_vPoint, aB);
        PointVelocity(a, j->m_vPoint, uA);
        PointVelocity(b, j->m_vPoint, uB);
        rb::Sub(da, aA, aB);
        rb::Sub(du, uA, uB);
        out[i] = rb::Dot(j->m_vDirection, da) + 2 * rb::Dot(rate, du);
    }
}
