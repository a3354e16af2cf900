// Contacts and the collision response of the simulation: classifying the
// contacts a search found, resolving the closing ones by impulses (together
// through the contact-force solver, or one after another), impact sounds, the
// small moves out along the contact normals, the recovery of a body that
// starts a step in penetration, and the waking of a struck body's neighbours.
#include "physics/ERigidBodySimulation.h"

#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "physics/ERigidBodySolvers.h"
#include "physics/RigidBodyMath.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr double kRestitution = 0.41;
// Friction factors of the tangential part of a contact impulse.
constexpr double kFriction = 0.14;
constexpr double kFrictionSphereBuilt = 0.0;
constexpr double kFrictionBoxBuilt = 0.12;
// The move out along the contact normals after a response.
constexpr double kNudgeScale = 1.1;
constexpr double kNudgeFullSpeed = 60.0;
constexpr double kNudgeMinSpeed = 40.0;
constexpr double kBoxBuiltSpeedLimit = 100.0;
// Impact sounds: slower closings are silent; the distance bands as parts of the range.
constexpr double kImpactMinSpeed = 10.0;
constexpr double kNearBand = 0.25;
constexpr double kMiddleBand = 0.7;
constexpr double kFarBand = 0.05;
// The group of touching bodies a struck body wakes.
constexpr int kMaxTouchingGroup = 5;
constexpr double kTouchingGap = 6.0;
// Recovery from penetration.
constexpr int kMaxPushOuts = 4;
constexpr int kUnstickLengths = 6;
constexpr double kUnstickFirstLength = 0.7;
constexpr int kUnstickOffsets = 12;
constexpr int kNudgeRetries = 3;
constexpr int kShownContactPoints = ERigidBodySimulation::kMaxContactPoints;
constexpr const char* kContactPointMesh = "prefabs\\special\\go_to_mesh.x";
constexpr float kContactPointScale = 7.0f;

// The contacts a list really holds, whatever its count says.
uint32_t HeldContacts(const ContactRaport& list) {
    return std::min<uint32_t>(list.iNumContacts, ContactRaport::kMaxContacts);
}

double FrictionOf(const ERigidBodyPhysics& body) {
    double mu = kFriction;
    if (body.m_Params.bAsSphere) mu = kFrictionSphereBuilt;
    if (body.m_Params.bAsBox) mu = kFrictionBoxBuilt;   // box-built wins when both are set
    return mu;
}

// v + omega x (p - x) of the body, zero without one.
void VelocityAt(const ERigidBodyPhysics* body, const double p[3], double out[3]) {
    if (body) RigidBodyPointVelocity(body->m_State, p, out);
    else rb::Set(out, 0, 0, 0);
}

// v and omega again from P and L, as an impulse leaves them.
void RefreshVelocities(ERigidBodyState& s) {
    rb::Scale(s.v, s.P, 1.0 / s.mass);
    rb::MulMatVec(s.omega, s.Iinv, s.L);
}

// Adds sign x vec to `linear` and sign x (p - x) x vec to `angular`: a force
// or impulse at a point of the body.
void AddAtPoint(const ERigidBodyState& s, const double p[3], const double vec[3], double sign, double linear[3],
                double angular[3]) {
    double r[3], moment[3];
    rb::Sub(r, p, s.x);
    rb::Cross(moment, r, vec);
    rb::AddScaled(linear, vec, sign);
    rb::AddScaled(angular, moment, sign);
}

// The bodies of a contact's two objects; null for a side without one.
struct ContactBodies {
    ERigidBodyPhysics* a = nullptr;
    ERigidBodyPhysics* b = nullptr;
};
ContactBodies BodiesOf(ERigidBodySimulation& sim, const ERigidBodyContact& c) {
    ContactBodies out;
    sim.GetPhysics(c.hObjA, &out.a);
    sim.GetPhysics(c.hObjB, &out.b);
    return out;
}

// The impulse of size j along the contact's unit normal n, with the body's
// own friction against the tangential velocity; sign +1 for the contact's
// first object, -1 for its second.
void ApplyContactImpulse(ERigidBodyPhysics* body, double sign, double j, const double n[3],
                         const ERigidBodyContact& c) {
    if (!body) return;
    ERigidBodyState& s = body->m_State;
    const double mu = FrictionOf(*body);
    double J[3];
    rb::Scale(J, n, j);
    rb::AddScaled(J, c.vTangent, -mu * j);
    AddAtPoint(s, c.p, J, sign, s.P, s.L);
    RefreshVelocities(s);
    body->KeepAwake();
}

// The term of one side of the simultaneous system: the change of velocity at
// point pi of body X caused by a unit impulse along nj at pj.
void UnitImpulseResponse(const ERigidBodyState& s, const double nj[3], const double pj[3], const double pi[3],
                         double out[3]) {
    double rj[3], ri[3], t[3], w[3];
    rb::Sub(rj, pj, s.x);
    rb::Sub(ri, pi, s.x);
    rb::Cross(t, rj, nj);
    rb::MulMatVec(w, s.Iinv, t);
    rb::Cross(out, w, ri);
    rb::AddScaled(out, nj, 1.0 / s.mass);
}


void PrintObjectLine(char side, const ERigidBodyPhysics* body, HOBJECT object) {
    char line[160];
    if (body) std::snprintf(line, sizeof line, "%c to obiekt z fizyka, obj=%s", side, object ? object->m_szName : "");
    else std::snprintf(line, sizeof line, "%c = obiekt_nieruchomy", side);
    Console.Print(line);
}

// The contact normals (unit, each times its weight) of the contact list
// added when the contact's first object belongs to the body and subtracted
// when its second does; the count of such sides. The weight is asked once
// per contact, in list order.
template <class Weight>
int SumBodyNormals(ERigidBodySimulation& sim, const ERigidBodyPhysics* body, Weight weight, double sum[3]) {
    rb::Set(sum, 0, 0, 0);
    int sides = 0;
    const ContactRaport& list = sim.m_ContactRaport;
    for (uint32_t i = 0; i < HeldContacts(list); ++i) {
        const ERigidBodyContact& c = list.Contacts[i];
        double n[3];
        rb::Normalize(n, c.n);
        rb::Scale(n, n, weight());
        const auto [bodyA, bodyB] = BodiesOf(sim, c);
        if (bodyA == body) {
            rb::Add(sum, sum, n);
            ++sides;
        }
        if (bodyB == body) {
            rb::Sub(sum, sum, n);
            ++sides;
        }
    }
    return sides;
}

}  // namespace

void RigidBodyPointVelocity(const ERigidBodyState& state, const double p[3], double out[3]) {
    double r[3], w[3];
    rb::Sub(r, p, state.x);
    rb::Cross(w, state.omega, r);
    rb::Add(out, state.v, w);
}

void ScaleAngularVelocity(ERigidBodyState* state, double k) {
    if (!state) return;
    double rotated[9], inertia[9], scaled[3];
    rb::MulMat(rotated, state->R, state->Ibody);
    rb::MulMatTransposed(inertia, rotated, state->R);
    rb::Scale(scaled, state->omega, k);
    rb::MulMatVec(state->L, inertia, scaled);
}

// ---- the response of one body step ---------------------------------------------

int32_t ERigidBodySimulation::ResolveContacts(uint32_t slotIndex, const ERigidBodyState* lastFree) {
    ClassifyContacts(&m_ContactRaport, 0);
    if (slotIndex >= m_iNumSlots || !m_Slots[slotIndex].pBody) return kTouchedNoImpulse;
    ERigidBodyPhysics* body = m_Slots[slotIndex].pBody;
    if (lastFree) body->SetState(lastFree, true);

    if (m_CollidingRaport.iNumContacts == 0) {
        RandomBounce(slotIndex);
        return kTouchedNoImpulse;
    }
    if (m_CollidingRaport.iNumContacts == 1 || !ResolveCollisionsSimultaneous()) ResolveCollisionsSequential();
    PlayImpactSounds(slotIndex);
    NudgeAlongNormals(slotIndex, true, kNudgeScale, kNudgeFullSpeed, kNudgeMinSpeed);

    // Thrown grenades and items lose speed at every impact, and an item never
    // leaves one faster than the limit.
    ERigidBodyState& s = body->m_State;
    if (body->m_Params.bAsSphere || body->m_Params.bAsBox) {
        const double k = body->m_Params.frictionCoef;
        rb::Scale(s.v, s.v, k);
        rb::Scale(s.P, s.v, s.mass);
        ScaleAngularVelocity(&s, k);
    }
    const double speed = rb::Length(s.v);
    if (body->m_Params.bAsBox && speed > kBoxBuiltSpeedLimit) {
        rb::Scale(s.v, s.v, kBoxBuiltSpeedLimit / speed);
        rb::Scale(s.P, s.v, s.mass);
    }
    return kContactsResolved;
}

void ERigidBodySimulation::ClassifyContacts(ContactRaport* list, int verbosity) {
    m_CollidingRaport.iNumContacts = 0;
    m_RestingRaport.iNumContacts = 0;
    if (!list) return;
    if (verbosity > 0) {
        Console.Print("\n*******************************************");
        Console.Print("ClassifyContacts()  ENTER!");
    }
    const uint32_t count = HeldContacts(*list);
    for (uint32_t i = 0; i < count; ++i) {
        ERigidBodyContact& c = list->Contacts[i];
        const auto [bodyA, bodyB] = BodiesOf(*this, c);
        double n[3], vA[3], vB[3], vrel[3], across[3];
        rb::Normalize(n, c.n);
        VelocityAt(bodyA, c.p, vA);
        VelocityAt(bodyB, c.p, vB);
        rb::Sub(vrel, vA, vB);
        c.dVrel = rb::Dot(n, vrel);
        rb::Cross(across, vrel, n);
        rb::Cross(c.vTangent, n, across);
        rb::Normalize(c.vTangent, c.vTangent);

        if (verbosity > 1) {
            if (bodyA && bodyB) Console.Print(" punkt ponizej to punkt kolizji miedzy Dwoma Fizykami!");
            if (bodyA) {
                const double* v = bodyA->m_State.v;
                CollisionPrintf("va_linear=(%lf,%lf,%lf)", v[0], v[1], v[2]);
            }
            CollisionPrintf("va=(%lf,%lf,%lf)", vA[0], vA[1], vA[2]);
            if (bodyB) {
                const double* v = bodyB->m_State.v;
                CollisionPrintf("vb_linear=(%lf,%lf,%lf)", v[0], v[1], v[2]);
            }
            CollisionPrintf("vb=(%lf,%lf,%lf)", vB[0], vB[1], vB[2]);
            CollisionPrintf("vVrelative=(%lf,%lf,%lf)", vrel[0], vrel[1], vrel[2]);
        }
        if (verbosity > 0) {
            PrintObjectLine('A', bodyA, c.hObjA);
            PrintObjectLine('B', bodyB, c.hObjB);
            CollisionPrintf(" n=(%lf,%lf,%lf)", c.n[0], c.n[1], c.n[2]);
            CollisionPrintf(" p=(%lf,%lf,%lf)", c.p[0], c.p[1], c.p[2]);
            if (c.iType == ERigidBodyContact::kEdgeEdge) {
                CollisionPrintf(" ea=(%lf,%lf,%lf)", c.ea[0], c.ea[1], c.ea[2]);
                CollisionPrintf(" eb=(%lf,%lf,%lf)", c.eb[0], c.eb[1], c.eb[2]);
            }
        }
        const char* type = c.iType == ERigidBodyContact::kEdgeEdge ? "Edge/Edge" : "Vertex/Face";
        char line[160];
        if (c.dVrel >= 0) {
            // Separating or resting: no impulse.
            if (verbosity > 0) {
                std::snprintf(line, sizeof line, "Moving Away Contact - FORGET IT!, dVrel=%lf, type=%s", c.dVrel, type);
                Console.Print(line);
            }
            continue;
        }
        m_CollidingRaport.Append(c);
        if (verbosity > 0) {
            std::snprintf(line, sizeof line, "Colliding Contact nr %d, dVrel=%lf, type=%s",
                          int(m_CollidingRaport.iNumContacts), c.dVrel, type);
            Console.Print(line);
        }
    }
    if (verbosity > 0) {
        Console.Print("ClassifyContacts()  Left...");
        Console.Print("*******************************************\n");
    }
}

bool ERigidBodySimulation::ResolveCollisionsSimultaneous() {
    const uint32_t m = m_CollidingRaport.iNumContacts;
    if (m > kMaxSimultaneous) return false;
    double A[kMaxSimultaneous * kMaxSimultaneous];
    double b[kMaxSimultaneous];
    double normals[kMaxSimultaneous][3];
    ContactBodies bodies[kMaxSimultaneous];

    for (uint32_t i = 0; i < m; ++i) {
        const ERigidBodyContact& c = m_CollidingRaport.Contacts[i];
        rb::Normalize(normals[i], c.n);
        bodies[i] = BodiesOf(*this, c);
        double vA[3], vB[3], vrel[3];
        VelocityAt(bodies[i].a, c.p, vA);
        VelocityAt(bodies[i].b, c.p, vB);
        rb::Sub(vrel, vA, vB);
        b[i] = (1.0 + kRestitution) * rb::Dot(normals[i], vrel);
    }

    // How an impulse at contact j changes the relative normal velocity at
    // contact i, through the bodies the two contacts share.
    for (uint32_t i = 0; i < m; ++i) {
        const ERigidBodyContact& ci = m_CollidingRaport.Contacts[i];
        for (uint32_t j = 0; j < m; ++j) {
            const ERigidBodyContact& cj = m_CollidingRaport.Contacts[j];
            double aij = 0, dv[3];
            if (bodies[i].a && (cj.hObjA == ci.hObjA || cj.hObjB == ci.hObjA)) {
                UnitImpulseResponse(bodies[i].a->m_State, normals[j], cj.p, ci.p, dv);
                aij += rb::Dot(normals[i], dv);
            }
            if (bodies[i].b && (cj.hObjA == ci.hObjB || cj.hObjB == ci.hObjB)) {
                double away[3];
                rb::Scale(away, normals[j], -1.0);
                UnitImpulseResponse(bodies[i].b->m_State, away, cj.p, ci.p, dv);
                aij -= rb::Dot(normals[i], dv);
            }
            A[i * m + j] = aij;
        }
    }

    if (!RigidBodyQP.ComputeForces(m, A, b, true)) return false;
    for (uint32_t j = 0; j < m; ++j) {
        const double f = RigidBodyQP.f[j];
        if (!(f >= 0)) continue;
        const ERigidBodyContact& c = m_CollidingRaport.Contacts[j];
        ApplyContactImpulse(bodies[j].a, 1.0, f, normals[j], c);
        ApplyContactImpulse(bodies[j].b, -1.0, f, normals[j], c);
    }
    return true;
}

void ERigidBodySimulation::ResolveCollisionsSequential() {
    const uint32_t m = m_CollidingRaport.iNumContacts;
    if (m == 0) return;
    m_RestingRaport.iNumContacts = 0;
    for (uint32_t i = 0; i < m; ++i) {
        const ERigidBodyContact& c = m_CollidingRaport.Contacts[i];
        const auto [bodyA, bodyB] = BodiesOf(*this, c);
        double n[3], vA[3], vB[3], vrel[3];
        rb::Normalize(n, c.n);
        VelocityAt(bodyA, c.p, vA);
        VelocityAt(bodyB, c.p, vB);
        rb::Sub(vrel, vA, vB);
        const double closing = rb::Dot(n, vrel);
        if (closing >= 0) continue;   // an earlier contact already separated it

        // 1/mass + n . ((Iinv (r x n)) x r) of each side that has a body.
        double resistance = 0;
        for (ERigidBodyPhysics* body : {bodyA, bodyB}) {
            if (!body) continue;
            double dv[3];
            UnitImpulseResponse(body->m_State, n, c.p, c.p, dv);
            resistance += rb::Dot(n, dv);
        }
        if (!(resistance > 0)) continue;
        const double j = -(1.0 + kRestitution) * closing / resistance;
        ApplyContactImpulse(bodyA, 1.0, j, n, c);
        ApplyContactImpulse(bodyB, -1.0, j, n, c);
    }
}

// ---- impact sounds and nudges --------------------------------------------------

void ERigidBodySimulation::PlayImpactSounds(uint32_t slotIndex) {
    if (m_ContactRaport.iNumContacts == 0 || slotIndex >= m_iNumSlots) return;
    ERigidBodyPhysics* body = m_Slots[slotIndex].pBody;
    if (!body) return;
    // A body without a range hears nothing: every distance lies beyond it.
    const double range = body->m_Params.collisionSoundValue;
    if (!(range > 0)) return;
    Vec3 camera;
    Camera.GetPosition(&camera);
    const double listener[3] = {camera.x, camera.y, camera.z};

    const uint32_t count = HeldContacts(m_ContactRaport);
    for (uint32_t i = 0; i < count; ++i) {
        const ERigidBodyContact& c = m_ContactRaport.Contacts[i];
        if (!(c.dVrel < 0)) continue;
        const double speed = -c.dVrel;
        if (!(speed > kImpactMinSpeed)) continue;
        const double d = rb::Distance(listener, c.p);
        if (d > range) continue;

        // Attenuation in percent (0 full volume): quieter for slower impacts,
        // and fading out through the far bands of the range.
        const double speedPart = (400.0 - (speed - kImpactMinSpeed)) * 20.0 / 400.0;
        double distancePart = 0;
        if (d >= kNearBand * range) {
            const double t = d - kNearBand * range;
            if (t < kMiddleBand * range) distancePart = t * 30.0 / (kMiddleBand * range);
            else distancePart = (t - kMiddleBand * range) * 70.0 / (kFarBand * range) + 30.0;
        }
        const double attenuation = speedPart + distancePart;

        // An idle sound first (the second when both are idle); with both
        // playing, the one the new impact is at least as loud as.
        const bool playing0 = SoundMgr.IsPlaying(body->m_pCollisionSound[0]);
        const bool playing1 = SoundMgr.IsPlaying(body->m_pCollisionSound[1]);
        int chosen = -1;
        if (!playing0) chosen = 0;
        if (!playing1) chosen = 1;
        if (playing0 && playing1) {
            if (attenuation <= body->m_dLastAttenuation[0]) chosen = 0;
            if (attenuation <= body->m_dLastAttenuation[1]) chosen = 1;
        }
        if (chosen < 0) continue;
        strSound* sound = body->m_pCollisionSound[chosen];
        SoundMgr.StopSound(sound);
        SoundMgr.SetAttenuationPercent(sound, attenuation);
        body->m_dLastAttenuation[chosen] = attenuation;
        SoundMgr.PlaySound(sound, false);
    }
}

void ERigidBodySimulation::NudgeAlongNormals(uint32_t slotIndex, bool average, double scale, double fullSpeed,
                                             double minSpeed) {
    if (m_ContactRaport.iNumContacts == 0 || slotIndex >= m_iNumSlots) return;
    ERigidBodyPhysics* body = m_Slots[slotIndex].pBody;
    if (!body) return;
    double sum[3];
    const int k = SumBodyNormals(*this, body, [&] { return average ? 1.0 : scale; }, sum);
    if (k == 0) return;
    if (average) {
        rb::Scale(sum, sum, scale / k);
        // Slow bodies are moved less, the slowest not at all.
        const double speed = rb::Length(body->m_State.v);
        if (speed < fullSpeed && fullSpeed > 0) rb::Scale(sum, sum, speed / fullSpeed);
        if (speed < minSpeed) rb::Set(sum, 0, 0, 0);
    }
    ERigidBodyState moved = body->m_State;
    rb::Add(moved.x, moved.x, sum);
    if (!body->IsCollision(&moved, &moved)) rb::Copy(body->m_State.x, moved.x);
}

bool ERigidBodySimulation::NudgeAlongNormalsRetry(uint32_t slotIndex) {
    if (m_ContactRaport.iNumContacts == 0 || slotIndex >= m_iNumSlots) return false;
    ERigidBodyPhysics* body = m_Slots[slotIndex].pBody;
    if (!body) return false;
    double sum[3];
    const int k = SumBodyNormals(*this, body, [] { return 1.0; }, sum);
    if (k == 0) return false;
    rb::Scale(sum, sum, 1.0 / k);
    const double speed = rb::Length(body->m_State.v);
    if (speed < 10.0) return false;
    if (speed < 20.0) rb::Scale(sum, sum, (speed - 10.0) / 10.0);

    double start[3];
    rb::Copy(start, body->m_State.x);
    for (int attempt = 0; attempt < kNudgeRetries; ++attempt) {
        rb::Add(body->m_State.x, body->m_State.x, sum);
        if (!body->IsCollision(&body->m_State, &body->m_State)) return true;
    }
    rb::Copy(body->m_State.x, start);
    return false;
}

bool ERigidBodySimulation::RandomBounce(uint32_t slotIndex) {
    if (m_ContactRaport.iNumContacts == 0 || slotIndex >= m_iNumSlots) return false;
    ERigidBodyPhysics* body = m_Slots[slotIndex].pBody;
    if (!body) return false;
    double sum[3];
    const int k = SumBodyNormals(
        *this, body, [] { return std::clamp(double(RandomInt()) / 32767.0, 0.0, 1.0); }, sum);
    if (k == 0) return false;
    // The speed stays, its direction turns away from the contacts; the
    // momentum follows, or the next derivation would undo the bounce.
    ERigidBodyState& s = body->m_State;
    rb::Normalize(sum, sum);
    rb::Scale(s.v, sum, rb::Length(s.v));
    rb::Scale(s.P, s.v, s.mass);
    return true;
}

// ---- penetration at the start of a step -----------------------------------------

void ERigidBodySimulation::PushOutOfPenetration(uint32_t slotIndex, ERigidBodyState* working) {
    if (!working || slotIndex >= m_iNumSlots) return;
    ERigidBodyPhysics* body = m_Slots[slotIndex].pBody;
    if (!body) return;
    for (int push = 0; push < kMaxPushOuts; ++push) {
        double n[3];
        if (!body->Get_First_Collision_Normal(working, n)) return;
        rb::Normalize(n, n);
        if (n[1] < 0) n[1] = 0;   // never down: a body pushed into the floor stays stuck
        rb::AddScaled(working->x, n, 0.5);
    }
}

bool ERigidBodySimulation::Unstick(uint32_t slotIndex) {
    if (slotIndex >= m_iNumSlots) return false;
    ERigidBodyPhysics* body = m_Slots[slotIndex].pBody;
    if (!body) return false;
    ERigidBodyState from;
    body->GetState(&from);
    ERigidBodyState to = from;
    double start[3];
    rb::Copy(start, from.x);

    double length = kUnstickFirstLength;
    for (int round = 0; round < kUnstickLengths; ++round, length *= 2) {
        const double s = length;
        const double offsets[kUnstickOffsets][3] = {
            {0, s, 0},  {0, -s, 0}, {s, 0, 0},   {-s, 0, 0},  {0, 0, s},   {0, 0, -s},
            {0, s, s},  {s, 0, s},  {s, s, 0},   {0, -s, -s}, {-s, 0, -s}, {-s, -s, 0},
        };
        int order[kUnstickOffsets];
        for (int i = 0; i < kUnstickOffsets; ++i) order[i] = i;
        // The offsets in a random order, drawn one at a time as they are tried.
        for (int r = kUnstickOffsets - 1; r >= 0; --r) {
            const int j = RandomInt() % (r + 1);
            const int index = order[j];
            std::swap(order[j], order[r]);
            rb::Add(to.x, start, offsets[index]);
            if (!body->IsCollision(&from, &to)) {
                rb::Copy(body->m_State.x, to.x);
                return true;
            }
        }
    }
    rb::Copy(body->m_State.x, start);
    return false;
}

// ---- waking the neighbours of a struck body ------------------------------------

void ERigidBodySimulation::WakeTouchingGroup(HOBJECT object) {
    if (!object) return;
    ERigidBodyPhysics* struck = nullptr;
    if (!GetPhysics(object, &struck) || !struck) return;
    ERigidBodyPhysics* group[kMaxTouchingGroup] = {struck};
    int members = 1;
    for (int e = 0; e < members; ++e) {
        CollisionFinder* finder = group[e]->GetFinder();
        if (!finder) continue;
        HOBJECT entryObject = nullptr;
        group[e]->GetConstructionObject(&entryObject);
        const int touching = CollisionMgr.GetNumTouching(finder);
        for (int t = 0; t < touching; ++t) {
            HOBJECT other = CollisionMgr.GetTouching(finder, t);
            if (!other) continue;
            ERigidBodyPhysics* body = nullptr;
            GetPhysics(other, &body);
            // Thrown grenades and items never wake what they touch.
            if (body && !body->m_Params.bAsSphere && !body->m_Params.bAsBox && members < kMaxTouchingGroup &&
                std::find(group, group + members, body) == group + members &&
                BoxGap(entryObject, other) < kTouchingGap)
                group[members++] = body;
            if (other->m_nType == OT_SKINMESH && other->pObject)
                static_cast<ESkinMesh*>(other->pObject)->WakeRagDoll();
        }
    }
    // The struck body is its caller's to wake.
    for (int e = 1; e < members; ++e) group[e]->WakeUp();
}

double ERigidBodySimulation::BoxGap(HOBJECT a, HOBJECT b) {
    if (!a || !b) return 0;
    const MeshCollisionRecord* boxA = CollisionMgr.GetRecord(a);
    const MeshCollisionRecord* boxB = CollisionMgr.GetRecord(b);
    if (!boxA || !boxB) return 0;
    const float aMin[3] = {boxA->m_vWorldMin.x, boxA->m_vWorldMin.y, boxA->m_vWorldMin.z};
    const float aMax[3] = {boxA->m_vWorldMax.x, boxA->m_vWorldMax.y, boxA->m_vWorldMax.z};
    const float bMin[3] = {boxB->m_vWorldMin.x, boxB->m_vWorldMin.y, boxB->m_vWorldMin.z};
    const float bMax[3] = {boxB->m_vWorldMax.x, boxB->m_vWorldMax.y, boxB->m_vWorldMax.z};
    double gap = std::numeric_limits<double>::infinity();
    bool apart = false;
    for (int axis = 0; axis < 3; ++axis) {
        if (aMax[axis] <= bMin[axis]) {
            gap = std::min(gap, double(bMin[axis]) - double(aMax[axis]));
            apart = true;
        }
        if (bMax[axis] <= aMin[axis]) {
            gap = std::min(gap, double(aMin[axis]) - double(bMax[axis]));
            apart = true;
        }
    }
    if (!apart || gap < 0) return 0;
    return gap;
}

// ---- operations nothing calls -----------------------------------------------------

void ERigidBodySimulation::ResolveRestingContacts() {
    const uint32_t m = m_RestingRaport.iNumContacts;
    if (m == 0) return;
    if (m >= ContactRaport::kMaxContacts) {
        Console.Print(
            "ERROR in void ERigidBodySimulation::ResolveRestingContacts():  m_RestingRaport.iNumContacts too big....");
        return;
    }
    for (uint32_t i = 0; i < m; ++i)
        for (uint32_t j = 0; j < m; ++j)
            m_RestingA[i * m + j] =
                ComputeRestingCoupling(&m_RestingRaport.Contacts[i], &m_RestingRaport.Contacts[j]);
    ComputeRestingBias();
    bool accelerating = false;
    for (uint32_t i = 0; i < m; ++i) accelerating = accelerating || m_RestingB[i] < 0;
    if (!accelerating || !RigidBodyQP.ComputeForces(m, m_RestingA, m_RestingB, true)) return;

    for (uint32_t i = 0; i < m; ++i) {
        const ERigidBodyContact& c = m_RestingRaport.Contacts[i];
        double force[3];
        rb::Scale(force, c.n, RigidBodyQP.f[i]);
        const ContactBodies bodies = BodiesOf(*this, c);
        if (bodies.a) AddAtPoint(bodies.a->m_State, c.p, force, 1.0, bodies.a->m_State.force, bodies.a->m_State.torque);
        if (bodies.b) AddAtPoint(bodies.b->m_State, c.p, force, -1.0, bodies.b->m_State.force, bodies.b->m_State.torque);
    }
}

double ERigidBodySimulation::ComputeRestingCoupling(const ERigidBodyContact* ci, const ERigidBodyContact* cj) {
    if (!ci || !cj) return 0;
    if (ci->hObjA != cj->hObjA && ci->hObjA != cj->hObjB && ci->hObjB != cj->hObjA && ci->hObjB != cj->hObjB)
        return 0;
    const auto [bodyA, bodyB] = BodiesOf(*this, *ci);
    // The acceleration at contact i's point of one of its bodies under a unit
    // force along contact j's normal, pushing that body when it is contact
    // j's first object and pulling it when it is the second.
    auto acceleration = [&](ERigidBodyPhysics* body, HOBJECT object, double out[3]) {
        rb::Set(out, 0, 0, 0);
        if (!body) return;
        double sign = 0;
        if (cj->hObjA == object) sign = 1.0;
        else if (cj->hObjB == object) sign = -1.0;
        if (sign == 0) return;
        double force[3];
        rb::Scale(force, cj->n, sign);
        UnitImpulseResponse(body->m_State, force, cj->p, ci->p, out);
    };
    double aA[3], aB[3], diff[3];
    acceleration(bodyA, ci->hObjA, aA);
    acceleration(bodyB, ci->hObjB, aB);
    rb::Sub(diff, aA, aB);
    return rb::Dot(ci->n, diff);
}

void ERigidBodySimulation::ComputeNormalDerivative(const ERigidBodyContact* c, double out[3]) {
    rb::Set(out, 0, 0, 0);
    if (!c) return;
    const auto [bodyA, bodyB] = BodiesOf(*this, *c);
    const double zero[3] = {0, 0, 0};
    const double* omegaA = bodyA ? bodyA->m_State.omega : zero;
    const double* omegaB = bodyB ? bodyB->m_State.omega : zero;
    if (c->iType != ERigidBodyContact::kEdgeEdge) {
        // A face normal turns with the face's body.
        rb::Cross(out, omegaB, c->n);
        return;
    }
    double eaDot[3], ebDot[3], z[3], t[3];
    rb::Cross(eaDot, omegaA, c->ea);
    rb::Cross(ebDot, omegaB, c->eb);
    rb::Cross(z, eaDot, c->eb);
    rb::Cross(t, c->ea, ebDot);
    rb::Add(z, z, t);
    const double length = rb::Length(c->n);
    if (!(length > 0)) return;
    rb::AddScaled(z, c->n, -rb::Dot(z, c->n));
    rb::Scale(out, z, 1.0 / length);
}

void ERigidBodySimulation::ComputeRestingBias() {
    const uint32_t m = HeldContacts(m_RestingRaport);
    // A body's acceleration at a point from its force, torque and spin.
    auto acceleration = [](const ERigidBodyPhysics* body, const double p[3], double out[3]) {
        rb::Set(out, 0, 0, 0);
        if (!body) return;
        const ERigidBodyState& s = body->m_State;
        double r[3], t[3], w[3];
        rb::Sub(r, p, s.x);
        rb::Scale(out, s.force, 1.0 / s.mass);
        rb::MulMatVec(t, s.Iinv, s.torque);
        rb::Cross(w, t, r);
        rb::Add(out, out, w);
        rb::Cross(t, s.omega, r);
        rb::Cross(w, s.omega, t);
        rb::Add(out, out, w);
        rb::Cross(t, s.L, s.omega);
        rb::MulMatVec(t, s.Iinv, t);
        rb::Cross(w, t, r);
        rb::Add(out, out, w);
    };
    for (uint32_t i = 0; i < m; ++i) {
        const ERigidBodyContact& c = m_RestingRaport.Contacts[i];
        const auto [bodyA, bodyB] = BodiesOf(*this, c);
        double aA[3], aB[3], vA[3], vB[3], nDot[3], da[3], dv[3];
        acceleration(bodyA, c.p, aA);
        acceleration(bodyB, c.p, aB);
        VelocityAt(bodyA, c.p, vA);
        VelocityAt(bodyB, c.p, vB);
        ComputeNormalDerivative(&c, nDot);
        rb::Sub(da, aA, aB);
        rb::Sub(dv, vA, vB);
        m_RestingB[i] = rb::Dot(c.n, da) + 2.0 * rb::Dot(nDot, dv);
    }
}

void ERigidBodySimulation::SeparateContactBodies() {
    const uint32_t count = HeldContacts(m_ContactRaport);
    for (uint32_t i = 0; i < count; ++i) {
        const ERigidBodyContact& c = m_ContactRaport.Contacts[i];
        double u[3];
        rb::Normalize(u, c.n);
        rb::Scale(u, u, 1.1);
        const ContactBodies bodies = BodiesOf(*this, c);
        for (ERigidBodyPhysics* body : {bodies.a, bodies.b}) {
            if (!body) continue;
            // A push of the body's own mass: every body moves apart at the same speed.
            ERigidBodyState& s = body->m_State;
            const double sign = body == bodies.a ? 1.0 : -1.0;
            double r[3], torque[3];
            rb::Sub(r, c.p, s.x);
            rb::Cross(torque, r, u);
            rb::AddScaled(s.P, u, sign * s.mass);
            rb::AddScaled(s.L, torque, sign);
            RefreshVelocities(s);
        }
    }
}

void ERigidBodySimulation::ShowContactPoints() {
    const uint32_t count = std::min<uint32_t>(m_CollidingRaport.iNumContacts, kShownContactPoints);
    for (uint32_t q = 0; q < count; ++q) {
        if (!m_hContactPoints[q]) {
            ObjectDesc desc;
            desc.type = OT_MESH;
            desc.flags = 1;
            std::snprintf(desc.fileName, sizeof desc.fileName, "%s", kContactPointMesh);
            m_hContactPoints[q] = Engine.AddObject(&desc);
            Console.Print(m_hContactPoints[q] ? "temp object OK!" : "temp object failed...");
            if (m_hContactPoints[q])
                Engine.SetObjectScale(m_hContactPoints[q], kContactPointScale, kContactPointScale, kContactPointScale);
        }
        if (!m_hContactPoints[q]) continue;
        const double* p = m_CollidingRaport.Contacts[q].p;
        const Vec3 at{float(p[0]), float(p[1]), float(p[2])};
        Engine.SetObjectPosition(m_hContactPoints[q], &at, false);
    }
}
