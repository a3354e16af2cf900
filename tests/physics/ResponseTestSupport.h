// A scene for the collision-response tests: bodies placed by hand in the
// simulation's slots (a cube of particles and faces, its state written
// directly), candidate triangles written into a body, contacts written into
// the simulation's contact list, on the collision scene's engine table and
// console. Everything placed here goes again with the scene.
#pragma once
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/ERigidBodySolvers.h"
#include "physics/RigidBodyMath.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace resptest {

using V3 = std::array<double, 3>;

// How a hand-placed body starts.
struct CubeBody {
    double mass = 2.0;
    double half = 8.0;   // half the cube's side: the inertia and the particles
    V3 x{0, 0, 0};
    V3 v{0, 0, 0};
    V3 omega{0, 0, 0};
};

class ResponseScene : public coltest::CollisionScene {
public:
    ResponseScene() = default;
    // The collision scene then resets every global, the simulation first.
    ~ResponseScene() {
        for (auto& placed : m_Placed) Remove(placed);
    }

    // A body in the slot, moving its own plain object (not in the engine
    // table) unless one is given; awake, so that KeepAwake leaves it be.
    ERigidBodyPhysics* Place(uint32_t slotIndex, const CubeBody& cube = {}, HOBJECT object = nullptr) {
        auto placed = std::make_unique<Placed>();
        placed->slot = slotIndex;
        if (!object) {
            placed->ownObject = std::make_unique<ObjectSlot>();
            object = placed->ownObject.get();
        }
        placed->object = object;
        auto* body = new ERigidBodyPhysics();
        placed->body = body;
        ERigidBodySlot& slot = RigidBodySimulation.m_Slots[slotIndex];
        slot.bUsed = 1;
        slot.pBody = body;
        RigidBodySimulation.m_iNumSlots = std::max(RigidBodySimulation.m_iNumSlots, slotIndex + 1);
        body->m_pSlot = &slot;
        body->m_hObject = object;
        body->m_hConstructionObj = object;
        body->m_bAwake = 1;
        body->m_bConstructed = 1;   // what the scene lent it is taken back before it goes
        object->pPhysicsBody = &slot;
        object->pPhysicsBody2 = &slot;
        SetCube(*body, cube);
        GiveCubeParticles(*placed, cube.half);
        m_Placed.push_back(std::move(placed));
        SetCandidates(body, {});
        return body;
    }

    // A consistent state of a cube: identity orientation, P = m v, L = I omega.
    static void SetCube(ERigidBodyPhysics& body, const CubeBody& cube) {
        ERigidBodyState& s = body.m_State;
        s = ERigidBodyState{};
        s.mass = cube.mass;
        const double inertia = cube.mass * (2 * cube.half) * (2 * cube.half) / 6.0;
        rb::Identity(s.Ibody);
        rb::Scale(s.Ibody, s.Ibody, inertia);
        rb::Scale(s.Ibody + 3, s.Ibody + 3, inertia);
        rb::Scale(s.Ibody + 6, s.Ibody + 6, inertia);
        rb::Identity(s.Ibodyinv);
        for (int i : {0, 4, 8}) s.Ibodyinv[i] = 1.0 / inertia;
        rb::Copy(s.x, cube.x.data());
        s.q[3] = 1;
        rb::Identity(s.R);
        for (int i = 0; i < 9; ++i) s.Iinv[i] = s.Ibodyinv[i];
        rb::Copy(s.v, cube.v.data());
        rb::Scale(s.P, s.v, s.mass);
        rb::Copy(s.omega, cube.omega.data());
        for (int i = 0; i < 3; ++i) s.L[i] = inertia * s.omega[i];
    }

    // Candidate triangles of the body, as its gathering would leave them.
    void SetCandidates(ERigidBodyPhysics* body, const std::vector<std::array<V3, 3>>& triangles,
                       HOBJECT owner = nullptr) {
        Placed& placed = Find(body);
        if (!body->m_pTrojkaty) {
            placed.candidates.reset(new ERigidBodyTriangle[ERigidBodyPhysics::kMaxCandidates]);
            body->m_pTrojkaty = placed.candidates.get();
        }
        body->m_iNumTrojkaty = 0;
        // Gathered from a box wide enough that no test's motion leaves it.
        body->m_vGatherMin = Vec3{-1e5f, -1e5f, -1e5f};
        body->m_vGatherMax = Vec3{1e5f, 1e5f, 1e5f};
        for (const auto& t : triangles) {
            ERigidBodyTriangle& c = body->m_pTrojkaty[body->m_iNumTrojkaty++];
            c = ERigidBodyTriangle{};
            rb::Copy(c.c0, t[0].data());
            rb::Copy(c.c1, t[1].data());
            rb::Copy(c.c2, t[2].data());
            double e1[3], e2[3];
            rb::Sub(e1, c.c1, c.c0);
            rb::Sub(e2, c.c2, c.c0);
            rb::Cross(c.normal, e1, e2);
            rb::Normalize(c.normal, c.normal);
            for (int k = 0; k < 3; ++k) {
                c.boxMin[k] = std::min({c.c0[k], c.c1[k], c.c2[k]});
                c.boxMax[k] = std::max({c.c0[k], c.c1[k], c.c2[k]});
            }
            c.owner = owner ? owner : &m_World;
        }
    }

    // One wide triangle at height y facing up (+y) or down, its edges far
    // from the bodies near the origin.
    static std::vector<std::array<V3, 3>> Plane(double y, bool facingUp) {
        const V3 a{-1000, y, -1000}, b{-1000, y, 3000}, c{3000, y, -1000};
        if (facingUp) return {{{a, b, c}}};
        return {{{a, c, b}}};
    }

    // A contact of the body's object against `other` (world geometry by default).
    ERigidBodyContact Contact(ERigidBodyPhysics* body, const V3& p, const V3& n, HOBJECT other = nullptr) {
        ERigidBodyContact c;
        c.iType = ERigidBodyContact::kVertexFace;
        c.hObjA = body ? body->m_hConstructionObj : &m_World;
        c.hObjB = other ? other : &m_World;
        rb::Copy(c.p, p.data());
        rb::Copy(c.n, n.data());
        return c;
    }
    static void SetContacts(const std::vector<ERigidBodyContact>& contacts) {
        ContactRaport& list = RigidBodySimulation.m_ContactRaport;
        list.iNumContacts = 0;
        for (const ERigidBodyContact& c : contacts) list.Append(c);
    }

    // World geometry without a body.
    HOBJECT World() { return &m_World; }

private:
    struct Placed {
        uint32_t slot = 0;
        ERigidBodyPhysics* body = nullptr;
        HOBJECT object = nullptr;
        std::unique_ptr<ObjectSlot> ownObject;
        std::unique_ptr<RigidBodyParticle[]> particles;
        std::unique_ptr<uint32_t[]> faces;
        std::unique_ptr<ERigidBodyTriangle[]> candidates;
    };

    Placed& Find(ERigidBodyPhysics* body) {
        for (auto& p : m_Placed)
            if (p->body == body) return *p;
        ADD_FAILURE() << "body not placed by the scene";
        return *m_Placed.front();
    }

    // The cube's eight corners and twelve faces, outward.
    static void GiveCubeParticles(Placed& placed, double half) {
        ERigidBodyPhysics& body = *placed.body;
        placed.particles.reset(new RigidBodyParticle[8]);
        for (int i = 0; i < 8; ++i) {
            const double b[3] = {(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half};
            rb::Copy(placed.particles[i].body, b);
            rb::Add(placed.particles[i].world, b, body.m_State.x);
        }
        static const uint32_t kFaces[12][3] = {
            {0, 2, 3}, {0, 3, 1},   // -z
            {4, 5, 7}, {4, 7, 6},   // +z
            {0, 1, 5}, {0, 5, 4},   // -y
            {2, 6, 7}, {2, 7, 3},   // +y
            {0, 4, 6}, {0, 6, 2},   // -x
            {1, 3, 7}, {1, 7, 5},   // +x
        };
        placed.faces.reset(new uint32_t[36]);
        for (int f = 0; f < 12; ++f)
            for (int k = 0; k < 3; ++k) placed.faces[f * 3 + k] = kFaces[f][k];
        // The box the candidates are kept for, as construction would leave it.
        rb::Set(body.m_vLocalBoxMin, -half, -half, -half);
        rb::Set(body.m_vLocalBoxMax, half, half, half);
        body.m_pParticles = placed.particles.get();
        body.m_iNumParticles = 8;
        body.m_pFaces = placed.faces.get();
        body.m_iNumFaces = 12;
    }

    // Takes back what the scene lent the body, then frees it and its slot.
    static void Remove(std::unique_ptr<Placed>& placed) {
        ERigidBodyPhysics* body = placed->body;
        if (body->m_pParticles == placed->particles.get()) body->m_pParticles = nullptr, body->m_iNumParticles = 0;
        if (body->m_pFaces == placed->faces.get()) body->m_pFaces = nullptr, body->m_iNumFaces = 0;
        if (placed->candidates && body->m_pTrojkaty == placed->candidates.get())
            body->m_pTrojkaty = nullptr, body->m_iNumTrojkaty = 0;
        body->m_pFinder = nullptr;   // a finder of the test goes with the collision manager
        for (strSound*& s : body->m_pCollisionSound) s = nullptr;   // the sound manager's
        body->m_bConstructed = 0;
        placed->object->pPhysicsBody = nullptr;
        placed->object->pPhysicsBody2 = nullptr;
        ERigidBodySlot& slot = RigidBodySimulation.m_Slots[placed->slot];
        if (slot.pBody == body) slot = ERigidBodySlot{};
        delete body;
    }

    ObjectSlot m_World{};
    std::vector<std::unique_ptr<Placed>> m_Placed;
};

inline V3 Vel(const ERigidBodyPhysics* body) { return {body->m_State.v[0], body->m_State.v[1], body->m_State.v[2]}; }
inline V3 Pos(const ERigidBodyPhysics* body) { return {body->m_State.x[0], body->m_State.x[1], body->m_State.x[2]}; }
inline double Len(const V3& a) { return rb::Length(a.data()); }

}  // namespace resptest
