// The records every part of the rigid-body physics shares: a body's 504-byte
// state, its derivative, a collision point, a candidate triangle of the world and
// a contact with its list.
#pragma once
#include "engine/ObjectSlot.h"

#include <cstddef>
#include <cstdint>

namespace plat {
class ByteReader;
class ByteWriter;
}   // namespace plat

// Gravity in world units (64 to the metre) per second squared, along -Y.
constexpr double kRigidBodyGravity = 9.81 * 64.0;

// A body's state: 63 doubles. x, q, P and L are integrated; R, Iinv, v and omega
// are derived from them (ERigidBodyPhysics::SetNewState); force and torque are
// recomputed at every derivative. Matrices are row-major on column vectors: a
// body-space point b lies at R b + x in the world.
struct ERigidBodyState {
    static constexpr size_t kBytes = 504;

    double time;          // seconds from the start of the current frame
    double mass;
    double Ibody[9];      // body-space inertia tensor
    double Ibodyinv[9];
    double x[3];          // position of the moved object's origin
    double q[4];          // orientation, stored x, y, z, w
    double P[3];          // linear momentum
    double L[3];          // angular momentum
    double R[9];          // rotation of q
    double Iinv[9];       // world-space inverse inertia, R Ibodyinv R^T
    double v[3];          // P / mass
    double omega[3];      // Iinv L
    double force[3];
    double torque[3];

    // The 63 doubles in order, little-endian.
    void Write(plat::ByteWriter& out) const;
    void Read(plat::ByteReader& in);
};
static_assert(sizeof(ERigidBodyState) == ERigidBodyState::kBytes);

// d/dt of the integrated doubles: x (3), q (4, stored order x y z w), P (3), L (3).
struct ERigidBodyDerivative {
    double dx[3];
    double dq[4];
    double dP[3];
    double dL[3];
};

// One collision point of a body.
struct RigidBodyParticle {
    double world[3] = {};   // where it is at the last state tested
    double body[3] = {};    // where it is in the body frame
};

// One candidate triangle of the world around a body, widened from the
// collision manager's record.
struct ERigidBodyTriangle {
    double c0[3], c1[3], c2[3];
    double normal[3];
    double boxMin[3], boxMax[3];
    HOBJECT owner;
    // Bit 0 edge c0-c1, bit 1 c1-c2, bit 2 c2-c0: shared with a nearly coplanar
    // candidate (set only by FlagSharedEdges).
    uint32_t edgeFlags;
};

// One contact found by a contact search of the stepped body.
struct ERigidBodyContact {
    enum { kVertexFace = 1, kEdgeEdge = 2 };
    int32_t iType = 0;
    HOBJECT hObjA = nullptr;   // the stepped body's construction object
    HOBJECT hObjB = nullptr;   // world geometry, or another body's construction object
    double p[3] = {};          // the contact point in the world
    double n[3] = {};          // from B towards A; unit or zero
    double ea[3] = {};         // edge/edge: the two edge directions
    double eb[3] = {};
    double dVrel = 0;          // relative normal velocity (ClassifyContacts)
    double vTangent[3] = {};   // unit tangential relative velocity, or zero
};

// A list of contacts. Appending beyond its room drops the contact.
struct ContactRaport {
    static constexpr uint32_t kMaxContacts = 100;
    uint32_t iNumContacts = 0;
    ERigidBodyContact Contacts[kMaxContacts];

    // False, with nothing stored, when the list is full.
    bool Append(const ERigidBodyContact& c) {
        if (iNumContacts >= kMaxContacts) return false;
        Contacts[iNumContacts++] = c;
        return true;
    }
};
